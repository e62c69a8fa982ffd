/*
 * Builds the PIM2 panel: a terrain view with draggable probes between a left column of noise-field
 * knobs and a right column with one gain knob and bipolar switch per probe. Probe positions live
 * in normalised x and y parameters: a drag calls onProbePositionChanged, which writes them, and
 * parameterChanged, on whatever thread reports the change, stores the new coordinates in atomics,
 * flags the probe in a bit mask and hands the update to applyPendingProbeMoves either at once on
 * the message thread or through an async update. onTimerTick regenerates the texture from the
 * focused voice's noise-field values. setModalOpen swaps the live view for a flat placeholder
 * image while a modal view is open.
 */
#include "gui/panels/PIM2GUI.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "gui/visualisers/OpenGLTexturePad.h"
#include "gui/visualisers/PerlinTexturePad.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

namespace
{
// handleMenuResult tests ModuleMenu::randomizeModuleItem before this id, so the two must differ or
// New Survey could never be chosen.
constexpr int newSurveyItem = 4;
constexpr float knobDiameter = 65.0f;

// The still picture that stands in for the terrain while a modal view is open.
class StaticImageComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        if (!image.isValid())
            return;
        // Stretches the image to fill the component on each axis: a 200 by 100 image in a 300 by
        // 300 component scales by 1.5 and 3; a zero-sized image keeps scale 1 instead of dividing
        // by zero.
        const float sx = image.getWidth() > 0 ? (float) getWidth() / (float) image.getWidth() : 1.0f;
        const float sy = image.getHeight() > 0 ? (float) getHeight() / (float) image.getHeight() : 1.0f;
        g.drawImageTransformed (image, juce::AffineTransform::scale (sx, sy));
    }

    juce::Image image;
};

// The probe number indexes the table directly and is not range-checked, so it must be 0 to 3; the
// same holds for the two lookups below.
const juce::String& probeTransmissionText (int probe)
{
    static const juce::String texts[] = { PIM2_PROBE_ALPHA_TRANSMISSION,
                                          PIM2_PROBE_BETA_TRANSMISSION,
                                          PIM2_PROBE_GAMMA_TRANSMISSION,
                                          PIM2_PROBE_OMEGA_TRANSMISSION };
    return texts[probe];
}

const juce::String& gainParameterID (int probe)
{
    static const juce::String ids[] = { PIM2_AMP1, PIM2_AMP2, PIM2_AMP3, PIM2_AMP4 };
    return ids[probe];
}

const juce::String& bipolarParameterID (int probe)
{
    static const juce::String ids[] = { PIM2_BIPOLAR1, PIM2_BIPOLAR2, PIM2_BIPOLAR3, PIM2_BIPOLAR4 };
    return ids[probe];
}

// Places a control's Extender component on a cell grown by its margins.
void placeCell (Extender& control, int x, int y, int w, int h)
{
    // A control with no component is left unplaced.
    if (auto* component = control.getComponent())
        component->setBounds (control.boundsForCell ({ x, y, w, h }));
}
} // namespace

const juce::String& PIM2GUI::positionParameterID (int probe, bool yAxis)
{
    static const juce::String ids[] = { PIM2_POS1_X, PIM2_POS1_Y, PIM2_POS2_X, PIM2_POS2_Y,
                                        PIM2_POS3_X, PIM2_POS3_Y, PIM2_POS4_X, PIM2_POS4_Y };
    // X and Y ids alternate per probe: probe 2 with yAxis gives index 2 * 2 + 1 = 5, PIM2_POS3_Y.
    return ids[probe * 2 + (yAxis ? 1 : 0)];
}

