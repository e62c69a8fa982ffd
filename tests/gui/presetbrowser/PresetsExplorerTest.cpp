/*
 * Tests for the preset explorer view. Each test builds a preset library with buildLibrary, creates
 * the view with makeExplorer, and then drives it through its table, header, filter panel and side
 * panel. The shared five-entry library mixes letter case ("preset 10" and "Preset 2", "bass" and
 * "Bass") and two banks, so natural case-insensitive sorting and exact filter matching can both be
 * checked. shownNames and rowNamed read the order the table displays, and rig exposes the manager
 * and state that a row selection writes to. Header sorting and coalesced refreshes are posted as
 * messages, so tests call guitest::handlePostedMessages before checking those results.
 */
#include "gui/controls/GuiTestSupport.h"
#include "gui/presetbrowser/ExplorerTestSupport.h"
#include "gui/presetbrowser/FilterPanel.h"

using explorertest::ExplorerTest;
using explorertest::PresetEntry;

namespace
{
// The fields are bank, name, author and genre, then a protected flag and a description, which only
// the first entry sets. "Preset 2" must sort before "preset 10" under natural order, although
// plain string order puts "1" before "2".
const std::vector<PresetEntry> library {
    { "Factory", "preset 10", "Bob", "Lead", true, "Factory lead" },
    { "Factory", "Preset 2", "Ann", "Bass" },
    { "Factory", "Cello", "Ann", "bass" },
    { "User", "Alpha", "Ann", "Lead" },
    { "User", "Zed", "Cid", "Pad" },
};
} // namespace

TEST_F (ExplorerTest, FixtureLibraryListsWithEightColumns)
{
    buildLibrary (library);
    auto& view = makeExplorer (1336, 600); // wide enough for the columns' own widths

    // One row of the expected header layout: column id, title, width in pixels and header flags.
    struct Column
    {
        int id;
        const char* title;
        int width;
        int flags;
    };
    const Column expected[] = { { 1, "", 40, 9 },          { 2, "Name", 180, 31 },       { 3, "Author", 100, 31 },
                                { 4, "OscType", 100, 31 }, { 5, "FilterType", 110, 31 }, { 6, "Date", 90, 31 },
                                { 7, "Genre", 90, 31 },    { 8, "Description", 300, 15 } };

    auto& header = view.table.getHeader();
    // getNumColumns (true) counts only the visible columns.
    ASSERT_EQ (header.getNumColumns (true), 8);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), expected[i].id);
        EXPECT_EQ (header.getColumnName (expected[i].id), juce::String (expected[i].title));
        EXPECT_EQ (header.getColumnWidth (expected[i].id), expected[i].width);
        EXPECT_EQ (view.columns[(size_t) i].headerFlags, expected[i].flags);
    }

    EXPECT_EQ (view.getNumRows(), 5);
    // First display is sorted by name, naturally and ignoring case.
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Alpha", "Cello", "Preset 2", "preset 10", "Zed" }));

    // rowNamed gives a row index that also indexes view.presets, so the presets vector is kept in
    // the displayed order.
    const auto& lead = view.presets[(size_t) rowNamed ("preset 10")];
    EXPECT_EQ (view.getTextForColumn (lead, "Author"), "Bob");
    EXPECT_EQ (view.getTextForColumn (lead, "Bank"), "Factory");
    EXPECT_TRUE (view.getTextForColumn (lead, "Date").isNotEmpty());
    // The Protected column has no text even for a protected entry; protection is read from
    // isProtected instead.
    EXPECT_EQ (view.getTextForColumn (lead, "Protected"), "");
    EXPECT_TRUE (lead.isProtected);

    // No current preset: nothing selected and the side panel says so.
    EXPECT_EQ (view.selectedRow, -1);
    EXPECT_TRUE (view.noPresetLabel.isVisible());
    EXPECT_FALSE (view.nameField.isVisible());

    // Auto-size clamps to the column limits; the layout splits at 77.5 %.
    EXPECT_EQ (view.getColumnAutoSizeWidth (8), 5000);
    view.setSize (1000, 600);
    // 77.5 % of 1000 is 775 for the table. The side panel then starts 15 pixels further at 790 and
    // is 195 wide, which leaves 15 pixels at the right edge.
    EXPECT_EQ (view.table.getBounds(), juce::Rectangle<int> (0, 0, 775, 600));
    EXPECT_EQ (view.nameField.getX(), 790);
    EXPECT_EQ (view.nameField.getWidth(), 195);
    // Authors are de-duplicated, so Ann counts once, and they are returned in sorted order.
    EXPECT_EQ (view.getUniqueAuthors(), juce::StringArray ({ "Ann", "Bob", "Cid" }));
}

