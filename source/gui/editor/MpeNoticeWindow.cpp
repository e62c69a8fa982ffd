/*
 * Draws the MPE notice's alert box: a rounded outline and fill, an optional icon in a fixed column
 * left of the text, and then the text. The icon is a shape with its character cut out of it. The
 * window installs this look when it is built and removes it when it is destroyed.
 */
#include "gui/editor/MpeNoticeWindow.h"

namespace
{
// The width JUCE's alert window keeps free left of its text when it has an icon.
constexpr int iconColumnWidth = 80;

// Builds a triangle for warnings and a circle otherwise. It adds the glyph of '!' for warnings,
// 'i' for info and '?' for any other type, fitted to the same area.
juce::Path iconShape (juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    const auto warning = type == juce::MessageBoxIconType::WarningIcon;
    if (warning)
        icon.addTriangle (
            area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
    else
        icon.addEllipse (area);

    const auto character = warning ? '!' : type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
    juce::GlyphArrangement glyph;
    glyph.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold },
                         juce::String::charToString ((juce::juce_wchar) character),
                         area.getX(),
                         area.getY(),
                         area.getWidth(),
                         area.getHeight(),
                         juce::Justification::centred,
                         false);
    glyph.createPath (icon);
    // With even-odd filling, the glyph's outline cuts a hole through the triangle or circle
    // instead of being filled over.
    icon.setUsingNonZeroWinding (false);
    return icon;
}
} // namespace

void NoticeLookAndFeel::drawAlertBox (juce::Graphics& g,
                                      juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& /*textArea*/,
                                      juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    // The fill, drawn after the outline, is clipped to one pixel inside the window's edge.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto warning = type == juce::MessageBoxIconType::WarningIcon;
        g.setColour (warning ? juce::Colour (0x66ff2a00) : juce::Colour (0xff00b0b9).withAlpha (0.4f));
        g.fillPath (iconShape (type, iconArea()));
        // Shifts the text 80 pixels right only when an icon is drawn; with no icon the text starts
        // at the bounds' left edge.
        iconSpace = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text's top at 30 lines up with the icon's top in iconArea, and its height leaves room
    // for the buttons below.
    textLayout.draw (
        g,
        juce::Rectangle<int> (
            bounds.getX() + iconSpace, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20)
            .toFloat());
}

MpeNoticeWindow::MpeNoticeWindow (const juce::String& title,
                                  const juce::String& message,
                                  juce::MessageBoxIconType iconType)
    : juce::AlertWindow (title, message, iconType, nullptr)
{
    setLookAndFeel (&look);
}

// Clears the look-and-feel here, since the member it points to is destroyed only after this body
// runs.
MpeNoticeWindow::~MpeNoticeWindow() { setLookAndFeel (nullptr); }
