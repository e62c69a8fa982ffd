#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <utility>

// Xlib's private display fields tell which resource ids a connection hands out. Last: its macros
// clash with gtest's names.
#include <X11/Xlibint.h>

namespace vektest
{
namespace
{
struct Recorded
{
    std::mutex lock;
    std::vector<XError> aboutOwnResources;
};

Recorded& recorded()
{
    static Recorded instance;
    return instance;
}

// A connection's resource ids share the bits outside its mask, which the server chose for it alone.
bool madeOn (const Display& display, XID resource)
{
    return (resource & ~display.resource_mask) == display.resource_base;
}

// Runs on whichever thread met the error, inside Xlib: it may not talk to the server.
int recordError (Display* display, XErrorEvent* event)
{
    if (display != nullptr && madeOn (*display, event->resourceid))
        recordXErrorAboutOwnResource ({ event->error_code, event->request_code, event->resourceid });
    return 0;
}

// Fails the test that leaves an error about the process's own resources unclaimed.
class OwnResourceErrorCheck : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { takeXErrorsAboutOwnResources(); }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        for (const auto& error : takeXErrorsAboutOwnResources())
        {
            std::ostringstream text;
            text << "X error " << error.code << " from request " << error.request << " about this process's resource 0x"
                 << std::hex << error.resource;
            ADD_FAILURE() << text.str();
        }
    }
};

XErrorHandler previousHandler = nullptr;
} // namespace

XErrorTolerance::XErrorTolerance()
{
    previousHandler = XSetErrorHandler (recordError);
    ::testing::UnitTest::GetInstance()->listeners().Append (new OwnResourceErrorCheck);
}

XErrorTolerance::~XErrorTolerance() { XSetErrorHandler (previousHandler); }

void recordXErrorAboutOwnResource (const XError& error)
{
    auto& log = recorded();
    const std::scoped_lock guard (log.lock);
    log.aboutOwnResources.push_back (error);
}

std::vector<XError> takeXErrorsAboutOwnResources()
{
    auto& log = recorded();
    const std::scoped_lock guard (log.lock);
    return std::exchange (log.aboutOwnResources, {});
}
} // namespace vektest
