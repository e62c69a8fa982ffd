#pragma once

// Drives the built bundle through the bare VST3 interfaces, as a host that is not built on JUCE does:
// the module's own entry points, the component and the edit controller made by its factory and
// connected to each other, the host's component handler, and blocks with parameter changes in and out.
// JUCE's hosting layer would stand between the test and what a host like Ardour sees: it keeps its
// own copy of every value and answers the edit controller's restarts itself.
#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace directvst3
{
using ParamId = juce::uint32;

struct ParameterChange
{
    ParamId id = 0;
    double value = 0.0;
    int sampleOffset = 0;
};

struct ParameterDescription
{
    ParamId id = 0;
    juce::String title;
    juce::int32 flags = 0;
    juce::int32 stepCount = 0;
    double defaultValue = 0.0;

    bool canAutomate() const noexcept;
    bool isProgramChange() const noexcept;
    // A value the host keeps a copy of and automates: Ardour's controls, the program change aside.
    bool isHostControlled() const noexcept;
};

// The restart flags a host may receive (VST3's RestartFlags).
enum RestartFlag : juce::int32
{
    paramValuesChanged = 1 << 2,
    latencyChanged = 1 << 3,
};

// One instance of the plug-in: component and edit controller made, initialised and connected, the
// host's handler set, processing set up at 48 kHz in blocks of 512 and switched on. The calls come from
// the thread that made it, which plays the host's user-interface thread and its audio thread by turns.
class Plugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit Plugin (const juce::File& bundle);
    ~Plugin();

    bool isLoaded() const noexcept;
    const juce::String& loadError() const noexcept;

    const std::vector<ParameterDescription>& parameters() const noexcept;
    // The parameter flagged as the program change, or null when the plug-in has none.
    const ParameterDescription* programChangeParameter() const noexcept;
    // The number of programs in the plug-in's program list (IUnitInfo), 0 without one.
    int programCount() const;

    double controllerValue (ParamId id) const;
    void setControllerValue (ParamId id, double value);

    // The component's state, and restoring it on either side.
    juce::MemoryBlock componentState() const;
    void setComponentState (const juce::MemoryBlock& state);
    void setControllerComponentState (const juce::MemoryBlock& state);

    // One block of silence with these changes in; answers the changes the plug-in sends out.
    std::vector<ParameterChange> process (const std::vector<ParameterChange>& changesIn);

    // The restart flags received since the last call (from any thread), cleared.
    juce::int32 takeRestartFlags();
    // The edits the controller reported (performEdit) since the last call, cleared.
    std::vector<ParameterChange> takeEdits();

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation;
};

// A host that keeps its own copy of every automatable parameter and its controller in step with the
// plug-in the way Ardour 7 does:
// - a program is chosen by setting the program-change parameter in the edit controller and sending
//   the same normalised value in the next block (index / (program count - 1));
// - a value the plug-in sends out of a block becomes the host's copy and the controller's value;
// - an edit the controller performs becomes the host's copy and goes into the next block;
// - on restartComponent (kParamValuesChanged) every value is read back from the edit controller, and
//   each one that differs from the host's copy is written into the next block and becomes the copy.
class ArdourLikeHost
{
public:
    explicit ArdourLikeHost (Plugin& plugin);

    // Ardour's synchronisation on instantiation and after a restore: the component's state handed to
    // the controller, and the host's copy read from the controller.
    void synchronise();

    // Both halves of a state restore, in Ardour's order, then the synchronisation.
    void restore (const juce::MemoryBlock& state);

    void chooseProgram (int index);
    // Queues a value of the program-change parameter as automation: a point at the given offset.
    void automateProgram (double normalisedValue, int sampleOffset);
    void setParameter (ParamId id, double value);

    // Runs blocks, answering the plug-in after each as Ardour does, until no restart or edit is left to
    // answer (at most a few rounds).
    void runBlocks (int count = 1);

    double hostValue (ParamId id) const;
    // How many times the plug-in asked the host to read every value back.
    int valueRestarts() const noexcept { return restartsOfValues; }

private:
    void answerPlugin (const std::vector<ParameterChange>& sentOut);
    void answerRestarts();
    void reReadEveryValue();

    Plugin& plugin;
    std::map<ParamId, double> hostCopy;
    std::vector<ParameterChange> nextBlock;
    int restartsOfValues = 0;
};
} // namespace directvst3
