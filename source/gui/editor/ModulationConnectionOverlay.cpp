/*
 * Draws the modulation connections over the editor as lines running from each source's selector
 * button to the controls it modulates. A change message, a layout change or a mode switch only
 * marks the list stale and repaints. paint then rebuilds the list, reusing the path of each
 * connection already known and routing only new ones around the panels' no-go and avoidance zones.
 * Hovering a selector button or a control's highlight zone is reported through listeners
 * registered here. It picks the focused lines, which are drawn on top at full opacity while the
 * rest fade. The overlay takes no clicks and is hidden while switched off.
 */
#include "gui/editor/ModulationConnectionOverlay.h"

#include "gui/editor/ModulationSelectorRow.h"
#include "gui/editor/PluginEditorContent.h"

#include <cmath>

namespace
{
// Opacity of every line when nothing is focused, and of the unfocused lines while something is.
constexpr float unfocusedOpacity = 0.7f;
constexpr float fadedOpacity = 0.3f;

// A polynomial hash with multiplier 101 that wraps modulo 2^64. For example, "ab" gives 97·101 +
// 98 = 9895, and empty text gives 0.
uint64_t hashOf (const juce::String& text) noexcept
{
    uint64_t hash = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        hash = hash * 101 + static_cast<uint64_t> (p.getAndAdvance());
    return hash;
}

// Modules are interfaces. The cast gives null for one that is not a component.
juce::Component* componentOf (IGUIModule* module) { return dynamic_cast<juce::Component*> (module); }

// Visits depth first, each parent before its children, over the whole subtree below `parent` but
// not `parent` itself.
template <typename Visit>
void forEachDescendant (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}
} // namespace

size_t ModulationConnectionOverlay::ConnectionIDHash::operator() (const ConnectionID& id) const noexcept
{
    // Shifting the parameter's hash keeps (a, b) and (b, a) from always colliding.
    return static_cast<size_t> (hashOf (id.first) ^ (hashOf (id.second) << 1));
}

// Any of the three pointers may be null. Every use checks for null, except the zone collectors,
// which run only from rebuildConnectionList after its editorContent check.
ModulationConnectionOverlay::ModulationConnectionOverlay (SharedDataObject* shared,
                                                          ModulationSelectorRow* row,
                                                          PluginEditorContent* content)
    : sharedData (shared)
    , selectorRow (row)
    , editorContent (content)
{
    setOpaque (false);
    // Clicks pass through to the panels underneath.
    setInterceptsMouseClicks (false, false);

    if (auto* system = modulationSystem())
        system->addChangeListener (this);
    if (auto* manager = uiManager())
        manager->addChangeListener (this);

    // Starts hidden; switchOn shows it.
    setVisible (false);
}

ModulationConnectionOverlay::~ModulationConnectionOverlay()
{
    // Hover and highlight listeners are removed first, so no control calls back into a destroyed
    // overlay.
    unregisterAll();

    if (auto* system = modulationSystem())
        system->removeChangeListener (this);
    if (auto* manager = uiManager())
        manager->removeChangeListener (this);
}

ModulationSystem* ModulationConnectionOverlay::modulationSystem() const noexcept
{
    return sharedData != nullptr ? sharedData->modulationSystem : nullptr;
}

ModulationUIManager* ModulationConnectionOverlay::uiManager() const noexcept
{
    return sharedData != nullptr ? sharedData->uiManager.get() : nullptr;
}

// ---- Mode and rebuild triggers --------------------------------------------------------------------------------------

void ModulationConnectionOverlay::switchOff()
{
    if (!overlayEnabled)
        return;

    // The connection list is kept, so switching back on can reuse its paths.
    overlayEnabled = false;
    setVisible (false);
    repaint();
}

void ModulationConnectionOverlay::switchOn (DisplayMode mode)
{
    // A mode change rebuilds only while on. Switching on from off always rebuilds, because every
    // trigger that arrived while off was ignored.
    if (displayMode != mode)
    {
        displayMode = mode;
        if (overlayEnabled)
            requestRebuild();
    }

    if (!overlayEnabled)
    {
        overlayEnabled = true;
        setVisible (true);
        requestRebuild();
    }
}

void ModulationConnectionOverlay::layoutChanged()
{
    if (overlayEnabled)
        requestRebuild();
}

