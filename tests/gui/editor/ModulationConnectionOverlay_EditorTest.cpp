#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/ModulationSelectorRow.h"
#include "gui/editor/PluginEditor.h"
#include "gui/editor/PluginEditorContent.h"
#include "gui/panels/LissajouModUI.h"
#include "gui/visualisers/ChaosGraph.h"
#include "gui/visualisers/LissajouGraphOpenGL.h"
#include "gui/visualisers/OpenGLTexturePad.h"
#include "gui/visualisers/PerlinTexturePad.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "parameters/ParameterConstants.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
struct FixtureConnection
{
    const char* source;
    juce::String parameter;
    float amount;
};

// Connections to knobs and pad axes of the main oscillator (around its chaos graph), the ladder filter
// and the amplifier, one to a modulator panel's knob, and one to the filter type not shown.
std::vector<FixtureConnection> fixtureConnections()
{
    return {
        { "MLFO1@0#0", LADDER_FREQ, -1.0f },       { "MLFO1@0#0", VEKSC_CLIP, 0.5f },
        { "MPE@0#0", VCA_AMOUNT, 0.25f },          { "DSLOPE1@0#0", VEKSC_FREQ, 0.75f },
        { "DSLOPE1@0#0", VEKSC_DOWNSAMPLE, 0.4f }, { "PIM2@0#0", LADDER_RES, -0.6f },
        { "PIM2@0#0", LFO1_RATE, 0.5f },           { "MLFO1@0#0", XPANDER_FREQ, 0.3f },
    };
}

constexpr int chaosOscillator = 0, vpsOscillator = 1;

struct OverlayRig
{
    // By default the main oscillator's panel, with its chaos graph; only the fixture's connections.
    explicit OverlayRig (bool expanded, int oscillatorType = chaosOscillator)
    {
        processor.sharedData.modulationSectionExpanded = expanded;
        setOscillatorType (oscillatorType);
        for (const auto& [id, info] : system().getSourceInfos())
            system().clearAllConnectionsFromSource (id);
        for (const auto& c : fixtureConnections())
            system().setConnectionAmountAllVoicesInternal (c.parameter, c.source, c.amount);
        editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext());
        // Lines are drawn only to controls on screen.
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void setOscillatorType (int type)
    {
        auto* parameter = processor.getEditorContext().getParameters().getParameter (OSC_TYPE);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) type));
    }

    ModulationSystem& system() { return processor.getEditorContext().getModulationSystem(); }
    PluginEditorContent& content() { return *editor->getContent(); }
    ModulationConnectionOverlay& overlay() { return *content().connectionOverlay; }

    // Paints the overlay (which rebuilds its list) and returns the picture of the whole editor.
    juce::Image paint() { return guitest::snapshot (*editor); }

    std::set<std::pair<juce::String, juce::String>> drawnIds()
    {
        std::set<std::pair<juce::String, juce::String>> ids;
        for (const auto& connection : overlay().getConnections())
            ids.insert (connection.id);
        return ids;
    }

    VEKAudioProcessor processor;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};

std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

// Where the views drawn through OpenGL (or their software stand-ins) are shown: a native OpenGL window
// always covers the overlay, so no line may run there.
std::vector<juce::Rectangle<float>> shownViewAreas (juce::Component& root, const juce::Component& overlay)
{
    std::vector<juce::Rectangle<float>> areas;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const bool isView =
                dynamic_cast<ChaosGraph*> (child) != nullptr || dynamic_cast<LissajouGraphOpenGL*> (child) != nullptr
                || dynamic_cast<LissajouGraph*> (child) != nullptr || dynamic_cast<OpenGLTexturePad*> (child) != nullptr
                || dynamic_cast<PerlinTexturePad*> (child) != nullptr;
            if (isView && child->isShowing() && !child->getLocalBounds().isEmpty())
                areas.push_back (overlay.getLocalArea (child, child->getLocalBounds()).toFloat().reduced (1.0f));
            visit (*child);
        }
    };
    visit (root);
    return areas;
}

bool segmentEntersArea (juce::Point<float> a, juce::Point<float> b, juce::Rectangle<float> area)
{
    const auto steps = static_cast<int> (a.getDistanceFrom (b)) * 2 + 1;
    for (int i = 0; i <= steps; ++i)
        if (area.contains (a + (b - a) * (static_cast<float> (i) / static_cast<float> (steps))))
            return true;
    return false;
}
} // namespace

