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

// Hands JUCE a release of every mouse button, as the display reports one, through any of our windows.
void releaseButtonsAwayFromEveryWindow (juce::ModifierKeys keys)
{
    if (juce::ComponentPeer::getNumPeers() == 0)
        return;

    auto* peer = juce::ComponentPeer::getPeer (0);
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

    if (!mainMouse().isDragging())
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
