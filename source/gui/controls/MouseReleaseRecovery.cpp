#include "gui/controls/MouseReleaseRecovery.h"

JUCE_IMPLEMENT_SINGLETON (MouseReleaseRecovery)

namespace
{
juce::MouseInputSource mainMouse() { return juce::Desktop::getInstance().getMainMouseSource(); }

// A point beyond every display, where no window of ours can be.
juce::Point<float> pointAwayFromEveryWindow()
{
    const auto screens = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    return screens.getTopLeft().toFloat() - juce::Point<float> (10000.0f, 10000.0f);
}

// The press's own release still reaches the program while the component that took the press is shown
// in a window of ours: X sends a release to the window the press went to. Only a press taken by a
// window that has since gone loses its release.
bool pressKeepsItsWindow (const juce::MouseInputSource& source)
{
    const auto* pressed = source.getComponentUnderMouse();
    return pressed != nullptr && pressed->getPeer() != nullptr;
}

// Hands JUCE a release of every mouse button, as the display reports one, through any of our windows.
// With none left, a hidden window of its own carries it: the first press in the next window would
// otherwise be taken for part of the lost press's drag.
void releaseButtonsAwayFromEveryWindow (juce::ModifierKeys keys)
{
    std::unique_ptr<juce::Component> carrier;

    if (juce::ComponentPeer::getNumPeers() == 0)
    {
        carrier = std::make_unique<juce::Component>();
        carrier->addToDesktop (0);
    }

    auto* peer = juce::ComponentPeer::getPeer (0);

    if (peer == nullptr)
        return;

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->globalToLocal (pointAwayFromEveryWindow()),
                            keys.withoutMouseButtons(),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}
} // namespace

MouseReleaseRecovery::~MouseReleaseRecovery()
{
    stopTimer();
    clearSingletonInstance();
}

void MouseReleaseRecovery::afterWindowRemovedDuringPress()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto source = mainMouse(); !source.isDragging() || pressKeepsItsWindow (source))
        return;

    auto* recovery = getInstance();

    if (!recovery->reconcile())
        recovery->startTimer (watchIntervalMs);
}

bool MouseReleaseRecovery::reconcile()
{
    const auto heldInJuce = mainMouse().getCurrentModifiers().withOnlyMouseButtons().getRawFlags();

    if (heldInJuce == 0)
        return true;

    // Asking the display also brings JUCE's record of the modifier keys up to date with it.
    const auto onDisplay = juce::ComponentPeer::getCurrentModifiersRealtime();

    if ((onDisplay.getRawFlags() & heldInJuce) == heldInJuce)
        return false;

    releaseButtonsAwayFromEveryWindow (onDisplay);
    return true;
}

void MouseReleaseRecovery::timerCallback()
{
    if (reconcile())
        stopTimer();
}
