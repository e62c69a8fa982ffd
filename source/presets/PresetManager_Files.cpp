// Preset files: the PRESET layout written by a save, and the browser row read back from any preset
// file, current layout or old.

#include "parameters/ParameterConstants.h"
#include "presets/PresetFileIO.h"
#include "presets/PresetIdentifiers.h"
#include "presets/PresetManager.h"
#include "presets/PresetTreeGuard.h"
#include "services/VEKSingleton.h"

namespace
{
void logLoadingMessage (const juce::String& message)
{
    if (auto* services = VEKSingleton::get())
        services->logLoadingMessage (message);
}

// The file layout from a snapshot of the parameter state: the metadata moves to the PRESET root, the
// parameters follow with what is left, then the modulation.
juce::ValueTree buildPresetTree (juce::ValueTree snapshot, juce::ValueTree modulation)
{
    juce::ValueTree preset (presetids::preset);

    for (const auto& property : presetids::metadataProperties)
    {
        preset.setProperty (property, snapshot.getProperty (property), nullptr);
        snapshot.removeProperty (property, nullptr);
    }

    // Where a file lies is taken from its location when it is read, never from its content.
    snapshot.removeProperty (presetids::bank, nullptr);
    snapshot.removeProperty (presetids::path, nullptr);

    preset.appendChild (snapshot, nullptr);
    preset.appendChild (modulation.getParent().isValid() ? modulation.createCopy() : modulation, nullptr);
    return preset;
}

const juce::XmlElement* firstChildNamedIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::String oscillatorTypeText (const juce::XmlElement& parameters)
{
    const auto* oscillator = parameters.getChildByAttribute ("id", OSC_TYPE);
    if (oscillator == nullptr)
        return "Unknown";

    const auto type = presetio::leadingInteger (oscillator->getStringAttribute ("value"));
    if (type == 0)
        return juce::String (VEKSC_MENU_TITLE);
    if (type == 1)
        return VPS_TITLE;

    return OSC_TYPE_CHOICES[type];
}

juce::String filterTypeText (const juce::XmlElement& parameters)
{
    const auto* filter = parameters.getChildByAttribute ("id", FILTER_TYPE);
    if (filter == nullptr)
        return FILTER_TYPE_CHOICES[0];

    const auto type = presetio::leadingInteger (filter->getStringAttribute ("value"));
    if (type >= FILTER_TYPE_CHOICES.size() - 1)
        return "Unknown";

    return FILTER_TYPE_CHOICES[type];
}

// The row's attribute names, looked up in JUCE's shared name pool once instead of for every file read.
namespace rowids
{
const juce::Identifier name ("Name"), author ("Author"), bank ("Bank"), oscType ("OscType"), filterType ("FilterType"),
    protectedFlag ("Protected"), date ("Date"), description ("Description"), genre ("Genre"), path ("Path");
} // namespace rowids

bool hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().indexOf (PresetManager::extension) == 1;
}
} // namespace

juce::XmlElement*
PresetManager::savePresetToPath (const juce::String& name, const juce::String& path, bool captureVoices)
{
    const auto result = savePreset (name, presetio::fileFromFullPath (path), captureVoices);
    return result.saved ? result.row : nullptr;
}

PresetManager::SaveResult
PresetManager::savePreset (const juce::String& name, const juce::File& file, bool captureVoices)
{
    if (captureVoices && saveQuaternionState != nullptr)
        for (auto* voice : voices)
            if (voice != nullptr)
                saveQuaternionState (voice);

    const bool isProtected = isProtectedForSave (name);

    // The file is built from a snapshot; the live state takes the new name and author only once the file
    // is safely on disk, so a failed save leaves the current preset exactly as it was.
    auto snapshot = parameterState->copyState();
    snapshot.setProperty (presetids::presetName, name, nullptr);
    if (!isProtected)
        snapshot.setProperty (presetids::author, authorName, nullptr);

    auto modulation =
        getModulationState != nullptr ? getModulationState() : juce::ValueTree (presetids::modulationSystem);
    if (!modulation.isValid())
        modulation = createEmptyModulationTree();

    if (!presetio::writeTree (file, buildPresetTree (snapshot, modulation)))
    {
        logLoadingMessage ("Failed to save preset \"" + name + "\" to \"" + file.getFullPathName() + "\"");
        return {};
    }

    presetNameValue = name;
    currentPresetPath = file.getFullPathName();
    if (!isProtected)
        parameterState->state.setProperty (presetids::author, authorName, nullptr);

    loadedState = parameterState->copyState();
    checkPending = false;
    isModified = false;

    return { true, updateRowFor (file) };
}

