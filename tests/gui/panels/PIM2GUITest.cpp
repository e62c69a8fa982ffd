/*
 * Tests the PIM2 panel built on a real processor: its layout at 740 by 400, probe drags on the
 * terrain that write two position parameters as one named undo step, and position changes from
 * other threads that reach the probe only through the message thread. It also covers terrain
 * textures requested only while the panel is shown, the placeholder that replaces the terrain
 * during a modal view, the module menu's reseed and randomise items, and presses that bring a
 * probe forward. Most tests use the Panel helper, which turns OpenGL off before building the
 * panel; the last test builds its own panel with OpenGL on to reach the shaded pad.
 */
#include "gui/panels/PIM2GUI.h"

#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/visualisers/OpenGLTexturePad.h"
#include "gui/visualisers/PerlinTexturePad.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using vistest::pumpUntil;

namespace
{
// The panel on the real processor, with the software pad (OpenGL off) at its example size.
struct Panel
{
    // The OpenGL setting is cleared before the panel is made, so the panel starts with the
    // software probe pad that pad() returns.
    Panel()
    {
        settings.config.openGLEnabled = false;
        panel = std::make_unique<PIM2GUI> (processor.parameters, &processor.sharedData);
        panel->setBounds (0, 0, 740, 400);
    }

    // Closes any menu a test opened while the panel and processor still exist; the members are
    // destroyed only after this body runs.
    ~Panel() { CustomPopupMenu::dismissAllOpenMenus(); }

    float value (const juce::String& id) const { return processor.parameters.getParameter (id)->getValue(); }
    void set (const juce::String& id, float v) { processor.parameters.getParameter (id)->setValueNotifyingHost (v); }
    PerlinTexturePad& pad() { return panel->getProbePad(); }

    // Puts the panel on the desktop as a visible window, which terrain requests and the title menu
    // depend on; tests check the earlier state before calling this.
    void onDesktop()
    {
        panel->setTopLeftPosition (40, 700);
        panel->addToDesktop (0);
        panel->setVisible (true);
    }

    // Declared first, so the view settings are in place before the processor and panel are built
    // and still hold while they are destroyed.
    vistest::ScopedViewSettings settings;
    VEKAudioProcessor processor;
    std::unique_ptr<PIM2GUI> panel;
};

// Returns the control's bounds with its Extender margins removed from each side.
juce::Rectangle<int> cellOf (Extender& control)
{
    const auto b = control.getComponent()->getBounds();
    return { b.getX() + control.horizontalMargin,
             b.getY() + control.verticalMargin,
             b.getWidth() - 2 * control.horizontalMargin,
             b.getHeight() - 2 * control.verticalMargin };
}
} // namespace

