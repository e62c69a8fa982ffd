/*
 * Builds, shows and carries out the right-click menus of module panels. The build functions make
 * the three-item menu and, for oscillators and filters, append a separator and the type submenu.
 * show hands the menu to an asynchronous popup, and its callback tries the module items first,
 * passing any other id to applyTypeItem. The press tests decide which mouse events count as a
 * request to open it.
 */
#include "gui/panels/ModuleMenu.h"

#include "gui/panels/ModuleMenuHelper.h"
#include "parameters/ParameterConstants.h"

namespace ModuleMenu
{
void addModuleItems (CustomPopupMenu& menu, const IGUIModule& module)
{
    // The lock state is read once, when the menu is built, so the enabled items reflect the moment
    // it opens.
    const auto allLocked = module.areAllParametersLocked();
    menu.addItem (randomizeModuleItem, "Randomize Module", !allLocked);
    menu.addItem (lockModuleItem, "Lock Module", !allLocked);
    menu.addItem (unlockModuleItem, "Unlock Module", module.areAnyParametersLocked());
}

std::unique_ptr<CustomPopupMenu> buildPlainMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel)
{
    auto menu = std::make_unique<CustomPopupMenu>();
    menu->setLookAndFeel (&lookAndFeel);
    addModuleItems (*menu, module);
    return menu;
}

std::unique_ptr<CustomPopupMenu>
buildOscillatorMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel, eOscType ownType)
{
    auto menu = buildPlainMenu (module, lookAndFeel);
    menu->addSeparator();
    ModuleMenuHelper::addOscTypeSubmenu (menu.get(), lookAndFeel, ownType);
    return menu;
}

std::unique_ptr<CustomPopupMenu>
buildFilterMenu (const IGUIModule& module, juce::LookAndFeel& lookAndFeel, eFilterType ownType)
{
    auto menu = buildPlainMenu (module, lookAndFeel);
    menu->addSeparator();
    ModuleMenuHelper::addFilterTypeSubmenu (menu.get(), lookAndFeel, ownType);
    return menu;
}

bool applyModuleItem (IGUIModule& module, int itemId)
{
    switch (itemId)
    {
        case randomizeModuleItem:
            module.randomizeAllParameters();
            return true;
        case lockModuleItem:
            module.setAllParametersLocked (true);
            return true;
        case unlockModuleItem:
            module.setAllParametersLocked (false);
            return true;
        default:
            return false;
    }
}

bool applyTypeItem (const TypeTarget& target, int itemId)
{
    // Submenu ids are offsets from firstTypeItemId, so the entry with id firstTypeItemId + 2
    // writes choice 2.
    const auto type = itemId - ModuleMenuHelper::firstTypeItemId;

    // Rejects a missing parameter, an index below 0 or from numChoices - 1 upward, and the panel's
    // own type. With numChoices 5, only indexes 0 to 3 other than ownType get through.
    if (target.typeParameter == nullptr || type < 0 || type >= target.numChoices - 1 || type == target.ownType)
        return false;

    // Opening the transaction before the gesture makes the type change an undo step of its own.
    if (target.undoManager != nullptr)
        target.undoManager->beginNewTransaction();

    auto& parameter = *target.typeParameter;
    parameter.beginChangeGesture();
    // convertTo0to1 maps the choice index to the parameter's normalised value before the host is
    // notified.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) type));
    parameter.endChangeGesture();
    return true;
}

void show (std::unique_ptr<CustomPopupMenu> menu, juce::Component& panel, std::function<void (int)> onResult)
{
    const auto position = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
    // release takes the menu out of the unique_ptr before the asynchronous call, so the menu
    // outlives this function. The panel is passed as the target component.
    menu.release()->showMenuAsync (&panel, position, std::move (onResult));
}

void showOscillatorMenu (juce::Component& panel, IGUIModule& module, eOscType ownType, TypeTarget target)
{
    // The menu reports only while the panel exists, so the captured module is safe to use.
    show (buildOscillatorMenu (module, panel.getLookAndFeel(), ownType),
          panel,
          [&module, target] (int result)
          {
              // applyModuleItem answers false for ids other than 1 to 3, and only those ids reach
              // the type handler. The target was captured by value, so the callback uses its own
              // copy.
              if (!applyModuleItem (module, result))
                  applyTypeItem (target, result);
          });
}

void showFilterMenu (juce::Component& panel, IGUIModule& module, eFilterType ownType, TypeTarget target)
{
    show (buildFilterMenu (module, panel.getLookAndFeel(), ownType),
          panel,
          [&module, target] (int result)
          {
              if (!applyModuleItem (module, result))
                  applyTypeItem (target, result);
          });
}

void showPlainMenu (juce::Component& panel, IGUIModule& module)
{
    show (buildPlainMenu (module, panel.getLookAndFeel()),
          panel,
          [&module] (int result) { applyModuleItem (module, result); });
}

TypeTarget
oscillatorTarget (juce::RangedAudioParameter* typeParameter, eOscType ownType, juce::UndoManager* undoManager)
{
    // numChoices is the size of the shared choice list, which applyTypeItem uses for its upper
    // bound.
    return { typeParameter, (int) ownType, OSC_TYPE_CHOICES.size(), undoManager };
}

TypeTarget filterTarget (juce::RangedAudioParameter* typeParameter, eFilterType ownType, juce::UndoManager* undoManager)
{
    return { typeParameter, (int) ownType, FILTER_TYPE_CHOICES.size(), undoManager };
}

bool isRightPress (const juce::MouseEvent& event) { return event.mods.isRightButtonDown(); }

bool isRightPressDeliveredByTitle (const juce::MouseEvent& event, const juce::Component& title)
{
    // The event must come from the title, and its position, in the title's own space, must lie
    // inside the title's bounds.
    return isRightPress (event) && event.eventComponent == &title
           && title.getLocalBounds().contains (event.position.toInt());
}

bool isRightPressOriginatingOnTitle (const juce::MouseEvent& event, const juce::Component& title)
{
    // Only the original target counts, so the press may have been delivered to the panel or to any
    // listener.
    return isRightPress (event) && event.originalComponent == &title;
}

bool isRightPressInsideTitleArea (const juce::MouseEvent& event,
                                  const juce::Component& panel,
                                  const juce::Component& title)
{
    if (!isRightPress (event))
        return false;

    // Converts the press into the panel's coordinates from whichever component received it.
    // title.getBounds() is in the title's parent's space, so the test holds only when panel is
    // that parent.
    const auto inPanel =
        event.eventComponent != nullptr ? panel.getLocalPoint (event.eventComponent, event.position) : event.position;
    return title.getBounds().contains (inPanel.toInt());
}
} // namespace ModuleMenu
