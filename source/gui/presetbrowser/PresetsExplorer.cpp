/*
 * Shows the preset library as a sortable, filterable table with an info panel beside it for the
 * selected preset's name, genre and description. The rows come from the preset manager's column
 * and preset XML lists. Filtered copies of them sit in three caches: columns, rows and a
 * path-to-row map. Every sort, filter change or reload rebuilds the caches in that order, then
 * refreshes the table and selects the manager's current preset again. Picking a row loads that
 * preset's file. Edits in the side fields are debounced into the XML list, then written back into
 * the preset file when a field loses focus, and into the live state when it is the current preset.
 */
#include "gui/presetbrowser/PresetsExplorer.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/presetbrowser/FilterPanel.h"
#include "gui/presetbrowser/PresetBrowserFont.h"
#include "presets/PresetManager.h"
#include "services/SafeFileWriter.h"
#include "services/SafeParsing.h"
#include "services/VEKSingleton.h"

namespace
{
// The services singleton is never created from here, so this may be null, and each caller checks
// for that.
VEKSingleton* services() { return VEKSingleton::getInstanceWithoutCreating(); }

DefaultLookAndFeel* sharedDefaultLook()
{
    auto* shared = services();
    return shared != nullptr ? shared->defaultLookAndFeel.get() : nullptr;
}

// The lock column can be shown or hidden from the column menu only. It lacks the resizable,
// draggable and sortable flags that JUCE's defaultFlags carry.
constexpr int lockColumnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::appearsOnColumnMenu;
// Description can also be resized and dragged but not sorted. Every other column gets JUCE's
// default flags.
constexpr int descriptionColumnFlags =
    lockColumnFlags | juce::TableHeaderComponent::resizable | juce::TableHeaderComponent::draggable;
constexpr int filterPanelMaxWidth = 280;

int headerFlagsFor (const juce::String& name)
{
    if (name == "Protected")
        return lockColumnFlags;
    if (name == "Description")
        return descriptionColumnFlags;
    return juce::TableHeaderComponent::defaultFlags;
}

// An empty set means the filter is off for that attribute, so every value passes.
bool passes (const std::set<juce::String>& set, const juce::String& value)
{
    return set.empty() || set.count (value) > 0;
}

// Narrows the widths to add up to the room, taking from each column in proportion to how far it can
// still shrink before its minimum; a column already at or under the minimum keeps its width. When even
// the minimums do not fit, every column stops at its minimum and the table scrolls sideways.
std::vector<int> fittedWidths (const std::vector<int>& wanted, int minimum, int room)
{
    // Only the room a column has above the minimum counts as slack. A column that starts narrower
    // than the minimum adds nothing and is never cut.
    int total = 0, slack = 0;
    for (const auto width : wanted)
    {
        total += width;
        slack += juce::jmax (0, width - minimum);
    }

    // Example: wanted {100, 200, 40}, minimum 50, room 250 gives total 340 and slack 50 + 150 + 0
    // = 200, so cut = min(90, 200) = 90. With a slack of zero the cut is zero, and the early
    // return keeps the division below from running.
    const auto cut = juce::jmin (total - room, slack);
    if (cut <= 0)
        return wanted;

    // Cuts rounded from running sums add up to exactly the total cut.
    std::vector<int> fitted;
    juce::int64 slackSoFar = 0;
    int cutSoFar = 0;
    for (const auto width : wanted)
    {
        slackSoFar += juce::jmax (0, width - minimum);
        // Continuing the example: running slack 50 gives 90 * 50 / 200 = 22, so 100 becomes 78.
        // Running slack 200 gives 90 - 22 = 68, so 200 becomes 132. The 40 column adds no slack
        // and stays 40, and the total is 250. With room 100 the cut is capped at the slack of 200,
        // giving 50, 50, 40.
        const auto cutHere = (int) ((juce::int64) cut * slackSoFar / slack) - cutSoFar;
        cutSoFar += cutHere;
        fitted.push_back (width - cutHere);
    }
    return fitted;
}
} // namespace