TEST_F (ExplorerTest, HeaderClicksSortNaturallyWithTiesByName)
{
    buildLibrary (library);
    auto& view = makeExplorer();

    struct Case
    {
        int columnId;
        bool forwards;
        juce::StringArray order;
    };
    // Each case gives the header column, the sort direction and the full expected display order.
    const Case cases[] = {
        { 2, true, { "Alpha", "Cello", "Preset 2", "preset 10", "Zed" } },
        { 2, false, { "Zed", "preset 10", "Preset 2", "Cello", "Alpha" } },
        // Equal authors stay in name order whichever way the author column runs.
        { 3, true, { "Alpha", "Cello", "Preset 2", "preset 10", "Zed" } },
        { 3, false, { "Zed", "preset 10", "Alpha", "Cello", "Preset 2" } },
        // "bass" and "Bass" are equal ignoring case, so name decides.
        { 7, true, { "Cello", "Preset 2", "Alpha", "preset 10", "Zed" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.columnId) + (c.forwards ? " forwards" : " backwards"));
        // The second argument selects forward (true) or backward sorting.
        view.table.getHeader().setSortColumnId (c.columnId, c.forwards);
        guitest::handlePostedMessages(); // the header asks for the sort asynchronously
        EXPECT_EQ (shownNames(), c.order);
        // The manager's own list is reordered in place.
        EXPECT_EQ (rig.manager->presetsData.getFirstChildElement()->getStringAttribute ("Name"), c.order[0]);
    }
}

TEST_F (ExplorerTest, SelectingARowLoadsItOnceAndAMissingFileIsShownButNotLoaded)
{
    buildLibrary (library);
    auto& view = makeExplorer();

    const auto zed = rowNamed ("Zed");
    // A fresh selection loads the preset. It sets the manager's current path and the state's
    // presetName, runs the selection callback once and fills the name field.
    view.table.selectRow (zed);
    EXPECT_EQ (rig.manager->currentPresetPath, view.presets[(size_t) zed].path);
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "Zed");
    EXPECT_EQ (selectionCallbacks, 1);
    EXPECT_EQ (view.nameField.editor.getText(), "Zed");

    // Selecting the loaded row again loads nothing and tells nobody.
    rig.state.state.setProperty ("presetName", "changed", nullptr);
    // The row is deselected and selected again, so the explorer sees a new selection of the preset
    // it already loaded. presetName still reading "changed" shows that no load happened.
    view.table.deselectAllRows();
    view.table.selectRow (zed);
    EXPECT_EQ (selectionCallbacks, 1);
    EXPECT_EQ (rig.state.state.getProperty ("presetName").toString(), "changed");

    // A file deleted after the scan: its row shows, nothing loads, the callback still runs.
    const auto alpha = rowNamed ("Alpha");
    // The row stays in view.presets after its file is deleted, because the list comes from the
    // earlier scan.
    ASSERT_TRUE (juce::File (view.presets[(size_t) alpha].path).deleteFile());
    view.table.selectRow (alpha);
    EXPECT_EQ (view.selectedRow, alpha);
    EXPECT_EQ (view.nameField.editor.getText(), "Alpha");
    EXPECT_TRUE (view.nameField.isVisible());
    // The current preset is still Zed, because the missing file was not loaded.
    EXPECT_EQ (rig.manager->currentPresetPath, view.presets[(size_t) zed].path);
    EXPECT_EQ (selectionCallbacks, 2);
}

TEST_F (ExplorerTest, FilterSetsKeepExactMatchesAndRefreshesCoalesce)
{
    buildLibrary (library);
    auto& view = makeExplorer();

    // Filter values match exactly. Cello's genre "bass" is not in { "Bass", "Lead" }, and Alpha
    // and Zed are in the User bank, so two rows remain.
    view.presetFilter.banks = { "Factory" };
    view.presetFilter.genres = { "Bass", "Lead" };
    // The filtered rows are checked with no message pumping, so this refresh applies at once.
    view.refreshAfterFilterChange();
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Preset 2", "preset 10" })) << "bass in lower case is dropped";
    EXPECT_TRUE (view.filterButton.isActive);

    view.presetFilter.clear();
    // Ten UpdateTableContent calls made before messages are pumped complete only one refresh,
    // because the requests are merged until the posted refresh runs.
    const auto before = view.completedRefreshes;
    for (int i = 0; i < 10; ++i)
        view.UpdateTableContent();
    guitest::handlePostedMessages();
    EXPECT_EQ (view.completedRefreshes, before + 1);
    EXPECT_EQ (view.getNumRows(), 5);
}

