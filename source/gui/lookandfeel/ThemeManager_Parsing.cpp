/*
 * Builds one ThemeData from a parsed theme file and fills its gaps from parent themes.
 * parseThemeFromXML first loads the file's ColorDefinitions into the shared colorDefinitions
 * member. It then reads the fonts, the default module, each named module section and the various
 * colour lists, all of which resolve colour text against those definitions, so the definitions
 * must be read first. Section elements are found ignoring letter case, while setting tags must
 * match exactly. mergeInheritedValues runs later, from loadThemes, and copies only what the theme
 * lacks from parents already stored in themes.
 */
#include "gui/lookandfeel/ThemeManager.h"

#include "gui/lookandfeel/ThemeKeys.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// Returned for an @ reference that has no name or names nothing the current file defines.
const juce::Colour missingReferenceColour { 0xFFFF00FF };

// Module elements in the order they are read; each fills the entry named as written here,
// whatever the letter case in the file.
constexpr std::array<const char*, 17> moduleElementNames {
    "VPS",
    "Ladder",
    "VCA",
    "Out",
    "VoiceSelector",
    "PIM2",
    "DualSlope",
    "LFO",
    "MPEInput",
    "VEKsc",
    "XpanderFilter",
    "WestCoastFilter",
    "Spacer",
    "MenuBar",
    "PresetManagerUI",
    "PresetExplorer",
    "Settings",
};

// Only the first matching element counts; a second Colors block in the same section, for example,
// is never read.
const juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tagName)
{
    for (const auto* child : parent.getChildIterator())
        if (!child->isTextElement() && child->getTagName().equalsIgnoreCase (tagName))
            return child;

    return nullptr;
}

template <typename Visitor>
void forEachChildElement (const juce::XmlElement& parent, Visitor&& visit)
{
    for (const auto* child : parent.getChildIterator())
        if (!child->isTextElement())
            visit (*child);
}

// Unlike firstChildIgnoringCase, this compares exactly, so a <Def> or <Color> child is skipped.
template <typename Visitor>
void forEachChildTagged (const juce::XmlElement& parent, const juce::String& exactTagName, Visitor&& visit)
{
    forEachChildElement (parent,
                         [&] (const juce::XmlElement& child)
                         {
                             if (child.getTagName() == exactTagName)
                                 visit (child);
                         });
}

// A number the file cannot give as a finite float (text like "inf", or beyond the float range)
// reads as 0, like text without a number: knob geometry and gradients must stay drawable.
float readNumber (const juce::XmlElement& element, const juce::String& attributeName, float fallback)
{
    // A missing attribute gives the fallback, but a present one never does: size="big" or
    // size="1e40" on a font reads as 0, not 14.
    if (!element.hasAttribute (attributeName))
        return fallback;

    const auto value = static_cast<float> (element.getStringAttribute (attributeName).getDoubleValue());
    return std::isfinite (value) ? value : 0.0f;
}

// Leading white space, an optional sign, then digits; no digits gives 0. Saturates instead of
// overflowing on absurdly long numbers.
int readInteger (const juce::String& text)
{
    // Example: " -42px" gives -42. The magnitude is capped at INT_MAX + 1 while digits accumulate,
    // so the int64 never overflows, and that cap still lets "-2147483648" reach INT_MIN exactly,
    // while "99999999999" saturates at 2147483647.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    int64_t magnitude = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        magnitude = std::min<int64_t> (magnitude * 10 + (*p - '0'), int64_t { std::numeric_limits<int>::max() } + 1);

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (
        std::clamp<int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Every hexadecimal digit in order, the last eight of them as AARRGGBB; a "#" with six digits is opaque.
juce::Colour readHexColour (const juce::String& text)
{
    juce::uint32 argb = 0;

    // Non-hex characters are skipped, and each digit shifts the older ones left, so only the last
    // eight survive in the 32 bits. Examples: "80FF8800" gives alpha 0x80; "0xFF112233" keeps
    // FF112233 because the leading 0 is shifted out; "FF8800" without a # has alpha 0 and is fully
    // transparent.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit >= 0)
            argb = (argb << 4) | static_cast<juce::uint32> (digit);
    }

    // Requires exactly seven characters, so "#80FF8800" keeps its own alpha.
    if (text.startsWithChar ('#') && text.length() == 7)
        argb |= 0xFF000000u;

    return juce::Colour (argb);
}

// Maps an opacity fraction to 0 to 255, clamping input outside that range and treating NaN as 0.
// Example: 0.5 gives 127.5, which rounds to 128.
juce::uint8 alphaFromFraction (double fraction)
{
    if (std::isnan (fraction) || fraction <= 0.0)
        return 0;
    if (fraction >= 1.0)
        return 0xFF;

    // Halves go to the even neighbour, as the default rounding mode does.
    return static_cast<juce::uint8> (std::nearbyint (fraction * 255.0));
}

// Accepts only these exact lower-case words: "Bold" or "bold italic" give plain.
int fontStyleFromText (const juce::String& text)
{
    if (text == "bold")
        return juce::Font::bold;
    if (text == "italic")
        return juce::Font::italic;
    if (text == "bold-italic")
        return juce::Font::bold | juce::Font::italic;
    return juce::Font::plain;
}

} // namespace

