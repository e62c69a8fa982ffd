#pragma once

// Counts the allocations made through operator new on the calling thread between begin() and
// end(). The counting replacement of operator new lives in dsp/RenderAllocationTest.cpp.
namespace allocationprobe
{
void begin();
int end();

// Counts from construction until count() or destruction.
class Scope
{
public:
    Scope() { begin(); }
    ~Scope()
    {
        if (open)
            end();
    }

    int count()
    {
        open = false;
        return end();
    }

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

private:
    bool open = true;
};
} // namespace allocationprobe
