/*
 * Exercises the toggle controls and small widgets: where a toggle's button and caption go in each
 * layout mode, how the internal shape button sizes itself, and how a lockable toggle binds to its
 * parameter, paints its states, locks, randomises and offers a lock item on right-click. Further
 * tests cover a plain bound toggle, the icon button's states, the lock icon with and without the
 * shared look-and-feel, and a multi-line label's editor. The lockable tests share a fixture that
 * attaches one toggle to the "SWITCH" parameter of a small test tree with an undo manager, then
 * checks results through snapshots and the parameter itself.
 */
#include "gui/controls/ToggleButtons.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/controls/SVGIconButton.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// A 10 × 10 square at the origin, used as the button shape.
juce::Path squareShape()
{
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    return path;
}

TEST (MyToggleButtonLayout, FiveModesAtExampleSizes)
{
    using R = juce::Rectangle<int>;
    // Each row gives the component size, margin, layout mode, size limit (−1 leaves it unlimited)
    // and aspect ratio, followed by the expected button and caption bounds. In the 60 × 60 rows
    // the 42-pixel button is the 52-pixel inner height less the 10-pixel caption. It is centred at
    // 9 in modes 1 and 2, pushed to x 18 = 60 − 42 in mode 3, and to 0 in mode 4.
    const struct
    {
        int width, height, margin, mode;
        float maxSize, aspect;
        R button, caption;
    } cases[] = {
        // 60 × 60, margins 4: W = H = 52, caption height 10, gap 8, empty caption (label width 10).
        { 60, 60, 4, 0, -1.0f, 1.0f, R (0, 0, 60, 60), R() },
        { 60, 60, 4, 1, -1.0f, 1.0f, R (9, 9, 42, 42), R (4, 55, 52, 10) },
        { 60, 60, 4, 2, -1.0f, 1.0f, R (9, 9, 42, 42), R (4, -5, 52, 10) },
        { 60, 60, 4, 3, -1.0f, 1.0f, R (18, 9, 42, 42), R (4, 25, 10, 10) },
        { 60, 60, 4, 4, -1.0f, 1.0f, R (0, 9, 42, 42), R (46, 25, 10, 10) },
        // With a size limit.
        { 60, 60, 4, 1, 20.0f, 1.0f, R (16, 16, 28, 28), R (4, 48, 52, 10) },
        { 60, 60, 4, 3, 20.0f, 1.0f, R (32, 16, 28, 28), R (4, 25, 10, 10) },
        { 60, 60, 4, 0, 20.0f, 1.0f, R (16, 16, 28, 28), R() },
        // A wide button without margins.
        { 100, 60, 0, 1, -1.0f, 2.0f, R (8, 9, 84, 42), R (0, 59, 100, 10) },
    };

    for (const auto& c : cases)
    {
        MyToggleButton toggle ("t", c.margin, {});
        toggle.layoutMode = c.mode;
        toggle.maxButtonSize = c.maxSize;
        toggle.buttonAspectRatio = c.aspect;
        toggle.setSize (c.width, c.height);

        const auto label = "mode " + std::to_string (c.mode) + " limit " + std::to_string (c.maxSize);
        EXPECT_EQ (toggle.button.getBounds(), c.button) << label;

        // Mode 0 shows no caption, so its caption bounds are not checked.
        if (c.mode != 0)
        {
            EXPECT_EQ (toggle.caption.getBounds(), c.caption) << label;
        }
    }
}

