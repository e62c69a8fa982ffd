/*
 * Builds a floating box of tempo-sync controls and moves it between its home panel and a host
 * ancestor. The constructor creates only the controls the config enables and binds each to its
 * parameter. updateVisibility then hides the combo boxes while tempo sync is off and lays
 * everything out. show() moves the drawer into the ancestor that holds a DrawerHostLayer, places
 * it above the opening button and listens to the whole window's mouse events. A release outside
 * the drawer closes it and hands it back to its home panel, and a press inside begins an undo
 * transaction named after the pressed control. heightFor drives the sizing in show(),
 * layoutComponents and paint, and the drawn box is anchored to the drawer's bottom edge.
 */
#include "gui/controls/GenericSyncDrawer.h"

#include "gui/controls/DrawerHostLayer.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "services/VEKSingleton.h"

namespace
{
// The drawer's bounds extend drawerMargin past the painted box on every side; contentPadding
// separates the box's edge from the controls inside it.
constexpr int drawerMargin = 6;
constexpr int toggleMargin = 4;
constexpr int contentPadding = 12;
constexpr int toggleHeight = 25;
constexpr int toggleWidth = 160;
constexpr int boxHeight = 19;
constexpr int boxWidth = 150;
constexpr int rowGap = 8;
constexpr float cornerSize = 4.0f;

// The hidden item list of the beat-division box: the straight divisions down to 1/32.
constexpr int numHiddenDivisionItems = 10;

// A 20 × 20 outline with 3-pixel corners; the toggle's button scales it to its own size and keeps
// its proportions.
juce::Path roundedSquare()
{
    juce::Path path;
    path.addRoundedRectangle (0.0f, 0.0f, 20.0f, 20.0f, 3.0f);
    return path;
}
} // namespace

GenericSyncDrawer::GenericSyncDrawer (const SyncDrawerConfig& drawerConfig,
                                      juce::AudioProcessorValueTreeState& state,
                                      juce::UndoManager* undo,
                                      juce::LookAndFeel* drawerLookAndFeel)
    : config (drawerConfig)
    , undoManager (undo)
{
    horizontalMargin = drawerMargin;
    verticalMargin = drawerMargin;

    // setOpaque(false) below is needed because only the rounded box inside the margins is painted,
    // so the rest of the bounds must stay see-through.
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 5, { 0, 2 }));
    setComponentEffect (&shadow);
    setOpaque (false);

    if (drawerLookAndFeel == nullptr)
        if (auto* services = VEKSingleton::get())
            drawerLookAndFeel = services->syncTempoDrawerLookAndFeel.getLookAndFeel();

    // This must run before the controls are built, because setupControl reads the toggle colours
    // through findColour on this look and feel.
    setLookAndFeel (drawerLookAndFeel);

    // A control is created only when its flag is set and its parameter ID is non-empty; otherwise
    // its pointer stays null, and every other method checks for that.
    if (config.showTempoSync && config.tempoSyncParameterID.isNotEmpty())
        setupControl (
            tempoSyncToggle, config.tempoSyncCaption, config.tempoSyncParameterID, tempoSyncAttachment, state);

    if (config.showKeyboard && config.keyboardParameterID.isNotEmpty())
        setupControl (keyboardToggle, config.keyboardCaption, config.keyboardParameterID, keyboardAttachment, state);

    if (config.showBeatDivision && config.beatDivisionParameterID.isNotEmpty())
        setupControl (
            beatDivisionBox, config.beatDivisionParameterID, config.defaultDivision, beatDivisionAttachment, state);

    if (config.showSyncMode && config.syncModeParameterID.isNotEmpty())
        setupSyncModeBox (state);

    // Hides the combo boxes right away if the attachment has just set tempo sync to off.
    updateVisibility();
}

