/*
 * Builds the preset explorer's column of filter chips. buildSections() makes one ChipSection per
 * value list, and each chip's click passes through handleChipClick to edit one of the explorer's
 * presetFilter sets. It then calls updateChipStates() to recompute every chip's active flag and
 * calls onFiltersChanged. resized() flows the chips into rows inside a content component that
 * scrolls in a viewport. A section is cut to maxCollapsedChips, with a "+N" chip that expands it.
 * Above the viewport a header strip draws the title, a filter icon and, on hover, close chevrons;
 * a click on the header calls onClose.
 */
#include "gui/presetbrowser/FilterPanel.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/presetbrowser/PresetBrowserFont.h"
#include "gui/presetbrowser/PresetsExplorer.h"
#include "parameters/ParameterConstants.h"
#include "presets/PresetManager.h"
#include "services/VEKSingleton.h"

#include <algorithm>

namespace
{
// Layout in pixels. rowStep is one chip plus one gap: 26 + 6 = 32.
constexpr int chipHeight = 26;
constexpr int chipGap = 6;
constexpr int rowStep = 32;
constexpr int margin = 12;
constexpr int scrollBarThickness = 8;
constexpr int firstSectionTop = 48;
constexpr int sectionTitleHeight = 22;

// Sorts by bank order, then by name ignoring case. Both buildSections and valuesForSection use it,
// so bank chip i and bank value i stay paired.
std::vector<BankInfo> sortedVisibleBanks (const PresetManager& manager)
{
    auto banks = manager.getVisibleBanks();
    std::sort (banks.begin(),
               banks.end(),
               [] (const BankInfo& a, const BankInfo& b)
               {
                   if (a.order != b.order)
                       return a.order < b.order;
                   return a.displayName.compareIgnoreCase (b.displayName) < 0;
               });
    return banks;
}

// A zero alpha stands for "no colour given": parseHexColour returns a transparent colour for empty
// text, so such values fall back to a colour made from their name.
juce::Colour colourOrNameColour (juce::Colour colour, const juce::String& name)
{
    return colour.getAlpha() == 0 ? FilterPanel::nameColour (name) : colour;
}

juce::Colour metadataColour (const std::map<juce::String, juce::String>& colours, const juce::String& name)
{
    const auto found = colours.find (name);
    // A name missing from the map gets a default juce::Colour, which is transparent, so it too
    // takes its name colour.
    const auto colour = found != colours.end() ? FilterPanel::parseHexColour (found->second) : juce::Colour();
    return colourOrNameColour (colour, name);
}
} // namespace

//==================================================================================================
FilterChip::FilterChip (const juce::String& chipText, juce::Colour chipColour, bool isActive)
    : text (chipText)
    , colour (chipColour)
    , active (isActive)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Font FilterChip::chipFont (const juce::String& forText) { return presetbrowser::fontFor (forText, 13.0f); }

// Text width plus 13 pixels of padding on each side.
int FilterChip::getIdealWidth() const { return (int) chipFont (text).getStringWidthFloat (text) + 26; }

void FilterChip::paint (juce::Graphics& g)
{
    // Inset by one pixel on each side so the 1.5-pixel outline stays inside the bounds; jmax keeps
    // a tiny chip from getting a negative size.
    const auto r = juce::Rectangle<float> (
        1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0));
    // A radius of half the height gives the pill its round ends.
    const auto corner = r.getHeight() * 0.5f;

    juce::Colour textColour;
    if (active)
    {
        g.setColour (hovered ? colour.brighter (0.15f) : colour);
        g.fillRoundedRectangle (r, corner);
        const auto brightest = juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue());
        // Dark text on bright fills. LADDER's brightest channel is 0xd6 = 214, about 0.84, so it
        // gets black text; WESTCOAST's is 0x94 = 148, about 0.58, so it gets white.
        textColour = (float) brightest / 255.0f > 0.7f ? juce::Colours::black : juce::Colours::white;
    }
    else
    {
        // Inactive chips are only outlined; hovering adds a faint fill and strengthens the outline
        // and text.
        if (hovered)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x26));
            g.fillRoundedRectangle (r, corner);
        }
        g.setColour (colour.withAlpha ((juce::uint8) (hovered ? 0xcc : 0x80)));
        g.drawRoundedRectangle (r, corner, 1.5f);
        textColour = colour.withAlpha ((juce::uint8) (hovered ? 0xe6 : 0x99));
    }

    g.setColour (textColour);
    g.setFont (chipFont (text));
    g.drawText (text, r, juce::Justification::centred, true);
}

void FilterChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FilterChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FilterChip::mouseUp (const juce::MouseEvent& event)
{
    // Clicks only when the button is released over the chip, so dragging off it cancels the click.
    const auto inside = event.x >= 0 && event.x < getWidth() && event.y >= 0 && event.y < getHeight();
    if (onClick && inside)
        onClick();
}

//==================================================================================================
void FilterPanel::ContentComponent::paint (juce::Graphics& g)
{
    // The singleton may not exist, so this falls back to white text rather than creating it.
    auto* services = VEKSingleton::getInstanceWithoutCreating();
    auto* look = services != nullptr ? services->defaultLookAndFeel.get() : nullptr;
    g.setColour (look != nullptr ? look->findColour (juce::Label::textColourId) : juce::Colours::white);
    g.setFont (juce::Font (12.0f, juce::Font::bold));

    // section.top is set by FilterPanel::resized(), and the chips start sectionTitleHeight below
    // it, so each title sits just above its own chips.
    for (const auto& section : owner.sections)
        g.drawText (section.name.toUpperCase(),
                    margin,
                    section.top,
                    getWidth() - 2 * margin,
                    sectionTitleHeight,
                    juce::Justification::centredLeft,
                    true);
}

//==================================================================================================
FilterPanel::FilterPanel (PresetsExplorer& owner)
    : explorer (owner)
{
    // The panel draws with the explorer's look and feel; the destructor clears it.
    setLookAndFeel (&owner.getLookAndFeel());
    content = std::make_unique<ContentComponent> (*this);

    clearButton.setButtonText ("Clear All Filters");
    // Empties every filter set, so every chip becomes active again and the button is dimmed.
    clearButton.onClick = [this]
    {
        explorer.presetFilter.clear();
        updateChipStates();
        if (onFiltersChanged)
            onFiltersChanged();
    };
    content->addAndMakeVisible (clearButton);

    // false: the viewport does not own the content, which is held by the content pointer. The
    // destructor detaches it first.
    viewport.setViewedComponent (content.get(), false);
    // Only the vertical scroll bar is shown, since chips wrap to the content's width.
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);

    buildSections();
}

FilterPanel::~FilterPanel()
{
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

// Maps a section title to the explorer's set for that section, or nullptr for any other name.
// buildSections only uses these five names.
std::set<juce::String>* FilterPanel::setForSection (const juce::String& name)
{
    auto& filter = explorer.presetFilter;
    if (name == "Bank")
        return &filter.banks;
    if (name == "Oscillator")
        return &filter.oscTypes;
    if (name == "Filter")
        return &filter.filterTypes;
    if (name == "Author")
        return &filter.authors;
    if (name == "Genre")
        return &filter.genres;
    return nullptr;
}

// Returns values in the same order the chips were built in, because updateChipStates pairs chip i
// with value i.
juce::StringArray FilterPanel::valuesForSection (const juce::String& name) const
{
    if (name == "Bank")
    {
        juce::StringArray names;
        for (const auto& bank : sortedVisibleBanks (explorer.presetManager))
            names.add (bank.displayName);
        return names;
    }
    if (name == "Oscillator")
        return explorer.getUniqueOscTypes();
    if (name == "Filter")
        return explorer.getUniqueFilterTypes();
    if (name == "Author")
        return explorer.getUniqueAuthors();
    if (name == "Genre")
        return explorer.getUniqueGenres();
    return {};
}

void FilterPanel::addSection (const juce::String& name,
                              const juce::StringArray& values,
                              const std::vector<juce::Colour>& colours)
{
    auto* set = setForSection (name);
    ChipSection section;
    section.name = name;

    const auto count = values.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& value = values[i];
        // A chip starts active when its set is empty, since an empty set filters nothing, or when
        // the set holds its value. colours must hold at least count entries.
        auto chip = std::make_unique<FilterChip> (value, colours[(size_t) i], set->empty() || set->count (value) > 0);
        // The click captures a pointer into the explorer's filter and the value count at build
        // time. These stay valid until buildSections runs again.
        chip->onClick = [this, set, value, count]
        {
            handleChipClick (*set, value, count);
            updateChipStates();
            if (onFiltersChanged)
                onFiltersChanged();
        };
        content->addAndMakeVisible (*chip);
        section.chips.push_back (std::move (chip));
    }

    // With 8 values and a limit of 5, the extra chip reads "+3". It is grey and always drawn
    // filled.
    if (count > maxCollapsedChips)
    {
        section.moreChip =
            std::make_unique<FilterChip> ("+" + juce::String (count - maxCollapsedChips), juce::Colours::grey, true);
        // A section stays expanded once opened: expandedSections is keyed by name, nothing here
        // removes names from it, and buildSections leaves it alone.
        section.moreChip->onClick = [this, name]
        {
            expandedSections.insert (name);
            resized();
            repaintContent();
        };
        content->addAndMakeVisible (*section.moreChip);
    }

    sections.push_back (std::move (section));
}

