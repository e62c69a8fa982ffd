/*
 * Draws one selector button and handles its right-click menu. paintButton fills the body and
 * outline from currentColour, writes the name in the top 40% of the height, then paintScope draws
 * the focused voice's recent output below it. updateFromSourceInfo resets the base and current
 * colours; updateButtonAppearance then sets the alpha from the mute and dimmed state, and painting
 * turns everything grey while the source is muted. A timer tick repaints only when the scope's
 * buffer, write count or mute state changed. A right click snapshots the menu's contents, shows
 * the menu asynchronously, and handleMenuResult applies the chosen item before notifying the UI
 * manager's listeners.
 */
#include "gui/editor/ModulationSelectorButton.h"

#include <cmath>

namespace
{
constexpr float cornerSize = 4.0f;
constexpr float scopeCornerSize = 2.0f;
constexpr int scopeInset = 4;
constexpr int minimumScopeHeight = 20;
// paintScope draws a dot every count / 50 values, at least every value. For example, 200 values
// give a dot on every 4th value.
constexpr int dotsPerTrace = 50;

// A value below -1, or not a number, sits at the bottom of the scope.
float clampToScope (float value) { return value >= -1.0f ? juce::jmin (value, 1.0f) : -1.0f; }

// Only positive amounts get a plus sign; negative amounts carry their own minus, and zero gets no
// sign.
juce::String amountText (float amount) { return (amount > 0.0f ? "+" : "") + juce::String (amount, 3); }
} // namespace

ModulationSelectorButton::ModulationSelectorButton (const juce::String& sourceOutputId,
                                                    SharedDataObject* sharedDataObject)
    : sourceId (sourceOutputId)
    , sharedData (sharedDataObject)
{
    // Clicking flips the toggle state that painting reads as "selected". The row's onClick then
    // sets it again from the UI manager's selection, without notification.
    setClickingTogglesState (true);
}

ModulationSelectorButton::~ModulationSelectorButton() { hoverListeners.clear(); }

ModulationUIManager* ModulationSelectorButton::uiManager() const noexcept
{
    return sharedData != nullptr ? sharedData->uiManager.get() : nullptr;
}

ModulationSystem* ModulationSelectorButton::modulationSystem() const noexcept
{
    auto* manager = uiManager();
    return manager != nullptr ? manager->getModulationSystem() : nullptr;
}

// Looks the voice-0 id up in the system's source table. Returns null when there is no system or
// the id is unknown.
const ModulationSystem::SourceInfo* ModulationSelectorButton::sourceInfo() const
{
    auto* system = modulationSystem();
    if (system == nullptr)
        return nullptr;

    const auto& infos = system->getSourceInfos();
    const auto found = infos.find (sourceId);
    return found != infos.end() ? &found->second : nullptr;
}

bool ModulationSelectorButton::isSourceMuted() const
{
    auto* system = modulationSystem();
    return system != nullptr && system->isSourceMuted (sourceId);
}

// ---- Appearance -----------------------------------------------------------------------------------------------------

void ModulationSelectorButton::updateFromSourceInfo()
{
    auto* manager = uiManager();
    if (manager == nullptr)
        return;

    const auto name = manager->getSourceName (sourceId);
    const auto* info = sourceInfo();
    // An output the system does not list is drawn grey.
    const auto colour = info != nullptr ? info->colour : juce::Colours::grey;

    if (getButtonText() != name)
        setButtonText (name);

    // Both colours are reset to full strength here, so the mute and dimmed alpha only returns once
    // updateButtonAppearance runs. The row's change callback calls it right after.
    baseColour = colour;
    currentColour = colour;
    repaint();
}

void ModulationSelectorButton::updateButtonAppearance()
{
    // Mute wins over dimming: mutedAlpha (0x4c) is below dimmedAlpha (0x66), and an undimmed,
    // unmuted button is fully opaque.
    if (isSourceMuted())
        currentColour = baseColour.withAlpha (mutedAlpha);
    else
        currentColour = baseColour.withAlpha (dimmed ? dimmedAlpha : static_cast<juce::uint8> (0xff));

    repaint();
}

void ModulationSelectorButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    const bool selected = getToggleState();

    auto body = currentColour;
    auto outline = currentColour;
    // A muted source keeps the alpha of currentColour but loses its hue, in both the body and the
    // outline.
    if (isSourceMuted())
    {
        outline = juce::Colours::grey;
        body = juce::Colours::grey.withAlpha (body.getAlpha());
    }

    // Only the selected button fills its body at the current alpha; the others are filled at
    // mutedAlpha, so the selection stands out.
    g.setColour (selected ? body : body.withAlpha (mutedAlpha));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (outline.brighter (0.3f).withAlpha (body.getAlpha()));
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);

    // The name takes 40% of the height, e.g. 20 px of a 50 px button; the scope uses what is left
    // below it.
    const auto nameHeight = juce::jmin (height, static_cast<int> (static_cast<float> (height) * 0.4f));
    // On a selected button the text sits on a solid body, so it takes the body's contrasting
    // colour.
    g.setColour (selected ? body.contrasting (1.0f) : body);
    g.setFont (juce::Font (14.0f));
    g.drawText (getButtonText(), 0, 0, width, nameHeight, juce::Justification::centred, true);

    paintScope (g, nameHeight);
}

bool ModulationSelectorButton::hasScope() const
{
    auto* manager = uiManager();
    if (manager == nullptr || manager->getModulationSystem() == nullptr || manager->getSharedData() == nullptr)
        return false;

    const auto nameHeight = juce::jmin (getHeight(), static_cast<int> (static_cast<float> (getHeight()) * 0.4f));
    // Needs a live buffer and at least 20 px below the name strip after an 8 px margin. A 50 px
    // button leaves 50 - 20 - 8 = 22 px and shows a scope; a 45 px one leaves 45 - 18 - 8 = 19 px
    // and does not.
    return getHeight() - nameHeight - 8 >= minimumScopeHeight && scopeBuffer() != nullptr;
}

CircularBuffer<float>* ModulationSelectorButton::scopeBuffer() const
{
    const auto* info = sourceInfo();
    if (info == nullptr || sharedData == nullptr)
        return nullptr;

    // The focused voice is clamped into 0..numVoices-1, so a stored value outside that range still
    // selects an existing buffer.
    const auto voice = juce::jlimit (0, SharedDataObject::numVoices - 1, sharedData->focusedVoice.load());
    return sharedData->getModulatorDisplay (info->baseId, info->outputIndex, voice);
}

