/*
 * Tests the nineteen per-module look-and-feels that createModuleLookAndFeels builds on the
 * VEKSingleton service object: their module names, the colours and fonts they take from the
 * current theme, how a theme switch replaces them, and how some of them draw. Themes are written
 * as XML files into the user themes folder and selected through useThemes before the code under
 * test runs. ThemeManager is one shared instance, so each test selects the theme it depends on
 * rather than relying on an earlier test. The drawing tests construct single look-and-feels
 * directly, paint into images and sample pixels with pixelNear.
 */
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/lookandfeel/LookAndFeelTestSupport.h"
#include "gui/lookandfeel/ThemeManager.h"
#include "gui/presetbrowser/PresetCombo.h"
#include "services/VEKSingleton.h"

#include <gtest/gtest.h>

#include <array>

using laftest::pixelNear;

namespace
{
// Writes theme files into the program's themes folder and makes one of them current.
void useThemes (const std::vector<std::pair<juce::String, juce::String>>& files, const juce::String& current)
{
    auto& themes = ThemeManager::getInstance();
    const auto folder = themes.getUserThemesDirectory();
    // The folder may not exist on a fresh machine, and replaceWithText overwrites a file of the
    // same name left by an earlier test, so reruns always see the XML given here.
    folder.createDirectory();
    for (const auto& [name, xml] : files)
        folder.getChildFile (name + ".xml").replaceWithText (xml);
    // Themes are reloaded from disk before one is chosen, so the files just written are found.
    // ASSERT_EQ inside a void helper only returns from the helper; the calling test carries on
    // with the failure recorded.
    themes.loadThemes();
    themes.setCurrentTheme (current);
    ASSERT_EQ (themes.getCurrentTheme().name, current);
}

// Runs the message loop in 10 ms slices until done returns true or timeoutMs has passed, so
// asynchronous messages such as a theme change reach their listeners. A predicate that is always
// false just pumps for the whole timeout.
void pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

using Slots = std::array<CustomLookAndFeel*, 19>;

// The nineteen slots in creation order.
Slots slotsOf (const VEKSingleton& s)
{
    // Same order as laftest::moduleNames, so index i pairs each slot with the module name it must
    // carry.
    return { s.defaultLookAndFeel,
             s.vekscLookAndFeel,
             s.voiceSelectorLookAndFeel,
             s.ladderLookAndFeel,
             s.xpanderFilterLookAndFeel,
             s.westCoastFilterLookAndFeel,
             s.outLookAndFeel,
             s.vpsLookAndFeel,
             s.vcaLookAndFeel,
             s.mpeInputLookAndFeel,
             s.lfoLookAndFeel,
             s.pim2LookAndFeel,
             s.presetExplorerLookAndFeel,
             s.dualSlopeLookAndFeel,
             s.syncTempoDrawerLookAndFeel,
             s.spacerLookAndFeel,
             s.menuBarLookAndFeel,
             s.presetManagerUILookAndFeel,
             s.settingsLookAndFeel };
}

juce::String fontSummary (const juce::Font& font)
{
    // Folds family, height and boldness into one string, so a single EXPECT_EQ checks all three; a
    // regular font adds no style word.
    return font.getTypefaceName() + " " + juce::String (font.getHeight()) + (font.isBold() ? " bold" : "");
}

juce::String installedFamily()
{
    const auto names = juce::Font::findAllTypefaceNames();
    // Empty when no typeface is installed, which the button font test treats as a reason to skip.
    return names.isEmpty() ? juce::String() : names[0];
}
} // namespace