PIM2GUI::PIM2GUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* data)
    : sharedData (data)
    , parameters (state)
{
    setLookAndFeel (VEKSingleton::get()->pim2LookAndFeel.get());
    auto& look = getLookAndFeel();

    // The title and subtitle share one label, joined by a space.
    titleLabel.setText (juce::String (PIM2_TITLE) + " " + juce::String (PIM2_SUB_TITLE), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredBottom);
    titleLabel.setFont (getSurveyorFont (16.0f));
    addAndMakeVisible (titleLabel);

    // Must run before the last loop of the constructor, which pushes the start positions through
    // the probePad set here.
    setUpTerrainView();

    const auto captionFont = getSurveyorFont (10.0f);
    const auto thumb = look.findColour (juce::Slider::trackColourId);
    // Only these three knobs get the track colour as their thumb colour.
    for (auto* knob : { &speedKnob, &scaleKnob, &octavesKnob })
        knob->slider.setColour (juce::Slider::thumbColourId, thumb);

    auto setUpKnob =
        [&] (MyRotarySlider& knob, std::unique_ptr<juce::SliderParameterAttachment>& attachment, const juce::String& id)
    {
        PanelSetup::setUpKnob (*this, knob, attachment, id, parameters, sharedData, knobDiameter, 10.0f);
        knob.SetLabelFont (captionFont);
    };

    setUpKnob (speedKnob, speedAttachment, PIM2_SPEED);
    setUpKnob (scaleKnob, scaleAttachment, PIM2_SCALE);
    directionPad.InitSliders (PIM2_DIR_X, PIM2_DIR_Y, parameters, PanelSetup::undoManagerOf (sharedData));
    directionPad.SetPadShape (PadShapeDisc, juce::Justification::centredBottom);
    directionPad.setSharedData (sharedData);
    addAndMakeVisible (directionPad);
    setUpKnob (octavesKnob, octavesAttachment, PIM2_OCTAVES);
    setUpKnob (contrastKnob, contrastAttachment, PIM2_CONTRAST);
    // Contrast gets its detent at 1, the probe gain knobs below get theirs at 0.
    contrastKnob.slider.AddDetentPoint (1.0f, true, 0.1);

    for (int k = 0; k < numProbes; ++k)
    {
        auto& label = probeLabels[(size_t) k];
        label.setText (probeTransmissionText (k), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setFont (captionFont.withHeight (8.0f));
        label.setColour (juce::Label::textColourId, look.findColour (juce::TextButton::buttonOnColourId));
        addAndMakeVisible (label);

        setUpKnob (gainKnobs[(size_t) k], gainAttachments[(size_t) k], gainParameterID (k));
        gainKnobs[(size_t) k].slider.AddDetentPoint (0.0f, true, 0.1);

        setUpBipolarToggle (bipolarToggles[(size_t) k], bipolarAttachments[(size_t) k], bipolarParameterID (k));
    }

    // Presses on any child reach mouseDown: the title opens the menu, a probe's row selects the probe.
    addMouseListener (this, true);

    // Probe positions are not in this list; randomizeAllParameters moves them itself after the
    // base class has run.
    parameterControls = { &speedKnob,   &scaleKnob,   &directionPad.getXAdaptor(), &directionPad.getYAdaptor(),
                          &octavesKnob, &contrastKnob };
    for (int k = 0; k < numProbes; ++k)
    {
        parameterControls.push_back (&gainKnobs[(size_t) k]);
        parameterControls.push_back (&bipolarToggles[(size_t) k]);
    }

    // Each probe's x and y parameter reports to parameterChanged, which keeps the pad in step with
    // host or undo changes.
    for (int k = 0; k < numProbes; ++k)
        for (const bool yAxis : { false, true })
            parameters.addParameterListener (positionParameterID (k, yAxis), this);

    // Seeds the pad from the current values, since no change notification comes for values that
    // were already set.
    for (int k = 0; k < numProbes; ++k)
        probePad->setProbePosition (k, probePositionFromParameters (k));
}

PIM2GUI::~PIM2GUI()
{
    // Listeners go first so no further parameterChanged can queue work for this panel;
    // cancelPendingUpdate then drops an async update already queued.
    for (int k = 0; k < numProbes; ++k)
        for (const bool yAxis : { false, true })
            parameters.removeParameterListener (positionParameterID (k, yAxis), this);
    cancelPendingUpdate();
    stopTimer();
    setLookAndFeel (nullptr);
    staticImageComponent.reset();
    placeholderImage = {};
}

void PIM2GUI::setUpTerrainView()
{
    // Read only here, during construction, so a later change of the flag does not swap the view of
    // an existing panel.
    if (VEKSingleton::get()->config.openGLEnabled.load())
    {
        auto pad = std::make_unique<OpenGLTexturePad>();
        // Only the pointer for the branch taken is set here; probePad points at the pad that draws
        // and holds the probes in both cases.
        openGLPad = pad.get();
        probePad = &pad->getInnerPad();
        pad->onProbeMoved = [this] (int probe, juce::Point<float> p) { onProbePositionChanged (probe, p); };
        terrainView = std::move (pad);
    }
    else
    {
        auto pad = std::make_unique<PerlinTexturePad>();
        pad->setFlipVertically (false);
        softwarePad = probePad = pad.get();
        pad->onProbeMoved = [this] (int probe, juce::Point<float> p) { onProbePositionChanged (probe, p); };
        terrainView = std::move (pad);
    }

    // A drag is one undo step, named after the probe and begun at the press.
    auto onSelected = [this] (int probe)
    {
        // Without shared data or an undo manager the probes still move, only without a named
        // transaction.
        if (sharedData != nullptr && sharedData->undoManager != nullptr)
            sharedData->undoManager->beginNewTransaction ("Move Probe " + juce::String (probe + 1));
    };
    // onProbeSelected sits on the outer OpenGL pad in one case and on the software pad in the
    // other, hence the branch on which pointer was set.
    if (openGLPad != nullptr)
        openGLPad->onProbeSelected = onSelected;
    else
        softwarePad->onProbeSelected = onSelected;

    addAndMakeVisible (*terrainView);
}

void PIM2GUI::setUpBipolarToggle (LockableToggleButton& toggle,
                                  std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                                  const juce::String& parameterID)
{
    toggle.buttonAspectRatio = 2.2f;
    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, 55.0f, 25.0f, 3.0f, 3.0f, true, true, true, true);
    toggle.button.setShape (shape, true, true, false);
    toggle.button.setToggleable (true);
    toggle.button.setClickingTogglesState (true);
    toggle.button.onClick = nullptr;
    toggle.layoutMode = 1;
    toggle.caption.setJustificationType (juce::Justification::centredTop);
    toggle.addAndMakeVisible (toggle.caption);
    // Binds the switch to its bipolar parameter with the shared undo manager; colours follow from
    // the look and feel as on the output panel.
    toggle.SetUpLockableAttachment (attachment, parameterID, parameters, PanelSetup::undoManagerOf (sharedData));

    const auto& look = getLookAndFeel();
    const auto off = look.findColour (juce::TextButton::buttonColourId);
    const auto on = look.findColour (juce::TextButton::buttonOnColourId);
    toggle.button.setColours (off, off.darker (0.2f), off);
    toggle.button.setOnColours (on, on.darker (0.1f), on.darker (0.15f));
    toggle.button.shouldUseOnColours (true);
    addAndMakeVisible (toggle);
}

