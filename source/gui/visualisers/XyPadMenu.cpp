// The XY pad's menu, its clearing of modulation connections, the value bubbles and the knobs call-out.

#include "gui/visualisers/XyPad.h"

#include "feed/SharedDataObject.h"
#include "gui/controls/CustomPopupMenu.h"
#include "gui/editor/EditorContext.h"
#include "parameters/LockableParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
// "+0.250", "0.000", "-0.125".
juce::String amountText (float amount) { return (amount > 0.0f ? "+" : "") + juce::String (amount, 3); }

// Linear search by string equality; used to merge the X and Y lists without duplicates while
// keeping X's order first.
bool listHas (const std::vector<juce::String>& list, const juce::String& id)
{
    return std::find (list.begin(), list.end(), id) != list.end();
}
} // namespace

// ---- Connected sources -------------------------------------------------------------------------------------------

std::vector<juce::String> XyPad::connectedSources (const juce::String& parameterId) const
{
    // Ids follow the order getSourceInfos yields them; the list is empty when there is no
    // modulation system or the parameter id is empty.
    std::vector<juce::String> sources;
    auto* system = getModulationSystem();
    if (system == nullptr || parameterId.isEmpty())
        return sources;

    const auto infos = system->getSourceInfos();
    // A source counts only if it is available and its voice-0 amount exceeds smallestAmount in
    // magnitude, so -0.5 counts like +0.5 and near-zero leftovers are ignored.
    for (const auto& [id, info] : infos)
        if (info.available && std::abs (system->getConnectionAmount (parameterId, id, 0)) > smallestAmount)
            sources.push_back (id);

    return sources;
}

std::vector<juce::String> XyPad::getCurrentXModulationSources() const { return connectedSources (xParameterId); }

std::vector<juce::String> XyPad::getCurrentYModulationSources() const { return connectedSources (yParameterId); }

std::vector<juce::String> XyPad::getAllCurrentModulationSources() const
{
    // X sources keep their order and Y-only sources follow; handleMenuResult walks this list to
    // decode submenu ids, so it must match the order addClearing builds.
    auto all = getCurrentXModulationSources();
    for (const auto& id : getCurrentYModulationSources())
        if (!listHas (all, id))
            all.push_back (id);
    return all;
}

juce::String XyPad::sourceName (const juce::String& sourceId) const
{
    auto* manager = getUIManager();
    // Falls back to the raw id when no UI manager is reachable.
    return manager != nullptr ? manager->getSourceName (sourceId) : sourceId;
}

// ---- Menu --------------------------------------------------------------------------------------------------------

