/*
 * Three layers build a parameter toggle. internalShapeButtonExtended fills and outlines a path
 * scaled into its bounds, picks a colour from the press, hover and on state, and on right-click
 * offers a Randomize/Lock menu once it holds a lockable parameter. MyToggleButton owns a caption
 * and that button and places them by layoutMode. LockableToggleButton binds the button to a tree
 * parameter through SetUpLockableAttachment, which also hands the button the lockable parameter
 * and the padlock; until that call, locking, randomizing and the menu do nothing. Hover reaches
 * its highlight listeners because its constructor makes it the button's owner.
 */
#include "gui/controls/ToggleButtons.h"

#include "gui/controls/ControlRandom.h"
#include "gui/controls/CustomPopupMenu.h"
#include "parameters/LockableParameters.h"

#include <cmath>

namespace
{
// Popup item IDs start at 1, since a JUCE popup menu reports 0 when it is dismissed without a
// choice.
enum MenuItems
{
    randomizeItem = 1,
    lockItem = 2
};

// A black shadow with the given alpha (0 to 255) and radius, and no offset.
juce::DropShadow shadowOf (juce::uint8 alpha, int radius)
{
    return juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, {});
}
} // namespace

//==============================================================================
internalShapeButtonExtended::internalShapeButtonExtended (const juce::String& name)
    : juce::Button (name)
{
    shadow.setShadowProperties (shadowOf (0x90, 4));
}

internalShapeButtonExtended::~internalShapeButtonExtended() = default;

void internalShapeButtonExtended::setShape (const juce::Path& newShape, bool, bool, bool)
{
    shape = newShape;
    maintainShapeProportions = true;
    shadow.setShadowProperties (shadowOf (0x80, 3));
    // No component effect is installed, so the stored shadow settings are not drawn.
    setComponentEffect (nullptr);

    // Moving the path so that its bounds start at the origin lets the size below and the
    // paint-time fit ignore where the caller drew it.
    const auto bounds = shape.getBounds();
    shape.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));

    // One pixel of slack plus the outline and the border: a 20 × 10 path with a 2-pixel outline
    // and no border gives 1 + 22 = 23 by 1 + 12 = 13.
    setSize (1 + (int) (bounds.getWidth() + outlineWidth) + border.getLeftAndRight(),
             1 + (int) (bounds.getHeight() + outlineWidth) + border.getTopAndBottom());
    repaint();
}

void internalShapeButtonExtended::setColours (juce::Colour normal, juce::Colour over, juce::Colour down)
{
    normalColour = normal;
    overColour = over;
    downColour = down;
    repaint();
}

void internalShapeButtonExtended::setOnColours (juce::Colour normalOn, juce::Colour overOn, juce::Colour downOn)
{
    normalColourOn = normalOn;
    overColourOn = overOn;
    downColourOn = downOn;
    repaint();
}

void internalShapeButtonExtended::setOutline (juce::Colour colour, float width)
{
    outlineColour = colour;
    outlineWidth = width;
    repaint();
}

void internalShapeButtonExtended::setBorderSize (juce::BorderSize<int> newBorder)
{
    border = newBorder;
    repaint();
}

bool internalShapeButtonExtended::isLocked() const
{
    return lockableParameter != nullptr && lockableParameter->isUserLocked();
}

void internalShapeButtonExtended::refreshLockIcon()
{
    // Needs both the icon and the parameter, which SetUpLockableAttachment hands over together.
    if (lockIcon != nullptr && lockableParameter != nullptr)
        lockIcon->setLocked (lockableParameter->isUserLocked());
}

void internalShapeButtonExtended::mouseEnter (const juce::MouseEvent& event)
{
    juce::Button::mouseEnter (event);

    // Only LockableToggleButton sets owner, so hover over the button of a plain MyToggleButton
    // reaches no highlight listener.
    if (owner != nullptr)
        owner->notifyHighlight (true);
}

void internalShapeButtonExtended::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);

    if (owner != nullptr)
        owner->notifyHighlight (false);
}

// Claims every right-button event, on press and on release, so juce::Button never sees it and a
// right-click never toggles the state. The menu opens on the press. menuOpen stops the release, or
// another click while the menu is up, from opening a second one, and the menu callback clears it.
// An unbound button swallows the right-click without showing a menu.
bool internalShapeButtonExtended::handleRightButton (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return false;

    if (!menuOpen && lockableParameter != nullptr)
    {
        menuOpen = true;
        showPopupMenuCustom();
    }

    return true;
}

