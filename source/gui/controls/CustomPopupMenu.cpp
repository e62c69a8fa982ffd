/*
 * Builds menus from items, separators and owned submenus, then shows the top-level one as a modal
 * desktop window that polls the pointer on a timer. Each tick finds which menu in the chain of
 * open submenus lies under the pointer and updates that menu's hover. Resting on a submenu row
 * arms pendingSubmenuIndex, and the submenu opens once the delay has passed. Clicks and keys end
 * in dismissMenu on the top-level menu, which reports one result and deletes the menu later on the
 * message loop. A static list of open menus, plus replaceable pointer and clock sources, is shared
 * by every menu.
 */
#include "gui/controls/CustomPopupMenu.h"

#include "gui/controls/MouseReleaseRecovery.h"
#include "gui/lookandfeel/CustomLookAndFeel.h"
#include "services/platform/JapaneseFont.h"

#include <cmath>

namespace
{
constexpr int desktopWindowFlags =
    juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;

// Only top-level menus are listed here; a SafePointer turns null when its menu is deleted.
juce::Array<juce::Component::SafePointer<CustomPopupMenu>>& openMenus()
{
    static juce::Array<juce::Component::SafePointer<CustomPopupMenu>> menus;
    return menus;
}

// Also drops entries whose menu is already deleted; walking backwards keeps a removal from
// skipping the next entry.
void forgetOpenMenu (CustomPopupMenu* menu)
{
    auto& menus = openMenus();

    for (int i = menus.size(); --i >= 0;)
        if (menus.getReference (i) == nullptr || menus.getReference (i).getComponent() == menu)
            menus.remove (i);
}

// An empty function means that the main mouse is used.
CustomPopupMenu::PointerSource& pointerSource()
{
    static CustomPopupMenu::PointerSource source;
    return source;
}

juce::Point<int> currentPointerPosition()
{
    if (const auto& source = pointerSource())
        return source();

    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

// An empty function means that the millisecond counter is used.
CustomPopupMenu::ClockSource& clockSource()
{
    static CustomPopupMenu::ClockSource source;
    return source;
}

juce::uint32 currentTime()
{
    if (const auto& source = clockSource())
        return source();

    return juce::Time::getMillisecondCounter();
}

// Strict inside test of a point in a triangle, by the signs of the three edge cross products.
bool triangleContains (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> p)
{
    // The sign of this cross product tells which side of the edge from-to the point q lies on.
    const auto side = [] (juce::Point<float> from, juce::Point<float> to, juce::Point<float> q)
    { return (to.x - from.x) * (q.y - from.y) - (to.y - from.y) * (q.x - from.x); };

    const auto d1 = side (a, b, p);
    const auto d2 = side (b, c, p);
    const auto d3 = side (c, a, p);
    const auto hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const auto hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    // The point counts as inside when no two signs disagree, whichever way the triangle winds. For
    // a(0,0), b(10,0), c(0,10) and p(2,2), the signs are 20, 60 and 20, so p is inside; for
    // p(20,20) they are 200 and -300, so p is outside.
    return !(hasNegative && hasPositive);
}
} // namespace

CustomPopupMenu::CustomPopupMenu()
{
    // Keys come through focus, but a click does not take focus from wherever it is.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

CustomPopupMenu::~CustomPopupMenu()
{
    // Setting dismissed first makes any handler reached during teardown return early, and no
    // result is reported. Submenu windows leave the desktop before items.clear() destroys the
    // owned submenus.
    dismissed = true;
    hideCurrentSubmenu();
    stopTimer();
    forgetOpenMenu (this);
    items.clear();
}

void CustomPopupMenu::addItem (int itemID, const juce::String& text, bool isEnabled, bool isTicked)
{
    MenuItem item;
    item.itemID = itemID;
    item.text = text;
    item.enabled = isEnabled;
    item.isTicked = isTicked;
    items.push_back (std::move (item));
}

void CustomPopupMenu::addSeparator()
{
    MenuItem item;
    item.isSeparator = true;
    items.push_back (std::move (item));
}

// The parentMenu link lets a submenu route selection, escape and dismissal to the top-level menu.
// The submenu also takes the current look-and-feel, which later setLookAndFeel calls pass down
// again.
void CustomPopupMenu::addSubMenu (const juce::String& text, CustomPopupMenu* subMenu, bool)
{
    MenuItem item;
    item.text = text;
    item.subMenu.reset (subMenu);

    if (subMenu != nullptr)
    {
        subMenu->parentMenu = this;
        subMenu->setLookAndFeel (menuLookAndFeel.get());
    }

    items.push_back (std::move (item));
}

void CustomPopupMenu::setLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    // The menu keeps its own copy because computeSize needs the font before the menu is shown.
    menuLookAndFeel = newLookAndFeel;
    juce::Component::setLookAndFeel (newLookAndFeel);

    for (auto& item : items)
        if (item.subMenu != nullptr)
            item.subMenu->setLookAndFeel (newLookAndFeel);
}

juce::Font CustomPopupMenu::getMenuFont (juce::LookAndFeel* source) const
{
    // A missing look-and-feel, or one without popup-menu methods, falls back to a 14 point font.
    if (auto* menuMethods = dynamic_cast<juce::PopupMenu::LookAndFeelMethods*> (source))
        return menuMethods->getPopupMenuFont();

    return juce::Font (14.0f);
}

int CustomPopupMenu::getRowTop (int row) const
{
    // For the items item, separator and item, row 2 starts at 4 + 22 + 8 = 34.
    int top = edgeMargin;

    for (int i = 0; i < row && i < (int) items.size(); ++i)
        top += items[(size_t) i].isSeparator ? separatorHeight : rowHeight;

    return top;
}

// With the same items, y values 4 to 25 hit row 0, values 26 to 33 fall on the separator and give
// -1, and y = 34 hits row 2.
int CustomPopupMenu::getRowAt (int y) const
{
    int top = edgeMargin;

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];

