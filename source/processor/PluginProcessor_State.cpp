#include "processor/PluginProcessor.h"

#include "modulation/ModulationUIManager.h"
#include "parameters/FiniteParameterValues.h"
#include "parameters/LockableParameters.h"
#include "parameters/VEKParameters.h"
#include "processor/HostCallGuard.h"
#include "services/SafeParsing.h"
#include "services/VEKSingleton.h"
#include "services/version/VersionInfo.h"

#include <array>
#include <charconv>

namespace
{
const juce::Identifier locksType { "LOCKS" };
const juce::Identifier quaternionType { "QUAT" };
const juce::Identifier modulationType { "MODULATION_SYSTEM" };
const juce::Identifier connectionsType { "MODULATION_CONNECTIONS" };
const juce::Identifier infoType { "INFO" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier pathProperty { "Path" };
const juce::Identifier versionProperty { "version" };

constexpr std::array<const char*, 4> quaternionPrefixes {
    "VEKSC_QUAT_L_", "VEKSC_QUAT_I_", "VEKSC_QUAT_J_", "VEKSC_QUAT_K_"
};

// The four bytes 'V' 'C' '2' '!' read as a little-endian 32-bit number.
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr int stateHeaderSize = 8;

void logStateMessage (const juce::String& message)
{
    if (const auto* services = VEKSingleton::getInstanceWithoutCreating())
        services->logLoadingMessage (message);
}

// The shortest decimal text that reads back as exactly this double, always with a decimal point or an
// exponent, so a float widened to a double keeps every one of its digits in the saved text.
juce::String exactDoubleText (double value)
{
    char digits[32] {};
    const auto result = std::to_chars (digits, digits + sizeof (digits) - 3, value);
    auto* end = result.ptr;
    const std::string_view written (digits, (size_t) (end - digits));
    if (written.find_first_of (".en") == std::string_view::npos)
    {
        *end++ = '.';
        *end++ = '0';
    }
    return juce::String (digits, (size_t) (end - digits));
}

// The XML element of a state block, or null when the block is too short, carries another format, has
// no text or its text does not parse. Nothing here trusts the length the block claims.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return nullptr;

    const auto claimedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (claimedLength < 1)
        return nullptr;

    const auto length = juce::jmin (claimedLength, sizeInBytes - stateHeaderSize);
    const auto text = juce::String::fromUTF8 (bytes + stateHeaderSize, length);
    if (text.isEmpty())
        return nullptr;

    return safeparse::parseXml (text);
}

juce::ValueTree takeChild (juce::ValueTree& tree, const juce::Identifier& type)
{
    auto child = tree.getChildWithName (type);
    if (child.isValid())
        tree.removeChild (child, nullptr);
    return child;
}
} // namespace

float GetValueTreeVal (juce::ValueTree tree, juce::String identifier, float defaultValue)
{
    for (const auto& child : tree)
        if (child.getProperty (idProperty).toString() == identifier)
            return (float) child.getProperty (valueProperty, 0.0);

    return defaultValue;
}

// ---- Writing --------------------------------------------------------------------------------------------------

void VEKAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const HostCallGuard serialisedWithMessageThread;

    auto state = parameters.copyState();
    const auto staleModulation = state.getChildWithName (modulationType);
    if (staleModulation.isValid())
        state.removeChild (staleModulation, nullptr);

    state.appendChild (buildLocksTree(), nullptr);
    state.appendChild (buildQuaternionTree(), nullptr);
    state.appendChild (modulationSystem != nullptr ? modulationSystem->saveModulationState()
                                                   : juce::ValueTree (modulationType),
                       nullptr);

    juce::ValueTree info (infoType);
    info.setProperty (
        pathProperty, presetManager != nullptr ? presetManager->currentPresetPath : juce::String(), nullptr);
    state.appendChild (info, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Locks still waiting for the editor are written as well: a project saved before the editor was ever
// opened would otherwise lose the locks it was restored with.
juce::ValueTree VEKAudioProcessor::buildLocksTree() const
{
    juce::ValueTree locks (locksType);
    for (const auto* parameter : getParameters())
    {
        const auto* lockable = dynamic_cast<const LockableRangeAudioParameter*> (parameter);
        if (lockable == nullptr)
            continue;

        const juce::Identifier id (lockable->getParameterID());
        const bool pending = pendingUserLocks.isValid() && pendingUserLocks.hasProperty (id);
        if (lockable->isUserLocked() || pending)
            locks.setProperty (id, true, nullptr);
    }
    return locks;
}

juce::ValueTree VEKAudioProcessor::buildQuaternionTree() const
{
    juce::ValueTree quaternions (quaternionType);
    for (int voiceIndex = 0; voiceIndex < VEKParameters::numVoices; ++voiceIndex)
    {
        const auto* voice = presetManager != nullptr ? presetManager->voices[(size_t) voiceIndex] : nullptr;
        const auto quaternion = voice != nullptr ? voice->quaternionOsc.getQuaternion() : VEKsc::Quaternion {};

        for (size_t component = 0; component < quaternionPrefixes.size(); ++component)
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, quaternionPrefixes[component] + juce::String (voiceIndex), nullptr);
            param.setProperty (valueProperty, exactDoubleText ((double) quaternion[component]), nullptr);
            quaternions.appendChild (param, nullptr);
        }
    }
    return quaternions;
}

// ---- Reading --------------------------------------------------------------------------------------------------

void VEKAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const HostCallGuard serialisedWithMessageThread;

    // A block of another kind would replace the parameter tree with a tree of another type: every
    // parameter would reset, and every preset saved from then on would be unreadable.
    if (xml->getTagName() != parameters.state.getType().toString())
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (restored.isValid())
    {
        // The VST3 wrapper keeps what a restore changes from the host's edit controller.
        const auto valuesBefore = controllerValueReport.currentValues();
        restoreState (*xml, restored);
        controllerValueReport.markValuesChangedSince (valuesBefore);
    }
    else
        logStateMessage ("Invalid xml Tree");

    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
}

void VEKAudioProcessor::restoreState (const juce::XmlElement& received, juce::ValueTree& restored)
{
    pendingUserLocks = takeChild (restored, locksType);
    const auto quaternions = takeChild (restored, quaternionType);

    juce::ValueTree modulation;
    if (const auto stored = takeChild (restored, modulationType); stored.isValid())
        modulation = stored.createCopy();

    const auto presetPath = resolveRestoredPresetPath (restored);
    takeChild (restored, infoType);

    logStateMessage (juce::String ("VEK V") + version::runningVersion + "\nValid Xml Tree\nXmlState = \n");
    logStateMessage (received.toString());
    logStateMessage ("\nNew Tree = \n" + restored.toXmlString());

    // The preset manager re-reads its comparison baseline from the current path when the state is
    // replaced, so the path has to be in place first.
    if (presetManager != nullptr)
        presetManager->currentPresetPath = presetPath;

    // Neither the parameters nor the host may ever see a value that is not a number.
    finitevalues::replaceNonFiniteValues (restored, parameters);
    parameters.replaceState (restored);
    PresetManager::UpdateTree (parameters.state);

    if (quaternions.isValid())
    {
        finitevalues::replaceNonFiniteValues (quaternions, parameters);
        restoreQuaternions (quaternions);
    }

    restoreModulationFromState (modulation);

    logStateMessage ("\nUpdated Tree = \n" + parameters.state.toXmlString());
}

// Only a preset file inside the local Presets folder may become the current preset: the path comes
// from a project file that may have been made elsewhere.
juce::String VEKAudioProcessor::resolveRestoredPresetPath (const juce::ValueTree& restored) const
{
    const auto info = restored.getChildWithName (infoType);
    if (info.isValid())
        return PresetManager::resolveStoredPresetPath (info.getProperty (pathProperty).toString());

    return PresetManager::getPathFromOldPresetName (
        restored.getProperty (PresetManager::presetNameProperty).toString());
}