//==============================================================================
juce::Point<float> PIM2GUI::probePositionFromParameters (int probe) const
{
    auto valueOf = [this] (const juce::String& id)
    {
        const auto* parameter = parameters.getParameter (id);
        // getValue is the normalised 0 to 1 value; a missing parameter reads as 0.
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    };
    return { valueOf (positionParameterID (probe, false)), valueOf (positionParameterID (probe, true)) };
}

void PIM2GUI::onProbePositionChanged (int probe, juce::Point<float> position)
{
    // Probe numbers outside the range are ignored, so the id tables are never indexed out of
    // bounds from here.
    if (probe < 0 || probe >= numProbes)
        return;

    // Writes the normalised value that probePositionFromParameters reads back; each write comes
    // back through parameterChanged, which moves the pad.
    if (auto* x = parameters.getParameter (positionParameterID (probe, false)))
        x->setValueNotifyingHost (position.x);
    if (auto* y = parameters.getParameter (positionParameterID (probe, true)))
        y->setValueNotifyingHost (position.y);
}

void PIM2GUI::parameterChanged (const juce::String& parameterID, float)
{
    for (int k = 0; k < numProbes; ++k)
    {
        // The first probe whose x or y id matches takes the update and the loop ends; ids of no
        // probe fall through and do nothing.
        if (!parameterID.contains (positionParameterID (k, false))
            && !parameterID.contains (positionParameterID (k, true)))
            continue;

        // Any thread: keep both coordinates as the parameters hold them now and hand the move over.
        const auto position = probePositionFromParameters (k);
        // Slots 2k and 2k + 1 hold x and y, the same layout as positionParameterID.
        pendingPositions[(size_t) (k * 2)].store (position.x, std::memory_order_relaxed);
        pendingPositions[(size_t) (k * 2 + 1)].store (position.y, std::memory_order_relaxed);
        // The release store pairs with the acquire exchange in applyPendingProbeMoves, so a reader
        // that sees a probe's bit also sees its coordinates; probe 2 sets bit value 4, 1u << 2.
        pendingProbeMoves.fetch_or (1u << k, std::memory_order_release);

        // On the message thread the pad is updated at once; any other thread leaves it to
        // handleAsyncUpdate, so the pad is touched only from the message thread.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            applyPendingProbeMoves();
        else
            triggerAsyncUpdate();
        return;
    }
}