std::unique_ptr<CustomPopupMenu> XyPad::buildPopupMenu()
{
    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&getLookAndFeel());

    // The snapshot is kept in members because handleMenuResult decodes numbered submenu entries
    // against these same lists after the menu closes.
    lastXSources = getCurrentXModulationSources();
    lastYSources = getCurrentYModulationSources();
    // Counts connections, not sources: with X = {A} and Y = {A, B} the total is 3, while the
    // merged list has 2 entries.
    const auto total = (int) (lastXSources.size() + lastYSources.size());

    auto* system = getModulationSystem();
    // Gives 0 when there is no system or parameter id, which amountText prints as "0.000".
    const auto amountOf = [system] (const juce::String& parameterId, const juce::String& source) {
        return system != nullptr && parameterId.isNotEmpty() ? system->getConnectionAmount (parameterId, source, 0)
                                                             : 0.0f;
    };

    const auto xLocked = xSlider.isParameterLocked();
    const auto yLocked = ySlider.isParameterLocked();
    const auto xName = xLabel.isNotEmpty() ? xLabel : juce::String ("X");
    const auto yName = yLabel.isNotEmpty() ? yLabel : juce::String ("Y");

    const auto addCommon = [&]
    {
        // Randomize and Lock All grey out only when both axes are locked; Unlock All is enabled
        // while either is locked. The per-axis lock items are always enabled and ticked when
        // locked.
        menu->addItem (randomizeItem, "Randomize", !(xLocked && yLocked));
        menu->addItem (lockAllItem, "Lock All", !(xLocked && yLocked));
        menu->addItem (unlockAllItem, "Unlock All", xLocked || yLocked);
        menu->addSeparator();
        menu->addItem (lockXItem, "Lock " + xName, true, xLocked);
        menu->addItem (lockYItem, "Lock " + yName, true, yLocked);
        menu->addItem (knobsPanelItem, "Knobs Panel");
    };

    const auto addClearing = [&]
    {
        auto all = lastXSources;
        for (const auto& id : lastYSources)
            if (!listHas (all, id))
                all.push_back (id);
        // With no connection on either axis the clearing section is left out entirely, separator
        // included.
        if (all.empty())
            return;

        menu->addSeparator();
        menu->addItem (clearAllItem, "Clear All Modulations (" + juce::String (total) + " total)");
        // Per-axis clear items appear only when both axes have connections; with one axis
        // modulated, Clear All already covers it.
        if (!lastXSources.empty() && !lastYSources.empty())
        {
            menu->addItem (clearAllXItem, "Clear All For X (" + juce::String ((int) lastXSources.size()) + ")");
            menu->addItem (clearAllYItem, "Clear All For Y (" + juce::String ((int) lastYSources.size()) + ")");
        }

        // One connection needs no submenu, but one source on both axes does: all.size() is 1 and
        // total is 2. Since total is never below all.size(), the total test alone decides.
        if (all.size() >= 2 || total >= 2)
        {
            auto submenu = std::make_unique<CustomPopupMenu>();
            // Ids run consecutively from firstSourceItem, X before Y for each source: X = {A, B}
            // and Y = {B} give A -> X, B -> X and B -> Y at offsets 0, 1 and 2.
            int id = firstSourceItem;
            for (const auto& source : all)
            {
                if (listHas (lastXSources, source))
                    submenu->addItem (
                        id++, sourceName (source) + " -> X (" + amountText (amountOf (xParameterId, source)) + ")");
                if (listHas (lastYSources, source))
                    submenu->addItem (
                        id++, sourceName (source) + " -> Y (" + amountText (amountOf (yParameterId, source)) + ")");
            }
            menu->addSubMenu ("Clear Modulation From...", submenu.release());
        }
    };

    // With a source selected, its own items lead and clearing comes before the common items;
    // without one, the common items come first.
    if (const auto selected = getSelectedSource(); selected.isNotEmpty())
    {
        const auto name = sourceName (selected);
        const auto aX = amountOf (xParameterId, selected);
        const auto aY = amountOf (yParameterId, selected);

        // Added disabled, as a heading for the selected source's items.
        menu->addItem (selectedInfoItem, "Selected: " + name, false);
        menu->addSeparator();
        if (std::abs (aX) > smallestAmount)
            menu->addItem (clearSelectedXItem, "Clear " + name + " -> X (" + amountText (aX) + ")");
        if (std::abs (aY) > smallestAmount)
            menu->addItem (clearSelectedYItem, "Clear " + name + " -> Y (" + amountText (aY) + ")");
        // Shown only when neither axis has a non-negligible amount from the selected source, so
        // that section is never empty.
        if (!(std::abs (aX) > smallestAmount) && !(std::abs (aY) > smallestAmount))
            menu->addItem (noConnectionItem, "No Connection From This Source", false);
        addClearing();
        menu->addSeparator();
        addCommon();
    }
    else
    {
        addCommon();
        addClearing();
    }

    return menu;
}

void XyPad::showPopupMenuCustom()
{
    auto menu = buildPopupMenu();

    // The editor may be rebuilt (a theme change) while the menu is open: the answer then reaches no pad.
    juce::Component::SafePointer<XyPad> safeThis (this);
    // The menu opens at the main mouse position on screen, not at the pad.
    const auto at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    menu.release()->showMenuAsync (this,
                                   { (int) at.x, (int) at.y },
                                   [safeThis] (int result)
                                   {
                                       if (auto* pad = safeThis.getComponent())
                                           pad->handleMenuResult (result);
                                   });
}

