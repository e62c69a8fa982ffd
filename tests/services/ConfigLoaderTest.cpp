#include "services/ConfigLoader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::StringArray tableOrder { "Version",
                                     "Chaos_Graph_Preset_Quality",
                                     "Chaos_Graph_Array_Size",
                                     "Chaos_Graph_Refresh_Rate",
                                     "Chaos_Graph_Alpha",
                                     "Chaos_Graph_Pseudo_Oscilloscope_Points",
                                     "Aggressive_Oscillators_Bypass",
                                     "General_Oversampling_Factor",
                                     "General_Oversampling_Factor_SampleRate_Limit",
                                     "MODULATION_SAMPLE_RATE",
                                     "Sparks_And_Glitter",
                                     "Pitch_Compensation_Rounds",
                                     "Pitch_Compensation_Filter_Mode",
                                     "Lock_Icon_Style",
                                     "Username",
                                     "Theme_Name",
                                     "Screen_Scale",
                                     "MPE_Mode",
                                     "OpenGL_Enabled",
                                     "Classic_MIDI_PitchBend_Range",
                                     "MPE_PitchBend_Range",
                                     "Slide_Mode",
                                     "Slide_Dynamic_Full_Range",
                                     "Show_Demo_Banks",
                                     "Show_Dev_Banks",
                                     "Show_Beta_Banks",
                                     "Dont_Show_MPE_Popup" };

juce::File freshFolder()
{
    return juce::File (vektest::temporaryHome()).getChildFile ("config-tests").getNonexistentChildFile ("VEK", {});
}

juce::File settingsFile (const juce::File& folder) { return folder.getChildFile ("conf.etti"); }

// A settings folder whose conf.etti holds the given children of the root.
juce::File folderWithSettings (const juce::String& children)
{
    auto folder = freshFolder();
    EXPECT_TRUE (folder.createDirectory().wasOk());
    EXPECT_TRUE (settingsFile (folder).replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                                                        + children + "\n</Config>\n"));
    return folder;
}

juce::StringArray childNames (const juce::XmlElement& root)
{
    juce::StringArray names;
    for (const auto* child : root.getChildIterator())
        names.add (child->getTagName());
    return names;
}

std::unique_ptr<juce::XmlElement> readBack (const juce::File& folder)
{
    return juce::XmlDocument::parse (settingsFile (folder));
}

juce::String fileText (const juce::File& folder)
{
    juce::MemoryBlock bytes;
    settingsFile (folder).loadFileAsData (bytes);
    return bytes.toString();
}
} // namespace

TEST (ConfigLoader, FirstStartWritesTheDefaultFileAndKeepsTheDefaults)
{
    const auto folder = freshFolder().getChildFile ("dorvane").getChildFile ("VEK");
    ConfigLoader config (folder);

    ASSERT_TRUE (settingsFile (folder).existsAsFile());
    const auto text = fileText (folder);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Config>\r\n")) << text;
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CR LF";
    EXPECT_TRUE (text.contains ("<Sparks_And_Glitter value=\"0\"/>"));
    EXPECT_TRUE (text.contains ("<Version comment=\"DO NOT EDIT VERSION NUMBER\" value=\"1.2.6.4\"/>"));
    EXPECT_TRUE (text.contains ("value=\"0.300000011920929\"")) << "0.3 as a float widened to a double";
    EXPECT_TRUE (text.contains ("<Screen_Scale comment="));

    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Config");
    EXPECT_EQ (childNames (*root), tableOrder);
    EXPECT_EQ (root->getChildByName ("Screen_Scale")->getStringAttribute ("value"), "1.0");
    EXPECT_EQ (root->getChildByName ("Chaos_Graph_Refresh_Rate")->getStringAttribute ("comment"),
               "Only used if manual quality");
    EXPECT_EQ (root->getChildByName ("Username")->getStringAttribute ("value"), "");
    EXPECT_EQ (root->getChildByName ("Theme_Name")->getStringAttribute ("value"), "Default");

    // The defaults stand until the next load, so quality 4 still shows the default graph values.
    EXPECT_EQ (config.chaosGraphPresetQuality, 4);
    EXPECT_EQ (config.chaosGraphArraySize, 1000);
    EXPECT_EQ (config.chaosGraphRefreshRate, 20);
    EXPECT_EQ (config.chaosGraphAlpha, 0.3f);
    EXPECT_EQ (config.chaosGraphPseudoOscilloscopePoints, 1000);
    EXPECT_TRUE (config.getLoadMessages().isEmpty());

    ConfigLoader reloaded (folder);
    EXPECT_EQ (reloaded.chaosGraphArraySize, 5000);
    EXPECT_EQ (reloaded.chaosGraphRefreshRate, 30);
    EXPECT_EQ (reloaded.chaosGraphAlpha, 0.1f);
    EXPECT_EQ (reloaded.chaosGraphPseudoOscilloscopePoints, 1000);
    EXPECT_EQ (reloaded.modulationSampleRate, 512);
    EXPECT_TRUE (reloaded.openGLEnabled);
    EXPECT_EQ (reloaded.themeName, "Default");
    EXPECT_EQ (fileText (folder), text) << "a complete file is not rewritten";
}

