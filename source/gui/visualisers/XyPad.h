#pragma once

#include "gui/controls/LockIcon.h"
#include "gui/controls/MyRotarySlider.h"
#include "gui/visualisers/CustomXyPadPopup.h"
#include "gui/visualisers/XyPadParameterWrapper.h"

#include <JuceHeader.h>

#include <memory>
#include <utility>
#include <vector>

class CustomPopupMenu;
class ModulationSystem;
class ModulationUIManager;
struct SharedDataObject;

// Other values lay the pad out over the whole component.
enum ePadShape : int
{
    PadShapeSquare = 1,
    PadShapeDisc = 2
};

// A two-parameter control: one thumb on a square pad or a disc stands for the X parameter
// horizontally and the Y parameter vertically. The values live in two hidden knobs bound to the
// parameters (ranges, undo, locks and each knob's own modulation display come from them); the pad only
// maps, sets and listens. While a modulation source is selected, thin bars along the bottom (X) and
// right (Y) edges show and edit that source's connection amount; while either axis is modulated the
// pad shows the modulation spread and a marker that follows the modulated value.
//
// Set-up, in this order: InitSliders, SetPadShape, optionally setAxisLabels / setTitle, setSharedData,
// then make it visible, add it and give it bounds.
class XyPad : public juce::Component, public juce::Slider::Listener, public juce::ChangeListener, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr float barThickness = 10.0f;
    static constexpr float innerMargin = 5.0f;
    static constexpr float barDragStep = 0.005f;
    static constexpr float fineBarDragStep = 0.0005f;
    static constexpr float smallestAmount = 0.0001f;
    static constexpr float thumbDiameter = 10.0f;
    static constexpr int callOutTimerMs = 166;

    // Menu item ids.
    enum MenuIds
    {
        randomizeItem = 1,
        lockAllItem = 2,
        clearAllItem = 3,
        clearAllXItem = 4,
        clearAllYItem = 5,
        lockXItem = 6,
        lockYItem = 7,
        knobsPanelItem = 8,
        unlockAllItem = 9,
        clearSelectedXItem = 10,
        clearSelectedYItem = 11,
        noConnectionItem = 12,
        selectedInfoItem = 99,
        firstSourceItem = 100
    };

    // The two knobs side by side in a call-out box. The box owns it; deleting it hands the knobs back
    // to the pad, parentless. Its timer makes the pad's lock icons follow locks set from the knobs' own
    // menus.
    class XyPadCallOut : public juce::Component, public juce::Timer
    {
    public:
        explicit XyPadCallOut (XyPad& owningPad);
        ~XyPadCallOut() override;

        void resized() override;
        void timerCallback() override;

        juce::Component::SafePointer<MyRotarySlider> xKnob, yKnob;
        juce::Component::SafePointer<XyPad> pad;
        bool xLockedCache = false, yLockedCache = false;
    };

    XyPad();
    ~XyPad() override;

    void InitSliders (const juce::String& xId,
                      const juce::String& yId,
                      juce::AudioProcessorValueTreeState& state,
                      juce::UndoManager* undoManager);
    void setSharedData (SharedDataObject* data);
    void SetPadShape (ePadShape shape, juce::Justification::Flags justificationFlags);
    // The same for flags combined as an int (20 = horizontally centred at the bottom).
    void SetPadShape (ePadShape shape, int justificationFlags)
    {
        SetPadShape (shape, (juce::Justification::Flags) justificationFlags);
    }
    void setAxisLabels (const juce::String& newXLabel, const juce::String& newYLabel);
    void setTitle (const juce::String& newTitle);

    // The value pair at a position and back, through the square or the disc mapping.
    juce::Point<float> parametersToPolarPosition (float xValue, float yValue) const;
    std::pair<float, float> polarPositionToParameters (juce::Point<float> position) const;

    juce::Path getXBarShape() const;
    juce::Path getYBarShape() const;

    void updateModulationDisplay();
    void updateTimerState();

    // Menu, value bubbles and clearing.
    void showPopupMenuCustom();
    // The menu as showPopupMenuCustom opens it; also refreshes lastXSources and lastYSources.
    std::unique_ptr<CustomPopupMenu> buildPopupMenu();
    void handleMenuResult (int result);
    void updateCustomTooltips();
    std::vector<juce::String> getCurrentXModulationSources() const;
    std::vector<juce::String> getCurrentYModulationSources() const;
    std::vector<juce::String> getAllCurrentModulationSources() const;
    void clearXModulationFromSource (const juce::String& sourceId);
    void clearYModulationFromSource (const juce::String& sourceId);
    void clearAllModulations();
    // Opens the "Knobs Panel" call-out; the screen area it points at, for a pad at its current place.
    void openKnobsCallOut();
    juce::Rectangle<int> getCallOutTargetArea() const;
    XyPadCallOut* getCallOut() const { return callOut.getComponent(); }

    // The two axes as parameter controls (the panel lists X, then Y).
    XyPadParameterWrapper& getXAdaptor() noexcept { return xAdaptor; }
    XyPadParameterWrapper& getYAdaptor() noexcept { return yAdaptor; }
    MyRotarySlider& getXSlider() noexcept { return xSlider; }
    MyRotarySlider& getYSlider() noexcept { return ySlider; }

    juce::Rectangle<float> getPadArea() const noexcept { return padArea; }
    juce::Rectangle<float> getInnerArea() const noexcept { return innerArea; }
    juce::Point<float> getThumbPosition() const noexcept { return thumbPosition; }
    juce::Point<float> getModulatedPosition() const noexcept { return modulatedPosition; }
    ePadShape getPadShape() const noexcept { return padShape; }
    bool isModulationBarsActive() const noexcept { return modulationBarsActive; }
    bool isPadModulated() const noexcept { return isModulated; }
    bool isBarDragActive() const noexcept { return modulationDragActive; }
    bool isBarDragOnX() const noexcept { return dragOnX; }
    bool isMenuOpen() const noexcept { return menuOpen; }
    bool areBubblesShown() const noexcept { return bubblesShown; }
    CustomXyPadPopup* getXBubble() const noexcept { return xBubble.get(); }
    CustomXyPadPopup* getYBubble() const noexcept { return yBubble.get(); }
    const LockIcon& getXLockIcon() const noexcept { return xLockIcon; }
    const LockIcon& getYLockIcon() const noexcept { return yLockIcon; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider* slider) override;