TEST (PIM2GUI, LaysOutAt740By400)
{
    Panel p;
    auto& panel = *p.panel;
    ASSERT_EQ ((int) panel.titleLabel.getFont().getHeight(), 16);
    EXPECT_EQ (panel.titleLabel.getY(), 21);
    EXPECT_EQ (panel.titleLabel.getHeight(), 16);
    // The title is centred horizontally: 370 is half of the 740 px width, allowing a pixel for
    // rounding.
    EXPECT_NEAR (panel.titleLabel.getBounds().getCentreX(), 370, 1);

    // Probe rows are 82 px high and start 88 px apart, so row 3 begins at 40 + 3 * 88 = 304 and
    // its gain knob's cell at 52 + 264 = 316.
    const struct
    {
        juce::String name;
        juce::Rectangle<int> actual, expected;
    } rows[] = {
        { "speed", cellOf (panel.speedKnob), { 18, 47, 74, 88 } },
        { "scale", cellOf (panel.scaleKnob), { 108, 47, 74, 88 } },
        { "direction", panel.directionPad.getBounds(), { 30, 143, 139, 139 } },
        { "octaves", cellOf (panel.octavesKnob), { 18, 294, 74, 90 } },
        { "contrast", cellOf (panel.contrastKnob), { 108, 294, 74, 90 } },
        { "terrain", panel.getTerrainView().getBounds(), { 193, 37, 353, 353 } },
        { "row 0", panel.getProbeRowArea (0), { 553, 40, 174, 82 } },
        { "label 0", panel.probeLabels[0].getBounds(), { 553, 40, 174, 12 } },
        { "toggle 0", cellOf (panel.bipolarToggles[0]), { 560, 62, 45, 50 } },
        { "gain 0", cellOf (panel.gainKnobs[0]), { 616, 52, 108, 70 } },
        { "row 3", panel.getProbeRowArea (3), { 553, 40 + 3 * 88, 174, 82 } },
        { "gain 3", cellOf (panel.gainKnobs[3]), { 616, 52 + 3 * 88, 108, 70 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name;

    // There are fourteen controls; the third is the PIM2_DIR_X control and the last is
    // PIM2_BIPOLAR4.
    EXPECT_EQ (panel.getAllParameterControls().size(), 14u);
    EXPECT_EQ (panel.getAllParameterControls()[2]->getParameterID(), PIM2_DIR_X);
    EXPECT_EQ (panel.getAllParameterControls()[13]->getParameterID(), PIM2_BIPOLAR4);
    EXPECT_EQ (panel.gainKnobs[2].caption.getText(), juce::String (juce::CharPointer_UTF8 ("γ Gain")));
    guitest::writeSnapshot (guitest::snapshot (panel), "pim2-panel");
}

TEST (PIM2GUI, DraggingAProbeWritesItsPositionAsOneUndoStepNamedAfterIt)
{
    Panel p;
    p.set (PIM2_POS3_X, 0.5f);
    p.set (PIM2_POS3_Y, 0.5f);
    // The tree takes these writes before the drag begins its own step.
    ASSERT_TRUE (guitest::treeHolds (p.processor.parameters, { PIM2_POS3_X, PIM2_POS3_Y }));
    auto& undo = *p.processor.undoManager;
    // Probe indices start at 0, so probe 2 is the one driven by the POS3 parameters and named
    // Probe 3.
    const auto start = p.pad().getProbe (2).position;
    ASSERT_EQ (start, juce::Point<float> (0.5f, 0.5f));

    auto& view = p.panel->getTerrainView();
    const float w = (float) view.getWidth(), h = (float) view.getHeight();
    // The press lands on the probe at the view's centre, and the two drags carry it a quarter
    // across and three quarters down, which the checks below read as x 0.25 and y 0.75.
    view.mouseDown (guitest::mouseEventAt (view, { 0.5f * w, 0.5f * h }, guitest::leftButton));
    view.mouseDrag (guitest::mouseEventAt (view, { 0.4f * w, 0.6f * h }, guitest::leftButton));
    view.mouseDrag (guitest::mouseEventAt (view, { 0.25f * w, 0.75f * h }, guitest::leftButton));
    view.mouseUp (guitest::mouseEventAt (view, { 0.25f * w, 0.75f * h }, guitest::leftButton));

    EXPECT_NEAR (p.value (PIM2_POS3_X), 0.25f, 1e-6f);
    EXPECT_NEAR (p.value (PIM2_POS3_Y), 0.75f, 1e-6f);
    EXPECT_NEAR (p.pad().getProbe (2).position.x, 0.25f, 1e-6f);
    EXPECT_NEAR (p.pad().getProbe (2).position.y, 0.75f, 1e-6f);

    // The tree records the writes a moment later, inside the transaction the press began.
    ASSERT_TRUE (guitest::treeHolds (p.processor.parameters, { PIM2_POS3_X, PIM2_POS3_Y }));
    // One undo step carries both coordinates, so a single undo returns x and y to 0.5 together.
    EXPECT_EQ (undo.getUndoDescription(), "Move Probe 3");
    undo.undo();
    EXPECT_NEAR (p.value (PIM2_POS3_X), 0.5f, 1e-6f);
    EXPECT_NEAR (p.value (PIM2_POS3_Y), 0.5f, 1e-6f);
}

TEST (PIM2GUI, PositionChangesFromAnotherThreadMoveTheProbeOnTheMessageThread)
{
    Panel p;
    p.set (PIM2_POS1_X, 0.3f);
    p.set (PIM2_POS1_Y, 0.2f);
    // The panel's own thread applies at once.
    EXPECT_NEAR (p.pad().getProbe (0).position.x, 0.3f, 1e-6f);
    EXPECT_NEAR (p.pad().getProbe (0).position.y, 0.2f, 1e-6f);
    const auto before = p.pad().getProbe (0).position;

    // Host automation on another thread: the change is stored and posted, never applied there.
    std::thread automation ([&] { p.set (PIM2_POS1_Y, 0.9f); });
    automation.join();
    EXPECT_EQ (p.pad().getProbe (0).position, before);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (p.pad().getProbe (0).position.y - 0.9f) < 1e-6f; }));
    EXPECT_EQ (p.pad().getProbe (0).position.x, before.x) << "x stays at its parameter's value";

    // Many writes from another thread while the panel goes away leave nothing behind.
    std::atomic<bool> stop { false };
    // The busy thread cycles PIM2_POS2_X through 0.00 to 0.99 until told to stop, and keeps
    // writing while the panel is destroyed.
    std::thread busy (
        [&]
        {
            for (int i = 0; !stop; ++i)
                p.set (PIM2_POS2_X, (float) (i % 100) / 100.0f);
        });
    vistest::pumpFor (50);
    // Stop is set only after the reset, so writes overlap the destruction; the final pump runs
    // whatever they posted after the panel is gone, and the test only has to finish.
    p.panel.reset();
    stop = true;
    busy.join();
    vistest::pumpFor (20);
}

