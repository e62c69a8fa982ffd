/*
 * Builds the Lissajous modulator's panel and its software live view. The panel binds four knobs
 * and two toggles to parameters and keeps the frequency suffix in step with the LFO toggle. It
 * also owns one live view, chosen once at construction: the OpenGL view when that setting is on,
 * otherwise LissajouGraph. LissajouGraph reads display frames through a ring reader made from the
 * shared data, switches between equations and figure on click, and repaints from its timer only
 * when new frames have arrived. While a modal view is open, setModalOpen swaps the live view for a
 * still image painted from it, and getNoGoZones reports whichever of the two is showing.
 */
#include "gui/panels/LissajouModUI.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <cmath>

namespace
{
constexpr int toggleMargin = 10;
// Applied left and right of every grid cell except the tracking knob's.
constexpr int gridSideMargin = 13;

ConfigLoader& settings() { return VEKSingleton::get()->config; }

// Turns the refresh-rate setting into the minimum spacing between figure repaints. The rate is
// capped at 22 and reduced by 2, so a setting of 60 gives 1000 / 20 = 50 ms and a setting of 10
// gives 1000 / 8 = 125 ms.
double frameIntervalMs()
{
    // Guard the division: a refresh-rate setting of 2 or less would make it infinite or negative.
    const auto rate = juce::jmin (settings().chaosGraphRefreshRate.load(), 22);
    return 1000.0 / juce::jmax (1, rate - 2);
}

// Shows the panel's still image of its live view while a modal view is open.
class StaticImageComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The image is null before any snapshot exists, and then the background colour is painted
        // instead.
        if (image.isNull())
            g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        else
            g.drawImage (image, getLocalBounds().toFloat());
    }

    juce::Image image;
};
} // namespace

//==============================================================================
LissajouGraph::LissajouGraph (SharedDataObject* sharedData)
    : frames (FrameRingReader::forDisplayOf (sharedData))
{
    // The look-and-feel set here is cleared again in the destructor.
    auto* look = VEKSingleton::get()->vpsLookAndFeel.get();
    setLookAndFeel (look);
    // The timer ticks at the full setting (at least 1 Hz). frameInterval, from the capped rate,
    // limits how often those ticks actually repaint.
    startTimerHz (juce::jmax (1, settings().chaosGraphRefreshRate.load()));
    frameInterval = frameIntervalMs();

    const auto background = getLookAndFeel().findColour (CustomLookAndFeel::graphBackground);
    equationEditor.setMultiLine (true);
    equationEditor.setFont (juce::Font (16.0f));
    equationEditor.setColour (juce::TextEditor::textColourId,
                              getLookAndFeel().findColour (juce::Slider::trackColourId));
    equationEditor.setColour (juce::TextEditor::backgroundColourId, background);
    equationEditor.setColour (juce::TextEditor::outlineColourId, background);
    equationEditor.setColour (juce::TextEditor::focusedOutlineColourId, background);
    equationEditor.setBorder (juce::BorderSize<int> (0));
    equationEditor.setText (juce::String (LISSAJOU_EQ), false);
    equationEditor.setJustification (juce::Justification::centred);
    equationEditor.setReadOnly (true);
    // Because the editor takes no clicks, a click on the equations reaches mouseDown and flips to
    // the figure.
    equationEditor.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (equationEditor);
}

LissajouGraph::~LissajouGraph()
{
    setLookAndFeel (nullptr);
    stopTimer();
}

