#include "gui/editor/PluginEditorContent.h"

#include "gui/controls/CustomPopupMenu.h"
#include "gui/editor/ModulationConnectionOverlay.h"
#include "gui/editor/MpeNoticeWindow.h"
#include "gui/editor/PluginEditor.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/visualisers/OpenGLViewAttachment.h"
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
    , menu (panels::build<panels::MenuBar> (context))
    , vekGUI (panels::build<panels::MainOscillator> (context))
    , vpsUI (panels::build<panels::VectorPhaseOscillator> (context))
    , noiseOscUI (panels::build<panels::NoiseOscillator> (context))
    , lissajouModUI (panels::build<panels::LissajousModulator> (context))
    , voicesSelectorGUI (panels::build<panels::VoiceSelector> (context))
    , ladderGUI (panels::build<panels::LadderFilter> (context))
    , xpanderFilterGUI (panels::build<panels::XpanderFilter> (context))
    , westCoastFilterGUI (panels::build<panels::WestCoastFilter> (context))
    , polyvoksFilterGUI (panels::build<panels::PolyvoksFilter> (context))
    , vcaGUI (panels::build<panels::Amplifier> (context))
    , outGUI (panels::build<panels::Output> (context))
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

    menu.onSettingsClicked = [this] { showSettings(); };
    menu.onMPEToggled = [this] (bool on) { handleMPEToggled (on); };
    menu.onModOverlayModeChanged = [this] (int mode) { setModOverlayMode (mode); };
    menu.mpeEnabled = services.config.mpeMode.load();
    menu.updateMPEButtonAppearance();
    menu.modOverlayMode = 0;
    menu.updateModOverlayButtonAppearance();

    if (services.config.mpeMode.load() && !services.config.dontShowMpePopup.load())
        juce::Timer::callAfterDelay (mpeNoticeDelayMs,
                                     [safeThis = juce::Component::SafePointer<PluginEditorContent> (this)]
                                     {
                                         if (safeThis != nullptr && !safeThis->mpeNoticeShown)
                                         {
                                             safeThis->showMPEInfoPopup();
                                             safeThis->mpeNoticeShown = true;
                                         }
                                     });

    settingsMenu = std::make_unique<SettingsMenu> (services.config);
    settingsMenu->onClose = [this] { setCoveredViewsModalOpen (false); };
    settingsMenu->onSettingsSaved = [this] { settingsSaved(); };

    currentOscType = currentChoiceIndex (OSC_TYPE);
    currentFilterType = currentChoiceIndex (FILTER_TYPE);
    wantedOscType = currentOscType;
    wantedFilterType = currentFilterType;

    addChildrenInStackingOrder();

    context.getParameters().addParameterListener (OSC_TYPE, this);
    context.getParameters().addParameterListener (FILTER_TYPE, this);

    connectPresetBar();

    guiModules = { &vekGUI,           &vpsUI,     &lissajouModUI,    &vcaGUI,
                   &outGUI,           &ladderGUI, &xpanderFilterGUI, &westCoastFilterGUI,
                   &polyvoksFilterGUI };
    connectionOverlay->registerHighlightListeners();
}

PluginEditorContent::~PluginEditorContent()
{
    context.getParameters().removeParameterListener (OSC_TYPE, this);
    context.getParameters().removeParameterListener (FILTER_TYPE, this);
    cancelPendingUpdate();
    disconnectPresetBar();
    setLookAndFeel (nullptr);
}

void PluginEditorContent::connectPresetBar()
{
    // The preset bar outlives the panels (it is built first and destroyed last): it reaches the views
    // it stills while its explorer is open through safe pointers, and the chaos graph's pointer is
    // cleared before the panels go.
    auto& presetBar = menu.presetManagerUI;
    presetBar.setPim2ModalOpen =
        [pim2 = juce::Component::SafePointer<PIM2GUI> (&modulationSourceRow.pim2GUI)] (bool open)
    {
        if (pim2 != nullptr)
            pim2->setModalOpen (open);
    };
    presetBar.setLissajouModalOpen =
        [lissajous = juce::Component::SafePointer<LissajouModUI> (&lissajouModUI)] (bool open)
    {
        if (lissajous != nullptr)
            lissajous->setModalOpen (open);
    };
    presetBar.chaosGraph = &vekGUI.chaosGraph;
}

void PluginEditorContent::disconnectPresetBar()
{
    auto& presetBar = menu.presetManagerUI;
    presetBar.setPim2ModalOpen = nullptr;
    presetBar.setLissajouModalOpen = nullptr;
    presetBar.chaosGraph = nullptr;
}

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

    setCoveredViewsModalOpen (true);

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