TEST (ModuleLookAndFeels, TheNineteenNameTheirModulesAndTakeTheCurrentTheme)
{
    // The track colour is set at three levels: defaultModule, defaultSystemGUI and the VPS module
    // itself, so each slot shows which level it reads.
    useThemes ({ { "Plum", R"(<Theme name="Plum">
                       <defaultModule><Colors><Slider_trackColourId value="FF010203"/></Colors></defaultModule>
                       <defaultSystemGUI><Colors><Slider_trackColourId value="FF0A0B0C"/></Colors></defaultSystemGUI>
                       <VPS><Colors><Slider_trackColourId value="FF112233"/></Colors></VPS>
                     </Theme>)" } },
               "Plum");

    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    // Fills all nineteen slots of the singleton from the current theme, here Plum.
    createModuleLookAndFeels (*services);

    const auto& names = laftest::moduleNames;
    const auto slots = slotsOf (*services);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        ASSERT_NE (slots[i], nullptr) << i;
        EXPECT_EQ (slots[i]->moduleName, names[i]);

        // The expected colour is picked per name: "VPS" gets its own 0xFF112233; a name listed in
        // systemGUIModuleNames gets 0xFF0A0B0C; any other name, the empty default included, gets
        // 0xFF010203.
        const bool systemGUI = CustomLookAndFeel::systemGUIModuleNames.contains (names[i]);
        const auto expectedTrack = juce::String (names[i]) == "VPS" ? 0xFF112233u
                                   : systemGUI                      ? 0xFF0A0B0Cu
                                                                    : 0xFF010203u;
        EXPECT_EQ (slots[i]->findColour (juce::Slider::trackColourId).getARGB(), expectedTrack) << names[i];
    }

    // The slot is a holder, so the concrete look-and-feel is reached through getLookAndFeel before
    // the type check.
    EXPECT_NE (dynamic_cast<VPSLookAndFeel*> (services->vpsLookAndFeel.getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<PIM2LookAndFeel*> (services->pim2LookAndFeel.getLookAndFeel()), nullptr);
}

TEST (ModuleLookAndFeels, ThemeSwitchRebuildsAllNineteenWithoutDanglingReferences)
{
    useThemes (
        { { "Red",
            R"(<Theme name="Red"><VPS><Colors><Slider_trackColourId value="FFFF0000"/></Colors></VPS></Theme>)" },
          { "Blue",
            R"(<Theme name="Blue"><VPS><Colors><Slider_trackColourId value="FF0000FF"/></Colors></VPS></Theme>)" } },
        "Red");
    pumpUntil ([] { return false; }, 100); // let the load's own change message pass

    auto* services = VEKSingleton::get();
    ASSERT_NE (services, nullptr);
    createModuleLookAndFeels (*services);

    // A WeakReference turns null once its object is deleted, which later proves that the switch
    // destroyed every old look-and-feel rather than leaving it alive.
    std::vector<juce::WeakReference<juce::LookAndFeel>> old;
    for (auto* lookAndFeel : slotsOf (*services))
        old.emplace_back (lookAndFeel);
    // Red's VPS track colour before the switch, so the later Blue value can only come from new
    // objects.
    ASSERT_EQ (services->vpsLookAndFeel->findColour (juce::Slider::trackColourId).getARGB(), 0xFFFF0000u);

    // Components still using the old objects, as an open editor's would until it rebuilds its content.
    juce::ComboBox box;
    box.setLookAndFeel (services->vpsLookAndFeel);
    box.setBounds (0, 0, 120, 24);
    laftest::ModuleBackground panel;
    panel.setLookAndFeel (services->menuBarLookAndFeel);
    panel.setSize (80, 40);

    int rebuilds = 0;
    juce::uint32 trackSeenByOwner = 0;
    // The callback counts rebuilds and records the VPS track colour at the moment it runs; seeing
    // Blue's value there means the new objects already exist when the owner is told.
    LookAndFeelRebuilder rebuilder (
        [&]
        {
            ++rebuilds;
            trackSeenByOwner = services->vpsLookAndFeel->findColour (juce::Slider::trackColourId).getARGB();
        });

    // The rebuild happens through the message loop, so the test pumps for up to five seconds until
    // the callback has run.
    ThemeManager::getInstance().setCurrentTheme ("Blue");
    pumpUntil ([&] { return rebuilds > 0; });
    ASSERT_GT (rebuilds, 0);

    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ (old[i].get(), nullptr) << "old look-and-feel " << i << " was deleted";

    for (auto* lookAndFeel : slotsOf (*services))
        EXPECT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (trackSeenByOwner, 0xFF0000FFu) << "the owner is told after the new objects exist";

    // The components fall back to JUCE's default look instead of touching the deleted objects.
    EXPECT_EQ (&box.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    // Both components paint after their look-and-feels were deleted; a valid snapshot shows the
    // painting ran through JUCE's default look.
    EXPECT_TRUE (box.createComponentSnapshot (box.getLocalBounds()).isValid());
    EXPECT_TRUE (panel.createComponentSnapshot (panel.getLocalBounds()).isValid());

    // Reattaching to the new VPS object shows it is usable; both components then drop their
    // look-and-feel before they are destroyed at the end of the scope.
    box.setLookAndFeel (services->vpsLookAndFeel);
    EXPECT_EQ (&box.getLookAndFeel(), services->vpsLookAndFeel);
    box.setLookAndFeel (nullptr);
    panel.setLookAndFeel (nullptr);
}

TEST (ModuleLookAndFeels, ButtonFontsComeFromTheThemeAtTwelveInsteadOfFourteen)
{
    // Every themed font below names this family, so without any installed family the expectations
    // cannot be built.
    const auto installed = installedFamily();
    if (installed.isEmpty())
        GTEST_SKIP() << "no fonts installed";

    const auto sans = juce::Font::getDefaultSansSerifFontName();
    // Mirrors the "Helvetica Neue|default" candidate list in the DualSlope entry: the first
    // installed candidate wins, and "default" stands for JUCE's default sans-serif.
    const auto helvetica =
        juce::Font::findAllTypefaceNames().contains ("Helvetica Neue") ? juce::String ("Helvetica Neue") : sans;
    // The MPEInput family is padded with blanks, LFO names "default" at size 18, default.button
    // supplies a bold size 15, and "Bare" has no font entries at all.
    useThemes ({ { "Fonts",
                   "<Theme name=\"Fonts\"><Fonts>"
                   "<font key=\"DualSlope.buttonFont\" family=\"Helvetica Neue|default\" size=\"16\"/>"
                   "<font key=\"MPEInput.buttonFont\" family=\" "
                       + installed
                       + " \" size=\"14\"/>"
                         "<font key=\"LFO.buttonFont\" family=\"default\" size=\"18\"/>"
                         "<font key=\"default.button\" family=\""
                       + installed
                       + "\" size=\"15\" style=\"bold\"/>"
                         "<font key=\"PIM2.buttonFont\" family=\""
                       + installed
                       + "\" size=\"20\"/>"
                         "</Fonts></Theme>" },
                 { "Bare", "<Theme name=\"Bare\"/>" } },
               "Fonts");

    // Built directly rather than through the singleton; switching to Bare below changes their
    // fonts without rebuilding them, so they read the current theme each time a font is asked for.
    DualSlopeLookAndFeel dualSlope;
    MPEInputLookAndFeel mpeInput;
    LFOLookAndFeel lfo;
    PIM2LookAndFeel pim2;
    juce::TextButton button;
    juce::TextButton reseed;
    reseed.setName ("pim2ReseedButton");

    struct Case
    {
        juce::LookAndFeel& lookAndFeel;
        juce::TextButton& button;
        juce::String expected;
        const char* what;
    };

    // Worked cases at button height 40: MPEInput's 14 is drawn at 12; LFO ignores its own 18 and
    // takes default.button's 15 bold; an unnamed PIM2 button gets 0.6 × 40 = 24, capped at 16.
    const Case themed[] = {
        { dualSlope, button, helvetica + " 16", "first installed candidate, else default" },
        { mpeInput, button, installed + " 12", "blanks trimmed; size 14 drawn at 12" },
        { lfo, button, installed + " 15 bold", "family \"default\" defers to default.button" },
        { pim2, reseed, installed + " 20", "the reseed button is themed" },
        { pim2, button, sans + " 16", "other PIM2 buttons: JUCE's font, 0.6 of the height up to 16" },
    };
    for (const auto& c : themed)
        EXPECT_EQ (fontSummary (c.lookAndFeel.getTextButtonFont (c.button, 40)), c.expected) << c.what;

    // With no entries in the theme, every module falls back to the default sans-serif at 12, the
    // PIM2 reseed button included.
    ThemeManager::getInstance().setCurrentTheme ("Bare");
    for (juce::LookAndFeel* lookAndFeel : { static_cast<juce::LookAndFeel*> (&dualSlope),
                                            static_cast<juce::LookAndFeel*> (&mpeInput),
                                            static_cast<juce::LookAndFeel*> (&lfo) })
        EXPECT_EQ (fontSummary (lookAndFeel->getTextButtonFont (button, 40)), sans + " 12") << "no entries at all";
    EXPECT_EQ (fontSummary (pim2.getTextButtonFont (reseed, 40)), sans + " 12");
}

TEST (ModuleLookAndFeels, SurveyorFontFallsBackToTheDefaultSansSerif)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // The expected family is the first of Bahnschrift and Helvetica Neue that is installed,
    // otherwise the default sans-serif.
    juce::String expected = juce::Font::getDefaultSansSerifFontName();
    for (const auto* preferred : { "Bahnschrift", "Helvetica Neue" })
        if (installed.contains (preferred))
        {
            expected = preferred;
            break;
        }

    const auto font = getSurveyorFont (22.0f);
    EXPECT_EQ (font.getTypefaceName(), expected);
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);
    EXPECT_FALSE (font.isBold());
}

