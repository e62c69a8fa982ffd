#include "gui/controls/MouseReleaseRecovery.h"

JUCE_IMPLEMENT_SINGLETON (MouseReleaseRecovery)

namespace
{
juce::MouseInputSource mainMouse() { return juce::Desktop::getInstance().getMainMouseSource(); }

// The window the display would hand a release at this point: ours under the pointer, else any of ours,
// which finds no component there and so only ends the press.
juce::ComponentPeer* peerForReleaseAt (juce::Point<float> screenPosition)
{
    if (auto* under = juce::Desktop::getInstance().findComponentAt (screenPosition.roundToInt()))
        if (auto* peer = under->getPeer())
            return peer;

    return juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
}

void releaseButtonsAt (juce::ComponentPeer& peer, juce::Point<float> screenPosition, juce::ModifierKeys keys)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                           peer.globalToLocal (screenPosition),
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

    const auto pointer = mainMouse().getScreenPosition();

    if (auto* peer = peerForReleaseAt (pointer))
        releaseButtonsAt (*peer, pointer, onDisplay);

    return true;
}

void MouseReleaseRecovery::timerCallback()
{
    if (reconcile())
        stopTimer();
}
