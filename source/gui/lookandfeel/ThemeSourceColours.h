#pragma once

#include "gui/lookandfeel/ThemeManager.h"
#include "modulation/SourceColourProvider.h"

// The modulation sources' output colours as the current theme of a theme manager gives them; a theme
// change of that manager is the colour change the modulation facade listens to.
class ThemeSourceColours final : public SourceColourProvider
{
public:
    explicit ThemeSourceColours (ThemeManager& themeManager);

    // Over the process-wide theme manager; lives as long as that manager.
    static ThemeSourceColours& forProcessThemes();

    std::vector<juce::Colour> getColoursForSource (const juce::String& baseId) const override;
    juce::ChangeBroadcaster& getColourChangeBroadcaster() override { return themes; }

private:
    ThemeManager& themes;
};
