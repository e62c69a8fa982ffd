#include "presets/PresetOutline.h"
#include "presets/PresetFileIO.h"

#include <gtest/gtest.h>

namespace
{
const juce::StringArray wantedIds { "OSC", "FLT" };

// Everything of a document the browser's row reads: the root's attributes, and those of the wanted
// entries of its first PARAMETERS child (any letter case); "-" when the document is refused.
juce::String rowView (const juce::XmlElement* root)
{
    if (root == nullptr)
        return "-";

    // Lookups by name see the first of repeated attributes; their order does not matter.
    juce::StringArray names;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        names.addIfNotAlreadyThere (root->getAttributeName (i));
    names.sort (false);

    juce::String view = root->getTagName();
    for (const auto& name : names)
        view << " " << name << "=" << root->getStringAttribute (name);

    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("PARAMETERS"))
        {
            for (const auto& id : wantedIds)
                if (const auto* entry = child->getChildByAttribute ("id", id))
                    view << " | " << id << ":" << entry->getStringAttribute ("value") << ","
                         << entry->getStringAttribute ("extra", "none");
            break;
        }

    return view;
}
} // namespace

// The outline must read exactly as the full parse for every file the browser meets, refuse the same
// files, and take the fast way for the plain form that saved presets have.
TEST (PresetOutline, ReadsAsTheFullParseAndTakesThePlainFormItself)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool plain;
    };
    const Case cases[] = {
        { "saved preset",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESET presetName=\"Lead\" Author=\"Ann\" "
          "Protected=\"1\">\r\n"
          "  <PARAMETERS>\r\n    <PARAM id=\"A\" value=\"1\"/>\r\n    <PARAM id=\"OSC\" value=\"2\"/>\r\n"
          "    <PARAM id=\"FLT\" value=\"3\"/>\r\n  </PARAMETERS>\r\n  <MODULATION_SYSTEM>\r\n"
          "    <MODULATION_CONNECTIONS numConnections=\"0\"/>\r\n  </MODULATION_SYSTEM>\r\n</PRESET>\r\n",
          true },
        { "no declaration, single quotes, no gaps",
          "<P a='x'b=\"y\"><parameters><E id='OSC' value='7'/></parameters></P>",
          true },
        { "first of each id and attribute wins",
          "<P a=\"1\" a=\"2\"><PARAMETERS><E id=\"OSC\" value=\"1\" value=\"9\"/><E id=\"OSC\" value=\"2\"/>"
          "<E value=\"5\" id=\"FLT\" extra=\"e\"><X id=\"OSC\"/></E></PARAMETERS></P>",
          true },
        { "only the first PARAMETERS counts",
          "<P><MOD><PARAMETERS><E id=\"OSC\" value=\"8\"/></PARAMETERS></MOD><Parameters/>"
          "<PARAMETERS><E id=\"OSC\" value=\"1\"/></PARAMETERS></P>",
          true },
        { "Japanese name", "<P presetName=\"発振器さん\"><PARAMETERS/></P>", true },
        { "byte-order mark", "\xEF\xBB\xBF<P presetName=\"B\"/>", true },
        { "entity in a value", "<P presetName=\"Bass &amp; Lead\"><PARAMETERS/></P>", false },
        { "comment", "<!-- saved by hand --><P presetName=\"C\"><PARAMETERS/></P>", false },
        { "text content", "<P presetName=\"T\">words<PARAMETERS/></P>", false },
        { "end tag names another element", "<P><PARAMETERS></X></P>", false },
        { "content after the root", "<P presetName=\"A\"/><Q/>", false },
        { "cut off in the root's start tag", "<P presetName=\"Cut", false },
        { "cut off in a child", "<P><PARAMETERS><E id=\"OSC\"", false },
        { "cut off before the root's end tag", "<P><PARAMETERS/>", false },
        { "missing equals sign", "<P presetName \"x\"/>", false },
        { "not XML", "just some words", false },
        { "empty", "", false },
        { "latin-1 bytes", "<P presetName=\"Caf\xE9\"/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::string_view bytes (c.text);
        const auto outline = presetoutline::read (bytes, wantedIds);
        EXPECT_EQ (outline != nullptr, c.plain);

        juce::TemporaryFile temporary (".noodle");
        const auto& file = temporary.getFile();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()) || bytes.empty());

        const auto full = presetio::readDocument (file);
        const auto read = presetio::readOutline (file, wantedIds);
        EXPECT_EQ (rowView (read.get()), rowView (full.get()));
        if (outline != nullptr)
        {
            EXPECT_EQ (rowView (outline.get()), rowView (full.get()));
        }
    }
}

// A file nested far deeper than any preset, or holding a null byte, is left to the full reader.
TEST (PresetOutline, LeavesHostileShapesToTheFullReader)
{
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<A>";
    for (int i = 0; i < 100; ++i)
        deep += "</A>";
    EXPECT_EQ (presetoutline::read (deep, wantedIds), nullptr);

    const std::string withNull ("<P a=\"x\0y\"/>", 13);
    EXPECT_EQ (presetoutline::read (withNull, wantedIds), nullptr);
}
