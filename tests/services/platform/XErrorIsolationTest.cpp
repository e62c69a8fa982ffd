// The plug-in is a guest in a host's process, and Xlib's error handler is the whole process's: a GTK host
// installs one that ends the process on any X error. The tests stand in for such a host. An error on the
// plug-in's own connection (JUCE's) must never reach the host's handler while the plug-in has a window;
// one on a connection of the host's own must reach it exactly once; and the host's handler must be in
// place again once the plug-in's windows are gone.
#include "services/platform/XErrorIsolation.h"
#include "gui/controls/GuiTestSupport.h"
#include "gui/editor/PluginEditor.h"
#include "gui/visualisers/VisualiserTestSupport.h"
#include "processor/PluginProcessor.h"
#include "services/platform/HostXHandlers.h"
#include "services/platform/JucesXConnection.h"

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

    // As a host closes it: the window goes first, then the editor.
    void closeEditor()
    {
        editor->removeFromDesktop();
        editor.reset();
    }

    const juce::Component& getEditor() const { return *editor; }

private:
    VEKAudioProcessor processor;
    std::unique_ptr<VEKAudioProcessorEditor> editor;
};

// What JUCE's focus check does when the focused window goes between two of its requests: it asks for the
// parents of a window that is gone, on JUCE's connection.
void failARequestOnThePluginsConnection (const PluginInstance& instance, const hostx::Connection& host)
{
    jucesx::askWhetherUnderWindowOf (instance.getEditor(), host.goneWindow());
}

bool needsADisplay() { return std::getenv ("DISPLAY") == nullptr; }
} // namespace

TEST (XErrorIsolation, ThePluginsErrorsNeverReachTheHostsHandlerWhileItsEditorsAreOpenInAnyOrder)
{
    if (needsADisplay())
        GTEST_SKIP() << "needs a display";
    vistest::ScopedViewSettings settings;
    settings.config.openGLEnabled = true; // the views' windows and their render threads' requests too
    const hostx::ScopedHostHandler host;
    const hostx::Connection hostConnection;
    ASSERT_TRUE (hostConnection.isOpen());
    const auto* pluginsConnection = jucesx::display();

    // Which editor closes first.
    for (const auto closingOrder : { std::array { 0, 1 }, std::array { 1, 0 } })
    {
        SCOPED_TRACE ("editor " + std::to_string (closingOrder[0]) + " closes first");
        std::array<PluginInstance, 2> instances { PluginInstance (false), PluginInstance (true) };
        for (auto& instance : instances)
            instance.openEditor();
        guitest::pump (200);

        for (const auto closing : closingOrder)
        {
            // Two editors open, then the one left.
            auto& open = instances[(size_t) closing];
            hostx::clearErrors();
            failARequestOnThePluginsConnection (open, hostConnection);
            EXPECT_EQ (hostx::errorsSeenBy (Handler::host, pluginsConnection), 0)
                << "the plug-in's error reached the host's handler";

            hostConnection.failARequest();
            EXPECT_EQ (hostx::errorsSeenBy (Handler::host, hostConnection.get()), 1) << "the host's own error";
            EXPECT_EQ (hostx::errorsSeenBy (Handler::host), 1);
            open.closeEditor();
        }
        EXPECT_EQ (hostx::currentErrorHandler(), Handler::host) << "the host's handler is first again";
    }
}

// A host may set a handler of its own after the plug-in's: it stays in place, every handler is called once
// for an error of the host's, and the plug-in's next editor puts the plug-in's handler first again.
TEST (XErrorIsolation, AHandlerTheHostSetsAfterThePluginsStaysAndIsCalledOnce)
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
        PluginInstance first (false), second (false);
        first.openEditor();

        hostx::setLaterHandler (later);
        first.closeEditor(); // no window of the plug-in's is left: it gives its place back at once
        EXPECT_EQ (hostx::currentErrorHandler(), later) << "the host's later handler was replaced";

        hostConnection.failARequest();
        EXPECT_EQ (hostx::errorsSeenBy (later, hostConnection.get()), 1);
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host, hostConnection.get()), hostCallsPerError);

        // The next editor comes first again, over the later handler.
        second.openEditor();
        hostx::clearErrors();
        failARequestOnThePluginsConnection (second, hostConnection);
        EXPECT_EQ (hostx::errorsSeenBy (later) + hostx::errorsSeenBy (Handler::host), 0)
            << "the plug-in's error reached the host";
        hostConnection.failARequest();
        EXPECT_EQ (hostx::errorsSeenBy (later, hostConnection.get()), 1);
        EXPECT_EQ (hostx::errorsSeenBy (Handler::host, hostConnection.get()), hostCallsPerError);

        second.closeEditor();
        EXPECT_EQ (hostx::currentErrorHandler(), later);
        hostx::takeLaterHandlerAway();
    }
}
