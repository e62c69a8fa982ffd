/*
 * Drives the preset bar: save, delete, previous and next icon buttons around a button showing the
 * current preset name, which a timer polls from the PresetManager. Clicks fan out through
 * buttonClicked. Saving goes through the replaceable requestSaveFile hook to an async file chooser
 * and back to saveChosenFile. Deleting goes through a yes/no prompt laid over the bar. The name
 * button opens the explorer in a PluginContainedModal on the enclosing editor. The bar's async
 * callbacks check a SafePointer before touching it, and delete's clickable state is recomputed
 * after each change of preset or list.
 */
#include "gui/presetbrowser/PresetManagerUI.h"

#include "gui/controls/CustomPopupMenu.h"
#include "gui/editor/EditorContext.h"
#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "gui/presetbrowser/PresetBarIcons.h"
#include "gui/visualisers/ChaosGraph.h"
#include "presets/PresetManager.h"
#include "services/VEKSingleton.h"

namespace
{
const juce::Identifier protectedProperty { "Protected" };

// The modal attaches to the plugin editor when the bar sits inside one, else to the bar's
// top-level component.
juce::Component& hostFor (juce::Component& bar)
{
    if (auto* editor = bar.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *bar.getTopLevelComponent();
}
} // namespace

PresetManagerUI::PresetManagerUI (EditorContext& context)
    : PresetManagerUI (context.getPresetManager())
{
}

PresetManagerUI::PresetManagerUI (PresetManager& manager)
    : saveButton ("saveButton", {}, {}, {})
    , deleteButton ("deleteButton", {}, {}, {})
    , nextButton ("nextButton", {}, {}, {})
    , prevButton ("prevButton", {}, {}, {})
    , presetsExplorer (manager, [this] { updateDeleteButtonClickableState(); })
    , presetManager (manager)
{
    auto* services = VEKSingleton::get();
    if (services != nullptr && services->presetManagerUILookAndFeel.get() != nullptr)
        setLookAndFeel (services->presetManagerUILookAndFeel);

    const std::pair<juce::ShapeButton*, juce::Path> icons[] = { { &saveButton, presetbaricons::save() },
                                                                { &deleteButton, presetbaricons::remove() },
                                                                { &nextButton, presetbaricons::next() },
                                                                { &prevButton, presetbaricons::previous() } };
    for (const auto& [button, icon] : icons)
    {
        // The shape is fitted to the button with its proportions kept and no drop shadow; every
        // button reports its clicks to buttonClicked.
        button->setShape (icon, true, true, false);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // A right press on save opens the soft-save menu instead of the file dialog.
    saveButton.onRightClick = [this] { showPopupMenuCustom(); };

    for (juce::ShapeButton* button : { (juce::ShapeButton*) &saveButton, &deleteButton, &nextButton, &prevButton })
        applyButtonColours (*button, true);

    const auto nameBackground = lookAndFeelColour (CustomLookAndFeel::presetButtonBackground);
    presetNameButton.setColour (juce::TextButton::buttonColourId, nameBackground);
    presetNameButton.setColour (juce::TextButton::buttonOnColourId, nameBackground.brighter (0.15f));
    presetNameButton.setColour (juce::TextButton::textColourOffId,
                                lookAndFeelColour (juce::TextButton::textColourOffId));
    addAndMakeVisible (presetNameButton);
    presetNameButton.addListener (this);

    // The default hook opens the native dialog. A replacement must still call onChosen, with an
    // empty file to cancel, so the held voice state is released.
    requestSaveFile = [this] (std::function<void (const juce::File&)> onChosen)
    { showNativeSaveDialog (std::move (onChosen)); };

    // Fills the table, sets delete's state and shows the name before the first tick; polling then
    // keeps the name in step with the manager.
    presetsExplorer.UpdateTableContent();
    updateDeleteButtonClickableState();
    setComboBoxText();
    startTimer (pollIntervalMs);
}

PresetManagerUI::~PresetManagerUI()
{
    stopTimer();
    // The modal owns the frame that holds presetsExplorer; destroying it here detaches the
    // explorer before the bar's own members are destroyed.
    explorerModal.reset();
    setLookAndFeel (nullptr);
    for (juce::Button* button : { (juce::Button*) &saveButton,
                                  (juce::Button*) &deleteButton,
                                  (juce::Button*) &nextButton,
                                  (juce::Button*) &prevButton,
                                  (juce::Button*) &presetNameButton })
        button->removeListener (this);
    deletePrompt.reset();
    saveNameFocus.reset();
    fileChooser.reset();
}

juce::Colour PresetManagerUI::lookAndFeelColour (int colourId) const { return getLookAndFeel().findColour (colourId); }

//==================================================================================================
// Layout.

void PresetManagerUI::resized()
{
    auto area = getLocalBounds();
    // Each side icon takes a tenth of the width. At 500 wide, delete gets x 0–50, prev 50–100,
    // next 400–450 and save 450–500, each inset 5 to 7 px, and the name button gets the middle
    // 300, inset 5.
    const int slice = (int) ((float) getWidth() * 0.1f);

    deleteButton.setBounds (area.removeFromLeft (slice).reduced (5));
    prevButton.setBounds (area.removeFromLeft (slice).reduced (7));
    saveButton.setBounds (area.removeFromRight (slice).reduced (6));
    nextButton.setBounds (area.removeFromRight (slice).reduced (7));
    presetNameButton.setBounds (area.reduced (5));
}

//==================================================================================================
// Name display.

void PresetManagerUI::timerCallback() { setComboBoxText(); }

void PresetManagerUI::setComboBoxText()
{
    // The name is compared first, so an unchanged name leaves the button alone on each poll.
    const auto text = presetManager.getDisplayedPresetName();
    if (text != presetNameButton.getButtonText())
        presetNameButton.setButtonText (text);
}

//==================================================================================================
// Buttons.

void PresetManagerUI::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        savePreset (false);
    else if (button == &deleteButton)
        showDeletePrompt();
    else if (button == &prevButton)
        stepPreset (-1);
    else if (button == &nextButton)
        stepPreset (1);
    else if (button == &presetNameButton && explorerModal == nullptr)
        openExplorer();
}

void PresetManagerUI::applyButtonColours (juce::ShapeButton& button, bool enabled)
{
    if (enabled)
        button.setColours (lookAndFeelColour (CustomLookAndFeel::buttonNormal),
                           lookAndFeelColour (CustomLookAndFeel::buttonOver),
                           lookAndFeelColour (CustomLookAndFeel::buttonPressed));
    else
    {
        // A disabled button shows the inactive colour in all three states, so hover and press give
        // no feedback.
        const auto inactive = lookAndFeelColour (CustomLookAndFeel::buttonInactive);
        button.setColours (inactive, inactive, inactive);
    }
}

void PresetManagerUI::updateDeleteButtonClickableState()
{
    const auto& state = presetManager.parameterState->state;
    bool enabled = false;

    // With the Protected property present, delete needs a current preset file and the flag unset;
    // a preset marked Protected stays greyed out.
    if (state.hasProperty (protectedProperty))
        enabled = presetManager.currentPresetPath.isNotEmpty() && !(bool) state.getProperty (protectedProperty);
    else
    {
        // Before presets carried the flag, a trailing space marked a factory preset.
        const auto name = presetManager.presetNameValue.toString();
        // An empty name also leaves delete disabled.
        enabled = name.isNotEmpty() && !name.endsWithChar (' ');
    }

    applyButtonColours (deleteButton, enabled);
    // The button is never disabled in JUCE's sense; refusing mouse clicks is what blocks a press
    // when deleting is not allowed.
    deleteButton.setInterceptsMouseClicks (enabled, false);
    repaint();
}

//==================================================================================================
// Saving.

void PresetManagerUI::savePreset (bool /*softSave: saves the same way*/)
{
    // Voice state is held while the dialog is open; it is released below when the save is
    // cancelled or fails.
    presetManager.holdVoiceQuaternions();

    juce::Component::SafePointer<PresetManagerUI> safeThis (this);
    // The hook may answer after the bar is gone; the SafePointer turns that answer into a no-op.
    requestSaveFile (
        [safeThis] (const juce::File& chosen)
        {
            if (safeThis != nullptr)
                safeThis->saveChosenFile (chosen);
        });
}

void PresetManagerUI::showNativeSaveDialog (std::function<void (const juce::File&)> onChosen)
{
    // The chooser lives in a member because an async chooser must outlive its callback; a new save
    // replaces any earlier chooser.
    fileChooser = std::make_unique<juce::FileChooser> (
        saveDialogTitle, PresetManager::defaultDirectoryUser(), "*." + PresetManager::extension, true, false, nullptr);
    // Where the desktop has no dialog of its own, JUCE draws its browser, which lists files only with
    // canSelectFiles: without it the User folder would look empty and a click could not pick a name.
    constexpr auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<PresetManagerUI> safeThis (this);
    fileChooser->launchAsync (dialogFlags,
                              [safeThis, callback = std::move (onChosen)] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->saveNameFocus.reset();
                                  // This runs even when the bar is gone; the callback that
                                  // savePreset passes checks its own SafePointer.
                                  callback (chooser.getResult());
                              });
    saveNameFocus = SaveNameFocus::forModalFileChooser();
}

