#pragma once

#include "dsp/ProbeScope.h"

// Counts the heap allocations made on the calling thread between begin() and end(): every form of
// operator new and, outside sanitizer builds, malloc, calloc, realloc and the aligned allocators
// too (the sanitizers own those). The replacements live in dsp/AllocationProbe.cpp, since a test
// executable can replace them only once.
namespace allocationprobe
{
void begin();
int end();

// The call stack of the first allocation counted by the last probe, one frame a line, or an empty
// string. Only for failure messages: it allocates.
const char* firstAllocationStack();

using Scope = ProbeScope<begin, end>;
} // namespace allocationprobe
