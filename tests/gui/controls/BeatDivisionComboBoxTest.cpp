/*
 * Tests BeatDivisionComboBox against a test parameter tree: its division table against the shared
 * choice list, the grouped menu with its single tick, and how picking writes the parameter. It
 * also covers following outside changes, including ones made on another thread, as well as
 * painting and opening the popup. The fixture binds the box to LFO1_BEAT_DIVISION and attaches a
 * listener that counts the value changes the host would receive. Menu item IDs are a group base
 * plus a position: 2002 is the third item of the group starting at 2000 and maps to index 11 + 2 =
 * 13.
 */
#include "gui/controls/BeatDivisionComboBox.h"

#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/SynthParameterTree.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <thread>

namespace
{
// Counts what the host hears of one parameter.
struct HostEar : juce::AudioProcessorParameter::Listener
{
    // Counts each value change reported by the parameter. Gestures are ignored.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    int changes = 0;
};

struct MenuEntry
{
    int id;
    bool ticked;
    bool enabled;
    juce::String text;
    juce::String subMenu;
};

// Walks submenus depth first, so the entries come out in menu order. Separators are dropped, and
// each item records the text of the submenu it came from. Submenu headers must never be ticked.
std::vector<MenuEntry> flatten (const juce::PopupMenu& menu, const juce::String& subMenu = {})
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            EXPECT_FALSE (item.isTicked) << item.text;
            const auto inner = flatten (*item.subMenu, item.text);
            entries.insert (entries.end(), inner.begin(), inner.end());
        }
        else if (!item.isSeparator)
        {
            entries.push_back ({ item.itemID, item.isTicked, item.isEnabled, item.text, subMenu });
        }
    }

    return entries;
}

class BeatDivisionComboBoxTest : public ::testing::Test
{
protected:
    // The box gets both the parameter and the state binding. The listener is attached after them.
    void SetUp() override
    {
        box.setLookAndFeel (VEKSingleton::get()->syncTempoDrawerLookAndFeel.getLookAndFeel());
        box.setBounds (0, 0, 150, 19);
        box.SetParameter (&tree[LFO1_BEAT_DIVISION]);
        box.setParameterBinding (&tree.state, LFO1_BEAT_DIVISION);
        tree[LFO1_BEAT_DIVISION].addListener (&ear);
    }

    // The listener is removed, and the look-and-feel set in SetUp is cleared, before the fixture's
    // members are destroyed.
    void TearDown() override
    {
        tree[LFO1_BEAT_DIVISION].removeListener (&ear);
        box.setLookAndFeel (nullptr);
    }

    // The parameter stores the division index as a float, which this casts back to an int.
    int parameterIndex() const { return (int) tree.valueOf (LFO1_BEAT_DIVISION); }

    guitest::SynthParameterTree tree;
    BeatDivisionComboBox box;
    HostEar ear;
};
} // namespace

TEST (BeatDivisionTable, ShortLabelsFollowTheSharedChoicesAndItemIdsMapBackToTheirIndex)
{
    ASSERT_EQ (DSLOPE1_BEAT_DIVISION_CHOICES.size(), BeatDivisionComboBox::numDivisions + 1);

    for (int i = 0; i < BeatDivisionComboBox::numDivisions; ++i)
    {
        const auto& division = BeatDivisionComboBox::divisions[(size_t) i];
        EXPECT_EQ (juce::String (division.shortLabel), DSLOPE1_BEAT_DIVISION_CHOICES[i]) << i;
        EXPECT_EQ (BeatDivisionComboBox::indexForMenuItem (division.menuItemID), i) << division.menuItemID;
        EXPECT_TRUE (juce::String (division.menuLabel).startsWith (division.shortLabel)) << i;
    }

    // The group sizes that follow from these starting indexes are 11, 6, 6, 6 and 7, which add up
    // to 36 divisions.
    const std::pair<int, int> firstsOfGroups[] = {
        { 1000, 0 }, { 2000, 11 }, { 3000, 17 }, { 4000, 23 }, { 5000, 29 }
    };
    for (const auto& [id, index] : firstsOfGroups)
        EXPECT_EQ (BeatDivisionComboBox::indexForMenuItem (id), index) << id;

    // Anything that is no division item falls back to the quarter note.
    for (const auto id : { 1, 999, -3 })
        EXPECT_EQ (BeatDivisionComboBox::indexForMenuItem (id), 6) << id;

    // Index 36 is one past the table and falls back to the quarter note's label, as -1 does.
    EXPECT_EQ (BeatDivisionComboBox::shortLabelFor (36), "1/4");
    EXPECT_EQ (BeatDivisionComboBox::shortLabelFor (-1), "1/4");
}