void FilterPanel::buildSections()
{
    // Dropping the old sections destroys their chips, which takes them out of the content
    // component.
    sections.clear();

    const auto& manager = explorer.presetManager;

    {
        juce::StringArray names;
        std::vector<juce::Colour> colours;
        for (const auto& bank : sortedVisibleBanks (manager))
        {
            names.add (bank.displayName);
            // A bank's own hex colour is used when it parses; otherwise it gets a colour from its
            // name.
            colours.push_back (colourOrNameColour (parseHexColour (bank.color), bank.displayName));
        }
        addSection ("Bank", names, colours);
    }

    const auto addIfAny = [this] (const juce::String& name,
                                  const juce::StringArray& values,
                                  const std::function<juce::Colour (const juce::String&)>& colourOf)
    {
        if (values.isEmpty())
            return;
        std::vector<juce::Colour> colours;
        for (const auto& value : values)
            colours.push_back (colourOf (value));
        addSection (name, values, colours);
    };

    addIfAny ("Oscillator",
              explorer.getUniqueOscTypes(),
              [] (const juce::String& value)
              {
                  // The two known oscillator kinds get fixed colours; any other type gets a colour
                  // from its name.
                  if (value == juce::String (VEKSC_MENU_TITLE))
                      return juce::Colour (ChipColors::VEK);
                  if (value == VPS_TITLE)
                      return juce::Colour (ChipColors::VPS);
                  return nameColour (value);
              });

    addIfAny ("Filter",
              explorer.getUniqueFilterTypes(),
              [] (const juce::String& value)
              {
                  // The first three filter type choices map to fixed colours in that order.
                  if (value == FILTER_TYPE_CHOICES[0])
                      return juce::Colour (ChipColors::LADDER);
                  if (value == FILTER_TYPE_CHOICES[1])
                      return juce::Colour (ChipColors::XPANDER);
                  if (value == FILTER_TYPE_CHOICES[2])
                      return juce::Colour (ChipColors::WESTCOAST);
                  return nameColour (value);
              });

    addIfAny ("Author",
              explorer.getUniqueAuthors(),
              [&manager] (const juce::String& value)
              { return metadataColour (manager.metadata.authorColours, value); });

    addIfAny ("Genre",
              explorer.getUniqueGenres(),
              [&manager] (const juce::String& value) { return metadataColour (manager.metadata.genreColours, value); });
}

void FilterPanel::updateChipStates()
{
    for (auto& section : sections)
    {
        const auto* set = setForSection (section.name);
        const auto values = valuesForSection (section.name);
        // Values are fetched again on each call, and the loop stops at the shorter of the chip
        // list and the value list if the two have drifted apart.
        const auto limit = juce::jmin ((int) section.chips.size(), values.size());
        for (int i = 0; i < limit; ++i)
        {
            const bool nowActive = set->empty() || set->count (values[i]) > 0;
            auto& chip = *section.chips[(size_t) i];
            if (chip.active != nowActive)
            {
                chip.active = nowActive;
                chip.repaint();
            }
        }
    }

    const bool anyFilter = explorer.presetFilter.isActive();
    clearButton.setEnabled (anyFilter);
    // With no active filter, the clear button is disabled and dimmed to 40%.
    clearButton.setAlpha (anyFilter ? 1.0f : 0.4f);
    repaint();
}

