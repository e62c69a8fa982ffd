#include "dsp/AllocationProbe.h"
#include "dsp/LockProbe.h"
#include "parameters/ParameterConstants.h"
#include "processor/AudioAnalysis.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Renders fixed patches the way a host drives the plug-in, with the audio on its own thread while the
// message thread automates parameters and edits the modulation routing and an editor thread reads
// the display data and switches voices, modes and the display focus, and counts on the audio thread
// every heap allocation and every blocking lock acquisition after the first block.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocksPerMode = 160; // legacy MIDI first, then true MPE
constexpr int heldNotes[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
constexpr auto renderDeadline = std::chrono::seconds (120);

struct Patch
{
    std::string name;
    int oversamplingExponent;
    int oscType = -1; // -1: as the factory sound has it
    int filterType = -1;
    bool playsNotes = true; // false: idle, no MIDI at all
    bool automateTypes = false; // oscillator and filter type switches automated too
};

std::vector<Patch> patches()
{
    std::vector<Patch> table;
    for (const int exponent : { 0, 1, 2 })
        table.push_back ({ "factory sound, oversampling x" + std::to_string (1 << exponent), exponent });
    for (int osc = 0; osc < 3; ++osc)
        for (int filter = 0; filter < 4; ++filter)
            table.push_back (
                { (OSC_TYPE_CHOICES[osc] + " + " + FILTER_TYPE_CHOICES[filter]).toStdString(), 1, osc, filter });
    table.push_back ({ "idle", 1, -1, -1, false });
    table.push_back ({ "factory sound, type switches automated", 1, -1, -1, true, true });
    return table;
}

// The oversampling exponent is read from the settings when a processor is built.
class ScopedOversamplingExponent
{
public:
    explicit ScopedOversamplingExponent (int exponent)
        : setting (VEKSingleton::get()->config.generalOversamplingFactor)
        , previous (setting.load())
    {
        setting.store (exponent);
    }
    ~ScopedOversamplingExponent() { setting.store (previous); }

private:
    std::atomic<int>& setting;
    int previous;
};

void setChoice (VEKAudioProcessor& processor, const juce::String& id, int index)
{
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (id)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

// Everything a host may automate, except, unless asked for, the type switches that define the patch
// under test.
std::vector<juce::AudioProcessorParameter*> automatedParameters (VEKAudioProcessor& processor, bool withTypes)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter) != nullptr
                            ? static_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID
                            : juce::String();
        const bool typeSwitch = id.startsWith (OSC_TYPE) || id == FILTER_TYPE;
        if (typeSwitch && !withTypes)
            continue;
        result.push_back (parameter);
    }
    return result;
}

// One edit of a voice's routing, as the editor makes it: a connection from a random source output to
// a random target added or removed, then applied and published to the audio thread.
void editModulation (VEKAudioProcessor& processor, juce::Random& random)
{
    auto* context = processor.modulationSystem->getVoiceContext (random.nextInt (8));
    auto* matrix = context != nullptr ? context->getMatrix() : nullptr;
    if (matrix == nullptr)
        return;

    const auto numTargets = (int) processor.getModulatableParameters().size();
    const auto source = numTargets + random.nextInt (matrix->getNumIndices() - numTargets);
    const auto target = random.nextInt (numTargets);
    if (random.nextBool())
        matrix->addConnection (source, target, random.nextFloat() - 0.5f, 0.0f);
    else
        matrix->removeConnection (source, target);
    matrix->handleAsyncUpdates();
}

class PlayingHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (bpm.load());
        return position;
    }

    std::atomic<double> bpm { 120.0 };
};

int noteOfBlock (int block) { return 36 + (block * 7) % 48; }