        if (!item.isSeparator && y >= top && y < top + rowHeight)
            return i;

        top += item.isSeparator ? separatorHeight : rowHeight;
    }

    return -1;
}

juce::Rectangle<int> CustomPopupMenu::computeSize() const
{
    const auto font = getMenuFont (menuLookAndFeel.get());
    int width = minimumWidth;
    // Both edge margins are counted here; the three rows above give 8 + 22 + 8 + 22 = 60.
    int height = 2 * edgeMargin;

    for (const auto& item : items)
    {
        if (item.isSeparator)
        {
            height += separatorHeight;
            continue;
        }

        height += rowHeight;
        const auto textWidth =
            (int) std::ceil (platform::withJapaneseGlyphs (font, item.text).getStringWidthFloat (item.text));
        // Text starts 12 pixels in and needs as much room on the right, and a submenu arrow takes
        // 12 more. So 100 pixels of text with a submenu give a width of 136, never less than
        // minimumWidth.
        width = juce::jmax (width, textWidth + (item.subMenu != nullptr ? 36 : 24));
    }

    return { width, height };
}

bool CustomPopupMenu::isSelectableRow (int row) const
{
    return isValidRow (row) && items[(size_t) row].enabled && !items[(size_t) row].isSeparator;
}

CustomPopupMenu& CustomPopupMenu::getTopLevelMenu()
{
    auto* menu = this;

    while (menu->parentMenu != nullptr)
        menu = menu->parentMenu;

    return *menu;
}

//==============================================================================
void CustomPopupMenu::showMenuAsync (juce::Component* target,
                                     juce::Point<int> screenPosition,
                                     std::function<void (int)> onResult)
{
    // hadCaller tells apart a menu shown without a target from one whose target has since been
    // deleted.
    resultCallback = std::move (onResult);
    caller = target;
    hadCaller = target != nullptr;

    const auto size = computeSize();
    // The size is set first so getWidth and getHeight below already hold the new size.
    setBounds (0, 0, size.getWidth(), size.getHeight());

    juce::Rectangle<int> userArea;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPosition))
        userArea = display->userArea;

    auto x = screenPosition.x;
    auto y = screenPosition.y;

    // The menu is pushed left and up to fit the display's user area, then clamped to its left and
    // top edges, so a menu larger than the area keeps its top-left corner in view. With a right
    // edge of 1920, a width of 200 and x = 1800, x becomes 1720.
    if (x + getWidth() > userArea.getRight())
        x = userArea.getRight() - getWidth();

    if (y + getHeight() > userArea.getBottom())
        y = userArea.getBottom() - getHeight();

    x = juce::jmax (x, userArea.getX());
    y = juce::jmax (y, userArea.getY());
    setTopLeftPosition (x, y);

    addToDesktop (desktopWindowFlags, nullptr);
    setVisible (true);
    setAlwaysOnTop (true);

    // Only the top-level menu owns itself, is listed, goes modal and polls; its submenus rely on
    // its timer and its events.
    if (parentMenu == nullptr)
    {
        ownsItself = true;
        openMenus().add (this);
        // The menu does not take focus here and is not deleted by the modal manager; dismissMenu
        // schedules the deletion.
        enterModalState (false, nullptr, false);
        // This gives isMovingTowardsSubmenu a baseline before the first tick.
        lastMousePosition = currentPointerPosition();
        startTimer (pollIntervalMs);
    }

    toFront (false);
}

