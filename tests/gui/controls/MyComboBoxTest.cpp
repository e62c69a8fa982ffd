/*
 * Tests for MyComboBox as set up by defaultConfigPatchUpUTF8ComboBox. The fixture binds a box, its
 * caption label and a ComboBoxParameterAttachment to the MODE choice parameter of a test parameter
 * set, with an undo manager. Tests check the items and layout the set-up leaves, that box and
 * parameter follow each other, and how values are truncated and clamped. They also cover
 * randomizing, locking and the right-click popup with its Randomize and Lock rows. Menus are found
 * on the desktop with openMenuOnDesktop() and driven through chooseRow().
 */
#include "gui/controls/MyComboBox.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// The one CustomPopupMenu on the desktop, or null.
CustomPopupMenu* openMenuOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();

    // Desktop components are scanned in order; a menu that is dismissed but still on the desktop
    // is skipped.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = dynamic_cast<CustomPopupMenu*> (desktop.getComponent (i));
            menu != nullptr && !menu->isDismissed())
            return menu;

    return nullptr;
}

void chooseRow (CustomPopupMenu& menu, const juce::String& text)
{
    // Presses every row whose text matches, 30 pixels in and 11 below the row's top; if no row
    // matches, nothing is pressed.
    for (int row = 0; row < menu.getNumItems(); ++row)
        if (menu.getItem (row).text == text)
            menu.mouseDown (
                guitest::mouseEventAt (menu, { 30.0f, (float) menu.getRowTop (row) + 11.0f }, guitest::leftButton));
}

class MyComboBoxTest : public ::testing::Test
{
protected:
    MyComboBoxTest()
    {
        parent.setSize (400, 200);
        parent.addAndMakeVisible (box);
        box.setTopLeftPosition (50, 80);
        // Four texts go in, but the last is dropped, as the first test's three items show; the
        // item shown is the parameter's current choice.
        box.defaultConfigPatchUpUTF8ComboBox ({ "One", "Two", "Three", "Dummy" },
                                              caption,
                                              attachment,
                                              parent,
                                              "MODE",
                                              parameters.state,
                                              &parameters.undoManager);
    }

    void TearDown() override
    {
        // Closes any menu a test left open and handles every message posted until then, so none of
        // it reaches the next test's objects.
        CustomPopupMenu::dismissAllOpenMenus();
        guitest::handlePostedMessages();
    }

    void rightClick()
    {
        // A right press and release at a point inside the box is what opens its menu.
        const juce::Point<float> inside (20.0f, 20.0f);
        box.mouseDown (guitest::mouseEventAt (box, inside, guitest::rightButton));
        box.mouseUp (guitest::mouseEventAt (box, inside, guitest::rightButton));
    }

    guitest::ControlParameters parameters;
    juce::Component parent;
    juce::Label caption;
    MyComboBox box;
    // Declared after the box: the attachment lets go of the box before the box goes.
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;
};

TEST_F (MyComboBoxTest, SetUpDropsThePlaceholderAndShowsTheParameter)
{
    // The three kept items have ids 1 to 3.
    ASSERT_EQ (box.getNumItems(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (box.getItemId (i), i + 1);

    EXPECT_EQ (box.getItemText (2), "Three");
    // The set-up sizes the box to 130 by 45 and keeps the top-left position it was given.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (50, 80, 130, 45));
    EXPECT_EQ (box.getText(), "Three") << "the parameter's choice, not item 2";
    EXPECT_EQ (box.getValueAsText(), "Three");
    // The current value is the selected index, 2 for the third item.
    EXPECT_EQ (box.getCurrentValue(), 2.0);
    EXPECT_EQ (box.getParameterID(), "MODE");
    EXPECT_EQ (box.getLockableParameter(), &parameters.mode());

    // The caption is placed in the same parent, shown, and attached to the box.
    EXPECT_EQ (caption.getText(), "Mode");
    EXPECT_EQ (caption.getAttachedComponent(), &box);
    EXPECT_EQ (caption.getParentComponent(), &parent);
    EXPECT_TRUE (caption.isVisible());
    EXPECT_EQ (caption.getFont().getHeight(), 16.0f);
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::bottomLeft);

    // The lock's size and state are kept as component properties; the box starts unlocked.
    EXPECT_EQ ((int) box.getProperties()["LOCK_WIDTH"], 20);
    EXPECT_EQ ((int) box.getProperties()["LOCK_HEIGHT"], 30);
    EXPECT_FALSE ((bool) box.getProperties()["LOCKED"]);

    // Box and parameter follow each other.
    parameters.mode().setValueNotifyingHost (0.0f);
    EXPECT_EQ (box.getText(), "One");
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (parameters.mode().getIndex(), 1);
}

// The set-up posts no change of its own: a hosted editor's attachment may show the parameter only
// through the message loop, after such a change had moved the parameter to the box's first shown item.
TEST_F (MyComboBoxTest, SetUpPostsNoChangeOfItsOwn)
{
    struct Counter : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }
        int changes = 0;
    } counter;

    // A normalised 0.5 lands on index 1 of the three choices; it is set before the second box is
    // built.
    parameters.mode().setValueNotifyingHost (0.5f);
    MyComboBox other;
    juce::Label otherCaption;
    std::unique_ptr<juce::ComboBoxParameterAttachment> otherAttachment;
    other.defaultConfigPatchUpUTF8ComboBox (
        { "One", "Two", "Three", "Dummy" }, otherCaption, otherAttachment, parent, "MODE", parameters.state, nullptr);
    // The listener is added after set-up and the queue runs afterwards, so any change the set-up
    // had posted would be counted.
    other.addListener (&counter);
    guitest::handlePostedMessages();
    other.removeListener (&counter);
    otherAttachment.reset();

    EXPECT_EQ (counter.changes, 0);
    // The parameter keeps index 1 instead of moving to the box's first item.
    EXPECT_EQ (parameters.mode().getIndex(), 1);
}

