/*
 * Tests three small parts of the preset bar: how the save button routes a right press, the yes/no
 * prompt's layout and callback order, and the frame that shows the explorer with rounded corners.
 * Events are delivered by calling the components' handlers directly, with no window on the
 * desktop. Filled is a one-colour component, so pixel samples can tell what the frame cuts away
 * from what it shows.
 */
#include "gui/presetbrowser/PresetBarCompanions.h"
#include "gui/controls/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Paints its whole area in one colour, so any pixel in a snapshot tells whether it lies inside
// this child or was cut away around it.
struct Filled final : juce::Component
{
    explicit Filled (juce::Colour c)
        : colour (c)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};
} // namespace

TEST (CustomSaveButton, ARightPressGoesToItsHandlerAndNeverClicks)
{
    CustomSaveButton button ("saveButton", juce::Colours::grey, juce::Colours::white, juce::Colours::black);
    button.setSize (30, 30);
    int rightClicks = 0, clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    button.onRightClick = [&rightClicks] { ++rightClicks; };
    // A right press reaches onRightClick only. The button stays in its normal state, so no press
    // is shown and onClick is not called.
    button.mouseDown (guitest::mouseEventAt (button, { 10, 10 }, guitest::rightButton));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
    EXPECT_EQ (clicks, 0);

    // A left press is left to the button.
    button.mouseDown (guitest::mouseEventAt (button, { 10, 10 }, guitest::leftButton));
    // A left press does not reach the right-click handler.
    EXPECT_EQ (rightClicks, 1);
}

TEST (PseudoModalYNPrompt, LaysOutQuestionYesAndNoFromLeftToRight)
{
    PseudoModalYNPrompt prompt ("path", {}, {});
    prompt.setSize (371, 31);

    EXPECT_EQ (prompt.questionLabel.getText(), "Are You Sure ?");
    // At 371 by 31 the label is 164 wide. A 5 px gap follows, then yes from 169 to 262, a 10 px
    // gap, and no from 272 to 366, leaving 5 px at the right. The buttons are 21 tall and inset 5
    // px from the top and bottom.
    EXPECT_EQ (prompt.questionLabel.getBounds(), juce::Rectangle<int> (0, 0, 164, 31));
    EXPECT_EQ (prompt.yesButton.getBounds(), juce::Rectangle<int> (169, 5, 93, 21));
    EXPECT_EQ (prompt.noButton.getBounds(), juce::Rectangle<int> (272, 5, 94, 21));
    EXPECT_EQ (prompt.yesButton.getButtonText(), "Yes");
    EXPECT_EQ (prompt.noButton.getButtonText(), "No");
}

TEST (PseudoModalYNPrompt, YesHandsOverThePayloadBeforeNoAndNoCallsOnlyNo)
{
    juce::StringArray calls;
    std::unique_ptr<PseudoModalYNPrompt> prompt;
    const auto make = [&]
    {
        prompt = std::make_unique<PseudoModalYNPrompt> (
            "/presets/User/Pad.noodle",
            [&calls] (juce::String payload) { calls.add ("yes " + payload); },
            [&]
            {
                calls.add ("no");
                // Because the no callback destroys the prompt, the yes path has to hand the
                // payload over first, or the payload would be read from a destroyed prompt.
                prompt.reset(); // the owner deletes the prompt from its callback
            });
    };

    make();
    prompt->yesButton.onClick();
    EXPECT_EQ (calls, juce::StringArray ({ "yes /presets/User/Pad.noodle", "no" }));
    // Yes ends by calling no, which here resets the owner's pointer.
    EXPECT_EQ (prompt, nullptr);

    calls.clear();
    make();
    prompt->noButton.onClick();
    EXPECT_EQ (calls, juce::StringArray ({ "no" }));
}

TEST (IntermediatePresetExplorer, ShowsTheExplorerFullSizeWithRoundedCorners)
{
    Filled window (juce::Colours::red);
    window.setSize (900, 600);
    Filled explorer (juce::Colours::green);

    {
        // The frame lives in its own block, so it is destroyed while the explorer it shows is
        // still alive.
        IntermediatePresetExplorer frame (explorer);
        window.addAndMakeVisible (frame);
        frame.setBounds (50, 50, 800, 500);
        EXPECT_EQ (explorer.getParentComponent(), &frame);
        EXPECT_EQ (explorer.getBounds(), juce::Rectangle<int> (0, 0, 800, 500));

        const auto image = guitest::snapshot (window);
        guitest::writeSnapshot (image, "explorer-frame");
        // The frame spans x 50 to 849 and y 50 to 549. At its outermost corner pixels the window's
        // red shows, because the rounding clips the green explorer there.
        EXPECT_COLOUR_NEAR (image.getPixelAt (50, 50), juce::Colours::red); // corner cut
        EXPECT_COLOUR_NEAR (image.getPixelAt (849, 549), juce::Colours::red); // corner cut
        EXPECT_COLOUR_NEAR (image.getPixelAt (60, 60), juce::Colours::green); // inside the curve
        EXPECT_COLOUR_NEAR (image.getPixelAt (450, 50), juce::Colours::green); // straight edge
        EXPECT_COLOUR_NEAR (image.getPixelAt (450, 300), juce::Colours::green);

        // At a display scale of 2 the frame is drawn from an image of twice its size.
        auto* cached = dynamic_cast<RoundedCornersCachedImage*> (frame.getCachedComponentImage());
        ASSERT_NE (cached, nullptr);
        // A snapshot at scale 2 makes the frame fill its cached image at 1600 by 1000, twice its
        // 800 by 500.
        window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f);
        EXPECT_EQ (cached->getImage().getWidth(), 1600);
        EXPECT_EQ (cached->getImage().getHeight(), 1000);

        // The frame is removed from the window before its destructor runs at the end of the block.
        window.removeChildComponent (&frame);
    }

    // The explorer outlives its frame and is left without a parent.
    EXPECT_EQ (explorer.getParentComponent(), nullptr);
}
