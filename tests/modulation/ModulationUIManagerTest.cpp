/*
 * Checks the UI manager that SharedDataObject creates. It covers choosing the selected source
 * output, the list of voice-0 outputs offered to the editor, their display names, and forwarding
 * the modulation system's change broadcasts to the manager's own listeners. Registering through
 * FacadeHarness attaches the manager to the system and fills the list. A manager that is not
 * attached lists nothing and names every id "Unknown". BroadcastCounter counts broadcasts from the
 * manager.
 */
#include "modulation/ModulationSystemTestSupport.h"

#include <gtest/gtest.h>

using facadetest::BroadcastCounter;
using facadetest::FacadeHarness;

TEST (ModulationUIManager, TheSharedDataCreatesAnEmptyManager)
{
    SharedDataObject shared;
    ASSERT_NE (shared.uiManager, nullptr);
    EXPECT_TRUE (shared.uiManager->getSelectedSourceId().isEmpty());
    EXPECT_TRUE (shared.uiManager->getAvailableSources().empty());
    EXPECT_EQ (shared.uiManager->getModulationSystem(), nullptr);
    EXPECT_EQ (shared.uiManager->getSharedData(), nullptr);

    // Before it is attached nothing is listed and names are unknown.
    shared.uiManager->refreshAvailableSources();
    EXPECT_TRUE (shared.uiManager->getAvailableSources().empty());
    EXPECT_EQ (shared.uiManager->getSourceName ("MPE@0#0"), "Unknown");
}

TEST (ModulationUIManager, SelectingTogglesSetsOrIgnores)
{
    struct Case
    {
        const char* name;
        const char* selectedBefore;
        const char* requested;
        const char* selectedAfter;
        int broadcasts;
    };

    // Requesting the selected id again clears it. Requesting an empty id clears it and broadcasts
    // even when nothing was selected. An id that is not listed, such as voice 3's output, changes
    // nothing and broadcasts nothing.
    for (const auto& c : std::initializer_list<Case> {
             { "select a listed output", "", "MLFO1@0#0", "MLFO1@0#0", 1 },
             { "select another listed output", "MLFO1@0#0", "MPE@0#6", "MPE@0#6", 1 },
             { "select the selected output again", "MLFO1@0#0", "MLFO1@0#0", "", 1 },
             { "select nothing", "MLFO1@0#0", "", "", 1 },
             { "select nothing while nothing is selected", "", "", "", 1 },
             { "select an unlisted id", "MLFO1@0#0", "MLFO1@3#0", "MLFO1@0#0", 0 },
             { "select an unknown id", "", "NOPE@0#0", "", 0 },
         })
    {
        SCOPED_TRACE (c.name);
        FacadeHarness h;
        auto& manager = *h.shared.uiManager;
        // Sets the starting selection and delivers its broadcast before the counter is created.
        manager.setSelectedSource (c.selectedBefore);
        manager.dispatchPendingMessages();

        BroadcastCounter counter (manager);
        manager.setSelectedSource (c.requested);
        EXPECT_EQ (manager.getSelectedSourceId(), c.selectedAfter);
        EXPECT_EQ (counter.deliver(), c.broadcasts);
    }

    // With an empty list nothing can be selected.
    SharedDataObject unattached;
    // An unattached manager lists nothing, so even a real voice-0 id is refused.
    BroadcastCounter counter (*unattached.uiManager);
    unattached.uiManager->setSelectedSource ("MLFO1@0#0");
    EXPECT_TRUE (unattached.uiManager->getSelectedSourceId().isEmpty());
    EXPECT_EQ (counter.deliver(), 0);
}

TEST (ModulationUIManager, ListsAvailableOutputsInDisplayOrder)
{
    FacadeHarness h;
    auto& system = *h.system;
    auto& manager = *h.shared.uiManager;

    // Registration attached the manager and refreshed the list: sources by order, outputs by number.
    EXPECT_EQ (manager.getModulationSystem(), &system);
    EXPECT_EQ (manager.getSharedData(), &h.shared);
    // Registration order of the sources, and within each source its outputs by number.
    const std::vector<juce::String> registered { "MLFO1@0#0",   "MLFO1@0#1",   "MLFO2@0#0",   "MLFO2@0#1",  "PIM2@0#0",
                                                 "PIM2@0#1",    "PIM2@0#2",    "PIM2@0#3",    "MPE@0#0",    "MPE@0#1",
                                                 "MPE@0#2",     "MPE@0#3",     "MPE@0#4",     "MPE@0#5",    "MPE@0#6",
                                                 "DSLOPE1@0#0", "DSLOPE1@0#1", "DSLOPE1@0#2", "DSLOPE1@0#3" };
    EXPECT_EQ (manager.getAvailableSources(), registered);

    // A display order within a source, a source moved to the front, and one without a voice-0 modulator.
    system.registerSource ({ "PIM2", 4, true, "PIM", juce::Colours::red, {}, {}, {}, 2, { 3, 2, 1, 0 } });
    system.registerSource ({ "DSLOPE1", 2, true, "Slopes", juce::Colours::red, {}, {}, {}, -1, {} });
    system.registerSource ({ "GHOST", 1, true, "Ghost", juce::Colours::red, {}, {}, {}, -5, {} });
    // The system is initialised again after re-registering, before the manager is refreshed.
    system.initialize (&h.shared);
    manager.refreshAvailableSources();

    const std::vector<juce::String> reordered { "DSLOPE1@0#0", "DSLOPE1@0#1", "MLFO1@0#0", "MLFO1@0#1", "MLFO2@0#0",
                                                "MLFO2@0#1",   "PIM2@0#3",    "PIM2@0#2",  "PIM2@0#1",  "PIM2@0#0",
                                                "MPE@0#0",     "MPE@0#1",     "MPE@0#2",   "MPE@0#3",   "MPE@0#4",
                                                "MPE@0#5",     "MPE@0#6" };
    EXPECT_EQ (manager.getAvailableSources(), reordered);
}