// One stored value at a time: what the loader makes of it.
TEST (ConfigLoader, StoredValuesAreReadAndClamped)
{
    using Reader = std::function<double (const ConfigLoader&)>;
    struct Case
    {
        const char* children;
        Reader read;
        double expected;
    };
    const auto quality = [] (const ConfigLoader& c) { return (double) c.chaosGraphPresetQuality; };
    const auto arraySize = [] (const ConfigLoader& c) { return (double) c.chaosGraphArraySize; };
    const auto refreshRate = [] (const ConfigLoader& c) { return (double) c.chaosGraphRefreshRate; };
    const auto alpha = [] (const ConfigLoader& c) { return (double) c.chaosGraphAlpha; };
    const auto points = [] (const ConfigLoader& c) { return (double) c.chaosGraphPseudoOscilloscopePoints; };
    const auto modulationRate = [] (const ConfigLoader& c) { return (double) c.modulationSampleRate; };
    const auto screenScale = [] (const ConfigLoader& c) { return (double) c.screenScale; };

    const std::vector<Case> cases = {
        { R"(<Chaos_Graph_Preset_Quality value="7"/>)", quality, 4 },
        { R"(<Chaos_Graph_Preset_Quality value="7"/><Chaos_Graph_Array_Size value="300"/>)", arraySize, 5000 },
        { R"(<Chaos_Graph_Preset_Quality value="7"/>)", refreshRate, 30 },
        { R"(<Chaos_Graph_Preset_Quality value="7"/>)", alpha, 0.1f },
        { R"(<Chaos_Graph_Preset_Quality value="1"/>)", arraySize, 2000 },
        { R"(<Chaos_Graph_Preset_Quality value="2"/>)", refreshRate, 25 },
        { R"(<Chaos_Graph_Preset_Quality value="3"/>)", alpha, 0.2f },
        { R"(<Chaos_Graph_Preset_Quality value="-5"/>)", quality, -1 },
        { R"(<Chaos_Graph_Preset_Quality/>)", quality, 4 },
        { R"(<Chaos_Graph_Preset_Quality value="-5"/><Chaos_Graph_Array_Size value="777"/>)", arraySize, 777 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Array_Size value="10"/>)", arraySize, 250 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Array_Size value="99999"/>)", arraySize, 15000 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Refresh_Rate value="1000"/>)", refreshRate, 240 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Alpha value="2"/>)", alpha, 1.0 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Alpha value="0"/>)", alpha, 0.01f },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Alpha value="nan"/>)", alpha, 0.3f },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Array_Size value="300"/>
             <Chaos_Graph_Pseudo_Oscilloscope_Points value="5000"/>)",
          points,
          300 },
        { R"(<Chaos_Graph_Preset_Quality value="-1"/><Chaos_Graph_Pseudo_Oscilloscope_Points value="50"/>)",
          points,
          100 },
        { R"(<MODULATION_SAMPLE_RATE value="100"/>)", modulationRate, 256 },
        { R"(<MODULATION_SAMPLE_RATE value="abc"/>)", modulationRate, 256 },
        { R"(<MODULATION_SAMPLE_RATE value="  1024hz"/>)", modulationRate, 1024 },
        { R"(<MODULATION_SAMPLE_RATE value="99999999999999999999"/>)", modulationRate, 2048 },
        { R"(<MODULATION_SAMPLE_RATE value="-99999999999999999999"/>)", modulationRate, 256 },
        { R"(<Screen_Scale value="3"/>)", screenScale, 1.5 },
        { R"(<Screen_Scale value="0.1"/>)", screenScale, 0.5 },
        { R"(<Screen_Scale value="1e39"/>)", screenScale, 1.5 },
        { R"(<General_Oversampling_Factor value="9"/>)",
          [] (const ConfigLoader& c) { return (double) c.generalOversamplingFactor; },
          4 },
        { R"(<General_Oversampling_Factor_SampleRate_Limit value="-1"/>)",
          [] (const ConfigLoader& c) { return (double) c.generalOversamplingFactorSampleRateLimit; },
          0 },
        { R"(<Pitch_Compensation_Rounds value="0"/>)",
          [] (const ConfigLoader& c) { return (double) c.pitchCompensationRounds; },
          1 },
        { R"(<Pitch_Compensation_Filter_Mode value="5"/>)",
          [] (const ConfigLoader& c) { return (double) c.pitchCompensationFilterMode; },
          1 },
        { R"(<Pitch_Compensation_Filter_Mode value="-3"/>)",
          [] (const ConfigLoader& c) { return (double) c.pitchCompensationFilterMode; },
          0 },
        { R"(<Lock_Icon_Style value="2"/>)",
          [] (const ConfigLoader& c) { return (double) c.lockIconStyleSetting; },
          1 },
        { R"(<Classic_MIDI_PitchBend_Range value="0"/>)",
          [] (const ConfigLoader& c) { return (double) c.classicMidiPitchBendRange; },
          1 },
        { R"(<MPE_PitchBend_Range value="96"/>)",
          [] (const ConfigLoader& c) { return (double) c.mpePitchBendRange; },
          48 },
        { R"(<Slide_Mode value="3"/>)", [] (const ConfigLoader& c) { return (double) c.slideMode; }, 2 },
        { R"(<Sparks_And_Glitter value="1"/>)", [] (const ConfigLoader& c) { return (double) c.sparksAndGlitter; }, 0 },
        { R"(<MPE_Mode value="yes"/>)", [] (const ConfigLoader& c) { return (double) c.mpeMode; }, 1 },
        { R"(<MPE_Mode value=" T"/>)", [] (const ConfigLoader& c) { return (double) c.mpeMode; }, 1 },
        { R"(<OpenGL_Enabled value="false"/>)", [] (const ConfigLoader& c) { return (double) c.openGLEnabled; }, 0 },
        { R"(<mpe_mode value="1"/>)", [] (const ConfigLoader& c) { return (double) c.mpeMode; }, 1 },
        { R"(<MPE_Mode VALUE="1"/>)", [] (const ConfigLoader& c) { return (double) c.mpeMode; }, 0 },
        { R"(<GodMode value="1"/>)", [] (const ConfigLoader& c) { return (double) c.godMode; }, 1 },
        // A key without a value takes its default, except the demo banks, which are then shown.
        { R"(<Show_Demo_Banks/>)", [] (const ConfigLoader& c) { return (double) c.showDemoBanks; }, 1 },
        { R"(<Show_Dev_Banks/>)", [] (const ConfigLoader& c) { return (double) c.showDevBanks; }, 0 },
        { R"(<OpenGL_Enabled/>)", [] (const ConfigLoader& c) { return (double) c.openGLEnabled; }, 1 },
        { R"(<Slide_Dynamic_Full_Range value="1"/>)",
          [] (const ConfigLoader& c) { return (double) c.slideDynamicFullRange; },
          1 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.children);
        const ConfigLoader config (folderWithSettings (testCase.children));
        EXPECT_DOUBLE_EQ (testCase.read (config), testCase.expected);
    }
}

