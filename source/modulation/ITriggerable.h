#pragma once

// How a voice starts and releases the modulators that react to notes. Velocities are normalised
// to 0..1 (the 14-bit MPE velocity divided by 16383).
class ITriggerable
{
public:
    virtual ~ITriggerable() = default;

    virtual void trigger (float velocity) = 0;
    virtual void release (float velocity) = 0;
};