TEST (ModulationUIManager, ARefreshClearsASelectionThatIsNoLongerListed)
{
    FacadeHarness h;
    auto& system = *h.system;
    auto& manager = *h.shared.uiManager;
    manager.setSelectedSource ("MPE@0#6");
    manager.dispatchPendingMessages();

    BroadcastCounter counter (manager);
    // A refresh that keeps the selected id listed keeps the selection and broadcasts nothing.
    manager.refreshAvailableSources();
    EXPECT_EQ (manager.getSelectedSourceId(), "MPE@0#6");
    EXPECT_EQ (counter.deliver(), 0);

    // MPE now has six outputs, so "MPE@0#6" drops out. The selection is cleared with one
    // broadcast, and 19 - 1 = 18 outputs remain.
    system.registerSource ({ "MPE", 6, true, "MPE", juce::Colours::red, {}, {}, {}, 3, {} });
    system.initialize (&h.shared);
    manager.refreshAvailableSources();
    EXPECT_TRUE (manager.getSelectedSourceId().isEmpty());
    EXPECT_EQ (counter.deliver(), 1);
    EXPECT_EQ (manager.getAvailableSources().size(), 18u);
}

TEST (ModulationUIManager, NamesComeFromTheSourceTable)
{
    FacadeHarness h;
    auto& manager = *h.shared.uiManager;
    // A name function per output: output 1 gives "LFO 1 Phi".
    h.system->registerSource ({ "MLFO1",
                                2,
                                true,
                                "LFO 1",
                                juce::Colours::red,
                                {},
                                {},
                                [] (int output) { return output == 0 ? "LFO 1" : "LFO 1 Phi"; },
                                0,
                                {} });
    h.system->initialize (&h.shared);

    EXPECT_EQ (manager.getSourceName ("MLFO1@0#1"), "LFO 1 Phi");
    // An MPE output keeps its default name, numbered from one: output 0 is "#1".
    EXPECT_EQ (manager.getSourceName ("MPE@0#0"), "MPE #1");
    EXPECT_EQ (manager.getSourceName ("MLFO1@4#1"), "Unknown");
    EXPECT_EQ (manager.getSourceName (""), "Unknown");
}

TEST (ModulationUIManager, ForwardsEverySystemBroadcastOncePerDelivery)
{
    FacadeHarness h;
    auto& manager = *h.shared.uiManager;
    manager.setSelectedSource ("MLFO2@0#1");
    manager.dispatchPendingMessages();
    const auto listed = manager.getAvailableSources();

    BroadcastCounter first (manager), second (manager);
    // Two changes on the system, a new connection and a mute. Each listener on the manager must
    // then see exactly one broadcast.
    h.system->setConnectionAmountAllVoicesInternal ("LADDER_RES", "MLFO2@0#1", 0.5f);
    h.system->setSourceMuted ("MLFO2@0#1", true);
    ASSERT_TRUE (themetest::pumpMessagesUntil ([&] { return first.count > 0 && second.count > 0; }));
    // Keeps pumping messages after both counts arrive, so a late second broadcast would be caught.
    themetest::pumpMessagesFor (50);

    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.count, 1);
    EXPECT_EQ (manager.getSelectedSourceId(), "MLFO2@0#1");
    EXPECT_EQ (manager.getAvailableSources(), listed);

    // Other broadcasters are not forwarded.
    juce::ChangeBroadcaster stranger;
    // A broadcaster other than the attached system is ignored. The count stays at the one
    // broadcast seen earlier.
    manager.changeListenerCallback (&stranger);
    EXPECT_EQ (first.deliver(), 1);
}

TEST (ModulationUIManager, OutlivingItsSystemIsSafe)
{
    FacadeHarness h;
    auto& manager = *h.shared.uiManager;
    // Destroys the system while the manager lives on. The manager must then report no system and
    // unknown names, and a refresh must still run.
    h.system.reset();

    EXPECT_EQ (manager.getModulationSystem(), nullptr);
    EXPECT_EQ (manager.getSourceName ("MPE@0#0"), "Unknown");
    manager.refreshAvailableSources();

    // Attaching to a new system moves the subscription there.
    ModulationSystem replacement (h.colours);
    // The manager now follows the replacement's broadcasts. Attaching nullptr detaches it again.
    manager.attach (&replacement, &h.shared);
    BroadcastCounter counter (manager);
    replacement.unmuteAllSources();
    replacement.dispatchPendingMessages();
    EXPECT_EQ (counter.deliver(), 1);
    manager.attach (nullptr, &h.shared);
    EXPECT_EQ (manager.getModulationSystem(), nullptr);
}