int CustomPopupMenu::dismissAllOpenMenus()
{
    // The list is copied because each dismissMenu call removes its menu from the list through
    // forgetOpenMenu.
    const auto menus = openMenus();
    int closed = 0;

    for (const auto& menu : menus)
    {
        if (menu != nullptr && !menu->dismissed)
        {
            menu->dismissMenu (0);
            ++closed;
        }
    }

    return closed;
}

void CustomPopupMenu::setPointerSource (PointerSource source) { pointerSource() = std::move (source); }

void CustomPopupMenu::setClockSource (ClockSource source) { clockSource() = std::move (source); }

int CustomPopupMenu::getNumOpenMenus()
{
    int open = 0;

    // Submenus are never listed, so only top-level menus count.
    for (const auto& menu : openMenus())
        if (menu != nullptr && !menu->dismissed)
            ++open;

    return open;
}

//==============================================================================
void CustomPopupMenu::showSubmenu (int row)
{
    if (!isValidRow (row) || items[(size_t) row].subMenu == nullptr)
        return;

    // Each menu has one submenu open at most.
    hideCurrentSubmenu();
    auto* submenu = items[(size_t) row].subMenu.get();
    currentSubmenu = submenu;
    currentSubmenuIndex = row;

    submenu->addToDesktop (desktopWindowFlags, nullptr);

    const auto size = submenu->computeSize();
    const auto rowOnScreen = localAreaToGlobal (juce::Rectangle<int> (0, getRowTop (row), getWidth(), rowHeight));
    const auto parentOnScreen = getScreenBounds();

    juce::Rectangle<int> userArea;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (parentOnScreen))
        userArea = display->userArea;

    // Overlap the parent by 2 pixels; open to the left where the right side has no room.
    auto x = parentOnScreen.getRight() - 2;

    if (x + size.getWidth() > userArea.getRight())
        x = parentOnScreen.getX() - size.getWidth() + 2;

    // The submenu's top lines up with its row, rises to fit above the bottom of the area and never
    // goes above the area's top.
    auto y = rowOnScreen.getY();

    if (y + size.getHeight() > userArea.getBottom())
        y = userArea.getBottom() - size.getHeight();

    y = juce::jmax (y, userArea.getY());

    submenu->setBounds (x, y, size.getWidth(), size.getHeight());
    submenu->setVisible (true);
    submenu->setAlwaysOnTop (true);
    submenu->toFront (false);
    // The parent repaints so its row stays highlighted through currentSubmenuIndex.
    repaint();
}

void CustomPopupMenu::hideCurrentSubmenu()
{
    if (currentSubmenu == nullptr)
        return;

    auto* submenu = currentSubmenu;
    // Hover and pending state are reset and deeper submenus are closed first, so reopening starts
    // clean.
    submenu->hoveredIndex = -1;
    submenu->pendingSubmenuIndex = -1;
    submenu->hideCurrentSubmenu();
    submenu->setVisible (false);
    submenu->removeFromDesktop();
    currentSubmenu = nullptr;
    currentSubmenuIndex = -1;
    repaint();
}