juce::Colour ThemeManager::resolveColorValue (const juce::String& colorText) const
{
    // Text that does not start with @ is a literal hex colour. Otherwise, "@accent, 0.5" splits at
    // commas into accent and 0.5, looks accent up in this file's definitions, and replaces its
    // alpha with 128; "@accent" alone keeps the defined alpha.
    const auto text = colorText.trim();

    if (!text.startsWithChar ('@'))
        return readHexColour (text);

    juce::StringArray pieces;
    pieces.addTokens (text.substring (1), ",", "\"");
    pieces.trim();
    pieces.removeEmptyStrings (true);

    if (pieces.isEmpty())
        return missingReferenceColour;

    const auto definition = colorDefinitions.find (pieces[0]);
    if (definition == colorDefinitions.end())
        return missingReferenceColour;

    if (pieces.size() < 2)
        return definition->second;

    // withAlpha sets the alpha rather than scaling it, and a second piece that is not a number
    // reads as 0, making the colour fully transparent.
    return definition->second.withAlpha (alphaFromFraction (pieces[1].getDoubleValue()));
}

int ThemeManager::colorNameToId (const juce::String& key) const { return themekeys::colourIdForKey (key); }

int ThemeManager::floatNameToId (const juce::String& key) const { return themekeys::floatIdForKey (key); }

ThemeData ThemeManager::parseThemeFromXML (const juce::XmlElement& root)
{
    ThemeData theme;
    theme.name = root.getStringAttribute ("name");
    // Hidden themes still load and can serve as parents, but getThemeNames and setCurrentTheme
    // leave them out.
    theme.isBuiltIn = false;
    theme.hidden = root.getBoolAttribute ("hidden", false);

    // Both commas and spaces separate names here, so "Base, Extra" and "Base Extra" each give Base
    // and Extra; mergeInheritedValues walks this list.
    theme.inheritsFrom.addTokens (root.getStringAttribute ("inheritsFrom"), ", ", "");
    theme.inheritsFrom.removeEmptyStrings (true);

    // Order matters: every later reader resolves @ references through colorDefinitions, which this
    // call replaces for the current file.
    readColorDefinitions (root);
    readFonts (root, theme);
    readDefaultModule (root, theme);
    readModuleElements (root, theme);
    readVariousColors (root, theme);
    return theme;
}

// Definitions belong to the file being parsed: a file never sees those of the themes it inherits from.
void ThemeManager::readColorDefinitions (const juce::XmlElement& root)
{
    // Cleared even when the file has no ColorDefinitions, so every @ reference in such a file
    // resolves to missingReferenceColour.
    colorDefinitions.clear();

    const auto* definitions = firstChildIgnoringCase (root, "ColorDefinitions");
    if (definitions == nullptr)
        return;

    forEachChildTagged (*definitions,
                        "def",
                        [this] (const juce::XmlElement& definition)
                        {
                            const auto name = definition.getStringAttribute ("name");
                            const auto value = definition.getStringAttribute ("value");

                            // Entries with an empty name or value are skipped, and a repeated name
                            // keeps the last value.
                            if (name.isNotEmpty() && value.isNotEmpty())
                                colorDefinitions[name] = readHexColour (value);
                        });
}

