/*
 * Keeps an SVG picture as an editable XML tree, restyles it by changing element attributes, and
 * rebuilds the drawn picture from that tree. The constructor parses the text, reads the natural
 * size from width, height and viewBox, and indexes elements by id. Each restyling method walks the
 * tree breadth-first with a visitor, edits attributes and then calls updateDrawable, which writes
 * the whole tree out as text and parses it into a new Drawable. paint scales that Drawable to fit
 * the component, keeping its aspect ratio and centring it.
 */
#include "gui/lookandfeel/SVGEngraver.h"

#include <cstring>
#include <deque>

namespace
{
// Only these tags are touched by the stroke and style passes; groups, text and the root are left
// alone.
bool isShapeElement (const juce::XmlElement& element)
{
    static const juce::StringArray shapeTags { "polyline", "line", "path", "circle", "ellipse", "rect", "polygon" };
    return shapeTags.contains (element.getTagName());
}

// Visits the root, then every element below it level by level, children in document order.
template <typename Visitor>
void walkBreadthFirst (juce::XmlElement& root, Visitor&& visit)
{
    // Visiting happens before a node's children are queued, so a visitor that returns true stops
    // the walk at once and its match's children are never visited.
    std::deque<juce::XmlElement*> queue { &root };

    while (!queue.empty())
    {
        auto* element = queue.front();
        queue.pop_front();

        if (visit (*element))
            return;

        for (auto* child : element->getChildIterator())
            queue.push_back (child);
    }
}

// Parents before children, children in document order; XML text nodes carry no attributes.
void strokeSubtree (juce::XmlElement& element, const juce::String& colour)
{
    // Depth-first recursion, so the stack grows with the depth of the subtree.
    if (element.isTextElement())
        return;

    // Dropping the class keeps a style-sheet rule from overriding the stroke set next.
    element.removeAttribute ("class");
    element.setAttribute ("stroke", colour);

    for (auto* child : element.getChildIterator())
        strokeSubtree (*child, colour);
}

// Cuts the first declaration of the property, up to and including the ";" that ends it.
juce::String withoutDeclaration (const juce::String& style, const juce::String& property)
{
    // A plain text search: the first place the name appears counts as the declaration.
    const auto start = style.indexOf (property);

    if (start < 0)
        return style;

    const auto end = style.indexOf (start, ";");
    // Example: "fill:red;font-size:10px;stroke:blue" without font-size gives
    // "fill:red;stroke:blue"; with no ";" after the property, everything from it to the end is
    // cut.
    return style.substring (0, start) + (end < 0 ? juce::String() : style.substring (end + 1));
}
} // namespace

SVGEngraver::SVGEngraver (const juce::String& svgText)
{
    // Null when the text does not parse; then the size stays 1 by 1, no drawable is built and
    // paint draws nothing.
    svgXml = juce::XmlDocument (svgText).getDocumentElement();

    if (svgXml != nullptr)
    {
        readNaturalSize();
        indexElementsById();
    }

    updateDrawable();
}

SVGEngraver::~SVGEngraver()
{
    // The index holds raw pointers into the tree, so it is cleared before the tree is freed.
    elementsById.clear();
    drawable.reset();
    svgXml.reset();
}

juce::String SVGEngraver::colourText (juce::Colour colour)
{
    // Lower-case hex of red, green and blue with alpha left out: a colour with red 0x10, green
    // 0xA0, blue 0xFF gives "#10a0ff".
    return juce::String::formatted ("#%02x%02x%02x", colour.getRed(), colour.getGreen(), colour.getBlue());
}

void SVGEngraver::readNaturalSize()
{
    // getFloatValue reads a leading number, so "100px" gives 100.
    if (svgXml->hasAttribute ("width"))
        svgWidth = svgXml->getStringAttribute ("width").getFloatValue();

    if (svgXml->hasAttribute ("height"))
        svgHeight = svgXml->getStringAttribute ("height").getFloatValue();

    if (svgXml->hasAttribute ("viewBox"))
    {
        // Split at every single space: a box written with commas or doubled spaces does not give four
        // numbers and is ignored, leaving width and height in force.
        const auto tokens = juce::StringArray::fromTokens (svgXml->getStringAttribute ("viewBox"), " ", "");

        if (tokens.size() == 4)
        {
            // A four-number viewBox overrides width and height; "0 0 24 24" gives 24 by 24, and
            // the first two numbers are not used.
            svgWidth = tokens[2].getFloatValue();
            svgHeight = tokens[3].getFloatValue();
        }
    }
}

void SVGEngraver::indexElementsById()
{
    elementsById.clear();

    // With duplicate ids, the element met last in breadth-first order is the one kept.
    walkBreadthFirst (*svgXml,
                      [this] (juce::XmlElement& element)
                      {
                          const auto id = element.getStringAttribute ("id");

                          if (id.isNotEmpty())
                              elementsById[id] = &element;

                          return false;
                      });
}