// The MIDI of one block: notes started every third block and released 27 blocks later (so voices
// get stolen), expression on the channel of the latest note, sustain, the mod wheel and master bend.
void fillBlockMidi (juce::MidiBuffer& midi, int block, bool mpe)
{
    const auto channelOf = [mpe] (int b) { return mpe ? 2 + (b / 3) % 15 : 1 + (b / 3) % 16; };
    const auto latest = block - block % 3;

    if (block % 3 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (channelOf (block), noteOfBlock (block), 0.75f), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (channelOf (latest), 8192 + (block * 977) % 6000 - 3000), 40);
    midi.addEvent (juce::MidiMessage::channelPressureChange (channelOf (latest), (block * 7) % 128), 80);
    midi.addEvent (juce::MidiMessage::controllerEvent (channelOf (latest), 74, (block * 11) % 128), 120);
    if (block % 3 == 0 && block >= 27)
        midi.addEvent (juce::MidiMessage::noteOff (channelOf (block - 27), noteOfBlock (block - 27)), 160);
    if (block % 16 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 200);
    if (block % 16 == 8)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 200);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (block * 5) % 128), 220);
    midi.addEvent (juce::MidiMessage::aftertouchChange (channelOf (latest), noteOfBlock (latest), block % 128), 230);
    if (mpe)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (block * 331) % 2000 - 1000), 240);
    if (block == blocksPerMode / 2)
        for (const auto note : heldNotes)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 250);
}

// The editor's side while audio runs: reads everything the synthesiser and the voices show it, and
// switches voices, the MPE mode and the display focus, as fast as it can.
class EditorHammer
{
public:
    explicit EditorHammer (VEKAudioProcessor& processorToUse)
        : processor (processorToUse)
        , thread ([this] { run(); })
    {
    }

    ~EditorHammer()
    {
        stop.store (true);
        thread.join();
    }

    int rounds() const { return numRounds.load(); }

private:
    void run()
    {
        juce::Random random (23);
        auto& synth = processor.synth;
        while (!stop.load())
        {
            readDisplays();

            const auto voice = random.nextInt (synth.getNumVoices());
            switch (numRounds.load() % 8)
            {
                case 0:
                    synth.setTrueMpeMode (random.nextBool());
                    break;
                case 1:
                case 2:
                    synth.requestVoiceFocus (voice);
                    break;
                case 3:
                    if (auto* parameter = processor.parameters.getParameter (VOICES_ENABLED + juce::String (voice)))
                        parameter->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
                    break;
                default:
                    break;
            }
            numRounds.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    void readDisplays()
    {
        auto& synth = processor.synth;
        float sum = synth.getChannelPressure() + synth.getModWheel() + synth.getChannelPitchBend();
        const auto snapshot = synth.getVoiceInfoSnapshot();
        for (int row = 0; row < snapshot.numRows; ++row)
            sum += (float) snapshot.rows[(size_t) row].note;

        for (int v = 0; v < synth.getNumVoices(); ++v)
        {
            const auto* voice = synth.getVoice (v);
            sum += voice->getCurrentFrequency() + voice->getOctave() + voice->getNoteBend() + voice->getGlideTime();
            sum += (voice->isSilent() ? 1.0f : 0.0f) + (voice->isGliding() ? 1.0f : 0.0f)
                   + (voice->isFilterBypassed() ? 1.0f : 0.0f) + (float) voice->getFilterType();
            sum += voice->getCurrentOsc()->hasFocus() ? 1.0f : 0.0f;
            sum += voice->getCurrentFilter() != nullptr ? 1.0f : 0.0f;
            sum += processor.sharedData.voiceActive[(size_t) v].load() ? 1.0f : 0.0f;
        }
        sum += (float) processor.sharedData.focusedVoice.load();
        sink.store (sum, std::memory_order_relaxed);
    }

    VEKAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> numRounds { 0 };
    std::atomic<float> sink { 0.0f };
    std::thread thread;
};

// JUCE's own listener locks of each parameter and of its parameter-state entry, which it takes to
// announce a value change. A VST3 host delivers automation on the audio thread, so the announcement
// runs there; other threads hold these locks only while a listener (an editor control, a module)
// attaches or detaches.
std::vector<const void*> parameterListenerLocks (VEKAudioProcessor& processor)
{
    struct Silent final : juce::AudioProcessorParameter::Listener, juce::AudioProcessorValueTreeState::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool) override {}
        void parameterChanged (const juce::String&, float) override {}
    } silent;

