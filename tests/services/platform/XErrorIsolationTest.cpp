// The plug-in is a guest in a host's process, and Xlib's error handler is the whole process's: a GTK host
// installs one that ends the process on any X error. The tests stand in for such a host. An error on the
// plug-in's own connection (JUCE's) must never reach the host's handler, with editors open or after they
// closed; one on a connection of the host's own must reach it exactly once; and the host's handler must
// stay first, whatever the plug-in's editors do.
#include "services/platform/XErrorIsolation.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/PluginEditor.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "processor/PluginProcessor.h"
#include "services/platform/HostXHandlers.h"
#include "services/platform/JucesXConnection.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

using hostx::Handler;

namespace
{
class PluginInstance
{
public:
    explicit PluginInstance (bool expanded) { processor.sharedData.modulationSectionExpanded = expanded; }

    void openEditor()
    {
        editor = std::make_unique<VEKAudioProcessorEditor> (processor, processor.getEditorContext());
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void closeEditor() { editor.reset(); }

private:
    VEKAudioProcessor processor;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};

// What JUCE's focus check does when the focused window goes between two of its requests: it asks for the
// parents of a window that is gone, on JUCE's connection.
void failARequestOnThePluginsConnection (const hostx::Connection& host)
{
    jucesx::askForTheParentsOf (host.goneWindow());
}

bool needsADisplay() { return std::getenv ("DISPLAY") == nullptr; }
} // namespace

TEST (XErrorIsolation, ThePluginsErrorsNeverReachTheHostsHandlerAsEditorsOpenAndCloseInAnyOrder)
{
    if (needsADisplay())
        GTEST_SKIP() << "needs a display";
    vistest::ScopedViewSettings settings;
    settings.config.openGLEnabled = true; // the views' windows and their render threads' requests too
    const hostx::ScopedHostHandler host;
    const hostx::Connection hostConnection;
    ASSERT_TRUE (hostConnection.isOpen());
    const auto* pluginsConnection = jucesx::display();

    const auto expectErrorsToReachTheHostOnlyFromItsOwnConnection = [&]
    {
        hostx::clearErrors();
        failARequestOnThePluginsConnection (hostConnection);
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host, pluginsConnection), 0) << "the plug-in's error reached the host";
        hostConnection.failARequest();
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host, hostConnection.get()), 1) << "the host's own error";
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host), 1);
        EXPECT_EQ (hostx::currentErrorHandler(), Handler::host) << "the host's handler is first";
    };

    // Which editor closes first.
    for (const auto closingOrder : { std::array { 0, 1 }, std::array { 1, 0 } })
    {
        SCOPED_TRACE ("editor " + std::to_string (closingOrder[0]) + " closes first");
        std::array<PluginInstance, 2> instances { PluginInstance (false), PluginInstance (true) };
        for (auto& instance : instances)
        {
            instance.openEditor();
            expectErrorsToReachTheHostOnlyFromItsOwnConnection();
        }
        guitest::pump (200);

        for (const auto closing : closingOrder)
        {
            instances[(size_t) closing].closeEditor();
            // With one editor left, then none: JUCE's connection still answers other clients (their
            // clipboard requests, the desktop's settings), and its errors stay its own.
            expectErrorsToReachTheHostOnlyFromItsOwnConnection();
        }
    }
}

// A host may set a handler of its own after the plug-in's editor opened: the plug-in's errors reach it no
// more than the first, the host's own reach each handler once as the chain goes, and it stays in place.
TEST (XErrorIsolation, AHandlerTheHostSetsLaterNeverSeesThePluginsErrors)
{
    if (needsADisplay())
        GTEST_SKIP() << "needs a display";
    const hostx::Connection hostConnection;
    ASSERT_TRUE (hostConnection.isOpen());

    struct Case
    {
        Handler later;
        int hostCallsPerError; // how often the host's first handler is reached through the later one
    };
    for (const auto& [later, hostCallsPerError] :
         { Case { Handler::laterEndingThere, 0 }, Case { Handler::laterHandingOn, 1 } })
    {
        SCOPED_TRACE (later == Handler::laterEndingThere ? "a later handler that ends there"
                                                         : "a later handler that hands on");
        const hostx::ScopedHostHandler host;
        PluginInstance instance (false);
        instance.openEditor();
        hostx::setLaterHandler (later);

        failARequestOnThePluginsConnection (hostConnection);
        EXPECT_EQ (hostx::errorsSeenBy (later) + hostx::errorsSeenBy (Handler::host), 0)
            << "the plug-in's error reached the host";
        hostConnection.failARequest();
        EXPECT_EQ (hostx::errorsSeenBy (later, hostConnection.get()), 1);
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host, hostConnection.get()), hostCallsPerError);

        instance.closeEditor();
        EXPECT_EQ (hostx::currentErrorHandler(), later) << "the host's later handler was replaced";
        hostx::takeLaterHandlerAway();
    }
}

// A software renderer learns whether the display can share memory with it by attaching a segment inside a
// handler of its own: that one error of the plug-in's connection still reaches the handler that asked.
TEST (XErrorIsolation, AFailedSharedMemoryAttachmentStillReachesTheHandlerThatAskedForIt)
{
    if (needsADisplay())
        GTEST_SKIP() << "needs a display";
    platform::isolateXErrorsOfJucesConnection();
    const hostx::ScopedHostHandler host;
    hostx::setLaterHandler (Handler::trap);
    jucesx::attachMissingSharedMemory();
    hostx::takeLaterHandlerAway();
    EXPECT_EQ (hostx::errorsSeenBy (Handler::trap, jucesx::display()), 1);
}

// An error about one of the plug-in's own windows is a fault of the plug-in's, not a race with another
// client: absorbed like the others, it is still shown to the tests, which fail on one left unclaimed.
TEST (XErrorIsolation, AnErrorAboutOneOfThePluginsOwnWindowsIsStillSeenByTheTests)
{
    if (needsADisplay())
        GTEST_SKIP() << "needs a display";
    platform::isolateXErrorsOfJucesConnection();
    const hostx::ScopedHostHandler host;
    juce::Component gone;
    gone.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    const auto goneWindow = jucesx::nativeWindowOf (gone);
    ASSERT_NE (goneWindow, 0u);
    gone.removeFromDesktop();

    jucesx::askForTheParentsOf (goneWindow);
    EXPECT_EQ (hostx::errorsSeenBy (Handler::host), 0);
    const auto errors = vektest::takeXErrorsAboutOwnResources();
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_EQ (errors[0].code, 3) << "BadWindow";
    EXPECT_EQ (errors[0].request, 15) << "QueryTree";
    EXPECT_EQ (errors[0].resource, goneWindow);
}
