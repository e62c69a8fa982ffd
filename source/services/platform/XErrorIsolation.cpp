// JUCE declares its X11 window system and its table of Xlib's entry points only to files that ask for
// the X headers before anything else of JUCE is included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/platform/XErrorIsolation.h"

#include <array>
#include <atomic>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>
#endif

namespace platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib lets each connection convert an error as it arrives, before the process's handler is called; a
// conversion that answers false keeps the error from the handler.
using ErrorConversion = Bool (*) (::Display*, XErrorEvent*, xError*);
using SetErrorConversion = ErrorConversion (*) (::Display*, int, ErrorConversion);

// JUCE's table of Xlib's entry points leaves this one out.
SetErrorConversion errorConversionSetter()
{
    static juce::DynamicLibrary xlib;
    static const auto setter = []() -> SetErrorConversion
    {
        if (!xlib.open ("libX11.so.6"))
            return nullptr;
        return reinterpret_cast<SetErrorConversion> (xlib.getFunction ("XESetWireToError"));
    }();
    return setter;
}

constexpr int firstErrorCode = 1;
constexpr int lastErrorCode = 255;

// The conversions JUCE's connection had before ours (an extension's own, or Xlib's, which does nothing),
// and the request code of its shared-memory extension. Written on the message thread while the connection
// is locked; read inside Xlib with the connection locked.
struct Coverage
{
    std::array<std::atomic<ErrorConversion>, lastErrorCode + 1> previous {};
    std::atomic<int> sharedMemoryRequest { -1 };
    std::atomic<OwnResourceXErrorObserver> observer { nullptr };
};

Coverage& coverage()
{
    static Coverage instance;
    return instance;
}

bool madeOnConnection (::Display* display, unsigned long resource);

// Runs inside Xlib on the thread that met the error, with the connection locked: it may not talk to the
// server.
Bool keepErrorWithConnection (::Display* display, XErrorEvent* error, xError* wire)
{
    auto& state = coverage();
    if (const auto previous = state.previous[(size_t) error->error_code].load();
        previous != nullptr && !previous (display, error, wire))
        return False;

    if (error->request_code == state.sharedMemoryRequest.load() && error->minor_code == X_ShmAttach)
        return True;

    if (const auto observer = state.observer.load();
        observer != nullptr && madeOnConnection (display, error->resourceid))
        observer ({ error->error_code, error->request_code, error->resourceid });
    return False;
}

void cover (::Display* display)
{
    auto* setConversion = errorConversionSetter();
    if (setConversion == nullptr)
        return;

    // No other thread meets an error of the connection while it is locked.
    auto& state = coverage();
    const auto& x11 = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto firstPrevious = setConversion (display, firstErrorCode, keepErrorWithConnection);
    if (firstPrevious == keepErrorWithConnection)
        return;

    int request = -1, firstEvent = 0, firstError = 0;
    state.sharedMemoryRequest =
        x11.xQueryExtension (display, "MIT-SHM", &request, &firstEvent, &firstError) != 0 ? request : -1;
    state.previous[firstErrorCode] = firstPrevious;
    for (int code = firstErrorCode + 1; code <= lastErrorCode; ++code)
        state.previous[(size_t) code] = setConversion (display, code, keepErrorWithConnection);
}
} // namespace
#endif

void isolateXErrorsOfJucesConnection()
{
#if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        cover (display);
#endif
}

void observeXErrorsAboutOwnResources (OwnResourceXErrorObserver observer)
{
#if JUCE_LINUX || JUCE_BSD
    coverage().observer = observer;
#else
    juce::ignoreUnused (observer);
#endif
}
} // namespace platform

#if JUCE_LINUX || JUCE_BSD
// Last: Xlib's private view of a connection, whose macros would clash with the code above.
#include <X11/Xlibint.h>

namespace platform
{
namespace
{
// A connection's resource ids share the bits outside its mask, which the server chose for it alone.
bool madeOnConnection (::Display* display, unsigned long resource)
{
    return (resource & ~display->resource_mask) == display->resource_base;
}
} // namespace
} // namespace platform
#endif
