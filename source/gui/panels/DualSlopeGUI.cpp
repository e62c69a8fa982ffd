/*
 * Builds and lays out the dual-slope panel: two envelope groups, a Quad toggle between them, an
 * SVG diagram below it, and for each slope a SYNC button with a hidden sync drawer. resized sizes
 * the groups, then updateCachedPaths reads their knob positions to build the outlines, inner tab
 * edges and anchors that the quad button, diagram and paint's connectors are placed from. The
 * drawers' visibility is what counts as open; drawer1Open and drawer2Open are re-read from it
 * before use. The title menu's retrigger items pulse trigger parameters high, then low.
 */
#include "gui/panels/DualSlopeGUI.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/ModuleMenu.h"
#include "gui/panels/PanelSetup.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#if __has_include(<BinaryData.h>)
#include <BinaryData.h>
// Defined only when BinaryData.h can be included; without it quadratureDiagramText returns an
// empty string.
#define VEK_DUAL_SLOPE_HAS_DIAGRAM 1
#endif

namespace
{
// Stroke width shared by the outlines, the connectors and the line to the diagram.
constexpr float outlineWidth = 1.5f;
constexpr int syncButtonWidth = 60;
constexpr int syncButtonHeight = 30;
// Delay in milliseconds before pulseTrigger sets the trigger back to 0.
constexpr int retriggerPulseMs = 1;

// The embedded SVG text, or an empty string when there is no BinaryData, the resource isn't found
// or its size is zero; resized copes with an empty diagram by falling back to an aspect of 1.
juce::String quadratureDiagramText()
{
#if VEK_DUAL_SLOPE_HAS_DIAGRAM
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("quadrature_envelope_svg", size); data != nullptr && size > 0)
        return juce::String::fromUTF8 (data, size);
#endif
    return {};
}

// Horizontal edges and the bottom of a knob's circle in panel coordinates; the top is not needed
// by the outlines.
struct KnobCircle
{
    float left, right, bottom;
};

// A knob's circle in panel coordinates. The group's origin is taken at its margins, like its content.
KnobCircle circleOf (const MyRotarySlider& knob, float gx, float gy)
{
    const auto& b = knob.slider.knobBounds;
    const auto left = gx + (float) knob.getX() + b.getX();
    // The bottom is the bounds' top plus their width, so the knob bounds are taken as square.
    return { left, left + b.getWidth(), gy + (float) knob.getY() + b.getY() + b.getWidth() };
}
} // namespace

// Reads the panel look-and-feel from VEKSingleton when it exists; otherwise nullptr is set and the
// default look-and-feel applies. The same pointer is handed to the sync drawers.
DualSlopeGUI::DualSlopeGUI (juce::AudioProcessorValueTreeState& state, SharedDataObject* shared)
    : sharedData (shared)
    , parameters (&state)
{
    juce::LookAndFeel* panelLookAndFeel = nullptr;
    if (auto* services = VEKSingleton::get())
        panelLookAndFeel = services->dualSlopeLookAndFeel.getLookAndFeel();
    setLookAndFeel (panelLookAndFeel);

    PanelSetup::setUpTitle (*this, titleLabel, DSLOPE1_TITLE, this);

    // Each group receives its own parameter ID prefix and side, together with the state and the
    // shared data.
    envelopeGroup1 = std::make_unique<EnvelopeGroup> (
        EnvelopeConfig ("DSLOPE1_ENV1_", "Env1", EnvelopeConfig::Left), state, sharedData);
    envelopeGroup2 = std::make_unique<EnvelopeGroup> (
        EnvelopeConfig ("DSLOPE1_ENV2_", "Env2", EnvelopeConfig::Right), state, sharedData);
    addAndMakeVisible (*envelopeGroup1);
    addAndMakeVisible (*envelopeGroup2);

    // Like the envelope groups, the switch records no undo steps.
    PanelSetup::applyToggleStyle (
        *this, quadButton, PanelSetup::ToggleShape::square, quadAttachment, DSLOPE1_QUADRATURE, state, nullptr);

    // The annotation colour is read once here, so the diagram keeps the colour of the theme that
    // was current when the panel was built.
    diagram = std::make_unique<SVGEngraver> (quadratureDiagramText());
    const auto annotation = findColour (CustomLookAndFeel::panelAnnotationColour);
    diagram->styleAllElements (annotation, 5.0f);
    diagram->styleAllTextLabels (annotation, 32.0f, "Arial");
    addAndMakeVisible (*diagram);

    // Each SYNC button toggles its own drawer; the lambdas capture this, and the buttons are
    // members that are destroyed with the panel.
    syncButton1.onClick = [this] { toggleDrawer (1); };
    syncButton2.onClick = [this] { toggleDrawer (2); };
    addAndMakeVisible (syncButton1);
    addAndMakeVisible (syncButton2);

    // The drawers must exist before the two lines below read their sync state.
    createSyncDrawers (state, panelLookAndFeel);

    // The initial active state of each button; later changes arrive through the onSettingsChanged
    // callbacks set in createSyncDrawers.
    syncButton1.setActive (syncDrawer1->isAnySyncModeEnabled());
    syncButton2.setActive (syncDrawer2->isAnySyncModeEnabled());
    parameterControls = { &quadButton };
}