namespace
{
// Gives a shown component new bounds while it is hidden for a moment. Each component of its tree that
// is laid out while showing asks the display server whether the window is minimised, a round trip
// each: the source row's first layout, when the section expands, would wait on some hundreds of them.
void layOutHidden (juce::Component& component, juce::Rectangle<int> bounds)
{
    if (component.getBounds() == bounds)
        return;

    component.setVisible (false);
    component.setBounds (bounds);
    component.setVisible (true);
}
} // namespace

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

    menu.presetBarCentreX = static_cast<float> (width / 2);
    menu.setBounds (0, 0, width, bar);

    const auto selectorHeight = juce::jmin (rest, 80);
    modulationSelectorRow.setBounds (0, bar + row, width, selectorHeight);

    if (expanded && modulationSourceRow.isVisible())
        layOutHidden (modulationSourceRow, { 0, bar + row + selectorHeight, width, rest - selectorHeight });

    if (connectionOverlay != nullptr)
    {
        connectionOverlay->setBounds (getLocalBounds());
        connectionOverlay->repaint();
    }
}

// ---- Type switching ------------------------------------------------------------------------------------------------

void PluginEditorContent::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The host may automate the types from its audio thread: only the wanted type is stored here, and
    // the panels (which are added and removed) follow on the message thread.
    if (parameterID == OSC_TYPE)
    {
        const auto type = static_cast<int> (newValue);
        wantedOscType.store (type <= 2 ? type : 1);
    }
    else if (parameterID == FILTER_TYPE)
    {
        wantedFilterType.store (newValue > 0.0f ? static_cast<int> (static_cast<unsigned int> (newValue)) : 0);
    }
    else
    {
        return;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        applyPendingTypes();
    }
    else
    {
        // The update's message is the content's own: posting it allocates nothing, and a content that
        // is destroyed first takes the pending update with it.
        triggerAsyncUpdate();
    }
}

void PluginEditorContent::handleAsyncUpdate() { applyPendingTypes(); }

void PluginEditorContent::applyPendingTypes()
{
    SwitchOscType (wantedOscType.load());
    SwitchFilterType (wantedFilterType.load());
}

void PluginEditorContent::bringOverlayToFront()
{
    if (connectionOverlay != nullptr)
        connectionOverlay->toFront (false);
}

void PluginEditorContent::SwitchOscType (int type)
{
    if (type == currentOscType)
        return;

    for (auto* panel : oscillatorPanelsOf (currentOscType))
        removeChildReleasingOpenGL (*this, *panel);

    currentOscType = type;

    // Every panel already has its bounds from the last layout, shown or not.
    for (auto* panel : oscillatorPanelsOf (currentOscType))
        addAndMakeVisible (panel);

    bringOverlayToFront();
    refreshOverlayForNewControls();
}

void PluginEditorContent::refreshOverlayForNewControls()
{
    if (connectionOverlay == nullptr)
        return;

    connectionOverlay->panelsSwapped();
    connectionOverlay->registerHighlightListeners();
}

void PluginEditorContent::SwitchFilterType (int type)
{
    if (type == currentFilterType)
        return;

    if (auto* filter = filterPanelOf (currentFilterType))
        removeChildReleasingOpenGL (*this, *filter);

    currentFilterType = type;

    if (auto* filter = filterPanelOf (currentFilterType))
        addAndMakeVisible (filter);

    bringOverlayToFront();
    resized();
    refreshOverlayForNewControls();
}

// ---- Global menu ---------------------------------------------------------------------------------------------------

void PluginEditorContent::mouseDown (const juce::MouseEvent& event)
{
    // The content hears presses on its own surface and on the menu bar's (not on the bar's buttons or
    // preset bar, which are the bar's children).
    if (!event.mods.isPopupMenu())
        return;

    const auto position = event.getEventRelativeTo (this).position;
    const auto x = static_cast<int> (position.x);
    const auto y = static_cast<int> (position.y);
    if (x < 0 || y < 0 || x >= menu.getWidth() || y >= menu.getHeight())
        return;

    showPopupMenuCustom (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt());
}

void PluginEditorContent::showPopupMenuCustom (juce::Point<int> screenPosition)
{
    const auto fullyLocked = IsFullyLocked();

    auto popup = std::make_unique<CustomPopupMenu>();
    popup->setLookAndFeel (&getLookAndFeel());
    popup->addItem (randomizeAllItem, "Randomize All", !fullyLocked);
    popup->addItem (lockAllItem, "Lock All", !fullyLocked);
    popup->addItem (unlockAllItem, "Unlock All", isAnyModuleLocked());
    popup->addSeparator();
    popup->addItem (settingsItem, "Settings");

    // A theme change can rebuild the editor while the menu is open: the result then goes nowhere.
    popup.release()->showMenuAsync (this,
                                    screenPosition,
                                    [safeThis = juce::Component::SafePointer<PluginEditorContent> (this)] (int result)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->handleGlobalMenuResult (result);
                                    });
}

