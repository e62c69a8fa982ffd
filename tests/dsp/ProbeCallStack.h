#pragma once

#include <execinfo.h>

#include <cstdlib>
#include <string>

// The return addresses of one call, taken without allocating (after warmUp()), so that a probe can
// say where the first offence came from. Frames inside the test executable print as
// "vek_tests(+0x...)": `addr2line -Cfe vek_tests 0x...` names them.
namespace probestack
{
struct CallStack
{
    static constexpr int maxFrames = 24;
    void* frames[maxFrames] {};
    int depth = 0;

    // backtrace() loads its unwinder on first use, which allocates: do that outside any probe.
    static void warmUp()
    {
        void* scratch[2];
        backtrace (scratch, 2);
    }

    void capture() { depth = backtrace (frames, maxFrames); }

    std::string describe() const
    {
        std::string text;
        if (depth <= 0)
            return text;
        if (char** symbols = backtrace_symbols (frames, depth))
        {
            for (int i = 0; i < depth; ++i)
                text.append (symbols[i]).append ("\n");
            std::free (symbols);
        }
        return text;
    }
};
} // namespace probestack
