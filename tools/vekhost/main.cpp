// vekhost: loads a VST3 bundle as a DAW does and reports on it, renders MIDI through it,
// and saves or restores its state chunk. Test tooling for VEK.
#include "vekhost/EditorSnapshot.h"
#include "vekhost/PluginHost.h"
#include "vekhost/X11Display.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{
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
                 "      processor time each of the process's threads took meanwhile\n";
    return 2;
}

juce::String option (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (!stream.openedOk() || !midi.readFrom (stream))
        return false;

    midi.convertTimestampTicksToSeconds();
    sequence.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        sequence.addSequence (*midi.getTrack (t), 0.0);
    sequence.updateMatchedPairs();
    return true;
}

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Processor time (user + system, in clock ticks) and name of every thread of this process.
std::map<int, std::pair<juce::String, long>> threadTimes()
{
    std::map<int, std::pair<juce::String, long>> times;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream stat (task.getChildFile ("stat").getFullPathName().toStdString());
        std::string line;
        std::getline (stat, line);
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;

        std::istringstream fields (line.substr (close + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14)
                user = std::stol (field);
            if (i == 15)
                system = std::stol (field);
        }
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        times[task.getFileName().getIntValue()] = { name, user + system };
    }
    return times;
}

// A player's project left open with the plug-in idle: nothing plays and no editor is shown, while
// the host's own thread keeps its message loop running.
int reportIdleThreads (juce::AudioPluginInstance& instance, double rate, int block, double seconds)
{
    instance.prepareToPlay (rate, block);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    const auto before = threadTimes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto after = threadTimes();

    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    double total = 0.0;
    for (const auto& [id, entry] : after)
    {
        const auto earlier = before.find (id);
        const auto ticks = entry.second - (earlier != before.end() ? earlier->second.second : 0);
        const auto percent = 100.0 * (double) ticks / ticksPerSecond / elapsedSeconds;
        total += percent;
        std::cout << id << " " << entry.first << ": " << juce::String (percent, 2) << " % of a core\n";
    }
    std::cout << "all threads: " << juce::String (total, 2) << " % of a core over " << juce::String (elapsedSeconds, 1)
              << " s\n";
    instance.releaseResources();
    return 0;
}

int run (const juce::StringArray& args)
{
    if (args.size() < 2)
        return usage();

    const auto command = args[0];
    const auto bundle = argumentFile (args[1]);
    const auto rate = option (args, "--rate", "48000").getDoubleValue();
    const auto block = option (args, "--block", "512").getIntValue();

    if (rate <= 0.0 || block <= 0)
        return usage();

    juce::String error;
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
        const auto stateFile = option (args, "--state", {});
        if (stateFile.isNotEmpty() && !vekhost::restoreState (*plugin.instance, argumentFile (stateFile)))
        {
            std::cerr << "could not read state " << stateFile << "\n";
            return 1;
        }

        auto sequence = vekhost::demoPhrase();
        const auto midiPath = option (args, "--midi", {});
        if (midiPath.isNotEmpty() && !readMidiFile (argumentFile (midiPath), sequence))
        {
            std::cerr << "could not read MIDI file " << midiPath << "\n";
            return 1;
        }

        const auto tail = option (args, "--tail", "2").getDoubleValue();
        const auto result = vekhost::render (*plugin.instance, sequence, rate, block, tail);
        const auto out = argumentFile (args[2]);

        if (!vekhost::writeWav (out, result.audio, rate))
        {
            std::cerr << "could not write " << out.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "wrote " << out.getFullPathName() << " (" << result.audio.getNumSamples() << " samples)\n";
        for (size_t ch = 0; ch < result.channels.size(); ++ch)
            std::cout << "channel " << ch << ": peak " << result.channels[ch].peak << " rms " << result.channels[ch].rms
                      << (result.channels[ch].allFinite ? "" : " NON-FINITE") << "\n";
        return 0;
    }

    if (command == "save-state" && args.size() >= 3)
    {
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
    // Before JUCE connects to the display (see X11Display.h).
    const vekhost::x11::WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto result = run (args);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
