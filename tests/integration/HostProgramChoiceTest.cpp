// The host's program list and the edit controller's values, through the bare VST3 interfaces as
// Ardour drives them: choosing a program from the host's own preset menu changes nothing, and a host
// that writes the controller's values back into the processor changes nothing either.
#include "integration/DirectVst3.h"
#include "integration/HostSession.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace directvst3;

namespace
{
const juce::File bundle { VEK_VST3_BUNDLE };
const juce::File presetFixtures = juce::File (VEK_TEST_FIXTURES).getChildFile ("presets");

// Three presets in the user's bank, so that the host lists three programs.
void putPresetsInTheLibrary()
{
    const auto user =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("dorvane/VEK/Presets/User");
    ASSERT_TRUE (user.createDirectory());
    for (const auto& [fixture, name] : { std::pair { "bright_pad_1_2_6_3.noodle", "Preset A.noodle" },
                                         std::pair { "drive_1_2_6_2.noodle", "Preset B.noodle" },
                                         std::pair { "old_layout_1_1_0_5.noodle", "Preset C.noodle" } })
        ASSERT_TRUE (presetFixtures.getChildFile (fixture).copyFileTo (user.getChildFile (name)));
}

// The plug-in's XML inside a component state.
std::unique_ptr<juce::XmlElement> pluginXml (const juce::MemoryBlock& state)
{
    return hostsession::xmlOfPluginBlock (hostsession::pluginBlockOfComponentState (state));
}

// What a state holds of the sound and the preset: the tree's attributes, every parameter, the locks,
// the preset path and the modulation connections. Left out: the quaternions, which the oscillators
// turn while blocks run, and the time stamps of the connection list.
std::vector<juce::String> soundOf (const juce::MemoryBlock& state)
{
    std::vector<juce::String> lines;
    const auto xml = pluginXml (state);
    if (xml == nullptr)
        return { "no state" };

    const auto attributesOf = [&lines] (const juce::String& prefix, const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName (i) != "timestamp")
                lines.push_back (prefix + element.getAttributeName (i) + "=" + element.getAttributeValue (i));
    };

    attributesOf ("", *xml);
    for (const auto* child : xml->getChildIterator())
    {
        const auto tag = child->getTagName();
        if (tag == "PARAM")
            lines.push_back (child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));
        else if (tag == "MODULATION_SYSTEM")
            for (const auto* list : child->getChildIterator())
                for (const auto* connection : list->getChildIterator())
                    attributesOf ("connection ", *connection);
        else if (tag != "QUAT")
            attributesOf (tag + " ", *child);
    }
    return lines;
}

std::string differences (const std::vector<juce::String>& before, const std::vector<juce::String>& after)
{
    juce::StringArray lines;
    for (const auto& line : before)
        if (std::find (after.begin(), after.end(), line) == after.end())
            lines.add ("- " + line);
    for (const auto& line : after)
        if (std::find (before.begin(), before.end(), line) == before.end())
            lines.add ("+ " + line);

    constexpr int shown = 12;
    if (lines.size() > shown)
    {
        const auto hidden = lines.size() - shown;
        lines.removeRange (shown, hidden);
        lines.add ("... and " + juce::String (hidden) + " more");
    }
    return lines.joinIntoString ("\n").toStdString();
}

std::map<ParamId, double> controllerValues (const Plugin& plugin)
{
    std::map<ParamId, double> values;
    for (const auto& parameter : plugin.parameters())
        if (parameter.isHostControlled())
            values[parameter.id] = plugin.controllerValue (parameter.id);
    return values;
}

// Every automatable parameter set from the generator, a stepped one to one of its steps, as a host's
// automation would set them.
void editEveryParameter (ArdourLikeHost& host, const Plugin& plugin, juce::Random& random)
{
    for (const auto& parameter : plugin.parameters())
    {
        if (!parameter.isHostControlled() || parameter.title == "Bypass")
            continue;
        auto value = random.nextDouble();
        if (parameter.stepCount > 0)
            value = (double) juce::roundToInt (value * parameter.stepCount) / parameter.stepCount;
        host.setParameter (parameter.id, value);
    }
    host.runBlocks (2);
}

// A state far from the factory sound: every parameter edited, and the modulation connections of a
// preset file.
juce::MemoryBlock editedState (Plugin& plugin, ArdourLikeHost& host)
{
    juce::Random random (0x5eed62);
    editEveryParameter (host, plugin, random);

    auto xml = pluginXml (plugin.componentState());
    const auto preset = juce::parseXML (presetFixtures.getChildFile ("bright_pad_1_2_6_3.noodle"));
    if (xml == nullptr || preset == nullptr)
        return {};
    if (auto* modulation = xml->getChildByName ("MODULATION_SYSTEM"))
        xml->removeChildElement (modulation, true);
    xml->addChildElement (new juce::XmlElement (*preset->getChildByName ("MODULATION_SYSTEM")));
    return hostsession::pluginBlockFor (*xml);
}

