#pragma once

#include "gui/controls/CustomPopupMenu.h"
#include "gui/panels/IGUIModule.h"
#include "parameters/ModuleTypes.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

// The right-click menu of a module panel: "Randomize Module", "Lock Module", "Unlock Module" and, for
// oscillator and filter panels, the type submenu (ModuleMenuHelper). Also the rules for which presses
// open it.
namespace ModuleMenu
{
enum ItemIds
{
    randomizeModuleItem = 1,
    lockModuleItem = 2,
    unlockModuleItem = 3
};

// The type submenu's target: choosing entry i writes choice i into the type parameter.
struct TypeTarget
{
    juce::RangedAudioParameter* typeParameter = nullptr;
    int ownType = 0;
    int numChoices = 0; // the size of the shared choice list, placeholder included
    juce::UndoManager* undoManager = nullptr;
};

// The three module items, enabled by the panel's lock state: randomise and lock while anything is
// unlocked, unlock while anything is locked.
void addModuleItems (CustomPopupMenu& menu, const IGUIModule& module);

std::unique_ptr<CustomPopupMenu> buildPlainMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel);
std::unique_ptr<CustomPopupMenu>
buildOscillatorMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel, eOscType ownType);
std::unique_ptr<CustomPopupMenu>
buildFilterMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel, eFilterType ownType);

// Carries out items 1 to 3; answers whether the id was one of them.
bool applyModuleItem (IGUIModule& module, int itemId);

// Carries out a type submenu id: another listed type is written into the type parameter in one change
// gesture and one undo transaction. Answers whether it wrote.
bool applyTypeItem (const TypeTarget& target, int itemId);

// Opens the menu at the main pointer; onResult runs once with the chosen id (0 when dismissed), and
// not at all when the panel is gone by then.
void show (std::unique_ptr<CustomPopupMenu> menu, juce::Component& panel, std::function<void (int)> onResult);

// The whole menu of an oscillator or filter panel, shown and carried out.
void showOscillatorMenu (juce::Component& panel, IGUIModule& module, eOscType ownType, TypeTarget target);
void showFilterMenu (juce::Component& panel, IGUIModule& module, eFilterType ownType, TypeTarget target);
// The three items alone, for panels without a module type.
void showPlainMenu (juce::Component& panel, IGUIModule& module);

TypeTarget
oscillatorTarget (juce::RangedAudioParameter* typeParameter, eOscType ownType, juce::UndoManager* undoManager);
TypeTarget
filterTarget (juce::RangedAudioParameter* typeParameter, eFilterType ownType, juce::UndoManager* undoManager);

// Only the right button counts (a control-click does not).
bool isRightPress (const juce::MouseEvent& event);
// A right press that the title delivered to its listener, inside the title's bounds.
bool isRightPressDeliveredByTitle (const juce::MouseEvent& event, const juce::Component& title);
// A right press that started on the title itself.
bool isRightPressOriginatingOnTitle (const juce::MouseEvent& event, const juce::Component& title);
// A right press anywhere in the panel or its children that lies inside the title's area.
bool isRightPressInsideTitleArea (const juce::MouseEvent& event,
                                  const juce::Component& panel,
                                  const juce::Component& title);

// Presses closer than 100 ms to the last accepted one are ignored. The oscillator panels keep one per
// panel class, shared by all its instances: a press that reaches a panel twice (once as its own event,
// once through its listener registration) counts once.
struct PressDebounce
{
    static constexpr juce::uint32 intervalMs = 100;

    bool accept (juce::uint32 now = juce::Time::getMillisecondCounter()) noexcept
    {
        if (now - lastClickTime < intervalMs)
            return false;
        lastClickTime = now;
        return true;
    }

    juce::uint32 lastClickTime = 0;
};
} // namespace ModuleMenu