void ModulationConnectionOverlay::panelsSwapped()
{
    // The previous list is the path cache, kept while the overlay is off too: a path kept from the old
    // panels can run under an OpenGL view of the new ones (which always covers the overlay).
    connections.clear();
    // Rebuilds now only if the overlay is on. Otherwise the empty list waits for switchOn.
    layoutChanged();
}

void ModulationConnectionOverlay::requestRebuild()
{
    // The rebuild waits for the next paint, so several triggers before it cost a single rebuild.
    needsRebuild = true;
    repaint();
}

void ModulationConnectionOverlay::repaintIfEnabled()
{
    if (overlayEnabled)
        repaint();
}

void ModulationConnectionOverlay::resized()
{
    if (overlayEnabled)
        requestRebuild();
}

void ModulationConnectionOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Change messages are delivered on the message thread; one sent synchronously from elsewhere is
    // handed over, guarded, since the editor may be gone by the time it runs.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<ModulationConnectionOverlay> (this)]
            {
                // A SafePointer becomes null once the overlay is deleted.
                if (safe != nullptr)
                    safe->changeListenerCallback (nullptr);
            });
        return;
    }

    if (overlayEnabled)
        requestRebuild();
}

// ---- Listener registration ------------------------------------------------------------------------------------------

void ModulationConnectionOverlay::unregisterAll()
{
    // Buttons that have been deleted are skipped.
    for (auto& button : registeredButtons)
        if (button != nullptr)
            button->hoverListeners.remove (this);

    // A control is told to drop the listener only while its component still exists.
    for (auto& registered : registeredControls)
        if (registered.component != nullptr)
            registered.control->removeHighlightListener (this);

    registeredButtons.clear();
    registeredControls.clear();
}

void ModulationConnectionOverlay::registerHighlightListeners()
{
    // Everything is unregistered first, so registering again never adds the overlay twice.
    unregisterAll();

    if (editorContent == nullptr)
        return;

    const auto registerControl = [this] (IParameterControl* control)
    {
        // A control that is not itself a component is tracked through its slot component. A
        // control with neither is not registered at all.
        auto* component = dynamic_cast<juce::Component*> (control);
        if (component == nullptr)
            if (auto* visualizable = dynamic_cast<IModulationVisualizable*> (control))
                component = visualizable->getComponentForSlots();
        if (component == nullptr)
            return;

        control->addHighlightListener (this);
        // The component is stored beside the control so unregisterAll can tell whether the control
        // still exists.
        registeredControls.push_back ({ control, component });
    };

    if (selectorRow != nullptr)
        forEachDescendant (*selectorRow,
                           [this] (juce::Component& child)
                           {
                               // Every selector button anywhere under the row reports hover, not
                               // only direct children.
                               if (auto* button = dynamic_cast<ModulationSelectorButton*> (&child))
                               {
                                   button->hoverListeners.add (this);
                                   registeredButtons.emplace_back (button);
                               }
                           });

    // Covers the controls of every main panel and every modulator panel, whether shown or not.
    for (auto* module : editorContent->guiModules)
        for (auto* control : module->getAllParameterControls())
            registerControl (control);

    forEachDescendant (editorContent->modulationSourceRow,
                       [&registerControl] (juce::Component& child)
                       {
                           if (auto* control = dynamic_cast<IParameterControl*> (&child))
                               registerControl (control);
                       });
}

// ---- Hover ----------------------------------------------------------------------------------------------------------

void ModulationConnectionOverlay::highlightZoneEntered (IParameterControl* control)
{
    // Entering a control replaces any hovered source. A repeated enter for the same control does
    // nothing.
    if (control == nullptr || control == hoveredControl)
        return;

    hoveredSourceId.clear();
    hoveredControl = control;
    repaintIfEnabled();
}

void ModulationConnectionOverlay::highlightZoneExited (IParameterControl* control)
{
    // An exit from a control other than the hovered one is ignored, so a late exit from a
    // neighbour cannot clear the new hover.
    if (control == hoveredControl)
        clearHover();
}

void ModulationConnectionOverlay::selectorButtonEntered (ModulationSelectorButton* button)
{
    // Mirrors highlightZoneEntered: a source replaces any hovered control.
    if (button == nullptr || hoveredSourceId == button->sourceId)
        return;

    hoveredSourceId = button->sourceId;
    hoveredControl = nullptr;
    repaintIfEnabled();
}

