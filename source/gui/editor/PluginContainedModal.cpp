#include "gui/editor/PluginContainedModal.h"

#include "gui/editor/KeyboardFocusReturn.h"
#include "gui/visualisers/OpenGLViewAttachment.h"

#include <cmath>

PluginContainedModal::PluginContainedModal (std::unique_ptr<juce::Component> contentToShow)
    : content (std::move (contentToShow))
{
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (true, false);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->setWantsKeyboardFocus (true);
        content->setInterceptsMouseClicks (true, true);
    }
}

PluginContainedModal::~PluginContainedModal()
{
    // Destruction is not a dismissal: the owner is tearing down and must not be called back.
    onDismiss = nullptr;
    content.reset();
}

void PluginContainedModal::fillParent()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void PluginContainedModal::parentHierarchyChanged() { fillParent(); }

void PluginContainedModal::parentSizeChanged() { fillParent(); }

void PluginContainedModal::resized()
{
    if (content == nullptr)
        return;

    const auto centred = [] (int outer, int inner)
    {
        const int start = (outer - inner) / 2;
        return juce::Range<int> (juce::jmax (0, start), juce::jmin (start + inner, outer));
    };

    const auto xs = centred (getWidth(), content->getWidth());
    const auto ys = centred (getHeight(), content->getHeight());

    if (xs.getEnd() < xs.getStart() || ys.getEnd() < ys.getStart())
        content->setBounds (0, 0, 0, 0);
    else
        content->setBounds (xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength());

    repaint();
}

void PluginContainedModal::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha)); }

void PluginContainedModal::mouseDown (const juce::MouseEvent& event) { mouseDownPosition = event.getPosition(); }

void PluginContainedModal::mouseUp (const juce::MouseEvent& event)
{
    const auto distance = (int) event.getPosition().toDouble().getDistanceFrom (mouseDownPosition.toDouble());
    if (distance > clickTolerance || content == nullptr)
        return;

    const auto inContent = content->getLocalPoint (this, event.getPosition());
    if (inContent.x >= 0 && inContent.x < content->getWidth() && inContent.y >= 0 && inContent.y < content->getHeight())
        return;

    dismiss();
}

bool PluginContainedModal::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    if (content != nullptr && content->isShowing())
        return content->keyPressed (key);

    return false;
}

bool PluginContainedModal::keyboardWithNobodyInThisWindow() const
{
    const auto* peer = getPeer();
    return juce::Component::getCurrentlyFocusedComponent() == nullptr && peer != nullptr && peer->isFocused();
}

void PluginContainedModal::dismiss()
{
    if (dismissed)
        return;
    dismissed = true;

    // A field ends its edit when it loses the focus, so the focus leaves first; the window the modal
    // covered takes it back once the modal is gone. It does so too when nobody had the focus while the
    // window had the keyboard: a click on a blank spot of the modal ends a field's edit that way.
    const bool heldFocus = hasKeyboardFocus (true);
    if (heldFocus)
        giveAwayKeyboardFocus();
    const bool focusReturns = heldFocus || keyboardWithNobodyInThisWindow();

    // Taken out first: the callback may delete this modal, and nothing of it is touched afterwards.
    auto callback = std::move (onDismiss);
    onDismiss = nullptr;

    if (auto* parent = getParentComponent())
    {
        removeChildReleasingOpenGL (*parent, *this);
        if (focusReturns)
            handKeyboardFocusBack (*parent);
    }

    if (callback)
        callback();
}