void XyPad::handleMenuResult (int result)
{
    // Both locks change before syncLockIcons runs, so the icons update once for the pair.
    const auto setBothLocked = [this] (bool locked)
    {
        xSlider.setParameterLocked (locked);
        ySlider.setParameterLocked (locked);
        syncLockIcons();
    };

    switch (result)
    {
        case randomizeItem:
            xSlider.randomizeParameter();
            ySlider.randomizeParameter();
            break;
        case lockAllItem:
            setBothLocked (true);
            break;
        case unlockAllItem:
            setBothLocked (false);
            break;
        case lockXItem:
            // Toggles from the knob's lock state at the time of the choice, not the state the menu
            // showed.
            xSlider.setParameterLocked (!xSlider.isParameterLocked());
            syncLockIcons();
            break;
        case lockYItem:
            ySlider.setParameterLocked (!ySlider.isParameterLocked());
            syncLockIcons();
            break;
        case knobsPanelItem:
            openKnobsCallOut();
            break;
        case clearAllItem:
            clearAllModulations();
            break;
        case clearAllXItem:
        case clearAllYItem:
        {
            auto* system = getModulationSystem();
            // Sources are read again rather than taken from the snapshot, so only connections that
            // still exist reach the undoable clear; with no system, id or connection nothing
            // changes.
            const auto& id = result == clearAllXItem ? xParameterId : yParameterId;
            const auto sources = connectedSources (id);
            if (system != nullptr && id.isNotEmpty() && !sources.empty())
            {
                system->clearAllConnectionsWithUndo (id, sources, getUndoManager());
                updateModulationDisplay();
                repaint();
            }
            break;
        }
        case clearSelectedXItem:
        case clearSelectedYItem:
            // Uses the selection as it is now; if it was cleared while the menu was open, nothing
            // is cleared.
            if (const auto selected = getSelectedSource(); selected.isNotEmpty())
            {
                if (result == clearSelectedXItem)
                    clearXModulationFromSource (selected);
                else
                    clearYModulationFromSource (selected);
            }
            break;
        default:
            // Results at or above firstSourceItem are submenu entries. Example with X = {A, B} and
            // Y = {B}: firstSourceItem + 2 gives wanted 2; A -> X brings counter to 1, B -> X to
            // 2, and B -> Y matches, so Y is cleared from B. The break leaves the loop after one
            // clear. The count matches only while the current sources list the snapshot's sources
            // in the same order.
            if (result >= firstSourceItem)
            {
                const auto wanted = result - firstSourceItem;
                int counter = 0;
                for (const auto& source : getAllCurrentModulationSources())
                {
                    if (listHas (lastXSources, source))
                    {
                        if (counter == wanted)
                        {
                            clearXModulationFromSource (source);
                            break;
                        }
                        ++counter;
                    }
                    if (listHas (lastYSources, source))
                    {
                        if (counter == wanted)
                        {
                            clearYModulationFromSource (source);
                            break;
                        }
                        ++counter;
                    }
                }
            }
            break;
    }

    // Reset after every result, including a dismissed menu.
    menuOpen = false;
}

// ---- Clearing ----------------------------------------------------------------------------------------------------