TEST (PIM2GUI, ShowingPanelDrawsTheFocusedVoicesTerrainAndAHiddenOneNone)
{
    Panel p;
    // Voice 3's noise field view is filled in and that voice is focused; the reference pad below
    // is generated from the same scale, octaves, drift, seed and contrast.
    auto& field = p.processor.sharedData.noiseFieldViews[3];
    field.scale = 3.0f;
    field.octaves = 1;
    field.driftX = 512.75;
    field.driftY = -20.5;
    field.seed = 99u;
    field.contrast = 1.0f;
    p.processor.sharedData.focusedVoice = 3;

    // Pumping messages for 120 ms with the panel off the desktop must request no texture.
    vistest::pumpFor (120);
    EXPECT_EQ (p.panel->getTextureRequestCount(), 0) << "not on screen";

    p.onDesktop();
    ASSERT_TRUE (pumpUntil ([&] { return p.panel->getTextureRequestCount() > 0; }));
    PerlinTexturePad reference;
    reference.generateTexture (3.0f, 1, { 512.75, -20.5 }, 99u, 1.0f);
    const auto shown = p.pad().getTerrainImage();
    const auto expected = reference.getTerrainImage();
    // Three sample pixels of the shown terrain must match the reference image exactly.
    for (const auto& at : { juce::Point<int> (0, 0), { 64, 64 }, { 127, 3 } })
        EXPECT_EQ (shown.getPixelAt (at.x, at.y), expected.getPixelAt (at.x, at.y)) << at.toString();

    // After hiding, the request count is taken and must not grow over another 120 ms.
    p.panel->setVisible (false);
    const int count = p.panel->getTextureRequestCount();
    vistest::pumpFor (120);
    EXPECT_EQ (p.panel->getTextureRequestCount(), count) << "hidden: no terrain";
}

TEST (PIM2GUI, ModalViewSwapsTheTerrainForAPlaceholderThatStillBlocksCables)
{
    Panel p;
    p.onDesktop();
    const auto terrain = p.panel->getTerrainView().getBounds();
    // Before the modal view opens, the only no-go zone is the terrain view's bounds as floats.
    ASSERT_EQ (p.panel->getNoGoZones(), std::vector<juce::Rectangle<float>> { terrain.toFloat() });

    p.panel->setModalOpen (true);
    EXPECT_FALSE (p.panel->getTerrainView().isVisible());
    auto* placeholder = p.panel->getStaticImageComponent();
    ASSERT_NE (placeholder, nullptr);
    EXPECT_TRUE (placeholder->isVisible());
    EXPECT_EQ (placeholder->getBounds(), terrain);
    // The placeholder takes the terrain's exact bounds and the no-go zone stays the same, so
    // cables still avoid that area.
    EXPECT_EQ (p.panel->getNoGoZones(), std::vector<juce::Rectangle<float>> { terrain.toFloat() });

    const auto background = p.panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto image = guitest::snapshot (*p.panel);
    vistest::savePicture (image, "pim2-panel-modal");
    // The centre of the placeholder is compared with the look and feel's window background colour,
    // within the tolerance of vistest::near.
    EXPECT_TRUE (vistest::near (image.getPixelAt (terrain.getCentreX(), terrain.getCentreY()), background));

    p.panel->setModalOpen (true); // unchanged: nothing happens
    p.panel->setModalOpen (false);
    EXPECT_TRUE (p.panel->getTerrainView().isVisible());
    EXPECT_FALSE (placeholder->isVisible());
}

TEST (PIM2GUI, MenuSurveysAnewAndRandomiseMovesProbesEvenWhenAllIsLocked)
{
    Panel p;
    struct Pulses : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } pulses;
    auto* reseed = p.processor.parameters.getParameter (PIM2_RESEED);
    // Pulses records every value the reseed parameter reports.
    reseed->addListener (&pulses);

    // Menu result 4 pulses the reseed parameter to 1 and back to 0, so two values are recorded.
    p.panel->handleMenuResult (4);
    EXPECT_EQ (pulses.values, (std::vector<float> { 1.0f, 0.0f }));

    // Every listed control is locked and its value recorded, together with probe 1's position,
    // before the randomise item, result 1, runs.
    p.panel->setAllParametersLocked (true);
    std::vector<double> before;
    for (auto* control : p.panel->getAllParameterControls())
        before.push_back (control->getCurrentValue());
    const auto probe0 = juce::Point<float> (p.value (PIM2_POS1_X), p.value (PIM2_POS1_Y));

    p.panel->handleMenuResult (1);
    size_t i = 0;
    for (auto* control : p.panel->getAllParameterControls())
        EXPECT_EQ (control->getCurrentValue(), before[i++]) << control->getParameterID();
    // The probe's position still changes although all listed controls are locked.
    EXPECT_NE (juce::Point<float> (p.value (PIM2_POS1_X), p.value (PIM2_POS1_Y)), probe0);
    // Randomise also pulses reseed, so two more values follow the earlier pair, and the parameter
    // ends at 0.
    EXPECT_EQ (pulses.values.size(), 4u);
    EXPECT_EQ (reseed->getValue(), 0.0f);

    // Pulses is destroyed before p, so the listener is removed here rather than left on the
    // parameter.
    p.panel->setAllParametersLocked (false);
    reseed->removeListener (&pulses);
}

