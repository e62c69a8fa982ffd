#include "gui/controls/ChoiceIndexComboBoxAttachment.h"
#include "support/NullProcessor.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// A choice parameter with a trailing placeholder that the box does not list, as the west-coast pole
// count and wavefolder tone have.
class ChoiceIndexComboBoxAttachmentTest : public ::testing::Test
{
protected:
    ChoiceIndexComboBoxAttachmentTest()
        : state (processor, &undoManager, "PARAMETERS", makeLayout())
    {
        box.addItem ("1P", 1);
        box.addItem ("2P", 2);
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { "POLES", 1 }, "Poles", juce::StringArray { "1P", "2P", "Dummy" }, 1));
        return layout;
    }

    juce::AudioParameterChoice& poles()
    {
        return dynamic_cast<juce::AudioParameterChoice&> (*state.getParameter ("POLES"));
    }

    void attach() { attachment = std::make_unique<ChoiceIndexComboBoxAttachment> (poles(), box, &undoManager); }

    vektest::NullProcessor processor;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
    juce::ComboBox box;
    // Declared after the box: the attachment lets go of the box before the box goes.
    std::unique_ptr<ChoiceIndexComboBoxAttachment> attachment;
};

TEST_F (ChoiceIndexComboBoxAttachmentTest, StoredChoiceShowsAsTheSameItem)
{
    struct Case
    {
        int stored;
        int expectedItemIndex;
    };

    // The default (choice 1) must show "2P"; the placeholder shows as no selection.
    for (const auto& c : { Case { 1, 1 }, Case { 0, 0 }, Case { 2, -1 } })
    {
        attachment.reset();
        poles() = c.stored;
        attach();
        EXPECT_EQ (box.getSelectedItemIndex(), c.expectedItemIndex) << "stored " << c.stored;
        EXPECT_EQ (poles().getIndex(), c.stored) << "showing a choice must not change it";
    }
}

TEST_F (ChoiceIndexComboBoxAttachmentTest, ChoosingAnItemStoresThatChoice)
{
    poles() = 0;
    attach();

    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (poles().getIndex(), 1);

    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (poles().getIndex(), 0);
}

TEST_F (ChoiceIndexComboBoxAttachmentTest, BoxFollowsLaterParameterChanges)
{
    // Changes made on the message thread reach the box at once.
    attach();
    poles().setValueNotifyingHost (poles().convertTo0to1 (0.0f));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    poles().setValueNotifyingHost (poles().convertTo0to1 (1.0f));
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
}
} // namespace