PresetManager::SaveResult PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto file = getUserPresetFile (typedName);
    if (file == juce::File())
        return {};

    // The user's save makes the preset the user's own, so it is stamped with the user as author.
    auto& state = parameterState->state;
    const bool hadProtected = state.hasProperty (presetids::protectedFlag);
    const auto previousProtected = state.getProperty (presetids::protectedFlag);
    state.setProperty (presetids::protectedFlag, false, nullptr);

    const auto result = savePreset (typedName, file, true);

    if (result.saved)
        programListDirty = true;
    else if (hadProtected)
        state.setProperty (presetids::protectedFlag, previousProtected, nullptr);
    else
        state.removeProperty (presetids::protectedFlag, nullptr);

    return result;
}

juce::File PresetManager::getUserPresetFile (const juce::String& typedName)
{
    const auto name = typedName.trimEnd().replaceCharacters ("/\\", "--");
    if (name.isEmpty() || name.containsOnly ("."))
        return {};

    const auto folder = defaultDirectoryUser();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + "." + extension);

    return file.getParentDirectory() == folder ? file : juce::File();
}

bool PresetManager::isProtectedForSave (const juce::String& name) const
{
    const auto& state = parameterState->state;
    if (state.hasProperty (presetids::protectedFlag))
        return static_cast<bool> (state.getProperty (presetids::protectedFlag));

    // Before presets carried the flag, a trailing space in the name marked a factory preset.
    return name.endsWithChar (' ');
}

juce::XmlElement* PresetManager::updateRowFor (const juce::File& file)
{
    const auto path = file.getFullPathName();
    auto newRow = GetXmlPresetData (file);

    juce::XmlElement* existing = nullptr;
    for (auto* row : presetsData.getChildWithTagNameIterator (presetids::item.toString()))
        if (row->getStringAttribute (presetids::path) == path)
        {
            existing = row;
            break;
        }

    if (existing == nullptr)
    {
        if (newRow == nullptr)
            return nullptr;

        auto* row = newRow.release();
        presetsData.addChildElement (row);
        return row;
    }

    // Assigned in place: the browser may hold pointers to the row.
    if (newRow != nullptr)
        *existing = *newRow;

    return existing;
}

std::unique_ptr<juce::XmlElement> PresetManager::GetXmlPresetData (const juce::File& file)
{
    if (!hasPresetExtension (file))
        return nullptr;

    // A file that is missing, empty, not XML or cut off is not a preset the browser can offer: choosing
    // it could not load anything. The row needs only the root and two parameters of the document.
    static const juce::StringArray rowParameters { OSC_TYPE, FILTER_TYPE };
    juce::Time modified;
    const auto document = presetio::readOutline (file, rowParameters, &modified);
    if (document == nullptr)
        return nullptr;

    const auto& root = *document;
    const auto bank = file.getParentDirectory().getFileName();
    auto row = std::make_unique<juce::XmlElement> (presetids::item);

    row->setAttribute (rowids::name, root.getStringAttribute (presetids::presetName, "default"));
    row->setAttribute (rowids::author, root.getStringAttribute (presetids::author, bank));
    row->setAttribute (rowids::bank, bank);

    // Files of the layout before 1.2.0.0 keep their parameters on the root and are not looked into.
    if (const auto* parameters = firstChildNamedIgnoringCase (root, presetids::parameters.toString()))
    {
        row->setAttribute (rowids::oscType, oscillatorTypeText (*parameters));
        row->setAttribute (rowids::filterType, filterTypeText (*parameters));
    }
    else
    {
        row->setAttribute (rowids::oscType, "Unknown");
        row->setAttribute (rowids::filterType, FILTER_TYPE_CHOICES[0]);
    }

    const bool isProtected = root.hasAttribute (presetids::protectedFlag)
                                 ? root.getBoolAttribute (presetids::protectedFlag)
                                 : bank.equalsIgnoreCase ("factory");

    row->setAttribute (rowids::protectedFlag, isProtected ? "1" : "0");
    row->setAttribute (rowids::date, modified.toString (true, false));
    row->setAttribute (rowids::description, root.getStringAttribute (presetids::description));
    row->setAttribute (rowids::genre, root.getStringAttribute (presetids::genre));
    row->setAttribute (rowids::path, file.getFullPathName());
    return row;
}
