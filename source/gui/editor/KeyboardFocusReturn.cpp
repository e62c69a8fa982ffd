#include "gui/editor/KeyboardFocusReturn.h"

void handKeyboardFocusBack (juce::Component& from)
{
    if (!from.isShowing())
        return;

    for (auto* candidate = &from; candidate != nullptr; candidate = candidate->getParentComponent())
    {
        if (candidate->getWantsKeyboardFocus())
        {
            candidate->grabKeyboardFocus();
            return;
        }
    }
}