void internalShapeButtonExtended::mouseDown (const juce::MouseEvent& event)
{
    if (!handleRightButton (event))
        juce::Button::mouseDown (event);
}

void internalShapeButtonExtended::mouseUp (const juce::MouseEvent& event)
{
    if (!handleRightButton (event))
        juce::Button::mouseUp (event);
}

void internalShapeButtonExtended::showPopupMenuCustom()
{
    // Clearing menuOpen here keeps later right-clicks able to open the menu.
    if (lockableParameter == nullptr)
    {
        menuOpen = false;
        return;
    }

    // The lock state when the menu opens decides which items are enabled and ticked. The callback
    // reads it again, because it can change while the menu is up.
    const auto locked = isLocked();

    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&getLookAndFeel());
    // Randomize is greyed out while locked. Lock is always enabled and is ticked when locked.
    menu->addItem (randomizeItem, "Randomize", !locked);
    menu->addItem (lockItem, "Lock", true, locked);

    // The result arrives later, possibly after the button is gone. The SafePointer is null then,
    // and the callback does nothing.
    juce::Component::SafePointer<internalShapeButtonExtended> safeThis (this);
    menu.release()->showMenuAsync (this,
                                   juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(),
                                   [safeThis] (int result)
                                   {
                                       auto* button = safeThis.getComponent();

                                       if (button == nullptr)
                                           return;

                                       if (result == lockItem && button->lockableParameter != nullptr)
                                       {
                                           // Lock flips the current state, and then the padlock
                                           // and the colours follow it.
                                           button->lockableParameter->setUserLocked (!button->isLocked());
                                           button->refreshLockIcon();
                                           button->repaint();
                                       }
                                       else if (result == randomizeItem && !button->isLocked())
                                       {
                                           // sendNotification lets the button's listeners, the
                                           // parameter attachment among them, hear the new state
                                           // as they would a click.
                                           button->setToggleState (controlRandom().nextBool(), juce::sendNotification);
                                       }

                                       // Reached for every result, including 0 (dismissed).
                                       button->menuOpen = false;
                                   });
}

void internalShapeButtonExtended::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Refreshing on every paint keeps the padlock in step with lock changes made through the
    // parameter elsewhere.
    refreshLockIcon();

    // A disabled or locked button draws in its normal colours whatever the mouse does.
    if (!isEnabled() || isLocked())
        highlighted = down = false;

    // Takes off the margins, then the border, then half the outline width, so that a stroke
    // centred on the path's edge stays inside the component.
    auto area = border.subtractedFrom (getLocalBounds().reduced (horizontalMargin, verticalMargin))
                    .toFloat()
                    .reduced (outlineWidth * 0.5f);

    // A pressed button shrinks by 4% on each side: a 40-pixel-wide area loses 1.6 on the left and
    // 1.6 on the right, leaving 36.8.
    if (down)
        area = area.reduced (area.getWidth() * 0.04f, area.getHeight() * 0.04f);

    const auto transform = shape.getTransformToScaleToFit (area, maintainShapeProportions);
    // A momentary button counts as on only while it is held; otherwise the toggle state decides.
    const auto on = momentary ? down : getToggleState();
    const auto withOn = on && useOnColours;

    // Press wins over hover, and hover over rest. The on variants apply only when useOnColours is
    // set.
    g.setColour (down          ? (withOn ? downColourOn : downColour)
                 : highlighted ? (withOn ? overColourOn : overColour)
                               : (withOn ? normalColourOn : normalColour));
    g.fillPath (shape, transform);

    if (outlineWidth > 0.0f)
    {
        g.setColour (outlineColour);
        g.strokePath (shape, juce::PathStrokeType (outlineWidth), transform);
    }
}

//==============================================================================
MyToggleButton::MyToggleButton (const juce::String& name, int margin, const juce::String&)
    : button (name)
{
    // The text argument is not used. The caption gets its text from the parameter name in the
    // attachment set-up calls.
    horizontalMargin = margin;
    verticalMargin = margin;

    caption.setJustificationType (juce::Justification::centredTop);
    caption.setFont (juce::Font (10.0f, juce::Font::plain));

    // The button repeats the margins because resized grows its bounds by them and paintButton
    // takes them off again.
    button.horizontalMargin = margin;
    button.verticalMargin = margin;
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
}