void LissajouGraph::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    g.setColour (look.findColour (CustomLookAndFeel::graphBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

    // In equation mode only the rounded background is drawn, and the editor child shows the text.
    if (showFigure == 0)
        return;

    const auto wanted = settings().chaosGraphArraySize.load();
    // Reading never goes round the ring more than once: a frame-count setting raised above the ring's
    // size draws what the ring holds.
    const auto n = frames.startAtOldest (wanted);

    if (n < 1)
        return;

    // Opacity grows linearly with the frame's position k and is scaled by each frame's z. With the
    // alpha setting at 0.5 the peak is min(0.75, 0.9) = 0.75. For n = 100 the step is 0.0075, so
    // the first frame drawn gets 0.0075 × z and the last gets 0.75 × z. Whatever the setting, the
    // peak never exceeds 0.9.
    const auto step = juce::jmin ((float) settings().chaosGraphAlpha.load() * 1.5f, 0.9f) / (float) n;
    const auto colour = look.findColour (CustomLookAndFeel::graphColour);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Point<float> offset { 0.05f * w, 0.05f * h };
    const juce::Point<float> span { 0.9f * w - 1.8f, 0.9f * h - 1.8f };

    for (int k = 1; k <= n; ++k)
    {
        const auto frame = frames.next();
        const auto a = frame.z * ((float) k * step);
        // The explicit ends keep products outside 0..1, such as those from a negative z, inside
        // the byte range 0..255.
        const auto alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f);
        // Coordinates are centred on zero: x + 0.5 maps -0.5..0.5 onto 0..1, clamped, then into a
        // 5 % inset. With width 200, an x of 0 lands at 10 + 0.5 × 178.2 = 99.1.
        const auto px = offset.x + juce::jlimit (0.0f, 1.0f, frame.x + 0.5f) * span.x;
        const auto py = offset.y + juce::jlimit (0.0f, 1.0f, frame.y + 0.5f) * span.y;
        g.setColour (colour.withAlpha ((juce::uint8) alpha));
        // Each dot is 4 px across, with its bounding box starting at the mapped point.
        g.fillEllipse (px, py, 4.0f, 4.0f);
    }
}

// The editor spans the full width, with 10 px left free at the top and the bottom.
void LissajouGraph::resized() { equationEditor.setBounds (0, 10, getWidth(), (int) (getHeight() - 20.0)); }

void LissajouGraph::mouseDown (const juce::MouseEvent& event)
{
    // Presses whose rounded position falls outside the component are ignored.
    if (!getLocalBounds().contains (event.position.roundToInt()))
        return;

    // Flips between 0 and 1. Removing the editor in figure mode uncovers the dots, and adding it
    // back restores the equations.
    showFigure = 1 - showFigure;

    if (showFigure == 0)
        addAndMakeVisible (equationEditor);
    else
        removeChildComponent (&equationEditor);

    repaint();
}

void LissajouGraph::timerCallback()
{
    // Sampled before any repaint, so lastTickTime marks the start of each tick.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Only the figure moves, and only when the ring has new frames: the equations stand still.
    const auto written = frames.framesWritten();
    const bool figureMoved = showFigure != 0 && written != paintedFrames;

    // A repaint goes ahead only if the time since the previous tick plus the average repaint cost
    // still fits in the frame interval. With a 50 ms interval, ticks 16.7 ms apart and an average
    // cost of 3 ms, 19.7 < 50, so the figure repaints. lastTickTime is updated on every tick,
    // whether it repainted or not.
    if (figureMoved && (now - lastTickTime) + averageRepaintCost < frameInterval)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Recording the count first means later ticks skip the repaint until more frames have been
        // written.
        paintedFrames = written;
        repaint();
        // An exponential average that gives each new measurement 2 % weight. Starting from 3 ms,
        // one 53 ms tick moves it only to 0.98 × 3 + 0.02 × 53 = 4 ms.
        averageRepaintCost = 0.98 * averageRepaintCost + 0.02 * (juce::Time::getMillisecondCounterHiRes() - start);
    }

    lastTickTime = now;
}