private:
    ModulationSystem* getModulationSystem() const;
    ModulationUIManager* getUIManager() const;
    juce::UndoManager* getUndoManager() const;
    juce::String getSelectedSource() const;
    int focusedVoice() const;
    bool anyAxisModulated() const;
    juce::String sourceName (const juce::String& sourceId) const;
    std::vector<juce::String> connectedSources (const juce::String& parameterId) const;
    juce::String bubbleText (MyRotarySlider& knob, const juce::String& axisName, size_t numSources) const;
    void openMenuOnce();
    bool isOnBar (juce::Point<float> position, bool xBar) const;
    juce::Point<float> computeModulatedPosition() const;
    void moveThumbTo (juce::Point<float> position);
    void updatePadAreaHighlight (juce::Point<float> position);
    void syncLockIcons();

    void paintSpread (juce::Graphics& g);
    void paintAxes (juce::Graphics& g);
    void paintBars (juce::Graphics& g);
    void paintTitle (juce::Graphics& g);

    LockIcon xLockIcon, yLockIcon;
    juce::Point<float> thumbPosition;
    bool xLockedCache = false, yLockedCache = false;
    juce::Rectangle<float> innerArea;
    juce::Rectangle<float> padArea;
    MyRotarySlider xSlider, ySlider;
    XyPadParameterWrapper xAdaptor { xSlider, *this, true };
    XyPadParameterWrapper yAdaptor { ySlider, *this, false };
    juce::String xLabel, yLabel, title;
    // Declared after the knobs: an attachment must go before the slider it listens to.
    std::unique_ptr<juce::SliderParameterAttachment> xAttachment, yAttachment;
    int justification = juce::Justification::centred;
    ePadShape padShape = PadShapeSquare;
    SharedDataObject* sharedData = nullptr;
    juce::String xParameterId, yParameterId;
    bool modulationBarsActive = false;
    juce::Colour selectedSourceColour { juce::Colours::transparentWhite };
    bool modulationDragActive = false;
    bool dragOnX = false;
    juce::Point<float> dragStart;
    float dragStartAmount = 0.0f, dragCurrentAmount = 0.0f;
    juce::String dragSourceId;
    juce::Point<float> modulatedPosition;
    bool isModulated = false;
    bool timerRunning = false;
    std::vector<juce::String> lastXSources, lastYSources;
    bool menuOpen = false;
    std::unique_ptr<CustomXyPadPopup> xBubble, yBubble;
    bool bubblesShown = false;
    void hideBubbles();
    bool padAreaEntered = false;
    juce::Component::SafePointer<XyPadCallOut> callOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyPad)
};
