/*
 * A gtest fixture that puts an XyPad on a real VEKAudioProcessor, wired to its parameters, undo
 * manager and shared modulation data. It gives tests short helpers to connect modulation sources,
 * select one, move the sliders, count undo entries and feed mouse events straight to the pad's
 * handlers. SetUp clears every connection on both pad parameters and the selected source before
 * building the pad. The helpers that change modulation state flush the pending messages of both
 * the modulation system and the UI manager, so a change is in place before the next assertion.
 */
#pragma once

#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/visualisers/XyPad.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace xytest
{
// A square pad as the VPS panel builds it (U over 0..1, V over 0..10, justification 20, labels U and
// V), on the real processor and its modulation facade, 220 × 200: the pad area is (10, 0, 200, 200).
class XyPadTest : public ::testing::Test
{
protected:
    static constexpr int bottomCentred = juce::Justification::horizontallyCentred | juce::Justification::bottom;

    void SetUp() override
    {
        // Every known source is set to zero on both axes, so each test starts with no connections,
        // whatever an earlier test or the processor's defaults left.
        for (const auto& id : { xId(), yId() })
            for (const auto& entry : system().getSourceInfos())
                system().setConnectionAmountAllVoicesInternal (id, entry.first, 0.0f);
        flush();
        // Each change is flushed before the next one, so the pad is built against settled
        // modulation state.
        ui().setSelectedSource ({});
        flush();

        build (pad, VPS_D_VAL, VPS_V_VAL, PadShapeSquare);
        pad.setAxisLabels ("U", "V");
        pad.setBounds (0, 0, 220, 200);
        // Tests reach sources through source(index), so at least three must be offered; an ASSERT
        // here stops the test instead of letting it index past the end.
        ASSERT_GE (ui().getAvailableSources().size(), 3u);
    }

    void TearDown() override
    {
        // Popup menus, modal components and posted messages left by a test are cleared before the
        // look-and-feel is detached from the pad.
        CustomPopupMenu::dismissAllOpenMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        guitest::handlePostedMessages();
        pad.setLookAndFeel (nullptr);
    }

    // Wires any pad to the fixture's processor in the same way: parameters and undo manager
    // through InitSliders, the shape with bottom-centred justification, and the shared data.
    void build (XyPad& target, const juce::String& x, const juce::String& y, ePadShape shape)
    {
        target.setLookAndFeel (&lookAndFeel);
        target.InitSliders (x, y, processor.parameters, processor.undoManager.get());
        target.SetPadShape (shape, (juce::Justification::Flags) bottomCentred);
        target.setSharedData (&processor.sharedData);
        target.setVisible (true);
    }

    static juce::String xId() { return VPS_D_VAL; }
    static juce::String yId() { return VPS_V_VAL; }
    ModulationSystem& system() { return *processor.modulationSystem; }
    ModulationUIManager& ui() { return *processor.sharedData.uiManager; }
    juce::UndoManager& undo() { return *processor.undoManager; }
    juce::String source (size_t index) { return ui().getAvailableSources()[index]; }

    void flush()
    {
        system().dispatchPendingMessages();
        ui().dispatchPendingMessages();
    }

    void select (const juce::String& id)
    {
        ui().setSelectedSource (id);
        flush();
    }

    void connect (const juce::String& parameterId, const juce::String& sourceId, float amount)
    {
        system().setConnectionAmountAllVoicesInternal (parameterId, sourceId, amount);
        flush();
    }

    // Synchronous notification runs the slider listeners inside the call, so the pad already shows
    // the new values when setValues returns.
    void setValues (double x, double y)
    {
        pad.getXSlider().setCurrentValue (x, juce::sendNotificationSync);
        pad.getYSlider().setCurrentValue (y, juce::sendNotificationSync);
    }

    // Counts the undo descriptions that equal name exactly; two gestures recorded under the same
    // transaction name give 2.
    int countOf (const juce::String& name)
    {
        int n = 0;
        for (const auto& entry : undo().getUndoDescriptions())
            n += entry == name ? 1 : 0;
        return n;
    }

    // Calls the pad's handler directly with an event at a pad-local point, with the left button
    // unless other modifiers are given.
    void press (XyPad& target, juce::Point<float> at, juce::ModifierKeys mods = guitest::leftButton)
    {
        target.mouseDown (guitest::mouseEventAt (target, at, mods));
    }
    void drag (XyPad& target, juce::Point<float> at, juce::ModifierKeys mods = guitest::leftButton)
    {
        target.mouseDrag (guitest::mouseEventAt (target, at, mods));
    }
    void release (XyPad& target, juce::Point<float> at, juce::ModifierKeys mods = guitest::leftButton)
    {
        target.mouseUp (guitest::mouseEventAt (target, at, mods));
    }

    VEKAudioProcessor processor;
    VPSLookAndFeel lookAndFeel;
    XyPad pad;
};
} // namespace xytest
