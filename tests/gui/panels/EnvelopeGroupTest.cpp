/*
 * Checks an envelope group built from a prefix, a caption and an alignment against a shared test
 * parameter tree. It covers which parameters its seven controls bind and in what order, how its
 * edits join the undo history, and how locking reaches only its own parameters. It also covers
 * where the grid puts each control and how the layout survives sizes below its margins. Each test
 * builds a fresh group through make, which ties the group to the fixture's tree state and shared
 * data and sizes it before any bounds are read.
 */
#include "gui/panels/EnvelopeGroup.h"

#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/SynthParameterTree.h"
#include "parameters/LockableParameters.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
class EnvelopeGroupTest : public ::testing::Test
{
protected:
    // Binds the group to the DSLOPE1_ENV2_ parameters; the default 197 × 335 is the size the grid
    // numbers in the layout test are worked out for, and setSize runs the layout so bounds are
    // ready on return.
    std::unique_ptr<EnvelopeGroup> make (EnvelopeConfig::Alignment alignment, int width = 197, int height = 335)
    {
        auto group = std::make_unique<EnvelopeGroup> (
            EnvelopeConfig ("DSLOPE1_ENV2_", "Env2", alignment), tree.state, &tree.sharedData);
        group->setSize (width, height);
        return group;
    }

    // Holds the state, shared data and undo manager that every group from make points into; each
    // group is a local of its test and so is destroyed before this tree.
    guitest::SynthParameterTree tree;
};
} // namespace

TEST_F (EnvelopeGroupTest, BindsItsSevenControlsByPrefixAndListsThemInOrder)
{
    const auto group = make (EnvelopeConfig::Left);

    // The order of this list is the order getAllParameterControls must return, with the two
    // toggles after the five sliders.
    const juce::StringArray expected { DSLOPE1_ENV2_ATTACK, DSLOPE1_ENV2_HOLD, DSLOPE1_ENV2_RELEASE, DSLOPE1_ENV2_LEVEL,
                                       DSLOPE1_ENV2_CURVE,  DSLOPE1_ENV2_LOOP, DSLOPE1_ENV2_MODE };
    const auto controls = group->getAllParameterControls();
    // Asserting the count first keeps the loop from indexing past either list.
    ASSERT_EQ (controls.size(), 7u);
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ (controls[i]->getParameterID(), expected[(int) i]);

    EXPECT_EQ (group->loopButton.caption.getText(), "Loop");
    EXPECT_EQ (group->modeButton.caption.getText(), "Hold");
    EXPECT_EQ (group->attackSlider.slider.getTextValueSuffix(), "s");
    EXPECT_EQ (group->releaseSlider.slider.getTextValueSuffix(), "s");
    EXPECT_EQ (group->levelSlider.slider.detents.size(), 1u);
    EXPECT_FLOAT_EQ (group->curveSlider.maximumKnobDiameter, 65.0f);
    EXPECT_FALSE (group->isOpaque());

    // Changes made through the group start no undo step of their own: they join whatever step is open.
    tree.undoManager.beginNewTransaction ("Before");
    // Touches an ENV1 parameter, outside this group, so a step named "Before" exists before the
    // group's toggles change anything.
    tree.set (DSLOPE1_ENV1_ATTACK, 3.0f);
    // Commits the pending change so the count taken next already includes it.
    tree.flushToUndo();
    const auto steps = tree.undoManager.getUndoDescriptions().size();
    // Flipping the current state, rather than setting a fixed one, guarantees a real change
    // whatever the default is; the synchronous notification makes the write happen before the next
    // flush.
    group->loopButton.button.setToggleState (!group->loopButton.button.getToggleState(), juce::sendNotificationSync);
    group->modeButton.button.setToggleState (!group->modeButton.button.getToggleState(), juce::sendNotificationSync);
    tree.flushToUndo();
    // An unchanged count together with the newest description still being "Before" means both
    // toggle edits were merged into that step.
    EXPECT_EQ (tree.undoManager.getUndoDescriptions().size(), steps);
    EXPECT_EQ (tree.undoManager.getUndoDescription(), "Before");

    // Locking the group locks exactly its parameters.
    group->setAllParametersLocked (true);
    EXPECT_TRUE (group->areAllParametersLocked());
    // The reference dynamic_cast throws if the parameter is not lockable, which fails the test
    // instead of reading a wrong type.
    EXPECT_TRUE (dynamic_cast<LockableRangeAudioParameter&> (tree[DSLOPE1_ENV2_MODE]).isUserLocked());
    EXPECT_FALSE (dynamic_cast<LockableRangeAudioParameter&> (tree[DSLOPE1_ENV1_MODE]).isUserLocked());
    group->setAllParametersLocked (false);
}