bool CustomPopupMenu::isMovingTowardsSubmenu (juce::Point<int> point) const
{
    if (currentSubmenu == nullptr || !currentSubmenu->isVisible())
        return false;

    const auto menu = getScreenBounds();
    const auto submenu = currentSubmenu->getScreenBounds();
    const auto submenuOnRight = submenu.getX() > menu.getX();

    // The gap between the facing edges always counts as on the way.
    const auto inGapX = submenuOnRight ? (menu.getRight() <= point.x && point.x <= submenu.getX())
                                       : (submenu.getRight() <= point.x && point.x <= menu.getX());

    // The gap counts as on the way when the pointer is no more than 20 pixels above or below the
    // submenu.
    if (inGapX && point.y >= submenu.getY() - 20 && point.y <= submenu.getBottom() + 20)
        return true;

    // Only the top-level menu keeps lastMousePosition current, through its timer and updateHover.
    auto* topLevel = this;

    while (topLevel->parentMenu != nullptr)
        topLevel = topLevel->parentMenu;

    const auto last = topLevel->lastMousePosition;

    // A pointer that has moved less than 3 pixels is not heading anywhere, so a hover change then
    // closes the submenu.
    if ((int) last.getDistanceFrom (point) < 3)
        return false;

    const auto nearEdgeX = (float) (submenuOnRight ? submenu.getX() : submenu.getRight());
    // The triangle runs from just behind the last pointer position to the submenu's near edge,
    // widened by 10 pixels at each end. A last position of (400,100) and a submenu at x 500, y 80
    // to 200 give apex (395,100), upper (500,70) and lower (500,210).
    const juce::Point<float> apex ((float) last.x + (submenuOnRight ? -5.0f : 5.0f), (float) last.y);
    const juce::Point<float> upper (nearEdgeX, (float) submenu.getY() - 10.0f);
    const juce::Point<float> lower (nearEdgeX, (float) submenu.getBottom() + 10.0f);
    return triangleContains (apex, upper, lower, point.toFloat());
}

CustomPopupMenu* CustomPopupMenu::findMenuAtScreenPosition (juce::Point<int> screenPosition)
{
    // The chain runs from the top-level menu through each open submenu, and the first visible menu
    // holding the point wins.
    for (auto* menu = &getTopLevelMenu(); menu != nullptr; menu = menu->currentSubmenu)
        if (menu->isVisible() && menu->reallyContains (menu->getLocalPoint (nullptr, screenPosition), true))
            return menu;

    return nullptr;
}

//==============================================================================
void CustomPopupMenu::updateHover (int row, juce::Point<int> screenPosition)
{
    if (row == hoveredIndex)
        return;

    // While the pointer heads for the open submenu, the hover stays as it is so that the submenu
    // remains open.
    if (currentSubmenu != nullptr && currentSubmenu->isVisible())
    {
        if (isMovingTowardsSubmenu (screenPosition))
            return;

        hideCurrentSubmenu();
    }

    // Hovering another row cancels a submenu that was waiting to open.
    if (pendingSubmenuIndex >= 0 && pendingSubmenuIndex != row)
        pendingSubmenuIndex = -1;

    hoveredIndex = row;

    // A pending row that is hovered again keeps its start time, so a tick that cleared the hover
    // does not restart the delay.
    if (isSelectableRow (row) && items[(size_t) row].subMenu != nullptr && pendingSubmenuIndex != row)
    {
        pendingSubmenuIndex = row;
        pendingSubmenuTime = currentTime();
    }

    repaint();
    // This position is the baseline that isMovingTowardsSubmenu measures from.
    getTopLevelMenu().lastMousePosition = screenPosition;
}

void CustomPopupMenu::mouseMove (const juce::MouseEvent& event)
{
    if (dismissed)
        return;

    updateHover (getRowAt ((int) event.position.y), event.getScreenPosition());
}

void CustomPopupMenu::timerCallback()
{
    if (dismissed)
        return;

    // Only the top-level menu runs this timer, and it drives hover for the whole chain.
    const auto point = currentPointerPosition();

    if (auto* menu = findMenuAtScreenPosition (point))
    {
        const auto local = menu->getLocalPoint (nullptr, point);
        menu->updateHover (menu->getRowAt (local.y), point);
    }
    else
    {
        // When the pointer is outside every menu, all highlights clear unless it is heading for an
        // open submenu.
        bool keepHighlights = false;

        for (auto* chained = this; chained != nullptr; chained = chained->currentSubmenu)
            if (chained->currentSubmenu != nullptr && chained->currentSubmenu->isVisible()
                && chained->isMovingTowardsSubmenu (point))
                keepHighlights = true;

        if (!keepHighlights)
        {
            for (auto* chained = this; chained != nullptr; chained = chained->currentSubmenu)
            {
                if (chained->hoveredIndex != -1)
                {
                    chained->hoveredIndex = -1;
                    chained->repaint();
                }
            }
        }
    }

    // This is stored after the hover checks so that the next tick's triangle starts from here.
    lastMousePosition = point;
    openPendingSubmenus();
}