void ModulationSelectorButton::paintScope (juce::Graphics& g, int nameHeight) const
{
    if (!hasScope())
        return;

    auto* buffer = scopeBuffer();
    const auto width = getWidth();
    const auto top = static_cast<float> (nameHeight);
    const auto displayHeight = getHeight() - nameHeight - 8;
    // The scope is inset 4 px on both sides; if the button is narrower than 8 px, the background
    // width is clamped to zero.
    const auto innerWidth = static_cast<float> (width - 2 * scopeInset);
    const auto left = static_cast<float> (scopeInset);

    g.setColour (juce::Colours::black.withAlpha (mutedAlpha));
    g.fillRoundedRectangle (
        left, top, juce::jmax (0.0f, innerWidth), static_cast<float> (displayHeight), scopeCornerSize);

    juce::Colour trace;
    // Muted sources trace in grey and unselected ones at alpha 0xb2. The selected one traces
    // brighter at the button's own alpha.
    if (isSourceMuted())
        trace = juce::Colours::grey.withAlpha (static_cast<juce::uint8> (0xb2));
    else if (getToggleState())
        trace = currentColour.brighter (0.5f).withAlpha (currentColour.getAlpha());
    else
        trace = currentColour.withAlpha (static_cast<juce::uint8> (0xb2));

    // The zero line is drawn even when there is no history yet; with fewer than two values,
    // nothing else is drawn.
    const auto centreY = top + std::floor (static_cast<float> (displayHeight) / 2.0f);
    if (innerWidth > 0.0f)
    {
        g.setColour (trace.withAlpha (mutedAlpha));
        g.fillRect (juce::Rectangle<float> (left, std::trunc (centreY), innerWidth, 1.0f));
    }

    const auto count = buffer->size();
    if (count < 2)
        return;

    const auto bottom = top + static_cast<float> (displayHeight);
    const auto halfHeight = static_cast<float> (displayHeight) / 2.0f;
    // Index 0 lands on the left edge and count - 1 on the right. A value of -1 lands at the bottom
    // and +1 at the top. With top 20 and height 22, the bottom is 42, so 0.5 gives y = 42 - 11 x
    // 1.5 = 25.5.
    const auto pointAt = [&] (int i)
    {
        const auto value = clampToScope (buffer->getHistoryValue (i));
        return juce::Point<float> (left + innerWidth * static_cast<float> (i) / static_cast<float> (count - 1),
                                   bottom - halfHeight * (value + 1.0f));
    };

    juce::Path area, line;
    // The filled area starts and ends on the zero line, so it shades the region between the trace
    // and zero rather than down to the bottom.
    area.startNewSubPath (left, centreY);
    const auto dotStep = juce::jmax (1, count / dotsPerTrace);
    std::vector<juce::Point<float>> dots;
    dots.reserve (static_cast<size_t> (count / dotStep + 1));

    for (int i = 0; i < count; ++i)
    {
        const auto point = pointAt (i);
        area.lineTo (point);
        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
        if (i % dotStep == 0)
            dots.push_back (point);
    }

    area.lineTo (left + innerWidth, centreY);
    area.closeSubPath();

    g.setColour (trace.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillPath (area);

    g.setColour (trace);
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    for (const auto& dot : dots)
        g.fillEllipse (dot.x - 1.0f, dot.y - 1.0f, 2.0f, 2.0f);
}

ModulationSelectorButton::ScopeState ModulationSelectorButton::currentScopeState() const
{
    // No scope gives the empty state, so the tick also sees the scope appear or vanish as a
    // change.
    if (!hasScope())
        return {};
    const auto* buffer = scopeBuffer();
    return { buffer, buffer->getTotalWritten(), isSourceMuted() };
}

void ModulationSelectorButton::onTimerTick()
{
    if (!isOnScreen (*this))
        return;

    const auto state = currentScopeState();
    // Repaints only when new values were written, the buffer changed (another focused voice) or
    // the mute state flipped.
    if (state == shownScope)
        return;
    shownScope = state;
    repaint();
}

// ---- Mouse ----------------------------------------------------------------------------------------------------------

void ModulationSelectorButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::TextButton::mouseEnter (event);
    // The base class runs first so the button's own hover state is current before the listeners
    // react.
    hoverListeners.call ([this] (HoverListener& listener) { listener.selectorButtonEntered (this); });
}

void ModulationSelectorButton::mouseExit (const juce::MouseEvent& event)
{
    juce::TextButton::mouseExit (event);
    hoverListeners.call ([this] (HoverListener& listener) { listener.selectorButtonExited (this); });
}

void ModulationSelectorButton::mouseDown (const juce::MouseEvent& event)
{
    // A right press never reaches the base class, so it opens the menu without pressing or
    // toggling the button.
    if (event.mods.isRightButtonDown())
        showClearConnectionsMenu();
    else
        juce::TextButton::mouseDown (event);
}

// ---- Right-click menu -----------------------------------------------------------------------------------------------