TEST_F (EnvelopeGroupTest, RightAlignmentMirrorsTheLowerRowsOnly)
{
    const auto left = make (EnvelopeConfig::Left);
    const auto right = make (EnvelopeConfig::Right);

    // Pointers to members let one loop compare the same control in both groups; these four, plus
    // the mode toggle below, must not move.
    for (auto member : { &EnvelopeGroup::attackSlider,
                         &EnvelopeGroup::holdSlider,
                         &EnvelopeGroup::releaseSlider,
                         &EnvelopeGroup::curveSlider })
        EXPECT_EQ (((*left).*member).getBounds(), ((*right).*member).getBounds());
    EXPECT_EQ (left->modeButton.getBounds(), right->modeButton.getBounds());

    // Level and loop move from the first column to the third.
    const auto mirrored = [] (const juce::Component& l, const juce::Component& r)
    { return l.getY() == r.getY() && l.getX() < 30 && r.getX() > 110; };
    // With the default width each column is about 61.67 wide, so an x under 30 can only be the
    // first column and an x over 110 only the third.
    EXPECT_TRUE (mirrored (left->levelSlider, right->levelSlider));
    EXPECT_TRUE (mirrored (left->loopButton, right->loopButton));
}

TEST_F (EnvelopeGroupTest, TopKnobsReachIntoTheRowBelowAndTheModeToggleSitsHigher)
{
    const auto group = make (EnvelopeConfig::Left);

    // Grid: 185 × 323 inside the margins, three columns of 61.67 and rows of 105 with 4 px gaps. Each
    // control is its cell less the item margins, widened by its own margins (6 for knobs, 10 for toggles).
    const auto& attack = group->attackSlider;
    const auto& hold = group->holdSlider;
    const auto& release = group->releaseSlider;
    // Hold sits in the top row: its cell top of 6 less its knob margin of 6 puts it at 0.
    EXPECT_EQ (hold.getY(), 6 - 6);
    // Hold stays inside the first row: 6 for the margin, 105 for the row, less the 2 px item
    // margin, plus 6 for the knob margin.
    EXPECT_NEAR (hold.getBottom(), 6 + 105 - 2 + 6, 1);
    // Attack ends 30.5 px inside the second row, and release (next lines) ends at the same place
    // but starts 2 px lower.
    EXPECT_NEAR (attack.getBottom(), 6 + 105 + 30.5 + 6, 1);
    EXPECT_NEAR (release.getBottom(), attack.getBottom(), 1);
    EXPECT_EQ (release.getY(), attack.getY() + 2);
    // Attack's left edge: margin 6 plus item margin 2, less its own knob margin of 6, giving 2.
    EXPECT_NEAR (attack.getX(), 6 + 2 - 6, 1);

    EXPECT_EQ (group->modeButton.getY(), group->loopButton.getY() - 10);
    EXPECT_EQ (group->modeButton.getHeight(), group->loopButton.getHeight());
    // The third row starts at 6 + 2 × (105 + 4) = 224; adding the 2 px item margin and subtracting
    // the 10 px toggle margin gives 216.
    EXPECT_NEAR (group->loopButton.getY(), 6 + 2 * 109 + 2 - 10, 1);
}

TEST_F (EnvelopeGroupTest, StaysValidWhenSmallerThanItsMargins)
{
    // Covers an empty group, one just under the 12 px the two margins take on each axis, and one
    // that is wide but too short.
    for (const auto size : { juce::Point<int> { 0, 0 }, juce::Point<int> { 11, 11 }, juce::Point<int> { 30, 5 } })
    {
        const auto group = make (EnvelopeConfig::Right, size.x, size.y);
        for (auto* control : group->getAllParameterControls())
        {
            // The controls are reached through their parameter interface, so the cast is needed to
            // read bounds; the assert stops the loop on any control that is not a component.
            const auto* component = dynamic_cast<juce::Component*> (control);
            ASSERT_NE (component, nullptr);
            EXPECT_GE (component->getWidth(), 0);
            EXPECT_GE (component->getHeight(), 0);
        }
    }
}