//==================================================================================================
void PresetsExplorerTableListBox::paint (juce::Graphics& g)
{
    // Only the header strip and its bottom outline are drawn here; the rows paint themselves. With
    // a zero header height the line is zero too, so nothing is drawn.
    const auto headerHeight = juce::jmin (getHeight(), getHeaderHeight());
    const auto line = juce::jmin (headerHeight, 1);
    g.setColour (getLookAndFeel().findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (0, 0, getWidth(), headerHeight);
    g.setColour (getLookAndFeel().findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (0, headerHeight - line, getWidth(), line);
}

void PresetsExplorerTableListBox::colourChanged()
{
    // The table and its viewport stay see-through whatever colour is set, so the explorer's
    // background shows behind the rows.
    setOpaque (false);
    getViewport()->setOpaque (false);
    repaint();
}

void PresetsExplorerTableListBox::resized()
{
    juce::TableListBox::resized();
    // Columns are refitted on every size change so they track the table's width.
    fitColumnsToWidth();
}

void PresetsExplorerTableListBox::fitColumnsToWidth()
{
    auto& columns = getHeader();
    std::vector<int> ids, wanted;
    for (int i = 0; i < columns.getNumColumns (true); ++i)
    {
        const auto id = columns.getColumnIdOfIndex (i, true);
        const auto before = widthsBeforeFit.find (id);
        ids.push_back (id);
        // A column narrowed by an earlier fit starts from its width before that fit. Widening the
        // table therefore gives back the width taken, instead of fitting again from the narrowed
        // value.
        wanted.push_back (before != widthsBeforeFit.end() ? before->second : columns.getColumnWidth (id));
    }

    // The vertical scroll bar's room is always left free: a list that grows past the table's height
    // must not push the last column under it.
    const auto* scroller = getViewport();
    const auto room = juce::jmax (0, scroller->getWidth() - scroller->getScrollBarThickness());
    const auto fitted = fittedWidths (wanted, minimumColumnWidth, room);

    // Only columns this fit narrows keep a remembered width. A column that now fits unchanged
    // drops its entry, and its current width becomes the one wanted next time.
    widthsBeforeFit.clear();
    bool changed = false;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (fitted[i] != wanted[i])
            widthsBeforeFit[ids[i]] = wanted[i];
        // Only changed widths are set: the header would raise the narrow lock column to the minimum.
        if (columns.getColumnWidth (ids[i]) != fitted[i])
        {
            columns.setColumnWidth (ids[i], fitted[i]);
            changed = true;
        }
    }

    // The header tells the list about new widths only later; the scroll bars follow them now.
    if (changed)
        setMinimumContentWidth (columns.getTotalWidth());
}

//==================================================================================================
bool PresetsExplorer::PresetFilter::isActive() const
{
    // Returns true when any one of the five value sets has entries; the filter button lights up
    // from this.
    return !banks.empty() || !oscTypes.empty() || !filterTypes.empty() || !authors.empty() || !genres.empty();
}

void PresetsExplorer::PresetFilter::clear()
{
    banks.clear();
    oscTypes.clear();
    filterTypes.clear();
    authors.clear();
    genres.clear();
}

int PresetsExplorer::PresetDataSorter::compareElements (juce::XmlElement* a, juce::XmlElement* b) const
{
    // Natural, case-insensitive order on the sort column, flipped by a direction of -1. Ties fall
    // back to the Name attribute, always in ascending order.
    const auto byColumn = a->getStringAttribute (columnName).compareNatural (b->getStringAttribute (columnName), false);
    if (byColumn != 0)
        return byColumn * direction;

    return a->getStringAttribute ("Name").compareNatural (b->getStringAttribute ("Name"), false);
}

//==================================================================================================
void PresetsExplorer::LockCustomComponent::paint (juce::Graphics& g)
{
    // Unprotected rows keep the cell empty.
    if (!isProtected)
        return;

    const auto iconHeight = getHeight() - 4;
    // The icon is two-thirds as wide as it is tall. A 24-pixel cell gives a height of 20 and a
    // width of 13.
    const auto iconWidth = (int) ((float) iconHeight * 0.6666667f);
    if (iconHeight <= 0 || iconWidth <= 0)
        return;

    auto* shared = sharedDefaultLook();
    // The icon is kept in the shared look-and-feel when it exists, so all lock cells reuse one
    // image. It is regenerated only when its size no longer matches.
    auto& image = shared != nullptr ? shared->presetTableLockImage : fallbackImage;
    if (!image.isValid() || image.getWidth() != iconWidth || image.getHeight() != iconHeight)
        CustomLookAndFeel::GenerateLockIcon (iconWidth, iconHeight, CustomLookAndFeel::flat, image);

    g.setOpacity (1.0f);
    // Half the cell's width minus a third of the icon's height is half the icon's width, so the
    // icon sits centred.
    g.drawImageAt (image, (int) ((float) (getWidth() / 2) - (float) iconHeight / 3.0f), 2);
}

//==================================================================================================
PresetsExplorer::EditableTextCustomComponent::EditableTextCustomComponent() { setEditable (true, true, true); }

void PresetsExplorer::EditableTextCustomComponent::mouseDown (const juce::MouseEvent& event)
{
    // Clicking an editable cell also selects its row before the label takes the click. Through
    // selectedRowsChanged this can load the row's preset.
    if (owner != nullptr)
        owner->table.selectRowsBasedOnModifierKeys (row, event.mods, false);
    juce::Label::mouseDown (event);
}

void PresetsExplorer::EditableTextCustomComponent::paint (juce::Graphics& g) { juce::Label::paint (g); }

// Writes the edited text into the row's XML element and into the row cache only; nothing is
// written to disk here.
void PresetsExplorer::EditableTextCustomComponent::textWasEdited()
{
    if (owner == nullptr || !owner->isValidRow (row))
        return;

    const auto text = getText();
    juce::String attribute;
    if (auto found = owner->columnIdToName.find (columnId); found != owner->columnIdToName.end())
        attribute = found->second;

    // A column id with no name has no attribute to store the text in.
    if (attribute.isEmpty())
        return;

    if (auto* xml = owner->presets[(size_t) row].xml)
        xml->setAttribute (attribute, text);
    owner->updateCachedPresetData (row, attribute, text);
}

//==================================================================================================
void PresetsExplorer::FilterIconButton::mouseEnter (const juce::MouseEvent&) { repaint(); }

void PresetsExplorer::FilterIconButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void PresetsExplorer::FilterIconButton::mouseUp (const juce::MouseEvent& event)
{
    // A click counts only when the button is released inside its bounds, so dragging off the
    // button cancels it.
    const auto inside = event.x >= 0 && event.x < getWidth() && event.y >= 0 && event.y < getHeight();
    if (onClick && inside)
        onClick();
}

void PresetsExplorer::FilterIconButton::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (0.0f, 0.0f, width, height);

    const auto line = juce::jmin (height, 1.0f);
    g.setColour (findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (0.0f, height - line, width, line);

    const auto iconColour = isActive ? findColour (CustomLookAndFeel::selectedRowColourId)
                                     : findColour (juce::TableHeaderComponent::textColourId);
    // The filter glyph is drawn only by the custom look-and-feel. Under any other look the button
    // shows just its background and hover chevrons.
    if (dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel()) != nullptr)
        CustomLookAndFeel::DrawFilterIcon (g, 8.0f, 0.25f * height, 0.5f * height, 0.5f * height, iconColour);

    if (!isMouseOver (true))
        return;

    // On hover, two chevrons are drawn inside the header area, the bottom outline excluded. The
    // right chevron's tip ends 4 px from the right edge. The left one sits 3 px further left than
    // the right one's start, so they do not touch.
    const auto e = height - line;
    const auto r = width - 4.0f;
    const auto chevron = [e] (float left)
    {
        juce::Path path;
        path.startNewSubPath (left, 0.325f * e);
        path.lineTo (left + 0.175f * e, 0.5f * e);
        path.lineTo (left, 0.675f * e);
        return path;
    };

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (findColour (CustomLookAndFeel::selectedRowColourId));
    g.strokePath (chevron (r - 0.35f * e - 3.0f), stroke);
    g.strokePath (chevron (r - 0.175f * e), stroke);
}