    std::vector<const void*> locks;
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        for (auto* lock : lockprobe::locksTakenBy (
                 [&]
                 {
                     parameter->addListener (&silent);
                     parameter->removeListener (&silent);
                     if (withId != nullptr)
                     {
                         processor.parameters.addParameterListener (withId->paramID, &silent);
                         processor.parameters.removeParameterListener (withId->paramID, &silent);
                     }
                 }))
            locks.push_back (lock);
    }
    return locks;
}

struct Findings
{
    int allocations = 0;
    int locks = 0;
    std::string firstAllocation;
    std::string firstLock;
    bool finite = true;
    float peak = 0.0f;
};

// The audio thread: a first block that may allocate, then the counted blocks.
// Blocks render only as fast as the editor thread keeps up with a round now and then: an idle patch
// renders its blocks in a few milliseconds, which a loaded machine may pass before that thread has run.
void keepPaceWith (const EditorHammer& editor, int block)
{
    constexpr int roundsOverTheRun = 12;
    while (editor.rounds() < roundsOverTheRun * block / (2 * blocksPerMode))
        std::this_thread::yield();
}

Findings renderCounted (VEKAudioProcessor& processor, PlayingHead& head, const Patch& patch, const EditorHammer& editor)
{
    Findings findings;
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random values (7);
    const auto parameters = automatedParameters (processor, patch.automateTypes);

    processor.processBlock (buffer, midi);

    for (int block = 1; block <= 2 * blocksPerMode; ++block)
    {
        const bool mpe = block > blocksPerMode;
        if (block == blocksPerMode + 1)
            processor.synth.setTrueMpeMode (true);
        if (block % 32 == 0)
            head.bpm.store (90.0 + block % 70);

        midi.clear();
        if (patch.playsNotes)
            fillBlockMidi (midi, block, mpe);
        keepPaceWith (editor, block);

        allocationprobe::begin();
        lockprobe::begin();
        // Automation as a VST3 host delivers it: announced on the audio thread just before the block.
        for (int i = 0; i < 3; ++i)
            parameters[(size_t) (block * 13 + i * 101) % parameters.size()]->setValueNotifyingHost (values.nextFloat());
        processor.processBlock (buffer, midi);
        const auto locks = lockprobe::end();
        const auto allocations = allocationprobe::end();

        if (allocations > 0 && findings.allocations == 0)
            findings.firstAllocation =
                "block " + std::to_string (block) + ":\n" + allocationprobe::firstAllocationStack();
        if (locks > 0 && findings.locks == 0)
            findings.firstLock = "block " + std::to_string (block) + ": " + lockprobe::firstLockDescription();
        findings.allocations += allocations;
        findings.locks += locks;
        findings.finite = findings.finite && audioanalysis::allFinite (buffer);
        findings.peak = std::max (findings.peak, buffer.getMagnitude (0, blockSize));
    }

    return findings;
}
} // namespace