void ModulationConnectionOverlay::selectorButtonExited (ModulationSelectorButton* button)
{
    if (button != nullptr && button->sourceId == hoveredSourceId)
        clearHover();
}

void ModulationConnectionOverlay::clearHover()
{
    // Repaints only when something was actually hovered.
    if (hoveredSourceId.isEmpty() && hoveredControl == nullptr)
        return;

    hoveredSourceId.clear();
    hoveredControl = nullptr;
    repaintIfEnabled();
}

// ---- Collecting -----------------------------------------------------------------------------------------------------

ModulationSelectorButton* ModulationConnectionOverlay::findButton (const juce::String& sourceId) const
{
    if (selectorRow == nullptr)
        return nullptr;

    // Returns the first button with that id. Returns null when the row is absent or has no such
    // button.
    for (const auto& button : selectorRow->sourceButtons)
        if (button != nullptr && button->sourceId == sourceId)
            return button.get();
    return nullptr;
}

std::vector<ModulationConnectionOverlay::Connection>
ModulationConnectionOverlay::getConnectionsForSource (const juce::String& sourceId)
{
    std::vector<Connection> result;
    auto* system = modulationSystem();
    auto* button = findButton (sourceId);
    // A source with no selector button gets no connections.
    if (system == nullptr || editorContent == nullptr || button == nullptr)
        return result;

    const auto& infos = system->getSourceInfos();
    const auto info = infos.find (sourceId);
    // A source without info is drawn grey.
    const auto colour = info != infos.end() ? info->second.colour : juce::Colours::grey;
    // sharedData is non-null here, since system was obtained through it.
    const auto expanded = sharedData->modulationSectionExpanded.load();
    const auto muted = system->isSourceMuted (sourceId);
    const auto& sourceRowModules = editorContent->modulationSourceRow.modules;

    const auto controlIn = [] (const std::vector<IGUIModule*>& modules, const juce::String& id) -> IParameterControl*
    {
        for (auto* module : modules)
            if (auto* control = module->getParameterControl (id))
                return control;
        return nullptr;
    };

    for (const auto& entry : system->getConnectionsFromSource (sourceId))
    {
        // The modulator panels' controls are hidden with the collapsed modulation section.
        if (!expanded && controlIn (sourceRowModules, entry.parameterId) != nullptr)
            continue;

        // Main panels are searched first, so a parameter found in both resolves to the main
        // panel's control.
        auto* control = controlIn (editorContent->guiModules, entry.parameterId);
        if (control == nullptr)
            control = controlIn (sourceRowModules, entry.parameterId);
        if (control == nullptr)
            continue;

        // A control of a panel not shown (another oscillator or filter type) gets no line.
        auto* visualizable = dynamic_cast<IModulationVisualizable*> (control);
        if (visualizable == nullptr || visualizable->getComponentForSlots() == nullptr
            || !visualizable->getComponentForSlots()->isShowing())
            continue;

        // Slots are chosen against slotUsage, which is cleared at each rebuild.
        const auto slots = computeOptimalConnectionSlots (button, control);

        Connection connection;
        connection.id = { sourceId, entry.parameterId };
        connection.sourceId = sourceId;
        connection.targetParameterId = entry.parameterId;
        connection.targetControl = control;
        connection.sourcePoint = slots.sourcePoint;
        connection.targetPoint = slots.targetPoint;
        connection.sourceSide = slots.sourceSide;
        connection.targetSide = slots.targetSide;
        connection.colour = colour;
        connection.amount = entry.amount;
        connection.muted = muted;
        // The path later runs from the slot to its exit point and from the entry point to the
        // target slot. Both points come from ConnectionRouter, given each slot's point and side.
        connection.sourceExit = ConnectionRouter::exitPoint (slots.sourcePoint, slots.sourceSide);
        connection.targetEntry = ConnectionRouter::entryPoint (slots.targetPoint, slots.targetSide);
        result.push_back (std::move (connection));
    }

    return result;
}