ModulationSelectorButton::ClearMenu ModulationSelectorButton::buildClearConnectionsMenu() const
{
    ClearMenu shown;
    auto* manager = uiManager();
    if (manager == nullptr)
        return shown;

    shown.name = manager->getSourceName (sourceId);

    // The count comes from the voice-0 matrix snapshot, matching the resolved source index. It
    // labels and enables "Clear All"; the submenu uses the system's own connection list.
    int count = 0;
    if (auto* system = modulationSystem())
    {
        const auto [matrix, sourceIndex] = system->resolveVoice0Source (sourceId);
        if (matrix != nullptr && sourceIndex >= 0)
            for (const auto& connection : matrix->copyConnectionSnapshot())
                if (connection.sourceIndex == sourceIndex)
                    ++count;

        shown.connections = system->getConnectionsFromSource (sourceId);
        shown.muted = system->isSourceMuted (sourceId);
    }

    const bool hasConnections = count > 0;
    auto clearAllText = "Clear All Connections from " + shown.name;
    if (hasConnections)
        clearAllText << " (" << count << ")";
    shown.menu.addItem (clearAllItem, clearAllText, hasConnections);

    // The per-connection submenu appears only for two or more connections; a single one is covered
    // by "Clear All". Item ids are connectionItemBase + index.
    if (hasConnections && shown.connections.size() >= 2)
    {
        juce::PopupMenu single;
        for (size_t i = 0; i < shown.connections.size(); ++i)
        {
            const auto& connection = shown.connections[i];
            single.addItem (connectionItemBase + static_cast<int> (i),
                            connection.displayName + " (" + amountText (connection.amount) + ")");
        }
        shown.menu.addSubMenu ("Clear Connection To...", single);
    }

    shown.menu.addSeparator();
    shown.menu.addItem (muteItem, (shown.muted ? "Unmute " : "Mute ") + shown.name);
    return shown;
}

void ModulationSelectorButton::showClearConnectionsMenu()
{
    if (uiManager() == nullptr)
        return;

    auto shown = buildClearConnectionsMenu();
    const auto mouse = juce::Desktop::getMousePosition();
    // The menu opens at a 1 x 1 screen rectangle under the mouse.
    shown.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
                                  juce::Rectangle<int> (mouse.x, mouse.y, 1, 1)),
                              makeMenuCallback (this, shown));
}

std::function<void (int)> ModulationSelectorButton::makeMenuCallback (ModulationSelectorButton* button,
                                                                      const ClearMenu& shown)
{
    // Name, mute state and connections are copied into the callback; the PopupMenu is not, so the
    // rebuilt ClearMenu carries an empty menu.
    return [safeButton = juce::Component::SafePointer<ModulationSelectorButton> (button),
            name = shown.name,
            muted = shown.muted,
            connections = shown.connections] (int result)
    {
        if (auto* self = safeButton.getComponent())
            self->handleMenuResult (result, { {}, name, muted, connections });
    };
}

void ModulationSelectorButton::handleMenuResult (int result, const ClearMenu& shown)
{
    auto* manager = uiManager();
    auto* system = modulationSystem();
    if (manager == nullptr || system == nullptr)
        return;

    auto* undoManager = sharedData->undoManager;
    // For example, result 102 gives index 2. Results 1 and 3 give negative indices, so they cannot
    // hit the single-connection branch.
    const auto single = result - connectionItemBase;

    if (result == clearAllItem)
        ModulationSourceClearAction::clearAllFromSource (system, undoManager, sourceId);
    else if (result == muteItem)
        system->setSourceMuted (sourceId, !shown.muted);
    else if (single >= 0 && single < static_cast<int> (shown.connections.size()))
        system->setConnectionAmountWithUndo (shown.connections[static_cast<size_t> (single)].parameterId,
                                             sourceId,
                                             0.0f,
                                             undoManager,
                                             "Clear Modulation: " + sourceId);
    else
        return;

    // Tells the UI manager's listeners, such as the row and the overlay, that sources or
    // connections changed.
    manager->sendChangeMessage();
    startTimer (StaggeredTimer::intervalMs);
}