void PIM2GUI::handleAsyncUpdate() { applyPendingProbeMoves(); }

void PIM2GUI::applyPendingProbeMoves()
{
    // The exchange takes and clears every flag in one step; a flag set after it waits for the next
    // call, and several changes to one probe before it collapse into the last coordinates stored.
    const auto moves = pendingProbeMoves.exchange (0, std::memory_order_acquire);
    for (int k = 0; k < numProbes; ++k)
        if ((moves & (1u << k)) != 0)
            probePad->setProbePosition (k,
                                        { pendingPositions[(size_t) (k * 2)].load (std::memory_order_relaxed),
                                          pendingPositions[(size_t) (k * 2 + 1)].load (std::memory_order_relaxed) });
    // Only the software pad gets an explicit repaint here; the OpenGL view gets none from this
    // method.
    if (moves != 0 && openGLPad == nullptr)
        terrainView->repaint();
}

//==============================================================================
void PIM2GUI::onTimerTick()
{
    // Nothing is generated without shared data or while the panel is not on screen.
    if (sharedData == nullptr || !isOnScreen (*this))
        return;

    // The focused voice is clamped into 0 to numVoices - 1 before it indexes the views array.
    const int voice = juce::jlimit (0, SharedDataObject::numVoices - 1, sharedData->focusedVoice.load());
    const auto& field = sharedData->noiseFieldViews[(size_t) voice];
    // Each field is loaded separately, so the five values are not read as one atomic snapshot.
    probePad->generateTexture (
        field.scale.load (std::memory_order_relaxed),
        field.octaves.load (std::memory_order_relaxed),
        { field.driftX.load (std::memory_order_relaxed), field.driftY.load (std::memory_order_relaxed) },
        field.seed.load (std::memory_order_relaxed),
        field.contrast.load (std::memory_order_relaxed));
    ++textureRequests;
}

//==============================================================================
void PIM2GUI::mouseDown (const juce::MouseEvent& event)
{
    // The listener was added for all children, so the event may come from a child; it is converted
    // to panel coordinates before the hit tests.
    const auto p = event.getEventRelativeTo (this).position;
    const juce::Point<int> at ((int) p.x, (int) p.y);

    // Only a right press on the title opens the menu; any other press there falls through to the
    // probe rows.
    if (titleLabel.getBounds().contains (at) && ModuleMenu::isRightPress (event))
    {
        showPopupMenuCustom();
        return;
    }

    // A press anywhere in a probe's row, including on its knob or switch, raises that probe on the
    // pad; the areas come from resized.
    for (int k = 0; k < numProbes; ++k)
        if (probeRowAreas[(size_t) k].contains (at))
        {
            probePad->bringProbeToFront (k);
            return;
        }
}

void PIM2GUI::showPopupMenuCustom()
{
    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&getLookAndFeel());
    ModuleMenu::addModuleItems (*menu, *this);
    menu->addSeparator();
    menu->addItem (newSurveyItem, "New Survey");

    // If the panel has been deleted by the time the callback runs, the SafePointer is null and the
    // result is dropped.
    juce::Component::SafePointer<PIM2GUI> panel (this);
    ModuleMenu::show (std::move (menu),
                      *this,
                      [panel] (int itemId)
                      {
                          if (panel != nullptr)
                              panel->handleMenuResult (itemId);
                      });
}

void PIM2GUI::handleMenuResult (int itemId)
{
    // Randomize and New Survey are handled here; every other id goes to
    // ModuleMenu::applyModuleItem.
    if (itemId == ModuleMenu::randomizeModuleItem)
        randomizeAllParameters();
    else if (itemId == newSurveyItem)
        sendReseedPulse();
    else
        ModuleMenu::applyModuleItem (*this, itemId);
}