MyToggleButton::~MyToggleButton() = default;

// Places the button inside the area left after the margins (W × H), then places the caption around
// it. Layouts 3 and 4 take the caption width plus 10, and the gap, from the width. Layouts 1 and 2
// take the font height plus the gap from the height. Layout 0 without a size limit fills the whole
// area. A maxButtonSize of -1 means no limit.
void MyToggleButton::resized()
{
    const auto mx = horizontalMargin;
    const auto my = verticalMargin;
    const auto W = juce::jmax (getWidth() - 2 * mx, 0);
    const auto H = juce::jmax (getHeight() - 2 * my, 0);
    const auto font = caption.getFont();
    const auto e = font.getHeight();
    const auto lw = (float) std::ceil (font.getStringWidthFloat (caption.getText())) + 10.0f;
    const auto g = captionGap;
    const auto a = buttonAspectRatio;
    const auto M = maxButtonSize;
    const auto limited = M != -1.0f;
    const auto Wf = (float) W;
    const auto Hf = (float) H;

    float bh;

    if (layoutMode == 3 || layoutMode == 4)
        bh = limited ? juce::jmin (juce::jmin (Hf, M), juce::jmin (Wf - g - lw, M) / a)
                     : juce::jmin (Hf, juce::jmin (Wf - lw - g, Wf) / a);
    else if (!limited)
        bh = layoutMode == 0 ? Hf : juce::jmin (Hf - (e + g), Wf / a);
    else
    {
        // With a limit, the width and the height are each capped at M before the aspect ratio
        // applies. Captions above or below also take e + g from the height.
        bh = juce::jmin (juce::jmin (Wf, M) / a, M);

        if (layoutMode != 0)
            bh = juce::jmin (bh, Hf - (e + g));
    }

    // Layout 1 with a 60 × 60 inner area, a 10-pixel font, gap 8, ratio 1 and no limit gives bh =
    // min(60 − 18, 60) = 42 and bw = 42.
    const auto bw = (layoutMode == 0 && !limited) ? Wf : a * bh;

    // Layout 4 pins the button to the left edge and layout 3 to the right edge; the others centre
    // it. In the example, bx = mx + 30 − 21 = mx + 9.
    const auto bxf = layoutMode == 4   ? (float) mx
                     : layoutMode == 3 ? (float) mx + Wf - bw
                                       : (float) (mx + W / 2) - bw / 2.0f;
    const auto cy = my + H / 2;
    // The button is always centred vertically in the inner area. Captions above or below are
    // placed from its edges.
    const auto byf = (float) cy - bh / 2.0f;

    const auto bx = juce::roundToInt (bxf);
    const auto by = juce::roundToInt (byf);
    const auto bwi = juce::roundToInt (bw);
    const auto bhi = juce::roundToInt (bh);
    const auto ix = button.horizontalMargin;
    const auto iy = button.verticalMargin;
    // The bounds are grown by the button's own margins, which paintButton removes, so the drawn
    // shape lands on the computed rectangle.
    button.setBounds (bx - ix, by - iy, juce::jmax (bwi + 2 * ix, 0), juce::jmax (bhi + 2 * iy, 0));

    const auto ei = juce::roundToInt (e);
    const auto lwi = juce::roundToInt (lw);
    const auto gi = g;

    switch (layoutMode)
    {
        case 0:
            break;
        case 2:
            // Above: the caption's bottom sits one gap above the button's top.
            caption.setBounds (mx, juce::roundToInt ((float) by - e - gi), W, ei);
            break;
        case 3:
            // Left: the caption starts at the left margin, is as wide as its text plus 10, and is
            // centred on the button's middle.
            caption.setBounds (mx, juce::roundToInt ((float) cy - e / 2.0f), lwi, ei);
            break;
        case 4:
            // Right: the caption starts one gap after the button's right edge.
            caption.setBounds (
                juce::roundToInt ((float) (bx + bwi) + gi), juce::roundToInt ((float) cy - e / 2.0f), lwi, ei);
            break;
        default:
            // Below, for layout 1 and any other value: the caption's top is at the centre plus
            // half the button height plus the gap, which is cy + 21 + 8 in the example.
            caption.setBounds (mx, juce::roundToInt ((float) cy + (float) bhi / 2.0f + gi), W, ei);
            break;
    }
}