GenericSyncDrawer::~GenericSyncDrawer()
{
    // The panel it would go back to is being taken down too: only leave the host.
    close (false);
    // The drawer does not own the look and feel, so it drops its reference. The effect is cleared
    // because the shadow member is destroyed before the Component base.
    setLookAndFeel (nullptr);
    setComponentEffect (nullptr);
}

void GenericSyncDrawer::setupControl (std::unique_ptr<LockableToggleButton>& toggle,
                                      const juce::String& caption,
                                      const juce::String& parameterID,
                                      std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                                      juce::AudioProcessorValueTreeState& state)
{
    // Clicks reach buttonClicked through the listener, since onClick is cleared further down.
    toggle = std::make_unique<LockableToggleButton> (caption, toggleMargin, caption);
    toggle->button.addListener (this);

    const auto on = findColour (juce::TextButton::buttonOnColourId);
    const auto off = findColour (juce::TextButton::buttonColourId);
    toggle->buttonAspectRatio = 1.0f;
    toggle->button.setShape (roundedSquare(), false, true, false);
    toggle->button.setColours (off, off.darker (0.2f), off);
    toggle->button.setOnColours (on, on.darker (0.1f), on.darker (0.15f));
    toggle->button.shouldUseOnColours (true);
    toggle->button.momentary = false;
    toggle->button.setClickingTogglesState (true);
    toggle->button.onClick = nullptr;
    toggle->layoutMode = 3;
    toggle->caption.setJustificationType (juce::Justification::centredRight);
    toggle->addAndMakeVisible (toggle->caption);
    // The attachment gets no undo manager.
    toggle->SetUpLockableAttachment (attachment, parameterID, state, nullptr);

    addAndMakeVisible (*toggle);
}

void GenericSyncDrawer::setupControl (std::unique_ptr<BeatDivisionComboBox>& box,
                                      const juce::String& parameterID,
                                      int defaultDivision,
                                      std::unique_ptr<juce::ComboBoxParameterAttachment>&,
                                      juce::AudioProcessorValueTreeState& state)
{
    // The attachment argument goes unused: the box binds itself through setParameterBinding, so
    // beatDivisionAttachment stays empty.
    box = std::make_unique<BeatDivisionComboBox>();

    // Item IDs start at 1, because a ComboBox reserves ID 0 for "nothing selected".
    for (int i = 0; i < numHiddenDivisionItems; ++i)
        box->addItem (BeatDivisionComboBox::shortLabelFor (i), i + 1);

    box->setCurrentDivision (defaultDivision);
    box->setSelectedItemIndex (defaultDivision, juce::dontSendNotification);
    box->SetParameter (state.getParameter (parameterID));
    // Binding reads the parameter, so a drawer built while the division is away from its default (an
    // editor reopened after a change) shows and ticks the real division rather than the default.
    box->setParameterBinding (&state, parameterID);

    auto* rawBox = box.get();
    // The raw pointer is valid for the callback's whole life, because the box owns the callback.
    box->onDivisionChanged = [rawBox] (TempoSyncManager::BeatDivision division)
    {
        // A division past the box's last index selects a fixed fallback item instead, and the
        // synchronous notice updates listeners before the callback returns.
        const auto index = (int) division > BeatDivisionComboBox::numDivisions - 1 ? 6 : (int) division;
        rawBox->setSelectedItemIndex (index, juce::sendNotificationSync);
    };

    addAndMakeVisible (*box);
}

void GenericSyncDrawer::setupSyncModeBox (juce::AudioProcessorValueTreeState& state)
{
    syncModeBox = std::make_unique<MyComboBox>();

    // The items go in before the attachment: an attachment made on an empty box has nothing to select and
    // the box would show the configured default instead of the parameter's value.
    auto choices = config.syncModeChoices;
    // Drops the list's last entry, just as MyComboBox's own setup drops the trailing placeholder.
    choices.remove (choices.size() - 1);

    for (int i = 0; i < choices.size(); ++i)
        syncModeBox->addItem (choices[i], i + 1);

    syncModeBox->setSelectedItemIndex (config.defaultSyncMode, juce::dontSendNotification);

    // If the ID names no parameter, the box stays unbound and keeps showing the configured
    // default.
    if (auto* parameter = state.getParameter (config.syncModeParameterID))
    {
        syncModeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, *syncModeBox, nullptr);
        syncModeBox->SetParameter (parameter);
    }

    addAndMakeVisible (*syncModeBox);
}

