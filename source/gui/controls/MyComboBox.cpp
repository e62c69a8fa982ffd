/*
 * A ComboBox bound to a LockableAudioParameterChoice. SetParameter keeps the parameter only if it
 * is of that type, and the "LOCKED" property follows its lock in SetParameter, SetLock and paint.
 * A right click opens a menu that randomizes the choice or toggles the lock. The value is read and
 * written as a choice index, and random choices skip a locked parameter.
 * defaultConfigPatchUpUTF8ComboBox fills the items, attaches the parameter and sets up the caption
 * label.
 */
#include "gui/controls/MyComboBox.h"

#include "gui/controls/ControlRandom.h"
#include "gui/controls/CustomPopupMenu.h"
#include "parameters/LockableParameters.h"

#include <cmath>

namespace
{
enum MenuItems
{
    // Both IDs are nonzero, because a popup menu reports 0 when it is dismissed without a choice.
    randomizeItem = 1,
    lockItem = 2
};
} // namespace

MyComboBox::MyComboBox()
{
    // The same 20 × 30 size as LockIcon.
    getProperties().set ("LOCK_WIDTH", 20);
    getProperties().set ("LOCK_HEIGHT", 30);
    getProperties().set ("LOCKED", false);
}

MyComboBox::~MyComboBox() = default;

void MyComboBox::SetParameter (juce::RangedAudioParameter* newParameter)
{
    // Any other parameter type leaves the box unbound: the getters then report 0 or unlocked, and
    // the setters and the lock do nothing.
    parameter = dynamic_cast<LockableAudioParameterChoice*> (newParameter);
    getProperties().set ("LOCKED", parameter != nullptr && parameter->isUserLocked());
}

void MyComboBox::SetLock (bool locked)
{
    // With no parameter, the "LOCKED" property is left as it is.
    if (parameter == nullptr)
        return;

    const auto wasLocked = parameter->isUserLocked();
    parameter->setUserLocked (locked);
    getProperties().set ("LOCKED", locked);

    if (wasLocked != locked)
        repaint();
}

LockableRangeAudioParameter* MyComboBox::getLockableParameter() const { return parameter; }

// Reports the choice index rather than the parameter's normalised value.
double MyComboBox::getCurrentValue() const { return parameter != nullptr ? (double) parameter->getIndex() : 0.0; }

void MyComboBox::setCurrentValue (double value, juce::NotificationType)
{
    if (parameter == nullptr || parameter->choices.isEmpty())
        return;

    const auto lastIndex = parameter->choices.size() - 1;
    // Example: with 4 choices, a value of 7.3 clamps to index 3 and sends 3/3 = 1.0, and a value
    // of 1 sends 1/3. The notification argument is ignored; the host is always notified.
    const auto index = juce::jlimit (0, lastIndex, (int) value);
    // A single choice has nowhere else to go.
    parameter->setValueNotifyingHost (lastIndex > 0 ? (float) index / (float) lastIndex : 0.0f);
}

bool MyComboBox::isParameterLocked() const { return parameter != nullptr && parameter->isUserLocked(); }

std::vector<juce::Rectangle<float>> MyComboBox::getAvoidanceZones() const { return { getLocalBounds().toFloat() }; }

void MyComboBox::chooseRandomItem()
{
    if (parameter == nullptr || parameter->isUserLocked() || getNumItems() == 0)
        return;

    // nextInt can be negative, and % keeps the sign, so abs brings the result into 0…n−1. For
    // example, −7 % 3 = −1, which becomes 1. The change is announced asynchronously.
    const auto index = std::abs (controlRandom().nextInt() % getNumItems());
    setSelectedId (getItemId (index), juce::sendNotificationAsync);
}

void MyComboBox::mouseEnter (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseEnter (event);
    highlightListeners.notifyEntered (this);
}

void MyComboBox::mouseExit (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseExit (event);
    highlightListeners.notifyExited (this);
}

