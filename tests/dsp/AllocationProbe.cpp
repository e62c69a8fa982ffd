#include "dsp/AllocationProbe.h"

#include "dsp/ProbeCallStack.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <string>

// Replaces the global allocation functions of the test executable. Outside a probe they only forward,
// so every other test runs as before. Under AddressSanitizer the sanitizer owns malloc and its
// relatives; there only the operator new forms are counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEK_PROBE_MALLOC 0
#else
#define VEK_PROBE_MALLOC 1
#endif

#if VEK_PROBE_MALLOC
// glibc's own entry points, so the replacements below can forward without recursing.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}
#endif

namespace
{
constexpr std::size_t maxCallSites = 32;

thread_local bool counting = false;
thread_local bool capturing = false;
thread_local bool recording = false;
thread_local int allocations = 0;
thread_local probestack::CallStack firstStack;
thread_local std::string firstStackText;
thread_local std::array<const void*, maxCallSites> recorded {};
thread_local std::size_t numRecorded = 0;

// Written once, before the first probe opens.
std::array<std::atomic<const void*>, maxCallSites> allowedCallSites {};

bool contains (const std::array<const void*, maxCallSites>& sites, std::size_t count, const void* site)
{
    return std::find (sites.begin(), sites.begin() + (std::ptrdiff_t) count, site)
           != sites.begin() + (std::ptrdiff_t) count;
}

bool isAllowed (const void* callSite)
{
    for (const auto& entry : allowedCallSites)
        if (entry.load (std::memory_order_relaxed) == callSite)
            return true;
    return false;
}

// `callSite` is the return address into the code that called the allocator.
void countAllocation (const void* callSite)
{
    if (recording && numRecorded < maxCallSites && !contains (recorded, numRecorded, callSite))
        recorded[numRecorded++] = callSite;
    if (!counting || capturing || isAllowed (callSite))
        return;
    if (++allocations == 1)
    {
        capturing = true;
        firstStack.capture();
        capturing = false;
    }
}

void* rawMalloc (std::size_t size)
{
#if VEK_PROBE_MALLOC
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void* rawAligned (std::size_t alignment, std::size_t size)
{
#if VEK_PROBE_MALLOC
    return __libc_memalign (alignment, size);
#else
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
#endif
}

void* allocateOrNull (std::size_t size, const void* callSite)
{
    countAllocation (callSite);
    return rawMalloc (size == 0 ? 1 : size);
}

void* allocate (std::size_t size, const void* callSite)
{
    if (void* p = allocateOrNull (size, callSite))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment, const void* callSite)
{
    countAllocation (callSite);
    const auto requested = static_cast<std::size_t> (alignment);
    const auto align = requested < sizeof (void*) ? sizeof (void*) : requested;
    return rawAligned (align, size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, const void* callSite)
{
    if (void* p = allocateAlignedOrNull (size, alignment, callSite))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Used only directly inside the replaced functions, where it names their caller.
#define VEK_CALLER() __builtin_return_address (0)

void* operator new (std::size_t size) { return allocate (size, VEK_CALLER()); }
void* operator new[] (std::size_t size) { return allocate (size, VEK_CALLER()); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, VEK_CALLER()); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, VEK_CALLER()); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, VEK_CALLER()); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, VEK_CALLER()); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, a, VEK_CALLER());
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, a, VEK_CALLER());
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#if VEK_PROBE_MALLOC
extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation (VEK_CALLER());
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation (VEK_CALLER());
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation (VEK_CALLER());
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation (VEK_CALLER());
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation (VEK_CALLER());
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        countAllocation (VEK_CALLER());
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif

namespace
{
std::vector<const void*> callSitesOf (const std::function<void()>& action)
{
    numRecorded = 0;
    recording = true;
    action();
    recording = false;
    return std::vector<const void*> (recorded.begin(), recorded.begin() + (std::ptrdiff_t) numRecorded);
}

// JUCE's MPE instrument keeps its playing notes in a juce::Array that grows on a note-on and shrinks
// again on each release, so notes starting and ending reallocate on the audio thread. Until the
// synthesiser tracks its notes in a list of fixed capacity, the allocations made directly by those
// call sites, and only those, are not counted. The sites are learnt from a bare instrument.
std::vector<const void*> mpeInstrumentNoteListCallSites()
{
    const auto drive = [] (juce::MPEInstrument& instrument, int firstChannel)
    {
        for (int round = 0; round < 3; ++round)
        {
            const bool sustain = round == 1;
            if (sustain)
                instrument.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 127));
            for (int i = 0; i < 12; ++i)
                instrument.processNextMidiEvent (juce::MidiMessage::noteOn (firstChannel + i, 40 + i, 0.5f));
            instrument.processNextMidiEvent (juce::MidiMessage::noteOn (firstChannel, 40, 0.5f)); // retrigger
            for (int i = 0; i < 12; ++i)
                instrument.processNextMidiEvent (juce::MidiMessage::noteOff (firstChannel + i, 40 + i));
            if (sustain)
                instrument.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 64, 0));
        }
    };

    return callSitesOf (
        [&]
        {
            juce::MPEInstrument legacy;
            legacy.enableLegacyMode();
            drive (legacy, 1);

            juce::MPEInstrument mpe;
            juce::MPEZoneLayout layout;
            layout.setLowerZone (15);
            mpe.setZoneLayout (layout);
            drive (mpe, 2);
        });
}

void allowKnownExternalCallSites()
{
    static std::once_flag learnt;
    std::call_once (learnt,
                    []
                    {
                        const auto sites = mpeInstrumentNoteListCallSites();
                        for (std::size_t i = 0; i < maxCallSites && i < sites.size(); ++i)
                            allowedCallSites[i].store (sites[i], std::memory_order_relaxed);
                    });
}
} // namespace

namespace allocationprobe
{
void begin()
{
    allowKnownExternalCallSites();
    probestack::CallStack::warmUp();
    firstStack.depth = 0;
    allocations = 0;
    counting = true;
}

int end()
{
    counting = false;
    return allocations;
}

const char* firstAllocationStack()
{
    firstStackText = firstStack.describe();
    return firstStackText.c_str();
}
} // namespace allocationprobe
