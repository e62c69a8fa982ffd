#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

// The program's own context menu: a borderless, always-on-top desktop window that tracks the pointer
// itself, opens submenus after a short rest on their row, follows the keyboard and reports exactly one
// result through its callback: the chosen item's ID, or 0 when it closed without a choice. Created on
// the heap and shown with showMenuAsync, it then owns itself and deletes itself after reporting.
//
// An open menu may outlive what it was opened for (a theme change rebuilds the whole editor): it holds
// its look-and-feel and its caller only weakly, and a menu whose caller has gone reports nothing.
class CustomPopupMenu : public juce::Component, public juce::Timer
{
public:
    struct MenuItem
    {
        int itemID = 0;
        juce::String text;
        bool enabled = true;
        bool isSeparator = false;
        bool isTicked = false;
        std::unique_ptr<CustomPopupMenu> subMenu;
    };

    static constexpr int rowHeight = 22;
    static constexpr int separatorHeight = 8;
    static constexpr int edgeMargin = 4;
    static constexpr int minimumWidth = 120;
    static constexpr int pollIntervalMs = 50;
    static constexpr juce::uint32 submenuDelayMs = 200;

    CustomPopupMenu();
    ~CustomPopupMenu() override;

    void addItem (int itemID, const juce::String& text, bool isEnabled = true, bool isTicked = false);
    void addSeparator();
    // Takes ownership of subMenu. The entry is always enabled.
    void addSubMenu (const juce::String& text, CustomPopupMenu* subMenu, bool isEnabled = true);

    // The look-and-feel that draws and sizes this menu and its submenus; held weakly.
    void setLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    // Sizes, places and opens the menu at a screen position and returns at once. onResult is called
    // exactly once, after the menu has left the screen, unless target was given and has been deleted.
    void showMenuAsync (juce::Component* target, juce::Point<int> screenPosition, std::function<void (int)> onResult);

    // Closes every open menu as if the user had dismissed it (each reports 0). The editor calls this
    // before it rebuilds its content. Answers the number of menus closed.
    static int dismissAllOpenMenus();
    // The number of top-level menus on screen now.
    static int getNumOpenMenus();

    // Where open menus read the pointer when they poll it or meet a press outside their window: the
    // main mouse unless a source is set (tests drive menus with a pointer of their own, as the real
    // one is shared by every process on the display). An empty source restores the main mouse.
    using PointerSource = std::function<juce::Point<int>()>;
    static void setPointerSource (PointerSource source);

    // Where open menus read the time that a submenu row has been rested on: the millisecond counter
    // unless a source is set (tests step a clock of their own through the delay). An empty source
    // restores the counter.
    using ClockSource = std::function<juce::uint32()>;
    static void setClockSource (ClockSource source);

    // The row under a local y position, -1 over a margin or a separator.
    int getRowAt (int y) const;
    int getRowTop (int row) const;
    int getNumItems() const { return (int) items.size(); }
    const MenuItem& getItem (int row) const { return items[(size_t) row]; }
    juce::Rectangle<int> computeSize() const;

    int getHoveredIndex() const { return hoveredIndex; }
    int getCurrentSubmenuIndex() const { return currentSubmenuIndex; }
    CustomPopupMenu* getCurrentSubmenu() const { return currentSubmenu; }
    CustomPopupMenu* getParentMenu() const { return parentMenu; }
    bool isDismissed() const { return dismissed; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType) override {}
    void resized() override {}
    void inputAttemptWhenModal() override;

    // Polls the pointer while the menu is open (submenu windows are blocked by the modal state).
    void timerCallback() override;

private:
    bool isValidRow (int row) const { return row >= 0 && row < (int) items.size(); }
    bool isSelectableRow (int row) const;
    CustomPopupMenu& getTopLevelMenu();
    juce::Font getMenuFont (juce::LookAndFeel* source) const;

    void updateHover (int row, juce::Point<int> screenPosition);
    void activateRowAt (juce::Point<int> screenPosition);
    void moveHighlight (int direction);
    void openPendingSubmenus();

    void showSubmenu (int row);
    void hideCurrentSubmenu();
    bool isMovingTowardsSubmenu (juce::Point<int> screenPosition) const;
    CustomPopupMenu* findMenuAtScreenPosition (juce::Point<int> screenPosition);
    void selectItem (int row);
    void dismissMenu (int result);
    void scheduleAsyncDeletion();

    std::vector<MenuItem> items;
    int hoveredIndex = -1;
    std::function<void (int)> resultCallback;
    juce::WeakReference<juce::LookAndFeel> menuLookAndFeel;
    CustomPopupMenu* currentSubmenu = nullptr;
    CustomPopupMenu* parentMenu = nullptr;
    int currentSubmenuIndex = -1;
    juce::Point<int> lastMousePosition;
    int pendingSubmenuIndex = -1;
    juce::uint32 pendingSubmenuTime = 0;
    bool dismissed = false;

    // Set by showMenuAsync: the menu then owns itself and may only report to a caller that still exists.
    bool ownsItself = false;
    bool hadCaller = false;
    juce::Component::SafePointer<juce::Component> caller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPopupMenu)
};
