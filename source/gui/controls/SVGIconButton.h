#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

// The icon button of the editor's top bar: a rounded box that shows an icon (usually an SVGEngraver)
// and acts on the press, not on the release.
class SVGIconButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    SVGIconButton() = default;

    // Takes the icon as a child and lays it out.
    void setIcon (std::unique_ptr<juce::Component> newIcon);
    juce::Component* getIcon() const { return icon.get(); }

    std::function<void()> onClick;

    juce::Colour normalColour { 0xff2d2d2d };
    juce::Colour hoverColour { 0xff3c3c3c };
    juce::Colour pressedColour { 0xff232323 };
    juce::Colour outlineColour { 0xffa0a0a0 };
    int iconInset = 3;

    bool isHovered() const { return hovered; }
    bool isPressed() const { return pressed; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::Component> icon;
    bool hovered = false;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGIconButton)
};
