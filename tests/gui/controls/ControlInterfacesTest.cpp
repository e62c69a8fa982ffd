/*
 * Checks behaviour shared by the parameter controls, looping over a MyComboBox and a
 * LockableToggleButton. Highlight listeners must hear one enter and one exit per hover, ignore a
 * repeated or null registration, and be able to remove themselves while being called. A control
 * with no parameter answers empty and refuses to lock. Hovers are delivered by calling mouseEnter
 * and mouseExit on the component the pointer would meet, not by moving a pointer. The
 * ExtenderLayout tests check how margins widen a cell and what the toggle sets them to.
 */
#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/MyComboBox.h"
#include "gui/controls/ToggleButtons.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Logs each enter and exit, in order, with the control that sent it; onEntered, when set, runs
// after the enter is logged, so a test can act from inside a notification.
struct RecordingListener : IParameterControl::HighlightListener
{
    void highlightZoneEntered (IParameterControl* control) override
    {
        events.push_back ({ control, true });

        if (onEntered)
            onEntered();
    }

    void highlightZoneExited (IParameterControl* control) override { events.push_back ({ control, false }); }

    std::vector<std::pair<IParameterControl*, bool>> events;
    std::function<void()> onEntered;
};

// Every parameter control, hovered through the component the pointer really meets.
struct HoverableControl
{
    const char* name;
    IParameterControl* control;
    juce::Component* hovered;
};

class ControlInterfacesTest : public ::testing::Test
{
protected:
    ControlInterfacesTest()
    {
        toggle.setSize (60, 60);
        combo.setSize (130, 45);
    }

    std::vector<HoverableControl> controls()
    {
        // For the toggle the pointer meets the inner button, yet the events must still name the
        // outer LockableToggleButton as the control.
        return { { "combo box", &combo, &combo }, { "toggle", &toggle, &toggle.button } };
    }

    static void hover (juce::Component& component, bool enter)
    {
        // A synthetic event at (5, 5) is handed straight to mouseEnter or mouseExit, so no real
        // pointer moves.
        const auto event = guitest::mouseEventAt (component, { 5.0f, 5.0f }, {});

        if (enter)
            component.mouseEnter (event);
        else
            component.mouseExit (event);
    }

    MyComboBox combo;
    LockableToggleButton toggle { "t", 4, {} };
};

TEST_F (ControlInterfacesTest, HighlightListenersHearEnterAndExitOnce)
{
    for (const auto& c : controls())
    {
        RecordingListener listener;
        // The same listener registered twice, plus a null listener, must still produce exactly one
        // enter and one exit per hover.
        c.control->addHighlightListener (&listener);
        c.control->addHighlightListener (&listener);
        c.control->addHighlightListener (nullptr);

        hover (*c.hovered, true);
        hover (*c.hovered, false);
        ASSERT_EQ (listener.events.size(), 2u) << c.name;
        EXPECT_EQ (listener.events[0], std::make_pair (c.control, true)) << c.name;
        EXPECT_EQ (listener.events[1], std::make_pair (c.control, false)) << c.name;

        // Added twice, removed once: gone.
        c.control->removeHighlightListener (&listener);
        hover (*c.hovered, true);
        EXPECT_EQ (listener.events.size(), 2u) << c.name;
    }
}

TEST_F (ControlInterfacesTest, ListenersMayRemoveThemselvesWhileCalled)
{
    for (const auto& c : controls())
    {
        RecordingListener first, second;
        // first removes itself during its own enter callback; second was added after it and must
        // still hear that same enter and the next one.
        first.onEntered = [&] { c.control->removeHighlightListener (&first); };
        c.control->addHighlightListener (&first);
        c.control->addHighlightListener (&second);

        hover (*c.hovered, true);
        hover (*c.hovered, true);
        EXPECT_EQ (first.events.size(), 1u) << c.name;
        EXPECT_EQ (second.events.size(), 2u) << c.name;
        c.control->removeHighlightListener (&second);
    }
}

TEST_F (ControlInterfacesTest, UnboundControlsAnswerEmpty)
{
    for (const auto& c : controls())
    {
        EXPECT_TRUE (c.control->getParameterID().isEmpty()) << c.name;
        EXPECT_EQ (c.control->getLockableParameter(), nullptr) << c.name;
        EXPECT_FALSE (c.control->isParameterLocked()) << c.name;
        // With no parameter bound there is nothing to lock, so the request must leave the control
        // unlocked.
        c.control->setParameterLocked (true);
        EXPECT_FALSE (c.control->isParameterLocked()) << c.name;
    }
}

TEST (ExtenderLayout, CellWidenedByTheMargins)
{
    // Only the margins and boundsForCell are used here; getComponent returns nullptr.
    struct Placed : Extender
    {
        juce::Component* getComponent() override { return nullptr; }
    } placed;

    using R = juce::Rectangle<int>;
    const struct
    {
        int horizontal, vertical;
        // Each side grows by its margin: (100, 50, 10, 20) with 6 and 6 becomes (94, 44, 22, 32).
        // A cell -20 wide grows to -8 and is expected as 0.
        R cell, expected;
    } cases[] = {
        { 6, 6, R (100, 50, 10, 20), R (94, 44, 22, 32) },
        { 4, 0, R (0, 0, 60, 60), R (-4, 0, 68, 60) },
        { 6, 6, R (10, 10, -20, -20), R (4, 4, 0, 0) },
    };

    for (const auto& c : cases)
    {
        placed.horizontalMargin = c.horizontal;
        placed.verticalMargin = c.vertical;
        EXPECT_EQ (placed.boundsForCell (c.cell), c.expected);
    }
}

TEST (ExtenderLayout, DefaultsAndToggleMargins)
{
    // The number given to the toggle sets both of its margins and its inner button's margin.
    LockableToggleButton toggle ("t", 3, {});
    EXPECT_EQ (toggle.horizontalMargin, 3);
    EXPECT_EQ (toggle.verticalMargin, 3);
    EXPECT_EQ (toggle.button.horizontalMargin, 3);
    EXPECT_EQ (toggle.getComponent(), &toggle);
    EXPECT_EQ (toggle.button.getComponent(), &toggle.button);

    ConnectionSlotSet slots;
    slots.top.push_back ({ 1.0f, 2.0f });
    // The copy must carry the one top slot and keep the other three sides empty.
    const auto copy = slots;
    EXPECT_EQ (copy.top.size(), 1u);
    EXPECT_TRUE (copy.right.empty() && copy.bottom.empty() && copy.left.empty());
}
} // namespace