TEST_F (BeatDivisionComboBoxTest, MenuGroupsTheDivisionsAndTicksOnlyTheCurrentOne)
{
    // Index 13 is the third triplet, item 2002.
    box.setCurrentDivision (13);
    const auto menu = box.buildDivisionMenu();

    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        topLevel.add (it.getItem().isSeparator ? "---" : it.getItem().text);

    // 11 straight divisions, ending with "1/64" at position 10, then one separator, then four
    // submenus: 16 top-level items.
    EXPECT_EQ (topLevel.size(), 16);
    EXPECT_EQ (topLevel[0], "16/1 (16 bars)");
    EXPECT_EQ (topLevel[10], "1/64");
    EXPECT_EQ (topLevel.joinIntoString ("|").fromFirstOccurrenceOf ("1/64|", false, false),
               "---|Triplets|Quintuplets|Septuplets|Prime Chaos");

    const auto entries = flatten (menu);
    // Flattening gives all 36 divisions, in the same order as the table.
    ASSERT_EQ (entries.size(), 36u);

    int ticked = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].id, BeatDivisionComboBox::divisions[i].menuItemID);
        EXPECT_EQ (entries[i].text, BeatDivisionComboBox::divisions[i].menuLabel);
        EXPECT_TRUE (entries[i].enabled);
        if (entries[i].ticked)
        {
            ++ticked;
            EXPECT_EQ (entries[i].id, 2002);
            EXPECT_EQ (entries[i].subMenu, "Triplets");
        }
    }
    EXPECT_EQ (ticked, 1);
}

TEST_F (BeatDivisionComboBoxTest, PickingADivisionWritesTheParameterOnceAndShowsItsShortLabel)
{
    std::vector<int> told;
    box.onDivisionChanged = [&told] (TempoSyncManager::BeatDivision division) { told.push_back ((int) division); };

    box.handleMenuResult (2002); // "1/12T (12 per bar - 3 per beat)"
    EXPECT_EQ (parameterIndex(), 13);
    EXPECT_EQ (box.getCurrentDivision(), 13);
    EXPECT_EQ (told, std::vector<int> { 13 });
    const auto changesAfterPick = ear.changes;
    EXPECT_GE (changesAfterPick, 1);

    // The same division again, and a dismissed menu, change nothing and tell the host nothing.
    box.handleMenuResult (2002);
    box.handleMenuResult (0);
    EXPECT_EQ (ear.changes, changesAfterPick);
    EXPECT_EQ (told.size(), 1u);
    EXPECT_EQ (parameterIndex(), 13);
}

TEST_F (BeatDivisionComboBoxTest, FollowsOutsideChangesAndShowsTheValueItWasBuiltWith)
{
    // A value written to the tree directly must reach the box without a menu pick.
    tree.set (LFO1_BEAT_DIVISION, 29.0f); // automation or a preset
    EXPECT_EQ (box.getCurrentDivision(), 29);
    EXPECT_EQ (BeatDivisionComboBox::shortLabelFor (box.getCurrentDivision()), "1/11");

    // A box built (an editor reopened) while the division stands at 1/16 shows 1/16 and ticks it, and
    // the default is then a real choice that writes the parameter.
    tree.set (LFO1_BEAT_DIVISION, 8.0f);
    BeatDivisionComboBox reopened;
    reopened.setParameterBinding (&tree.state, LFO1_BEAT_DIVISION);
    // The box built later reads the value in force, 8, when it is bound.
    EXPECT_EQ (reopened.getCurrentDivision(), 8);

    int tickedId = 0;
    for (const auto& entry : flatten (reopened.buildDivisionMenu()))
        tickedId = entry.ticked ? entry.id : tickedId;
    EXPECT_EQ (tickedId, 1008);

    // Item 1006 is index 6, the same index unknown items fall back to. It must still be written as
    // a real choice.
    reopened.handleMenuResult (1006);
    EXPECT_EQ (parameterIndex(), 6);
}