// Detaches the look-and-feel, which is not owned by the panel, before the component is destroyed.
DualSlopeGUI::~DualSlopeGUI() { setLookAndFeel (nullptr); }

void DualSlopeGUI::createSyncDrawers (juce::AudioProcessorValueTreeState& state, juce::LookAndFeel* drawerLookAndFeel)
{
    const auto makeConfig = [] (const juce::String& tempoSync,
                                const juce::String& keyboard,
                                const juce::String& division,
                                const juce::String& syncMode,
                                int defaultDivision)
    {
        SyncDrawerConfig config;
        config.tempoSyncParameterID = tempoSync;
        config.keyboardParameterID = keyboard;
        config.beatDivisionParameterID = division;
        config.syncModeParameterID = syncMode;
        config.defaultDivision = defaultDivision;
        return config;
    };

    // The drawers get the shared undo manager when there is shared data, whereas the quad switch
    // gets none.
    auto* undoManager = sharedData != nullptr ? sharedData->undoManager : nullptr;

    // The slopes differ only in their parameter IDs and default division: 1/4 for the first, 1/8
    // for the second.
    syncDrawer1 = std::make_unique<GenericSyncDrawer> (makeConfig (DSLOPE1_ENV1_TEMPO_SYNC,
                                                                   DSLOPE1_ENV1_KEYBOARD_ENABLED,
                                                                   DSLOPE1_ENV1_BEAT_DIVISION,
                                                                   DSLOPE1_ENV1_SYNC_MODE,
                                                                   TempoSyncManager::Div1_4),
                                                       state,
                                                       undoManager,
                                                       drawerLookAndFeel);
    syncDrawer2 = std::make_unique<GenericSyncDrawer> (makeConfig (DSLOPE1_ENV2_TEMPO_SYNC,
                                                                   DSLOPE1_ENV2_KEYBOARD_ENABLED,
                                                                   DSLOPE1_ENV2_BEAT_DIVISION,
                                                                   DSLOPE1_ENV2_SYNC_MODE,
                                                                   TempoSyncManager::Div1_8),
                                                       state,
                                                       undoManager,
                                                       drawerLookAndFeel);

    // Adds each drawer hidden and ties its button's active state to the drawer's settings; the
    // captured raw pointers are members that live as long as the panel.
    for (auto [drawer, button] :
         { std::pair { syncDrawer1.get(), &syncButton1 }, std::pair { syncDrawer2.get(), &syncButton2 } })
    {
        addChildComponent (*drawer);
        drawer->onSettingsChanged = [drawer = drawer, button = button]
        { button->setActive (drawer->isAnySyncModeEnabled()); };
    }
}