//==================================================================================================
PresetsExplorer::PresetsExplorer (PresetManager& manager, std::function<void()> onPresetSelectedCallback)
    : presetManager (manager)
    , onPresetSelected (std::move (onPresetSelectedCallback))
{
    // The default cell font. cellFontFor swaps it only for text needing another typeface.
    cellFont = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);

    auto* shared = services();
    if (shared != nullptr && shared->presetExplorerLookAndFeel.get() != nullptr)
    {
        table.setLookAndFeel (shared->presetExplorerLookAndFeel);
        setLookAndFeel (shared->presetExplorerLookAndFeel);
    }
    table.setColour (juce::ListBox::outlineColourId, juce::Colours::white.withAlpha (0.0f));
    table.setOutlineThickness (0);
    table.setWantsKeyboardFocus (true);
    table.setHasFocusOutline (false);
    table.setOpaque (false);

    filterButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    noPresetLabel.setText ({}, juce::dontSendNotification);

    // Both lists are owned by the preset manager and viewed, not copied. reloadPresetList points
    // at them again after the manager replaces them.
    headersXml = &presetManager.columnHeaders;
    presetListXml = &presetManager.presetsData;

    addAndMakeVisible (table);
    table.setModel (this);
    table.setBufferedToImage (true);

    // The column cache has to be built before the header columns below are added from it. The
    // other two caches are built here so the first paint and the first selection have rows to use.
    rebuildColumnCache();
    rebuildPresetCache();
    rebuildPathCache();

    for (const auto& column : columns)
        table.getHeader().addColumn (column.name == "Protected" ? juce::String() : column.name,
                                     column.columnId,
                                     column.width,
                                     PresetsExplorerTableListBox::minimumColumnWidth,
                                     PresetsExplorerTableListBox::maximumColumnWidth,
                                     column.headerFlags);

    table.getHeader().setSortColumnId (sortColumnId, sortForwards);
    table.setMultipleSelectionEnabled (false);

    setupField (descriptionField, "Description", true);
    setupField (genreField, "Genre", false);
    setupField (nameField, "Preset Name", false);

    noPresetLabel.setText ("No Preset Selected.", juce::dontSendNotification);
    addAndMakeVisible (noPresetLabel);

    // Runs after the side fields are set up, because selecting a row fills them.
    selectCurrentPresetRow();

    filterButton.tooltip = "Filter presets by bank";
    filterButton.onClick = [this] { showFilterMenu(); };
    addAndMakeVisible (filterButton);
}