bool GenericSyncDrawer::isTempoSyncOff() const
{
    // Without a tempo-sync toggle this returns false, so the combo boxes then always show.
    return tempoSyncToggle != nullptr && !tempoSyncToggle->button.getToggleState();
}

int GenericSyncDrawer::heightFor (bool combosShown) const
{
    const auto toggles = (tempoSyncToggle != nullptr ? 1 : 0) + (keyboardToggle != nullptr ? 1 : 0);
    const auto combos = (beatDivisionBox != nullptr ? 1 : 0) + (syncModeBox != nullptr ? 1 : 0);
    // base holds the top and bottom padding (2 × 12), plus one rowGap when both toggles stack.
    // Example: 2 toggles and 2 combos give 25·2+32 = 82, then 82+8+19·2+8 = 136. One toggle with
    // no combos gives 25+24 = 49.
    const auto base = toggles == 2 ? 32 : 24;
    const auto togglesOnly = toggleHeight * toggles + base;

    if (!combosShown || combos == 0)
        return togglesOnly;

    return (toggles > 0 ? togglesOnly + rowGap : base) + boxHeight * combos + (combos == 2 ? rowGap : 0);
}

// The argument is ignored; the height always follows the tempo-sync toggle's current state.
int GenericSyncDrawer::calculateHeight (bool) const { return heightFor (!isTempoSyncOff()); }

void GenericSyncDrawer::layoutComponents()
{
    const auto mx = horizontalMargin;
    const auto my = verticalMargin;
    const auto W = getWidth() - 2 * mx;
    const auto H = juce::jmax (getHeight() - 2 * my, 0);
    const auto hC = calculateHeight (false);
    // The content width is the inner width minus both paddings, and never goes below 0.
    const auto cw = juce::jmax (W, 24) - 24;

    const auto x = mx + contentPadding;
    // The content is anchored to the bottom edge. show() sizes the drawer for the full height, so
    // when the combos hide, the box shrinks toward the button and the space above it stays
    // transparent.
    auto y = my + H - hC + contentPadding;
    auto rem = hC - 2 * contentPadding;

    const auto place = [&] (juce::Component& component, int height, int width, bool gapAfter)
    {
        // Each control is clipped to the height still left, so nothing is placed below the box's
        // bottom padding; a trailing gap also shrinks to what is left.
        const auto h = juce::jmin (rem, height);
        component.setBounds (x, y, juce::jmin (cw, width), h);
        y += h;
        rem -= h;

        if (gapAfter)
        {
            const auto gap = juce::jmin (rem, rowGap);
            y += gap;
            rem -= gap;
        }
    };

    // The keyboard toggle goes above the tempo-sync toggle.
    if (keyboardToggle != nullptr)
        place (*keyboardToggle, toggleHeight, toggleWidth, true);

    if (tempoSyncToggle != nullptr)
    {
        place (*tempoSyncToggle, toggleHeight, toggleWidth, true);

        // While tempo sync is off the combo boxes are hidden, so their bounds stay untouched.
        if (isTempoSyncOff())
            return;
    }

    if (beatDivisionBox != nullptr)
        place (*beatDivisionBox, boxHeight, boxWidth, true);

    if (syncModeBox != nullptr)
        place (*syncModeBox, boxHeight, boxWidth, false);
}

