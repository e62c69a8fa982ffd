#pragma once

#include <JuceHeader.h>

#include <memory>
#include <unordered_map>

// Shows an SVG picture that its owner restyles to the current theme. The picture is kept as an
// editable XML document: every restyling edits the document and rebuilds the drawn picture from it,
// so restylings accumulate and a later one overrides what an earlier one set. Message thread only;
// each restyling re-parses the whole picture, so owners call them on set-up and theme changes only.
class SVGEngraver : public juce::Component
{
public:
    explicit SVGEngraver (const juce::String& svgText);
    ~SVGEngraver() override;

    // Rebuilds the drawn picture from the document and repaints; nothing without a document.
    void updateDrawable();

    // Strokes the element with this id and everything below it, and drops their style-sheet
    // classes so that the stroke is not overridden. Nothing when no element carries the id.
    void setGroupStroke (const juce::String& id, juce::Colour colour);

    // Strokes every shape element.
    void strokeAllElements (juce::Colour colour);

    // Strokes every shape element at the given width; fills polygons always and other shapes only
    // where they were filled already.
    void styleAllElements (juce::Colour colour, float strokeWidth);

    // Recolours every text element and replaces its font size and family.
    void styleAllTextLabels (juce::Colour colour, float fontSize, const juce::String& fontFamily);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The parsed document (null when the text did not parse), for owners that inspect the picture.
    const juce::XmlElement* getDocument() const { return svgXml.get(); }
    const juce::Drawable* getDrawable() const { return drawable.get(); }

    // The picture's natural size; owners read its aspect ratio. 1 × 1 when nothing says otherwise.
    float svgWidth = 1.0f;
    float svgHeight = 1.0f;

    // "#rrggbb": the colour text every styling writes (alpha is not written).
    static juce::String colourText (juce::Colour colour);

private:
    void readNaturalSize();
    void indexElementsById();

    std::unique_ptr<juce::XmlElement> svgXml;
    std::unique_ptr<juce::Drawable> drawable;
    std::unordered_map<juce::String, juce::XmlElement*> elementsById;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGEngraver)
};
