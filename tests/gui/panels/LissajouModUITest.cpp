/*
 * Checks the LissajouModUI panel built on a full processor, with view settings scoped to each
 * test. The tests cover the title, the square live view and the lower control band, plus the no-go
 * zone the view leaves, and the frequency unit following the LFO toggle. They also cover the modal
 * swap of the live view for a still snapshot, the software view's click toggle and frame drawing,
 * the OpenGL setting and the module menu's lock items. The fixture turns OpenGL off, so makePanel
 * builds the software view unless a test turns it on before calling it.
 */
#include "gui/panels/LissajouModUI.h"

#include "PanelTestSupport.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The panel with the software view (OpenGL off), unless a test builds its own.
class LissajouModUITest : public ::testing::Test
{
protected:
    // The setting is read when a panel is built, so a test that changes it must do so before
    // makePanel.
    LissajouModUITest() { settings.config.openGLEnabled = false; }

    // Each call builds a fresh panel on the same processor; the caller owns it.
    std::unique_ptr<LissajouModUI> makePanel()
    {
        return std::make_unique<LissajouModUI> (processor.parameters, &processor.sharedData);
    }

    void setLfo (bool on)
    {
        // Writes the LFO parameter through the host-notifying path; a panel built afterwards
        // starts from this value.
        auto* lfo = processor.parameters.getParameter (LISSAJOU_LFO);
        lfo->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    paneltest::ScopedPointerFarAway pointer;
    vistest::ScopedViewSettings settings;
    VEKAudioProcessor processor;
};
} // namespace