TEST (MyToggleButtonLayout, CaptionWidthFollowsItsText)
{
    MyToggleButton toggle ("t", 0, {});
    toggle.caption.setText ("Active", juce::dontSendNotification);
    toggle.layoutMode = 4;
    toggle.setSize (200, 40);

    // The caption takes the text's width rounded up, plus 10.
    const auto textWidth = (int) std::ceil (toggle.caption.getFont().getStringWidthFloat ("Active"));
    EXPECT_EQ (toggle.button.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
    // The caption starts 8 pixels after the 40-pixel button, and y 15 centres its 10-pixel height
    // in the 40-pixel row.
    EXPECT_EQ (toggle.caption.getBounds(), juce::Rectangle<int> (48, 15, textWidth + 10, 10));
}

TEST (InternalShapeButton, SetShapeMovesThePathToTheOriginAndSizesTheButton)
{
    internalShapeButtonExtended button ("b");
    button.setOutline (juce::Colours::white, 2.0f);
    button.setBorderSize ({ 1, 2, 3, 4 });

    juce::Path path;
    path.addRectangle (10.0f, 10.0f, 20.0f, 30.0f);
    button.setShape (path, false, false, true);

    // setShape moves the path to the origin, whatever its original offset.
    EXPECT_EQ (button.shape.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 30.0f));
    EXPECT_TRUE (button.maintainShapeProportions);
    EXPECT_EQ (button.getComponentEffect(), nullptr) << "no shadow is installed";
    // The 2-pixel outline grows the 20 × 30 path to 22 × 32; the border adds the remaining terms
    // as written.
    EXPECT_EQ (button.getWidth(), 1 + 22 + 2 + 4);
    EXPECT_EQ (button.getHeight(), 1 + 32 + 1 + 3);
}

class LockableToggleTest : public ::testing::Test
{
protected:
    LockableToggleTest()
    {
        toggle.setSize (60, 60);
        // The fixture's tree has an undo manager, so toggles made here are undoable.
        toggle.SetUpLockableAttachment (attachment, "SWITCH", parameters.state, &parameters.undoManager);
        toggle.button.setShape (squareShape(), true, true, false);
        toggle.button.setColours (juce::Colours::red, juce::Colours::green, juce::Colours::blue);
        toggle.button.setOnColours (juce::Colours::yellow, juce::Colours::cyan, juce::Colours::magenta);
        toggle.button.shouldUseOnColours (true);
        // The size is set again after the shape is given, and resized is called, so the layout
        // reflects the final setup.
        toggle.setSize (60, 60);
        toggle.resized();
    }

    void TearDown() override
    {
        // The menu test leaves a popup open; posted messages are handled so none arrive after the
        // fixture is gone.
        CustomPopupMenu::dismissAllOpenMenus();
        guitest::handlePostedMessages();
    }

    // Samples the middle of the 60 × 60 toggle, inside the square button.
    juce::Colour buttonCentre() { return guitest::snapshot (toggle).getPixelAt (30, 30); }

    guitest::ControlParameters parameters;
    // The third constructor argument does not become the caption: once attached, the caption reads
    // the parameter's "Active".
    LockableToggleButton toggle { "switch", 4, "ignored" };
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
};

TEST_F (LockableToggleTest, BindsCaptionValueAndText)
{
    EXPECT_EQ (toggle.caption.getText(), "Active");
    EXPECT_EQ (toggle.getParameterID(), "SWITCH");
    EXPECT_EQ (toggle.getLockableParameter(), &parameters.toggle());

    const struct
    {
        double value;
        bool on;
    } cases[] = { { 0.5, true }, { 0.49, false }, { 1.0, true }, { 0.0, false } };

    for (const auto& c : cases)
    {
        toggle.setCurrentValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (toggle.button.getToggleState(), c.on) << c.value;
        EXPECT_EQ (parameters.toggle().get(), c.on) << c.value;
        EXPECT_EQ (toggle.getCurrentValue(), c.on ? 1.0 : 0.0);
        EXPECT_EQ (toggle.getValueAsText(), c.on ? "On" : "Off");
    }
}