void GenericSyncDrawer::updateVisibility()
{
    // Call this after the tempo-sync toggle changes. paint uses the same height, so the box must
    // be relaid out and repainted together.
    const auto combosVisible = !isTempoSyncOff();

    if (beatDivisionBox != nullptr)
        beatDivisionBox->setVisible (combosVisible);

    if (syncModeBox != nullptr)
        syncModeBox->setVisible (combosVisible);

    layoutComponents();
    repaint();
}

bool GenericSyncDrawer::isAnySyncModeEnabled() const
{
    return (tempoSyncToggle != nullptr && tempoSyncToggle->button.getToggleState())
           || (keyboardToggle != nullptr && keyboardToggle->button.getToggleState());
}

void GenericSyncDrawer::setLocked (bool locked)
{
    for (auto* toggle : { tempoSyncToggle.get(), keyboardToggle.get() })
        if (toggle != nullptr)
            toggle->setParameterLocked (locked);

    // The cast gives the initializer list a single element type; it relies on BeatDivisionComboBox
    // deriving from MyComboBox.
    for (auto* box : { static_cast<MyComboBox*> (beatDivisionBox.get()), syncModeBox.get() })
        if (box != nullptr)
            box->SetLock (locked);
}

void GenericSyncDrawer::randomize()
{
    for (auto* toggle : { tempoSyncToggle.get(), keyboardToggle.get() })
        if (toggle != nullptr)
            toggle->randomizeParameter();

    // A box skips itself while its parameter is locked.
    for (auto* box : { static_cast<MyComboBox*> (beatDivisionBox.get()), syncModeBox.get() })
        if (box != nullptr)
            box->randomizeParameter();
}

