#pragma once

#include "gui/presetbrowser/PresetExplorerFields.h"

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class PresetManager;
class FilterPanel;

// The explorer's table: draws the band behind its header and never paints an opaque background, so the
// explorer's module background shows through. When its columns are wider than the table (the filter
// panel takes part of its room), it narrows them to fit, so no header runs out of the table's edge, and
// gives them their widths back once there is room again.
class PresetsExplorerTableListBox : public juce::TableListBox
{
public:
    PresetsExplorerTableListBox()
        : juce::TableListBox ({}, nullptr)
    {
    }

    void paint (juce::Graphics& g) override;
    void colourChanged() override;
    void resized() override;

    static constexpr int minimumColumnWidth = 75;
    static constexpr int maximumColumnWidth = 600;

private:
    void fitColumnsToWidth();

    // The widths the columns had before they were narrowed, by column id; empty while they have their own.
    std::map<int, int> widthsBeforeFit;
};

// The preset browser: a sortable, filterable table of the preset manager's list at the left, and a side
// panel with the selected preset's name, genre and description at the right. Selecting a row loads
// that preset. The explorer reads the manager's column and preset lists through pointers and keeps
// caches derived from them; the manager owns the lists. Message thread only.
class PresetsExplorer : public juce::Component,
                        public juce::TableListBoxModel,
                        public juce::TextEditor::Listener,
                        public juce::Timer,
                        public juce::AsyncUpdater
{
public:
    struct PresetData
    {
        juce::String name, genre, description, path, oscType, filterType, bank, author;
        bool isProtected = false;
        juce::XmlElement* xml = nullptr;
    };

    struct ColumnData
    {
        juce::String name;
        int columnId = 0;
        int width = 0;
        bool editable = false;
        int headerFlags = juce::TableHeaderComponent::defaultFlags;
    };

    // Each non-empty set keeps only the rows whose value it holds (exact match); empty sets keep all.
    struct PresetFilter
    {
        std::set<juce::String> banks, oscTypes, filterTypes, authors, genres;

        bool isActive() const;
        void clear();
    };

    // Orders list rows by one attribute, naturally and ignoring case; ties go by name, ascending.
    struct PresetDataSorter
    {
        juce::String columnName;
        int direction = 1;

        int compareElements (juce::XmlElement* a, juce::XmlElement* b) const;
    };

    // The padlock cell of the "Protected" column.
    class LockCustomComponent : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        PresetsExplorer* owner = nullptr;
        int row = -1;
        int columnId = -1;
        bool isProtected = false;

    private:
        juce::Image fallbackImage;
    };

    // The in-place editor of a cell in an editable column: edits only the list and the row cache.
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        EditableTextCustomComponent();

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void textWasEdited() override;

        PresetsExplorer* owner = nullptr;
        int row = -1;
        int columnId = -1;
    };

    // The funnel in the table's first header cell: opens the filter panel, coloured while a filter is on.
    class FilterIconButton : public juce::Component, public juce::TooltipClient
    {
    public:
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        juce::String getTooltip() override { return tooltip; }

        std::function<void()> onClick;
        bool isActive = false;
        juce::String tooltip;
    };

    PresetsExplorer (PresetManager& manager, std::function<void()> onPresetSelectedCallback);
    ~PresetsExplorer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Table model.
    int getNumRows() override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    juce::Component* refreshComponentForCell (int rowNumber,
                                              int columnId,
                                              bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    int getColumnAutoSizeWidth (int columnId) override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    // Side-panel editing.
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void timerCallback() override;

    void handleAsyncUpdate() override;

    void rebuildColumnCache();
    void rebuildPresetCache() const;
    void rebuildPathCache() const;
    void selectCurrentPresetRow();
    // Requests one asynchronous rebuild of the caches and the table; requests before it runs coalesce.
    void UpdateTableContent();
    juce::String getTextForColumn (const PresetData& row, const juce::String& columnName) const;

    juce::StringArray getUniqueAuthors() const;
    juce::StringArray getUniqueGenres() const;
    juce::StringArray getUniqueOscTypes() const;
    juce::StringArray getUniqueFilterTypes() const;

    void UpdateSidePanelData (int row);
    void updateXMLFromTextEditors();
    void updateCachedPresetData (int row, const juce::String& attributeName, const juce::String& value);

    void showFilterMenu();
    // Re-reads the caches and the table after the filter sets changed.
    void refreshAfterFilterChange();
    // Re-points the explorer at the manager's rebuilt lists and forgets the filters.
    void reloadPresetList();

    bool isValidRow (int row) const;

    PresetManager& presetManager;
    std::function<void()> onPresetSelected;

    mutable std::vector<PresetData> presets;
    std::vector<ColumnData> columns;
    mutable std::unordered_map<juce::String, int> pathToRow;
    std::unordered_map<int, juce::String> columnIdToName;
    std::unordered_map<juce::String, int> columnNameToId;
    mutable bool presetCacheValid = false;
    bool columnCacheValid = false;
    mutable bool pathCacheValid = false;
    bool editPending = false;
    bool refreshPending = false;
    juce::Font cellFont;
    int sortColumnId = 2;
    bool sortForwards = true;
    int selectedRow = -1;
    juce::XmlElement* headersXml = nullptr;
    juce::XmlElement* presetListXml = nullptr;
    juce::XmlElement* selectedXml = nullptr;

    PresetsExplorerTableListBox table;
    FilterIconButton filterButton;
    PresetFilter presetFilter;
    std::unique_ptr<FilterPanel> filterPanel;
    bool filterPanelShown = false;
    juce::Label noPresetLabel;
    MyTexEd nameField, genreField, descriptionField;
    bool cellColoursCached = false;
    juce::Colour cellTextColour, cellGridColour;

    // How many asynchronous refreshes have run; lets callers see that requests coalesced.
    int completedRefreshes = 0;

    static constexpr int refreshEditDelayMs = 100;
    static inline const juce::String horseName { "Horse" };

private:
    juce::Font cellFontFor (const juce::String& text) const;
    juce::StringArray uniqueValuesOf (const juce::String& attribute) const;
    void showNoPreset();
    void writeLastEditedPresetFile();
    bool isGodModeOn() const;
    void setupField (MyTexEd& field, const juce::String& caption, bool multiLine);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsExplorer)
};