TEST (ConfigLoader, TextSettingsAreTakenAsStored)
{
    const ConfigLoader config (
        folderWithSettings (R"(<Username value="  Ada &amp; co "/><Theme_Name comment="x" value="Dark Side"/>)"));
    EXPECT_EQ (config.username, "  Ada & co ");
    EXPECT_EQ (config.themeName, "Dark Side");

    const ConfigLoader withoutValues (folderWithSettings (R"(<Username/><Theme_Name/>)"));
    EXPECT_EQ (withoutValues.username, "");
    EXPECT_EQ (withoutValues.themeName, "Default");
}

TEST (ConfigLoader, MissingKeysAreAppendedWithDefaultsAndTheFileRewritten)
{
    const auto folder = folderWithSettings ("");
    const ConfigLoader config (folder);

    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    const juce::StringArray readingOrder { "Version",
                                           "Chaos_Graph_Preset_Quality",
                                           "Chaos_Graph_Array_Size",
                                           "Chaos_Graph_Refresh_Rate",
                                           "Chaos_Graph_Alpha",
                                           "Chaos_Graph_Pseudo_Oscilloscope_Points",
                                           "General_Oversampling_Factor",
                                           "General_Oversampling_Factor_SampleRate_Limit",
                                           "MODULATION_SAMPLE_RATE",
                                           "Sparks_And_Glitter",
                                           "Pitch_Compensation_Rounds",
                                           "Pitch_Compensation_Filter_Mode",
                                           "Aggressive_Oscillators_Bypass",
                                           "Lock_Icon_Style",
                                           "Username",
                                           "Theme_Name",
                                           "Screen_Scale",
                                           "MPE_Mode",
                                           "OpenGL_Enabled",
                                           "Classic_MIDI_PitchBend_Range",
                                           "MPE_PitchBend_Range",
                                           "Slide_Mode",
                                           "Slide_Dynamic_Full_Range",
                                           "Show_Demo_Banks",
                                           "Show_Dev_Banks",
                                           "Show_Beta_Banks",
                                           "Dont_Show_MPE_Popup" };
    EXPECT_EQ (childNames (*root), readingOrder);
    EXPECT_EQ (root->getChildByName ("GodMode"), nullptr);

    const auto defaults = config.GetDefaultXmlElem();
    for (const auto* expected : defaults.getChildIterator())
    {
        SCOPED_TRACE (expected->getTagName());
        const auto* written = root->getChildByName (expected->getTagName());
        ASSERT_NE (written, nullptr);
        EXPECT_TRUE (written->isEquivalentTo (expected, false));
    }
    EXPECT_FALSE (fileText (folder).replace ("\r\n", "").containsChar ('\n'));
}