PresetsExplorer::~PresetsExplorer()
{
    // The edit timer and any queued async refresh are stopped first, so neither fires into a
    // half-destroyed explorer.
    stopTimer();
    cancelPendingUpdate();
    // The table lets go of this model and drops its cell components before the look-and-feel is
    // cleared from it.
    table.setModel (nullptr);
    table.updateContent();
    table.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void PresetsExplorer::setupField (MyTexEd& field, const juce::String& caption, bool multiLine)
{
    field.editor.setMultiLine (multiLine, multiLine);
    field.editor.setReturnKeyStartsNewLine (multiLine);
    // Escape goes on to the modal around the browser and closes it from inside a field too; the field
    // commits its edit as it loses the focus.
    field.editor.setEscapeAndReturnKeysConsumed (false);
    field.editor.addListener (this);
    field.editor.setTextToShowWhenEmpty (caption, juce::Colours::grey);
    field.labelText = caption;
    field.labelJustification = juce::Justification::centredLeft;
    field.labelHeight = 16.0f;
    field.labelGap = 5.0f;
    // Lays out the caption above the editor now, before the field is first shown.
    field.resized();
    addChildComponent (field);
}

juce::Font PresetsExplorer::cellFontFor (const juce::String& text) const
{
    const auto font = presetbrowser::fontFor (text, cellFont.getHeight());
    // Reuses the prepared cell font when the chosen typeface is the same, and otherwise uses the
    // font fontFor picked for this text.
    return font.getTypefaceName() == cellFont.getTypefaceName() ? cellFont : font;
}

bool PresetsExplorer::isValidRow (int row) const { return row >= 0 && row < (int) presets.size(); }

bool PresetsExplorer::isGodModeOn() const
{
    auto* shared = services();
    return shared != nullptr && shared->config.godMode.load();
}

//==================================================================================================
// Caches.

void PresetsExplorer::rebuildColumnCache()
{
    columns.clear();
    columnIdToName.clear();
    columnNameToId.clear();

    // Missing attributes read as 0, empty or false. Unnamed columns are still mapped by id but
    // never by name.
    if (headersXml != nullptr)
        for (auto* child : headersXml->getChildIterator())
        {
            ColumnData column;
            column.name = child->getStringAttribute ("name");
            column.columnId = child->getIntAttribute ("columnId");
            column.width = child->getIntAttribute ("width");
            column.editable = child->getBoolAttribute ("editable");
            column.headerFlags = headerFlagsFor (column.name);
            columns.push_back (column);

            columnIdToName[column.columnId] = column.name;
            if (column.name.isNotEmpty())
                columnNameToId[column.name] = column.columnId;
        }

    columnCacheValid = true;
}

// A const method that refills the mutable caches. Rows failing the filter are left out, so row
// numbers index the filtered, sorted view and not the manager's list.
void PresetsExplorer::rebuildPresetCache() const
{
    presets.clear();
    if (presetListXml != nullptr)
    {
        presets.reserve ((size_t) presetListXml->getNumChildElements());
        for (auto* child : presetListXml->getChildIterator())
        {
            PresetData row;
            row.name = child->getStringAttribute ("Name");
            row.genre = child->getStringAttribute ("Genre");
            row.description = child->getStringAttribute ("Description");
            row.path = child->getStringAttribute ("Path");
            row.oscType = child->getStringAttribute ("OscType");
            row.filterType = child->getStringAttribute ("FilterType");
            row.bank = child->getStringAttribute ("Bank");
            row.author = child->getStringAttribute ("Author");
            row.isProtected = child->getBoolAttribute ("Protected");
            // The row keeps a pointer into the manager's XML, used to write edits back. That is
            // why every reorder or reload of that list rebuilds this cache.
            row.xml = child;

            // A row is kept only when it passes all five filter sets.
            if (passes (presetFilter.banks, row.bank) && passes (presetFilter.oscTypes, row.oscType)
                && passes (presetFilter.filterTypes, row.filterType) && passes (presetFilter.authors, row.author)
                && passes (presetFilter.genres, row.genre))
                presets.push_back (std::move (row));
        }
    }
    presetCacheValid = true;
}

void PresetsExplorer::rebuildPathCache() const
{
    pathToRow.clear();
    if (!presetCacheValid)
        rebuildPresetCache();

    for (size_t i = 0; i < presets.size(); ++i)
        pathToRow[presets[i].path] = (int) i;

    pathCacheValid = true;
}

void PresetsExplorer::UpdateTableContent()
{
    // Calls made before the async update runs collapse into one rebuild.
    if (refreshPending)
        return;

    refreshPending = true;
    // A fresh buffer makes the next paint redraw every row instead of patching the old picture.
    table.setBufferedToImage (false);
    table.setBufferedToImage (true);
    triggerAsyncUpdate();
}

void PresetsExplorer::handleAsyncUpdate()
{
    if (!refreshPending)
        return;

    refreshPending = false;
    // Counts finished refreshes. Nothing in this file reads it.
    ++completedRefreshes;
    rebuildColumnCache();
    rebuildPresetCache();
    rebuildPathCache();
    table.updateContent();
    selectCurrentPresetRow();
}

void PresetsExplorer::reloadPresetList()
{
    // Used after the manager has replaced its lists. Selection, filter and every cache, the cached
    // cell colours included, are reset so nothing points into the old lists.
    headersXml = &presetManager.columnHeaders;
    presetListXml = &presetManager.presetsData;
    selectedXml = nullptr;
    presetFilter.clear();
    presetCacheValid = columnCacheValid = pathCacheValid = cellColoursCached = false;
    rebuildColumnCache();
    rebuildPresetCache();
    rebuildPathCache();
    table.setBufferedToImage (false);
    table.setBufferedToImage (true);
    table.updateContent();
    selectCurrentPresetRow();
    if (filterPanel != nullptr)
    {
        // The new chips have no place until the panel lays itself out again.
        presetFilter.clear();
        filterPanel->expandedSections.clear();
        filterPanel->buildSections();
        filterPanel->resized();
        filterPanel->repaintContent();
    }
    // The filter was cleared above, so the filter icon goes back to its idle colour.
    filterButton.isActive = false;
    filterButton.repaint();
}

//==================================================================================================
// Text and distinct values.

juce::String PresetsExplorer::getTextForColumn (const PresetData& row, const juce::String& columnName) const
{
    // Columns mirrored in the row cache answer from it; any other named column is read straight
    // from the row's XML.
    if (columnName == "Name")
        return row.name;
    if (columnName == "Genre")
        return row.genre;
    if (columnName == "Description")
        return row.description;
    if (columnName == "Path")
        return row.path;
    if (columnName == "OscType")
        return row.oscType;
    if (columnName == "FilterType")
        return row.filterType;
    if (columnName == "Bank")
        return row.bank;
    if (columnName == "Author")
        return row.author;
    // The lock column has no text, since its cells draw an icon.
    if (columnName == "Protected" || columnName.isEmpty() || row.xml == nullptr)
        return {};
    return row.xml->getStringAttribute (columnName);
}

juce::StringArray PresetsExplorer::uniqueValuesOf (const juce::String& attribute) const
{
    // Scans the whole list, not the filtered view, so the filter choices keep values that the
    // current filter hides. Empty values are skipped, and the set removes duplicates.
    std::set<juce::String> values;
    if (presetListXml != nullptr)
        for (auto* child : presetListXml->getChildIterator())
            if (const auto value = child->getStringAttribute (attribute); value.isNotEmpty())
                values.insert (value);

    juce::StringArray result;
    for (const auto& value : values)
        result.add (value);
    // Re-sorts ignoring case, as the set had ordered the values case-sensitively.
    result.sort (true);
    return result;
}

juce::StringArray PresetsExplorer::getUniqueAuthors() const { return uniqueValuesOf ("Author"); }
juce::StringArray PresetsExplorer::getUniqueGenres() const { return uniqueValuesOf ("Genre"); }
juce::StringArray PresetsExplorer::getUniqueOscTypes() const { return uniqueValuesOf ("OscType"); }
juce::StringArray PresetsExplorer::getUniqueFilterTypes() const { return uniqueValuesOf ("FilterType"); }

//==================================================================================================
// Table model.

int PresetsExplorer::getNumRows()
{
    if (!presetCacheValid)
        rebuildPresetCache();
    return (int) presets.size();
}

void PresetsExplorer::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // Id 0 means the header has no sort column, so the order stays as it is.
    if (newSortColumnId == 0)
        return;

    sortForwards = isForwards;
    sortColumnId = newSortColumnId;

    PresetDataSorter sorter;
    if (auto found = columnIdToName.find (newSortColumnId); found != columnIdToName.end())
        sorter.columnName = found->second;
    sorter.direction = isForwards ? 1 : -1;

    // The manager's own list is reordered, so its XML keeps the sorted order. The caches are then
    // rebuilt from it, because the row cache follows that order.
    if (presetListXml != nullptr)
        presetListXml->sortChildElements (sorter);

    rebuildColumnCache();
    rebuildPresetCache();
    rebuildPathCache();
    table.updateContent();
    selectCurrentPresetRow();
}

