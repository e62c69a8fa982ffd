#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

// Sends the host's edit controller the parameter values it was never told.
//
// The VST3 wrapper passes every parameter change on to the edit controller, except two kinds: a new
// controller starts from every parameter's default while the processor already plays its factory
// sound, and the changes a host state restore makes are held back while the restore runs. A host that
// later writes the controller's values into the processor (Ardour does on every kParamValuesChanged)
// would then undo the sound. The values marked here are sent from the audio thread at the start of the
// next block, as changes the processor made: the wrapper hands them to the host as the block's output
// parameter changes, and the host passes them to its edit controller.
class ControllerValueReport final
{
public:
    explicit ControllerValueReport (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    // What a new edit controller does not know: every value that is not the parameter's default.
    void markValuesOffTheirDefaults();

    // The values now, and the marking of those that have changed since, around a restore.
    std::vector<float> currentValues() const;
    void markValuesChangedSince (const std::vector<float>& before);

    // Audio thread: sends each marked value once, as it is then. Allocates nothing and takes no lock but
    // the parameters' own listener locks, which parameter automation takes there too.
    void sendMarkedValues() noexcept;

private:
    void mark (size_t index) noexcept;

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<std::atomic<bool>[]> marked;
    std::atomic<bool> anyMarked { false };

    JUCE_DECLARE_NON_COPYABLE (ControllerValueReport)
};
