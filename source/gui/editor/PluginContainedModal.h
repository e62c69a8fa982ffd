#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

// Shows one component as a modal view inside the plug-in window, without a window of its own: it
// covers its parent, darkens what lies behind, centres the component it owns and closes on a click
// on the darkened area or on Escape. Closing calls onDismiss once; the callback may delete the modal.
// Message thread only.
//
//     modal = std::make_unique<PluginContainedModal> (std::move (frame));
//     modal->onDismiss = [this] { modal.reset(); };
//     modal->setVisible (true);
//     topLevel.addChildComponent (*modal);   // fills topLevel
class PluginContainedModal : public juce::Component
{
public:
    explicit PluginContainedModal (std::unique_ptr<juce::Component> contentToShow);
    ~PluginContainedModal() override;

    // Removes the modal from its parent and calls onDismiss; later calls do nothing.
    void dismiss();

    juce::Component* getContent() const noexcept { return content.get(); }
    bool isDismissed() const noexcept { return dismissed; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;

    std::function<void()> onDismiss;

    // A press and release further apart than this is a drag on the dimming, not a click.
    static constexpr int clickTolerance = 4;
    static constexpr juce::uint8 dimmingAlpha = 0x99;

private:
    void fillParent();
    bool keyboardWithNobodyInThisWindow() const;

    std::unique_ptr<juce::Component> content;
    bool dismissed = false;
    juce::Point<int> mouseDownPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginContainedModal)
};