// ---- Layout ------------------------------------------------------------------------------------------------------

void DualSlopeGUI::resized()
{
    // Worked numbers for W=400, H=300 and a 20 px title font: innerW=380, innerH=280, top=8,
    // titleH=20, rest=252, m=38, o=44, half=187, gap=5, v=200. Group 1's content then spans x 16
    // to 191 and group 2's spans x 208 to 384, both at y 44 with height 200, after the margins are
    // added back around them.
    const auto W = getWidth();
    const auto H = getHeight();
    const auto innerW = juce::jmax (0, W - 20);
    const auto innerH = juce::jmax (0, H - 20);
    // The jmin clamps keep top and titleH within innerH, so rest never goes negative.
    const auto top = juce::jmin (innerH, (int) ((float) innerH * 0.03f));
    const auto titleH = juce::jmin (innerH - top, (int) titleLabel.getFont().getHeight());
    const auto rest = innerH - top - titleH;

    titleLabel.setBounds (10, top + 10, innerW, titleH);
    const auto m = top + 10 + titleH;
    const auto o = m + 6;

    const auto half = juce::jmin (innerW, (innerW - 5) / 2);
    const auto gap = juce::jmin (innerW - half, 5);
    const auto v = juce::jmax (0, rest - 52);

    const auto ex1 = envelopeGroup1->horizontalMargin, ey1 = envelopeGroup1->verticalMargin;
    const auto ex2 = envelopeGroup2->horizontalMargin, ey2 = envelopeGroup2->verticalMargin;
    envelopeGroup1->setBounds (
        16 - ex1, o - ey1, juce::jmax (0, juce::jmax (half, 12) - 12 + 2 * ex1), juce::jmax (0, v + 2 * ey1));
    envelopeGroup2->setBounds (half + gap + 16 - ex2,
                               o - ey2,
                               juce::jmax (0, juce::jmax (0, innerW - half - gap - 12) + 2 * ex2),
                               juce::jmax (0, v + 2 * ey2));

    // Must run after the groups have their bounds and before the quad button and diagram are
    // placed, because both use tab1Right and tab2Left computed there.
    updateCachedPaths();

    const auto qx = quadButton.horizontalMargin, qy = quadButton.verticalMargin;
    // Centres a 75×75 content area between the inner tab edges; its top is v+o-147, or m when that
    // is higher. With the numbers above, 200+44-147 gives 97.
    quadButton.setBounds ((int) (0.5f * (tab1Right + tab2Left) - 37.5f) - qx,
                          juce::jmax (m, v + o - 147) - qy,
                          juce::jmax (0, 75 + 2 * qx),
                          juce::jmax (0, 75 + 2 * qy));

    // An empty diagram reports zero height, and the aspect then falls back to 1 instead of
    // dividing by zero.
    const auto aspect = diagram->svgHeight != 0.0f ? diagram->svgWidth / diagram->svgHeight : 1.0f;
    // The diagram fills the space between the tabs less 5 px on each side. For example,
    // tab1Right=150, tab2Left=250 and aspect 1.5 give dw=90 and dh=60, and with H=300 its top is
    // 229, so its bottom sits 11 px above the panel's bottom.
    const auto dw = tab2Left - tab1Right - 10.0f;
    const auto dh = (int) (dw / aspect);
    // Truncated the same way as the bounds' y, so the arrow paint draws lines up with the
    // diagram's actual top.
    diagramTop = (float) (int) ((float) (H - dh) - 11.0f);
    diagram->setBounds ((int) (tab1Right + 5.0f), (int) ((float) (H - dh) - 11.0f), (int) dw, dh);

    // Button 1 is centred in the left third of innerW and button 2 in the right half of the
    // remaining two thirds. For innerW=380 the x positions are 43 and 296.
    const auto third = innerW / 3;
    const auto r = innerW - third;
    syncButton1.setBounds ((third - syncButtonWidth) / 2 + 10, innerH - 23, syncButtonWidth, syncButtonHeight);
    syncButton2.setBounds (
        third + r / 2 + (r - r / 2 - syncButtonWidth) / 2 + 10, innerH - 23, syncButtonWidth, syncButtonHeight);

    // A drawer closes itself on a release outside it: it, not the flag, says whether it is open.
    drawer1Open = syncDrawer1->isVisible();
    drawer2Open = syncDrawer2->isVisible();
}

