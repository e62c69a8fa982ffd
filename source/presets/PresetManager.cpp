/*
 * Sets up one instance's preset library and keeps its change-detection baseline in step with the
 * processor's state. The constructor picks the author name, scans the folders and creates the
 * Factory and User folders. It then listens to the state tree and binds presetNameValue to that
 * tree's presetName property. Property changes only raise checkPending for a later check. A
 * redirected state re-binds the name and rereads the baseline from the file at currentPresetPath,
 * accepting both the PRESET layout and the older one whose root is PARAMETERS.
 */
#include "presets/PresetManager.h"

#include "parameters/FiniteParameterValues.h"

#include "presets/PresetFileIO.h"
#include "presets/PresetIdentifiers.h"
#include "services/VEKSingleton.h"
#include "services/platform/PlatformFolders.h"

namespace
{
juce::String usernameSetting()
{
    // Without the shared services the setting counts as empty, so the login name is tried next.
    if (auto* services = VEKSingleton::get())
        return services->config.username;

    return {};
}

// Used wherever a preset holds no modulation, so loadedModulation is a valid tree after every
// reread.
juce::ValueTree emptyModulationSystem() { return juce::ValueTree (presetids::modulationSystem); }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : authorName (chooseAuthorName (usernameSetting(), platform::loginName()))
    , parameterState (&state)
{
    createPresetList();

    // Created after the first scan, so a fresh installation starts with no banks listed.
    defaultDirectoryFactory().createDirectory();
    defaultDirectoryUser().createDirectory();

    parameterState->state.addListener (this);
    // Refers to the property instead of copying it, so the Value follows writes to presetName on
    // this tree.
    presetNameValue.referTo (parameterState->state.getPropertyAsValue (presetNameProperty, nullptr));
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::defaultDirectoryList() { return platform::sharedVekFolder().getChildFile ("Presets"); }

juce::File PresetManager::defaultDirectoryFactory() { return defaultDirectoryList().getChildFile ("Factory"); }

juce::File PresetManager::defaultDirectoryUser() { return defaultDirectoryList().getChildFile ("User"); }

juce::String PresetManager::chooseAuthorName (const juce::String& usernameSetting, const juce::String& loginName)
{
    if (usernameSetting.isNotEmpty())
        return usernameSetting;

    if (loginName.isNotEmpty())
        return loginName;

    // Example: an empty setting and an empty login name give "User".
    return "User";
}

// Only raises the flag: the comparison runs later in checkIfModified, so a burst of parameter
// moves costs one check.
void PresetManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { checkPending = true; }

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    // The old Value still refers to the replaced tree, so it must be bound again to the new one.
    presetNameValue.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
    rereadBaselineFromCurrentPreset();
    checkPending = true;
}

void PresetManager::SetTreeFolderProperties (juce::ValueTree tree, const juce::File& file)
{
    // Example: ".../Presets/Factory/Pad.noodle" gives Bank "Factory" and Path the full text. A
    // ValueTree is a shared handle, so the caller's tree is changed.
    tree.setProperty (presetids::bank, file.getParentDirectory().getFileName(), nullptr);
    tree.setProperty (presetids::path, file.getFullPathName(), nullptr);
}

// After a host state restore the baseline is whatever the current preset file holds, brought into the
// current layout so that the comparison does not flag the upgrade as a change.
void PresetManager::rereadBaselineFromCurrentPreset()
{
    // An empty or relative path gives an invalid file, which readTree turns into an invalid tree.
    const auto file = presetio::fileFromFullPath (currentPresetPath);
    // A file that cannot be read or parsed is as good as a missing one: there is nothing to compare to.
    const auto preset = presetio::readTree (file);

    if (!preset.isValid())
    {
        // The baseline is emptied instead of being kept from an earlier preset.
        loadedState.removeAllProperties (nullptr);
        loadedModulation = emptyModulationSystem();
        return;
    }

    if (preset.hasType (presetids::preset))
    {
        if (const auto parameters = preset.getChildWithName (presetids::parameters); parameters.isValid())
        {
            // A copy, so later edits to the baseline never reach the parsed tree; the root's six
            // metadata properties are then carried over onto it.
            loadedState = parameters.createCopy();
            for (const auto& property : presetids::metadataProperties)
                loadedState.setProperty (property, preset.getProperty (property), nullptr);
        }

        const auto modulation = preset.getChildWithName (presetids::modulationSystem);
        loadedModulation = modulation.isValid() ? modulation : emptyModulationSystem();
    }
    else if (preset.hasType (presetids::parameters))
    {
        // Older files keep the modulation inside PARAMETERS; it is taken out of the copy so that
        // the baseline parameters hold only parameters, as in the PRESET layout.
        loadedState = preset.createCopy();
        const auto modulation = loadedState.getChildWithName (presetids::modulationSystem);
        loadedState.removeChild (modulation, nullptr);
        loadedModulation = modulation.isValid() ? modulation : emptyModulationSystem();
    }

    // Applied to whatever loadedState holds at this point; UpdateTree then upgrades it in place.
    SetTreeFolderProperties (loadedState, file);
    UpdateTree (loadedState);
    finitevalues::replaceNonFiniteValues (loadedState, *parameterState);
}