TEST (PIM2GUI, PressOnAProbeRowBringsItsProbeForwardAndTheTitleOpensTheMenu)
{
    Panel p;
    auto& label = p.panel->probeLabels[1];
    // A left press on probe 1's label, passed to the panel, makes probe 1 both the front probe and
    // the one whose information is shown.
    p.panel->mouseDown (guitest::mouseEventAt (label, { 5.0f, 5.0f }, guitest::leftButton));
    EXPECT_EQ (p.pad().getFrontProbe(), 1);
    EXPECT_EQ (p.pad().getInfoProbe(), 1);

    auto& knob = p.panel->gainKnobs[2];
    // A right press on probe 2's gain knob also brings probe 2 forward.
    p.panel->mouseDown (guitest::mouseEventAt (knob, { 30.0f, 30.0f }, guitest::rightButton));
    EXPECT_EQ (p.pad().getFrontProbe(), 2) << "any button on a probe's controls";

    p.onDesktop();
    auto& title = p.panel->titleLabel;
    // The right press on the title leaves the front probe alone and opens the menu, which appears
    // on the desktop later.
    p.panel->mouseDown (guitest::mouseEventAt (title, { 4.0f, 4.0f }, guitest::rightButton));
    EXPECT_EQ (p.pad().getFrontProbe(), 2);
    CustomPopupMenu* menu = nullptr;
    // Each pump searches the desktop for a CustomPopupMenu that is not yet dismissed, keeping the
    // last such component found.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int c = 0; c < desktop.getNumComponents(); ++c)
                if (auto* m = dynamic_cast<CustomPopupMenu*> (desktop.getComponent (c));
                    m != nullptr && !m->isDismissed())
                    menu = m;
            return menu != nullptr;
        }));
    // There are five rows; the fifth is New Survey with id 4, the result that pulsed reseed in the
    // earlier test.
    ASSERT_EQ (menu->getNumItems(), 5);
    EXPECT_EQ (menu->getItem (4).text, "New Survey");
    EXPECT_EQ (menu->getItem (4).itemID, 4);
}

TEST (PIM2GUI, WithOpenGLTheProbesLiveInTheShadedPadAndItsDragsWriteTheParameters)
{
    vistest::ScopedViewSettings settings;
    settings.config.openGLEnabled = true;
    VEKAudioProcessor processor;
    PIM2GUI panel (processor.parameters, &processor.sharedData);
    panel.setBounds (0, 0, 740, 400);

    // With OpenGL on, the probe pad is the shaded pad's inner pad, drawn flipped vertically.
    auto* shaded = panel.getOpenGLPad();
    ASSERT_NE (shaded, nullptr);
    EXPECT_EQ (&panel.getProbePad(), &shaded->getInnerPad());
    EXPECT_TRUE (shaded->getInnerPad().isFlippedVertically());

    processor.parameters.getParameter (PIM2_POS2_X)->setValueNotifyingHost (0.5f);
    processor.parameters.getParameter (PIM2_POS2_Y)->setValueNotifyingHost (0.5f);
    const float side = (float) shaded->getWidth();
    // The press at the centre grabs the probe set to 0.5, 0.5 by the POS2 parameters; dragging to
    // a point above and left of the pad drives both parameters to exactly 0.
    shaded->mouseDown (guitest::mouseEventAt (*shaded, { side / 2, side / 2 }, guitest::leftButton));
    shaded->mouseDrag (guitest::mouseEventAt (*shaded, { -50.0f, -50.0f }, guitest::leftButton));
    shaded->mouseUp (guitest::mouseEventAt (*shaded, { -50.0f, -50.0f }, guitest::leftButton));
    EXPECT_EQ (processor.parameters.getParameter (PIM2_POS2_X)->getValue(), 0.0f);
    EXPECT_EQ (processor.parameters.getParameter (PIM2_POS2_Y)->getValue(), 0.0f);
    // The undo step's name appears only after the tree has taken the writes, so the check pumps
    // messages until it does.
    EXPECT_TRUE (pumpUntil ([&] { return processor.undoManager->getUndoDescription() == "Move Probe 2"; }));
}