TEST_F (LockableToggleTest, LockShowsThePadlockAndSuppressesHoverAndRandomising)
{
    // The button spans 9..51, and the 20 × 30 icon at (31, 21) ends flush with that corner at (51,
    // 51).
    EXPECT_EQ (toggle.lockIcon.getBounds(), juce::Rectangle<int> (31, 21, 20, 30))
        << "bottom-right corner of the button";
    EXPECT_FALSE (toggle.lockIcon.isLocked());

    // Hovering shows the second colour passed to setColours.
    toggle.button.setState (juce::Button::buttonOver);
    EXPECT_COLOUR_NEAR (buttonCentre(), juce::Colours::green);

    const auto before = guitest::snapshot (toggle);
    toggle.setParameterLocked (true);
    EXPECT_TRUE (parameters.toggle().isUserLocked());
    EXPECT_TRUE (toggle.lockIcon.isLocked());
    EXPECT_TRUE (toggle.isParameterLocked());

    const auto locked = guitest::snapshot (toggle);
    guitest::writeSnapshot (locked, "toggle_locked_hovered");
    // While locked, the button paints its normal colour even though it is hovered.
    EXPECT_COLOUR_NEAR (locked.getPixelAt (30, 30), juce::Colours::red) << "no hover look while locked";

    // The padlock adds pixels in the icon's area.
    int changed = 0;

    // Compares every pixel of the icon's 20 × 30 area, before and after locking.
    for (int y = 21; y < 51; ++y)
        for (int x = 31; x < 51; ++x)
            changed += before.getPixelAt (x, y) != locked.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 50);

    // The parameter starts off, and a locked toggle never changes it, so every draw leaves it
    // false.
    for (int i = 0; i < 20; ++i)
    {
        toggle.randomizeParameter();
        EXPECT_FALSE (parameters.toggle().get());
    }

    // A lock set on the parameter directly reaches the icon at the next paint.
    parameters.toggle().setUserLocked (false);
    // The snapshot paints, which is when the icon picks up the parameter's lock.
    guitest::snapshot (toggle);
    EXPECT_FALSE (toggle.lockIcon.isLocked());
}

TEST_F (LockableToggleTest, OnColoursAndPressedLook)
{
    EXPECT_COLOUR_NEAR (buttonCentre(), juce::Colours::red);
    toggle.setCurrentValue (1.0, juce::sendNotificationSync);
    // When on, the first on-colour is shown, and a press shows the third.
    EXPECT_COLOUR_NEAR (buttonCentre(), juce::Colours::yellow);
    toggle.button.setState (juce::Button::buttonDown);
    EXPECT_COLOUR_NEAR (buttonCentre(), juce::Colours::magenta);

    toggle.button.momentary = true; // on-colours only while pressed
    toggle.button.setState (juce::Button::buttonNormal);
    EXPECT_COLOUR_NEAR (buttonCentre(), juce::Colours::red);
}

TEST_F (LockableToggleTest, AvoidanceZonesCoverButtonAndCaption)
{
    auto zones = toggle.getAvoidanceZones();
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_EQ (zones[0], toggle.button.getBounds().toFloat());
    // The caption zone spans the button's width (9..51) on the caption's row, rather than the
    // caption's 52-pixel label bounds.
    EXPECT_EQ (zones[1], juce::Rectangle<float> (9.0f, 55.0f, 42.0f, 10.0f));

    toggle.layoutMode = 0;
    toggle.resized();
    // With the mode 0 layout there is no caption, leaving only the button's zone.
    EXPECT_EQ (toggle.getAvoidanceZones().size(), 1u);
}

TEST_F (LockableToggleTest, RandomisesWhenUnlocked)
{
    int on = 0;

    // 40 draws must produce both states at least once.
    for (int i = 0; i < 40; ++i)
    {
        toggle.randomizeParameter();
        on += parameters.toggle().get() ? 1 : 0;
    }

    EXPECT_GT (on, 0);
    EXPECT_LT (on, 40);
}

