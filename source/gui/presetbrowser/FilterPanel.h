#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class PresetsExplorer;

// Colours of the chips of the known oscillator and filter types.
namespace ChipColors
{
constexpr juce::uint32 VEK = 0xff86bccf;
constexpr juce::uint32 VPS = 0xff33bf4f;
constexpr juce::uint32 LADDER = 0xff91d686;
constexpr juce::uint32 XPANDER = 0xff3d6cc1;
constexpr juce::uint32 WESTCOAST = 0xff94230f;
} // namespace ChipColors

// One clickable, pill-shaped filter value. Filled while its value passes the filter, outlined otherwise.
class FilterChip : public juce::Component
{
public:
    FilterChip (const juce::String& text, juce::Colour colour, bool active);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& event) override;

    int getIdealWidth() const;
    static juce::Font chipFont (const juce::String& forText);

    std::function<void()> onClick;
    juce::String text;
    juce::Colour colour;
    bool active = true;
    bool hovered = false;
};

// The column of filter chips at the left of the preset explorer's table, in five titled sections (bank,
// oscillator, filter, author, genre). Chips of one section combine with OR, sections with AND; the
// explorer owns the filter sets the chips edit. Message thread only.
class FilterPanel : public juce::Component
{
public:
    struct ChipSection
    {
        juce::String name;
        std::vector<std::unique_ptr<FilterChip>> chips;
        std::unique_ptr<FilterChip> moreChip;
        int top = 0;
    };

    class ContentComponent : public juce::Component
    {
    public:
        explicit ContentComponent (FilterPanel& ownerPanel)
            : owner (ownerPanel)
        {
        }
        void paint (juce::Graphics& g) override;
        void resized() override {}

        FilterPanel& owner;
    };

    explicit FilterPanel (PresetsExplorer& owner);
    ~FilterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void buildSections();
    void updateChipStates();
    void repaintContent();

    // The click rule: the first choice narrows to one value, a chosen value is dropped again, and
    // choosing every value of a section means no filter at all.
    static void handleChipClick (std::set<juce::String>& set, const juce::String& value, int valueCount);
    static juce::Colour parseHexColour (const juce::String& text);
    // A stable colour made from the text's hash, for values without a colour of their own.
    static juce::Colour nameColour (const juce::String& text);

    std::function<void()> onFiltersChanged;
    std::function<void()> onClose;
    PresetsExplorer& explorer;
    bool headerHovered = false;
    juce::TextButton clearButton;
    std::vector<ChipSection> sections;
    std::set<juce::String> expandedSections;
    juce::Viewport viewport;
    std::unique_ptr<ContentComponent> content;
    int headerHeight = 24;

    static constexpr int maxCollapsedChips = 5;

private:
    std::set<juce::String>* setForSection (const juce::String& name);
    juce::StringArray valuesForSection (const juce::String& name) const;
    void
    addSection (const juce::String& name, const juce::StringArray& values, const std::vector<juce::Colour>& colours);
    void setHovered (bool inside);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPanel)
};
