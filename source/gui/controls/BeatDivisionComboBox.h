#pragma once

#include "gui/controls/MyComboBox.h"
#include "parameters/TempoSyncManager.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <functional>

// The chooser of a tempo-synced modulator's beat division. It looks like the other combo boxes but paints
// a short label ("1/4", "1/6T") and opens a grouped menu with long labels: the straight divisions at the
// top and one submenu per tuplet family. It writes the choice straight into its parameter and follows the
// parameter through a tree listener, so it needs no combo-box attachment.
//
// The parameter may change on any thread (host automation arrives on the audio or automation thread):
// the division shown is an atomic, and what a change does to the component happens on the message thread.
class BeatDivisionComboBox : public MyComboBox, public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Division
    {
        const char* shortLabel;
        int menuItemID;
        const char* menuLabel;
    };

    static constexpr int numDivisions = TempoSyncManager::numBeatDivisions;
    static constexpr int fallbackDivision = TempoSyncManager::Div1_4;
    static const std::array<Division, numDivisions> divisions;

    BeatDivisionComboBox();
    ~BeatDivisionComboBox() override;

    // Follows the parameter from now on; first stops following the one bound before. The box shows the
    // parameter's value at once, so a box built while the parameter is away from its default shows it.
    void setParameterBinding (juce::AudioProcessorValueTreeState* tree, const juce::String& parameterID);

    int getCurrentDivision() const noexcept { return currentDivision.load (std::memory_order_relaxed); }
    // Sets the division shown without touching the parameter; an index outside the table shows "1/4".
    void setCurrentDivision (int index);

    // The grouped menu, with the current division ticked.
    juce::PopupMenu buildDivisionMenu() const;
    // What the menu's answer does: 0 nothing; an item ID sets the parameter and the division shown.
    void handleMenuResult (int menuItemID);

    static int indexForMenuItem (int menuItemID) noexcept;
    static juce::String shortLabelFor (int index);

    void showPopup() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (TempoSyncManager::BeatDivision)> onDivisionChanged;

private:
    // Carries a change that arrived on another thread over to the message thread. (juce::ComboBox keeps
    // its own juce::AsyncUpdater base for itself.)
    class DisplayUpdater : public juce::AsyncUpdater
    {
    public:
        explicit DisplayUpdater (BeatDivisionComboBox& boxToUpdate)
            : box (boxToUpdate)
        {
        }
        void handleAsyncUpdate() override { box.showDivisionChanged(); }

    private:
        BeatDivisionComboBox& box;
    };

    void detachFromTree();
    void showDivisionChanged();

    std::atomic<int> currentDivision { fallbackDivision };
    juce::AudioProcessorValueTreeState* tree = nullptr;
    DisplayUpdater displayUpdater { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatDivisionComboBox)
};