bool MyComboBox::handleRightButton (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return false;

    // A right press opens the menu; its release also carries the right button, and menuOpen makes
    // it only consume the event instead of opening a second menu.
    if (!menuOpen)
    {
        menuOpen = true;
        showPopupMenuCustom();
    }

    return true;
}

void MyComboBox::mouseDown (const juce::MouseEvent& event)
{
    if (!handleRightButton (event))
        juce::ComboBox::mouseDown (event);
}

void MyComboBox::mouseUp (const juce::MouseEvent& event)
{
    if (!handleRightButton (event))
        juce::ComboBox::mouseUp (event);
}

void MyComboBox::showPopupMenuCustom()
{
    const auto locked = isParameterLocked();

    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&getLookAndFeel());
    // Randomize is greyed out while the parameter is locked, and Lock shows a tick when it is.
    menu->addItem (randomizeItem, "Randomize", !locked);
    menu->addItem (lockItem, "Lock", true, locked);

    // The box may be deleted while its menu is open (a theme change rebuilds the editor); the menu then
    // reports nothing, and the pointer check keeps this callback harmless on any other path.
    juce::Component::SafePointer<MyComboBox> safeThis (this);
    menu.release()->showMenuAsync (this,
                                   juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(),
                                   [safeThis] (int result)
                                   {
                                       auto* box = safeThis.getComponent();

                                       if (box == nullptr)
                                           return;

                                       if (result == lockItem)
                                           box->SetLock (!box->isParameterLocked());
                                       else if (result == randomizeItem)
                                           box->chooseRandomItem();

                                       // Reset after every result, dismissal (0) included, so the
                                       // next right click opens a menu again.
                                       box->menuOpen = false;
                                   });
}

void MyComboBox::paint (juce::Graphics& g)
{
    // Refreshed from the parameter on each paint, so a lock that other code sets on the parameter
    // shows at the next repaint.
    if (parameter != nullptr)
        getProperties().set ("LOCKED", parameter->isUserLocked());

    juce::ComboBox::paint (g);
}

// The choices arrive by value, so dropping the placeholder leaves the caller's list unchanged.
void MyComboBox::defaultConfigPatchUpUTF8ComboBox (juce::StringArray choices,
                                                   juce::Label& captionLabel,
                                                   std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                                                   juce::Component& parent,
                                                   const juce::String& newParameterID,
                                                   juce::AudioProcessorValueTreeState& state,
                                                   juce::UndoManager* undoManager)
{
    parameterID = newParameterID;

    // Every shared choice list ends with a placeholder that the box does not offer.
    choices.remove (choices.size() - 1);

    for (int i = 0; i < choices.size(); ++i)
        addItem (choices[i], i + 1);

    setSize (130, 45);
    // Only what the box shows until the attachment shows the parameter. No change notice: one still
    // pending when the attachment's first update arrives later (a hosted editor gets it through the
    // message loop) would reach the parameter as a choice of this item and move it off its value.
    setSelectedId (2, juce::dontSendNotification);

    auto* boundParameter = state.getParameter (parameterID);
    jassert (boundParameter != nullptr); // the caller names a parameter of the tree

    if (boundParameter != nullptr)
    {
        // The attachment uses the undo manager passed in, so its changes go to that manager.
        attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*boundParameter, *this, undoManager);
        captionLabel.setText (boundParameter->getName (1024), juce::dontSendNotification);
    }

    // false places the label above the box instead of to its left.
    captionLabel.attachToComponent (this, false);
    captionLabel.setJustificationType (juce::Justification::bottomLeft);
    captionLabel.setFont (juce::Font (16.0f, juce::Font::plain));
    captionLabel.setVisible (true);
    parent.addAndMakeVisible (captionLabel);

    // Called last, so the "LOCKED" property reflects the parameter that was just bound, or false
    // if the lookup failed.
    SetParameter (boundParameter);
}