// Each outline is a rounded box around the top row of knobs, from attack to release, joined to a
// tab that runs down to 5 px above the panel's bottom. Every cubic with 4.4 offsets approximates a
// quarter circle of radius 8.
void DualSlopeGUI::updateCachedPaths()
{
    outline1.clear();
    outline2.clear();

    // The outlines start 22 px below the title; Hb is the whole panel height, so the tabs reach 5
    // px from the bottom edge.
    const auto T = (float) titleLabel.getBottom() + 22.0f;
    const auto Hb = (float) getHeight();

    {
        const auto& g = *envelopeGroup1;
        const auto gx = (float) (g.getX() + g.horizontalMargin), gy = (float) (g.getY() + g.verticalMargin);
        const auto L = circleOf (g.attackSlider, gx, gy).left;
        const auto R = circleOf (g.releaseSlider, gx, gy).right;
        const auto a = circleOf (g.releaseSlider, gx, gy).bottom;
        const auto b = a + 10.0f;
        const auto d = circleOf (g.curveSlider, gx, gy).right;
        const auto c = circleOf (g.levelSlider, gx, gy).left;

        auto& p = outline1;
        p.startNewSubPath (L - 4, T);
        p.lineTo (R - 8, T);
        p.cubicTo (R - 4.4f, T, R, T + 4.4f, R, T + 8);
        p.lineTo (R, a + 2);
        p.cubicTo (R, a + 5.6f, R - 4.4f, b, R - 8, b);
        // The concave corner where the box's lower edge turns down into the tab's right edge at d.
        p.lineTo (d + 8, b);
        p.cubicTo (d + 4.4f, b, d, a + 14.4f, d, a + 18);
        p.lineTo (d, Hb - 13);
        p.cubicTo (d, Hb - 9.4f, d - 4.4f, Hb - 5, d - 8, Hb - 5);
        p.lineTo (c - 4, Hb - 5);
        p.cubicTo (c - 7.6f, Hb - 5, c - 12, Hb - 9.4f, c - 12, Hb - 13);
        // Square corners where the tab's left edge meets the box's bottom edge.
        p.lineTo (c - 12, b);
        p.lineTo (L - 12, b);
        p.lineTo (L - 12, T + 8);
        p.cubicTo (L - 12, T + 4.4f, L - 7.6f, T, L - 4, T);
        p.closeSubPath();

        // tab1Right and anchor1 mark the tab's edge facing the centre; the quad button, diagram
        // and connectors are placed from these.
        tab1Left = c - 12;
        tab1Right = d;
        anchor1X = d;
        anchor1Y = b;
    }

    {
        // Mirrors the first outline: the tab runs from curve-knob left minus 12 to level-knob
        // right, and its square join is on the right side.
        const auto& g = *envelopeGroup2;
        const auto gx = (float) (g.getX() + g.horizontalMargin), gy = (float) (g.getY() + g.verticalMargin);
        const auto L = circleOf (g.attackSlider, gx, gy).left;
        const auto R = circleOf (g.releaseSlider, gx, gy).right;
        const auto a = circleOf (g.releaseSlider, gx, gy).bottom;
        const auto b = a + 10.0f;
        const auto t = circleOf (g.curveSlider, gx, gy).left;
        const auto e = circleOf (g.levelSlider, gx, gy).right;

        auto& p = outline2;
        p.startNewSubPath (R - 8, T);
        p.lineTo (L - 4, T);
        p.cubicTo (L - 7.6f, T, L - 12, T + 4.4f, L - 12, T + 8);
        p.lineTo (L - 12, a + 2);
        p.cubicTo (L - 12, a + 5.6f, L - 7.6f, b, L - 4, b);
        p.lineTo (t - 20, b);
        p.cubicTo (t - 16.4f, b, t - 12, a + 14.4f, t - 12, a + 18);
        p.lineTo (t - 12, Hb - 13);
        p.cubicTo (t - 12, Hb - 9.4f, t - 7.6f, Hb - 5, t - 4, Hb - 5);
        p.lineTo (e - 8, Hb - 5);
        p.cubicTo (e - 4.4f, Hb - 5, e, Hb - 9.4f, e, Hb - 13);
        p.lineTo (e, b);
        p.lineTo (R, b);
        p.lineTo (R, T + 8);
        p.cubicTo (R, T + 4.4f, R - 4.4f, T, R - 8, T);
        p.closeSubPath();

        tab2Left = t - 12;
        tab2Right = e;
        // anchor2 is the tab's left edge, the side facing the first slope.
        anchor2X = t - 12;
        anchor2Y = b;
    }
}

