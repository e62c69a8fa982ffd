#pragma once

// What the editor may ask of the audio side beyond parameter changes. The processor implements it; the
// editor reaches it only through its editor context. Every request returns at once: it is stored or
// queued for the audio thread, which carries it out at the start of a following block, so the editor
// never waits for the audio thread and never touches a voice itself. Message thread.
class AudioCommandSink
{
public:
    virtual ~AudioCommandSink() = default;

    // The voice the displays follow (0..7); other values are ignored.
    virtual void requestFocusedVoice (int voice) = 0;

    // MPE mode on or off; a change stops every voice at once first.
    virtual void requestTrueMpeMode (bool shouldBeTrueMpe) = 0;

    // Stops every voice, with release tails when allowTailOff is true.
    virtual void requestAllVoicesOff (bool allowTailOff) = 0;

    // The MPE mode as last requested (what the editor's MPE button shows).
    virtual bool isTrueMpeMode() const = 0;
};
