#pragma once

#include "presets/BankInfo.h"
#include "presets/MetadataInfo.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class VEKVoice;

// The preset library of one plug-in instance: the preset folders, the tables of the last scan, the
// author stamped into saved presets, and the baseline (the loaded or saved preset) against which the
// current sound is checked for changes. It listens to the processor's parameter state tree and reaches
// the modulation system only through the callbacks the processor sets.
//
// Everything runs on the message thread, except that checkPending may also be set from the audio
// thread (the voice matrices' change hook).
//
// Lifetime: the manager never unregisters from the parameter state (the processor destroys the
// parameter state first, and the manager must not touch it afterwards). Whoever owns both must destroy
// the parameter state before the manager.
class PresetManager : public juce::ValueTree::Listener
{
public:
    // One host program.
    struct ProgramInfo
    {
        juce::String name;
        juce::String path;
        juce::String bank;
    };

    // What a save did: whether the file was written, and the preset's row in presetsData (null when
    // the file yields no row).
    struct SaveResult
    {
        bool saved = false;
        juce::XmlElement* row = nullptr;
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    //==============================================================================================
    // Folders and names.

    // The Presets folder under the maker's shared folder, and its banks Factory and User. Read anew on
    // every call, so they follow the environment the process runs in.
    static juce::File defaultDirectoryList();
    static juce::File defaultDirectoryFactory();
    static juce::File defaultDirectoryUser();

    static inline const juce::String extension { "noodle" };
    static inline const juce::String listExtension { "bowl" };
    static inline const juce::String presetNameProperty { "presetName" };

    // The author of presets the user saves: the setting, else the login name, else "User".
    static juce::String chooseAuthorName (const juce::String& usernameSetting, const juce::String& loginName);

    //==============================================================================================
    // State listening.

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    // The state was replaced: re-read the baseline from the current preset file.
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // Sets Bank (the file's parent folder name) and Path (the file's full path) on a state tree.
    static void SetTreeFolderProperties (juce::ValueTree tree, const juce::File& file);

    //==============================================================================================
    // Upgrade chain: brings a parameter state tree of any older version to the current one.

    // Upgrades in place; true when anything was changed or set.
    static bool UpdateTree (juce::ValueTree tree);
    // -1 when a is older than b, 1 when newer, 0 when equal; components compared numerically.
    static int compareVersions (const juce::String& a, const juce::String& b);
    // Sets one parameter's value, appending a PARAM child when the tree has none with that id.
    static void addNewValueToParameter (juce::ValueTree tree, const juce::var& id, const juce::var& value);
    // Adds the parameters that came with version 1.2.0.0.
    static void update1200 (juce::ValueTree tree);

    //==============================================================================================
    // Change detection.

    // True when the two parameter state trees describe the same sound (one direction: what only the
    // baseline holds is not looked at).
    bool areCoreParametersEquivalent (const juce::ValueTree& current, const juce::ValueTree& baseline) const;
    // True when both modulation trees hold the same connections with approximately equal amounts.
    bool compareModulationTreesSmart (const juce::ValueTree& a, const juce::ValueTree& b) const;
    juce::ValueTree normalizeModulationTree (const juce::ValueTree& tree) const;
    std::map<juce::String, float> extractConnectionMap (const juce::ValueTree& tree) const;
    juce::ValueTree createEmptyModulationTree() const;

    // Runs the modified check when a change is pending and answers isModified.
    bool checkIfModified();
    // The preset bar's text: the preset name (or "(EMPTY)") trimmed, with "*" when modified.
    juce::String getDisplayedPresetName();

    //==============================================================================================
    // Preset files and saving.

    // Saves the current sound under the name at the full path. Returns the preset's row, or null when
    // the file could not be written (the failure is logged) or yields no row.
    juce::XmlElement* savePresetToPath (const juce::String& name, const juce::String& path, bool captureVoices);
    // The same, telling a failed write apart from a written file without a row. A failed write changes
    // neither the live state, the current preset path, the baseline nor the modified marker.
    SaveResult savePreset (const juce::String& name, const juce::File& file, bool captureVoices);
    // The preset bar's save of a name the user typed: into the User bank, as the user's own preset.
    SaveResult saveUserPreset (const juce::String& typedName);
    // The User bank file for a typed name: path separators become "-", and a name that is empty or only
    // dots is refused (invalid file), so the file always lies directly in the User folder.
    static juce::File getUserPresetFile (const juce::String& typedName);

