#include "gui/editor/PluginEditorContent.h"

#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/PluginEditor.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <BinaryData.h>

#include <cmath>

// ---- Logo strip -----------------------------------------------------------------------------------------------------

spacer::spacer()
{
    auto* services = VEKSingleton::getInstanceWithoutCreating();
    setLookAndFeel (services != nullptr ? services->spacerLookAndFeel.get() : nullptr);

    logo = std::make_unique<SVGEngraver> (juce::String::fromUTF8 (BinaryData::LOGO_svg, BinaryData::LOGO_svgSize));
    const auto colour = findColour (CustomLookAndFeel::panelAnnotationColour);
    logo->setGroupStroke ("vek", colour);
    logo->styleAllTextLabels (colour, 48.0f, "Arial");
    logo->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*logo);
}

spacer::~spacer()
{
    setLookAndFeel (nullptr);
    logo.reset();
}

void spacer::paint (juce::Graphics& g) { BackgroundPaint (g, *this); }

void spacer::resized()
{
    if (logo == nullptr)
        return;

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto aspect = logo->svgHeight != 0.0f ? logo->svgWidth / logo->svgHeight : 1.0f;

    // Turned on its side, the logo's width runs along the strip's height: it is 0.6 of the strip's
    // width tall unless that would make it longer than the strip, when it fills the strip's height.
    float width = 0.6f * w * aspect;
    float height = 0.6f * w;
    if (width > h)
    {
        width = h;
        height = h / aspect;
    }

    const auto x = static_cast<int> ((w - width) * 0.5f);
    const auto y = static_cast<int> (0.5f * h - 0.5f * height);
    logo->setBounds (x, y, static_cast<int> (width), static_cast<int> (height));
    logo->setTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, w * 0.5f, h * 0.5f));
}

// ---- Content --------------------------------------------------------------------------------------------------------

namespace panels = editorpanels;

PluginEditorContent::PluginEditorContent (EditorContext& editorContext, VEKAudioProcessorEditor* owner)
    : context (editorContext)
    , editor (owner)
    , menu (panels::build<panels::MenuBar> (context, "Menu", context.getServices().menuBarLookAndFeel))
    , vekGUI (panels::build<panels::MainOscillator> (context, "VEK oscillator", context.getServices().vekscLookAndFeel))
    , vpsUI (panels::build<panels::VectorPhaseOscillator> (
          context, "VPS oscillator", context.getServices().vpsLookAndFeel))
    , noiseOscUI (
          panels::build<panels::NoiseOscillator> (context, "Noise oscillator", context.getServices().vpsLookAndFeel))
    , lissajouModUI (
          panels::build<panels::LissajousModulator> (context, "Lissajous", context.getServices().vpsLookAndFeel))
    , voicesSelectorGUI (
          panels::build<panels::VoiceSelector> (context, "Voices", context.getServices().voiceSelectorLookAndFeel))
    , ladderGUI (
          panels::build<panels::LadderFilter> (context, "Ladder filter", context.getServices().ladderLookAndFeel))
    , xpanderFilterGUI (panels::build<panels::XpanderFilter> (
          context, "Xpander filter", context.getServices().xpanderFilterLookAndFeel))
    , westCoastFilterGUI (panels::build<panels::WestCoastFilter> (
          context, "West coast filter", context.getServices().westCoastFilterLookAndFeel))
    , polyvoksFilterGUI (
          panels::build<panels::PolyvoksFilter> (context, "Polyvoks filter", context.getServices().ladderLookAndFeel))
    , vcaGUI (panels::build<panels::Amplifier> (context, "VCA", context.getServices().vcaLookAndFeel))
    , outGUI (panels::build<panels::Output> (context, "Out", context.getServices().outLookAndFeel))
    , modulationSelectorRow (&context.getSharedData(), owner)
    , modulationSourceRow (context)
{
    auto& services = context.getServices();
    setLookAndFeel (services.defaultLookAndFeel);

    // Process-wide: it scales every window of the process, and each content built applies it again.
    juce::Desktop::getInstance().setGlobalScaleFactor (services.config.screenScale.load());

    services.logGeneralMessage (juce::String (static_cast<double> (static_cast<float> (defaultExpandedHeight))) + "   "
                                + juce::String (static_cast<double> (1670.4f)));

    collapsedHeight = defaultCollapsedHeight;
    expandedHeight = defaultExpandedHeight;

    addAndMakeVisible (menu);
    // Presses on the bar's own surface (not its buttons) reach the content.
    menu.addMouseListener (this, false);

    settingsMenu = std::make_unique<SettingsMenu> (services.config);

    currentOscType = currentChoiceIndex (OSC_TYPE);
    currentFilterType = currentChoiceIndex (FILTER_TYPE);

    addChildrenInStackingOrder();

    guiModules = { &vekGUI,           &vpsUI,     &lissajouModUI,    &vcaGUI,
                   &outGUI,           &ladderGUI, &xpanderFilterGUI, &westCoastFilterGUI,
                   &polyvoksFilterGUI };
    connectionOverlay->registerHighlightListeners();
}

