#pragma once

#include "gui/controls/ControlInterfaces.h"
#include "gui/controls/LockIcon.h"
#include "gui/controls/MultilineLabel.h"
#include "services/platform/PointerPassesThrough.h"

#include <JuceHeader.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CustomPopupMenu;
class LockableFloatParameter;
struct SharedDataObject;
class ModulationSystem;
class ModulationUIManager;

// The value bubble of a knob: a small desktop window with a speech-bubble body pointing at the knob.
class CustomSliderPopup : public juce::Component
{
public:
    CustomSliderPopup();

    void paint (juce::Graphics& g) override;

    juce::String bubbleText;
    juce::Font font { 13.0f };
    juce::Rectangle<int> targetArea;
    int bubblePlacement = 1; // 1 above the knob, 2 below
    float bubbleWidth = 80.0f;
    float bubbleHeight = 24.0f;
    float arrowHeight = 8.0f;
    float knobGap = 5.0f;
    // A press on the bubble is meant for the control it covers: the owner tells how to hide the bubble.
    platform::PointerPassesThrough pointerPassesThrough { *this };

private:
    juce::DropShadowEffect shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSliderPopup)
};

// The knob of the module panels: a caption below a round knob that carries the value track or the
// ring of the modulation source selected for editing. Dragging the body edits the value, dragging the
// ring edits the selected source's connection amount on every voice.
class MyRotarySlider : public juce::Component, public Extender, public IParameterControl, public IModulationVisualizable
{
public:
    class CustomGlowSlider : public juce::Slider, public juce::ChangeListener, public juce::Timer
    {
    public:
        // Pixels of vertical travel for the whole knob travel, by drag mode (Control adds 1, Shift 2).
        static constexpr std::array<double, 4> dragDivisors { 250.0, 2500.0, 25000.0, 250000.0 };
        static constexpr int timerIntervalMs = 33;
        static constexpr double wheelGroupingMs = 500.0;
        static constexpr float smallestAmount = 0.0001f;

        // Menu item ids.
        enum MenuIds
        {
            randomizeItem = 1,
            lockItem = 2,
            clearAllItem = 3,
            clearSelectedItem = 10,
            selectedInfoItem = 99,
            firstSourceItem = 100
        };

        struct Detent
        {
            double value;
            double position;
            double travelShare;
        };

        // Draws the value track or the modulation ring over the knob square.
        class MyRotarySliderFilledTracks : public juce::Component
        {
        public:
            void paint (juce::Graphics& g) override;
            void resized() override;

            float startAngle = 0.0f, endAngle = 0.0f;
            float diameter = 0.0f;
            float valuePosition = 0.0f, defaultPosition = 0.0f;
            juce::Point<float> centre;
            bool showModulationRing = false;
            juce::Colour overlayRingColour { juce::Colours::transparentWhite };
            float rangeStartPosition = 0.0f, rangeEndPosition = 0.0f;
            // Where the last paint drew the modulated-value tick (none when it drew none).
            std::optional<float> paintedGhostPosition;
        };

        explicit CustomGlowSlider (MyRotarySlider& ownerKnob);
        ~CustomGlowSlider() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        void resized() override {}
        void valueChanged() override;
        juce::String getTextFromValue (double value) override;
        double proportionOfLengthToValue (double proportion) override;
        double valueToProportionOfLength (double value) override;
        void timerCallback() override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        void AddDetentPoint (float value, bool isDefault, double travelShare);
        double GetNormalizedValueWithDetents (double value) const;
        std::vector<juce::String> getCurrentModulationSources() const;

        void updateModulationDisplay();
        std::pair<float, float> calculateModulationRange (const juce::String& sourceID) const;
        bool isHoveringRing() const;
        void startModulationDrag (const juce::Point<float>& position);
        void showCustomPopup();
        void hideCustomPopup();
        void updateCustomPopup();

        void showPopupMenuCustom();
        // The menu as showPopupMenuCustom opens it; also fills menuSources.
        std::unique_ptr<CustomPopupMenu> buildPopupMenu();
        void handleMenuResult (int result);
        void Randomize();
        void clearModulationFromSource (const juce::String& sourceID);
        void clearAllModulations();

        void setSharedData (SharedDataObject* data);
        bool isModulated() const;
        // The 0..1 track position of the value the focused voice last rendered, while modulated.
        std::optional<float> ghostTickPosition();
        // Starts or stops the 33 ms timer: it runs only while visible and either the bubble shows or
        // the parameter is modulated.
        void applyTimerRule();