// The saved quaternions win over the per-voice quaternion parameters the replaced state has just
// handed to the oscillators.
void VEKAudioProcessor::restoreQuaternions (const juce::ValueTree& quaternions)
{
    std::array<VEKsc::Quaternion, VEKParameters::numVoices> values {};
    for (int voiceIndex = 0; voiceIndex < VEKParameters::numVoices; ++voiceIndex)
        for (size_t component = 0; component < quaternionPrefixes.size(); ++component)
            values[(size_t) voiceIndex][component] =
                GetValueTreeVal (quaternions, quaternionPrefixes[component] + juce::String (voiceIndex), 0.0f);

    if (presetManager == nullptr)
        return;

    for (size_t voiceIndex = 0; voiceIndex < values.size(); ++voiceIndex)
        if (auto* voice = presetManager->voices[voiceIndex])
            voice->quaternionOsc.restoreQuaternion (values[voiceIndex]);
}

void VEKAudioProcessor::restoreModulationFromState (juce::ValueTree& modulation)
{
    if (!modulation.isValid())
        return;

    const auto connections = modulation.getChildWithName (connectionsType);
    if (!connections.isValid())
        return;

    if (connections.getProperty (versionProperty, "1.0").toString() == "1.0" && presetManager != nullptr)
        presetManager->convertModulationTreeToV11 (modulation, parameters.state);

    RestoreModulation (modulation);
}

// ---- Modulation restore ---------------------------------------------------------------------------------------

void VEKAudioProcessor::RestoreModulation (const juce::ValueTree& modulation)
{
    if (modulationSystem == nullptr)
        return;

    struct KeptConnection
    {
        ModulationMatrix* matrix;
        ModulationMatrix::Connection connection;
    };

    const auto isLockedTarget = [this] (const ModulationMatrix& matrix, int targetIndex)
    {
        auto id = matrix.getName (targetIndex);
        if (id.contains ("@"))
            id = id.upToFirstOccurrenceOf ("@", false, false);
        const auto* lockable = dynamic_cast<const LockableRangeAudioParameter*> (parameters.getParameter (id));
        return lockable != nullptr && lockable->isUserLocked();
    };

    std::vector<ModulationMatrix*> matrices;
    for (int voice = 0; voice < synth.getNumVoices(); ++voice)
        if (auto* context = modulationSystem->getVoiceContext (voice))
            if (auto* matrix = context->getMatrix())
                matrices.push_back (matrix);

    std::vector<KeptConnection> kept;
    for (auto* matrix : matrices)
    {
        for (const auto& connection : matrix->copyConnectionSnapshot())
            if (isLockedTarget (*matrix, connection.targetIndex))
                kept.push_back ({ matrix, connection });
    }

    for (auto* matrix : matrices)
        matrix->clearAllConnections();

    for (const auto& [matrix, connection] : kept)
        matrix->addConnection (connection.sourceIndex, connection.targetIndex, connection.amount, 0.0f);

    modulationSystem->unmuteAllSources();
    modulationSystem->sendChangeMessage();

    if (!modulationSystem->loadModulationState (modulation))
        return;

    if (auto* uiManager = sharedData.uiManager.get())
    {
        uiManager->refreshAvailableSources();
        uiManager->sendChangeMessage();
    }

    if (editorContext != nullptr)
        editorContext->stateRestored.sendChangeMessage();
}

// ---- Locks restored with a state ------------------------------------------------------------------------------

void VEKAudioProcessor::applyPendingUserLocks()
{
    if (!pendingUserLocks.isValid())
        return;

    for (int index = 0; index < pendingUserLocks.getNumProperties(); ++index)
    {
        const auto id = pendingUserLocks.getPropertyName (index).toString();
        if (auto* lockable = dynamic_cast<LockableRangeAudioParameter*> (parameters.getParameter (id)))
            lockable->setUserLocked (true);
    }

    pendingUserLocks.removeAllProperties (nullptr);
}
