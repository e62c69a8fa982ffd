/*
 * Tests ViewExposure, which decides whether a component can be seen and reports each change
 * through a callback. Every case builds a fresh ExposureRig. The rig is a desktop window holding
 * the view plus an opaque sibling added after it, so the sibling paints in front. The test then
 * rearranges the rig and checks either the static isViewExposed or the reports the callback
 * collected. The cover starts with empty bounds, so it hides nothing until a case gives it a size.
 */
#include "gui/visualisers/ViewExposure.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// A window with the view and, in front of it, an opaque sibling that may cover it.
struct ExposureRig
{
    juce::Component window, view, cover;

    ExposureRig()
    {
        window.setBounds (100, 100, 400, 300);
        view.setBounds (50, 50, 200, 100);
        cover.setOpaque (true);
        cover.setBounds (0, 0, 0, 0);
        window.addAndMakeVisible (view);
        window.addAndMakeVisible (cover);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    // Takes the window off the desktop in the destructor body, which runs before any member
    // component is destroyed.
    ~ExposureRig() { window.removeFromDesktop(); }
};
} // namespace

TEST (ViewExposure, AViewCountsAsSeenOnlyWhenShownUncoveredAndOnAScreen)
{
    const struct
    {
        const char* name;
        std::function<void (ExposureRig&)> arrange;
        bool exposed;
    } table[] = {
        { "shown in a window on the screen", [] (ExposureRig&) {}, true },
        { "hidden", [] (ExposureRig& r) { r.view.setVisible (false); }, false },
        { "its window hidden", [] (ExposureRig& r) { r.window.setVisible (false); }, false },
        { "covered whole by an opaque sibling", [] (ExposureRig& r) { r.cover.setBounds (40, 40, 250, 150); }, false },
        { "half covered", [] (ExposureRig& r) { r.cover.setBounds (40, 40, 110, 150); }, true },
        { "covered by a see-through sibling",
          [] (ExposureRig& r)
          {
              r.cover.setOpaque (false);
              r.cover.setBounds (40, 40, 250, 150);
          },
          true },
        { "clipped away by its parent", [] (ExposureRig& r) { r.view.setTopLeftPosition (500, 50); }, false },
        { "its window off every screen", [] (ExposureRig& r) { r.window.setTopLeftPosition (-20000, -20000); }, false },
        { "its window partly on a screen", [] (ExposureRig& r) { r.window.setTopLeftPosition (-200, 100); }, true },
    };

    // A new rig for each row keeps one case's rearrangement from carrying into the next. For
    // example, the half-covered cover ends at x 150 while the view spans 50..250, so part of the
    // view stays visible.
    for (const auto& row : table)
    {
        ExposureRig rig;
        row.arrange (rig);
        EXPECT_EQ (ViewExposure::isViewExposed (rig.view), row.exposed) << row.name;
    }
}

TEST (ViewExposure, ReportsEachChangeOnceAsTheViewIsCoveredAndUncovered)
{
    ExposureRig rig;
    std::vector<bool> reports;
    ViewExposure exposure (rig.view, [&reports] (bool exposed) { reports.push_back (exposed); });
    EXPECT_TRUE (exposure.isExposed());

    // The cover now spans the whole 400 × 300 window. The first update reports false; the second
    // sees no change and adds nothing.
    rig.cover.setBounds (0, 0, 400, 300);
    exposure.update();
    exposure.update();
    rig.cover.setBounds (0, 0, 0, 0);
    exposure.update();
    rig.view.setVisible (false); // a visibility change is noticed without waiting for the timer

    // The leading true is reported by the constructor, before any update call.
    EXPECT_EQ (reports, (std::vector<bool> { true, false, true, false }));
}

TEST (ViewExposure, ReportsItsFirstAnswerAtOnceEvenWhenTheViewIsNotSeen)
{
    const struct
    {
        const char* name;
        std::function<void (ExposureRig&)> arrange;
        bool exposed;
    } table[] = {
        { "shown", [] (ExposureRig&) {}, true },
        { "covered", [] (ExposureRig& r) { r.cover.setBounds (0, 0, 400, 300); }, false },
        { "off every screen", [] (ExposureRig& r) { r.window.setTopLeftPosition (-20000, -20000); }, false },
    };

    for (const auto& row : table)
    {
        ExposureRig rig;
        row.arrange (rig);
        std::vector<bool> reports;
        ViewExposure exposure (rig.view, [&reports] (bool exposed) { reports.push_back (exposed); });
        // Exactly one report is made during construction, whichever answer it holds.
        EXPECT_EQ (reports, std::vector<bool> { row.exposed }) << row.name;
    }
}
