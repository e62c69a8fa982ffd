#pragma once

#include "gui/editor/EditorContext.h"
#include "gui/panels/StaggeredTimer.h"

#include <JuceHeader.h>

#include <vector>

// One modulation source output in the selector strip: its colour, its name and a small live scope of
// the output for the voice that last started a note. A click makes it the source for connection
// editing (the row owns that step, see ModulationSelectorRow); a right click offers to clear its
// connections, all or one, and to mute or unmute it. Hovering tells the hover listeners (the
// connection overlay) which source to emphasise. Message thread only.
class ModulationSelectorButton : public juce::TextButton, public StaggeredTimer
{
public:
    class HoverListener
    {
    public:
        HoverListener() = default;
        virtual ~HoverListener() = default;

        virtual void selectorButtonEntered (ModulationSelectorButton* button) = 0;
        virtual void selectorButtonExited (ModulationSelectorButton* button) = 0;
    };

    // What the right-click menu showed when it opened; its callback acts on this copy, so a
    // connection made or removed meanwhile cannot shift the meaning of an item.
    struct ClearMenu
    {
        juce::PopupMenu menu;
        juce::String name;
        bool muted = false;
        std::vector<ModulationSystem::ConnectionInfo> connections;
    };

    // The menu's item ids; the single-connection items are connectionItemBase + their index.
    enum MenuItem
    {
        clearAllItem = 1,
        muteItem = 3,
        connectionItemBase = 100
    };

    ModulationSelectorButton (const juce::String& sourceOutputId, SharedDataObject* sharedDataObject);
    ~ModulationSelectorButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void onTimerTick() override;

    // Name and colour from the modulation system ("Unknown" and grey for an output it does not know).
    void updateFromSourceInfo();
    // currentColour from baseColour, the mute state and `dimmed`.
    void updateButtonAppearance();
    // Opens the right-click menu at the mouse.
    void showClearConnectionsMenu();

    ClearMenu buildClearConnectionsMenu() const;
    // The menu's callback: it holds the button through a SafePointer and does nothing once the button
    // is gone (a theme change rebuilds the whole editor while a menu may be open).
    static std::function<void (int)> makeMenuCallback (ModulationSelectorButton* button, const ClearMenu& shown);
    void handleMenuResult (int result, const ClearMenu& shown);

    bool isSourceMuted() const;
    bool hasScope() const;

    // The voice-0 source output id ("MLFO1@0#0").
    const juce::String sourceId;
    SharedDataObject* const sharedData;
    // The colour every drawing starts from, and the output's own colour.
    juce::Colour currentColour = juce::Colours::grey;
    juce::Colour baseColour = juce::Colours::grey;
    // Another source is selected.
    bool dimmed = false;
    juce::ListenerList<HoverListener> hoverListeners;

    static constexpr juce::uint8 mutedAlpha = 0x4c;
    static constexpr juce::uint8 dimmedAlpha = 0x66;

private:
    ModulationUIManager* uiManager() const noexcept;
    ModulationSystem* modulationSystem() const noexcept;
    const ModulationSystem::SourceInfo* sourceInfo() const;
    CircularBuffer<float>* scopeBuffer() const;
    void paintScope (juce::Graphics& g, int nameHeight) const;

    // What the scope last showed: a tick with no new values and the same source repaints nothing.
    struct ScopeState
    {
        const CircularBuffer<float>* buffer = nullptr;
        std::uint64_t written = 0;
        bool muted = false;

        bool operator== (const ScopeState&) const = default;
    };
    ScopeState currentScopeState() const;
    ScopeState shownScope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSelectorButton)
};