void FilterPanel::repaintContent()
{
    if (content != nullptr)
        content->repaint();
}

// With values A, B, C and an empty set, every chip is active. A click on B gives {B}, so only B
// passes. A then gives {A, B}. C gives {A, B, C}, which reaches 3 values and clears the set. A
// click on B while the set is {B} erases it, which also lets everything pass.
void FilterPanel::handleChipClick (std::set<juce::String>& set, const juce::String& value, int valueCount)
{
    if (set.empty())
    {
        set.insert (value);
        return;
    }

    if (set.count (value) > 0)
    {
        set.erase (value);
        return;
    }

    set.insert (value);
    if ((int) set.size() >= valueCount)
        set.clear();
}

// Empty text gives a transparent colour, which callers read as "no colour".
juce::Colour FilterPanel::parseHexColour (const juce::String& text)
{
    if (text.isEmpty())
        return juce::Colour (0x00000000u);

    auto hex = text.trim();
    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);
    // Six digits have no alpha, so "#1a2b3c" becomes "FF1a2b3c" and is opaque. Eight digits are
    // passed on as they are.
    if (hex.length() == 6)
        hex = "FF" + hex;

    return juce::Colour::fromString (hex);
}

juce::Colour FilterPanel::nameColour (const juce::String& text)
{
    // A 31-times rolling hash over the characters that wraps around at 32 bits, so the same text
    // always gives the same colour.
    juce::uint32 h = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();

    // Hue comes from h % 360 divided by 360. Saturation, from 0.55 to 0.79, and brightness, from
    // 0.50 to 0.74, come from higher bits. For "A", h = 65: the hue is about 0.18, and both higher
    // parts are 0, giving 0.55 and 0.5.
    return juce::Colour::fromHSV ((float) (h % 360u) * 0.0027777778f,
                                  0.55f + (float) ((h / 256u) % 25u) * 0.01f,
                                  0.5f + (float) ((h / 65536u) % 25u) * 0.01f,
                                  1.0f);
}

//==================================================================================================
void FilterPanel::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The header takes up to headerHeight pixels, and less when the panel is shorter than that.
    const auto hh = juce::jmin (height, headerHeight);
    // Chips are laid out in the width left after the scroll bar.
    const auto contentWidth = width - scrollBarThickness;

    viewport.setBounds (0, hh, width, height - hh);
    clearButton.setBounds (margin, margin, contentWidth - 2 * margin, chipHeight);

    // Sections begin 48 pixels down, below the clear button, which runs from 12 to 38.
    auto top = firstSectionTop;
    auto lastRowY = 0;
    for (auto& section : sections)
    {
        section.top = top;
        auto rowY = top + sectionTitleHeight;
        auto x = margin;
        bool firstInRow = true;

        // Wraps to a new row when the chip would pass the right margin. The first chip of a row is
        // always placed there, even when it is too wide.
        const auto place = [&] (FilterChip& chip)
        {
            const auto w = chip.getIdealWidth();
            if (!firstInRow && x + w > contentWidth - margin)
            {
                rowY += rowStep;
                x = margin;
            }
            chip.setBounds (x, rowY, w, chipHeight);
            chip.setVisible (true);
            x += w + chipGap;
            firstInRow = false;
        };

        const bool expanded = expandedSections.count (section.name) > 0;
        if (expanded)
        {
            for (auto& chip : section.chips)
                place (*chip);
        }
        else
        {
            // A collapsed section shows active chips first, then inactive ones, up to five in all.
            // With 8 chips of which chips 6 and 7 are active, it shows 6, 7, 1, 2, 3 in that
            // order.
            std::vector<FilterChip*> shown;
            for (auto& chip : section.chips)
                if (chip->active && (int) shown.size() < maxCollapsedChips)
                    shown.push_back (chip.get());
            for (auto& chip : section.chips)
                if (!chip->active && (int) shown.size() < maxCollapsedChips)
                    shown.push_back (chip.get());

            for (auto& chip : section.chips)
                if (std::find (shown.begin(), shown.end(), chip.get()) == shown.end())
                    chip->setVisible (false);
            for (auto* chip : shown)
                place (*chip);
        }

        if (section.moreChip != nullptr)
        {
            // The "+N" chip is placed after the last shown chip, and only while the section is
            // collapsed and has more than five chips.
            if (!expanded && (int) section.chips.size() > maxCollapsedChips)
                place (*section.moreChip);
            else
                section.moreChip->setVisible (false);
        }

        lastRowY = rowY;
        // An empty section takes 58 pixels. Otherwise the next title starts 36 below the last row:
        // the 26-pixel chip plus a 10-pixel gap.
        top = section.chips.empty() ? top + 58 : rowY + 36;
    }

    // The content ends 48 pixels below the last row's top, which sets how far the viewport can
    // scroll.
    content->setSize (contentWidth, sections.empty() ? 60 : lastRowY + 48);
    // Active flags, the clear button and the panel's paint are refreshed after every layout.
    updateChipStates();
}