        static int dragModeFor (const juce::ModifierKeys& mods);
        // The 0..1 position of a value in the range, ignoring detents.
        double plainProportion (double value) const;
        // The value at a 0..1 position of the range, ignoring detents.
        double plainValue (double proportion) const;

        MyRotarySliderFilledTracks filledTracks;
        LockableFloatParameter* lockableParameter = nullptr;
        LockIcon lockIcon;
        float knobDiameter = 0.0f;
        juce::Point<float> knobCentre;
        juce::Rectangle<float> knobBounds;
        float normalisedValue = 0.0f;
        std::vector<Detent> detents;
        double detentTravelTotal = 0.0;
        float defaultDetentPosition = 0.0f;
        juce::ModifierKeys::Flags fineDragModifier = juce::ModifierKeys::ctrlModifier;
        SharedDataObject* sharedData = nullptr;
        juce::String parameterID;
        bool ringShown = false;
        juce::Colour ringColour { juce::Colours::transparentWhite };
        float modulationRangeLow = 0.0f, modulationRangeHigh = 0.0f;
        bool modulationDragActive = false, valueDragActive = false;
        juce::Point<float> lastDragPosition, dragStartPosition;
        double lastWheelTime = 0.0;
        float dragStartProportion = 0.0f;
        int dragMode = 0;
        float modulationAmount = 0.0f, modulationAmountAtDragStart = 0.0f;
        std::unique_ptr<CustomSliderPopup> valuePopup;
        bool popupShowing = false;
        bool valuePopupEnabled = true;
        std::vector<juce::String> menuSources;
        bool menuOpen = false;
        MyRotarySlider* owner = nullptr;
        float randomMin = 0.0f, randomMax = 1.0f;
        bool ringHovered = false;

    private:
        ModulationSystem* getModulationSystem() const;
        ModulationUIManager* getUIManager() const;
        juce::String getSelectedSource() const;
        float bodyRadius() const;
        bool isInRingZone (juce::Point<float> position) const;
        void showRingOff();
        void passRangeToOverlay (const juce::String& sourceID);
        void applyTimerRule (bool modulated);
        void openMenuOnce();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomGlowSlider)
    };

    MyRotarySlider();
    ~MyRotarySlider() override;

    void SetUpAttachment (std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                          const juce::String& parameterID,
                          juce::AudioProcessorValueTreeState& state,
                          juce::UndoManager* undoManager);
    void setSharedData (SharedDataObject* data) { slider.setSharedData (data); }
    void SetLabelFont (const juce::Font& font);
    // Whether the knob shows its value bubble on hover and drag.
    void setValuePopupEnabled (bool enabled);

    void resized() override;

    juce::Component* getComponent() override { return this; }
    juce::String getParameterID() const override { return slider.parameterID; }
    LockableRangeAudioParameter* getLockableParameter() const override;
    double getCurrentValue() const override { return slider.getValue(); }
    void setCurrentValue (double value, juce::NotificationType notification) override
    {
        slider.setValue (value, notification);
    }
    juce::String getValueAsText() const override;
    void randomizeParameter() override { slider.Randomize(); }
    void setParameterLocked (bool locked) override;
    bool isParameterLocked() const override;
    ConnectionSlotSet getConnectionSlotSet() const override;
    juce::Component* getComponentForSlots() const override { return const_cast<MyRotarySlider*> (this); }
    std::vector<juce::Rectangle<float>> getAvoidanceZones() const override;
    void addHighlightListener (HighlightListener* listener) override { highlightListeners.add (listener); }
    void removeHighlightListener (HighlightListener* listener) override { highlightListeners.remove (listener); }
    bool isParameterModulated() const override { return slider.isModulated(); }
    juce::StringArray getActiveModulationSources() const override;
    juce::Colour getModulationDisplayColor() const override { return slider.ringColour; }

    float maximumKnobDiameter = -1.0f;
    MultilineLabel caption;
    CustomGlowSlider slider { *this };
    HighlightListenerList highlightListeners;

private:
    float captionHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyRotarySlider)
};

// The knob of level parameters in decibels: randomising never goes above 0 dB.
class GainSlider : public MyRotarySlider
{
public:
    ~GainSlider() override = default;

    // Call after binding, when the range is known.
    void setRandomizationTo0dBMax();
};
