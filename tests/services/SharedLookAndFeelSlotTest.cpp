#include "services/SharedLookAndFeelSlot.h"

#include <gtest/gtest.h>

namespace
{
// Counts its own deletions, like a module look-and-feel the editor side defines.
struct CountingLookAndFeel : juce::LookAndFeel_V4
{
    explicit CountingLookAndFeel (int& deletions)
        : deleted (deletions)
    {
    }
    ~CountingLookAndFeel() override { ++deleted; }
    int& deleted;
};
} // namespace

TEST (SharedLookAndFeelSlot, OwnsWhatIsStoredAndDeletesItThroughTheLookAndFeelBase)
{
    int deletions = 0;
    {
        SharedLookAndFeelSlot<CountingLookAndFeel> slot;
        EXPECT_EQ (slot, nullptr);
        EXPECT_EQ (slot.getLookAndFeel(), nullptr);

        auto* first = new CountingLookAndFeel (deletions);
        slot = first;
        CountingLookAndFeel* read = slot;
        EXPECT_EQ (read, first);
        EXPECT_EQ (slot.getLookAndFeel(), static_cast<juce::LookAndFeel*> (first));

        slot = first; // the same object again: kept, not deleted
        EXPECT_EQ (deletions, 0);

        slot = new CountingLookAndFeel (deletions);
        EXPECT_EQ (deletions, 1) << "storing a new object deletes the one held";

        // A component takes the slot where it takes a look-and-feel pointer.
        juce::Component component;
        component.setLookAndFeel (slot);
        EXPECT_EQ (&component.getLookAndFeel(), slot.getLookAndFeel());
        component.setLookAndFeel (nullptr);

        slot.reset();
        EXPECT_EQ (deletions, 2);
        EXPECT_EQ (slot, nullptr);
        slot.reset(); // empty: nothing to delete
        EXPECT_EQ (deletions, 2);

        slot = new CountingLookAndFeel (deletions);
        slot = nullptr;
        EXPECT_EQ (deletions, 3);
        slot = new CountingLookAndFeel (deletions);
    }
    EXPECT_EQ (deletions, 4) << "a slot that goes deletes what it holds";
}