void ThemeManager::readFonts (const juce::XmlElement& root, ThemeData& theme) const
{
    const auto* fonts = firstChildIgnoringCase (root, "Fonts");
    if (fonts == nullptr)
        return;

    forEachChildTagged (*fonts,
                        "font",
                        [&theme] (const juce::XmlElement& font)
                        {
                            ThemeData::FontData data;
                            // Missing attributes give family "default", size 14 and plain style,
                            // and a repeated key keeps the last entry.
                            data.family = font.getStringAttribute ("family", "default");
                            data.size = readNumber (font, "size", 14.0f);
                            data.style = fontStyleFromText (font.getStringAttribute ("style"));
                            theme.fonts[font.getStringAttribute ("key")] = data;
                        });
}

void ThemeManager::readDefaultModule (const juce::XmlElement& root, ThemeData& theme) const
{
    const auto* defaultModule = firstChildIgnoringCase (root, "defaultModule");
    if (defaultModule == nullptr)
        return;

    // The default module's colours and float values go into the theme-wide maps, while its
    // gradient goes into the "default" module entry.
    if (const auto* colors = firstChildIgnoringCase (*defaultModule, "Colors"))
        readColors (*colors, theme.colors);

    if (const auto* floatValues = firstChildIgnoringCase (*defaultModule, "FloatValues"))
        readFloatValues (*floatValues, theme.floatValues);

    if (const auto* gradient = firstChildIgnoringCase (*defaultModule, "BackgroundGradient"))
        theme.modules["default"].backgroundGradient = readGradient (*gradient);

    // lockStyle is 1 unless Other/lockStyle carries a value, which readInteger parses: "2" gives 2
    // and "abc" gives 0.
    theme.lockStyle = 1;
    if (const auto* other = firstChildIgnoringCase (*defaultModule, "Other"))
        if (const auto* lockStyle = firstChildIgnoringCase (*other, "lockStyle");
            lockStyle != nullptr && lockStyle->hasAttribute ("value"))
            theme.lockStyle = readInteger (lockStyle->getStringAttribute ("value"));
}

void ThemeManager::readModuleElements (const juce::XmlElement& root, ThemeData& theme) const
{
    if (const auto* systemDefault = firstChildIgnoringCase (root, "defaultSystemGUI"))
        readModuleSection (*systemDefault, theme.modules["defaultSystemGUI"]);

    // A module entry is created only when its element exists, under the spelling in
    // moduleElementNames, so <ladder> fills "Ladder".
    for (const auto* moduleName : moduleElementNames)
        if (const auto* element = firstChildIgnoringCase (root, moduleName))
            readModuleSection (*element, theme.modules[moduleName]);
}

void ThemeManager::readModuleSection (const juce::XmlElement& element, ModuleThemeData& entry) const
{
    if (const auto* colors = firstChildIgnoringCase (element, "Colors"))
        readColors (*colors, entry.colors);

    if (const auto* floatValues = firstChildIgnoringCase (element, "FloatValues"))
        readFloatValues (*floatValues, entry.floatValues);

    if (const auto* gradient = firstChildIgnoringCase (element, "BackgroundGradient"))
        entry.backgroundGradient = readGradient (*gradient);
}

void ThemeManager::readColors (const juce::XmlElement& section, std::map<int, juce::Colour>& colors) const
{
    forEachChildElement (section,
                         [&] (const juce::XmlElement& setting)
                         {
                             // Tag names are looked up in themekeys; unknown tags are skipped, and
                             // a repeated tag overwrites the earlier value.
                             if (const auto id = colorNameToId (setting.getTagName()); id >= 0)
                                 colors[id] = resolveColorValue (setting.getStringAttribute ("value"));
                         });
}