void XyPad::clearAllModulations()
{
    auto* system = getModulationSystem();
    if (system == nullptr)
        return;

    const auto xSources = getCurrentXModulationSources();
    const auto ySources = getCurrentYModulationSources();
    // Connections on both axes are collected before anything is cleared and go to one bulk action
    // under one undo transaction.
    std::vector<ModulationConnectionState> entries;
    ModulationBulkClearAction::collectConnections (*system, xParameterId, xSources, entries);
    ModulationBulkClearAction::collectConnections (*system, yParameterId, ySources, entries);
    // With nothing collected there is no transaction and no repaint.
    if (entries.empty())
        return;

    if (auto* undo = getUndoManager())
    {
        undo->beginNewTransaction (ModulationBulkClearAction::xyTransactionName);
        undo->perform (new ModulationBulkClearAction (system, ModulationBulkClearAction::xyPadLabel, entries));
    }
    else
    {
        // Without an undo manager the amounts are zeroed directly for every voice, with no way to
        // undo.
        for (const auto& source : xSources)
            system->setConnectionAmountAllVoicesInternal (xParameterId, source, 0.0f);
        for (const auto& source : ySources)
            system->setConnectionAmountAllVoicesInternal (yParameterId, source, 0.0f);
    }

    updateModulationDisplay();
    repaint();
}

void XyPad::clearXModulationFromSource (const juce::String& sourceId)
{
    auto* system = getModulationSystem();
    if (system == nullptr || xParameterId.isEmpty())
        return;

    // Sets this source's X amount to 0 as an undoable step whose transaction name comes from the
    // source id.
    system->setConnectionAmountWithUndo (
        xParameterId, sourceId, 0.0f, getUndoManager(), ModulationAmountAction::clearTransactionName (sourceId));
    updateModulationDisplay();
    repaint();
}

void XyPad::clearYModulationFromSource (const juce::String& sourceId)
{
    auto* system = getModulationSystem();
    if (system == nullptr || yParameterId.isEmpty())
        return;

    // Same as the X case, on the Y parameter id.
    system->setConnectionAmountWithUndo (
        yParameterId, sourceId, 0.0f, getUndoManager(), ModulationAmountAction::clearTransactionName (sourceId));
    updateModulationDisplay();
    repaint();
}

// ---- Value bubbles -----------------------------------------------------------------------------------------------

juce::String XyPad::bubbleText (MyRotarySlider& knob, const juce::String& axisName, size_t numSources) const
{
    // Example without a lockable parameter: value 0.5, suffix "Hz" and one source give "X: 0.500
    // Hz (1 mod)"; three sources give "(3 mods)", and none adds nothing.
    const auto& s = knob.slider;
    const auto value = s.getValue();

    juce::String text;
    // With a lockable parameter the text comes from the parameter, fed the slider value mapped by
    // plainProportion, with 1024 as the length limit.
    if (auto* parameter = knob.getLockableParameter())
        text = parameter->getText ((float) s.plainProportion (value), 1024);
    else
        text = juce::String (value, 3);

    if (s.getTextValueSuffix().isNotEmpty())
        text << " " << s.getTextValueSuffix();

    if (numSources > 0)
        text << " (" << (int) numSources << " mod" << (numSources == 1 ? ")" : "s)");

    return axisName + ": " + text;
}

void XyPad::updateCustomTooltips()
{
    // Skipped while either bubble is missing or the bubbles are hidden.
    if (xBubble == nullptr || yBubble == nullptr || !bubblesShown)
        return;

    xBubble->setText (bubbleText (xSlider, xLabel.isNotEmpty() ? xLabel : "X", getCurrentXModulationSources().size()));
    yBubble->setText (bubbleText (ySlider, yLabel.isNotEmpty() ? yLabel : "Y", getCurrentYModulationSources().size()));

    const auto area = padArea.toNearestInt();
    // The text is updated even for a pad with no area, but placement needs at least one pixel each
    // way.
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    // Both bubbles aim at the whole pad in screen coordinates: X above it, Y to its right.
    const auto target = localAreaToGlobal (area);
    xBubble->targetArea = target;
    xBubble->placement = juce::BubbleComponent::above;
    yBubble->targetArea = target;
    yBubble->placement = juce::BubbleComponent::right;

    for (auto* bubble : { xBubble.get(), yBubble.get() })
    {
        bubble->updatePosition();
        bubble->setVisible (true);
    }
}

// ---- Knobs call-out ----------------------------------------------------------------------------------------------