TEST (AudioThreadSafety, RenderingNeitherAllocatesNorBlocksAfterTheFirstBlock)
{
    for (const auto& patch : patches())
    {
        SCOPED_TRACE (patch.name);
        const ScopedOversamplingExponent oversampling (patch.oversamplingExponent);
        auto processor = std::make_unique<VEKAudioProcessor>();
        if (patch.oscType >= 0)
            setChoice (*processor, OSC_TYPE, patch.oscType);
        if (patch.filterType >= 0)
            setChoice (*processor, FILTER_TYPE, patch.filterType);
        processor->synth.setTrueMpeMode (false);
        processortest::prepare (*processor, sampleRate, blockSize);

        PlayingHead head;
        processor->setPlayHead (&head);

        // No lock of the synthesiser or its note tracking is allowed; only JUCE's own parameter
        // listener locks, which the host's automation takes on the audio thread.
        lockprobe::allow (parameterListenerLocks (*processor));

        juce::MidiBuffer firstNotes;
        if (patch.playsNotes)
            for (const auto note : heldNotes)
                firstNotes.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

        std::optional<EditorHammer> editor;
        editor.emplace (*processor);
        auto audio =
            std::async (std::launch::async,
                        [&]
                        {
                            juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
                            processor->processBlock (buffer, firstNotes);
                            return renderCounted (*processor, head, patch, *editor);
                        });

        // The message thread automates meanwhile, as a host or the editor does.
        const auto parameters = automatedParameters (*processor, patch.automateTypes);
        juce::Random values (11);
        const auto deadline = std::chrono::steady_clock::now() + renderDeadline;
        while (audio.wait_for (std::chrono::milliseconds (1)) != std::future_status::ready)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf (
                    stderr, "%s: the audio thread did not finish; it is probably deadlocked\n", patch.name.c_str());
                std::abort();
            }
            for (int i = 0; i < 4; ++i)
                parameters[(size_t) values.nextInt ((int) parameters.size())]->setValueNotifyingHost (
                    values.nextFloat());
            editModulation (*processor, values);
        }

        const auto findings = audio.get();
        const auto editorRounds = editor->rounds();
        editor.reset();
        lockprobe::allow ({});
        processor->setPlayHead (nullptr);

        EXPECT_GT (editorRounds, 10) << "the editor thread ran alongside the audio";

        EXPECT_EQ (findings.allocations, 0) << findings.firstAllocation;
        EXPECT_EQ (findings.locks, 0) << findings.firstLock;
        EXPECT_TRUE (findings.finite);
        if (patch.playsNotes)
        {
            EXPECT_GT (findings.peak, 1.0e-4f); // the notes really played
        }
    }
}

TEST (AudioThreadSafety, ProbesSeeWhatTheyCount)
{
    std::mutex mutex;
    juce::CriticalSection section;
    lockprobe::begin();
    {
        const std::lock_guard<std::mutex> held (mutex);
        const juce::ScopedLock alsoHeld (section);
        const juce::ScopedTryLock tried (section); // try-locks never block: not counted
    }
    EXPECT_EQ (lockprobe::end(), 2);

    lockprobe::allow (lockprobe::locksTakenBy ([&] { const juce::ScopedLock held (section); }));
    lockprobe::begin();
    {
        const juce::ScopedLock held (section);
    }
    EXPECT_EQ (lockprobe::end(), 0) << lockprobe::firstLockDescription();
    lockprobe::allow ({});

    // A watched lock counts the acquisitions of every thread but its owner.
    lockprobe::watch (lockprobe::locksTakenBy ([&] { const juce::ScopedLock held (section); }));
    lockprobe::ownWatchedLocks();
    {
        const juce::ScopedLock held (section);
    }
    std::thread ([&] { const juce::ScopedLock held (section); }).join();
    lockprobe::ownWatchedLocks (false);
    EXPECT_EQ (lockprobe::foreignAcquisitions(), 1);
    lockprobe::watch ({});

    allocationprobe::begin();
    void* raw = std::malloc (16);
    auto* aligned = new (std::align_val_t (64)) float[4];
    asm volatile("" : : "g"(raw), "g"(aligned) : "memory"); // keep the allocations from being elided
    const auto allocations = allocationprobe::end();
    std::free (raw);
    ::operator delete[] (aligned, std::align_val_t (64));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_EQ (allocations, 1); // the sanitizer owns malloc
#else
    EXPECT_EQ (allocations, 2);
#endif
}