TEST (ModuleLookAndFeels, VpsBubbleGoesAboveOrBelowUnlessTheSliderSaysOtherwise)
{
    VPSLookAndFeel vps;
    DefaultLookAndFeel plain;
    juce::Slider slider;
    // With no property set, VPS gives 3 and the default look gives 15; a BubblePos property on the
    // slider is returned as it stands, here 8.
    EXPECT_EQ (vps.getSliderPopupPlacement (slider), 3);
    EXPECT_EQ (plain.getSliderPopupPlacement (slider), 15);
    slider.getProperties().set ("BubblePos", 8);
    EXPECT_EQ (vps.getSliderPopupPlacement (slider), 8);
}

TEST (ModuleLookAndFeels, PresetCombosGetTheirOwnLabelAndForgetItWhenReplaced)
{
    PresetExplorerLookAndFeel explorer;
    PresetManagerUILookAndFeel presetBar;

    for (auto* lookAndFeel :
         { static_cast<juce::LookAndFeel*> (&explorer), static_cast<juce::LookAndFeel*> (&presetBar) })
    {
        // Both preset look-and-feels add a PresetComboLabel as the first child of a PresetCombo
        // and record it in comboLabel; a plain ComboBox gets no such label.
        PresetCombo combo;
        combo.setLookAndFeel (lookAndFeel);
        ASSERT_NE (combo.comboLabel.getComponent(), nullptr);
        EXPECT_EQ (combo.getChildComponent (0), combo.comboLabel.getComponent());

        juce::ComboBox plain;
        plain.setLookAndFeel (lookAndFeel);
        EXPECT_EQ (dynamic_cast<PresetComboLabel*> (plain.getChildComponent (0)), nullptr);
        plain.setLookAndFeel (nullptr);

        // A look-and-feel that knows nothing of preset combos replaces the label: the pointer goes null.
        combo.setLookAndFeel (nullptr);
        EXPECT_EQ (combo.comboLabel.getComponent(), nullptr);
    }
}