void MyToggleButton::SetUpAttachment (std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                                      const juce::String& parameterID,
                                      juce::AudioProcessorValueTreeState& state,
                                      juce::UndoManager*)
{
    // The caption takes the parameter's name, at most 1024 characters. An unknown ID leaves the
    // caption as it was. The undo manager argument is not used here.
    if (auto* parameter = state.getParameter (parameterID))
        caption.setText (parameter->getName (1024), juce::dontSendNotification);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
}

//==============================================================================
LockableToggleButton::LockableToggleButton (const juce::String& name, int margin, const juce::String& text)
    : MyToggleButton (name, margin, text)
{
    button.owner = this;
    // Added after the button, so the padlock is drawn on top of it.
    addAndMakeVisible (lockIcon);
}

LockableToggleButton::~LockableToggleButton() = default;

void LockableToggleButton::SetUpLockableAttachment (std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                                                    const juce::String& newParameterID,
                                                    juce::AudioProcessorValueTreeState& state,
                                                    juce::UndoManager* undoManager)
{
    parameterID = newParameterID;
    auto* parameter = state.getParameter (parameterID);
    jassert (parameter != nullptr); // the caller names a parameter of the tree

    // In release builds a missing parameter leaves the control unbound, with no caption,
    // attachment or lock.
    if (parameter == nullptr)
        return;

    caption.setText (parameter->getName (1024), juce::dontSendNotification);
    attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, undoManager);
    // Null when the parameter is not a LockableAudioParameterBool; lock, randomize and the
    // right-click menu then stay off.
    button.lockableParameter = dynamic_cast<LockableAudioParameterBool*> (parameter);
    button.lockIcon = &lockIcon;
    lockIcon.setLocked (button.lockableParameter != nullptr && button.lockableParameter->isUserLocked());
}

void LockableToggleButton::resized()
{
    MyToggleButton::resized();
    const auto buttonBounds = button.getBoundsInParent();
    // Sits in the bottom-right corner of the button's bounds, which include its margins.
    lockIcon.setBounds (buttonBounds.getRight() - LockIcon::iconWidth,
                        buttonBounds.getBottom() - LockIcon::iconHeight,
                        LockIcon::iconWidth,
                        LockIcon::iconHeight);
}

LockableRangeAudioParameter* LockableToggleButton::getLockableParameter() const { return button.lockableParameter; }

void LockableToggleButton::setCurrentValue (double value, juce::NotificationType notification)
{
    // Values of 0.5 and above are on: 0.49 is off and 0.5 is on.
    button.setToggleState (value >= 0.5, notification);
}

void LockableToggleButton::randomizeParameter()
{
    // Follows the same rule as the menu: nothing happens when the button is unbound or locked.
    if (button.lockableParameter == nullptr || button.lockableParameter->isUserLocked())
        return;

    button.setToggleState (controlRandom().nextBool(), juce::sendNotification);
}

void LockableToggleButton::setParameterLocked (bool locked)
{
    if (button.lockableParameter == nullptr)
        return;

    button.lockableParameter->setUserLocked (locked);
    // The icon shows what the parameter reports after the call, not the argument.
    lockIcon.setLocked (button.lockableParameter->isUserLocked());
}

bool LockableToggleButton::isParameterLocked() const
{
    return button.lockableParameter != nullptr && button.lockableParameter->isUserLocked();
}

std::vector<juce::Rectangle<float>> LockableToggleButton::getAvoidanceZones() const
{
    std::vector<juce::Rectangle<float>> zones { button.getBounds().toFloat() };

    // Layouts with a caption add a zone that has the button's horizontal span at the caption's
    // height.
    if (layoutMode != 0)
        zones.emplace_back (
            (float) button.getX(), (float) caption.getY(), (float) button.getWidth(), (float) caption.getHeight());

    return zones;
}

void LockableToggleButton::notifyHighlight (bool entered)
{
    if (entered)
        highlightListeners.notifyEntered (this);
    else
        highlightListeners.notifyExited (this);
}