juce::Component* PresetsExplorer::refreshComponentForCell (int rowNumber,
                                                           int columnId,
                                                           bool /*isRowSelected*/,
                                                           juce::Component* existing)
{
    juce::String columnName;
    if (auto found = columnIdToName.find (columnId); found != columnIdToName.end())
        columnName = found->second;

    // Lock cells reuse an existing lock component and otherwise replace whatever component was
    // there. The table owns what is returned.
    if (columnName == "Protected")
    {
        auto* lock = dynamic_cast<LockCustomComponent*> (existing);
        if (lock == nullptr)
        {
            delete existing;
            lock = new LockCustomComponent();
            lock->owner = this;
        }
        lock->row = rowNumber;
        lock->columnId = columnId;
        lock->isProtected = isValidRow (rowNumber) && presets[(size_t) rowNumber].isProtected;
        lock->repaint();
        return lock;
    }

    if (!columnCacheValid)
        rebuildColumnCache();

    const auto column = std::find_if (
        columns.begin(), columns.end(), [columnId] (const ColumnData& c) { return c.columnId == columnId; });
    // Non-editable columns get no component, and paintCell draws their text instead.
    if (column == columns.end() || !column->editable)
    {
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new EditableTextCustomComponent();
    }
    cell->owner = this;
    cell->row = rowNumber;
    cell->columnId = columnId;
    cell->setText (isValidRow (rowNumber) ? getTextForColumn (presets[(size_t) rowNumber], columnName) : juce::String(),
                   juce::dontSendNotification);
    return cell;
}

int PresetsExplorer::getColumnAutoSizeWidth (int columnId)
{
    juce::String name;
    if (auto found = columnIdToName.find (columnId); found != columnIdToName.end())
        name = found->second;

    // Description gets a very wide auto-size width rather than one measured from its text.
    if (name == "Description")
        return 5000;

    // The width comes from the widest cell text in the filtered rows, with a floor of 32 and 8 px
    // of padding. A longest text of 117.3 px gives ceil 118, so 126.
    int width = 32;
    for (const auto& row : presets)
    {
        juce::GlyphArrangement glyphs;
        const auto text = getTextForColumn (row, name);
        glyphs.addLineOfText (cellFontFor (text), text, 0.0f, 0.0f);
        width = juce::jmax (width, (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()));
    }
    return width + 8;
}

void PresetsExplorer::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    auto& look = getLookAndFeel();
    // Selected rows use the selection colour. Unselected rows alternate, the odd ones mixed 3%
    // toward the text colour.
    if (rowIsSelected)
        g.fillAll (look.findColour (CustomLookAndFeel::selectedRowColourId));
    else if (rowNumber % 2 == 0)
        g.fillAll (look.findColour (CustomLookAndFeel::listBoxCellBackground));
    else
        g.fillAll (look.findColour (CustomLookAndFeel::listBoxCellBackground)
                       .interpolatedWith (look.findColour (juce::ListBox::textColourId), 0.03f));
}