TEST (ModuleLookAndFeels, PresetExplorerTableHeader)
{
    PresetExplorerLookAndFeel explorer;
    const juce::Colour lookBackground (0xFF202020);
    const juce::Colour headerBackground (0xFF404040);
    const juce::Colour outline (0xFF00FF00);
    const juce::Colour highlight (0xFFFF8000);
    const juce::Colour text (0xFFFFFFFF);
    // The look-and-feel's own background colour is set, unlike the header's 0xFF404040, to show
    // the fill comes from the look-and-feel; the blue selected-row colour feeds the hover tint.
    explorer.setColour (juce::TableHeaderComponent::backgroundColourId, lookBackground);
    explorer.setColour (CustomLookAndFeel::selectedRowColourId, juce::Colour (0xFF0000FF));

    juce::TableHeaderComponent header;
    header.addColumn ("Name", 1, 100);
    header.addColumn ("Bank", 2, 80);
    header.setSize (180, 24);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, headerBackground);
    header.setColour (juce::TableHeaderComponent::outlineColourId, outline);
    header.setColour (juce::TableHeaderComponent::highlightColourId, highlight);
    header.setColour (juce::TableHeaderComponent::textColourId, text);

    juce::Image background (juce::Image::ARGB, 180, 24, true);
    {
        juce::Graphics g (background);
        explorer.drawTableHeaderBackground (g, header);
    }
    // Outline lines lie on the bottom row, 23, and on the last pixel of each column: 99 for the
    // 100 px "Name" column and 179 after the 80 px "Bank" column.
    EXPECT_TRUE (pixelNear (background, 50, 10, lookBackground));
    EXPECT_TRUE (pixelNear (background, 50, 23, outline)) << "bottom line";
    EXPECT_TRUE (pixelNear (background, 99, 10, outline)) << "right edge of the first column";
    EXPECT_TRUE (pixelNear (background, 179, 10, outline)) << "right edge of the second column";

    const auto cell = [&] (bool over, bool down, int flags)
    {
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        // The black base makes an idle cell show nothing at the sampled corner point.
        g.fillAll (juce::Colours::black);
        explorer.drawTableHeaderColumn (g, header, "Name", 1, 100, 24, over, down, flags);
        return image;
    };

    EXPECT_TRUE (pixelNear (cell (true, true, 0), 95, 2, highlight)) << "pressed";
    // Hover draws the header's background moved 15% toward the selected-row colour.
    EXPECT_TRUE (
        pixelNear (cell (true, false, 0), 95, 2, headerBackground.interpolatedWith (juce::Colour (0xFF0000FF), 0.15f)))
        << "hovered";
    EXPECT_TRUE (pixelNear (cell (false, false, 0), 95, 2, juce::Colours::black)) << "idle";

    // At (87, 14) the forwards triangle is already painted in the text colour while the backwards
    // one is not; (89, 10) lies inside the backwards triangle.
    const auto forwards = cell (false, false, juce::TableHeaderComponent::sortedForwards);
    const auto backwards = cell (false, false, juce::TableHeaderComponent::sortedBackwards);
    EXPECT_TRUE (pixelNear (forwards, 87, 14, text)) << "upward triangle is wide at the bottom";
    EXPECT_TRUE (pixelNear (backwards, 87, 14, juce::Colours::black)) << "downward triangle is narrow there";
    EXPECT_TRUE (pixelNear (backwards, 89, 10, text));
}

