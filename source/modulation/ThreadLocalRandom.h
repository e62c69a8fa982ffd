#pragma once

#include <JuceHeader.h>

// The calling thread's own random generator, seeded randomly the first time that thread asks. The
// process-wide system generator is not safe to use from the audio thread and the editor at once.
inline juce::Random& threadLocalRandom()
{
    thread_local juce::Random random;
    return random;
}
