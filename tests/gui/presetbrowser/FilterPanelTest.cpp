/*
 * Tests the preset explorer's filter panel. The pure chip-click rule and the colour helpers are
 * tested on their own. On the fixture's real preset library, the tests check how opening the panel
 * moves the table, how chip clicks narrow the rows, how a long section hides chips behind a more
 * chip, and how a list reload lays the chips out again. The fixture writes and scans preset files
 * and builds the explorer. Each panel test opens the panel through the explorer or builds a
 * separate FilterPanel over it. Layouts are checked as exact pixel bounds at fixed sizes, so any
 * change to a margin shows up here.
 */
#include "gui/presetbrowser/FilterPanel.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/presetbrowser/ExplorerTestSupport.h"

using explorertest::ExplorerTest;
using explorertest::PresetEntry;

// Each click toggles its value in the set. Three values all chosen out of three empties the set,
// so a full selection filters nothing. With a single chip, one click out of one value keeps it in
// the set instead of clearing it.
TEST (FilterChipRule, ClickSequences)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> clicks;
        int valueCount;
        std::set<juce::String> expected;
    };
    const Case cases[] = {
        { "first click narrows to one", { "Bass" }, 3, { "Bass" } },
        { "second click on it clears", { "Bass", "Bass" }, 3, {} },
        { "another value adds", { "Bass", "Lead" }, 3, { "Bass", "Lead" } },
        { "dropping one of two", { "Bass", "Lead", "Bass" }, 3, { "Lead" } },
        { "choosing every value clears", { "Bass", "Lead", "Pad" }, 3, {} },
        { "single chip: in", { "Only" }, 1, { "Only" } },
        { "single chip: out", { "Only", "Only" }, 1, {} },
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE labels any failure in the loop with the case's name, because all cases
        // share the same EXPECT line.
        SCOPED_TRACE (c.name);
        std::set<juce::String> set;
        for (const auto& value : c.clicks)
            FilterPanel::handleChipClick (set, value, c.valueCount);
        EXPECT_EQ (set, c.expected);
    }
}

TEST (FilterChipColours, HexTextsAndNameColours)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };
    // Spaces around the text are ignored and the '#' is optional. Six digits get full alpha ff,
    // eight digits carry their alpha first, and empty text gives fully transparent black.
    const Case cases[] = {
        { "#11aa33", 0xff11aa33 },   { "  #11AA33 ", 0xff11aa33 }, { "80112233", 0x80112233 },
        { "#80112233", 0x80112233 }, { "", 0x00000000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (FilterPanel::parseHexColour (c.text).getARGB(), c.argb);
    }

    // The name colour is built from the 31-multiplier hash JUCE's strings use.
    for (const juce::String& name :
         { juce::String ("Ann"), juce::String ("Bass"), juce::String (juce::CharPointer_UTF8 ("\xe7\x99\xba")) })
    {
        // The hash is cast to unsigned so the modulo gives a hue of 0 to 359 degrees, scaled by
        // 1/360. Saturation takes h/256 mod 25 and brightness takes h/65536 mod 25, in steps of
        // 0.01, so they stay within 0.55 to 0.79 and 0.5 to 0.74. Alpha is fixed at 1, hence the
        // check for 255. The third name is a multibyte UTF-8 string, so hashing is checked beyond
        // ASCII.
        const auto h = (juce::uint32) name.hashCode();
        const auto expected = juce::Colour::fromHSV ((float) (h % 360u) * 0.0027777778f,
                                                     0.55f + (float) ((h / 256u) % 25u) * 0.01f,
                                                     0.5f + (float) ((h / 65536u) % 25u) * 0.01f,
                                                     1.0f);
        EXPECT_EQ (FilterPanel::nameColour (name), expected);
        EXPECT_EQ (FilterPanel::nameColour (name).getAlpha(), 255);
    }
}