TEST (ModuleLookAndFeels, PresetExplorerTextFieldsAndCallOuts)
{
    PresetExplorerLookAndFeel explorer;
    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF336699));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFFFF0000));
    editor.setSize (100, 30);

    const auto paint = [&] (bool outline)
    {
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        if (outline)
            explorer.drawTextEditorOutline (g, 100, 30, editor);
        else
            explorer.fillTextEditorBackground (g, 100, 30, editor);
        return image;
    };

    const auto filled = paint (false);
    // The centre shows the editor's background colour, while the top-left pixel stays black
    // because the fill has rounded corners.
    EXPECT_TRUE (pixelNear (filled, 50, 15, juce::Colour (0xFF336699)));
    EXPECT_TRUE (pixelNear (filled, 0, 0, juce::Colours::black)) << "rounded corner, size 8";
    EXPECT_TRUE (pixelNear (paint (true), 50, 0, juce::Colour (0xFFFF0000))) << "2 px outline";
    editor.setEnabled (false);
    // A disabled editor leaves the top edge black, so no outline is drawn.
    EXPECT_TRUE (pixelNear (paint (true), 50, 0, juce::Colours::black)) << "no outline when disabled";

    juce::Component content;
    content.setSize (150, 80);
    juce::Component parent;
    parent.setBounds (0, 0, 400, 400);
    // The call-out needs a parent and content to be built; only its bounds matter for the checks
    // below.
    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    box.setBounds (0, 0, 200, 160);
    EXPECT_FLOAT_EQ (explorer.getCallOutBoxCornerSize (box), 8.0f);

    juce::Path outline;
    outline.addRoundedRectangle (10.0f, 10.0f, 180.0f, 116.0f, 8.0f);
    juce::Image cached;
    juce::Image image (juce::Image::ARGB, 200, 160, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        explorer.drawCallOutBoxBackground (box, g, outline, cached);
    }
    // Expected centre colour: the white base darkened by black at alpha 0xB2, so no body colour is
    // painted over the shadow.
    const auto shadow = juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha (juce::uint8 (0xB2)));
    EXPECT_TRUE (pixelNear (image, 100, 70, shadow)) << "only the shadow of the outline itself";
}
