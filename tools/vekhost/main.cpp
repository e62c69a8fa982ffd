// vekhost: loads a VST3 bundle as a DAW does and reports on it, renders MIDI through it,
// and saves or restores its state chunk. Test tooling for VEK.
#include "vekhost/EditorCost.h"
#include "vekhost/EditorCycles.h"
#include "vekhost/EditorSnapshot.h"
#include "vekhost/HarnessX11.h"
#include "vekhost/PluginHost.h"
#include "vekhost/ThreadTimes.h"
#include "x11display/X11Display.h"

#include <iostream>
#include <vector>

namespace
{
// Argument errors return 2, which keeps them apart from failed operations, which return 1.
int usage()
{
    std::cerr << "usage:\n"
                 "  vekhost info <bundle.vst3>\n"
                 "  vekhost render <bundle.vst3> <out.wav> [--midi file.mid] [--rate Hz] [--block N]\n"
                 "                 [--tail seconds] [--state chunk-file]\n"
                 "  vekhost save-state <bundle.vst3> <chunk-file> [--restore chunk-file]\n"
                 "  vekhost snapshot <bundle.vst3> <out.png> [--state chunk-file] [--expand]\n"
                 "      opens the editor in a window and writes a picture of it; --expand first opens the\n"
                 "      modulation section with the collapse button; needs a display larger than the\n"
                 "      editor, e.g. xvfb-run -s \"-screen 0 1920x1200x24\"\n"
                 "  vekhost idle <bundle.vst3> [--seconds N]\n"
                 "      keeps the plug-in loaded and prepared, without editor or audio, and reports the\n"
                 "      processor time each of the process's threads took meanwhile\n"
                 "  vekhost editor-cost <bundle.vst3> [--opens N] [--seconds N] [--instances N]\n"
                 "      opens and closes the editor N times (default 10) and reports the open times, then\n"
                 "      opens it again and reports the process's processor time while it is left alone for\n"
                 "      N seconds (default 10), collapsed, then expanded with the collapse button, with the\n"
                 "      time to the expanded layout; --instances loads N instances (default 1, at most 4)\n"
                 "      into the process and leaves all their editors open side by side; needs a display\n"
                 "      wider than the expanded editors side by side and a window manager\n"
                 "  vekhost editor-cycles <bundle.vst3> [--cycles N]\n"
                 "      with an X error handler that ends the process on any X error outside the harness's\n"
                 "      own connection, as a GTK host installs, opens and closes the editor N times (default\n"
                 "      20), each time showing a knob's bubble and menu and expanding or collapsing it; needs\n"
                 "      a display larger than the expanded editor and a window manager\n";
    return 2;
}

// The first occurrence of the flag wins. A flag given last with nothing after it yields the
// fallback. Whatever token follows is taken as the value, even another flag.
juce::String option (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

// The sequence is cleared only after the file has been read, so on failure it keeps what it held.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (!stream.openedOk() || !midi.readFrom (stream))
        return false;

    // Converting before merging gives render timestamps in seconds, with the file's tempo applied.
    // Each track is merged at offset 0.
    midi.convertTimestampTicksToSeconds();
    sequence.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        sequence.addSequence (*midi.getTrack (t), 0.0);
    sequence.updateMatchedPairs();
    return true;
}

// Relative paths resolve against the working directory, while absolute ones stay as given.
juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A player's project left open with the plug-in idle: nothing plays and no editor is shown, while
// the host's own thread keeps its message loop running.
int reportIdleThreads (juce::AudioPluginInstance& instance, double rate, int block, double seconds)
{
    instance.prepareToPlay (rate, block);
    // One second of message loop before the first reading keeps work left over from prepareToPlay
    // out of the measurement.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    const auto before = vekhost::threadTimes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    // The elapsed time is measured rather than taken from the request, so the percentages divide
    // by the real span.
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto load = vekhost::threadLoad (before, vekhost::threadTimes(), elapsedSeconds);

    std::cout << load.perThread << "all threads: " << juce::String (load.totalPercent, 2) << " % of a core over "
              << juce::String (elapsedSeconds, 1) << " s\n";
    instance.releaseResources();
    return 0;
}

juce::String listed (const std::vector<double>& values)
{
    juce::StringArray texts;
    for (const auto value : values)
        texts.add (juce::String (value, 1));
    return texts.joinIntoString (" ");
}

int reportEditorCost (const std::vector<juce::AudioPluginInstance*>& instances, vekhost::EditorCostOptions options)
{
    const auto cost = vekhost::measureEditorCost (instances, options);
    using vekhost::EditorCost;
    // Open timings are printed before the error check, so the measurements made before a failure
    // stay visible.
    std::cout << "open ms: " << listed (cost.openMilliseconds) << "\n"
              << "open median ms: " << juce::String (EditorCost::median (cost.openMilliseconds), 1) << "\n"
              << "first picture ms: " << listed (cost.firstPictureMilliseconds) << "\n"
              << "first picture median ms: " << juce::String (EditorCost::median (cost.firstPictureMilliseconds), 1)
              << "\n";
    if (cost.error.isNotEmpty())
    {
        std::cerr << cost.error << "\n";
        return 1;
    }
    std::cout << "collapsed idle: " << juce::String (cost.collapsedIdleCorePercent, 1) << " % of a core\n"
              << "expand ms: " << juce::String (cost.expandMilliseconds, 1) << "\n"
              << cost.threadBreakdown << "expanded idle: " << juce::String (cost.expandedIdleCorePercent, 1)
              << " % of a core\n";
    return 0;
}

// Further instances of the bundle in this process, as a host loads the plug-in on two tracks: they
// share the one loaded module, and so its threads.
int reportEditorCost (
    const juce::File& bundle, vekhost::LoadedPlugin first, double rate, int block, const juce::StringArray& args)
{
    const vekhost::EditorCostOptions options { option (args, "--opens", "10").getIntValue(),
                                               option (args, "--seconds", "10").getDoubleValue() };
    const auto count = option (args, "--instances", "1").getIntValue();
    // Values that are not numbers parse as 0 and are rejected here, as are more than 4 instances.
    if (options.opens < 1 || options.idleSeconds <= 0.0 || count < 1 || count > 4)
        return usage();

    // `more` owns the extra instances and `first` owns the first one. Both live until this
    // function returns, so the raw pointers stay valid while the cost is measured.
    std::vector<vekhost::LoadedPlugin> more;
    std::vector<juce::AudioPluginInstance*> instances { first.instance.get() };
    for (int i = 1; i < count; ++i)
    {
        juce::String error;
        more.push_back (vekhost::loadPlugin (bundle, rate, block, error));
        if (more.back().instance == nullptr)
        {
            std::cerr << "could not load instance " << i + 1 << ": " << error << "\n";
            return 1;
        }
        instances.push_back (more.back().instance.get());
    }
    return reportEditorCost (instances, options);
}

// args[0] is the command and args[1] the bundle. Commands that also need an output path require a
// third argument, and without it they fall through to usage.
int run (const juce::StringArray& args)
{
    if (args.size() < 2)
        return usage();

    const auto command = args[0];
    const auto bundle = argumentFile (args[1]);
    // Rate and block are parsed and checked for every command, including those that never render.
    const auto rate = option (args, "--rate", "48000").getDoubleValue();
    const auto block = option (args, "--block", "512").getIntValue();

    if (rate <= 0.0 || block <= 0)
        return usage();

    // A GTK host's handler is in place before the plug-in is loaded.
    if (command == "editor-cycles")
        vekhost::installFatalXErrorHandler();

    juce::String error;
    // The bundle is loaded before the command is matched, so an unknown command still loads it
    // before printing usage.
    auto plugin = vekhost::loadPlugin (bundle, rate, block, error);
    if (plugin.instance == nullptr)
    {
        std::cerr << "could not load " << bundle.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    if (command == "info")
    {
        std::cout << vekhost::describe (plugin) << std::endl;
        return 0;
    }

    if (command == "render" && args.size() >= 3)
    {
        // Restoring happens before rendering, so the audio reflects the saved state.
        const auto stateFile = option (args, "--state", {});
        if (stateFile.isNotEmpty() && !vekhost::restoreState (*plugin.instance, argumentFile (stateFile)))
        {
            std::cerr << "could not read state " << stateFile << "\n";
            return 1;
        }

        // The built-in phrase is used unless --midi replaces it.
        auto sequence = vekhost::demoPhrase();
        const auto midiPath = option (args, "--midi", {});
        if (midiPath.isNotEmpty() && !readMidiFile (argumentFile (midiPath), sequence))
        {
            std::cerr << "could not read MIDI file " << midiPath << "\n";
            return 1;
        }

        // The default tail of 2 s lets notes ring out after the last event.
        const auto tail = option (args, "--tail", "2").getDoubleValue();
        const auto result = vekhost::render (*plugin.instance, sequence, rate, block, tail);
        const auto out = argumentFile (args[2]);

        if (!vekhost::writeWav (out, result.audio, rate))
        {
            std::cerr << "could not write " << out.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "wrote " << out.getFullPathName() << " (" << result.audio.getNumSamples() << " samples)\n";
        // Channels with any NaN or infinite sample are flagged, but the command still returns 0.
        for (size_t ch = 0; ch < result.channels.size(); ++ch)
            std::cout << "channel " << ch << ": peak " << result.channels[ch].peak << " rms " << result.channels[ch].rms
                      << (result.channels[ch].allFinite ? "" : " NON-FINITE") << "\n";
        return 0;
    }

    if (command == "save-state" && args.size() >= 3)
    {
        // With --restore this is a round trip: the chunk is loaded into the plug-in, then written
        // back out from it.
        const auto restoreFrom = option (args, "--restore", {});
        if (restoreFrom.isNotEmpty() && !vekhost::restoreState (*plugin.instance, argumentFile (restoreFrom)))
        {
            std::cerr << "could not read state " << restoreFrom << "\n";
            return 1;
        }

        const auto out = argumentFile (args[2]);
        if (!vekhost::saveState (*plugin.instance, out))
        {
            std::cerr << "could not write " << out.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "saved state to " << out.getFullPathName() << "\n";
        return 0;
    }

    if (command == "idle")
        return reportIdleThreads (*plugin.instance, rate, block, option (args, "--seconds", "10").getDoubleValue());

    // The first instance is moved in, so the callee owns it alongside any further instances it
    // loads.
    if (command == "editor-cost")
        return reportEditorCost (bundle, std::move (plugin), rate, block, args);

    if (command == "editor-cycles")
    {
        vekhost::EditorCyclesOptions options;
        options.cycles = option (args, "--cycles", "20").getIntValue();
        // Zero, a negative value or a value that is not a number falls through to usage.
        if (options.cycles < 1)
            return usage();
        const auto result = vekhost::cycleEditor (*plugin.instance, options);
        // The completed count is printed before the error, so a failure shows how many cycles got
        // through.
        std::cout << "editor cycles completed: " << result.completed << " of " << options.cycles << std::endl;
        if (result.error.isNotEmpty())
        {
            std::cerr << result.error << "\n";
            return 1;
        }
        return 0;
    }

    if (command == "snapshot" && args.size() >= 3)
    {
        const auto stateFile = option (args, "--state", {});
        if (stateFile.isNotEmpty() && !vekhost::restoreState (*plugin.instance, argumentFile (stateFile)))
        {
            std::cerr << "could not read state " << stateFile << "\n";
            return 1;
        }

        const auto out = argumentFile (args[2]);
        vekhost::SnapshotOptions options;
        // --expand is a bare flag with no value.
        options.expand = args.contains ("--expand");
        const auto result = vekhost::snapshotEditor (*plugin.instance, out, options);
        if (!result.written)
        {
            std::cerr << "no snapshot: " << result.error << "\n";
            return 1;
        }

        std::cout << "wrote " << out.getFullPathName() << " (" << result.editorBounds.getWidth() << " x "
                  << result.editorBounds.getHeight() << ", opened in " << result.openMilliseconds << " ms)\n";
        return 0;
    }

    return usage();
}
} // namespace

int main (int argc, char** argv)
{
    // Before JUCE connects to the display (see x11display/X11Display.h).
    const x11display::WindowManagerAtoms atoms;
    // Locals are destroyed in reverse order, so JUCE shuts down before the atoms' connection
    // closes.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The loaded plug-in lives only inside run and is gone before JUCE's shared objects are
    // deleted below.
    const auto result = run (args);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