TEST_F (MyComboBoxTest, SetCurrentValueTruncatesAndClamps)
{
    const struct
    {
        double value;
        int index;
    } cases[] = { { 7.9, 2 }, { -3.0, 0 }, { 1.2, 1 }, { 1.99, 1 }, { 2.0, 2 } };

    // Values are truncated toward zero and clamped to 0..2: 1.99 gives 1, 7.9 gives 2 and -3.0
    // gives 0.
    for (const auto& c : cases)
    {
        box.setCurrentValue (c.value, juce::sendNotification);
        EXPECT_EQ (parameters.mode().getIndex(), c.index) << c.value;
        EXPECT_EQ (box.getSelectedItemIndex(), c.index) << c.value;
    }
}

TEST_F (MyComboBoxTest, RandomisesUnlessLocked)
{
    std::set<int> seen;

    for (int i = 0; i < 40; ++i)
    {
        box.randomizeParameter();
        guitest::handlePostedMessages(); // the box hands the change to the parameter asynchronously
        seen.insert (parameters.mode().getIndex());
        EXPECT_EQ (box.getSelectedItemIndex(), parameters.mode().getIndex());
    }

    EXPECT_GE (seen.size(), 2u);
    // Randomizing never picks the dropped placeholder: every index seen falls within the three
    // kept items.
    EXPECT_TRUE (std::all_of (seen.begin(), seen.end(), [] (int index) { return index >= 0 && index < 3; }));

    // Locking from the box sets both the parameter's user lock and the box's LOCKED property.
    box.setParameterLocked (true);
    EXPECT_TRUE (parameters.mode().isUserLocked());
    EXPECT_TRUE ((bool) box.getProperties()["LOCKED"]);
    const auto lockedIndex = parameters.mode().getIndex();

    for (int i = 0; i < 20; ++i)
    {
        box.randomizeParameter();
        guitest::handlePostedMessages();
        EXPECT_EQ (parameters.mode().getIndex(), lockedIndex);
    }

    // The lock set elsewhere (a panel, a preset) shows at the next paint.
    parameters.mode().setUserLocked (false);
    // Painting is when the box reads a lock changed elsewhere back into its property.
    guitest::snapshot (box);
    EXPECT_FALSE ((bool) box.getProperties()["LOCKED"]);
}

TEST_F (MyComboBoxTest, RightPressAndReleaseOpenOneMenu)
{
    rightClick();
    // One right click opens one menu and marks the box as having it open.
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);
    EXPECT_TRUE (box.isMenuOpen());

    auto* menu = openMenuOnDesktop();
    ASSERT_NE (menu, nullptr);
    // While unlocked, the menu has two rows: an enabled Randomize and an unticked Lock.
    ASSERT_EQ (menu->getNumItems(), 2);
    EXPECT_EQ (menu->getItem (0).text, "Randomize");
    EXPECT_TRUE (menu->getItem (0).enabled);
    EXPECT_EQ (menu->getItem (1).text, "Lock");
    EXPECT_FALSE (menu->getItem (1).isTicked);

    // A second click while the menu is open opens nothing more; dismissing clears the flag.
    rightClick();
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);
    CustomPopupMenu::dismissAllOpenMenus();
    EXPECT_FALSE (box.isMenuOpen());

    rightClick();
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);
}

