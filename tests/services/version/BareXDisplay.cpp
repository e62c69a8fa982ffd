// Only the GUI module is included here: the X11 headers' macros clash with other modules and gtest.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "BareXDisplay.h"

namespace vektest
{
namespace
{
int ignoreXError (::Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateBareXDisplay()
{
    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreXError);
}
} // namespace vektest
