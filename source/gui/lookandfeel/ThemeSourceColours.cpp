/*
 * Answers colour requests by reading the referenced manager's current theme on every call, so the
 * colours follow theme switches.
 */
#include "gui/lookandfeel/ThemeSourceColours.h"

ThemeSourceColours::ThemeSourceColours (ThemeManager& themeManager)
    : themes (themeManager)
{
}

ThemeSourceColours& ThemeSourceColours::forProcessThemes()
{
    static ThemeSourceColours colours { ThemeManager::getInstance() };
    return colours;
}

std::vector<juce::Colour> ThemeSourceColours::getColoursForSource (const juce::String& baseId) const
{
    return themes.getCurrentTheme().getModulationColorsForSource (baseId);
}