XyPad::XyPadCallOut::XyPadCallOut (XyPad& owningPad)
    : xKnob (&owningPad.xSlider)
    , yKnob (&owningPad.ySlider)
    , pad (&owningPad)
{
    // The pad's two knobs are moved into the call-out with their value popups off; the pad gets
    // them back in the destructor.
    setInterceptsMouseClicks (true, true);

    for (auto* knob : { xKnob.getComponent(), yKnob.getComponent() })
    {
        knob->setValuePopupEnabled (false);
        knob->setVisible (true);
        addAndMakeVisible (knob);
    }

    // Lock states are cached so timerCallback can spot changes.
    xLockedCache = xKnob->isParameterLocked();
    yLockedCache = yKnob->isParameterLocked();
    startTimer (callOutTimerMs);
}

XyPad::XyPadCallOut::~XyPadCallOut()
{
    // The timer stops first so no callback runs while the knobs are handed back.
    stopTimer();
    // The knobs belong to the pad: hand them back, hidden and parentless.
    for (auto* knob : { xKnob.getComponent(), yKnob.getComponent() })
        if (knob != nullptr)
        {
            removeChildComponent (knob);
            knob->setVisible (false);
        }
}

void XyPad::XyPadCallOut::resized()
{
    // Nothing to lay out once the X knob has gone.
    if (xKnob == nullptr)
        return;

    auto area = getLocalBounds();
    // Trims up to 7 pixels top and bottom, clamped for short boxes; the rest splits in halves with
    // X on the left. Example: 200 × 100 leaves 200 × 86, a 100 × 86 cell per knob.
    area.removeFromBottom (juce::jmin (7, area.getHeight()));
    area.removeFromTop (juce::jmin (7, area.getHeight()));
    const auto left = area.removeFromLeft (area.getWidth() / 2);

    xKnob->setBounds (xKnob->boundsForCell (left));
    if (yKnob != nullptr)
        yKnob->setBounds (yKnob->boundsForCell (area));
}

void XyPad::XyPadCallOut::timerCallback()
{
    // Lock states are polled, and the pad repaints only when one differs from its cache.
    bool changed = false;

    if (xKnob != nullptr)
        if (const auto locked = xKnob->isParameterLocked(); locked != xLockedCache)
        {
            xLockedCache = locked;
            changed = true;
        }

    if (yKnob != nullptr)
        if (const auto locked = yKnob->isParameterLocked(); locked != yLockedCache)
        {
            yLockedCache = locked;
            changed = true;
        }

    if (changed && pad != nullptr)
        pad->repaint();
}

juce::Rectangle<int> XyPad::getCallOutTargetArea() const
{
    const auto origin = localPointToGlobal (juce::Point<int>());
    // Example: a 300 × 200 pad area at (10, 10), with the pad's origin at (500, 300) on screen,
    // gives (510, 310, 300, 24), since 0.2 × 200 − 16 = 24.
    const auto pad = padArea.toNearestInt();
    // Pads lower than 80 pixels would give a negative height; the box needs at least one pixel to point at.
    const auto height = juce::jmax (1, (int) (0.2f * (float) pad.getHeight() - 16.0f));
    return { origin.x + pad.getX(), origin.y + pad.getY(), juce::jmax (1, pad.getWidth()), height };
}

void XyPad::openKnobsCallOut()
{
    // One call-out at a time: a request while one is open does nothing.
    if (callOut != nullptr)
        return;

    auto content = std::make_unique<XyPadCallOut> (*this);
    // The content is 80% of the pad area's width and 60% of its height; callOut keeps a plain
    // pointer after ownership moves to the box.
    content->setSize ((int) (0.8f * padArea.getWidth()), (int) (0.6f * padArea.getHeight()));
    callOut = content.get();

    const auto target = getCallOutTargetArea();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), target, nullptr);
    box.setLookAndFeel (&getLookAndFeel());
    // No arrow; the box is placed again within the user area of the display containing the target,
    // when there is one.
    box.setArrowSize (0.0f);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target))
        box.updatePosition (target, display->userArea);
}