TEST_F (BeatDivisionComboBoxTest, AChangeFromAnotherThreadIsStoredThereAndShownOnTheMessageThread)
{
    // Items use IDs i + 1, so ID 3 is index 2, shown as "4/1".
    for (int i = 0; i < 10; ++i)
        box.addItem (BeatDivisionComboBox::shortLabelFor (i), i + 1);
    box.setSelectedId (3, juce::dontSendNotification);
    ASSERT_EQ (box.getText(), "4/1");

    std::thread automation ([this] { tree.set (LFO1_BEAT_DIVISION, 8.0f); });
    automation.join();

    // The division is known at once; the component itself was not touched off the message thread.
    EXPECT_EQ (box.getCurrentDivision(), 8);
    EXPECT_EQ (box.getText(), "4/1");

    // Messages are pumped for up to five seconds, until the posted update reaches the component
    // and its text changes.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (box.getText().isNotEmpty() && juce::Time::getMillisecondCounter() < deadline)
        guitest::pump (10);
    EXPECT_TRUE (box.getText().isEmpty());

    // A burst of automation from another thread while the editor paints settles on the last value.
    std::thread burst (
        [this]
        {
            // 500 values cycling through 0 .. 35, ending on 30, while the main thread keeps
            // painting the box.
            for (int i = 0; i < 500; ++i)
                tree.set (LFO1_BEAT_DIVISION, (float) (i % 36));
            tree.set (LFO1_BEAT_DIVISION, 30.0f);
        });
    const auto burstDeadline = juce::Time::getMillisecondCounter() + 10000;
    while (box.getCurrentDivision() != 30 && juce::Time::getMillisecondCounter() < burstDeadline)
        guitest::snapshot (box);
    burst.join();
    // After the writer joins, the posted messages still queued are handled so that the last value
    // is shown.
    guitest::handlePostedMessages(); // whatever the burst posted last has arrived
    EXPECT_EQ (box.getCurrentDivision(), 30);
}

TEST_F (BeatDivisionComboBoxTest, PaintsTheShortLabelAndOpensAMenuAtLeastAsWideAsTheBox)
{
    tree.set (LFO1_BEAT_DIVISION, 8.0f);
    box.setBounds (0, 0, 60, 19);

    juce::Component window;
    window.setBounds (200, 200, 200, 100);
    window.addAndMakeVisible (box);
    // The box needs a window on the desktop before its popup menu can open.
    window.addToDesktop (0);
    window.setVisible (true);

    const auto image = guitest::snapshot (box);
    guitest::writeSnapshot (image, "BeatDivisionComboBox");

    // Some text pixels in the label's area, in the text colour.
    const auto textColour = box.findColour (juce::ComboBox::textColourId);
    int textPixels = 0;
    // Text pixels are counted in the label area, x 2 .. 37 and y 2 .. 16, with a colour tolerance
    // of 40.
    for (int y = 2; y < 17; ++y)
        for (int x = 2; x < 38; ++x)
            textPixels += guitest::coloursMatch (image.getPixelAt (x, y), textColour, 40) ? 1 : 0;
    EXPECT_GT (textPixels, 5);

    // The label keeps clear of the outline: no text pixels in the columns just inside the left edge.
    int pixelsAtTheOutline = 0;
    for (int y = 2; y < 17; ++y)
        for (int x = 1; x < 5; ++x)
            pixelsAtTheOutline += guitest::coloursMatch (image.getPixelAt (x, y), textColour, 40) ? 1 : 0;
    EXPECT_EQ (pixelsAtTheOutline, 0);

    auto& desktop = juce::Desktop::getInstance();
    // The popup opens asynchronously, so it is found as a new desktop component that appears while
    // messages are pumped.
    const auto before = desktop.getNumComponents();
    box.mouseDown (guitest::mouseEventAt (box, { 10.0f, 10.0f }, guitest::leftButton));

    juce::Component* menuWindow = nullptr;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (menuWindow == nullptr && juce::Time::getMillisecondCounter() < deadline)
    {
        guitest::pump (10);
        if (desktop.getNumComponents() > before)
            menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
    }

    ASSERT_NE (menuWindow, nullptr);
    // The menu must be at least as wide as the 60-pixel box.
    EXPECT_GE (menuWindow->getWidth(), 60);
    guitest::writeSnapshot (guitest::snapshot (*menuWindow), "BeatDivisionMenu");

    juce::PopupMenu::dismissAllActiveMenus();
    guitest::handlePostedMessages();
    EXPECT_EQ (box.getCurrentDivision(), 8); // dismissing picks nothing
}
