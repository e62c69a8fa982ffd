#include "services/SafeParsing.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }
} // namespace

TEST (SafeParsing, JsonDepthCountsOnlyBracketsOutsideQuotedText)
{
    struct Case
    {
        juce::String text;
        int limit;
        bool deeper;
    };
    const Case cases[] = {
        { "{ \"a\": [1, [2]] }", 3, false },
        { "{ \"a\": [1, [2]] }", 2, true },
        { "[\"[[[[\", '{{{{']", 1, false }, // brackets inside either kind of quotes do not count
        { "[\"escaped \\\" [[[[\"]", 1, false }, // an escaped quote does not end the text
        { "[[[] [] []]]", 3, false }, // closing brackets give the depth back
        { "[\"unterminated [[[[", 1, false }, // the reader stops at an open string as well
        { repeated ("[", 5000), 1000, true },
        { repeated ("{\"k\":", 1001) + "1" + repeated ("}", 1001), 1000, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (safeparse::jsonNestsDeeperThan (c.text, c.limit), c.deeper) << c.text.substring (0, 60);
}

TEST (SafeParsing, TooDeepTextParsesToNothingAndOrdinaryTextAsJuceDoes)
{
    EXPECT_TRUE (safeparse::parseJson (repeated ("[", 100000)).isVoid());
    EXPECT_EQ (safeparse::parseXml (repeated ("<a>", 100000)), nullptr);

    const auto json = safeparse::parseJson ("{ \"modes\": [ { \"name\": \"x\" } ] }");
    EXPECT_EQ (json["modes"][0]["name"].toString(), "x");

    const auto xml = safeparse::parseXml ("<Config><Key value=\"1\"/></Config>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Key")->getIntAttribute ("value"), 1);
}