ModulationConnectionOverlay::SlotAssignment
ModulationConnectionOverlay::computeOptimalConnectionSlots (ModulationSelectorButton* button,
                                                            IParameterControl* control)
{
    auto* visualizable = dynamic_cast<IModulationVisualizable*> (control);
    // A missing button or a control that cannot be visualized gets a default SlotAssignment.
    if (button == nullptr || visualizable == nullptr)
        return {};

    // The main panels lie above the selector row, the modulator panels below it.
    bool onMainPanel = false;
    // The control counts as on a main panel if any main panel knows its parameter. Such a line
    // leaves the button from its top.
    if (editorContent != nullptr)
        for (auto* module : editorContent->guiModules)
            onMainPanel = onMainPanel || module->getParameterControl (control->getParameterID()) != nullptr;

    ConnectionRouter::SlotRequest request;
    // Every area and point is converted into the overlay's coordinates, the space the router works
    // in.
    request.buttonArea = getLocalArea (button, button->getLocalBounds()).toFloat();
    request.leaveTop = onMainPanel;

    if (auto* slotComponent = visualizable->getComponentForSlots())
    {
        request.targetArea = getLocalArea (slotComponent, slotComponent->getLocalBounds()).toFloat();

        const auto slots = visualizable->getConnectionSlotSet();
        const auto toOverlay = [this, slotComponent] (const std::vector<juce::Point<float>>& points)
        {
            std::vector<juce::Point<float>> converted;
            converted.reserve (points.size());
            for (const auto& point : points)
                converted.push_back (getLocalPoint (slotComponent, point));
            return converted;
        };
        // Slot lists are passed in the order top, right, bottom, left.
        request.targetSlots = {
            toOverlay (slots.top), toOverlay (slots.right), toOverlay (slots.bottom), toOverlay (slots.left)
        };
    }

    return ConnectionRouter::chooseSlots (request, slotUsage);
}

std::vector<juce::Rectangle<float>> ModulationConnectionOverlay::getAllAvoidanceZones() const
{
    std::vector<juce::Rectangle<float>> zones;
    const auto addZonesOf = [this, &zones] (IGUIModule* module)
    {
        // Only panels that are showing contribute avoidance zones.
        if (auto* component = componentOf (module); component != nullptr && component->isShowing())
            for (const auto& zone : module->getAvoidanceZones())
                zones.push_back (getLocalArea (component, zone));
    };

    for (auto* module : editorContent->guiModules)
        addZonesOf (module);

    if (editorContent->modulationSourceRow.isShowing())
        for (auto* module : editorContent->modulationSourceRow.modules)
            addZonesOf (module);

    if (selectorRow != nullptr && selectorRow->isShowing())
        zones.push_back (getLocalArea (selectorRow, selectorRow->getLocalBounds()).toFloat());

    return zones;
}

std::vector<juce::Rectangle<float>> ModulationConnectionOverlay::getAllNoGoZones() const
{
    std::vector<juce::Rectangle<float>> zones;
    const auto addZonesOf = [this, &zones] (IGUIModule* module, bool panelMustShow)
    {
        auto* component = componentOf (module);
        // A main panel counts only while showing. A modulator panel counts whenever the source row
        // is visible, even if the panel itself is not showing.
        if (component == nullptr || (panelMustShow && !component->isShowing()))
            return;
        for (const auto& zone : module->getNoGoZones())
            zones.push_back (getLocalArea (component, zone));
    };

    for (auto* module : editorContent->guiModules)
        addZonesOf (module, true);

    if (editorContent->modulationSourceRow.isVisible())
        for (auto* module : editorContent->modulationSourceRow.modules)
            addZonesOf (module, false);

    const auto& chaosGraph = editorContent->vekGUI.chaosGraph;
    // The chaos graph is a no-go zone once it has a size and its parent is on screen.
    if (auto* parent = chaosGraph.getParentComponent();
        parent != nullptr && parent->isShowing() && chaosGraph.getWidth() > 0 && chaosGraph.getHeight() > 0)
        zones.push_back (getLocalArea (&chaosGraph, chaosGraph.getLocalBounds()).toFloat());

    return zones;
}

// ---- Rebuilding -----------------------------------------------------------------------------------------------------