void PIM2GUI::sendReseedPulse()
{
    if (auto* reseed = parameters.getParameter (PIM2_RESEED))
    {
        // A pulse: the parameter goes to 1 and back to 0, so it always ends at 0 and the next
        // request starts from 0 again.
        reseed->setValueNotifyingHost (1.0f);
        reseed->setValueNotifyingHost (0.0f);
    }
}

void PIM2GUI::randomizeAllParameters()
{
    IGUIModule::randomizeAllParameters();

    // The probes have no lock: they move even when every control is locked.
    auto& random = juce::Random::getSystemRandom();
    for (int k = 0; k < numProbes; ++k)
    {
        // nextFloat gives values from 0 up to below 1, inside the normalised range the position
        // parameters take.
        const float x = random.nextFloat();
        const float y = random.nextFloat();
        onProbePositionChanged (k, { x, y });
    }
    // Randomizing always ends with a reseed, so the terrain changes as well.
    sendReseedPulse();
}

std::vector<juce::Rectangle<float>> PIM2GUI::getNoGoZones() const
{
    // Empty while the view has no width yet; while a modal view is open the placeholder counts,
    // since it covers the same bounds.
    if (terrainView == nullptr || terrainView->getWidth() < 1)
        return {};
    const bool shown =
        terrainView->isShowing() || (staticImageComponent != nullptr && staticImageComponent->isShowing());
    if (!shown)
        return {};
    return { terrainView->getBounds().toFloat() };
}

//==============================================================================
void PIM2GUI::setModalOpen (bool open)
{
    // A repeated call with the same state does nothing, so the placeholder is built only on the
    // change from closed to open.
    if (open == modalOpen)
        return;
    modalOpen = open;

    if (open)
    {
        showStaticImage();
        return;
    }

    // Closing shows the live view again and only hides the placeholder, which is kept for the next
    // open.
    if (staticImageComponent != nullptr)
        staticImageComponent->setVisible (false);
    terrainView->setVisible (true);
}

void PIM2GUI::showStaticImage()
{
    // The image is rebuilt only while the live view is visible and sized; otherwise the image from
    // an earlier open, or an empty one, is shown.
    if (terrainView->isVisible() && terrainView->getWidth() > 0 && terrainView->getHeight() > 0)
    {
        const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        // A flat fill of the window background with a faint one-pixel border, not a capture of the
        // terrain.
        placeholderImage = juce::Image (juce::Image::ARGB, terrainView->getWidth(), terrainView->getHeight(), true);
        juce::Graphics g (placeholderImage);
        g.fillAll (background);
        g.setColour (background.contrasting (0.1f));
        g.drawRect (placeholderImage.getBounds(), 1);
    }

    terrainView->setVisible (false);

    if (staticImageComponent == nullptr)
    {
        staticImageComponent = std::make_unique<StaticImageComponent>();
        addChildComponent (*staticImageComponent);
    }
    // The cast holds because this member is only ever created as a StaticImageComponent just
    // above.
    static_cast<StaticImageComponent&> (*staticImageComponent).image = placeholderImage;

    staticImageComponent->setBounds (terrainView->getBounds());
    staticImageComponent->setVisible (true);
    // Sent to the back so the panel's other children stay above the placeholder.
    staticImageComponent->toBack();
    staticImageComponent->repaint();
}