PluginEditorContent::~PluginEditorContent() { setLookAndFeel (nullptr); }

int PluginEditorContent::currentChoiceIndex (const juce::String& parameterId) const
{
    auto* parameter = context.getParameters().getParameter (parameterId);
    if (parameter == nullptr)
        return 0;

    return static_cast<int> (static_cast<unsigned int> (parameter->convertFrom0to1 (parameter->getValue())));
}

std::vector<juce::Component*> PluginEditorContent::oscillatorPanelsOf (int type)
{
    switch (type)
    {
        case 0:
            return { &vekGUI };
        case 1:
            return { &vpsUI, &lissajouModUI, &spacerPanel };
        case 2:
            return { &noiseOscUI };
        default:
            return {};
    }
}

juce::Component* PluginEditorContent::filterPanelOf (int type)
{
    switch (type)
    {
        case 0:
            return &ladderGUI;
        case 1:
            return &xpanderFilterGUI;
        case 2:
            return &westCoastFilterGUI;
        case 3:
            return &polyvoksFilterGUI;
        default:
            return nullptr;
    }
}

void PluginEditorContent::addChildrenInStackingOrder()
{
    for (auto* panel : oscillatorPanelsOf (currentOscType))
        addAndMakeVisible (panel);

    addAndMakeVisible (voicesSelectorGUI);

    if (auto* filter = filterPanelOf (currentFilterType))
        addAndMakeVisible (filter);

    addAndMakeVisible (vcaGUI);
    addAndMakeVisible (outGUI);
    addAndMakeVisible (modulationSelectorRow);
    addAndMakeVisible (modulationSourceRow);

    if (connectionOverlay == nullptr)
        connectionOverlay =
            std::make_unique<ModulationConnectionOverlay> (&context.getSharedData(), &modulationSelectorRow, this);
    addAndMakeVisible (*connectionOverlay);
}

void PluginEditorContent::showSettings()
{
    if (settingsMenu == nullptr)
        return;

    if (settingsMenu->getParentComponent() != this)
        addAndMakeVisible (*settingsMenu);

    settingsMenu->setBounds (getLocalBounds());
    settingsMenu->setVisible (true);
    settingsMenu->toFront (true);
}

void PluginEditorContent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PluginEditorContent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const bool expanded = context.getFeed().modulationSectionExpanded.load();

    const auto bar = juce::jmin (height, 35);
    const auto rowHeight =
        static_cast<int> (expanded ? 0.5f * static_cast<float> (height) - 57.5f : static_cast<float> (height - 115));
    const auto row = juce::jmin (height - bar, rowHeight);
    const auto rest = height - bar - row;

    // Columns are cut from the right edge leftwards; the oscillator area takes what is left.
    auto x = width;
    const auto cutColumn = [&x] (int wanted)
    {
        const auto w = juce::jmin (x, wanted);
        x -= w;
        return w;
    };

    const auto outWidth = cutColumn (110);
    outGUI.setBounds (x, bar, outWidth, row);
    const auto vcaWidth = cutColumn (180);
    vcaGUI.setBounds (x, bar, vcaWidth, row);
    const auto filterWidth = cutColumn (300);
    for (auto* filter : std::initializer_list<juce::Component*> {
             &ladderGUI, &xpanderFilterGUI, &westCoastFilterGUI, &polyvoksFilterGUI })
        filter->setBounds (x, bar, filterWidth, row);

    const auto voices = juce::jmin (x, 40);
    voicesSelectorGUI.setBounds (0, bar, voices, row);

    const auto oscillatorWidth = x - voices;
    vekGUI.setBounds (voices, bar, oscillatorWidth, row);

    const auto square = juce::jmin (oscillatorWidth, row);
    const auto lissajousWidth = juce::jmin (square, 260);
    vpsUI.setBounds (voices, bar, oscillatorWidth - square, row);
    lissajouModUI.setBounds (x - square, bar, lissajousWidth, row);
    spacerPanel.setBounds (x - square + lissajousWidth, bar, square - lissajousWidth, row);
    noiseOscUI.setBounds (voices, bar, oscillatorWidth, row);

    menu.setBounds (0, 0, width, bar);

    const auto selectorHeight = juce::jmin (rest, 80);
    modulationSelectorRow.setBounds (0, bar + row, width, selectorHeight);

    if (expanded && modulationSourceRow.isVisible())
        modulationSourceRow.setBounds (0, bar + row + selectorHeight, width, rest - selectorHeight);

    if (connectionOverlay != nullptr)
    {
        connectionOverlay->setBounds (getLocalBounds());
        connectionOverlay->repaint();
    }
}
