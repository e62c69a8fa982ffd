/*
 * Checks two ways of supplying modulation source colours. The first is ThemeSourceColours, which
 * answers from the theme manager's current theme and uses the manager itself as its change
 * broadcaster. The second is ModulationSystem, which takes its output colours from whichever
 * SourceColourProvider it is built with and recolours when that provider broadcasts a change.
 */
#include "gui/lookandfeel/ThemeSourceColours.h"
#include "gui/lookandfeel/ThemeTestSupport.h"
#include "modulation/ModulationSystem.h"
#include "modulation/SourceColourProvider.h"

#include <gtest/gtest.h>

namespace
{
// A colour source of the editor side's making: a fixed list per source, changed on demand.
struct FixedColours final : SourceColourProvider
{
    std::vector<juce::Colour> getColoursForSource (const juce::String& baseId) const override
    {
        // Only "MLFO1" gets a list; every other id gets an empty one, so the system must fall back
        // to the colour the source was registered with.
        return baseId == "MLFO1" ? colours : std::vector<juce::Colour>();
    }
    juce::ChangeBroadcaster& getColourChangeBroadcaster() override { return changes; }

    // The test replaces this list before announcing a change, to see the outputs recolour.
    std::vector<juce::Colour> colours { juce::Colour (0xFF102030), juce::Colour (0xFF405060) };
    juce::ChangeBroadcaster changes;
};
} // namespace

TEST (ThemeSourceColours, AnswersTheCurrentThemesColoursForEachSource)
{
    themetest::TemporaryFolder folder;
    ThemeManager themes { folder.get(), [] { return juce::String(); } };
    ThemeSourceColours colours { themes };

    for (const auto* source : { "MLFO1", "MLFO2", "PIM2", "MPE", "DSLOPE1" })
    {
        SCOPED_TRACE (source);
        const auto expected = themes.getCurrentTheme().getModulationColorsForSource (source);
        // Guards against a vacuous match in which both sides are empty.
        EXPECT_FALSE (expected.empty());
        EXPECT_EQ (colours.getColoursForSource (source), expected);
    }
    // Pointer identity shows that listeners to the facade are listening to the manager itself. The
    // second check shows that forProcessThemes binds to the process-wide manager.
    EXPECT_EQ (&colours.getColourChangeBroadcaster(), static_cast<juce::ChangeBroadcaster*> (&themes));
    EXPECT_EQ (&ThemeSourceColours::forProcessThemes().getColourChangeBroadcaster(),
               static_cast<juce::ChangeBroadcaster*> (&ThemeManager::getInstance()));
}

// The facade knows colours only through the provider it is given: the provider's list colours the
// outputs, an empty list keeps the registered colour, and a change announcement recolours.
TEST (ThemeSourceColours, TheFacadeColoursItsOutputsThroughTheProviderItIsGiven)
{
    FixedColours provider;
    ModulationSystem system (provider);
    system.registerSource ({ "MLFO1", 3, true, "LFO 1", juce::Colours::red });
    system.registerSource ({ "OTHER", 1, true, "Other", juce::Colours::green });
    system.addVoiceContext (std::make_unique<VoiceModulationContext> ("voice_0", 0));
    system.initialize (nullptr);

    const auto& infos = system.getSourceInfos();
    EXPECT_EQ (infos.at ("MLFO1@0#0").colour, juce::Colour (0xFF102030));
    EXPECT_EQ (infos.at ("MLFO1@0#1").colour, juce::Colour (0xFF405060));
    // MLFO1 has three outputs but only two colours: output 2 takes 2 mod 2 = 0, which is the first
    // colour.
    EXPECT_EQ (infos.at ("MLFO1@0#2").colour, juce::Colour (0xFF102030)) << "the list repeats";
    EXPECT_EQ (infos.at ("OTHER@0#0").colour, juce::Colours::green);

    provider.colours = { juce::Colour (0xFFAABBCC) };
    // The message is synchronous, so the system has recoloured by the time the next line reads it,
    // without running the message loop. With a one-colour list, output 1 takes 1 mod 1 = 0, which
    // is the new colour.
    provider.changes.sendSynchronousChangeMessage();
    EXPECT_EQ (system.getSourceInfos().at ("MLFO1@0#1").colour, juce::Colour (0xFFAABBCC));
}
