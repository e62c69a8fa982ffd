#include "gui/panels/VoicesSelectGUI.h"

#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The strip on the real processor's parameters and shared data.
struct Strip
{
    Strip()
    {
        for (auto& flag : processor.sharedData.voiceActive)
            flag = false;
        strip = std::make_unique<VoicesSelectorGUI> (
            processor.parameters, processor.undoManager.get(), &processor.sharedData);
        strip->setBounds (0, 0, 40, 423);
    }

    juce::Colour idle() const
    {
        return strip->getLookAndFeel().findColour (CustomLookAndFeel::negativeSliderFillerTrackId);
    }
    juce::Colour sounding() const { return strip->getLookAndFeel().findColour (juce::Slider::trackColourId); }
    // The colour in the middle of a voice's round toggle as the strip draws it.
    juce::Colour shownColour (int voice)
    {
        const auto image = guitest::snapshot (*strip);
        const auto centre = strip
                                ->getLocalArea (&strip->getVoiceButton (voice).button,
                                                strip->getVoiceButton (voice).button.getLocalBounds())
                                .getCentre();
        return image.getPixelAt (centre.x, centre.y);
    }

    VEKAudioProcessor processor;
    std::unique_ptr<VoicesSelectorGUI> strip;
};
} // namespace

TEST (VoicesSelectGUI, LaysOutEightVoicesTheShuffleAndTheTitleDownTheStrip)
{
    Strip s;
    ASSERT_EQ ((int) s.strip->getTitleLabel().getFont().getHeight(), 12);
    const int cellTops[] = { 20, 56, 92, 128, 164, 200, 236, 272 };
    for (int voice = 0; voice < VoicesSelectorGUI::numVoices; ++voice)
        // Each toggle is its 26 px cell grown by its 6 px margins.
        EXPECT_EQ (s.strip->getVoiceButton (voice).getBounds(), juce::Rectangle<int> (-6, cellTops[voice] - 6, 52, 38))
            << voice;
    EXPECT_EQ (s.strip->getShuffleButton().getBounds(), juce::Rectangle<int> (-6, 312, 52, 79));
    EXPECT_EQ (s.strip->getTitleLabel().getBounds(), juce::Rectangle<int> (0, 385, 40, 18));
    EXPECT_EQ (s.strip->getTitleLabel().getText(), "Voices");

    // The round buttons are at most 20 px across, centred in their cells.
    const auto button = s.strip->getLocalArea (&s.strip->getVoiceButton (3).button,
                                               s.strip->getVoiceButton (3).button.getLocalBounds());
    EXPECT_LE (button.getWidth(), 20 + 2 * 6);
    EXPECT_NEAR (button.getCentreY(), 128 + 13, 1);

    guitest::writeSnapshot (guitest::snapshot (*s.strip), "voices-strip");
}

TEST (VoicesSelectGUI, TogglesFollowTheVoiceParametersAndTheirActivity)
{
    Strip s;
    auto* voice2 = s.processor.parameters.getParameter (VOICES_ENABLED + "2");
    auto* shuffle = s.processor.parameters.getParameter (VOICES_SELECTOR_SHUFFLE);
    ASSERT_NE (voice2, nullptr);
    ASSERT_NE (shuffle, nullptr);

    voice2->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (vistest::pumpUntil ([&] { return s.strip->getVoiceButton (2).button.getToggleState(); }));
    EXPECT_EQ (s.strip->getShuffleButton().button.getToggleState(), shuffle->getValue() > 0.5f);

    // On and idle: the idle colour; once the voice sounds, the sounding colour within a tick.
    EXPECT_TRUE (guitest::coloursMatch (s.shownColour (2), s.idle(), 12)) << s.shownColour (2).toString();
    s.processor.sharedData.voiceActive[2] = true;
    EXPECT_TRUE (vistest::pumpUntil ([&] { return guitest::coloursMatch (s.shownColour (2), s.sounding(), 12); }))
        << s.shownColour (2).toString();
    s.processor.sharedData.voiceActive[2] = false;
    EXPECT_TRUE (vistest::pumpUntil ([&] { return guitest::coloursMatch (s.shownColour (2), s.idle(), 12); }));

    // Off: dark whatever the voice does.
    voice2->setValueNotifyingHost (0.0f);
    s.processor.sharedData.voiceActive[2] = true;
    EXPECT_TRUE (vistest::pumpUntil ([&] { return !s.strip->getVoiceButton (2).button.getToggleState(); }));
    s.strip->timerCallback(); // a tick that sees the voice sounding
    EXPECT_TRUE (guitest::coloursMatch (s.shownColour (2), s.idle().darker (0.7f), 12)) << s.shownColour (2).toString();
}

TEST (VoicesSelectGUI, ShuffleIconIsOurOwnCrossingArrows)
{
    const auto icon = VoicesSelectorGUI::shuffleIconPath();
    ASSERT_FALSE (icon.isEmpty());
    const auto box = icon.getBounds();
    EXPECT_NEAR (box.getWidth(), 19.5f, 1.5f);
    EXPECT_NEAR (box.getHeight(), 18.0f, 1.5f);
    // The two lanes cross in the middle.
    EXPECT_TRUE (icon.contains (box.getCentre()));
}
