/*
 * Tests SVGEngraver, a component that parses SVG text into an XML document and a drawable, reports
 * the picture's natural size in svgWidth and svgHeight, and rewrites stroke, fill and font
 * attributes before drawing. The helpers build documents, find elements by id and read attributes
 * with two markers, "<absent>" for a missing attribute and "<no element>" for a missing element.
 * The checks cover the size rules, text that does not parse, restyling a group or all shapes, font
 * declarations on text labels, fit-and-centre painting, and the pictures embedded in BinaryData.
 */
#include "gui/lookandfeel/SVGEngraver.h"
#include "gui/controls/GuiTestSupport.h"

#include <BinaryData.h>
#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
juce::String svg (const juce::String& rootAttributes, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + body + "</svg>";
}

const juce::XmlElement* findById (const juce::XmlElement& root, const juce::String& id)
{
    // Depth-first and pre-order, so the first element with a matching id wins; the engraver's own
    // lookup settles duplicates differently, as the group stroke test shows.
    if (root.getStringAttribute ("id") == id)
        return &root;

    for (auto* child : root.getChildIterator())
        if (auto* found = findById (*child, id))
            return found;

    return nullptr;
}

juce::String attribute (const SVGEngraver& engraver, const juce::String& id, const juce::String& name)
{
    const auto* element = findById (*engraver.getDocument(), id);
    return element != nullptr ? element->getStringAttribute (name, "<absent>") : "<no element>";
}

const auto red = juce::Colour (0xffff0000);
// The colour is written as six hex digits, so 0x80123456 appears as "#123456".
const auto teal = juce::Colour (0x80123456); // alpha is never written

