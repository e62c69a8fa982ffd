/*
 * Builds the services shared across the process in a fixed order: both file loggers first, then
 * the messages the settings collected while loading, then the Xpander filter bank, whose loader
 * reports through the loading log. Loading messages fall back to the general log when the loading
 * log is missing, and a message is dropped when its log is missing. Teardown deletes the shared
 * look-and-feel objects and empties the singleton holder before the members are destroyed.
 */
#include "services/VEKSingleton.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/XpanderFilterBankLoader.h"
#include "services/platform/PlatformFolders.h"

VEKSingleton::Holder VEKSingleton::singletonHolder;

namespace
{
// The size JUCE's file logger trims an existing log down to before it appends.
constexpr juce::int64 maxInitialLogSize = 128 * 1024;

// The file sits in the shared Logs folder and is opened with no welcome message; an existing file
// longer than 128 KB is trimmed before new lines are appended.
std::unique_ptr<juce::FileLogger> makeFileLogger (const juce::String& fileName)
{
    return std::make_unique<juce::FileLogger> (
        VEKSingleton::getLogsFolder().getChildFile (fileName), juce::String(), maxInitialLogSize);
}

template <typename LookAndFeelType>
void deleteLookAndFeel (LookAndFeelType*& lookAndFeel)
{
    delete lookAndFeel;
    lookAndFeel = nullptr;
}
} // namespace

VEKSingleton::VEKSingleton()
{
    // Both logs must exist before anything is logged; config is built before this body runs, so
    // its messages are queued and written out here.
    loadingLog = makeFileLogger ("LoadingLog.txt");
    generalLog = makeFileLogger ("genLog.txt");

    for (const auto& message : config.getLoadMessages())
        logLoadingMessage (message);

    juce::Desktop::getInstance();
    initializeXpanderFilterBank();
}

VEKSingleton::~VEKSingleton()
{
    cleanupLookAndFeels();
    // Empties the holder so that getInstanceWithoutCreating() returns null and the next get()
    // builds a new instance.
    singletonHolder.clear (this);
    // The members go in reverse order: filter bank, settings (not saved), general log, loading log.
}

void VEKSingleton::parameterChanged (const juce::String&, float) {}

juce::File VEKSingleton::getLogsFolder() { return platform::sharedVekFolder().getChildFile ("Logs"); }

juce::File VEKSingleton::getFilterBanksFolder() { return platform::sharedVekFolder().getChildFile ("FilterBanks"); }

void VEKSingleton::cleanupLookAndFeels()
{
    // The order in which the processor creates them.
    deleteLookAndFeel (defaultLookAndFeel);
    deleteLookAndFeel (vekscLookAndFeel);
    deleteLookAndFeel (voiceSelectorLookAndFeel);
    deleteLookAndFeel (ladderLookAndFeel);
    deleteLookAndFeel (xpanderFilterLookAndFeel);
    deleteLookAndFeel (westCoastFilterLookAndFeel);
    deleteLookAndFeel (outLookAndFeel);
    deleteLookAndFeel (vpsLookAndFeel);
    deleteLookAndFeel (vcaLookAndFeel);
    deleteLookAndFeel (mpeInputLookAndFeel);
    deleteLookAndFeel (lfoLookAndFeel);
    deleteLookAndFeel (pim2LookAndFeel);
    deleteLookAndFeel (presetExplorerLookAndFeel);
    deleteLookAndFeel (dualSlopeLookAndFeel);
    deleteLookAndFeel (syncTempoDrawerLookAndFeel);
    deleteLookAndFeel (spacerLookAndFeel);
    deleteLookAndFeel (menuBarLookAndFeel);
    deleteLookAndFeel (presetManagerUILookAndFeel);
    deleteLookAndFeel (settingsLookAndFeel);
}

void VEKSingleton::initializeXpanderFilterBank()
{
    // The lambda captures this and is used only during this call; the new bank replaces any bank
    // held before.
    xpanderFilterBank = XpanderFilterBankLoader::loadBank (
        getFilterBanksFolder(), [this] (const juce::String& message) { logLoadingMessage (message); });
}

void VEKSingleton::logLoadingMessage (const juce::String& message) const
{
    if (loadingLog != nullptr)
        loadingLog->logMessage (message);
    else if (generalLog != nullptr)
        generalLog->logMessage (message);
}

void VEKSingleton::logGeneralMessage (const juce::String& message) const
{
    if (generalLog != nullptr)
        generalLog->logMessage (message);
}
