/*
 * Maps the beat-division table to a grouped popup menu and back, and keeps the painted short label
 * in step with a bound parameter. A menu pick turns its item ID into a table index, writes it to
 * the parameter inside one change gesture, stores it as the shown division and then calls
 * onDivisionChanged. Parameter changes arrive through the tree listener on any thread: they swap
 * the atomic index, then repaint at once on the message thread or through DisplayUpdater
 * otherwise. The combo box's own text label is hidden, so only paint() shows the division.
 */
#include "gui/controls/BeatDivisionComboBox.h"

namespace
{
// Each family has its own ID block, so an ID minus its block start is its place in the family, and
// indexForMenuItem needs no search. For example, "1/12T" has ID 2002, giving 2 + 11 = 13, its
// table row. No ID is 0, which the menu returns when dismissed.
constexpr int straightFirstID = 1000;
constexpr int tripletFirstID = 2000;
constexpr int quintupletFirstID = 3000;
constexpr int septupletFirstID = 4000;
constexpr int primeFirstID = 5000;

// The first table index of each submenu, in the order of the menu.
struct Group
{
    const char* title;
    int firstIndex;
    int endIndex;
};

// Rows 0..10 are the straight divisions; each group's [firstIndex, endIndex) takes the following
// rows, and together they run through the 36 rows listed below.
constexpr int numStraight = 11;
constexpr std::array<Group, 4> groups {
    { { "Triplets", 11, 17 }, { "Quintuplets", 17, 23 }, { "Septuplets", 23, 29 }, { "Prime Chaos", 29, 36 } }
};

constexpr float labelFontHeight = 14.0f;
constexpr int labelInset = 2;
constexpr int arrowSpace = 20;
// Where a combo box's own text starts (its label's border): the painted label keeps clear of the
// outline the same way.
constexpr int textIndent = 5;
constexpr int menuItemHeight = 20;

// Any index outside the table becomes fallbackDivision, so a stray parameter value never indexes
// divisions out of range.
int divisionOrFallback (int index)
{
    return index >= 0 && index < BeatDivisionComboBox::numDivisions ? index : BeatDivisionComboBox::fallbackDivision;
}
} // namespace

// Index order is TempoSyncManager::BeatDivision and the parameter's choice order.
const std::array<BeatDivisionComboBox::Division, BeatDivisionComboBox::numDivisions> BeatDivisionComboBox::divisions { {
    { "16/1", 1000, "16/1 (16 bars)" },
    { "8/1", 1001, "8/1 (8 bars)" },
    { "4/1", 1002, "4/1 (4 bars)" },
    { "2/1", 1003, "2/1 (2 bars)" },
    { "1/1", 1004, "1/1 (whole)" },
    { "1/2", 1005, "1/2 (half)" },
    { "1/4", 1006, "1/4 (quarter)" },
    { "1/8", 1007, "1/8 (eighth)" },
    { "1/16", 1008, "1/16" },
    { "1/32", 1009, "1/32" },
    { "1/64", 1010, "1/64" },
    { "1/3T", 2000, "1/3T (3 per bar)" },
    { "1/6T", 2001, "1/6T (6 per bar)" },
    { "1/12T", 2002, "1/12T (12 per bar - 3 per beat)" },
    { "1/24T", 2003, "1/24T (24 per bar)" },
    { "1/48T", 2004, "1/48T (48 per bar)" },
    { "1/96T", 2005, "1/96T (96 per bar)" },
    { "1/5Q", 3000, "1/5Q (5 per bar)" },
    { "1/10Q", 3001, "1/10Q (10 per bar)" },
    { "1/20Q", 3002, "1/20Q (20 per bar - 5 per beat)" },
    { "1/40Q", 3003, "1/40Q (40 per bar)" },
    { "1/80Q", 3004, "1/80Q (80 per bar)" },
    { "1/160Q", 3005, "1/160Q (160 per bar)" },
    { "1/7S", 4000, "1/7S (7 per bar)" },
    { "1/14S", 4001, "1/14S (14 per bar)" },
    { "1/28S", 4002, "1/28S (28 per bar - 7 per beat)" },
    { "1/56S", 4003, "1/56S (56 per bar)" },
    { "1/112S", 4004, "1/112S (112 per bar)" },
    { "1/224S", 4005, "1/224S (224 per bar)" },
    { "1/11", 5000, "1/11 (11-lets)" },
    { "1/13", 5001, "1/13 (13-lets)" },
    { "1/17", 5002, "1/17 (17-lets)" },
    { "1/19", 5003, "1/19 (19-lets)" },
    { "1/23", 5004, "1/23 (23-lets)" },
    { "1/29", 5005, "1/29 (29-lets)" },
    { "1/31", 5006, "1/31 (31-lets)" },
} };

