/*
 * Works out whether a view can actually be seen and tells onChange each time the answer changes,
 * and once at construction. Moves, resizes, peer changes and visibility changes reported by the
 * movement watcher trigger a recheck, and a timer at checkIntervalMs runs only while the view is
 * on screen.
 */
#include "gui/visualisers/ViewExposure.h"

#include "gui/panels/StaggeredTimer.h"

namespace
{
juce::Rectangle<int> areaIn (const juce::Component& topLevel, const juce::Component& c)
{
    return topLevel.getLocalArea (&c, c.getLocalBounds());
}

// What of the view its parents do not clip away and no opaque component in front of it hides, in the
// coordinates of its top-level component.
juce::RectangleList<int> uncoveredArea (const juce::Component& view, const juce::Component& topLevel)
{
    juce::RectangleList<int> area (areaIn (topLevel, view));
    // Walks from the view up to the top level. At each level the area is clipped to the parent's
    // bounds, and any visible opaque sibling after the current component in child order is
    // subtracted, because those are drawn in front of it.
    for (auto* c = &view; auto* parent = c->getParentComponent(); c = parent)
    {
        area.clipTo (areaIn (topLevel, *parent));
        for (int i = parent->getIndexOfChildComponent (c) + 1; i < parent->getNumChildComponents(); ++i)
            if (const auto* sibling = parent->getChildComponent (i); sibling->isVisible() && sibling->isOpaque())
                area.subtract (areaIn (topLevel, *sibling));
    }
    return area;
}
} // namespace

ViewExposure::ViewExposure (juce::Component& viewToWatch, std::function<void (bool)> onExposureChange)
    : juce::ComponentMovementWatcher (&viewToWatch)
    , view (viewToWatch)
    , onChange (std::move (onExposureChange))
{
    // answered starts false, so this first check always reports its result.
    update();
}

ViewExposure::~ViewExposure() { stopTimer(); }

bool ViewExposure::isViewExposed (const juce::Component& view)
{
    // A view with no area, or one that is not on screen, is hidden.
    if (view.getWidth() <= 0 || view.getHeight() <= 0 || !StaggeredTimer::isOnScreen (view))
        return false;

    auto* peer = view.getPeer();
    if (peer == nullptr || peer->isMinimised())
        return false;

    const auto* topLevel = view.getTopLevelComponent();
    const auto uncovered = uncoveredArea (view, *topLevel);
    if (uncovered.isEmpty())
        return false;

    const auto onScreen = topLevel->localAreaToGlobal (uncovered.getBounds());
    // A window placed entirely outside every display's user area counts as hidden.
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true).intersects (onScreen);
}

void ViewExposure::update()
{
    const bool showing = StaggeredTimer::isOnScreen (view);
    if (showing && !isTimerRunning())
        startTimer (checkIntervalMs);
    else if (!showing)
        stopTimer();

    const bool nowExposed = isViewExposed (view);
    // Only a change is reported, never the same answer twice.
    if (answered && nowExposed == exposed)
        return;

    answered = true;
    exposed = nowExposed;
    if (onChange)
        onChange (exposed);
}

void ViewExposure::componentMovedOrResized (bool, bool) { update(); }

void ViewExposure::componentPeerChanged() { update(); }

void ViewExposure::componentVisibilityChanged() { update(); }