// A host that trusts the edit controller: every value it holds is written into the processor. When
// the controller tells the truth, that changes nothing the state holds.
std::string whatWritingTheControllerBackChanges (Plugin& plugin)
{
    const auto before = soundOf (plugin.componentState());
    std::vector<ParameterChange> everyValue;
    for (const auto& [id, value] : controllerValues (plugin))
        everyValue.push_back ({ id, value, 0 });
    plugin.process (everyValue);
    return differences (before, soundOf (plugin.componentState()));
}

class HostProgramChoice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        putPresetsInTheLibrary();
        loaded = std::make_unique<Plugin> (bundle);
        ASSERT_TRUE (plugin().isLoaded()) << plugin().loadError();
        hostOfPlugin = std::make_unique<ArdourLikeHost> (plugin());
        ASSERT_NE (plugin().programChangeParameter(), nullptr);
        ASSERT_EQ (plugin().programCount(), 3);

        host().synchronise();
        host().runBlocks (2);
        host().restore (editedState (plugin(), host()));
        host().runBlocks (2);

        soundBefore = soundOf (plugin().componentState());
        valuesBefore = controllerValues (plugin());
        restartsBefore = host().valueRestarts();
        ASSERT_GT (restartsBefore, 0) << "the synchronisations restart the values: the host hears restarts";
        ASSERT_NE (std::find (soundBefore.begin(), soundBefore.end(), "connection targetId=LADDER_RES@0"),
                   soundBefore.end())
            << "the edited state was not restored";
    }

    void expectNothingChanged (const std::string& after)
    {
        SCOPED_TRACE (after);
        EXPECT_EQ (differences (soundBefore, soundOf (plugin().componentState())), "");
        EXPECT_EQ (controllerValues (plugin()), valuesBefore);
        for (const auto& [id, value] : valuesBefore)
            EXPECT_EQ (host().hostValue (id), value) << "parameter " << id;
        // The plug-in made no program change, so it reports none: the wrapper would report one as a
        // change of every value.
        EXPECT_EQ (host().valueRestarts(), restartsBefore);
    }

    Plugin& plugin() { return *loaded; }
    ArdourLikeHost& host() { return *hostOfPlugin; }

    std::unique_ptr<Plugin> loaded;
    std::unique_ptr<ArdourLikeHost> hostOfPlugin;
    std::vector<juce::String> soundBefore;
    std::map<ParamId, double> valuesBefore;
    int restartsBefore = 0;
};
} // namespace

TEST_F (HostProgramChoice, ProgramsChosenFromTheHostsMenuChangeNothing)
{
    // One after another, the same one twice, back to an earlier one, the last and the first.
    for (const auto program : { 0, 0, 1, 0, 2, 2, 1, 1, 0 })
    {
        host().chooseProgram (program);
        host().runBlocks (3);
        expectNothingChanged ("after choosing program " + std::to_string (program));
    }
}

TEST_F (HostProgramChoice, TheProgramParameterAutomatedByTheHostChangesNothing)
{
    for (int block = 0; block < 6; ++block)
    {
        for (int point = 0; point < 4; ++point)
            host().automateProgram ((block * 4 + point) % 7 / 6.0, point * Plugin::blockSize / 4);
        host().runBlocks();
    }
    host().runBlocks (2);
    expectNothingChanged ("after automating the program parameter");
}

// The edit controller's values are the processor's, whichever way the values came to the processor,
// once the block that follows has run: the host hands what the plug-in sends out of a block to the
// controller, as Ardour does.
TEST (BundleEditController, HoldsTheProcessorsValuesAfterEveryWayTheyArrive)
{
    const auto state = [&]
    {
        Plugin donor { bundle };
        EXPECT_TRUE (donor.isLoaded()) << donor.loadError();
        ArdourLikeHost host { donor };
        host.synchronise();
        return editedState (donor, host);
    }();
    ASSERT_GT (state.getSize(), 0u);

    struct Path
    {
        const char* name;
        std::function<void (Plugin&, ArdourLikeHost&)> run;
    };
    const std::vector<Path> paths {
        { "a new instance with its factory sound, the host synchronised",
          [] (Plugin&, ArdourLikeHost& host) { host.synchronise(); } },
        { "a new instance with its factory sound, the host not synchronised", [] (Plugin&, ArdourLikeHost&) {} },
        { "a state restored into the processor, then the controller",
          [&] (Plugin& plugin, ArdourLikeHost&)
          {
              plugin.setComponentState (state);
              plugin.setControllerComponentState (state);
          } },
        { "a state restored into the controller, then the processor",
          [&] (Plugin& plugin, ArdourLikeHost&)
          {
              plugin.setControllerComponentState (state);
              plugin.setComponentState (state);
          } },
        { "a state restored into the processor alone",
          [&] (Plugin& plugin, ArdourLikeHost&) { plugin.setComponentState (state); } },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        Plugin plugin { bundle };
        ASSERT_TRUE (plugin.isLoaded()) << plugin.loadError();
        ArdourLikeHost host { plugin };
        path.run (plugin, host);
        host.runBlocks();

        EXPECT_EQ (whatWritingTheControllerBackChanges (plugin), "");
    }
}