// ---- Painting ----------------------------------------------------------------------------------------------------

void DualSlopeGUI::paint (juce::Graphics& g)
{
    BackgroundPaint (g, *this);
    g.setColour (findColour (CustomLookAndFeel::panelAnnotationColour));

    const juce::PathStrokeType stroke (outlineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.strokePath (outline1, stroke);
    g.strokePath (outline2, stroke);

    // Until updateCachedPaths has given both anchors a positive x, as before the first layout,
    // only the outlines are drawn.
    if (!(anchor1X > 0.0f && anchor2X > 0.0f))
        return;

    const auto q = quadButton.getBounds().reduced (quadButton.horizontalMargin, quadButton.verticalMargin).toFloat();
    const auto D = q.getCentreX();
    const auto B = q.getY();
    const auto Bq = q.getBottom();
    // Both connectors start at anchor1Y and drop halfway to the button's top before running across
    // to its centre. With anchor x values of 150 and 250, xc is 200 and the drops fall at x 175
    // and 225.
    const auto xc = 0.5f * (tab1Right + tab2Left);
    const auto y0 = anchor1Y;
    const auto cm = 0.5f * (y0 + B);

    for (const auto anchorX : { anchor1X, anchor2X })
    {
        const auto x = (anchorX + xc) / 2.0f;
        juce::Path connector;
        connector.startNewSubPath (x, y0);
        connector.lineTo (x, cm);
        connector.lineTo (D, cm);
        connector.lineTo (D, B);
        g.strokePath (connector, stroke);
    }

    juce::Path arrows;
    // Two down-pointing 6×6 arrowheads: one with its tip 6 px into the button's content, and one
    // with its tip 7 px above the diagram.
    arrows.addTriangle (D, B + 6, D - 3, B, D + 3, B);
    arrows.addTriangle (D, diagramTop - 7, D - 3, diagramTop - 13, D + 3, diagramTop - 13);
    g.fillPath (arrows);

    // Joins the button's content bottom, less 13 px, to the base of the lower arrowhead.
    g.drawLine (D, Bq + 13, D, diagramTop - 13, outlineWidth);
}

// ---- Mouse, drawers and menu ----------------------------------------------------------------------------------

void DualSlopeGUI::mouseDown (const juce::MouseEvent& event)
{
    // A right-press delivered by the title opens the menu and skips the drawer checks.
    if (ModuleMenu::isRightPressDeliveredByTitle (event, titleLabel))
    {
        showPopupMenuCustom();
        return;
    }

    const auto position = event.getEventRelativeTo (this).getPosition();
    // Syncs the flag with the drawer's visibility, then hides an open drawer when the press falls
    // outside both its margin-reduced area and its own button. A press on the button is left to
    // the button's toggle.
    const auto closeUnlessHit = [this, position] (bool& open, GenericSyncDrawer& drawer, SyncButton& button)
    {
        open = drawer.isVisible();
        if (!open)
            return;

        auto drawerArea = drawer.getBounds().reduced (drawer.horizontalMargin, drawer.verticalMargin);
        // When the drawer has another parent, its area is converted into this panel's coordinates
        // before the hit test.
        if (auto* host = drawer.getParentComponent(); host != nullptr && host != this)
            drawerArea = getLocalArea (host, drawerArea);

        if (!drawerArea.contains (position) && !button.getBounds().contains (position))
        {
            open = false;
            drawer.hide();
        }
    };

    closeUnlessHit (drawer1Open, *syncDrawer1, syncButton1);
    closeUnlessHit (drawer2Open, *syncDrawer2, syncButton2);
}

// Any slope other than 1 selects slope 2. The flag is re-read first because a drawer can close
// itself, so a stale flag would make this toggle do the wrong thing.
void DualSlopeGUI::toggleDrawer (int slope)
{
    auto& open = slope == 1 ? drawer1Open : drawer2Open;
    auto& drawer = slope == 1 ? *syncDrawer1 : *syncDrawer2;
    auto& button = slope == 1 ? syncButton1 : syncButton2;

    open = drawer.isVisible();
    if (open)
    {
        open = false;
        drawer.hide();
        return;
    }

    open = true;
    drawer.show (&button);
    // resized re-reads both flags from the drawers' visibility.
    resized();
}

void DualSlopeGUI::showPopupMenuCustom()
{
    auto menu = ModuleMenu::buildPlainMenu (*this, getLookAndFeel());
    menu->addSeparator();
    menu->addItem (retrigSlope1Item, "Retrig Slope 1");
    menu->addItem (retrigSlope2Item, "Retrig Slope 2");
    menu->addItem (retrigAllItem, "Retrig All");

    // The panel may go (a theme change rebuilds the editor) while its menu is open.
    juce::Component::SafePointer<DualSlopeGUI> safeThis (this);
    ModuleMenu::show (std::move (menu),
                      *this,
                      [safeThis] (int result)
                      {
                          // If the panel has been deleted by the time the menu answers, the result
                          // is dropped.
                          if (auto* panel = safeThis.getComponent())
                              panel->handleMenuResult (result);
                      });
}

void DualSlopeGUI::handleMenuResult (int result)
{
    // The module's standard items are handled first; only results it doesn't take reach the
    // retrigger cases, and any other value is ignored.
    if (ModuleMenu::applyModuleItem (*this, result))
        return;

    switch (result)
    {
        case retrigSlope1Item:
            pulseTrigger (DSLOPE1_ENV1_RETRIG_TRIGGER);
            break;
        case retrigSlope2Item:
            pulseTrigger (DSLOPE1_ENV2_RETRIG_TRIGGER);
            break;
        case retrigAllItem:
            pulseTrigger (DSLOPE1_RETRIG_ALL_TRIGGER);
            break;
        default:
            break;
    }
}

void DualSlopeGUI::pulseTrigger (const juce::String& parameterID)
{
    // A missing state or unknown ID does nothing.
    auto* parameter = parameters != nullptr ? parameters->getParameter (parameterID) : nullptr;
    if (parameter == nullptr)
        return;

    // The modulator acts on the rise above one half; the fall a moment later readies the next pulse.
    parameter->setValueNotifyingHost (1.0f);
    // The raw parameter pointer is used on the message thread once the 1 ms delay has passed.
    juce::Timer::callAfterDelay (retriggerPulseMs, [parameter] { parameter->setValueNotifyingHost (0.0f); });
}

// ---- Module operations -----------------------------------------------------------------------------------------

void DualSlopeGUI::randomizeAllParameters()
{
    // The base module first, then both envelope groups, then both drawers.
    IGUIModule::randomizeAllParameters();
    envelopeGroup1->randomizeAllParameters();
    envelopeGroup2->randomizeAllParameters();
    syncDrawer1->randomize();
    syncDrawer2->randomize();
}

void DualSlopeGUI::setAllParametersLocked (bool locked)
{
    IGUIModule::setAllParametersLocked (locked);
    envelopeGroup1->setAllParametersLocked (locked);
    envelopeGroup2->setAllParametersLocked (locked);
    syncDrawer1->setLocked (locked);
    syncDrawer2->setLocked (locked);
}

namespace
{
// The drawer's controls as parameter controls, absent ones left out.
std::vector<IParameterControl*> controlsOf (const GenericSyncDrawer& drawer)
{
    // The static casts give the initializer list a single element type.
    std::vector<IParameterControl*> controls;
    for (IParameterControl* control : { static_cast<IParameterControl*> (drawer.tempoSyncToggle.get()),
                                        static_cast<IParameterControl*> (drawer.keyboardToggle.get()),
                                        static_cast<IParameterControl*> (drawer.beatDivisionBox.get()),
                                        static_cast<IParameterControl*> (drawer.syncModeBox.get()) })
        if (control != nullptr)
            controls.push_back (control);
    return controls;
}
} // namespace

// Returns false at the first unlocked control, checking base, groups, then drawer controls;
// drawers whose controls are all absent add no checks.
bool DualSlopeGUI::areAllParametersLocked() const
{
    if (!IGUIModule::areAllParametersLocked() || !envelopeGroup1->areAllParametersLocked()
        || !envelopeGroup2->areAllParametersLocked())
        return false;

    for (const auto* drawer : { syncDrawer1.get(), syncDrawer2.get() })
        for (const auto* control : controlsOf (*drawer))
            if (!control->isParameterLocked())
                return false;

    return true;
}

// The mirror of areAllParametersLocked: returns true at the first locked control found.
bool DualSlopeGUI::areAnyParametersLocked() const
{
    if (IGUIModule::areAnyParametersLocked() || envelopeGroup1->areAnyParametersLocked()
        || envelopeGroup2->areAnyParametersLocked())
        return true;

    for (const auto* drawer : { syncDrawer1.get(), syncDrawer2.get() })
        for (const auto* control : controlsOf (*drawer))
            if (control->isParameterLocked())
                return true;

    return false;
}

// Searched in the order base, group 1, group 2; drawer controls are not searched, and a miss
// returns whatever group 2 returns.
IParameterControl* DualSlopeGUI::getParameterControl (const juce::String& parameterID) const
{
    if (auto* control = IGUIModule::getParameterControl (parameterID))
        return control;
    if (auto* control = envelopeGroup1->getParameterControl (parameterID))
        return control;
    return envelopeGroup2->getParameterControl (parameterID);
}

// Only the base list, which the constructor sets to the quad button; group and drawer controls are
// not included.
std::vector<IParameterControl*> DualSlopeGUI::getAllParameterControls()
{
    return IGUIModule::getAllParameterControls();
}

// The groups' zones are given in group coordinates and converted to panel coordinates; the sync
// buttons are added directly, and the drawers are not.
std::vector<juce::Rectangle<float>> DualSlopeGUI::getAvoidanceZones() const
{
    auto zones = IGUIModule::getAvoidanceZones();
    zones.push_back (syncButton1.getBounds().toFloat());
    zones.push_back (syncButton2.getBounds().toFloat());

    for (const auto* group : { envelopeGroup1.get(), envelopeGroup2.get() })
        for (const auto& zone : group->getAvoidanceZones())
            zones.push_back (getLocalArea (group, zone));

    return zones;
}