TEST_F (LockableToggleTest, RightClickMenuLocksOnceAndPlainTogglesHaveNone)
{
    const juce::Point<float> inside (20.0f, 20.0f);
    auto& button = toggle.button;
    button.mouseDown (guitest::mouseEventAt (button, inside, guitest::rightButton));
    button.mouseUp (guitest::mouseEventAt (button, inside, guitest::rightButton));
    // A right click opens exactly one menu and does not toggle.
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 1);
    EXPECT_FALSE (button.getToggleState()) << "a right click does not toggle";

    CustomPopupMenu* menu = nullptr;

    // Scans the desktop's top-level components and keeps the last popup menu found.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* m = dynamic_cast<CustomPopupMenu*> (juce::Desktop::getInstance().getComponent (i)))
            menu = m;

    ASSERT_NE (menu, nullptr);
    // Presses 11 pixels below the top of the second row, which holds the lock item; choosing it
    // locks the parameter and marks the menu closed.
    menu->mouseDown (
        guitest::mouseEventAt (*menu, { 30.0f, (float) menu->getRowTop (1) + 11.0f }, guitest::leftButton));
    EXPECT_TRUE (parameters.toggle().isUserLocked());
    EXPECT_TRUE (toggle.lockIcon.isLocked());
    EXPECT_FALSE (button.menuOpen);
    guitest::pump (10);

    // A plain toggle has no lock and offers no menu on right-click.
    MyToggleButton plain ("plain", 4, {});
    plain.setSize (60, 60);
    plain.button.mouseDown (guitest::mouseEventAt (plain.button, inside, guitest::rightButton));
    plain.button.mouseUp (guitest::mouseEventAt (plain.button, inside, guitest::rightButton));
    EXPECT_EQ (CustomPopupMenu::getNumOpenMenus(), 0);
}

TEST_F (LockableToggleTest, Snapshots)
{
    CustomLookAndFeel lookAndFeel ("");
    juce::Component row;
    row.setLookAndFeel (&lookAndFeel);
    row.setSize (5 * 110, 80);

    std::vector<std::unique_ptr<LockableToggleButton>> toggles;
    // Declared after the toggles, so each attachment is destroyed before its button.
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> attachments (5);

    for (int mode = 0; mode < 5; ++mode)
    {
        auto t = std::make_unique<LockableToggleButton> ("t", 4, "");
        t->SetUpLockableAttachment (attachments[(size_t) mode], "SWITCH", parameters.state, nullptr);
        t->addAndMakeVisible (t->caption);
        t->caption.setColour (juce::Label::textColourId, juce::Colours::white);
        t->button.setShape (squareShape(), true, true, false);
        t->button.setColours (juce::Colours::darkgrey, juce::Colours::grey, juce::Colours::lightgrey);
        t->button.setOnColours (juce::Colours::orange, juce::Colours::orange, juce::Colours::orange);
        t->button.shouldUseOnColours (true);
        // One toggle per layout mode, placed 110 pixels apart in the row.
        t->layoutMode = mode;
        t->setBounds (mode * 110, 10, 100, 60);
        row.addAndMakeVisible (*t);
        toggles.push_back (std::move (t));
    }

    // The first toggle is locked so the padlock shows in the snapshot, and unlocked again after
    // painting.
    toggles[0]->setParameterLocked (true);
    auto image = juce::Image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202020));
        row.paintEntireComponent (g, true);
    }
    guitest::writeSnapshot (image.rescaled (image.getWidth() * 2, image.getHeight() * 2), "toggles_five_modes");
    // The look-and-feel is cleared before the local it points at goes away.
    row.setLookAndFeel (nullptr);
    toggles[0]->setParameterLocked (false);
    EXPECT_TRUE (image.isValid());
}

TEST (MyToggleButtonBinding, PlainToggleFollowsItsParameter)
{
    guitest::ControlParameters parameters;
    MyToggleButton toggle ("plain", 4, {});
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    toggle.SetUpAttachment (attachment, "PLAIN", parameters.state, nullptr);

    EXPECT_EQ (toggle.caption.getText(), "Plain");
    // Binding works both ways: a toggle moves the parameter past 0.5, and a parameter of 0 turns
    // the button off.
    toggle.button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GE (parameters.state.getParameter ("PLAIN")->getValue(), 0.5f);
    parameters.state.getParameter ("PLAIN")->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (toggle.button.getToggleState());
}