void SVGEngraver::updateDrawable()
{
    if (svgXml == nullptr)
        return;

    // Writes out the whole tree and parses it again, so every restyling costs a full reparse.
    const auto text = svgXml->toString();
    const auto utf8 = text.toRawUTF8();
    // createFromImageData gives null when the text does not parse, and paint then draws nothing.
    drawable = juce::Drawable::createFromImageData (utf8, std::strlen (utf8));
    repaint();
}

void SVGEngraver::setGroupStroke (const juce::String& id, juce::Colour colour)
{
    // An empty id is rejected because the index never stores one.
    if (svgXml == nullptr || id.isEmpty())
        return;

    auto found = elementsById.find (id);

    // An id not in the index is searched for breadth-first, and the first match is cached for
    // later calls.
    if (found == elementsById.end())
    {
        juce::XmlElement* match = nullptr;
        walkBreadthFirst (*svgXml,
                          [&] (juce::XmlElement& element)
                          {
                              if (element.getStringAttribute ("id") != id)
                                  return false;

                              match = &element;
                              return true;
                          });

        if (match == nullptr)
            return;

        found = elementsById.emplace (id, match).first;
    }

    // Strokes the element and all its descendants, not only shape tags.
    strokeSubtree (*found->second, colourText (colour));
    updateDrawable();
}

void SVGEngraver::strokeAllElements (juce::Colour colour)
{
    if (svgXml == nullptr)
        return;

    const auto stroke = colourText (colour);
    walkBreadthFirst (*svgXml,
                      [&] (juce::XmlElement& element)
                      {
                          // Only the stroke is set; classes, fills and widths stay as they were.
                          if (isShapeElement (element))
                              element.setAttribute ("stroke", stroke);

                          return false;
                      });
    updateDrawable();
}

void SVGEngraver::styleAllElements (juce::Colour colour, float strokeWidth)
{
    if (svgXml == nullptr)
        return;

    const auto paintText = colourText (colour);
    walkBreadthFirst (*svgXml,
                      [&] (juce::XmlElement& element)
                      {
                          if (!isShapeElement (element))
                              return false;

                          element.setAttribute ("stroke", paintText);
                          // The width is written as plain text, with no unit.
                          element.setAttribute ("stroke-width", juce::String (strokeWidth));

                          const auto fill = element.getStringAttribute ("fill");
                          // Example: fill "none" or an empty fill stays, fill "#fff" becomes the
                          // new colour, and a missing fill stays missing except on polygons.
                          const auto wasFilled = element.hasAttribute ("fill") && fill != "none" && fill.isNotEmpty();

                          if (element.hasTagName ("polygon") || wasFilled)
                              element.setAttribute ("fill", paintText);

                          return false;
                      });
    updateDrawable();
}

void SVGEngraver::styleAllTextLabels (juce::Colour colour, float fontSize, const juce::String& fontFamily)
{
    if (svgXml == nullptr)
        return;

    const auto fill = colourText (colour);
    const auto fontDeclarations = "font-size:" + juce::String (fontSize) + "px;font-family:" + fontFamily + ";";

    walkBreadthFirst (*svgXml,
                      [&] (juce::XmlElement& element)
                      {
                          if (!element.hasTagName ("text"))
                              return false;

                          // The colour goes into the fill attribute; a fill declared in the style
                          // text is left alone.
                          element.setAttribute ("fill", fill);

                          // Both font declarations are cut before new ones are appended, so
                          // repeated calls do not pile up:
                          // "fill:red;font-size:10px;font-family:Arial" becomes "fill:red;" before
                          // the new declarations go on.
                          auto style = withoutDeclaration (element.getStringAttribute ("style"), "font-size");
                          style = withoutDeclaration (style, "font-family");
                          // Cuts can leave two semicolons side by side; they are merged into one.
                          style = style.replace (";;", ";").trim();

                          // A separator is added only when something remains that lacks one.
                          if (style.isNotEmpty() && !style.endsWith (";"))
                              style << ";";

                          element.setAttribute ("style", style + fontDeclarations);
                          return false;
                      });
    updateDrawable();
}

void SVGEngraver::paint (juce::Graphics& g)
{
    if (drawable == nullptr)
        return;

    const auto bounds = drawable->getDrawableBounds();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        // Uniform scale to fit both ways: a 24 by 12 picture in a 100 by 100 component scales by
        // 100/24, becomes 100 by 50 and is moved down 25 to centre it.
        const auto scale = juce::jmin (height / bounds.getHeight(), width / bounds.getWidth());
        // The scaled bounds origin is subtracted as well, so a picture whose bounds do not start
        // at zero still lands centred.
        const auto transform = juce::AffineTransform::scale (scale).translated (
            (width - scale * bounds.getWidth()) / 2.0f - scale * bounds.getX(),
            (height - scale * bounds.getHeight()) / 2.0f - scale * bounds.getY());
        drawable->draw (g, 1.0f, transform);
    }
    else
    {
        // A picture with zero width or height cannot be scaled and is drawn as it is.
        drawable->draw (g, 1.0f);
    }
}

// paint depends on the component size, so any new size needs a repaint.
void SVGEngraver::resized() { repaint(); }