BeatDivisionComboBox::BeatDivisionComboBox()
{
    setText ({}, juce::dontSendNotification);
    setEditableText (false);
    repaint();
}

BeatDivisionComboBox::~BeatDivisionComboBox()
{
    // The listener goes first, so no later parameter change reaches this box; then any queued
    // repaint is dropped so handleAsyncUpdate never runs on it.
    detachFromTree();
    displayUpdater.cancelPendingUpdate();
}

void BeatDivisionComboBox::detachFromTree()
{
    if (tree != nullptr)
        tree->removeParameterListener (parameterID, this);

    tree = nullptr;
}

void BeatDivisionComboBox::setParameterBinding (juce::AudioProcessorValueTreeState* newTree,
                                                const juce::String& newParameterID)
{
    // Stops following the old parameter first, so a box never listens to two.
    detachFromTree();
    tree = newTree;
    parameterID = newParameterID;

    if (tree == nullptr)
        return;

    tree->addParameterListener (parameterID, this);

    // The raw value is the division index as a float, truncated here.
    if (auto* value = tree->getRawParameterValue (parameterID))
        setCurrentDivision ((int) value->load());
}

void BeatDivisionComboBox::setCurrentDivision (int index)
{
    // Old and new are compared after clamping, so a repeat skips the repaint; 99 and then 200 both
    // clamp to fallbackDivision, so the second call does nothing.
    if (currentDivision.exchange (divisionOrFallback (index)) != divisionOrFallback (index))
        showDivisionChanged();
}

int BeatDivisionComboBox::indexForMenuItem (int id) noexcept
{
    // The offset within a block plus that group's first table index; an ID below 1000 gives
    // fallbackDivision.
    if (id >= straightFirstID && id < tripletFirstID)
        return id - straightFirstID;
    if (id >= tripletFirstID && id < quintupletFirstID)
        return id - tripletFirstID + groups[0].firstIndex;
    if (id >= quintupletFirstID && id < septupletFirstID)
        return id - quintupletFirstID + groups[1].firstIndex;
    if (id >= septupletFirstID && id < primeFirstID)
        return id - septupletFirstID + groups[2].firstIndex;
    if (id >= primeFirstID)
        return id - primeFirstID + groups[3].firstIndex;

    return fallbackDivision;
}

juce::String BeatDivisionComboBox::shortLabelFor (int index)
{
    return divisions[(size_t) divisionOrFallback (index)].shortLabel;
}

juce::PopupMenu BeatDivisionComboBox::buildDivisionMenu() const
{
    const auto current = getCurrentDivision();
    // Ticks the item matching the division captured when the menu was built.
    const auto addDivision = [current] (juce::PopupMenu& menu, int index)
    {
        const auto& division = divisions[(size_t) index];
        menu.addItem (division.menuItemID, division.menuLabel, true, index == current);
    };

    juce::PopupMenu menu;

    // Straight divisions sit at the top level, then a separator, then one submenu per tuplet group
    // in table order.
    for (int index = 0; index < numStraight; ++index)
        addDivision (menu, index);

    menu.addSeparator();

    for (const auto& group : groups)
    {
        juce::PopupMenu subMenu;

        for (int index = group.firstIndex; index < group.endIndex; ++index)
            addDivision (subMenu, index);

        menu.addSubMenu (group.title, subMenu);
    }

    return menu;
}