TEST (ConfigLoader, ExistingKeysKeepTheirTextWhenOthersAreAdded)
{
    const auto folder = folderWithSettings (R"(<Version value="1.2.6.4"/><screen_scale value="7" extra="kept"/>)");
    const ConfigLoader config (folder);

    EXPECT_EQ (config.screenScale, 1.5f);
    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 27);
    const auto* scale = root->getChildByName ("screen_scale");
    ASSERT_NE (scale, nullptr) << "a key matched ignoring case is not added a second time";
    EXPECT_EQ (scale->getStringAttribute ("value"), "7") << "clamped values are not rewritten on load";
    EXPECT_EQ (scale->getStringAttribute ("extra"), "kept");
}

TEST (ConfigLoader, AnOldVersionIsRewrittenAtOnce)
{
    struct Case
    {
        const char* versionElement;
        bool rewritten;
    };
    const Case cases[] = { { R"(<Version value="1.2.6.3"/>)", true },
                           { R"(<Version/>)", true },
                           { R"(<Version value="1.2.6.4"/>)", false } };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.versionElement);
        // Every other key present, so only the version can cause a rewrite.
        juce::String children;
        auto defaults = ConfigLoader (freshFolder()).GetDefaultXmlElem();
        defaults.removeChildElement (defaults.getChildByName ("Version"), true);
        for (const auto* child : defaults.getChildIterator())
            children << child->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
        const auto folder = folderWithSettings (juce::String (testCase.versionElement) + children);
        const auto before = fileText (folder);

        const ConfigLoader config (folder);
        EXPECT_EQ (fileText (folder) != before, testCase.rewritten);
        EXPECT_EQ (readBack (folder)->getChildByName ("Version")->getStringAttribute ("value"), "1.2.6.4");
    }
}

TEST (ConfigLoader, UnreadableFileIsKeptAsBackupAndReplacedByDefaults)
{
    const juce::String broken = "<Config><MPE_Mode value=\"1\"";
    auto folder = freshFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (settingsFile (folder).replaceWithText (broken));

    const ConfigLoader config (folder);

    EXPECT_FALSE (config.mpeMode);
    EXPECT_EQ (folder.getChildFile ("conf.etti.bak").loadFileAsString(), broken);
    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (childNames (*root), tableOrder);
    ASSERT_EQ (config.getLoadMessages().size(), 1);
    EXPECT_TRUE (config.getLoadMessages()[0].contains ("conf.etti.bak")) << config.getLoadMessages()[0];
}