void PresetManagerUI::saveChosenFile (const juce::File& chosen)
{
    const auto name = chosen.getFileNameWithoutExtension();
    // A cancelled dialog yields an empty file and so an empty name; the held voice state is
    // released and nothing is written.
    if (name.isEmpty())
    {
        presetManager.releaseVoiceQuaternions();
        return;
    }

    // Only the name is taken from the dialog: the folder the user browsed to is ignored, so the preset
    // always lands in the User bank (saveUserPreset refuses a name that would leave it).
    const auto result = presetManager.saveUserPreset (name);
    if (!result.saved)
        presetManager.releaseVoiceQuaternions();

    // The list is marked dirty and reloaded whether or not the save succeeded.
    presetManager.programListDirty = true;
    presetsExplorer.UpdateTableContent();
    updateDeleteButtonClickableState();
}

void PresetManagerUI::showPopupMenuCustom()
{
    auto* menu = new CustomPopupMenu();
    menu->setLookAndFeel (&getLookAndFeel());
    // Item id 1 is the only entry; a dismissed menu reports 0, which handleSaveMenuResult ignores.
    menu->addItem (1, "Soft Save", true, false);

    juce::Component::SafePointer<PresetManagerUI> safeThis (this);
    menu->showMenuAsync (this,
                         juce::Desktop::getMousePosition(),
                         [safeThis] (int result)
                         {
                             if (safeThis != nullptr)
                                 safeThis->handleSaveMenuResult (result);
                         });
}

