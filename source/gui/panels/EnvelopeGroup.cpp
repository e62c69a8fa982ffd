/*
 * Builds one envelope group from five knobs and two square toggles. Each control is bound to the
 * parameter named by the config's prefix plus a suffix, and none of the bindings has an undo
 * manager. The constructor wires the controls and lists them in parameterControls, which the
 * inherited module defaults walk to randomise, lock and look up controls. resized places the
 * controls in a 3 × 3 grid inside the group's own margins, lets each control widen itself from its
 * cell through its Extender, and then lifts the mode toggle. Left and Right configs mirror the two
 * lower rows, so level and loop sit in the first column for Left and in the last column for Right.
 */
#include "gui/panels/EnvelopeGroup.h"

#include "feed/SharedDataObject.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/panels/PanelSetup.h"
#include "services/VEKSingleton.h"

namespace
{
constexpr int groupMargin = 6;
constexpr float knobDiameter = 65.0f;
// How many pixels resized lifts the mode toggle after the toggle has been widened into its cell.
constexpr int modeToggleRaise = 10;
constexpr int rowGap = 4;
// How far the attack and release knobs reach into the row below: they are the large knobs of the group.
constexpr float tallKnobOverhang = -30.5f;
} // namespace

EnvelopeConfig::EnvelopeConfig (const juce::String& prefixToUse,
                                const juce::String& titleToUse,
                                Alignment alignmentToUse)
    : prefix (prefixToUse)
    , title (titleToUse)
    , alignment (alignmentToUse)
{
}

EnvelopeGroup::EnvelopeGroup (const EnvelopeConfig& configToUse,
                              juce::AudioProcessorValueTreeState& parameters,
                              SharedDataObject* sharedData)
    : config (configToUse)
{
    // The inset, 6 px on every side, that resized lays the grid out in.
    horizontalMargin = groupMargin;
    verticalMargin = groupMargin;

    // Without the service singleton, the group keeps the look-and-feel it inherits.
    if (auto* services = VEKSingleton::get())
        setLookAndFeel (services->dualSlopeLookAndFeel.getLookAndFeel());
    // paint draws nothing, so whatever lies behind the group shows through.
    setOpaque (false);

    setUpKnob (attackSlider, attackAttachment, config.attackSuffix, parameters, sharedData);
    setUpKnob (holdSlider, holdAttachment, config.holdSuffix, parameters, sharedData);
    setUpKnob (releaseSlider, releaseAttachment, config.releaseSuffix, parameters, sharedData);
    setUpKnob (levelSlider, levelAttachment, config.levelSuffix, parameters, sharedData);
    setUpKnob (curveSlider, curveAttachment, config.curveSuffix, parameters, sharedData);

    // Only the three time knobs get a seconds suffix on their value text.
    for (auto* knob : { &attackSlider, &holdSlider, &releaseSlider })
        knob->slider.setTextValueSuffix ("s");

    // Level and curve snap at zero.
    for (auto* knob : { &levelSlider, &curveSlider })
        knob->slider.AddDetentPoint (0.0f, true, 0.1);

    // No shared data for the toggles either: their bindings must not record undo steps.
    PanelSetup::applyToggleStyle (*this,
                                  loopButton,
                                  PanelSetup::ToggleShape::square,
                                  loopAttachment,
                                  config.prefix + config.loopSuffix,
                                  parameters,
                                  nullptr);
    PanelSetup::applyToggleStyle (*this,
                                  modeButton,
                                  PanelSetup::ToggleShape::square,
                                  modeAttachment,
                                  config.prefix + config.modeSuffix,
                                  parameters,
                                  nullptr);

    // The inherited randomise, lock and lookup defaults visit the controls in this order.
    parameterControls = { &attackSlider, &holdSlider, &releaseSlider, &levelSlider,
                          &curveSlider,  &loopButton, &modeButton };
}

// Detaches the look-and-feel before the component goes, so nothing still points at the shared
// instance afterwards.
EnvelopeGroup::~EnvelopeGroup() { setLookAndFeel (nullptr); }

void EnvelopeGroup::setUpKnob (MyRotarySlider& knob,
                               std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                               const juce::String& suffix,
                               juce::AudioProcessorValueTreeState& parameters,
                               SharedDataObject* sharedData)
{
    // The envelope's edits leave no undo steps of their own.
    knob.SetUpAttachment (attachment, config.prefix + suffix, parameters, nullptr);
    knob.maximumKnobDiameter = knobDiameter;
    knob.setSharedData (sharedData);
    addAndMakeVisible (knob);
}

void EnvelopeGroup::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    // Three equal columns and three equal rows. For example, a 300 × 240 group lays out in 288 ×
    // 228, which gives 96 px columns and rows of (228 − 2 × 4) / 3 ≈ 73.3 px.
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.rowGap = juce::Grid::Px (rowGap);
    grid.columnGap = juce::Grid::Px (0);
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyItems = juce::Grid::JustifyItems::stretch;

    // Margins as (left, right, top, bottom); juce::GridItem::Margin takes top, right, bottom, left.
    const auto item = [] (juce::Component& component, float left, float right, float top, float bottom)
    { return juce::GridItem (component).withMargin (juce::GridItem::Margin (top, right, bottom, left)); };
    const auto plain = [&item] (juce::Component& component) { return item (component, 2, 2, 2, 2); };
    const auto empty = [] { return juce::GridItem(); };

    // Attack and release get a negative bottom margin, so with 73.3 px rows they grow to about
    // 103.8 px and overlap the level and curve row, while hold keeps its own cell.
    grid.items.add (item (attackSlider, 2, 2, 0, tallKnobOverhang));
    grid.items.add (item (holdSlider, 2, 2, 0, 2));
    grid.items.add (item (releaseSlider, 2, 2, 2, tallKnobOverhang));

    // Left fills the first two columns of the lower rows and leaves the last one empty. Right
    // reverses that order, so level and loop end up in the last column.
    if (config.alignment == EnvelopeConfig::Left)
    {
        grid.items.addArray ({ plain (levelSlider), plain (curveSlider), empty() });
        grid.items.addArray ({ plain (loopButton), plain (modeButton), empty() });
    }
    else
    {
        grid.items.addArray ({ empty(), plain (curveSlider), plain (levelSlider) });
        grid.items.addArray ({ empty(), plain (modeButton), plain (loopButton) });
    }

    const auto mx = horizontalMargin;
    const auto my = verticalMargin;
    // jmax keeps the layout area from getting a negative size when the group is smaller than twice
    // its margins.
    grid.performLayout ({ mx, my, juce::jmax (0, getWidth() - 2 * mx), juce::jmax (0, getHeight() - 2 * my) });

    // Replaces each control's grid bounds with what its Extender makes of that cell. This must run
    // after performLayout, which is what set those bounds.
    const auto widen = [] (Extender& control)
    {
        auto* component = control.getComponent();
        component->setBounds (control.boundsForCell (component->getBounds()));
    };

    for (auto* knob : { &attackSlider, &holdSlider, &releaseSlider, &levelSlider, &curveSlider })
        widen (*knob);

    widen (loopButton);
    widen (modeButton);
    // Done after widening, because widening sets the bounds again and would otherwise undo the 10
    // px raise.
    modeButton.setTopLeftPosition (modeButton.getX(), modeButton.getY() - modeToggleRaise);
}
