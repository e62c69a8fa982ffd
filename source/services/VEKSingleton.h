#pragma once

#include "services/ConfigLoader.h"
#include "services/SharedLookAndFeelSlot.h"
#include "services/XpanderFilterBank.h"

#include <JuceHeader.h>

#include <memory>

class DefaultLookAndFeel;
class VEKscLookAndFeel;
class VoiceSelectorLookAndFeel;
class LadderLookAndFeel;
class XpanderFilterLookAndFeel;
class WestCoastFilterLookAndFeel;
class OutLookAndFeel;
class PIM2LookAndFeel;
class VPSLookAndFeel;
class VCALookAndFeel;
class MPEInputLookAndFeel;
class LFOLookAndFeel;
class PresetExplorerLookAndFeel;
class DualSlopeLookAndFeel;
class SyncTempoDrawerLookAndFeel;
class SpacerLookAndFeel;
class MenuBarLookAndFeel;
class PresetManagerUILookAndFeel;
class SettingsLookAndFeel;

// The services every plug-in instance in the process shares: the two loading/diagnostic file loggers,
// the settings, the Xpander filter bank and the shared look-and-feel objects. Created by the first
// get() (in practice while the first processor builds its parameter layout) and deleted by JUCE's
// shut-down when the last instance goes; the next get() then builds a fresh one.
class VEKSingleton : public juce::DeletedAtShutdown, public juce::AudioProcessorValueTreeState::Listener
{
public:
    VEKSingleton();
    ~VEKSingleton() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    using Holder = juce::SingletonHolder<VEKSingleton, juce::CriticalSection, false>;
    static Holder singletonHolder;

    // The instance, created on first use. Returns null only to a call made from inside the construction.
    static VEKSingleton* get() { return singletonHolder.get(); }
    static VEKSingleton* getInstanceWithoutCreating() noexcept { return singletonHolder.instance.load(); }
    // Deletes the instance now (JUCE's shut-down does the same); the next get() builds a new one.
    static void deleteInstance() { singletonHolder.deleteInstance(); }

    // Deletes every look-and-feel object that is set and clears its pointer. Message thread only.
    void cleanupLookAndFeels();

    // Builds the Xpander filter bank from the built-in modes and the user's filter-bank files.
    void initializeXpanderFilterBank();

    // Loading and set-up messages go to the loading log, or the general log when that one is missing.
    void logLoadingMessage (const juce::String& message) const;
    // Other messages go to the general log only.
    void logGeneralMessage (const juce::String& message) const;

    static juce::File getLogsFolder();
    static juce::File getFilterBanksFolder();

    std::unique_ptr<juce::FileLogger> loadingLog;
    std::unique_ptr<juce::FileLogger> generalLog;
    ConfigLoader config;
    std::unique_ptr<XpanderFilterBank> xpanderFilterBank;

    // Owned; their classes belong to the editor side, which stores them (see SharedLookAndFeelSlot). The
    // first processor creates them; cleanupLookAndFeels() deletes them.
    SharedLookAndFeelSlot<DefaultLookAndFeel> defaultLookAndFeel;
    SharedLookAndFeelSlot<VEKscLookAndFeel> vekscLookAndFeel;
    SharedLookAndFeelSlot<VoiceSelectorLookAndFeel> voiceSelectorLookAndFeel;
    SharedLookAndFeelSlot<LadderLookAndFeel> ladderLookAndFeel;
    SharedLookAndFeelSlot<XpanderFilterLookAndFeel> xpanderFilterLookAndFeel;
    SharedLookAndFeelSlot<WestCoastFilterLookAndFeel> westCoastFilterLookAndFeel;
    SharedLookAndFeelSlot<OutLookAndFeel> outLookAndFeel;
    SharedLookAndFeelSlot<PIM2LookAndFeel> pim2LookAndFeel;
    SharedLookAndFeelSlot<VPSLookAndFeel> vpsLookAndFeel;
    SharedLookAndFeelSlot<VCALookAndFeel> vcaLookAndFeel;
    SharedLookAndFeelSlot<MPEInputLookAndFeel> mpeInputLookAndFeel;
    SharedLookAndFeelSlot<LFOLookAndFeel> lfoLookAndFeel;
    SharedLookAndFeelSlot<PresetExplorerLookAndFeel> presetExplorerLookAndFeel;
    SharedLookAndFeelSlot<DualSlopeLookAndFeel> dualSlopeLookAndFeel;
    SharedLookAndFeelSlot<SyncTempoDrawerLookAndFeel> syncTempoDrawerLookAndFeel;
    SharedLookAndFeelSlot<SpacerLookAndFeel> spacerLookAndFeel;
    SharedLookAndFeelSlot<MenuBarLookAndFeel> menuBarLookAndFeel;
    SharedLookAndFeelSlot<PresetManagerUILookAndFeel> presetManagerUILookAndFeel;
    SharedLookAndFeelSlot<SettingsLookAndFeel> settingsLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKSingleton)
};
