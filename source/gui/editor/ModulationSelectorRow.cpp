/*
 * Lays out one selector button per available source, left to right, followed by a collapse button
 * in the remaining space. The row listens to the UI manager: each change refreshes every button's
 * name and colour, then its selected and dimmed state. A click selects that source through the
 * manager, and a click on the already selected source clears the selection. sourceIds and
 * sourceButtons are parallel vectors indexed together.
 */
#include "gui/editor/ModulationSelectorRow.h"

#include "gui/lookandfeel/ThemeManager.h"

ModulationSelectorRow::ModulationSelectorRow (SharedDataObject* sharedDataObject, VEKAudioProcessorEditor* editorWindow)
    : sharedData (sharedDataObject)
    , editor (editorWindow)
{
    // Without a UI manager, the row holds only the collapse button.
    if (sharedData != nullptr && sharedData->uiManager != nullptr)
    {
        sharedData->uiManager->addChangeListener (this);
        createSourceButtons();
    }

    collapseButton = std::make_unique<CollapseButton> (editor);
    addAndMakeVisible (*collapseButton);
}

ModulationSelectorRow::~ModulationSelectorRow()
{
    if (sharedData != nullptr && sharedData->uiManager != nullptr)
        sharedData->uiManager->removeChangeListener (this);

    collapseButton.reset();
    sourceIds.clear();
    sourceButtons.clear();
}

void ModulationSelectorRow::createSourceButtons()
{
    const auto available = sharedData->uiManager->getAvailableSources();

    for (const auto& id : available)
    {
        auto button = std::make_unique<ModulationSelectorButton> (id, sharedData);
        button->updateFromSourceInfo();
        button->onClick = [this, id] { select (id); };
        addAndMakeVisible (*button);
        sourceButtons.push_back (std::move (button));
        sourceIds.push_back (id);
    }

    updateButtonStates();
}

void ModulationSelectorRow::select (const juce::String& sourceId)
{
    auto& manager = *sharedData->uiManager;
    // Selecting the selected source again sets an empty id, which deselects it.
    manager.setSelectedSource (manager.getSelectedSourceId() != sourceId ? sourceId : juce::String());
    updateButtonStates();
}

void ModulationSelectorRow::updateButtonStates()
{
    // With no manager, the selection is empty: nothing is selected and no button is dimmed.
    const auto selected = sharedData != nullptr && sharedData->uiManager != nullptr
                              ? sharedData->uiManager->getSelectedSourceId()
                              : juce::String();

    for (size_t i = 0; i < sourceButtons.size(); ++i)
    {
        auto& button = *sourceButtons[i];
        const bool isSelected = sourceIds[i] == selected;
        button.setToggleState (isSelected, juce::dontSendNotification);
        // A button is dimmed only while some other source is selected.
        button.dimmed = !isSelected && selected.isNotEmpty();
        button.updateButtonAppearance();
    }
}

void ModulationSelectorRow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    for (auto& button : sourceButtons)
        button->updateFromSourceInfo();

    updateButtonStates();
}

void ModulationSelectorRow::resized()
{
    const auto area = getLocalBounds().reduced (gap);
    int visibleCount = 0;
    for (const auto& button : sourceButtons)
        if (button->isVisible())
            ++visibleCount;

    // With no visible source buttons, the collapse button takes the whole area.
    if (visibleCount == 0)
    {
        collapseButton->setBounds (area);
        return;
    }

    // Each visible button gets an equal share of the width, with one extra share left for the
    // collapse button. For example, 5 buttons in 600 px give 600 / 6 = 100 px, capped at
    // maxButtonSlot, minus the gap.
    const auto buttonWidth = juce::jmax (0, juce::jmin (area.getWidth() / (visibleCount + 1), maxButtonSlot) - gap);
    auto x = area.getX();
    for (auto& button : sourceButtons)
    {
        if (!button->isVisible())
            continue;

        // Widths and gaps are clipped at the right edge, so a narrow row never places a button
        // past it.
        const auto width = juce::jmin (buttonWidth, area.getRight() - x);
        button->setBounds (x, area.getY(), width, area.getHeight());
        x += width + juce::jmin (gap, area.getRight() - x - width);
    }

    // The collapse button takes whatever remains; if nothing remains, it keeps its previous
    // bounds.
    if (x < area.getRight())
        collapseButton->setBounds (x, area.getY(), area.getRight() - x, area.getHeight());
}

void ModulationSelectorRow::paint (juce::Graphics& g)
{
    const auto background = ThemeManager::getInstance().getCurrentTheme().selectorRowBackground;
    const auto width = static_cast<float> (getWidth());
    const auto bottom = static_cast<float> (getHeight() - 1);

    g.fillAll (background);
    g.setColour (background.brighter (0.2f));
    g.drawLine (0.0f, 0.0f, width, 0.0f, 1.0f);
    g.drawLine (0.0f, bottom, width, bottom, 1.0f);

    // A faint white line is drawn over the bottom border line.
    if (getWidth() >= 1)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1a)));
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}