void CustomPopupMenu::openPendingSubmenus()
{
    const auto now = currentTime();

    // A submenu opened in this pass becomes currentSubmenu, so the loop checks it as well.
    for (auto* menu = this; menu != nullptr; menu = menu->currentSubmenu)
    {
        // The unsigned difference survives counter wrap. With a pending time of 1000, a tick at
        // 1150 waits and a tick at 1210 opens the submenu.
        if (menu->pendingSubmenuIndex >= 0 && menu->currentSubmenu == nullptr
            && menu->pendingSubmenuIndex == menu->hoveredIndex && now - menu->pendingSubmenuTime >= submenuDelayMs)
        {
            const auto row = menu->pendingSubmenuIndex;
            menu->pendingSubmenuIndex = -1;
            menu->showSubmenu (row);
        }
    }
}

//==============================================================================
void CustomPopupMenu::activateRowAt (juce::Point<int> screenPosition)
{
    // The screen point is converted to this menu's coordinates before the row lookup.
    const auto row = getRowAt (getLocalPoint (nullptr, screenPosition).y);

    if (!isSelectableRow (row))
        return;

    if (items[(size_t) row].subMenu != nullptr)
        showSubmenu (row);
    else
        selectItem (row);
}

void CustomPopupMenu::mouseDown (const juce::MouseEvent& event)
{
    if (dismissed)
        return;

    const auto point = event.getScreenPosition();

    // A press that reaches a submenu directly can only activate a row with the left button; it
    // never dismisses.
    if (parentMenu != nullptr)
    {
        if (event.mods.isLeftButtonDown())
            activateRowAt (point);

        return;
    }

    auto* menu = findMenuAtScreenPosition (point);

    // A press on no menu closes the chain with result 0.
    if (menu == nullptr)
    {
        dismissMenu (0);
        return;
    }

    if (event.mods.isLeftButtonDown())
        menu->activateRowAt (point);
}

void CustomPopupMenu::inputAttemptWhenModal()
{
    if (dismissed)
        return;

    // Presses on other windows, submenu windows included, arrive here; the pointer comes from the
    // pointer source.
    const auto point = currentPointerPosition();

    if (auto* menu = findMenuAtScreenPosition (point))
        menu->activateRowAt (point);
    else
        getTopLevelMenu().dismissMenu (0);
}

void CustomPopupMenu::selectItem (int row)
{
    // Disabled and submenu rows do nothing, and the chosen ID is reported by the top-level menu,
    // which holds the callback.
    if (!isSelectableRow (row) || items[(size_t) row].subMenu != nullptr)
        return;

    auto& topLevel = getTopLevelMenu();

    if (!topLevel.dismissed)
        topLevel.dismissMenu (items[(size_t) row].itemID);
}

