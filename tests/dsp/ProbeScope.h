#pragma once

// Counts from construction until count() or destruction, for a probe with a begin and an end
// function (allocations, lock acquisitions).
template <void (*beginCounting)(), int (*endCounting)()>
class ProbeScope
{
public:
    ProbeScope() { beginCounting(); }
    ~ProbeScope()
    {
        if (open)
            endCounting();
    }

    int count()
    {
        open = false;
        return endCounting();
    }

    ProbeScope (const ProbeScope&) = delete;
    ProbeScope& operator= (const ProbeScope&) = delete;

private:
    bool open = true;
};