//==============================================================================
LissajouModUI::LissajouModUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* sharedData)
    : lfoToggle ("LISSAJOU_LFO", toggleMargin, LISSAJOU_LFO_DISPLAYED_TEXT)
    , retrigToggle ("LISSAJOU_RETRIG", toggleMargin, LISSAJOU_RETRIG_DISPLAYED_TEXT)
{
    setLookAndFeel (VEKSingleton::get()->vpsLookAndFeel.get());

    PanelSetup::setUpKnob (*this, freqKnob, freqAttachment, LISSAJOU_FREQ, state, sharedData, 65.0f, 16.0f);
    // The toggle's normalised value is 1 when it is on, so the suffix matches the stored state
    // before any click.
    if (auto* lfo = state.getParameter (LISSAJOU_LFO))
        updateFrequencySuffix (lfo->getValue() == 1.0f);

    PanelSetup::setUpKnob (*this, ratioKnob, ratioAttachment, LISSAJOU_RATIO, state, sharedData, 65.0f, 16.0f);
    PanelSetup::addDetents (
        ratioKnob, { 1.0f, 1.0f / 3.0f, 0.5f, 2.0f, 0.25f, 4.0f, 3.0f, 0.1f, 10.0f, 0.2f, 5.0f }, 0.05);
    PanelSetup::setUpKnob (*this, phaseKnob, phaseAttachment, LISSAJOU_PHASE, state, sharedData, 65.0f, 16.0f);
    PanelSetup::addDetents (phaseKnob, { 0.5f });
    PanelSetup::setUpKnob (*this, trackingKnob, trackingAttachment, LISSAJOU_KEYTRACK, state, sharedData, 65.0f, 16.0f);
    PanelSetup::addDetents (trackingKnob, { 0.5f, 1.0f });

    PanelSetup::setUpTitle (*this, titleLabel, LISSAJOU_TITLE, this);

    PanelSetup::applyToggleStyle (
        *this, lfoToggle, PanelSetup::ToggleShape::wide, lfoAttachment, LISSAJOU_LFO, state, sharedData);
    PanelSetup::applyToggleStyle (
        *this, retrigToggle, PanelSetup::ToggleShape::wide, retrigAttachment, LISSAJOU_RETRIG, state, sharedData);
    // Only the LFO toggle is listened to, because buttonStateChanged uses it to rewrite the
    // frequency suffix.
    lfoToggle.button.addListener (this);

    // Read once here. lissajouView is assigned nowhere else, so the panel keeps this view type for
    // its whole life.
    if (settings().openGLEnabled.load())
    {
        auto view = std::make_unique<LissajouGraphOpenGL> (sharedData, VEKSingleton::get()->vpsLookAndFeel.get());
        // lissajouView owns the view. Exactly one of the two typed raw pointers is set, and it
        // gives the getters the concrete class without a cast.
        openGLGraph = view.get();
        lissajouView = std::move (view);
    }
    else
    {
        auto view = std::make_unique<LissajouGraph> (sharedData);
        softwareGraph = view.get();
        lissajouView = std::move (view);
    }
    addAndMakeVisible (*lissajouView);

    parameterControls = { &freqKnob, &ratioKnob, &phaseKnob, &trackingKnob, &lfoToggle, &retrigToggle };
}

LissajouModUI::~LissajouModUI()
{
    // The listeners are detached first, so no button or title callback reaches the panel while its
    // members are being destroyed.
    lfoToggle.button.removeListener (this);
    titleLabel.removeMouseListener (this);
    setLookAndFeel (nullptr);
    // The live view detaches its OpenGL context before the look-and-feel it draws with can go.
    lissajouView.reset();
    // The still image goes after the live view.
    staticImageComponent.reset();
}

void LissajouModUI::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void LissajouModUI::resized()
{
    auto area = getLocalBounds().reduced (10);
    // A 3 % gap sits above the title, and the title takes its font's height. The rest is split in
    // halves: the upper half for the view and the lower half for the controls.
    area.removeFromTop ((int) ((float) area.getHeight() * 0.03f));
    titleLabel.setBounds (area.removeFromTop ((int) titleLabel.getFont().getHeight()));
    const auto titleBottom = titleLabel.getBottom();

    auto rest = area;
    const auto upper = rest.removeFromTop ((int) ((float) rest.getHeight() * 0.5f));
    const auto lower = rest;

    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    // Three equal columns and two rows, filled row by row: frequency, ratio and phase on top, then
    // LFO, tracking and retrigger below.
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.autoFlow = juce::Grid::AutoFlow::row;

    const auto sideMargins = juce::GridItem::Margin (0.0f, (float) gridSideMargin, 0.0f, (float) gridSideMargin);
    std::array<Extender*, 6> cells { &freqKnob, &ratioKnob, &phaseKnob, &lfoToggle, &trackingKnob, &retrigToggle };
    for (auto* control : cells)
        grid.items.add (juce::GridItem (control->getComponent())
                            .withMargin (control == &trackingKnob ? juce::GridItem::Margin() : sideMargins));
    grid.performLayout (lower);

    // The grid gave every control its cell; now apply the layout rule to it.
    for (auto* control : cells)
        PanelSetup::placeInCell (*control, control->getComponent()->getBounds(), 0, titleBottom);

    if (lissajouView != nullptr)
    {
        // The view is a square whose side is the smaller of the area's width and the lower half's
        // height. It is centred in the upper half and inset 5 px on each side. With an area 300
        // wide and halves 200 high, s is 200 and the view is 190 × 190, starting 55 px in from the
        // area's left.
        const auto s = juce::jmin (area.getWidth(), lower.getHeight());
        lissajouView->setBounds (area.getX() + area.getWidth() / 2 - s / 2 + 5,
                                 upper.getY() + upper.getHeight() / 2 - s / 2 + 5,
                                 juce::jmax (s - 10, 0),
                                 juce::jmax (s - 10, 0));
        if (staticImageComponent != nullptr)
            staticImageComponent->setBounds (lissajouView->getBounds());
    }
}

