// Text a player reads must fit where it is drawn: every caption inside its label's box and every
// tooltip inside the bubble sized for it, in the fonts this system really has.
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/editor/SettingsMenu.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct TypeCase
{
    int oscType;
    int filterType;
};

// Between them these show every oscillator panel (the parameter offers two types) and every filter
// panel (three types).
constexpr TypeCase typeCases[] { { 0, 0 }, { 1, 1 }, { 0, 2 } };

void setChoice (VEKAudioProcessor& processor, const juce::String& id, int index)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

bool visibleWithin (const juce::Component& component, const juce::Component& root)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == &root)
            return true;
        if (!c->isVisible())
            return false;
    }
    return false;
}

template <typename Fn>
void forEachDescendant (juce::Component& parent, Fn&& fn)
{
    for (auto* child : parent.getChildren())
    {
        fn (*child);
        forEachDescendant (*child, fn);
    }
}

juce::String pathOf (const juce::Component& component)
{
    juce::String path;
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getName().isNotEmpty())
            path = c->getName() + "/" + path;
    return path;
}

// What a label's look-and-feel draws: the label's font in the box less the label's border, on as many
// lines as whole font heights fit. Answers why it does not fit, or an empty text.
juce::String whyTextDoesNotFit (juce::Label& label)
{
    auto& look = label.getLookAndFeel();
    const auto font = look.getLabelFont (label);
    const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    const auto text = label.getText();
    const auto tolerance = 0.5f;

    if (font.getHeight() > area.getHeight() + tolerance)
        return "a " + juce::String (font.getHeight(), 1) + "-px font in a " + juce::String (area.getHeight(), 1)
               + "-px high text area";

    // Lines the text breaks itself are drawn one under the other, however many fit.
    const auto ownLines = juce::StringArray::fromLines (text);
    if (ownLines.size() > 1)
    {
        if (font.getHeight() * (float) ownLines.size() > area.getHeight() + tolerance)
            return juce::String (ownLines.size()) + " lines of a " + juce::String (font.getHeight(), 1)
                   + "-px font in a " + juce::String (area.getHeight(), 1) + "-px high text area";
        for (const auto& line : ownLines)
            if (font.getStringWidthFloat (line) > area.getWidth() + tolerance)
                return "the line \"" + line + "\" is wider than the text area";
        return {};
    }

    const auto lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
    if (lines == 1)
    {
        const auto width = font.getStringWidthFloat (text);
        return width > area.getWidth() + tolerance
                   ? juce::String (width, 1) + " px wide in a " + juce::String (area.getWidth(), 1) + " x "
                         + juce::String (area.getHeight(), 1) + " text area (" + juce::String (font.getHeight(), 1)
                         + "-px font)"
                   : juce::String();
    }

    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font);
    juce::TextLayout layout;
    layout.createLayout (attributed, area.getWidth());
    if (layout.getHeight() > area.getHeight() + tolerance)
        return "wraps to " + juce::String (layout.getHeight(), 1) + " px in a " + juce::String (area.getHeight(), 1)
               + "-px high text area";
    for (const auto& word : juce::StringArray::fromTokens (text, false))
        if (font.getStringWidthFloat (word) > area.getWidth() + tolerance)
            return "the word \"" + word + "\" is wider than the text area";
    return {};
}

// Every caption the editor shows at its default size, the settings page included. A combo box's own
// text label is left out: a long choice is meant to end in an ellipsis there.
std::vector<juce::Label*> shownCaptions (juce::Component& root)
{
    std::vector<juce::Label*> labels;
    forEachDescendant (root,
                       [&] (juce::Component& c)
                       {
                           auto* label = dynamic_cast<juce::Label*> (&c);
                           if (label == nullptr || label->getText().isEmpty() || label->isBeingEdited()
                               || dynamic_cast<juce::ComboBox*> (label->getParentComponent()) != nullptr
                               || label->getWidth() <= 0 || label->getHeight() <= 0 || !visibleWithin (c, root))
                               return;
                           labels.push_back (label);
                       });
    return labels;
}

// Differs visibly from the bubble's own background.
bool isInk (juce::Colour pixel, juce::Colour background) { return !guitest::coloursMatch (pixel, background, 40); }
} // namespace

TEST (EditorTextFit, EveryCaptionFitsItsBoxAtTheDefaultSize)
{
    for (const auto& [oscType, filterType] : typeCases)
    {
        VEKAudioProcessor processor;
        processor.sharedData.modulationSectionExpanded = true;
        setChoice (processor, OSC_TYPE, oscType);
        setChoice (processor, FILTER_TYPE, filterType);
        VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
        editor.getContent()->showSettings();
        // A case the parameters do not offer would quietly show another one's panels.
        ASSERT_EQ (editor.getContent()->currentOscType, oscType);
        ASSERT_EQ (editor.getContent()->currentFilterType, filterType);

        auto count = 0;
        for (auto* label : shownCaptions (editor))
        {
            ++count;
            const auto why = whyTextDoesNotFit (*label);
            EXPECT_TRUE (why.isEmpty()) << "\"" << label->getText() << "\" (" << pathOf (*label) << label->getName()
                                        << ", osc " << oscType << ", filter " << filterType << "): " << why;
        }
        EXPECT_GT (count, 40) << "the walk found the editor's captions";
    }
}

TEST (EditorTextFit, EveryTooltipIsDrawnInsideItsBubble)
{
    VEKAudioProcessor processor;
    processor.sharedData.modulationSectionExpanded = true;
    VEKAudioProcessorEditor editor (processor, processor.getEditorContext());
    editor.getContent()->showSettings();
    auto& look = editor.getContent()->tooltipWindow.getLookAndFeel();
    const auto background = look.findColour (juce::TooltipWindow::backgroundColourId);

    juce::StringArray tips;
    forEachDescendant (editor,
                       [&] (juce::Component& c)
                       {
                           if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
                               tips.addIfNotAlreadyThere (client->getTooltip());
                       });
    tips.removeEmptyStrings();
    ASSERT_GE (tips.size(), 10);

    for (const auto& tip : tips)
    {
        const auto bounds = look.getTooltipBounds (tip, { 100, 400 }, { 0, 0, 1600, 1200 });
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (image);
            look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        }
        guitest::writeSnapshot (image, "tooltip-" + juce::String (tips.indexOf (tip)));

        // Ink in the outermost pixels inside the outline means the text runs past the bubble.
        const auto inkAt = [&] (int x, int y) { return isInk (image.getPixelAt (x, y), background); };
        auto inkOnEdge = false;
        for (int y = 6; y < image.getHeight() - 6; ++y)
            inkOnEdge = inkOnEdge || inkAt (2, y) || inkAt (image.getWidth() - 3, y);
        for (int x = 6; x < image.getWidth() - 6; ++x)
            inkOnEdge = inkOnEdge || inkAt (x, 2) || inkAt (x, image.getHeight() - 3);
        EXPECT_FALSE (inkOnEdge) << "\"" << tip << "\" in " << bounds.getWidth() << " x " << bounds.getHeight();
    }
}