namespace
{
// Eight presets in the User bank, one per genre from G1 to G8, all by Ann and each named P plus
// its genre (PG1 to PG8). The Genre section then has eight chips and Author has one.
std::vector<PresetEntry> eightGenres()
{
    std::vector<PresetEntry> entries;
    for (const auto* genre : { "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8" })
        entries.push_back ({ "User", juce::String ("P") + genre, "Ann", genre });
    return entries;
}

// Throws instead of returning a reference to nothing when no section has that name, so a renamed
// section fails the test at once.
FilterPanel::ChipSection& section (FilterPanel& panel, const juce::String& name)
{
    for (auto& s : panel.sections)
        if (s.name == name)
            return s;
    throw std::runtime_error ("no section");
}

// Sorting by y and then by x gives reading order, so the texts follow where the chips sit on
// screen and not their order in the vector.
juce::StringArray visibleChipTexts (FilterPanel::ChipSection& s)
{
    std::vector<FilterChip*> shown;
    for (auto& chip : s.chips)
        if (chip->isVisible())
            shown.push_back (chip.get());
    std::sort (shown.begin(),
               shown.end(),
               [] (auto* a, auto* b)
               { return a->getY() < b->getY() || (a->getY() == b->getY() && a->getX() < b->getX()); });
    juce::StringArray texts;
    for (auto* chip : shown)
        texts.add (chip->text);
    return texts;
}
} // namespace

TEST_F (ExplorerTest, ChipPanelFiltersTheTableAndCollapsesLongSections)
{
    buildLibrary (eightGenres());
    auto& view = makeExplorer();

    // The first click on the funnel opens the panel and hides the funnel.
    view.filterButton.onClick();
    ASSERT_NE (view.filterPanel, nullptr);
    auto& panel = *view.filterPanel;
    // The panel takes a 280 px strip down the full height at the left, and the table is moved to
    // start where the panel ends.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 280, 600));
    EXPECT_EQ (view.table.getBounds(), juce::Rectangle<int> (280, 0, 495, 600));
    EXPECT_FALSE (view.filterButton.isVisible());

    EXPECT_FALSE (panel.clearButton.isEnabled());
    // While no filter is set, the clear button is disabled and drawn at 40% alpha.
    EXPECT_FLOAT_EQ (panel.clearButton.getAlpha(), 0.4f);

    auto& genres = section (panel, "Genre");
    ASSERT_EQ (genres.chips.size(), 8u);
    ASSERT_NE (genres.moreChip, nullptr);
    // Eight chips with five shown leaves three hidden, hence "+3".
    EXPECT_EQ (genres.moreChip->text, "+3");
    EXPECT_TRUE (genres.moreChip->isVisible());
    EXPECT_EQ (visibleChipTexts (genres), juce::StringArray ({ "G1", "G2", "G3", "G4", "G5" }));

    // Choosing G2 and G7: they are shown first, then the first inactive ones.
    genres.chips[1]->onClick();
    genres.chips[6]->onClick();
    EXPECT_EQ (view.presetFilter.genres, (std::set<juce::String> { "G2", "G7" }));
    EXPECT_EQ (shownNames(), juce::StringArray ({ "PG2", "PG7" }));
    EXPECT_TRUE (panel.clearButton.isEnabled());
    EXPECT_FLOAT_EQ (panel.clearButton.getAlpha(), 1.0f);
    EXPECT_TRUE (view.filterButton.isActive);
    // The layout is run again so the chips are placed with the new active set.
    panel.resized();
    // The active G2 and G7 come first, then the inactive ones in list order until five are shown:
    // G1, G3, G4.
    EXPECT_EQ (visibleChipTexts (genres), juce::StringArray ({ "G2", "G7", "G1", "G3", "G4" }));

    // The more chip shows all eight until the panel is shown again.
    genres.moreChip->onClick();
    EXPECT_EQ (visibleChipTexts (genres).size(), 8);
    EXPECT_FALSE (genres.moreChip->isVisible());

    // A release on the header closes the panel; opening it collapses the section again.
    panel.onClose();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (view.filterButton.isVisible());
    // Showing the panel again resets the expansion, so the more chip is back.
    view.showFilterMenu();
    EXPECT_TRUE (genres.moreChip->isVisible());

    // Clear All Filters empties every set.
    panel.clearButton.triggerClick();
    // Clearing finishes through posted messages, which are handled before the checks.
    guitest::handlePostedMessages();
    EXPECT_TRUE (view.presetFilter.genres.empty());
    EXPECT_FALSE (view.filterButton.isActive);
    EXPECT_FALSE (panel.clearButton.isEnabled());
    // With no filter left, all eight rows are back.
    EXPECT_EQ (view.getNumRows(), 8);
}