void LissajouModUI::mouseDown (const juce::MouseEvent& event)
{
    if (!ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // These are the same three items and enabling rules as in ModuleMenu::addModuleItems, built
    // here on a plain juce::PopupMenu.
    const auto allLocked = areAllParametersLocked();
    menu.addItem (ModuleMenu::randomizeModuleItem, "Randomize Module", !allLocked);
    menu.addItem (ModuleMenu::lockModuleItem, "Lock Module", !allLocked);
    menu.addItem (ModuleMenu::unlockModuleItem, "Unlock Module", areAnyParametersLocked());

    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [panel = juce::WeakReference<LissajouModUI> (this)] (int result)
                        { lissajouMenuCallback (result, panel.get()); });
}

void LissajouModUI::lissajouMenuCallback (int result, LissajouModUI* panel)
{
    if (panel != nullptr)
        ModuleMenu::applyModuleItem (*panel, result);
}

void LissajouModUI::buttonStateChanged (juce::Button* button)
{
    // buttonStateChanged also fires on hover and press changes, but updateFrequencySuffix touches
    // the slider only when the suffix differs.
    if (button == &lfoToggle.button)
        updateFrequencySuffix (button->getToggleState());
}

void LissajouModUI::updateFrequencySuffix (bool lfoOn)
{
    const juce::String suffix = lfoOn ? "mHz" : "Hz";

    if (freqKnob.slider.getTextValueSuffix() != suffix)
    {
        freqKnob.slider.setTextValueSuffix (suffix);
        // Redraws the shown text with the new suffix now, rather than at the next value change.
        freqKnob.slider.updateText();
    }
}

std::vector<juce::Rectangle<float>> LissajouModUI::getNoGoZones() const
{
    // The list is empty when there is no view or the view has not been laid out yet.
    if (lissajouView == nullptr || lissajouView->getWidth() < 1)
        return {};

    // Whether the panel itself is on screen is the overlay's business; here it matters which of the two
    // stands in the view's place.
    const auto stillShown = staticImageComponent != nullptr && staticImageComponent->isVisible();

    if (!lissajouView->isVisible() && !stillShown)
        return {};

    // The view's bounds serve for both cases, since the still image is placed on them.
    return { lissajouView->getBounds().toFloat() };
}

void LissajouModUI::setModalOpen (bool open)
{
    // A repeated call with the same state does nothing, so a second open does not capture a new
    // snapshot over the first.
    if (open == modalOpen)
        return;

    modalOpen = open;

    if (open)
    {
        showStaticImage();
    }
    else
    {
        if (staticImageComponent != nullptr)
            staticImageComponent->setVisible (false);
        if (lissajouView != nullptr)
            lissajouView->setVisible (true);
    }
}

void LissajouModUI::showStaticImage()
{
    if (lissajouView == nullptr)
        return;

    auto& view = *lissajouView;

    // Only a visible, non-empty view is painted into a fresh, cleared ARGB image. Otherwise the
    // previous snapshot is reused, which may be null.
    if (view.isVisible() && view.getWidth() > 0 && view.getHeight() > 0)
    {
        snapshotImage = juce::Image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (snapshotImage);
        view.paintEntireComponent (g, false);
    }

    // The view is hidden even when no new snapshot could be taken.
    view.setVisible (false);

    if (staticImageComponent == nullptr)
    {
        staticImageComponent = std::make_unique<StaticImageComponent>();
        // Created on first use and added hidden. Later calls reuse it.
        addChildComponent (*staticImageComponent);
    }

    // The cast holds because this pointer is only ever given a StaticImageComponent.
    static_cast<StaticImageComponent&> (*staticImageComponent).image = snapshotImage;
    staticImageComponent->setBounds (view.getBounds());
    staticImageComponent->setVisible (true);
    // Sent behind its siblings, so any control overlapping it draws on top.
    staticImageComponent->toBack();
    staticImageComponent->repaint();
}
