// JUCE declares its X11 window system and its table of Xlib's entry points only to files that ask for
// the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/platform/XErrorIsolation.h"

#include <array>
#include <atomic>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Ours among the error handlers Xlib calls for the whole process. It keeps the handlers it found first
// each time it took the first place, and hands on to the latest. Should that one hand on to ours in turn
// (it was set after ours, and found ours first), ours hands on to the one before, and so on: every
// handler is called once. Changed on the message thread only; read on whichever thread meets an error.
class HandlerChain
{
public:
    using Setter = XErrorHandler (*) (XErrorHandler);

    void takeFirstPlace (XErrorHandler ours, Setter set)
    {
        const auto found = set (ours);
        if (found == ours)
            return;

        const auto count = linkCount.load();
        if (count == maxLinks)
        {
            // Handlers set over ours this many times are not of our making: ours stays where it was.
            set (found);
            return;
        }
        links[(size_t) count].store (found);
        linkCount.store (count + 1);
    }

    // Puts back the handler ours found, where ours is still first; a handler set after ours stays in
    // place. Answers whether ours can no longer be called. The first handler found stays known, for a
    // caller that puts ours back later.
    bool giveBackFirstPlace (XErrorHandler ours, Setter set)
    {
        const auto count = linkCount.load();
        if (count == 0)
            return true;

        const auto found = set (links[(size_t) count - 1].load());
        if (found != ours)
        {
            set (found);
            return false;
        }
        if (count == 1)
            return true;

        // The handler ours put back was set after ours: it may still hand on to ours.
        linkCount.store (count - 1);
        return false;
    }

    int handOn (::Display* display, XErrorEvent* event) const
    {
        // How often ours has been met again on this thread while handing on.
        static thread_local int depth = 0;

        const auto index = linkCount.load() - 1 - depth;
        if (index < 0)
            return 0;

        const auto next = links[(size_t) index].load();
        ++depth;
        const auto result = next (display, event);
        --depth;
        return result;
    }

private:
    static constexpr int maxLinks = 8;
    std::array<std::atomic<XErrorHandler>, maxLinks> links {};
    std::atomic<int> linkCount { 0 };
};

HandlerChain handlers;
std::atomic<::Display*> ownDisplay { nullptr };

// Runs inside Xlib on the thread that met the error: it may not talk to the server.
int absorbOwnErrors (::Display* display, XErrorEvent* event)
{
    return display != nullptr && display == ownDisplay.load() ? 0 : handlers.handOn (display, event);
}

// A handler of ours left in another's chain must stay callable after the host lets the module go.
void keepModuleLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&absorbOwnErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Message thread only.
struct Installation
{
    int holders = 0;
    bool first = false;
    bool oursMayBeCalled = false;
    bool releaseScheduled = false;
    juce::DeletedAtShutdown* shutdownHook = nullptr;
};

Installation& installation()
{
    static Installation state;
    return state;
}

constexpr int windowCheckIntervalMs = 100;

void giveBackFirstPlace()
{
    auto& state = installation();
    if (!state.first)
        return;
    state.first = false;

    // The errors of the requests made so far arrive while ours is still first.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (auto* display = ownDisplay.load(); windowSystem != nullptr && windowSystem->getDisplay() == display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
    state.oursMayBeCalled =
        !handlers.giveBackFirstPlace (absorbOwnErrors, juce::X11Symbols::getInstance()->xSetErrorHandler);
}

class GiveBackAtShutdown : public juce::DeletedAtShutdown
{
public:
    ~GiveBackAtShutdown() override
    {
        auto& state = installation();
        giveBackFirstPlace();
        if (state.oursMayBeCalled)
            keepModuleLoaded();
        state.shutdownHook = nullptr;
    }
};

void takeFirstPlace()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    auto& state = installation();
    ownDisplay = display;
    handlers.takeFirstPlace (absorbOwnErrors, juce::X11Symbols::getInstance()->xSetErrorHandler);
    state.first = true;
    state.oursMayBeCalled = true;
    if (state.shutdownHook == nullptr)
        state.shutdownHook = new GiveBackAtShutdown();
}

// A window of the program left on the desktop (a menu that outlived the editor) still meets errors.
void giveBackOnceNoWindowIsLeft()
{
    auto& state = installation();
    state.releaseScheduled = false;
    if (state.holders > 0)
        return;

    if (juce::ComponentPeer::getNumPeers() > 0)
    {
        state.releaseScheduled = true;
        juce::Timer::callAfterDelay (windowCheckIntervalMs, giveBackOnceNoWindowIsLeft);
        return;
    }
    giveBackFirstPlace();
}

bool hostedInAnotherProgram() { return !juce::JUCEApplicationBase::isStandaloneApp(); }
} // namespace
#endif

XErrorIsolation::XErrorIsolation()
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    if (!hostedInAnotherProgram())
        return;
    ++installation().holders;
    takeFirstPlace();
#endif
}

XErrorIsolation::~XErrorIsolation()
{
#if JUCE_LINUX || JUCE_BSD
    if (!hostedInAnotherProgram())
        return;
    auto& state = installation();
    if (--state.holders == 0 && !state.releaseScheduled)
        giveBackOnceNoWindowIsLeft();
#endif
}
} // namespace platform