void ThemeManager::readFloatValues (const juce::XmlElement& section, std::map<int, float>& floatValues) const
{
    forEachChildElement (section,
                         [&] (const juce::XmlElement& setting)
                         {
                             if (const auto id = floatNameToId (setting.getTagName()); id >= 0)
                                 floatValues[id] = readNumber (setting, "value", 0.0f);
                         });
}

ModuleThemeData::GradientData ThemeManager::readGradient (const juce::XmlElement& element) const
{
    ModuleThemeData::GradientData gradient;
    gradient.gradientEnable = element.getBoolAttribute ("gradientEnable", false);
    gradient.color1 = resolveColorValue (element.getStringAttribute ("color1"));
    gradient.color2 = resolveColorValue (element.getStringAttribute ("color2"));
    gradient.x1 = readNumber (element, "x1", 0.0f);
    gradient.y1 = readNumber (element, "y1", 0.0f);
    gradient.x2 = readNumber (element, "x2", 0.0f);
    gradient.y2 = readNumber (element, "y2", 0.0f);
    gradient.isRadial = element.getBoolAttribute ("isRadial", false);
    // Marks the gradient as given even when every attribute is missing, which stops
    // mergeInheritedValues from taking the parent's gradient for this entry.
    gradient.isPresent = true;
    return gradient;
}

void ThemeManager::readVariousColors (const juce::XmlElement& root, ThemeData& theme) const
{
    const auto* various = firstChildIgnoringCase (root, "VariousColors");
    if (various == nullptr)
        return;

    // Appends to the theme's own lists in document order; mergeInheritedValues copies a parent's
    // list only while the theme's list is still empty.
    const auto appendColours = [this] (const juce::XmlElement* list, juce::Array<juce::Colour>& colours)
    {
        if (list != nullptr)
            forEachChildTagged (*list,
                                "color",
                                [&] (const juce::XmlElement& colour)
                                { colours.add (resolveColorValue (colour.getStringAttribute ("value"))); });
    };

    appendColours (firstChildIgnoringCase (*various, "modulationOutputColors"), theme.modulationOutputColors);
    appendColours (firstChildIgnoringCase (*various, "texturePadColors"), theme.texturePadColors);

    if (const auto* background = firstChildIgnoringCase (*various, "selectorRowBackground"))
        theme.selectorRowBackground = resolveColorValue (background->getStringAttribute ("value"));
}

void ThemeManager::mergeInheritedValues (ThemeData& theme) const
{
    // The last parent listed is merged first, so it wins over the parents before it; the theme's
    // own values are never replaced.
    for (int index = theme.inheritsFrom.size(); --index >= 0;)
    {
        // A listed name that has no loaded theme is skipped.
        const auto parentEntry = themes.find (theme.inheritsFrom[index]);
        if (parentEntry == themes.end())
            continue;

        const auto& parent = parentEntry->second;
        // std::map::insert never overwrites an existing key, which is how the theme's own values
        // win. Example: with inheritsFrom "A, B" and both parents setting colour id X, B is merged
        // first and inserts X, so A's X is ignored. Parents already carry their own parents'
        // values, so grandparent values arrive too.
        theme.colors.insert (parent.colors.begin(), parent.colors.end());
        theme.floatValues.insert (parent.floatValues.begin(), parent.floatValues.end());
        theme.fonts.insert (parent.fonts.begin(), parent.fonts.end());

        for (const auto& [entryName, parentModule] : parent.modules)
        {
            // Creates any module entry the theme lacks, so every module a parent defines also
            // exists in the child.
            auto& module = theme.modules[entryName];
            module.colors.insert (parentModule.colors.begin(), parentModule.colors.end());
            module.floatValues.insert (parentModule.floatValues.begin(), parentModule.floatValues.end());

            if (!module.backgroundGradient.isPresent && parentModule.backgroundGradient.isPresent)
                module.backgroundGradient = parentModule.backgroundGradient;
        }

        // Whole lists are taken, never merged item by item: the first parent in merge order with a
        // non-empty list supplies it.
        if (theme.modulationOutputColors.isEmpty())
            theme.modulationOutputColors = parent.modulationOutputColors;

        if (theme.texturePadColors.isEmpty())
            theme.texturePadColors = parent.texturePadColors;
    }
}