TEST (SVGEngraverTest, NaturalSizeFromWidthHeightAndViewBox)
{
    const struct
    {
        // Worked cases: a trailing "%" is dropped, so "100%" gives 100; a viewBox of four
        // space-separated numbers overrides width and height, so 10 × 10 becomes 64 × 65; a
        // comma-separated or double-spaced viewBox is not used, leaving 10 × 20; no size at all
        // gives 1 × 1.
        const char* attributes;
        float width, height;
    } cases[] = {
        { "width=\"229\" height=\"106\"", 229.0f, 106.0f },
        { "width=\"100%\" height=\"50%\"", 100.0f, 50.0f },
        { "width=\"10\" height=\"10\" viewBox=\"0 0 64 65\"", 64.0f, 65.0f },
        { "width=\"10\" height=\"20\" viewBox=\"0,0,64,65\"", 10.0f, 20.0f },
        { "width=\"10\" height=\"20\" viewBox=\"0 0  64 65\"", 10.0f, 20.0f },
        { "viewBox=\"0 0 726 714\"", 726.0f, 714.0f },
        { "", 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SVGEngraver engraver (svg (c.attributes, "<rect width=\"5\" height=\"5\"/>"));
        EXPECT_FLOAT_EQ (engraver.svgWidth, c.width) << c.attributes;
        EXPECT_FLOAT_EQ (engraver.svgHeight, c.height) << c.attributes;
    }
}

TEST (SVGEngraverTest, TextThatDoesNotParseLeavesAnInertView)
{
    for (const auto* text : { "", "not xml at all" })
    {
        // With neither document nor drawable, every styling call and a paint must still run, and
        // the size keeps its default of 1.
        SVGEngraver engraver (text);
        EXPECT_EQ (engraver.getDocument(), nullptr);
        EXPECT_EQ (engraver.getDrawable(), nullptr);
        EXPECT_EQ (engraver.svgWidth, 1.0f);
        engraver.setGroupStroke ("x", red);
        engraver.strokeAllElements (red);
        engraver.styleAllElements (red, 5.0f);
        engraver.styleAllTextLabels (red, 32.0f, "Arial");
        engraver.setSize (20, 20);
        EXPECT_TRUE (guitest::snapshot (engraver).isValid());
    }
}

TEST (SVGEngraverTest, GroupStrokeReachesTextDropsClassesAndPrefersTheLaterDuplicate)
{
    // The stylesheet's .thin rule would set a stroke of its own, so the class attributes show
    // whether restyled elements keep it.
    SVGEngraver engraver (svg ("viewBox=\"0 0 100 100\"",
                               "<style>.thin{stroke:#000000}</style>"
                               "<rect id=\"dup\" class=\"thin\" width=\"10\" height=\"10\"/>"
                               "<g id=\"outer\" class=\"thin\">"
                               "  <g id=\"inner\"><rect id=\"dup\" class=\"thin\" width=\"5\" height=\"5\"/></g>"
                               "  <text id=\"label\" class=\"thin\" x=\"1\" y=\"9\">A</text>"
                               "</g>"));

    // Breadth-first, the nested "dup" is met later and wins the index.
    engraver.setGroupStroke ("dup", red);
    const auto& root = *engraver.getDocument();
    const auto* topRect = root.getChildByName ("rect");
    const auto* nestedRect = root.getChildByName ("g")->getChildByName ("g")->getChildByName ("rect");
    EXPECT_EQ (topRect->getStringAttribute ("stroke", "<absent>"), "<absent>");
    EXPECT_EQ (nestedRect->getStringAttribute ("stroke"), "#ff0000");

    // The stroke reaches the group, the nested group and the text inside, and their class
    // attributes are removed; the top-level rect outside the group keeps its class.
    engraver.setGroupStroke ("outer", teal);
    EXPECT_EQ (attribute (engraver, "outer", "stroke"), "#123456");
    EXPECT_EQ (attribute (engraver, "inner", "stroke"), "#123456");
    EXPECT_EQ (attribute (engraver, "label", "stroke"), "#123456");
    EXPECT_EQ (attribute (engraver, "label", "class"), "<absent>");
    EXPECT_EQ (nestedRect->getStringAttribute ("class", "<absent>"), "<absent>");
    EXPECT_EQ (topRect->getStringAttribute ("class"), "thin") << "outside the group";

    // An unknown id changes nothing and rebuilds nothing.
    const auto* drawableBefore = engraver.getDrawable();
    engraver.setGroupStroke ("missing", red);
    engraver.setGroupStroke ({}, red);
    EXPECT_EQ (engraver.getDrawable(), drawableBefore);
}

TEST (SVGEngraverTest, StrokeAllAndStyleAllTouchOnlyShapes)
{
    SVGEngraver engraver (svg ("viewBox=\"0 0 100 100\"",
                               "<g id=\"group\">"
                               "<polygon id=\"poly\" points=\"0,0 10,0 5,8\"/>"
                               "<rect id=\"bare\" width=\"5\" height=\"5\"/>"
                               "<rect id=\"hollow\" width=\"5\" height=\"5\" fill=\"none\"/>"
                               "<circle id=\"filled\" cx=\"5\" cy=\"5\" r=\"2\" fill=\"#00ff00\"/>"
                               "<path id=\"path\" d=\"M0 0 L5 5\" fill=\"\"/>"
                               "<text id=\"text\">t</text>"
                               "</g>"));

    // Only shapes are stroked: polygon, rect, circle and path change, while the group and the text
    // element do not.
    engraver.strokeAllElements (red);

    for (const auto* id : { "poly", "bare", "hollow", "filled", "path" })
        EXPECT_EQ (attribute (engraver, id, "stroke"), "#ff0000") << id;

    EXPECT_EQ (attribute (engraver, "group", "stroke"), "<absent>");
    EXPECT_EQ (attribute (engraver, "text", "stroke"), "<absent>");
    EXPECT_EQ (attribute (engraver, "poly", "fill"), "<absent>") << "stroking does not fill";

    // In these cases, fill is set on the polygon even though it had none, replaced where a colour
    // was present, and left alone when missing, "none" or empty; stroke and stroke-width go on
    // every shape.
    engraver.styleAllElements (teal, 5.0f);

    const struct
    {
        const char* id;
        const char* fill;
    } fills[] = {
        { "poly", "#123456" }, { "bare", "<absent>" }, { "hollow", "none" }, { "filled", "#123456" }, { "path", "" }
    };

    for (const auto& f : fills)
    {
        EXPECT_EQ (attribute (engraver, f.id, "fill"), f.fill) << f.id;
        EXPECT_EQ (attribute (engraver, f.id, "stroke"), "#123456") << f.id;
        EXPECT_EQ (attribute (engraver, f.id, "stroke-width"), "5") << f.id;
    }

    EXPECT_EQ (attribute (engraver, "text", "fill"), "<absent>");
}

TEST (SVGEngraverTest, TextLabelsGetNewFontDeclarations)
{
    const struct
    {
        const char* style;
        const char* expected;
    } cases[] = {
        { "font-size:10px;fill:red;font-family:Foo", "fill:red;font-size:32px;font-family:Arial;" },
        { nullptr, "font-size:32px;font-family:Arial;" },
        { "", "font-size:32px;font-family:Arial;" },
        { "fill:red", "fill:red;font-size:32px;font-family:Arial;" },
        { "font-family:Foo;font-size:12px;", "font-size:32px;font-family:Arial;" },
        { " fill:blue; font-size:12px", "fill:blue;font-size:32px;font-family:Arial;" },
    };

    for (const auto& c : cases)
    {
        const juce::String styleAttribute = c.style != nullptr ? " style=\"" + juce::String (c.style) + "\"" : "";
        SVGEngraver engraver (
            svg ("viewBox=\"0 0 100 100\"",
                 "<text id=\"t\"" + styleAttribute + "><tspan id=\"span\" style=\"font-size:8px\">x</tspan></text>"));
        // The label's fill attribute also takes the colour, while the nested tspan keeps its own
        // style untouched.
        engraver.styleAllTextLabels (red, 32.0f, "Arial");
        EXPECT_EQ (attribute (engraver, "t", "style"), c.expected) << (c.style != nullptr ? c.style : "(none)");
        EXPECT_EQ (attribute (engraver, "t", "fill"), "#ff0000");
        EXPECT_EQ (attribute (engraver, "span", "style"), "font-size:8px") << "spans keep their own style";
    }
}

TEST (SVGEngraverTest, PaintScalesToFitAndCentres)
{
    SVGEngraver engraver (svg ("width=\"100\" height=\"50\" viewBox=\"0 0 100 50\"",
                               "<polygon points=\"0,0 100,0 100,50 0,50\" stroke=\"none\"/>"));
    // A stroke width of 0 lets only the fill show, so the red area ends exactly at the picture's
    // scaled bounds.
    engraver.styleAllElements (red, 0.0f);
    engraver.setSize (200, 200);

    const auto image = guitest::snapshot (engraver);
    guitest::writeSnapshot (image, "svg_scaled");

    // The 2:1 picture fills the width and sits in the middle: rows 50 to 150.
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 100), red);
    EXPECT_COLOUR_NEAR (image.getPixelAt (3, 53), red);
    EXPECT_COLOUR_NEAR (image.getPixelAt (196, 146), red);
    EXPECT_EQ (image.getPixelAt (100, 45).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 155).getAlpha(), 0);
}