TEST (ConfigLoader, UnreadableFileThatCannotBeBackedUpIsLeftAlone)
{
    const juce::String broken = "not xml at all";
    auto folder = freshFolder();
    ASSERT_TRUE (folder.getChildFile ("conf.etti.bak").getChildFile ("occupied").createDirectory().wasOk());
    ASSERT_TRUE (settingsFile (folder).replaceWithText (broken));

    const ConfigLoader config (folder);

    EXPECT_EQ (settingsFile (folder).loadFileAsString(), broken);
    EXPECT_EQ (config.modulationSampleRate, 512);
    ASSERT_EQ (config.getLoadMessages().size(), 1);
    EXPECT_TRUE (config.getLoadMessages()[0].contains ("left unchanged")) << config.getLoadMessages()[0];
}

TEST (ConfigLoader, SaveWritesEveryMemberAndAppendsGodMode)
{
    const auto folder = folderWithSettings (R"(<Unknown value="dropped"/>)");
    ConfigLoader config (folder);

    config.chaosGraphPresetQuality = -1;
    config.chaosGraphArraySize = 3000;
    config.chaosGraphAlpha = 0.25f;
    config.mpeMode = true;
    config.godMode = true;
    config.sparksAndGlitter = true;
    config.username = "Ada";
    config.themeName = "Night";
    config.screenScale = 1.25f;
    config.modulationSampleRate = 1024;
    config.showDemoBanks = true;
    ASSERT_TRUE (config.SaveCurrentConfig());

    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    auto expectedOrder = tableOrder;
    expectedOrder.add ("GodMode");
    EXPECT_EQ (childNames (*root), expectedOrder);

    const auto* godMode = root->getChildByName ("GodMode");
    EXPECT_EQ (godMode->getNumAttributes(), 1);
    EXPECT_EQ (godMode->getStringAttribute ("value"), "1");
    EXPECT_EQ (root->getChildByName ("Sparks_And_Glitter")->getStringAttribute ("value"), "0");
    EXPECT_EQ (root->getChildByName ("Chaos_Graph_Preset_Quality")->getStringAttribute ("value"), "-1");
    EXPECT_EQ (root->getChildByName ("Username")->getStringAttribute ("value"), "Ada");
    EXPECT_EQ (root->getChildByName ("Screen_Scale")->getStringAttribute ("value"), "1.25");
    EXPECT_EQ (root->getChildByName ("Chaos_Graph_Alpha")->getStringAttribute ("value"), "0.25");
    EXPECT_FALSE (fileText (folder).replace ("\r\n", "").containsChar ('\n'));

    const ConfigLoader reloaded (folder);
    EXPECT_EQ (reloaded.chaosGraphPresetQuality, -1);
    EXPECT_EQ (reloaded.chaosGraphArraySize, 3000);
    EXPECT_EQ (reloaded.chaosGraphAlpha, 0.25f);
    EXPECT_TRUE (reloaded.mpeMode);
    EXPECT_TRUE (reloaded.godMode);
    EXPECT_FALSE (reloaded.sparksAndGlitter);
    EXPECT_EQ (reloaded.themeName, "Night");
    EXPECT_EQ (reloaded.screenScale, 1.25f);
    EXPECT_EQ (reloaded.modulationSampleRate, 1024);
    EXPECT_TRUE (reloaded.showDemoBanks);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary files left";
}

TEST (ConfigLoader, FailedWritesAreReported)
{
    // A file where the settings folder should be: nothing can be written below it.
    auto blocker = freshFolder();
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    const auto folder = blocker.getChildFile ("VEK");

    ConfigLoader config (folder);
    ASSERT_EQ (config.getLoadMessages().size(), 1);
    EXPECT_TRUE (config.getLoadMessages()[0].startsWith ("Failed to write settings file: "));
    EXPECT_EQ (config.modulationSampleRate, 512);
    EXPECT_FALSE (config.SaveCurrentConfig());
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");
}

// JUCE's XML reader recurses once per level: a settings file nested tens of thousands of levels deep
// must be handled like any unreadable file instead of exhausting the stack.
TEST (ConfigLoader, AbsurdlyDeepFileIsTreatedAsUnreadable)
{
    juce::String deep = "<Config>";
    for (int level = 0; level < 60000; ++level)
        deep << "<a>";
    auto folder = freshFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (settingsFile (folder).replaceWithText (deep));

    const ConfigLoader config (folder);

    EXPECT_EQ (config.modulationSampleRate, 512);
    EXPECT_EQ (folder.getChildFile ("conf.etti.bak").loadFileAsString(), deep);
    const auto root = readBack (folder);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (childNames (*root), tableOrder);
}
