/*
 * Counts heap allocations per thread by routing every allocation function through countAllocation
 * before the real allocator. begin() clears the thread's counters and switches counting on, and
 * end() switches it off and returns the count. Only the first counted allocation records its call
 * stack, and firstAllocationStack turns that stack into text afterwards. All the state is
 * thread_local, so allocations made by other threads during a probe are never counted.
 */
#include "dsp/AllocationProbe.h"

#include "dsp/ProbeCallStack.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

// Replaces the global allocation functions of the test executable. Outside a probe they only forward,
// so every other test runs as before. Under AddressSanitizer the sanitizer owns malloc and its
// relatives; there only the operator new forms are counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEK_PROBE_MALLOC 0
#else
// With the sanitizers off, the C allocators below are replaced as well, and the raw helpers go
// straight to glibc's internal functions.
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
// Set only between begin() and end() on this thread.
thread_local bool counting = false;
// Set while the first stack is being captured, so any allocation made by the capture itself is
// neither counted nor captured again.
thread_local bool capturing = false;
thread_local int allocations = 0;
thread_local probestack::CallStack firstStack;
thread_local std::string firstStackText;

void countAllocation()
{
    // Frees are never counted; only the allocation functions call this.
    if (!counting || capturing)
        return;
    // Only the first allocation of a probe pays for a stack capture; later ones just increase the
    // count.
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

void* allocateOrNull (std::size_t size)
{
    countAllocation();
    // A zero-size request still asks for one byte, so operator new returns a usable non-null
    // pointer as it must.
    return rawMalloc (size == 0 ? 1 : size);
}

void* allocate (std::size_t size)
{
    if (void* p = allocateOrNull (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto requested = static_cast<std::size_t> (alignment);
    // memalign and posix_memalign accept nothing below pointer alignment, so a smaller request
    // such as 4 on a 64-bit build is raised to 8.
    const auto align = requested < sizeof (void*) ? sizeof (void*) : requested;
    return rawAligned (align, size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAlignedOrNull (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, a);
}

// Every operator new form gets its memory from the malloc family, so std::free releases all of
// them, the aligned and sized forms included.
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
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counted on every call, whether it grows, shrinks or frees.
        countAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // An alignment that is not a power of two or is below pointer size is refused with EINVAL
        // before anything is counted. For example, 24 fails because 24 & 23 is 16, not 0.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        countAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif

namespace allocationprobe
{
void begin()
{
    // Called before counting starts, so whatever it does stays out of the count.
    probestack::CallStack::warmUp();
    // Clears the previous probe's stack, so a probe without allocations does not report an old
    // one.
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
    // Kept in a thread_local string, so the returned pointer stays valid until the next call on
    // this thread.
    firstStackText = firstStack.describe();
    return firstStackText.c_str();
}
} // namespace allocationprobe