//==============================================================================
bool CustomPopupMenu::keyPressed (const juce::KeyPress& key)
{
    // Keys with modifiers are passed on unhandled.
    if (dismissed || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key == juce::KeyPress::returnKey)
    {
        if (!isSelectableRow (hoveredIndex))
            return false;

        if (items[(size_t) hoveredIndex].subMenu != nullptr)
            showSubmenu (hoveredIndex);
        else
            selectItem (hoveredIndex);

        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        if (currentSubmenu != nullptr)
        {
            hideCurrentSubmenu();
            return true;
        }

        // Escape is swallowed when this menu or any ancestor is already closing.
        for (auto* menu = this; menu != nullptr; menu = menu->parentMenu)
            if (menu->dismissed)
                return true;

        getTopLevelMenu().dismissMenu (0);
        return true;
    }

    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        moveHighlight (key == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    if (key == juce::KeyPress::leftKey)
    {
        if (parentMenu == nullptr)
            return false;

        // Left closes this submenu and hands focus back to the parent.
        parentMenu->hideCurrentSubmenu();
        parentMenu->grabKeyboardFocus();
        return true;
    }

    if (key == juce::KeyPress::rightKey)
    {
        if (!isSelectableRow (hoveredIndex) || items[(size_t) hoveredIndex].subMenu == nullptr)
            return false;

        showSubmenu (hoveredIndex);
        return true;
    }

    return false;
}

void CustomPopupMenu::moveHighlight (int direction)
{
    const auto count = (int) items.size();

    // Each row is looked at once at most, so a menu without a selectable row cannot loop.
    for (int step = 1; step <= count; ++step)
    {
        int row;

        // With no hover, down starts at row 0 and up at the last row. With count 5, hoveredIndex 0
        // and direction -1, step 1 gives ((0 - 1) % 5 + 5) % 5 = 4, wrapping to the last row.
        if (hoveredIndex < 0)
            row = direction > 0 ? step - 1 : count - step;
        else
            row = ((hoveredIndex + direction * step) % count + count) % count;

        if (isSelectableRow (row))
        {
            hideCurrentSubmenu();
            hoveredIndex = row;
            repaint();
            return;
        }
    }
}

//==============================================================================
void CustomPopupMenu::dismissMenu (int result)
{
    if (dismissed)
        return;

    // Set first so that calls re-entering through exitModalState or the callback return at once.
    dismissed = true;
    stopTimer();
    hideCurrentSubmenu();

    // The callback is moved out so that it can run only once, even if it leads to another
    // dismissal.
    auto callback = std::move (resultCallback);
    resultCallback = nullptr;

    // Only the top-level menu entered the modal state.
    if (parentMenu == nullptr && isCurrentlyModal (false))
        exitModalState (result);

    setVisible (false);
    removeFromDesktop();
    forgetOpenMenu (this);

    // A choice or dismissal made on a press may have just taken away the window that press's release
    // is addressed to; the button must not stay held in JUCE's view when that release is lost.
    MouseReleaseRecovery::afterWindowRemovedDuringPress();

    // A caller that has been deleted meanwhile (for example by a theme change) hears nothing.
    const auto callerIsGone = hadCaller && caller == nullptr;

    if (callback && !callerIsGone)
        callback (result);

    // Deletion waits for the message loop because dismissMenu can run inside this menu's own event
    // handler; the SafePointer skips a menu already deleted.
    if (ownsItself)
        scheduleAsyncDeletion();
}

void CustomPopupMenu::scheduleAsyncDeletion()
{
    juce::MessageManager::callAsync (
        [menu = juce::Component::SafePointer<CustomPopupMenu> (this)]
        {
            if (menu != nullptr)
                delete menu.getComponent();
        });
}

//==============================================================================
void CustomPopupMenu::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    const auto width = getWidth();

    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (look.findColour (CustomLookAndFeel::popUpOutline).withAlpha ((juce::uint8) 0x99));
    g.drawRect (getLocalBounds(), 1);

    const auto textColour = findColour (juce::PopupMenu::textColourId);
    const auto menuFont = getMenuFont (&look);

    int top = edgeMargin;

    for (int row = 0; row < (int) items.size(); ++row)
    {
        const auto& item = items[(size_t) row];

        if (item.isSeparator)
        {
            if (width > 24)
            {
                g.setColour (textColour.withAlpha ((juce::uint8) 0x33));
                g.fillRect (12, top + 4, width - 24, 1);
            }

            top += separatorHeight;
            continue;
        }

        // The row whose submenu is open stays highlighted, and a disabled row never is.
        const auto highlighted = (row == hoveredIndex || row == currentSubmenuIndex) && item.enabled;

        if (highlighted)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (1, top + 1, juce::jmax (0, width - 2), 20);
        }

        const auto colour = highlighted    ? findColour (juce::PopupMenu::highlightedTextColourId)
                            : item.enabled ? textColour
                                           : textColour.withAlpha ((juce::uint8) 0x66);
        g.setColour (colour);

        // Ticked text starts at 28 to leave room for the tick, and a submenu row gives up 12
        // pixels to the arrow.
        auto textWidth = item.isTicked ? juce::jmax (width - 40, 0) : juce::jmax (width - 24, 0);

        if (item.subMenu != nullptr)
            textWidth = juce::jmax (textWidth - 12, 0);

        g.setFont (platform::withJapaneseGlyphs (menuFont, item.text));
        g.drawText (
            item.text, item.isTicked ? 28 : 12, top, textWidth, rowHeight, juce::Justification::centredLeft, true);

        if (item.isTicked)
        {
            juce::Path tick;
            tick.startNewSubPath (10.0f, (float) top + 11.0f);
            tick.lineTo (12.8f, (float) top + 14.2f);
            tick.lineTo (18.0f, (float) top + 7.8f);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        if (item.subMenu != nullptr)
        {
            juce::Path arrow;
            // The arrow is 6 pixels wide, ends 3 pixels from the right edge and points at the
            // row's middle, top + 11.
            arrow.addTriangle ((float) width - 9.0f,
                               (float) top + 8.0f,
                               (float) width - 9.0f,
                               (float) top + 14.0f,
                               (float) width - 3.0f,
                               (float) top + 11.0f);
            g.fillPath (arrow);
        }

        top += rowHeight;
    }
}
