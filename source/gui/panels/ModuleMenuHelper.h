#pragma once

#include "gui/controls/CustomPopupMenu.h"
#include "parameters/ModuleTypes.h"
#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>

// The "Osc Type" and "Filter Type" submenus of the oscillator and filter panels' module menus. Entry i
// of the type's choice list carries the item id firstTypeItemId + i and is enabled unless it is the
// panel's own type. The noise oscillator, the Polyvoks filter and the trailing placeholder choice are
// never listed: the type parameters do not offer them.
struct ModuleMenuHelper
{
    static constexpr int firstTypeItemId = 10;

    static void addOscTypeSubmenu (CustomPopupMenu* menu, juce::LookAndFeel& lookAndFeel, eOscType current)
    {
        auto submenu = std::make_unique<CustomPopupMenu>();
        submenu->setLookAndFeel (&lookAndFeel);

        const auto n = OSC_TYPE_CHOICES.size();
        const auto add = [&] (int index, const juce::String& text)
        { submenu->addItem (firstTypeItemId + index, text, index != (int) current); };

        if (n > 1)
            add (OscTypeVEKsc, juce::String (VEKSC_MENU_TITLE));
        if (n > 2)
            add (OscTypeVPS, VPS_TITLE);
        for (int i = 3; i <= n - 2; ++i)
            add (i, OSC_TYPE_CHOICES[i]);

        menu->addSubMenu ("Osc Type", submenu.release());
    }

    static void addFilterTypeSubmenu (CustomPopupMenu* menu, juce::LookAndFeel& lookAndFeel, eFilterType current)
    {
        auto submenu = std::make_unique<CustomPopupMenu>();
        submenu->setLookAndFeel (&lookAndFeel);

        const auto n = FILTER_TYPE_CHOICES.size();
        const auto add = [&] (int index)
        { submenu->addItem (firstTypeItemId + index, FILTER_TYPE_CHOICES[index], index != (int) current); };

        for (int i = 0; i <= 2; ++i)
            if (n > i + 1)
                add (i);
        for (int i = 4; i <= n - 2; ++i)
            add (i);

        menu->addSubMenu ("Filter Type", submenu.release());
    }
};