TEST (SVGEngraverTest, EmbeddedPicturesParseWithTheirStructure)
{
    const struct
    {
        const char* resource;
        float width, height;
        std::vector<const char*> ids;
    } pictures[] = {
        { "LOGO_svg", 229.0f, 106.0f, { "vek" } },
        { "pcbico_svg", 64.0f, 65.0f, { "connectionIcon", "leftTrace", "rightTrace" } },
        { "settingstool_svg", 726.0f, 714.0f, {} },
        { "quadrature_envelope_svg", 600.0f, 260.0f, {} },
    };

    const auto annotation = juce::Colour (0xffd3d3d3);

    for (const auto& picture : pictures)
    {
        int size = 0;
        // getNamedResource writes the resource length into size.
        const auto* data = BinaryData::getNamedResource (picture.resource, size);
        ASSERT_NE (data, nullptr) << picture.resource;

        SVGEngraver engraver (juce::String::fromUTF8 (data, size));
        ASSERT_NE (engraver.getDocument(), nullptr) << picture.resource;
        EXPECT_FLOAT_EQ (engraver.svgWidth, picture.width) << picture.resource;
        EXPECT_FLOAT_EQ (engraver.svgHeight, picture.height) << picture.resource;

        for (const auto* id : picture.ids)
            EXPECT_NE (findById (*engraver.getDocument(), id), nullptr) << picture.resource << " " << id;

        // Restyled the way their users do, and drawn for a person to look at.
        const juce::String name (picture.resource);

        if (name == "LOGO_svg")
        {
            engraver.setGroupStroke ("vek", annotation);
            engraver.styleAllTextLabels (annotation, 48.0f, "Arial");
        }
        else if (name == "pcbico_svg")
        {
            engraver.strokeAllElements (juce::Colour (0xffa0a0a0));
            engraver.setGroupStroke ("leftTrace", juce::Colours::orange);
        }
        else if (name == "settingstool_svg")
        {
            engraver.strokeAllElements (juce::Colour (0xffa0a0a0));
        }
        else
        {
            engraver.styleAllElements (annotation, 5.0f);
            engraver.styleAllTextLabels (annotation, 32.0f, "Arial");
        }

        // Pictures wider than 300 are drawn at two thirds of their natural size and the rest at
        // double: 726 × 714 gives 484 × 476, and 229 × 106 gives 458 × 212.
        engraver.setSize ((int) picture.width * 2 / (picture.width > 300 ? 3 : 1),
                          (int) picture.height * 2 / (picture.width > 300 ? 3 : 1));
        auto image = juce::Image (juce::Image::ARGB, engraver.getWidth(), engraver.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff303030));
            engraver.paintEntireComponent (g, true);
        }
        guitest::writeSnapshot (image, "svg_" + name);

        int drawn = 0;

        // Samples every second pixel in both directions and counts those that differ from the grey
        // base; more than 50 means the restyled picture drew something visible.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                drawn += image.getPixelAt (x, y) != juce::Colour (0xff303030) ? 1 : 0;

        EXPECT_GT (drawn, 50) << picture.resource;
    }
}
} // namespace