TEST (SVGIconButtonTest, FiresOnPressAndPaintsItsStates)
{
    SVGIconButton button;
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.setIcon (std::make_unique<juce::Component>());
    button.setSize (40, 30);
    // By default the icon is inset 3 pixels on each side: 40 × 30 becomes 34 × 24.
    EXPECT_EQ (button.getIcon()->getBounds(), juce::Rectangle<int> (3, 3, 34, 24));

    // The fill darkens or lightens by state: normal, then hover, then pressed.
    EXPECT_COLOUR_NEAR (guitest::snapshot (button).getPixelAt (20, 15), juce::Colour (0xff2d2d2d));
    button.mouseEnter (guitest::mouseEventAt (button, { 5.0f, 5.0f }, {}));
    EXPECT_COLOUR_NEAR (guitest::snapshot (button).getPixelAt (20, 15), juce::Colour (0xff3c3c3c));

    button.mouseDown (guitest::mouseEventAt (button, { 5.0f, 5.0f }, guitest::leftButton));
    EXPECT_EQ (clicks, 1) << "fires on the press";
    const auto pressed = guitest::snapshot (button);
    EXPECT_COLOUR_NEAR (pressed.getPixelAt (20, 15), juce::Colour (0xff232323));
    // While pressed, the top edge row shows a light outline.
    EXPECT_COLOUR_NEAR (pressed.getPixelAt (20, 0), juce::Colour (0xffa0a0a0)) << "outline";

    button.mouseExit (guitest::mouseEventAt (button, { 100.0f, 100.0f }, guitest::leftButton));
    // Leaving and releasing outside clears both the hover and the pressed state without firing
    // again.
    button.mouseUp (guitest::mouseEventAt (button, { 100.0f, 100.0f }, {}));
    EXPECT_EQ (clicks, 1) << "releasing outside does not cancel or repeat";
    EXPECT_FALSE (button.isPressed());
    EXPECT_FALSE (button.isHovered());

    // An inset of 0 makes the icon fill the button.
    button.iconInset = 0;
    button.resized();
    EXPECT_EQ (button.getIcon()->getBounds(), button.getLocalBounds());
}

TEST (SmallControls, LockIconLetsClicksThroughAndDrawsOnlyWhenLocked)
{
    LockIcon icon;
    icon.setSize (LockIcon::iconWidth, LockIcon::iconHeight);
    bool intercepts = true, childrenIntercept = true;
    // The icon lets clicks reach whatever lies below it, for itself and its children alike.
    icon.getInterceptsMouseClicks (intercepts, childrenIntercept);
    EXPECT_FALSE (intercepts);
    EXPECT_FALSE (childrenIntercept);

    const auto countOpaque = [] (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    };

    // When unlocked, it paints nothing at all.
    EXPECT_EQ (countOpaque (guitest::snapshot (icon)), 0);
    icon.setLocked (true);
    const auto standIn = guitest::snapshot (icon);
    // Without the shared look-and-feel it still draws its own padlock.
    EXPECT_GT (countOpaque (standIn), 100) << "a padlock even before the shared looks exist";

    // With the shared looks, every icon draws the default look's padlock in the theme's style.
    auto* services = VEKSingleton::get();
    // Installing the shared default look makes the icon draw that look's lockImage, which is
    // compared at every third pixel.
    services->defaultLookAndFeel = new DefaultLookAndFeel();
    services->defaultLookAndFeel->currentLockStyle = CustomLookAndFeel::skeuomorphic;
    const auto shared = guitest::snapshot (icon);
    guitest::writeSnapshot (shared.rescaled (80, 120), "lock_icon");

    const auto& image = services->defaultLookAndFeel->lockImage;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 20, 30));

    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 20; x += 3)
            EXPECT_COLOUR_NEAR (shared.getPixelAt (x, y), image.getPixelAt (x, y));

    // Releases the look-and-feel installed above, so later tests start without it.
    services->cleanupLookAndFeels();
}

TEST (SmallControls, MultilineLabelEditsOnSeveralLines)
{
    juce::Component parent;
    MultilineLabel label;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 200, 60);
    label.setText ("two\nlines", juce::dontSendNotification);
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_TRUE (label.getCurrentTextEditor()->isMultiLine());
    // Passing true discards the editor's contents when it closes.
    label.hideEditor (true);
}
} // namespace