void PluginEditorContent::handleGlobalMenuResult (int itemId)
{
    switch (itemId)
    {
        case randomizeAllItem:
            randomizeAll();
            break;
        case lockAllItem:
            SetLock (true);
            break;
        case unlockAllItem:
            SetLock (false);
            break;
        case settingsItem:
            showSettings();
            break;
        default:
            break;
    }
}

std::vector<IGUIModule*> PluginEditorContent::globalModules() const
{
    auto modules = guiModules;
    modules.insert (modules.end(), modulationSourceRow.modules.begin(), modulationSourceRow.modules.end());
    return modules;
}

bool PluginEditorContent::IsFullyLocked() const
{
    for (const auto* module : globalModules())
        if (!module->areAllParametersLocked())
            return false;
    return true;
}

bool PluginEditorContent::isAnyModuleLocked() const
{
    for (const auto* module : globalModules())
        if (module->areAnyParametersLocked())
            return true;
    return false;
}

void PluginEditorContent::SetLock (bool locked)
{
    for (auto* module : globalModules())
        module->setAllParametersLocked (locked);
}

void PluginEditorContent::randomizeAll()
{
    for (auto* module : globalModules())
        module->randomizeAllParameters();
}

// ---- Settings page and presets -------------------------------------------------------------------------------------

void PluginEditorContent::setCoveredViewsModalOpen (bool open)
{
    // All three are stilled whichever oscillator panel is shown.
    modulationSourceRow.pim2GUI.setModalOpen (open);
    lissajouModUI.setModalOpen (open);
    vekGUI.chaosGraph.setModalOpen (open);
}

void PluginEditorContent::settingsSaved()
{
    // Bank visibility may have changed: scan the library again from empty lists.
    auto& presetManager = context.getPresetManager();
    presetManager.presetsData.deleteAllChildElements();
    presetManager.columnHeaders.deleteAllChildElements();
    presetManager.createPresetList();
    presetManager.programListDirty = true;

    // The explorer forgets its filters and rows, its filter panel its chips.
    menu.presetManagerUI.presetsExplorer.reloadPresetList();

    // The MIDI mode in force takes the saved pitch-bend ranges at the next block.
    context.getCommands().requestTrueMpeMode (context.getServices().config.mpeMode.load());
}

// ---- Connection overlay ------------------------------------------------------------------------------------------

void PluginEditorContent::setModOverlayMode (int mode)
{
    if (connectionOverlay == nullptr)
        return;

    switch (mode)
    {
        case 0:
            connectionOverlay->switchOff();
            break;
        case 1:
            connectionOverlay->switchOn (ModulationConnectionOverlay::SelectedSource);
            break;
        case 2:
            connectionOverlay->switchOn (ModulationConnectionOverlay::AllSources);
            break;
        default:
            break;
    }
}

// ---- MPE ---------------------------------------------------------------------------------------------------------

void PluginEditorContent::handleMPEToggled (bool on)
{
    // Always asked: the audio side carries the requests out in order at its next block, stopping every
    // voice only when the mode really changes. (Comparing here with the mode in force would drop an
    // "off" that follows an "on" still waiting for its block.)
    context.getCommands().requestTrueMpeMode (on);

    auto& config = context.getServices().config;
    config.mpeMode = on;
    config.SaveCurrentConfig();

    if (on && !mpeNoticeShown && !config.dontShowMpePopup.load())
    {
        showMPEInfoPopup();
        mpeNoticeShown = true;
    }
}

void PluginEditorContent::showMPEInfoPopup()
{
    auto alert =
        std::make_unique<MpeNoticeWindow> (mpeNoticeTitle, mpeNoticeMessage, juce::MessageBoxIconType::InfoIcon);
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Don't show again", 2);

    // Top-right corner just below the MPE button's bottom-right corner.
    const auto anchor = menu.localPointToGlobal (menu.mpeButton.getBounds().getBottomRight());
    alert->setVisible (true);
    alert->setTopLeftPosition (anchor.x - alert->getWidth(), anchor.y + 5);

    // The notice is a window of its own and may outlive the editor; it reaches only the process-wide
    // settings, and only if they still exist.
    alert.release()->enterModalState (true,
                                      juce::ModalCallbackFunction::create (
                                          [] (int result)
                                          {
                                              if (result != 2)
                                                  return;
                                              if (auto* services = VEKSingleton::getInstanceWithoutCreating())
                                              {
                                                  services->config.dontShowMpePopup = true;
                                                  services->config.SaveCurrentConfig();
                                              }
                                          }),
                                      true);
}