//==============================================================================
void PIM2GUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void PIM2GUI::resized()
{
    // Everything is laid out in the panel inset by 10 pixels on each side.
    const int innerW = juce::jmax (getWidth() - 20, 0);
    const int innerH = juce::jmax (getHeight() - 20, 0);
    const int top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));

    const auto titleFont = titleLabel.getFont();
    const int fh = (int) titleFont.getHeight();
    const int th = juce::jmin (innerH - top, fh);
    const int tw = (int) std::ceil (titleFont.getStringWidthFloat (titleLabel.getText())) + 8;
    // Centres the font-height label within the title band and centres it horizontally by its
    // measured text width plus 8.
    const int ty = top + 10 + (th - fh) / 2;
    titleLabel.setBounds ((innerW - tw) / 2 + 10, ty, tw, fh);
    const int belowTitle = ty + fh + 10;

    const int contentTop = top + 10 + th;
    const int contentH = innerH - top - th;

    // The side columns take up to 180 pixels each and the middle gets the rest: innerW 600 gives
    // 180, 180 and 240, while innerW 300 gives 180, 120 and 0.
    const int leftW = juce::jmin (innerW, 180);
    const int rest = innerW - leftW;
    const int rightW = juce::jmin (rest, 180);
    const int middleW = rest - rightW;

    // Left column: speed and scale, the direction disc, octaves and contrast.
    const int r1 = juce::jmin (contentH, contentH * 2 / 7);
    const int y1 = juce::jmax (belowTitle, contentTop + 6);
    const int kh1 = juce::jmax (r1 - 12, 0);
    const int half = leftW / 2;
    // Each knob cell is its half of the column less 16 pixels, never below 0: leftW 180 gives a
    // half of 90 and a cell of 74.
    const int wA = juce::jmax (half, 16) - 16;
    const int wB = juce::jmax (leftW - half, 16) - 16;
    placeCell (speedKnob, 18, y1, wA, kh1);
    placeCell (scaleKnob, half + 18, y1, wB, kh1);

    const int r2 = juce::jmin (contentH - r1, contentH * 3 / 7);
    const int aw = juce::jmax (leftW, 16) - 16;
    const int ah = juce::jmax (r2 - 12, 0);
    // The direction disc is the largest square that fits its row, centred in it.
    const int side = juce::jmin (aw, ah);
    directionPad.setBounds (18 + (aw - side) / 2, contentTop + r1 + (ah - side) / 2 + 6, side, side);

    const int r3 = juce::jmax (contentH - r1 - r2 - 12, 0);
    const int y3 = juce::jmax (belowTitle, contentTop + r1 + r2 + 6);
    placeCell (octavesKnob, 18, y3, wA, r3);
    placeCell (contrastKnob, half + 18, y3, wB, r3);

    // The terrain: a square centred in the middle column.
    const int s = juce::jmin (contentH, middleW);
    const juce::Rectangle<int> terrain (leftW + 10 + (middleW - s) / 2, contentTop + (contentH - s) / 2, s, s);
    terrainView->setBounds (terrain);
    // The placeholder follows the terrain bounds so it lines up when a modal view is open.
    if (staticImageComponent != nullptr)
        staticImageComponent->setBounds (terrain);

    // Right column: one row per probe with its label, bipolar switch and gain knob.
    const int x0 = innerW - rightW + 10;
    // Each probe row takes a quarter of the height, clamped to what is left, so rounding never
    // pushes a row past the bottom.
    const int q = contentH / 4;
    int rowY = contentTop;
    int remaining = contentH;
    for (int k = 0; k < numProbes; ++k)
    {
        const int rowH = juce::jmin (remaining, q);
        const int rw = juce::jmax (rightW - 6, 0);
        const int rh = juce::jmax (rowH - 6, 0);
        // Stored for mouseDown, which raises the probe whose row is pressed.
        probeRowAreas[(size_t) k] = { x0 + 3, rowY + 3, rw, rh };

        const int lh = juce::jmin (rh, 12);
        probeLabels[(size_t) k].setBounds (x0 + 3, rowY + 3, rw, lh);

        // The area under the label, capped at a quarter row less 16 pixels; the switch column is
        // at most 60 pixels wide.
        const int ka = juce::jmin (rh - lh, q - 16);
        const int cw = juce::jmin (rw, 60);
        const int belowLabel = rowY + 3 + lh;

        auto& toggle = bipolarToggles[(size_t) k];
        // The switch gets a fixed 45 by 50 cell centred in its column and kept below the title.
        placeCell (toggle, x0 + 3 + (cw - 45) / 2, juce::jmax (belowTitle, belowLabel + (ka - 50) / 2), 45, 50);
        toggle.button.setToggleable (true);
        toggle.button.setClickingTogglesState (true);
        toggle.button.onClick = nullptr;

        placeCell (gainKnobs[(size_t) k],
                   x0 + cw + 6,
                   juce::jmax (belowTitle, belowLabel),
                   juce::jmax (rw - cw - 6, 0),
                   juce::jmax (ka, 0));

        rowY += rowH;
        remaining -= rowH;
    }
}
