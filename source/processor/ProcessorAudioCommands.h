#pragma once

#include "feed/AudioCommandSink.h"

class VEKSynth;
struct SharedDataObject;

// The processor's side of the editor's command sink: hands each request to the synthesiser or stores it
// where the audio thread reads it.
class ProcessorAudioCommands final : public AudioCommandSink
{
public:
    ProcessorAudioCommands (VEKSynth& synthesiser, SharedDataObject& sharedData);

    void requestFocusedVoice (int voice) override;
    void requestTrueMpeMode (bool shouldBeTrueMpe) override;
    void requestAllVoicesOff (bool allowTailOff) override;
    bool isTrueMpeMode() const override;

private:
    VEKSynth& synth;
    SharedDataObject& shared;
};
