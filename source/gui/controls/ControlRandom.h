#pragma once

#include <JuceHeader.h>

// The random generator every control draws from: one per thread, seeded randomly on first use.
inline juce::Random& controlRandom()
{
    thread_local juce::Random random;
    return random;
}
