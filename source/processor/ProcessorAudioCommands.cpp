#include "processor/ProcessorAudioCommands.h"

#include "dsp/VEKSynth.h"
#include "feed/SharedDataObject.h"

ProcessorAudioCommands::ProcessorAudioCommands (VEKSynth& synthesiser, SharedDataObject& sharedData)
    : synth (synthesiser)
    , shared (sharedData)
{
}

void ProcessorAudioCommands::requestFocusedVoice (int voice)
{
    if (voice < 0 || voice >= SharedDataObject::numVoices)
        return;

    // The display follows at once; the oscillators' focus flags change on the audio thread at the next block.
    shared.focusedVoice.store (voice, std::memory_order_release);
    synth.requestVoiceFocus (voice);
}

void ProcessorAudioCommands::requestTrueMpeMode (bool shouldBeTrueMpe) { synth.setTrueMpeMode (shouldBeTrueMpe); }

void ProcessorAudioCommands::requestAllVoicesOff (bool allowTailOff) { synth.turnOffAllVoices (allowTailOff); }

bool ProcessorAudioCommands::isTrueMpeMode() const { return synth.isTrueMpeMode(); }
