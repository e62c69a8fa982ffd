/*
 * Sizes the shared rings when the object is built and maps a modulator's id and output to its
 * display rings. The constructor gives every display ring of every voice displayBufferSize slots
 * and the frame ring the configured capacity, then creates the UI manager. All lookups walk
 * displaySlots, so an unknown id or an output outside the source's count gives -1, null or an
 * empty list.
 */
#include "feed/SharedDataObject.h"

#include "modulation/ModulationUIManager.h"
#include "services/VEKSingleton.h"

namespace
{
// The settings promise at least this many frames; a smaller value never leaves the views an empty ring.
constexpr int minimumFrameCapacity = 250;

int currentFrameCapacity()
{
    // For example, a configured 100 gives 250, and a configured 4096 stays 4096.
    const int configured = VEKSingleton::get()->config.chaosGraphArraySize.load();
    return std::max (minimumFrameCapacity, configured);
}
} // namespace

SharedDataObject::SharedDataObject()
{
    for (auto& perVoice : modulatorDisplays)
        for (auto& ring : perVoice)
            ring.resize (displayBufferSize);

    oscillatorFrames.resize (currentFrameCapacity());

    uiManager = std::make_unique<ModulationUIManager>();
}

SharedDataObject::~SharedDataObject() = default;

int SharedDataObject::getDisplayArrayIndex (const juce::String& baseId, int output)
{
    for (const auto& slot : displaySlots)
        if (baseId == slot.baseId)
            return (output >= 0 && output < slot.numOutputs) ? slot.firstArray + output : -1;

    return -1;
}

CircularBuffer<float>* SharedDataObject::getModulatorDisplay (const juce::String& modulatorId, int output, int voice)
{
    if (voice < 0 || voice >= numVoices)
        return nullptr;

    // "MLFO1@3" becomes "MLFO1"; an id without '@' is used whole.
    const auto baseId =
        modulatorId.containsChar ('@') ? modulatorId.upToFirstOccurrenceOf ("@", false, false) : modulatorId;
    const int array = getDisplayArrayIndex (baseId, output);
    return array >= 0 ? &modulatorDisplays[(size_t) array][(size_t) voice] : nullptr;
}

std::vector<CircularBuffer<float>*> SharedDataObject::getVoice0DisplayBuffers (const juce::String& baseId)
{
    std::vector<CircularBuffer<float>*> buffers;

    for (const auto& slot : displaySlots)
        if (baseId == slot.baseId)
            for (int output = 0; output < slot.numOutputs; ++output)
                buffers.push_back (&modulatorDisplays[(size_t) (slot.firstArray + output)][0]);

    return buffers;
}