void FilterPanel::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    // hh is the full header height and sets the icon and chevron sizes; hs is the height actually
    // drawn, limited to the panel's height.
    const auto hh = (float) headerHeight;
    const auto hs = juce::jmin (height, headerHeight);
    auto& look = getLookAndFeel();

    g.setColour (look.findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (0, 0, width, hs);
    g.setColour (look.findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (0, hs - 1, width, 1);

    const auto iconColour = explorer.presetFilter.isActive()
                                ? look.findColour (CustomLookAndFeel::selectedRowColourId)
                                : look.findColour (juce::TableHeaderComponent::textColourId);
    // The icon is drawn only when the look and feel is a CustomLookAndFeel, since the drawing
    // routine belongs to that class.
    if (dynamic_cast<CustomLookAndFeel*> (&look) != nullptr)
        CustomLookAndFeel::DrawFilterIcon (g, 8.0f, hh * 0.25f, hh * 0.5f, hh * 0.5f, iconColour);

    // The title starts past a square of the header's height, which holds the icon.
    const auto m = juce::jmin (width, headerHeight);
    g.setColour (look.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (
        "FILTER", m + 4, 0, juce::jmax (0, width - m - 8), juce::jmax (0, hs), juce::Justification::centredLeft, true);

    if (headerHovered)
    {
        const auto w = (float) width;
        // Each chevron points left, with its tip at x = tip and its arms 0.175 hh to the right.
        // With hh = 24, it spans 4.2 pixels across and runs from 7.8 to 16.2 down.
        const auto chevron = [hh] (float tip)
        {
            juce::Path path;
            path.startNewSubPath (tip + 0.175f * hh, 0.325f * hh);
            path.lineTo (tip, 0.5f * hh);
            path.lineTo (tip + 0.175f * hh, 0.675f * hh);
            return path;
        };
        const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (look.findColour (CustomLookAndFeel::selectedRowColourId));
        // Two chevrons sit side by side near the right edge, 3 pixels apart, hinting that a header
        // click closes the panel.
        g.strokePath (chevron (w - 8.0f - 0.175f * hh), stroke);
        g.strokePath (chevron (w - 8.0f - 0.35f * hh - 3.0f), stroke);
    }

    g.setColour (look.findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (0, hs, width, height - hs);
    g.setColour (look.findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (width - 1, 0, 1, height);
}

void FilterPanel::setHovered (bool inside)
{
    // Only a change of state resets the cursor and repaints, so repeated mouse moves cost nothing.
    if (inside == headerHovered)
        return;
    headerHovered = inside;
    setMouseCursor (inside ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

// Hover counts only inside the header band; moving down into the chips clears it.
void FilterPanel::mouseMove (const juce::MouseEvent& event) { setHovered (event.y < headerHeight); }

void FilterPanel::mouseEnter (const juce::MouseEvent& event)
{
    // Entering below the header leaves hover off; mouseMove sets it later if the pointer reaches
    // the header.
    if (event.y < headerHeight)
        setHovered (true);
}

void FilterPanel::mouseExit (const juce::MouseEvent&) { setHovered (false); }

void FilterPanel::mouseUp (const juce::MouseEvent& event)
{
    // A release inside the header band closes the panel, if a close handler is set.
    if (event.y < headerHeight && onClose)
        onClose();
}
