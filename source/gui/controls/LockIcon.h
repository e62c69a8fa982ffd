#pragma once

#include <JuceHeader.h>

// The 20 × 30 padlock in the corner of a locked control. It only mirrors the parameter's lock and lets
// every click through to the control beneath.
class LockIcon : public juce::Component
{
public:
    static constexpr int iconWidth = 20;
    static constexpr int iconHeight = 30;

    LockIcon();

    // Repaints only when the state changes.
    void setLocked (bool shouldBeLocked);
    bool isLocked() const { return locked; }

    void paint (juce::Graphics& g) override;

private:
    const juce::Image& getLockImage();

    bool locked = false;
    juce::Image standInImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockIcon)
};