void ModulationConnectionOverlay::rebuildConnectionList()
{
    // The previous list is the path cache: a connection seen before keeps its path.
    std::unordered_map<ConnectionID, Connection, ConnectionIDHash> previous;
    // Connections are moved into a map keyed by source and parameter, so the list can be rebuilt
    // from scratch.
    for (auto& connection : connections)
        previous[connection.id] = std::move (connection);
    connections.clear();
    slotUsage.clear();

    if (editorContent == nullptr)
        return;

    // In all-sources mode, the connections of every available source are collected. Otherwise only
    // the selected source's are collected, and none when nothing is selected.
    if (displayMode == AllSources)
    {
        if (auto* system = modulationSystem())
            for (const auto& [id, info] : system->getSourceInfos())
                if (info.available)
                    for (auto& connection : getConnectionsForSource (id))
                        connections.push_back (std::move (connection));
    }
    else if (auto* manager = uiManager(); manager != nullptr && manager->hasSelection())
    {
        connections = getConnectionsForSource (manager->getSelectedSourceId());
    }

    std::vector<Connection*> toRoute;
    for (auto& connection : connections)
    {
        // A connection already known keeps its cached path, even if its slots have moved. Only
        // connections without a cached path are routed.
        if (auto cached = previous.find (connection.id); cached != previous.end())
            connection.path = std::move (cached->second.path);
        else
            toRoute.push_back (&connection);
    }

    // Zone collection is skipped when nothing needs routing.
    if (toRoute.empty())
        return;

    routeConnections (toRoute);
}

void ModulationConnectionOverlay::routeConnections (const std::vector<Connection*>& toRoute)
{
    const auto noGoZones = getAllNoGoZones();
    const auto avoidanceZones = getAllAvoidanceZones();
    const auto width = getWidth(), height = getHeight();

    // Zones are gathered once per rebuild and shared by every new route.
    routingSpace.setZones (noGoZones, avoidanceZones, width, height);
    for (auto* connection : toRoute)
        connection->path = ConnectionRouter::routeConnection (connection->sourcePoint,
                                                              connection->sourceExit,
                                                              connection->targetEntry,
                                                              connection->targetPoint,
                                                              routingSpace);
}

// ---- Painting -------------------------------------------------------------------------------------------------------

bool ModulationConnectionOverlay::isFocusedConnection (const Connection& connection) const
{
    // A connection is focused when its source's button or its target control is hovered. The two
    // hovers never hold at once.
    return connection.targetControl != nullptr
           && ((hoveredSourceId.isNotEmpty() && connection.sourceId == hoveredSourceId)
               || (hoveredControl != nullptr && connection.targetControl == hoveredControl));
}

void ModulationConnectionOverlay::paint (juce::Graphics& g)
{
    if (!overlayEnabled)
        return;

    // The deferred rebuild happens here, so the list is current before any line is drawn.
    if (needsRebuild)
    {
        rebuildConnectionList();
        needsRebuild = false;
    }

    const auto focused =
        std::any_of (connections.begin(),
                     connections.end(),
                     [this] (const Connection& connection) { return isFocusedConnection (connection); });

    // When a line is focused, every line is first drawn at 0.3. The focused ones are then drawn
    // again at full opacity on top. Otherwise every line is drawn at 0.7.
    for (const auto& connection : connections)
        if (connection.targetControl != nullptr)
            drawConnection (g, connection, focused ? fadedOpacity : unfocusedOpacity);

    if (focused)
        for (const auto& connection : connections)
            if (isFocusedConnection (connection))
                drawConnection (g, connection, 1.0f);
}

void ModulationConnectionOverlay::drawConnection (juce::Graphics& g, const Connection& connection, float opacity)
{
    // Depth is the absolute amount, so an amount of −0.5 looks like +0.5: a 4-pixel line
    // brightened by 0.2.
    const auto depth = std::abs (connection.amount);
    const auto base =
        connection.muted ? juce::Colours::grey : connection.colour.withAlpha (1.0f).brighter (0.4f * depth);
    // Opacity is clamped to the 0 to 255 alpha range.
    const auto alpha = opacity <= 0.0f ? 0 : opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f);
    g.setColour (base.withAlpha (static_cast<juce::uint8> (alpha)));

    const juce::PathStrokeType stroke (2.0f + 4.0f * depth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto bounds = connection.path.getBounds();
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        g.strokePath (connection.path, stroke);
        return;
    }

    // No route, or one lying on a single line: the straight line between the two ends.
    juce::Path line;
    line.startNewSubPath (connection.sourcePoint);
    line.lineTo (connection.targetPoint);
    g.strokePath (line, stroke);
}