TEST_F (LissajouModUITest, PlacesTitleBandsAndViewAtTheExampleSize)
{
    auto panel = makePanel();
    EXPECT_TRUE (panel->getNoGoZones().empty()); // not laid out yet: the view is 0 wide

    panel->setSize (600, 400);
    // The 167 px square view is centred: (600 − 167) / 2 rounds to 217.
    EXPECT_BOUNDS (panel->titleLabel, 10, 21, 580, 16);
    EXPECT_BOUNDS (*panel->getLiveView(), 217, 42, 167, 167);
    guitest::writeSnapshot (guitest::snapshot (*panel), "LissajouModUI");

    // Every grid control lies in the lower band (10, 213, 580, 177), widened only by its own margins.
    const juce::Rectangle<int> grid (10, 213, 580, 177);
    // The band starts 4 px under the view, at 42 + 167 + 4 = 213, and ends 10 px above the bottom,
    // giving a height of 177.
    for (auto* control : panel->getAllParameterControls())
    {
        // Every control must be an Extender so its own margins can be stripped, leaving the grid
        // cell.
        auto* extender = dynamic_cast<Extender*> (control);
        ASSERT_NE (extender, nullptr);
        const auto cell = dynamic_cast<juce::Component*> (control)->getBounds().reduced (extender->horizontalMargin,
                                                                                         extender->verticalMargin);
        EXPECT_TRUE (grid.contains (cell)) << control->getParameterID() << " " << cell.toString();
    }

    const auto zones = panel->getNoGoZones();
    ASSERT_EQ (zones.size(), 1u);
    // The single zone is the view's bounds as floats.
    EXPECT_EQ (zones[0], juce::Rectangle<float> (217.0f, 42.0f, 167.0f, 167.0f));

    // The listed order, with the LFO and retrigger toggles after the knobs.
    const std::vector<juce::String> order { LISSAJOU_FREQ,     LISSAJOU_RATIO, LISSAJOU_PHASE,
                                            LISSAJOU_KEYTRACK, LISSAJOU_LFO,   LISSAJOU_RETRIG };
    const auto controls = panel->getAllParameterControls();
    ASSERT_EQ (controls.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (controls[i]->getParameterID(), order[i]);
}

TEST_F (LissajouModUITest, FrequencyReadsInMilliHertzWhileTheLfoToggleIsOn)
{
    setLfo (true);
    auto panel = makePanel();
    EXPECT_EQ (panel->freqKnob.slider.getTextValueSuffix(), "mHz");

    // Turning the toggle off alone does not update the unit; the state change on the next line
    // makes the panel re-read it.
    panel->lfoToggle.button.setToggleState (false, juce::sendNotificationSync);
    panel->lfoToggle.button.setState (juce::Button::buttonOver); // a state change re-reads the toggle
    EXPECT_EQ (panel->freqKnob.slider.getTextValueSuffix(), "Hz");
    // The displayed value text carries the unit after a space.
    EXPECT_TRUE (panel->freqKnob.slider.getTextFromValue (panel->freqKnob.slider.getValue()).endsWith (" Hz"));

    setLfo (false);
    // A panel built while the LFO is off starts in Hz.
    EXPECT_EQ (makePanel()->freqKnob.slider.getTextValueSuffix(), "Hz");
}

TEST_F (LissajouModUITest, ModalViewSwapsTheLiveViewForOneStillImage)
{
    auto panel = makePanel();
    panel->setSize (600, 400);
    panel->setVisible (true);

    // Opening takes a snapshot; opening again while already open keeps the same image.
    panel->setModalOpen (true);
    const auto first = panel->getSnapshotImage();
    ASSERT_TRUE (first.isValid());
    panel->setModalOpen (true); // a second opening takes no new picture
    EXPECT_TRUE (panel->getSnapshotImage() == first);

    auto* still = panel->getStillImageComponent();
    ASSERT_NE (still, nullptr);
    EXPECT_TRUE (still->isVisible());
    EXPECT_FALSE (panel->getLiveView()->isVisible());
    // The still image takes the view's exact bounds, so the no-go zone stays the same.
    EXPECT_EQ (still->getBounds(), panel->getLiveView()->getBounds());
    EXPECT_EQ (panel->getNoGoZones().size(), 1u); // the still image stands where the view was

    // The panel shows the picture: the view's background colour at its centre.
    const auto background = panel->getSoftwareGraph()->getLookAndFeel().findColour (CustomLookAndFeel::graphBackground);
    const auto image = guitest::snapshot (*panel);
    guitest::writeSnapshot (image, "LissajouModUI_modal");
    // The point (300, 60) lies inside the view square of x 217 to 384 and y 42 to 209.
    EXPECT_COLOUR_NEAR (image.getPixelAt (300, 60), background);

    panel->setModalOpen (false);
    EXPECT_FALSE (still->isVisible());
    EXPECT_TRUE (panel->getLiveView()->isVisible());

    // Closing and then reopening takes a fresh picture.
    panel->setModalOpen (true);
    EXPECT_FALSE (panel->getSnapshotImage() == first); // a new opening, a new picture

    // Opening while the view is hidden keeps the last picture.
    panel->setModalOpen (false);
    // Records the picture from the last opening; with the view hidden, the next opening has
    // nothing new to capture.
    const auto last = panel->getSnapshotImage();
    panel->getLiveView()->setVisible (false);
    panel->setModalOpen (true);
    EXPECT_TRUE (panel->getSnapshotImage() == last);
}

TEST_F (LissajouModUITest, NoGoZoneGoesWhenNeitherViewNorStillImageShows)
{
    auto panel = makePanel();
    panel->setSize (600, 400);
    panel->setVisible (true);
    panel->getLiveView()->setVisible (false);
    // With the view hidden and no modal open, nothing is left to protect.
    EXPECT_TRUE (panel->getNoGoZones().empty());
}

TEST_F (LissajouModUITest, SoftwareViewTogglesBetweenEquationsAndFigure)
{
    auto panel = makePanel();
    auto* view = panel->getSoftwareGraph();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (panel->getOpenGLGraph(), nullptr);
    // The figure is off at first, and the equation editor is a child that shows LISSAJOU_EQ.
    EXPECT_EQ (view->showFigure, 0);
    EXPECT_EQ (view->equationEditor.getParentComponent(), view);
    EXPECT_EQ (view->equationEditor.getText(), juce::String (LISSAJOU_EQ));

    panel->setSize (600, 400);
    const auto click = guitest::mouseEventAt (*view, { 50.0f, 50.0f }, guitest::leftButton);
    // Each left press flips showFigure and removes or restores the equation editor.
    view->mouseDown (click);
    EXPECT_EQ (view->showFigure, 1);
    EXPECT_EQ (view->equationEditor.getParentComponent(), nullptr);
    view->mouseDown (click);
    EXPECT_EQ (view->showFigure, 0);
    EXPECT_EQ (view->equationEditor.getParentComponent(), view);
}

TEST_F (LissajouModUITest, SoftwareViewDrawsTheNewestFramesAndOnlyItsBackgroundWithNoFrames)
{
    auto panel = makePanel();
    auto* view = panel->getSoftwareGraph();
    view->setSize (200, 200);
    view->mouseDown (guitest::mouseEventAt (*view, { 50.0f, 50.0f }, guitest::leftButton)); // show the figure

    const auto background = view->getLookAndFeel().findColour (CustomLookAndFeel::graphBackground);
    const auto colour = view->getLookAndFeel().findColour (CustomLookAndFeel::graphColour);

    // Every frame at the centre, full weight: a dot in the middle of the view.
    for (int i = 0; i < processor.sharedData.oscillatorFrames.size(); ++i)
        processor.sharedData.oscillatorFrames.push ({ 0.0f, 0.0f, 1.0f, 0.0f });
    // Draws 200 frames at full alpha; every stored frame sits at the centre with weight 1, so the
    // view's middle pixel takes the graph colour while (40, 40) stays background.
    settings.config.chaosGraphArraySize = 200;
    settings.config.chaosGraphAlpha = 1.0f;
    auto image = guitest::snapshot (*view);
    guitest::writeSnapshot (image, "LissajouGraph_figure");
    const auto dot = image.getPixelAt (100, 100);
    // Alpha is forced to opaque on both sides so only the colour is compared.
    EXPECT_COLOUR_NEAR (dot.withAlpha ((juce::uint8) 255), colour.withAlpha ((juce::uint8) 255));
    EXPECT_COLOUR_NEAR (image.getPixelAt (40, 40), background);

    // With a frame count of zero nothing is drawn over the background, even at the centre.
    settings.config.chaosGraphArraySize = 0;
    image = guitest::snapshot (*view);
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 100), background);
}