TEST_F (MyComboBoxTest, MenuLocksAndUnlocks)
{
    rightClick();
    // Choosing Lock locks the parameter and closes the menu at once.
    chooseRow (*openMenuOnDesktop(), "Lock");
    EXPECT_TRUE (parameters.mode().isUserLocked());
    EXPECT_FALSE (box.isMenuOpen());
    guitest::handlePostedMessages();

    rightClick();
    auto* menu = openMenuOnDesktop();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->getItem (0).enabled) << "Randomize is disabled while locked";
    EXPECT_TRUE (menu->getItem (1).isTicked);

    chooseRow (*menu, "Lock");
    EXPECT_FALSE (parameters.mode().isUserLocked());
    // The repaint brings the cleared lock back into the LOCKED property.
    guitest::snapshot (box);
    EXPECT_FALSE ((bool) box.getProperties()["LOCKED"]);
}

TEST_F (MyComboBoxTest, MenuRandomizeChoosesAnItem)
{
    std::set<int> seen;

    for (int i = 0; i < 20; ++i)
    {
        rightClick();
        // Each pass opens a fresh menu, chooses Randomize and lets the posted change reach the
        // parameter.
        chooseRow (*openMenuOnDesktop(), "Randomize");
        guitest::handlePostedMessages();
        seen.insert (parameters.mode().getIndex());
    }

    EXPECT_GE (seen.size(), 2u);
}

TEST_F (MyComboBoxTest, BoxDeletedWhileItsMenuIsOpen)
{
    auto doomed = std::make_unique<MyComboBox>();
    doomed->SetParameter (&parameters.mode());
    const juce::Point<float> inside (10.0f, 10.0f);
    // Only a right press is sent, to a box with no parent, and that is enough to open a menu.
    doomed->mouseDown (guitest::mouseEventAt (*doomed, inside, guitest::rightButton));
    auto* menu = openMenuOnDesktop();
    ASSERT_NE (menu, nullptr);

    doomed.reset();
    // The box is gone but its menu is still on the desktop; choosing Lock there must leave the
    // parameter unlocked.
    chooseRow (*menu, "Lock");
    EXPECT_FALSE (parameters.mode().isUserLocked()) << "the gone box's menu does nothing";
    guitest::handlePostedMessages();
}

TEST (MyComboBoxUnbound, AnswersAsUnboundAndIgnoresOtherParameterTypes)
{
    guitest::ControlParameters parameters;
    MyComboBox box;
    box.addItem ("A", 1);
    box.addItem ("B", 2);
    box.setSelectedId (1);

    EXPECT_TRUE (box.getParameterID().isEmpty());
    EXPECT_EQ (box.getLockableParameter(), nullptr);
    EXPECT_FALSE (box.isParameterLocked());
    // An unbound box reports a current value of 0.0.
    EXPECT_EQ (box.getCurrentValue(), 0.0);

    // With no parameter, randomize, lock and setCurrentValue leave the box as it was: id 1 stays
    // selected and nothing reads as locked.
    box.randomizeParameter();
    box.setParameterLocked (true);
    box.setCurrentValue (1.0, juce::sendNotification);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_FALSE (box.isParameterLocked());

    // PLAIN is not a lockable parameter, so binding it leaves getLockableParameter() null.
    box.SetParameter (parameters.state.getParameter ("PLAIN"));
    EXPECT_EQ (box.getLockableParameter(), nullptr);
    EXPECT_EQ (box.getAvoidanceZones().size(), 1u);
}

TEST_F (MyComboBoxTest, LockShowsInTheDrawnBox)
{
    // A CustomLookAndFeel draws the parent, so the two snapshots differ only where locking changes
    // the drawing.
    CustomLookAndFeel look ("");
    parent.setLookAndFeel (&look);

    const auto unlocked = guitest::snapshot (parent);
    box.setParameterLocked (true);
    const auto locked = guitest::snapshot (parent);
    // Saved at twice the size, when the snapshot folder is set.
    guitest::writeSnapshot (locked.rescaled (locked.getWidth() * 2, locked.getHeight() * 2), "combo_box_locked");
    parent.setLookAndFeel (nullptr);

    int changed = 0;

    // Compares the pixels of the two parent snapshots within the box's bounds.
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            changed += unlocked.getPixelAt (x, y) != locked.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 50) << "the padlock is drawn in the box";
}
} // namespace
