/*
 * Loads the built VST3 bundle through the vekhost host library and checks what a host sees of it:
 * the description it reports, its buses and MIDI flags, a short render of the demo phrase written
 * out as a WAV file, and the same identity as printed by the host harness run as a child process.
 * Each test loads an instance of its own through loadBuiltBundle.
 */
#include "vekhost/PluginHost.h"

#include <gtest/gtest.h>

namespace
{
// A failed load is recorded as a non-fatal failure with the loader's error text, and the empty
// result is still returned, so each caller asserts on the instance before using it.
vekhost::LoadedPlugin loadBuiltBundle (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto plugin = vekhost::loadPlugin (juce::File (VEK_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}
} // namespace

TEST (PluginIdentity, ReportsNameVendorCategoryAndVersion)
{
    const auto plugin = loadBuiltBundle();
    ASSERT_NE (plugin.instance, nullptr);

    EXPECT_EQ (plugin.description.name, "VEK");
    EXPECT_EQ (plugin.description.manufacturerName, "dorvane");
    EXPECT_TRUE (plugin.description.category.contains ("Instrument"));
    EXPECT_TRUE (plugin.description.category.contains ("Synth"));
    EXPECT_EQ (plugin.description.version, "1.2.6.4");
    EXPECT_TRUE (plugin.description.isInstrument);
}

TEST (PluginIdentity, HasOneStereoOutputBusNamedOutputAndTakesMidi)
{
    const auto plugin = loadBuiltBundle();
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    EXPECT_EQ (instance.getBusCount (true), 0);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_TRUE (vekhost::probeLayouts (instance).stereoOutput);
}

TEST (PluginIdentity, RendersFiniteAudioAndWritesWav)
{
    // The rate and block size given here are the ones passed to render below.
    auto plugin = loadBuiltBundle (44100.0, 256);
    ASSERT_NE (plugin.instance, nullptr);

    const auto result = vekhost::render (*plugin.instance, vekhost::demoPhrase(), 44100.0, 256, 0.5);
    ASSERT_EQ (result.channels.size(), 2u);
    for (const auto& channel : result.channels)
        EXPECT_TRUE (channel.allFinite);

    const auto wav = juce::File::createTempFile (".wav");
    EXPECT_TRUE (vekhost::writeWav (wav, result.audio, 44100.0));
    // A canonical WAV header takes 44 bytes, so any larger file holds sample data after it.
    EXPECT_GT (wav.getSize(), 44);
    wav.deleteFile();
}

TEST (HostHarness, CommandLinePrintsIdentity)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { VEK_HOST_EXECUTABLE, "info", VEK_VST3_BUNDLE }));
    // The output is read to its end before the wait, so every failure message below can show all
    // of it.
    const auto output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("name: VEK")) << output;
    EXPECT_TRUE (output.contains ("vendor: dorvane")) << output;
    EXPECT_TRUE (output.contains ("version: 1.2.6.4")) << output;
    EXPECT_TRUE (output.contains ("output bus: Output")) << output;
}