    // The browser row ("ITEM") of one preset file; null for another extension or a file that is
    // missing, empty or not XML.
    static std::unique_ptr<juce::XmlElement> GetXmlPresetData (const juce::File& file);

    //==============================================================================================
    // Loading.

    // Makes a preset tree (current or old layout) the current sound, keeping locked parameters and
    // their connections, and takes it as the new baseline. Always returns null.
    juce::XmlElement*
    loadPresetFromValueTree (juce::ValueTree& preset, const juce::String& path, const juce::File& file);
    // The browser's row selection: loads a preset file and makes it the current preset. False, with
    // nothing changed, when the file is missing, unreadable or not a preset.
    bool loadPresetFile (const juce::File& file);
    // Converts modulation amounts stored in parameter units (version "1.0") into fractions of the
    // target's normalised range (version "1.1"), reading base values from the parameter tree.
    bool convertModulationTreeToV11 (juce::ValueTree& modulation, const juce::ValueTree& parameters) const;

    //==============================================================================================
    // The scan of the preset folders into banks and rows.

    // Appends the column rows and one row per preset of every visible bank (without emptying either
    // first), refills banks and metadata, and rewrites Presets/noodles.bowl.
    void createPresetList();
    // Copies of the banks that the current settings show, in folder path order.
    std::vector<BankInfo> getVisibleBanks() const;

    //==============================================================================================
    // The host program list and the preset paths a host project hands back.

    // Rebuilds programList from presetsData: "Factory" first, then by bank and name ignoring case.
    // Leaves programListDirty to the caller.
    void buildSortedProgramList();
    // The preset file an old preset name (kept before presets had paths) denotes: the Factory folder
    // for a name ending in a space, else the User folder. Empty unless that file exists (see
    // resolvePresetPathInsideTree).
    static juce::String getPathFromOldPresetName (juce::String presetName);
    // The path itself when it names an existing regular ".noodle" file inside the Presets folder, with
    // no ".." component and no symbolic link leading out of the folder; empty for anything else.
    static juce::String resolvePresetPathInsideTree (const juce::String& path);
    // The preset path a host state stored: the path itself when it resolves inside the Presets folder,
    // else the file of the same name in the local bank folder of the same name (a project from
    // another machine), else empty. Every result has passed resolvePresetPathInsideTree.
    static juce::String resolveStoredPresetPath (const juce::String& storedPath);

    //==============================================================================================
    // Members, read and written directly by the processor, the preset browser and the editor.

    std::vector<ProgramInfo> programList;
    // Set on the message thread when the library changed; host threads read it without a lock.
    std::atomic<bool> programListDirty { true };
    std::map<juce::String, BankInfo> banks;
    MetadataInfo metadata;

    std::function<juce::ValueTree()> getModulationState;
    std::function<void (const juce::ValueTree&)> restoreModulation;
    std::function<bool (const juce::String&)> isParameterLocked;

    juce::ValueTree loadedModulation;
    juce::String authorName;
    juce::XmlElement presetsData { "PRESETS_DATA" };
    juce::XmlElement columnHeaders { "HEADERS" };
    std::atomic<bool> checkPending { false };
    bool isModified = false;

    // The synthesiser's voices (not owned), and how to store one voice's oscillator quaternion into its
    // parameters before a save; both set by the processor. Empty entries are skipped.
    std::array<VEKVoice*, 8> voices {};
    std::function<void (VEKVoice*)> saveQuaternionState;

    juce::Value presetNameValue;
    juce::String currentPresetPath;
    // The preset whose name, genre or description the browser's side panel last edited; the browser
    // writes that file from the list when an edit field loses the focus. Empty until the first edit.
    juce::String lastEditedPresetPath;
    juce::AudioProcessorValueTreeState* parameterState = nullptr;
    juce::ValueTree loadedState;

private:
    bool applyPreset (const juce::ValueTree& preset, const juce::String& path, const juce::File& file);
    void convertOldModulation (juce::ValueTree& modulation, const juce::ValueTree& newState, const juce::File& file);
    juce::ValueTree withLockedValuesKept (const juce::ValueTree& newState) const;
    void restoreModulationKeepingLocks (const juce::ValueTree& modulation);

    void rereadBaselineFromCurrentPreset();
    bool isProtectedForSave (const juce::String& name) const;
    juce::XmlElement* updateRowFor (const juce::File& file);

    void appendPresetRows (const BankInfo& bank, const juce::Array<juce::File>& files);
    bool writeListFile() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