void PresetManagerUI::handleSaveMenuResult (int result)
{
    if (result == 1)
        savePreset (true);
}

//==================================================================================================
// Deleting.

void PresetManagerUI::showDeletePrompt()
{
    // onNo destroys the prompt from inside its own click handler, which closes it after both Yes
    // and No.
    auto onNo = [safeThis = juce::Component::SafePointer<PresetManagerUI> (this)]
    {
        if (safeThis != nullptr)
            safeThis->deletePrompt.reset();
    };
    auto onYes = [safeThis = juce::Component::SafePointer<PresetManagerUI> (this)] (juce::String path)
    {
        if (safeThis != nullptr)
            safeThis->deletePresetAt (path);
    };

    // The prompt carries the path that is current when it opens, so a later preset change does not
    // retarget the delete; opening it again replaces an earlier prompt.
    deletePrompt = std::make_unique<PseudoModalYNPrompt> (presetManager.currentPresetPath, onYes, onNo);
    addAndMakeVisible (*deletePrompt);
    // The prompt is inset 2 px on each side of the bar, e.g. a 500×40 bar gives a 496×36 prompt at
    // (2, 2).
    deletePrompt->setBounds (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
}

void PresetManagerUI::deletePresetAt (const juce::String& path)
{
    juce::XmlElement* row = nullptr;
    // The first row whose Path attribute equals the path wins; an empty path matches no row.
    if (path.isNotEmpty())
        for (auto* child : presetManager.presetsData.getChildIterator())
            if (child->getStringAttribute ("Path") == path)
            {
                row = child;
                break;
            }

    // Only a preset the library lists as the user's own is deleted. A current path without a row
    // (one a host project named, say) deletes nothing, and the file must be a preset inside the
    // Presets folder, whatever the row says.
    if (row != nullptr && !row->getBoolAttribute ("Protected"))
    {
        const auto file = PresetManager::resolvePresetPathInsideTree (path);

        // The row is removed before the file, so the list drops the preset even when deleting the
        // file fails.
        presetManager.presetsData.removeChildElement (row, true);
        presetManager.programListDirty = true;

        // The displayed name is cleared only when a resolved file was really deleted.
        if (file.isNotEmpty() && juce::File (file).deleteFile())
            presetManager.presetNameValue = juce::String();

        // The explorer keeps pointers into the list; it re-reads it now, before anything can paint.
        presetsExplorer.UpdateTableContent();
        presetsExplorer.handleUpdateNowIfNeeded();
    }

    // Runs whether or not anything was deleted, so the table and delete state match the manager
    // afterwards.
    presetsExplorer.UpdateTableContent();
    updateDeleteButtonClickableState();
}

//==================================================================================================
// Stepping through the explorer's rows.

void PresetManagerUI::stepPreset (int step)
{
    // A refresh still queued would replace the rows under the step; take it first.
    presetsExplorer.handleUpdateNowIfNeeded();

    // Stepping clamps instead of wrapping. With 10 presets and row 9 selected, +1 stays at 9 and
    // selects nothing new; with no row selected (-1), -1 gives 0.
    const int old = presetsExplorer.selectedRow;
    int row = old + step;

    // The cache is rebuilt before clamping because presets.size() supplies the upper bound.
    if (!presetsExplorer.presetCacheValid)
        presetsExplorer.rebuildPresetCache();

    // With an empty list the upper bound is -1, so the row becomes -1.
    row = juce::jmin (juce::jmax (row, 0), (int) presetsExplorer.presets.size() - 1);
    presetsExplorer.selectedRow = row;

    // Deselects other rows and scrolls the new one into view.
    if (row != old)
        presetsExplorer.table.selectRow (row, false, true);

    updateDeleteButtonClickableState();
}

//==================================================================================================
// The explorer in the modal.

void PresetManagerUI::tellCoveredViews (bool modalOpen)
{
    // Views behind the modal are told that it opened or closed; each hook is optional and skipped
    // when unset.
    if (setPim2ModalOpen)
        setPim2ModalOpen (modalOpen);
    if (setLissajouModalOpen)
        setLissajouModalOpen (modalOpen);
    if (chaosGraph != nullptr)
        chaosGraph->setModalOpen (modalOpen);
}

void PresetManagerUI::openExplorer()
{
    if (explorerModal != nullptr)
        return;

    tellCoveredViews (true);
    presetsExplorer.UpdateTableContent();
    updateDeleteButtonClickableState();

    // The frame borrows presetsExplorer; the bar still owns it.
    auto frame = std::make_unique<IntermediatePresetExplorer> (presetsExplorer);
    auto& host = hostFor (*this);
    // The frame is 80% by 85% of the host but never under 400×300: a 600×400 host gives 480×340,
    // and a 300×200 host gives 400×300.
    frame->setSize ((int) juce::jmax ((float) host.getWidth() * 0.8f, 400.0f),
                    (int) juce::jmax ((float) host.getHeight() * 0.85f, 300.0f));

    auto* services = VEKSingleton::get();
    if (services != nullptr && services->presetExplorerLookAndFeel.get() != nullptr)
        frame->setLookAndFeel (services->presetExplorerLookAndFeel);

    // The raw pointer is taken before the frame moves into the modal, which owns it from then on.
    auto* framePointer = frame.get();
    explorerModal = std::make_unique<PluginContainedModal> (std::move (frame));
    explorerModal->onDismiss = [safeThis = juce::Component::SafePointer<PresetManagerUI> (this)]
    {
        if (safeThis != nullptr)
            safeThis->closeExplorer();
    };

    // addChildComponent leaves visibility unchanged, so the modal is made visible before it is
    // attached.
    explorerModal->setVisible (true);
    host.addChildComponent (*explorerModal);

    // Focus can only go to a component that is on screen; isShowing is false while the host is
    // hidden.
    if (framePointer->isShowing())
        framePointer->grabKeyboardFocus();
}

void PresetManagerUI::closeExplorer()
{
    // Covered views hear of the close before the frame is destroyed; resetting the modal also
    // detaches the explorer from the frame.
    tellCoveredViews (false);
    explorerModal.reset();
}