TEST_F (ExplorerTest, EmptyListShowsNoPreset)
{
    // An empty library leaves no rows and no selection.
    buildLibrary ({});
    auto& view = makeExplorer();
    EXPECT_EQ (view.getNumRows(), 0);
    EXPECT_EQ (view.selectedRow, -1);
    EXPECT_TRUE (view.noPresetLabel.isVisible());
    EXPECT_EQ (view.noPresetLabel.getText(), "No Preset Selected.");
}

TEST_F (ExplorerTest, SnapshotOfTheExplorerWithAFixtureLibrary)
{
    buildLibrary (library);
    auto& view = makeExplorer (1000, 400);
    view.table.selectRow (rowNamed ("preset 10"));
    // showFilterMenu toggles the filter panel: the first call opens it.
    view.showFilterMenu();
    // Clicking the Lead chip in the Genre section leaves only the two Lead presets.
    for (auto& section : view.filterPanel->sections)
        for (auto& chip : section.chips)
            if (section.name == "Genre" && chip->text == "Lead")
                chip->onClick();
    guitest::handlePostedMessages();

    // The image is written under the given name so it can be inspected.
    const auto image = guitest::snapshot (view);
    guitest::writeSnapshot (image, "preset_explorer");

    // The selected row is drawn in the selected-row colour, the side panel fields are shown and locked.
    const auto selected = view.getLookAndFeel().findColour (CustomLookAndFeel::selectedRowColourId);
    const auto rowBounds = view.table.getRowPosition (view.selectedRow, true);
    // The sample point is 300 pixels into the table and one pixel below the top of the selected
    // row. getRowPosition returns coordinates relative to the table, so the table's own position
    // is added.
    EXPECT_COLOUR_NEAR (image.getPixelAt (view.table.getX() + 300, view.table.getY() + rowBounds.getY() + 1), selected);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Alpha", "preset 10" }));
    // "preset 10" is the protected entry, and its name field is shown locked.
    EXPECT_TRUE (view.nameField.isLocked);
}

TEST_F (ExplorerTest, HeaderCellsStayInsideTheTableWithTheFilterPanelOpenOrClosed)
{
    // More rows than the smaller explorer shows, so the table has its vertical scroll bar.
    std::vector<PresetEntry> rows;
    // Thirty rows are more than the 456-pixel-high explorer shows.
    for (int i = 0; i < 30; ++i)
        rows.push_back ({ "User", "Preset " + juce::String (i), "Ann", "Pad", false, "A long description" });
    buildLibrary (rows);

    // The explorer's sizes in the editor: 80 % by 85 % of the collapsed and of the expanded editor.
    const juce::Point<int> sizes[] = { { 1336, 456 }, { 1336, 816 } };
    auto& view = makeExplorer (sizes[0].x, sizes[0].y);
    auto& header = view.table.getHeader();
    auto* viewport = view.table.getViewport();

    // Each visible header cell, mapped into the view's coordinates, must start at or after the
    // table's left edge. It must also end within the viewport's visible width, which excludes the
    // vertical scroll bar.
    const auto expectHeaderCellsInside = [&] (const juce::String& state)
    {
        const auto visibleRight = view.table.getX() + viewport->getX() + viewport->getMaximumVisibleWidth();
        for (int i = 0; i < header.getNumColumns (true); ++i)
        {
            const auto cell = view.getLocalArea (&header, header.getColumnPosition (i));
            EXPECT_GE (cell.getX(), view.table.getX()) << state << ", column " << i;
            EXPECT_LE (cell.getRight(), visibleRight) << state << ", column " << i;
        }
    };
    // Every column must keep its declared width, so opening the filter panel leaves no lasting
    // change to column widths.
    const auto expectOwnWidths = [&] (const juce::String& state)
    {
        for (const auto& column : view.columns)
            EXPECT_EQ (header.getColumnWidth (column.columnId), column.width) << state << ", " << column.name;
    };

    for (const auto size : sizes)
    {
        view.setSize (size.x, size.y);
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        // The smaller size must show the vertical scroll bar; the taller one need not.
        ASSERT_TRUE (viewport->getVerticalScrollBar().isVisible() || size.y > sizes[0].y);

        expectHeaderCellsInside (name + " closed");
        expectOwnWidths (name + " closed");

        view.showFilterMenu();
        ASSERT_TRUE (view.filterPanel != nullptr && view.filterPanel->isVisible());
        expectHeaderCellsInside (name + " open");
        // With the panel open, the columns must still fit without a horizontal scroll bar.
        EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible()) << name;
        guitest::writeSnapshot (guitest::snapshot (view), "preset_explorer_filter_open_" + name);

        // The second call closes the panel again.
        view.showFilterMenu();
        expectHeaderCellsInside (name + " closed again");
        expectOwnWidths (name + " closed again");
    }
}