TEST_F (ExplorerTest, FunnelChangesColourWhileAFilterIsActive)
{
    buildLibrary (eightGenres());
    auto& view = makeExplorer();
    auto& funnel = view.filterButton;
    ASSERT_GT (funnel.getWidth(), 20);

    // A new snapshot is taken on each call, so the sampled icon pixel shows the funnel's current
    // colour.
    const auto iconPixel = [&funnel]
    {
        const auto image = guitest::snapshot (funnel);
        // The funnel's wide top lies just below a quarter of the height, a few pixels right of x 8.
        return image.getPixelAt (8 + funnel.getHeight() / 4, funnel.getHeight() / 4 + 2);
    };

    const auto& look = funnel.getLookAndFeel();
    EXPECT_COLOUR_NEAR (iconPixel(), look.findColour (juce::TableHeaderComponent::textColourId));

    // Changing the filter on the explorer and then calling refreshAfterFilterChange is enough for
    // the funnel to switch to the selected-row colour.
    view.presetFilter.genres = { "G3" };
    view.refreshAfterFilterChange();
    EXPECT_COLOUR_NEAR (iconPixel(), look.findColour (CustomLookAndFeel::selectedRowColourId));

    view.presetFilter.clear();
    view.refreshAfterFilterChange();
    EXPECT_COLOUR_NEAR (iconPixel(), look.findColour (juce::TableHeaderComponent::textColourId));
}

TEST_F (ExplorerTest, PanelLayoutAtThreeHundred)
{
    buildLibrary (eightGenres());
    auto& view = makeExplorer();
    // A separate panel over the same explorer, laid out at 300 by 500 without being opened in the
    // view.
    FilterPanel panel (view);
    panel.setSize (300, 500);
    // The content is 8 px narrower than the panel. The clear button keeps 12 px on each side of
    // it: 12 + 268 + 12 = 292.
    EXPECT_EQ (panel.content->getWidth(), 292);
    EXPECT_EQ (panel.clearButton.getBounds(), juce::Rectangle<int> (12, 12, 268, 26));
    ASSERT_FALSE (panel.sections.empty());
    EXPECT_EQ (panel.sections.front().name, "Bank");
    // The Bank section comes first, and its chips start at y 70, below the clear button, which
    // ends at y 38.
    EXPECT_EQ (panel.sections.front().chips.front()->getY(), 70);
}

TEST_F (ExplorerTest, ReloadingTheListWithThePanelOpenLaysTheNewChipsOut)
{
    buildLibrary (eightGenres());
    auto& view = makeExplorer();
    view.showFilterMenu();
    ASSERT_NE (view.filterPanel, nullptr);
    // Genre is expanded before the reload; afterwards its chip visibility must match that of a
    // freshly built panel.
    section (*view.filterPanel, "Genre").moreChip->onClick();

    // A settings save rescans the library, which now has a second author and a ninth genre.
    files.push_back (explorertest::writePreset (*rig.manager, { "User", "PG9", "Bob", "G9" }));
    // The same rescan as buildLibrary: rows and headers are emptied before createPresetList fills
    // them again, and then the explorer reloads.
    rig.manager->presetsData.deleteAllChildElements();
    rig.manager->columnHeaders.deleteAllChildElements();
    rig.manager->createPresetList();
    view.reloadPresetList();

    auto& panel = *view.filterPanel;
    // A reference panel is built over the reloaded explorer with the same header height and size.
    // The open panel must match it section by section: top, chip count, visibility, and bounds of
    // the visible chips.
    FilterPanel reference (view);
    reference.headerHeight = panel.headerHeight;
    reference.setSize (panel.getWidth(), panel.getHeight());

    ASSERT_EQ (panel.sections.size(), reference.sections.size());
    EXPECT_EQ (panel.content->getHeight(), reference.content->getHeight());
    for (size_t s = 0; s < panel.sections.size(); ++s)
    {
        auto& rebuilt = panel.sections[s];
        auto& expected = reference.sections[s];
        EXPECT_EQ (rebuilt.top, expected.top) << rebuilt.name;
        ASSERT_EQ (rebuilt.chips.size(), expected.chips.size()) << rebuilt.name;
        for (size_t c = 0; c < rebuilt.chips.size(); ++c)
        {
            EXPECT_EQ (rebuilt.chips[c]->isVisible(), expected.chips[c]->isVisible()) << rebuilt.chips[c]->text;
            // Only visible chips are compared by bounds; hidden chips' positions are not checked.
            if (expected.chips[c]->isVisible())
            {
                EXPECT_EQ (rebuilt.chips[c]->getBounds(), expected.chips[c]->getBounds()) << rebuilt.chips[c]->text;
            }
        }
    }
    EXPECT_EQ (visibleChipTexts (section (panel, "Author")), juce::StringArray ({ "Ann", "Bob" }));
    // The new author Bob joins Author, and Genre, which grew a ninth chip, still lies below
    // Author.
    EXPECT_GT (section (panel, "Genre").top, section (panel, "Author").top);
}
