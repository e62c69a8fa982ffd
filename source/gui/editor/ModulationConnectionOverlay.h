#pragma once

#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/DrawerHostLayer.h"
#include "gui/editor/ConnectionRouter.h"
#include "gui/editor/EditorContext.h"
#include "gui/editor/ModulationSelectorButton.h"

#include <JuceHeader.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ModulationSelectorRow;
class PluginEditorContent;

// The modulation routing drawn over the whole editor content: one line per connection, from the source's
// selector button to the knob or pad axis that shows the modulated parameter, routed around the controls
// and never across the OpenGL views. Lines take the source's colour, widen and brighten with the amount,
// turn grey while the source is muted, and the lines of the source or control under the mouse are drawn
// on top of the others, which fade. Off until the menu switches it to every source ("Full") or the
// selected one ("Smart"). It takes no pointer input; the panels' floating drawers open beside it.
//
// Message thread only. Connection edits, mutes, recolouring and selection changes arrive as change
// messages; the next paint rebuilds the list, routing only the connections it has not seen before.
class ModulationConnectionOverlay : public juce::Component,
                                    public juce::ChangeListener,
                                    public IParameterControl::HighlightListener,
                                    public ModulationSelectorButton::HoverListener,
                                    public DrawerHostLayer
{
public:
    enum DisplayMode
    {
        AllSources = 0,
        SelectedSource = 1
    };

    using SlotAssignment = ConnectionRouter::SlotAssignment;
    using PointHash = ConnectionRouter::PointHash;
    using PointEqual = ConnectionRouter::PointEqual;
    using PointHashInt = ConnectionRouter::PointHashInt;
    using PointEqualInt = ConnectionRouter::PointEqualInt;
    using PairHash = ConnectionRouter::PairHash;

    using ConnectionID = std::pair<juce::String, juce::String>;

    struct ConnectionIDHash
    {
        size_t operator() (const ConnectionID& id) const noexcept;
    };

    // One drawn line.
    struct Connection
    {
        ConnectionID id; // (source output id, target parameter id)
        juce::String sourceId;
        juce::String targetParameterId;
        IParameterControl* targetControl = nullptr;
        juce::Point<float> sourcePoint;
        juce::Point<float> targetPoint;
        int sourceSide = ConnectionRouter::top;
        int targetSide = ConnectionRouter::top;
        juce::Colour colour;
        float amount = 0.0f;
        bool muted = false;
        juce::Point<float> sourceExit;
        juce::Point<float> targetEntry;
        juce::Path path;
    };

    ModulationConnectionOverlay (SharedDataObject* sharedData,
                                 ModulationSelectorRow* selectorRow,
                                 PluginEditorContent* editorContent);
    ~ModulationConnectionOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void highlightZoneEntered (IParameterControl* control) override;
    void highlightZoneExited (IParameterControl* control) override;
    void selectorButtonEntered (ModulationSelectorButton* button) override;
    void selectorButtonExited (ModulationSelectorButton* button) override;

    // Listens to the selector buttons and to every control of the panels; again after a panel switch or a
    // collapse or expand, when other controls are shown.
    void registerHighlightListeners();

    // The menu's choices: off, or on with a mode.
    void switchOff();
    void switchOn (DisplayMode mode);
    // Something the lines depend on changed (a collapse or expand): rebuild when on. Lines seen before keep
    // their paths.
    void layoutChanged();
    // An oscillator or filter panel was swapped for another: other controls, and other OpenGL views that
    // lines must not cross, so every line is routed again against the panels now shown.
    void panelsSwapped();

    // Strokes one line: grey while muted, else the source colour brightened by 0.4 x |amount|; 2 + 4 x |amount|
    // px wide, at the opacity given.
    static void drawConnection (juce::Graphics& g, const Connection& connection, float opacity);

    // Collects the connections of the mode and routes those not seen in the previous list; paint does this
    // when a change asked for it.
    void rebuildConnectionList();

    // What paint drew last, in drawing order.
    const std::vector<Connection>& getConnections() const noexcept { return connections; }

    SharedDataObject* sharedData;
    ModulationSelectorRow* selectorRow;
    PluginEditorContent* editorContent;
    bool overlayEnabled = false;
    int displayMode = AllSources;
    juce::String hoveredSourceId;
    IParameterControl* hoveredControl = nullptr;

private:
    // A control listened to, and a guard on its component so a control deleted first is not called.
    struct RegisteredControl
    {
        IParameterControl* control;
        juce::Component::SafePointer<juce::Component> component;
    };

    std::vector<Connection> getConnectionsForSource (const juce::String& sourceId);
    SlotAssignment computeOptimalConnectionSlots (ModulationSelectorButton* button, IParameterControl* control);
    std::vector<juce::Rectangle<float>> getAllAvoidanceZones() const;
    std::vector<juce::Rectangle<float>> getAllNoGoZones() const;

    void routeConnections (const std::vector<Connection*>& toRoute);
    void unregisterAll();
    void clearHover();
    void repaintIfEnabled();
    void requestRebuild();
    bool isFocusedConnection (const Connection& connection) const;
    ModulationSelectorButton* findButton (const juce::String& sourceId) const;
    ModulationSystem* modulationSystem() const noexcept;
    ModulationUIManager* uiManager() const noexcept;

    std::vector<RegisteredControl> registeredControls;
    std::vector<juce::Component::SafePointer<ModulationSelectorButton>> registeredButtons;

public:
    std::vector<Connection> connections;
    bool needsRebuild = true;
    ConnectionRouter::SlotUsage slotUsage;
    // The cell costs of the current layout and the state of one search, kept from rebuild to rebuild.
    ConnectionRouter::SearchSpace routingSpace;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationConnectionOverlay)
};