void PresetsExplorer::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (!isValidRow (rowNumber))
        return;

    // The colours are looked up once and kept until reloadPresetList clears the flag.
    if (!cellColoursCached)
    {
        cellTextColour = getLookAndFeel().findColour (juce::ListBox::textColourId);
        cellGridColour = getLookAndFeel().findColour (juce::ListBox::backgroundColourId);
        cellColoursCached = true;
    }

    g.setColour (cellTextColour);

    const auto found = columnIdToName.find (columnId);
    if (found == columnIdToName.end() || found->second.isEmpty() || found->second == "Protected")
        return;

    // Empty text skips drawing but still gets the grid line. Text is inset 2 px on each side and
    // cut off with an ellipsis when too wide.
    if (const auto text = getTextForColumn (presets[(size_t) rowNumber], found->second); text.isNotEmpty())
    {
        g.setFont (cellFontFor (text));
        g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    }

    g.setColour (cellGridColour);
    // A 1 px line at each cell's right edge forms the column grid.
    g.fillRect (width - 1, 0, 1, height);
}

void PresetsExplorer::selectCurrentPresetRow()
{
    const auto path = presetManager.currentPresetPath;
    if (!pathCacheValid)
        rebuildPathCache();

    const auto found = pathToRow.find (path);
    // When the current preset is filtered out, has no path or is not listed, nothing is selected
    // and the side panel shows the no-preset label.
    if (found == pathToRow.end() || path.isEmpty())
    {
        selectedRow = -1;
        selectedXml = nullptr;
        table.deselectAllRows();
        showNoPreset();
        return;
    }

    const auto row = found->second;
    // Selecting the row calls selectedRowsChanged. It sees the current preset's path and only
    // fills the side panel, so nothing reloads.
    table.selectRow (row);
    selectedRow = row;
    selectedXml = presets[(size_t) row].xml;
    UpdateSidePanelData (row);
}

void PresetsExplorer::selectedRowsChanged (int lastRowSelected)
{
    // A negative row means the selection was cleared.
    if (lastRowSelected < 0)
    {
        selectedRow = -1;
        selectedXml = nullptr;
        showNoPreset();
        return;
    }

    selectedRow = lastRowSelected;
    if (!presetCacheValid)
        rebuildPresetCache();
    if (!isValidRow (lastRowSelected))
        return;

    const auto& row = presets[(size_t) lastRowSelected];
    // The row already loaded is only shown again: no reload and no callback.
    if (row.path == presetManager.currentPresetPath)
    {
        selectedXml = row.xml;
        UpdateSidePanelData (lastRowSelected);
        return;
    }

    // A row whose file went away since the scan stays selectable: it is shown, but nothing loads.
    if (row.path.isNotEmpty() && juce::File::isAbsolutePath (row.path) && juce::File (row.path).existsAsFile())
        presetManager.loadPresetFile (juce::File (row.path));

    selectedXml = row.xml;
    selectedRow = lastRowSelected;
    UpdateSidePanelData (lastRowSelected);

    // Told only when a different row was picked, whether or not its file could be loaded.
    if (onPresetSelected)
        onPresetSelected();
}

//==================================================================================================
// Layout and painting.

void PresetsExplorer::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto headerHeight = juce::jmin (height, table.getHeaderHeight());

    // The table and the optional filter panel take 77.5% of the width. At a width of 1000 that is
    // 775; the panel takes min(775, 280) = 280 and the table the remaining 495.
    const auto tableArea = juce::jmin (width, (int) ((float) width * 0.775f));
    const bool panelShown = filterPanelShown && filterPanel != nullptr;
    if (panelShown)
    {
        const auto panelWidth = juce::jmin (tableArea, filterPanelMaxWidth);
        filterPanel->setBounds (0, 0, panelWidth, height);
        table.setBounds (panelWidth, 0, tableArea - panelWidth, height);
    }
    else
    {
        table.setBounds (0, 0, tableArea, height);
    }

    const auto x = tableArea + 15;
    // The side panel starts 15 px right of the table and keeps 15 px free on each side. At a width
    // of 1000 it is 195 wide at x = 790.
    const auto sideWidth = juce::jmax (0, width - tableArea - 30);
    const auto available = juce::jmax (0, height - headerHeight - 30);

    const auto nameHeight = juce::jmin (available, 48);
    nameField.setBounds (x, headerHeight + 15, sideWidth, nameHeight);
    noPresetLabel.setBounds (x, headerHeight + 15, sideWidth, nameHeight);
    if (auto* shared = sharedDefaultLook())
        noPresetLabel.setColour (juce::Label::textColourId, shared->findColour (juce::Label::textColourId));

    // The side fields share the height left below the header with 15 px margins. With a height of
    // 600 and a 25 px header: 545 available, name 48, gap 20, genre 48 at y = 108, gap 20, then
    // description at y = 176 with a height of 409, ending 15 px above the bottom.
    auto rest = available - nameHeight;
    const auto gap = juce::jmin (rest, 20);
    rest -= gap;
    const auto genreHeight = juce::jmin (rest, 48);
    const auto genreTop = headerHeight + 15 + nameHeight + gap;
    genreField.setBounds (x, genreTop, sideWidth, genreHeight);

    const auto gap2 = juce::jmin (rest - genreHeight, 20);
    descriptionField.setBounds (x, genreTop + genreHeight + gap2, sideWidth, rest - genreHeight - gap2);

    // With the filter panel open its own header holds the close control, so the header button is
    // hidden.
    if (panelShown)
    {
        filterButton.setVisible (false);
    }
    else
    {
        auto& header = table.getHeader();
        const auto firstWidth =
            header.getNumColumns (true) > 0 ? header.getColumnWidth (header.getColumnIdOfIndex (0, true)) : 0;
        filterButton.setVisible (true);
        // The filter button covers the first visible column's header cell.
        filterButton.setBounds (0, 0, firstWidth, table.getHeaderHeight());
    }
}