TEST_F (LissajouModUITest, OpenGLSettingBuildsTheOpenGLView)
{
    settings.config.openGLEnabled = true;
    auto panel = makePanel();
    EXPECT_NE (panel->getOpenGLGraph(), nullptr);
    EXPECT_EQ (panel->getSoftwareGraph(), nullptr);
    // With OpenGL on, the live view is the OpenGL graph and no software graph exists.
    EXPECT_EQ (panel->getLiveView(), panel->getOpenGLGraph());
}

TEST_F (LissajouModUITest, MenuCallbackCarriesOutTheModuleItems)
{
    auto panel = makePanel();
    panel->setSize (600, 400);
    panel->setAllParametersLocked (true);
    EXPECT_TRUE (panel->areAllParametersLocked());

    // Item 3 unlocks everything, item 2 locks everything, and item 0 leaves the locks unchanged; a
    // null panel is ignored.
    LissajouModUI::lissajouMenuCallback (3, panel.get());
    EXPECT_FALSE (panel->areAnyParametersLocked());
    LissajouModUI::lissajouMenuCallback (2, nullptr); // a panel gone by then: nothing happens
    LissajouModUI::lissajouMenuCallback (2, panel.get());
    EXPECT_TRUE (panel->areAllParametersLocked());
    LissajouModUI::lissajouMenuCallback (0, panel.get());
    EXPECT_TRUE (panel->areAllParametersLocked());
    panel->setAllParametersLocked (false);
}
