#pragma once

#include "gui/controls/CustomPopupMenu.h"
#include "gui/controls/GuiTestSupport.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace paneltest
{
// The top-level menus on the desktop now.
inline std::vector<CustomPopupMenu*> openMenus()
{
    std::vector<CustomPopupMenu*> menus;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = dynamic_cast<CustomPopupMenu*> (desktop.getComponent (i)))
            if (menu->getParentMenu() == nullptr && !menu->isDismissed())
                menus.push_back (menu);

    return menus;
}

// The open menu whose first item reads `firstItemText`, or null.
inline CustomPopupMenu* openMenuStartingWith (const juce::String& firstItemText)
{
    for (auto* menu : openMenus())
        if (menu->getNumItems() > 0 && menu->getItem (0).text == firstItemText)
            return menu;
    return nullptr;
}

inline CustomPopupMenu* openModuleMenu() { return openMenuStartingWith ("Randomize Module"); }

// The enabled flags of a menu's items by id (separators and submenu rows left out).
inline std::map<int, bool> enabledById (const CustomPopupMenu& menu)
{
    std::map<int, bool> result;
    for (int row = 0; row < menu.getNumItems(); ++row)
        if (const auto& item = menu.getItem (row); !item.isSeparator && item.subMenu == nullptr)
            result[item.itemID] = item.enabled;
    return result;
}

// The submenu row of a menu, or null.
inline const CustomPopupMenu* submenuOf (const CustomPopupMenu& menu, const juce::String& title)
{
    for (int row = 0; row < menu.getNumItems(); ++row)
        if (const auto& item = menu.getItem (row); item.subMenu != nullptr && item.text == title)
            return item.subMenu.get();
    return nullptr;
}

using guitest::pumpUntil;

// A right press as a panel's listener hears it: the event and original component are the component
// pressed, the position in its coordinates.
inline juce::MouseEvent rightPressOn (juce::Component& component, juce::Point<float> local)
{
    return guitest::mouseEventAt (component, local, guitest::rightButton);
}

// Moves the keyboard highlight of a menu to the first enabled row with `itemId` (or, for a submenu row,
// the text) and presses return. Answers whether the row was found.
inline bool chooseByKeyboard (CustomPopupMenu& menu, int itemId, const juce::String& submenuText = {})
{
    for (int step = 0; step <= menu.getNumItems(); ++step)
    {
        const auto row = menu.getHoveredIndex();
        if (row >= 0)
        {
            const auto& item = menu.getItem (row);
            const auto match = submenuText.isNotEmpty() ? (item.subMenu != nullptr && item.text == submenuText)
                                                        : (item.subMenu == nullptr && item.itemID == itemId);
            if (match && item.enabled)
                return menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    }
    return false;
}

// Keeps open menus' pointer polling away from every menu for the test's life.
struct ScopedPointerFarAway
{
    ScopedPointerFarAway()
    {
        CustomPopupMenu::setPointerSource ([] { return juce::Point<int> (-20000, -20000); });
    }
    ~ScopedPointerFarAway()
    {
        CustomPopupMenu::dismissAllOpenMenus();
        CustomPopupMenu::setPointerSource ({});
    }
};

// Expect a component's bounds, naming the component on failure.
#define EXPECT_BOUNDS(component, x, y, w, h)                                                                           \
    EXPECT_EQ ((component).getBounds(), juce::Rectangle<int> (x, y, w, h)) << #component
} // namespace paneltest