TEST (ModulationConnectionOverlayEditor, FullModeRoutesEveryShownConnectionFromItsButtonAroundTheChaosGraph)
{
    OverlayRig rig (true);
    auto& overlay = rig.overlay();
    ASSERT_EQ (overlay.getParentComponent(), &rig.content());
    for (auto* panel : std::initializer_list<juce::Component*> {
             &rig.content().vekGUI, &rig.content().modulationSelectorRow, &rig.content().modulationSourceRow })
        EXPECT_GT (rig.content().getIndexOfChildComponent (&overlay), rig.content().getIndexOfChildComponent (panel));

    overlay.switchOn (ModulationConnectionOverlay::AllSources);
    const auto picture = rig.paint();
    guitest::writeSnapshot (picture, "editor-connections-full");

    // Every fixture connection but the one to the filter type not shown.
    std::set<std::pair<juce::String, juce::String>> expected;
    for (const auto& c : fixtureConnections())
        if (c.parameter != XPANDER_FREQ)
            expected.insert ({ c.source, c.parameter });
    EXPECT_EQ (rig.drawnIds(), expected);

    const auto& chaosGraph = rig.content().vekGUI.chaosGraph;
    const auto graphArea = overlay.getLocalArea (&chaosGraph, chaosGraph.getLocalBounds()).toFloat().reduced (1.0f);
    ASSERT_FALSE (graphArea.isEmpty());

    for (const auto& connection : overlay.getConnections())
    {
        const auto name = connection.id.first + " -> " + connection.id.second;
        auto* button = [&]() -> juce::Component*
        {
            for (auto& b : rig.content().modulationSelectorRow.sourceButtons)
                if (b->sourceId == connection.sourceId)
                    return b.get();
            return nullptr;
        }();
        ASSERT_NE (button, nullptr) << name;

        // Starts on the button's top (main panels) or bottom (modulator panels) edge.
        const auto buttonArea = overlay.getLocalArea (button, button->getLocalBounds()).toFloat();
        EXPECT_TRUE (buttonArea.expanded (0.5f).contains (connection.sourcePoint)) << name;
        const auto towardsModulators = connection.targetParameterId == LFO1_RATE;
        EXPECT_FLOAT_EQ (connection.sourcePoint.y, towardsModulators ? buttonArea.getBottom() : buttonArea.getY())
            << name;

        // Ends on the control, routed (more than the four points of the fallback), never across the graph.
        auto* slots = dynamic_cast<IModulationVisualizable*> (connection.targetControl)->getComponentForSlots();
        const auto controlArea = overlay.getLocalArea (slots, slots->getLocalBounds()).toFloat();
        EXPECT_TRUE (controlArea.expanded (0.5f).contains (connection.targetPoint)) << name;

        const auto points = pointsOf (connection.path);
        EXPECT_GT (points.size(), 4u) << name;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            EXPECT_FALSE (segmentEntersArea (points[i], points[i + 1], graphArea)) << name << " segment " << i;
    }

    // The line for amount -1 shows its brightened colour at 0.7 over what lies beneath, just above its
    // button (the row's margin, clear of the button's live scope).
    const auto& ladder = *std::find_if (overlay.getConnections().begin(),
                                        overlay.getConnections().end(),
                                        [] (const auto& c) { return c.targetParameterId == LADDER_FREQ; });
    const auto probe = ladder.sourcePoint.translated (0.0f, -3.0f).roundToInt();
    overlay.switchOff();
    const auto beneath = rig.paint().getPixelAt (probe.x, probe.y);
    const auto expectedColour = beneath.interpolatedWith (ladder.colour.withAlpha (1.0f).brighter (0.4f), 0.7f);
    EXPECT_COLOUR_NEAR (picture.getPixelAt (probe.x, probe.y), expectedColour);
}

TEST (ModulationConnectionOverlayEditor, SmartModeDrawsTheSelectedSourceOnlyAndCollapsingDropsModulatorLines)
{
    OverlayRig rig (true);
    auto& overlay = rig.overlay();
    auto& manager = rig.processor.getEditorContext().getModulationUIManager();

    overlay.switchOn (ModulationConnectionOverlay::SelectedSource);
    rig.paint();
    EXPECT_TRUE (overlay.getConnections().empty());

    manager.setSelectedSource ("PIM2@0#0");
    ASSERT_TRUE (vistest::pumpUntil ([&] { return (rig.paint(), !overlay.getConnections().empty()); }));
    using Ids = std::set<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (rig.drawnIds(), (Ids { { "PIM2@0#0", LADDER_RES }, { "PIM2@0#0", LFO1_RATE } }));
    const auto ladderPath = overlay.getConnections().front().path;

    // Collapsed, the modulator panel's knob is hidden; the main panel's line keeps its path.
    rig.processor.sharedData.modulationSectionExpanded = false;
    rig.content().modulationSourceRow.setVisible (false);
    rig.content().resized();
    overlay.layoutChanged();
    rig.paint();
    EXPECT_EQ (rig.drawnIds(), (Ids { { "PIM2@0#0", LADDER_RES } }));
    EXPECT_EQ (overlay.getConnections().front().path, ladderPath);

    // Off: nothing is drawn, and the list is kept for the next time.
    overlay.switchOff();
    EXPECT_FALSE (overlay.isVisible());
}

TEST (ModulationConnectionOverlayEditor, LinesAreRoutedAgainAroundTheViewsOfEachSwappedInOscillatorPanel)
{
    // Opened with the VPS panel, whose Lissajous view stands elsewhere than the chaos graph.
    OverlayRig rig (true, vpsOscillator);
    auto& overlay = rig.overlay();
    overlay.switchOn (ModulationConnectionOverlay::AllSources);
    rig.paint();
    ASSERT_FALSE (overlay.getConnections().empty());

    for (const int type : { chaosOscillator, vpsOscillator, chaosOscillator })
    {
        rig.setOscillatorType (type);
        ASSERT_TRUE (guitest::pumpUntil ([&] { return rig.content().currentOscType == type; }));
        const auto picture = rig.paint();
        guitest::writeSnapshot (picture, "editor-connections-after-swap-to-" + juce::String (type));

        const auto views = shownViewAreas (rig.content(), overlay);
        ASSERT_FALSE (views.empty()) << "type " << type;
        // The filter's knobs keep their lines through every swap.
        EXPECT_TRUE (rig.drawnIds().count ({ "MLFO1@0#0", LADDER_FREQ }) == 1) << "type " << type;

        for (const auto& connection : overlay.getConnections())
        {
            const auto points = pointsOf (connection.path);
            for (size_t i = 0; i + 1 < points.size(); ++i)
                for (const auto& view : views)
                    EXPECT_FALSE (segmentEntersArea (points[i], points[i + 1], view))
                        << "type " << type << ": " << connection.id.first << " -> " << connection.id.second
                        << " segment " << i;
        }
    }
}