void PresetsExplorer::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);

    const auto width = getWidth();
    const auto height = getHeight();
    const auto right = table.getRight();
    auto& look = getLookAndFeel();
    const auto outline = look.findColour (juce::TableHeaderComponent::outlineColourId);

    int divider = 0;
    // A 1 px divider is drawn only when there is room to the right of the table.
    if (width - right >= 1)
    {
        g.setColour (outline);
        g.fillRect (right, 0, 1, height);
        divider = 1;
    }

    const auto x0 = right + divider;
    const auto sideWidth = juce::jmax (width - right, 0) - divider;
    const auto headerHeight = juce::jmin (height, table.getHeaderHeight());
    const auto line = juce::jmin (headerHeight, 1);

    // Gives the side panel a header strip matching the table's, with the "Info" caption at half
    // the strip's height.
    g.setColour (look.findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (x0, 0, sideWidth, headerHeight);
    g.setColour (outline);
    g.fillRect (x0, headerHeight - line, sideWidth, line);

    const auto inset = juce::jmin (sideWidth, 4);
    g.setColour (table.getHeader().findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font ((float) (headerHeight - line) / 2.0f, juce::Font::bold));
    g.drawFittedText (
        "Info", x0 + inset, 0, sideWidth - inset, headerHeight - line, juce::Justification::centredLeft, 1);
}

//==================================================================================================
// Side panel.

void PresetsExplorer::showNoPreset()
{
    nameField.setVisible (false);
    genreField.setVisible (false);
    descriptionField.setVisible (false);
    noPresetLabel.setVisible (true);
}

// Fills the side panel from the cached row. An invalid row falls back to the no-preset label.
void PresetsExplorer::UpdateSidePanelData (int row)
{
    if (!isValidRow (row))
    {
        showNoPreset();
        return;
    }

    // The name field's listener is detached while the fields are refilled and added again at the
    // end.
    nameField.editor.removeListener (this);
    if (!presetCacheValid)
        rebuildPresetCache();

    const auto& data = presets[(size_t) row];
    // Protected presets are read-only unless god mode is on in the shared config.
    const bool locked = data.isProtected && !isGodModeOn();

    // A locked field takes no clicks or keyboard focus as well as being read-only, and is laid out
    // again to make room for its lock icon.
    for (auto* field : { &descriptionField, &nameField, &genreField })
    {
        field->isLocked = locked;
        field->editor.setReadOnly (locked);
        field->setInterceptsMouseClicks (!locked, !locked);
        field->editor.setInterceptsMouseClicks (!locked, !locked);
        field->setFocusContainerType (locked ? juce::Component::FocusContainerType::none
                                             : juce::Component::FocusContainerType::keyboardFocusContainer);
        field->lockIconWidth = 13.333334f;
        field->lockIconHeight = 20.0f;
        field->resized();
        field->UpdateColours();
        field->repaint();
    }

    nameField.editor.setText (data.name, false);
    genreField.editor.setText (data.genre, false);
    descriptionField.editor.setText (data.description, false);

    nameField.setVisible (true);
    genreField.setVisible (true);
    descriptionField.setVisible (true);
    nameField.editor.addListener (this);
    noPresetLabel.setVisible (false);
}

void PresetsExplorer::textEditorTextChanged (juce::TextEditor&)
{
    // Debounced: the first change starts the timer, and later changes while one is pending do not
    // restart it. The text is stored one delay after the first keystroke.
    if (!isValidRow (selectedRow) || editPending)
        return;

    editPending = true;
    startTimer (refreshEditDelayMs);
}

void PresetsExplorer::timerCallback()
{
    stopTimer();
    if (!editPending)
        return;

    editPending = false;
    updateXMLFromTextEditors();
}

void PresetsExplorer::updateXMLFromTextEditors()
{
    if (!isValidRow (selectedRow) || selectedXml == nullptr)
        return;

    // Records the preset being edited so writeLastEditedPresetFile knows which file to rewrite.
    presetManager.lastEditedPresetPath = selectedXml->getStringAttribute ("Path");

    const auto name = nameField.editor.getText();
    const auto genre = genreField.editor.getText();
    const auto description = descriptionField.editor.getText();

    // All three texts are written together into the selected row's XML and its cache, whichever
    // field changed.
    selectedXml->setAttribute ("Name", name);
    selectedXml->setAttribute ("Genre", genre);
    selectedXml->setAttribute ("Description", description);

    updateCachedPresetData (selectedRow, "Name", name);
    updateCachedPresetData (selectedRow, "Genre", genre);
    updateCachedPresetData (selectedRow, "Description", description);

    table.repaintRow (selectedRow);
}