juce::Component* GenericSyncDrawer::findHost() const
{
    // Checks the nearest ancestor first. It returns the ancestor that directly holds the layer,
    // not the layer itself, so the drawer becomes the layer's sibling and is added above it.
    for (auto* ancestor = getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        for (auto* child : ancestor->getChildren())
            if (dynamic_cast<DrawerHostLayer*> (child) != nullptr)
                return ancestor;

    return nullptr;
}

void GenericSyncDrawer::show (juce::Button* button)
{
    // A second click on the opening button while the drawer is open does nothing here; the drawer
    // closes through mouseUp instead.
    if (isVisible() || button == nullptr)
        return;

    openingButton = button;
    homeParent = getParentComponent();

    auto* host = findHost();

    if (host == nullptr)
        return;

    const auto fullHeight = heightFor (true);
    const auto centre =
        host->getLocalPoint (button, juce::Point<int> (button->getWidth() / 2, button->getHeight() / 2));

    if (homeParent != nullptr)
        homeParent->removeChildComponent (this);

    host->addChildComponent (this);

    const auto mx = horizontalMargin;
    const auto my = verticalMargin;
    // The 160-wide content is centred on the button, and the box's bottom sits gapAboveButton
    // above the button's top. Example: centre.y 300, button height 20, fullHeight 136 and margin 6
    // give y = 300−136−10−8−6 = 140 and height 148. The box's inner bottom is then 282, which is 8
    // above the button's top at 290. 2·(fullHeight/2) rounds an odd height down by one.
    const juce::Rectangle<int> aboveButton (centre.x - mx - contentWidth / 2,
                                            centre.y - 2 * (fullHeight / 2) - button->getHeight() / 2 - gapAboveButton
                                                - my,
                                            juce::jmax (2 * mx + contentWidth, 0),
                                            juce::jmax (fullHeight + 2 * my, 0));
    // A button near the window's edge would push the box out of the window, where nobody can reach it.
    setBounds (aboveButton.constrainedWithin (host->getLocalBounds()));

    setVisible (true);
    toFront (true);

    if (auto* topLevel = getTopLevelComponent())
    {
        // Listening to every nested child of the window lets mouseUp and mouseDown hear clicks
        // anywhere in it, not just on the drawer.
        topLevel->addMouseListener (this, true);
        listenedTopLevel = topLevel;
    }
}

void GenericSyncDrawer::hide() { close (true); }

void GenericSyncDrawer::close (bool returnHome)
{
    // Closing a drawer that isn't shown changes nothing, so a hidden drawer stays in its home
    // panel.
    if (!isVisible())
        return;

    if (auto* topLevel = listenedTopLevel.getComponent())
        topLevel->removeMouseListener (this);

    listenedTopLevel = nullptr;

    if (auto* host = getParentComponent())
        host->removeChildComponent (this);

    // The drawer goes back hidden, and only if the home panel still exists; the SafePointer is
    // null once that panel has been deleted.
    if (auto* home = homeParent.getComponent(); home != nullptr && returnHome)
        home->addChildComponent (this);

    homeParent = nullptr;
    openingButton = nullptr;
    setVisible (false);
}

bool GenericSyncDrawer::containsComponent (const juce::Component* component) const
{
    return component == this || isParentOf (component);
}

void GenericSyncDrawer::mouseUp (const juce::MouseEvent& event)
{
    // The release of the click that opened the drawer arrives here too; it must not close it again.
    if (openingButton != nullptr && event.eventComponent == openingButton)
    {
        openingButton = nullptr;
        return;
    }

    // Releases on the drawer or any of its children leave it open.
    if (!containsComponent (event.eventComponent))
        hide();
}

juce::String GenericSyncDrawer::transactionNameFor (const juce::Component* pressed) const
{
    // A press counts for a control when it lands on the control itself or on anything inside it,
    // such as a toggle's inner button or caption.
    const auto within = [pressed] (const juce::Component* control)
    { return control != nullptr && (pressed == control || control->isParentOf (pressed)); };

    if (within (tempoSyncToggle.get()))
        return "Toggle Tempo Sync";
    if (within (keyboardToggle.get()))
        return "Toggle Keyboard Trigger";
    if (within (beatDivisionBox.get()))
        return "Change Beat Division";
    if (within (syncModeBox.get()))
        return "Change Sync Mode";

    return "Sync Setting";
}

void GenericSyncDrawer::mouseDown (const juce::MouseEvent& event)
{
    // Presses elsewhere in the window, which arrive through the window listener, do not start a
    // transaction.
    if (undoManager != nullptr && containsComponent (event.eventComponent))
        undoManager->beginNewTransaction (transactionNameFor (event.eventComponent));
}

void GenericSyncDrawer::buttonClicked (juce::Button* button)
{
    if (tempoSyncToggle != nullptr && button == &tempoSyncToggle->button)
    {
        // Only the tempo-sync toggle changes the layout; the keyboard toggle just reports the
        // change.
        updateVisibility();

        if (onSettingsChanged)
            onSettingsChanged();
    }
    else if (keyboardToggle != nullptr && button == &keyboardToggle->button)
    {
        if (onSettingsChanged)
            onSettingsChanged();
    }
}

void GenericSyncDrawer::paint (juce::Graphics& g)
{
    const auto mx = (float) horizontalMargin;
    const auto my = (float) verticalMargin;
    const auto W = (float) (getWidth() - 2 * horizontalMargin);
    const auto H = (float) juce::jmax (getHeight() - 2 * verticalMargin, 0);
    const auto hC = (float) calculateHeight (false);

    juce::Path box;
    // Uses the same bottom-anchored geometry as layoutComponents. The 0.5 offset and the one-pixel
    // shrink put the 1-pixel outline on pixel centres inside the bounds.
    box.addRoundedRectangle (
        mx + 0.5f, my + H - hC + 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (hC - 1.0f, 0.0f), cornerSize);

    {
        // The saved state restores the clip before the outline is stroked, so the rounded clip
        // does not cut the outline in half.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (box);
        BackgroundPaint (g, *this);
    }

    g.setColour (findColour (CustomLookAndFeel::popUpOutline).withAlpha ((juce::uint8) 0xcc));
    g.strokePath (box, juce::PathStrokeType (1.0f));
}
