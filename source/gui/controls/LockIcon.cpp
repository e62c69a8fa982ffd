#include "gui/controls/LockIcon.h"

LockIcon::LockIcon() { setInterceptsMouseClicks (false, false); }

void LockIcon::setLocked (bool shouldBeLocked)
{
    if (locked == shouldBeLocked)
        return;

    locked = shouldBeLocked;
    repaint();
}

void LockIcon::paint (juce::Graphics& g)
{
    if (!locked)
        return;

    g.setColour (juce::Colours::white);
    g.fillRect (1, 13, 18, 16);
}