void PresetsExplorer::textEditorFocusLost (juce::TextEditor&)
{
    // An edit typed just before the focus left has not reached the list yet; take it now, or the file
    // would be rewritten with the texts from before the typing.
    if (editPending)
    {
        stopTimer();
        editPending = false;
        updateXMLFromTextEditors();
    }

    // A preset left without a name gets horseName, shown in the field with its listener detached
    // so no new edit is queued.
    if (selectedXml != nullptr && selectedXml->getStringAttribute ("Name").isEmpty())
    {
        selectedXml->setAttribute ("Name", horseName);
        nameField.editor.removeListener (this);
        nameField.editor.setText (horseName, false);
        nameField.editor.addListener (this);
        if (isValidRow (selectedRow))
            updateCachedPresetData (selectedRow, "Name", horseName);
    }

    // Each focus loss rewrites the preset file, then schedules one table refresh.
    writeLastEditedPresetFile();
    UpdateTableContent();
}

void PresetsExplorer::writeLastEditedPresetFile()
{
    const auto path = presetManager.lastEditedPresetPath;

    // Only a preset file of the library, inside the Presets folder, is ever rewritten from here.
    if (PresetManager::resolvePresetPathInsideTree (path).isEmpty())
        return;

    const juce::XmlElement* listed = nullptr;
    // The texts come from the manager's full list, not the filtered cache, so a row the filter
    // hides still gets its edits written.
    for (auto* child : presetManager.presetsData.getChildIterator())
        if (child->getStringAttribute ("Path") == path)
        {
            listed = child;
            break;
        }

    if (listed == nullptr)
        return;

    const auto name = listed->getStringAttribute ("Name");
    const auto description = listed->getStringAttribute ("Description");
    const auto genre = listed->getStringAttribute ("Genre");

    const juce::File file (path);
    // A file that cannot be read as XML, or cannot be replaced, is left as it is, and the live
    // state is not touched.
    auto document = safeparse::readXmlFile (file);
    if (document == nullptr)
        return;

    document->setAttribute (PresetManager::presetNameProperty, name);
    document->setAttribute ("Description", description);
    document->setAttribute ("Genre", genre);
    if (!safefile::replaceWithXml (file, *document))
        return;

    // Only the loaded preset also has its texts updated in the live parameter state.
    if (path != presetManager.currentPresetPath || presetManager.parameterState == nullptr)
        return;

    // A ValueTree copy shares its data, so setting properties on it changes the manager's live
    // state.
    auto state = presetManager.parameterState->state;
    auto& loaded = presetManager.loadedState;
    const std::pair<juce::Identifier, juce::String> written[] = { { PresetManager::presetNameProperty, name },
                                                                  { "Description", description },
                                                                  { "Genre", genre } };
    for (const auto& [property, value] : written)
    {
        state.setProperty (property, value, nullptr);
        // The loaded state takes the same texts when it exists, so it agrees with the live state
        // on them.
        if (loaded.isValid())
            loaded.setProperty (property, value, nullptr);
    }
}

void PresetsExplorer::updateCachedPresetData (int row, const juce::String& attributeName, const juce::String& value)
{
    // Updates one field of one cached row. It is skipped while the cache is being rebuilt or when
    // the row is out of range, and unknown attribute names are ignored.
    if (!presetCacheValid || !isValidRow (row))
        return;

    auto& data = presets[(size_t) row];
    if (attributeName == "Name")
        data.name = value;
    else if (attributeName == "Genre")
        data.genre = value;
    else if (attributeName == "Description")
        data.description = value;
    else if (attributeName == "OscType")
        data.oscType = value;
    else if (attributeName == "FilterType")
        data.filterType = value;
    else if (attributeName == "Bank")
        data.bank = value;
    else if (attributeName == "Author")
        data.author = value;
    else if (attributeName == "Path")
    {
        data.path = value;
        // A new path leaves the path-to-row map stale, so it is rebuilt on next use.
        pathCacheValid = false;
    }
    else if (attributeName == "Protected")
        data.isProtected = value.getIntValue() != 0;
}

//==================================================================================================
// Filter panel.

void PresetsExplorer::showFilterMenu()
{
    // Toggles the panel, and the panel's close callback calls this again. The panel is created on
    // first open and then only hidden and shown.
    filterPanelShown = !filterPanelShown;

    if (filterPanelShown)
    {
        if (filterPanel != nullptr)
        {
            filterPanel->setVisible (true);
        }
        else
        {
            filterPanel = std::make_unique<FilterPanel> (*this);
            filterPanel->headerHeight = table.getHeaderHeight();
            filterPanel->resized();
            filterPanel->onFiltersChanged = [this] { refreshAfterFilterChange(); };
            filterPanel->onClose = [this] { showFilterMenu(); };
            addAndMakeVisible (*filterPanel);
        }

        // Every section opens folded, and the layout is redone for the new size and the button's
        // hiding.
        filterPanel->expandedSections.clear();
        filterPanel->resized();
        filterPanel->repaintContent();
    }
    else if (filterPanel != nullptr)
    {
        filterPanel->setVisible (false);
    }

    resized();
}

void PresetsExplorer::refreshAfterFilterChange()
{
    // A filter change rebuilds the caches in the same order as a sort. The current preset is
    // selected again, or the no-preset label shows when it is filtered out, and the filter icon
    // lights up while any filter is set.
    rebuildColumnCache();
    rebuildPresetCache();
    rebuildPathCache();
    table.updateContent();
    selectCurrentPresetRow();
    filterButton.isActive = presetFilter.isActive();
    filterButton.repaint();
}