void BeatDivisionComboBox::showPopup()
{
    auto menu = buildDivisionMenu();
    menu.setLookAndFeel (&getLookAndFeel());

    // The menu answers later; the SafePointer is null by then if the box was deleted, and the
    // callback does nothing.
    juce::Component::SafePointer<BeatDivisionComboBox> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withStandardItemHeight (menuItemHeight)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1),
                        [safeThis] (int result)
                        {
                            if (auto* box = safeThis.getComponent())
                                box->handleMenuResult (result);
                        });
}

void BeatDivisionComboBox::handleMenuResult (int menuItemID)
{
    // 0 means the menu was dismissed.
    if (menuItemID == 0)
        return;

    const auto index = indexForMenuItem (menuItemID);

    // Picking the ticked item writes nothing to the parameter and does not call onDivisionChanged.
    if (index == getCurrentDivision())
        return;

    if (tree != nullptr && parameterID.isNotEmpty())
    {
        if (auto* boundParameter = tree->getParameter (parameterID))
        {
            // The gesture brackets a single host-notifying write, so the host sees the pick as one
            // edit; convertTo0to1 turns the index into the parameter's normalised value.
            boundParameter->beginChangeGesture();
            boundParameter->setValueNotifyingHost (boundParameter->convertTo0to1 ((float) index));
            boundParameter->endChangeGesture();
        }
    }

    // The parameter's listener call has normally shown the division already; this covers a box
    // that is not bound.
    setCurrentDivision (index);

    if (onDivisionChanged)
        onDivisionChanged (static_cast<TempoSyncManager::BeatDivision> (index));
}

void BeatDivisionComboBox::parameterChanged (const juce::String& changedID, float newValue)
{
    // Ignores every other parameter ID.
    if (changedID != parameterID)
        return;

    const auto index = divisionOrFallback ((int) newValue);

    // exchange stores the new index and returns the old one in one step, so only a real change
    // goes on; paint reads the stored index whichever thread wrote it.
    if (currentDivision.exchange (index) == index)
        return;

    // Component calls belong to the message thread: here it repaints at once and drops any stale
    // queued update; elsewhere it queues one, and several triggers before it runs lead to one
    // handleAsyncUpdate that shows the latest index.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        displayUpdater.cancelPendingUpdate();
        showDivisionChanged();
    }
    else
    {
        displayUpdater.triggerAsyncUpdate();
    }
}

void BeatDivisionComboBox::showDivisionChanged()
{
    // The item list underneath is only bookkeeping: what shows is the painted short label.
    setText ({}, juce::dontSendNotification);
    // paint() reads currentDivision, so a repaint is all the display needs.
    repaint();
}

void BeatDivisionComboBox::mouseDown (const juce::MouseEvent& event)
{
    // When handleRightButton returns false, the press opens the grouped menu.
    if (!handleRightButton (event))
        showPopup();
}

void BeatDivisionComboBox::paint (juce::Graphics& g)
{
    MyComboBox::paint (g);

    g.setColour (findColour (juce::ComboBox::textColourId));
    g.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    // Inset 2 px on each side, 20 px trimmed for the arrow and 5 px at left: a 100 px wide box
    // leaves 100 - 4 - 20 - 5 = 71 px, and longer text is cut with an ellipsis.
    g.drawText (shortLabelFor (getCurrentDivision()),
                getLocalBounds().reduced (labelInset).withTrimmedRight (arrowSpace).withTrimmedLeft (textIndent),
                juce::Justification::centredLeft,
                true);
}

void BeatDivisionComboBox::resized()
{
    // The base lays out its child label; the first Label child is then hidden so its text never
    // overlaps the painted short label.
    juce::ComboBox::resized();

    for (auto* child : getChildren())
    {
        if (auto* textLabel = dynamic_cast<juce::Label*> (child))
        {
            textLabel->setVisible (false);
            break;
        }
    }
}
