/*
 * Adds tags, targets and named actions to Qt menu items, copies items between menus, searches
 * nested menus, and provides a pop-up button that shows its selected entry. The extra data lives
 * in dynamic properties of each QAction, so a copy can be sent just like its original. Choosing an
 * item looks up its target and invokes the named method with the item as sender. A pop-up button
 * sends its direct entries itself, while submenus filled through setTargetRecursive are registered
 * with NSMenuAdditionsSetup, which sends theirs.
 */
#include "views/MenuAdditions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <functional>

namespace {

const char* const kTagProperty = "tag";
const char* const kTargetProperty = "brindlewoodTarget";
const char* const kActionProperty = "brindlewoodAction";

// Held weakly: once the menu bar is destroyed this reads as null, and no menu counts as part of
// the main menu.
QPointer<QMenuBar>& mainMenuBar()
{
    static QPointer<QMenuBar> menuBar;
    return menuBar;
}

// Whether the menu hangs, through its supermenus, from the application's main menu.
bool belongsToMainMenu(QMenu* menu)
{
    QMenuBar* menuBar = mainMenuBar();
    if (menu == nullptr || menuBar == nullptr)
        return false;
    return MenuAdditions::topmostMenu(menu)->menuAction()->associatedObjects().contains(menuBar);
}

// Copies state and the three dynamic properties, but no signal connections: code connected to the
// original's triggered signal does not hear from the copy. setCheckable comes before setChecked
// because QAction ignores a check on an item that is not checkable.
void copyAttributes(const QAction* from, QAction* to)
{
    to->setText(from->text());
    to->setIcon(from->icon());
    to->setIconText(from->iconText());
    to->setToolTip(from->toolTip());
    to->setShortcuts(from->shortcuts());
    to->setCheckable(from->isCheckable());
    to->setChecked(from->isChecked());
    to->setEnabled(from->isEnabled());
    to->setVisible(from->isVisible());
    to->setSeparator(from->isSeparator());
    to->setFont(from->font());
    to->setData(from->data());
    to->setMenuRole(from->menuRole());
    to->setProperty(kTagProperty, from->property(kTagProperty));
    to->setProperty(kTargetProperty, from->property(kTargetProperty));
    to->setProperty(kActionProperty, from->property(kActionProperty));
}

// Appends an independent copy of the item to the menu, its submenu copied deeply.
QAction* appendCopy(QMenu* menu, const QAction* item)
{
    QAction* copy = nullptr;
    if (const QMenu* submenu = item->menu()) {
        // The new submenu is a child of the menu that receives it and is deleted with it. addMenu
        // returns the submenu's own menuAction, so that action serves as the copy and takes the
        // attributes below.
        QMenu* submenuCopy = new QMenu(submenu->title(), menu);
        for (const QAction* subitem : submenu->actions())
            appendCopy(submenuCopy, subitem);
        copy = menu->addMenu(submenuCopy);
    } else {
        copy = new QAction(menu);
        menu->addAction(copy);
    }
    copyAttributes(item, copy);
    return copy;
}

// Tests an item before descending into its submenu, so a parent wins over its children. With A
// holding B and C, followed by D, the order is A, B, C, D. Returns null when nothing matches.
template <typename Matches> QAction* depthFirst(const QMenu* menu, const Matches& matches)
{
    for (QAction* item : menu->actions()) {
        if (matches(item))
            return item;
        if (const QMenu* submenu = item->menu())
            if (QAction* found = depthFirst(submenu, matches))
                return found;
    }
    return nullptr;
}

} // namespace

namespace MenuAdditions {

// An item that was never tagged reads as 0, so a search for tag 0 also finds untagged items.
qint64 tag(const QAction* item)
{
    return item->property(kTagProperty).toLongLong();
}

void setTag(QAction* item, qint64 tag)
{
    item->setProperty(kTagProperty, tag);
}

// The property stores a QPointer, so a target that has been destroyed comes back as null instead
// of a dangling address. An item without the property gives null too.
QObject* target(const QAction* item)
{
    return item->property(kTargetProperty).value<QPointer<QObject>>().data();
}

QByteArray action(const QAction* item)
{
    return item->property(kActionProperty).toByteArray();
}

// Only records where the action should go; no signal is connected here. Something has to call
// sendAction when the item is chosen.
void setTarget(QAction* item, QObject* target, const QByteArray& action)
{
    item->setProperty(kTargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
    item->setProperty(kActionProperty, action);
}

// Only leaf items receive the target. An item with a submenu passes it down to its subitems and
// has the submenu registered, so that choosing a leaf sends it.
void setTargetRecursive(QAction* item, QObject* target, const QByteArray& action)
{
    QMenu* submenu = item->menu();
    if (submenu == nullptr) {
        setTarget(item, target, action);
        return;
    }
    for (QAction* subitem : submenu->actions())
        setTargetRecursive(subitem, target, action);
    // The item should already be in its menu, as the check climbs from there. An item in no menu
    // counts as outside the main menu, and its submenu is registered.
    if (!belongsToMainMenu(menuOfItem(item)))
        NSMenuAdditionsSetup::shared()->registerSubmenu(submenu);
}

bool sendAction(QAction* item)
{
    QObject* receiver = target(item);
    QByteArray selector = action(item);
    if (receiver == nullptr || selector.isEmpty())
        return false;
    return sendAction(receiver, selector, item);
}

// The action is a bare method name without parentheses. The method must be known to Qt's
// meta-object system, as a slot or Q_INVOKABLE, and take one QObject*. The direct connection runs
// it before this call returns; the result is false if no such method is found.
bool sendAction(QObject* target, const QByteArray& action, QObject* sender)
{
    if (target == nullptr || action.isEmpty())
        return false;
    return QMetaObject::invokeMethod(target, action.constData(), Qt::DirectConnection,
                                     Q_ARG(QObject*, sender));
}

// An action can be in several menus; the first one found is returned. Other widgets that hold it,
// such as a menu bar or button, are skipped.
QMenu* menuOfItem(const QAction* item)
{
    if (item == nullptr)
        return nullptr;
    for (QObject* object : item->associatedObjects())
        if (QMenu* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

QAction* additionsParentItem(const QAction* item)
{
    QMenu* menu = menuOfItem(item);
    return menu != nullptr ? superMenuItem(menu) : nullptr;
}

void setMainMenu(QMenuBar* menuBar)
{
    mainMenuBar() = menuBar;
}

QMenuBar* mainMenu()
{
    return mainMenuBar();
}

void addItems(QMenu* menu, const QList<QAction*>& items)
{
    for (const QAction* item : items)
        appendCopy(menu, item);
}

void addItems(QMenu* menu, const QList<QAction*>& items, QObject* target, const QByteArray& action)
{
    // The copy is appended before its targets are set, because setTargetRecursive looks up the
    // menu the item is in.
    for (const QAction* item : items)
        setTargetRecursive(appendCopy(menu, item), target, action);
}

void addItemsFromMenu(QMenu* menu, const QMenu* source)
{
    // The source's list is taken first: adding to the source itself must not walk its new items.
    addItems(menu, source->actions());
}

void addItemsFromMenu(QMenu* menu, const QMenu* source, QObject* target, const QByteArray& action)
{
    addItems(menu, source->actions(), target, action);
}

QAction* addEnabledItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent)
{
    // Serves only as a template on the stack: appendCopy creates the lasting item, owned by the
    // menu. An empty key equivalent gives no shortcut.
    QAction item(title);
    item.setShortcut(QKeySequence(keyEquivalent));
    QAction* added = appendCopy(menu, &item);
    setTargetRecursive(added, target, action);
    added->setEnabled(true);
    return added;
}

QAction* addEnabledItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent, const QVariant& representedObject)
{
    QAction* added = addEnabledItemWithTitle(menu, title, target, action, keyEquivalent);
    added->setData(representedObject);
    return added;
}

// Inserts the submenu itself, not a copy. QMenu::addMenu does not take ownership of it, so the
// caller still decides its lifetime.
QAction* addSubmenu(QMenu* menu, QMenu* submenu, const QString& title)
{
    submenu->setTitle(title);
    return menu->addMenu(submenu);
}

// A submenu's menuAction is listed in the menu above it. A menu that hangs from a menu bar or a
// button has no menu above, so the result is null.
QAction* superMenuItem(const QMenu* menu)
{
    QAction* item = menu->menuAction();
    for (QObject* object : item->associatedObjects())
        if (qobject_cast<QMenu*>(object) != nullptr && object != menu)
            return item;
    return nullptr;
}

// Climbs one menu per pass: from C inside B inside A it goes to B, then A, where the missing
// parent item ends the loop. A menu without a supermenu returns itself; null is not accepted.
QMenu* topmostMenu(QMenu* menu)
{
    // A menu can't hold itself, but a cycle of copies could: stop after a generous depth.
    for (int depth = 0; depth < 1000; ++depth) {
        QAction* parentItem = superMenuItem(menu);
        QMenu* supermenu = menuOfItem(parentItem);
        if (supermenu == nullptr)
            break;
        menu = supermenu;
    }
    return menu;
}

// An empty selector matches the first item that has no action.
QAction* submenuItemWithAction(const QMenu* menu, const QByteArray& selector)
{
    return depthFirst(menu, [&](const QAction* item) { return action(item) == selector; });
}

QAction* submenuItemWithRepresentedObjectEquivalentTo(const QMenu* menu, const QVariant& object)
{
    // An item without a represented object equals nothing, as a missing object answers no to equality.
    return depthFirst(menu,
                      [&](const QAction* item) { return item->data().isValid() && item->data() == object; });
}

// Counts separators and hidden items too, as they are part of the menu's actions.
QAction* lastItem(const QMenu* menu)
{
    QList<QAction*> items = menu->actions();
    return items.isEmpty() ? nullptr : items.last();
}

} // namespace MenuAdditions

// Created on first use and never deleted, so the connections that use it as context last as long
// as their menus.
NSMenuAdditionsSetup* NSMenuAdditionsSetup::shared()
{
    static NSMenuAdditionsSetup* instance = new NSMenuAdditionsSetup();
    return instance;
}

void NSMenuAdditionsSetup::registerSubmenu(QMenu* submenu)
{
    // The set prevents a second connection for the same menu, which would send each chosen item
    // twice. The destroyed handler removes the address again, so a later menu allocated at that
    // address can be registered.
    if (!mSubmenus.insert(submenu).second)
        return;
    connect(submenu, &QMenu::triggered, this, [this, submenu](QAction* item) { itemChosen(submenu, item); });
    connect(submenu, &QObject::destroyed, this, [this, submenu] { mSubmenus.erase(submenu); });
}

bool NSMenuAdditionsSetup::isRegistered(const QMenu* submenu) const
{
    return mSubmenus.count(submenu) != 0;
}

// With B inside A and both registered, choosing an item of B triggers both menus. Only B lists the
// item among its actions, so it is sent once.
void NSMenuAdditionsSetup::itemChosen(QMenu* submenu, QAction* item)
{
    // A menu also tells of the items its own submenus send; each item is sent by its own menu only.
    if (!submenu->actions().contains(item))
        return;
    MenuAdditions::sendAction(item);
}

HYPopUpButton::HYPopUpButton(QWidget* parent) : QPushButton(parent), mMenu(new QMenu(this))
{
    setMenu(mMenu);
    // In a window with a default button Return presses that button wherever the focus is; a dialog's push
    // buttons take Return themselves while focused, which here would open the menu instead. Space opens it.
    setAutoDefault(false);
    // Wider than its title where there is room, narrower down to the minimum where there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(mMenu, &QMenu::triggered, this, &HYPopUpButton::topLevelItemTriggered);
    // The menu opens on the selected entry, so that the arrow keys start from it.
    connect(mMenu, &QMenu::aboutToShow, this, [this] {
        if (mSelectedItem != nullptr)
            mMenu->setActiveAction(mSelectedItem);
    });
}

QSize HYPopUpButton::minimumSizeHint() const
{
    QSize whole = sizeHint();
    QStyleOptionButton option;
    initStyleOption(&option);
    // About ten characters of the title besides the frame and the menu's arrow.
    int text = fontMetrics().horizontalAdvance(option.text);
    // The full title width is swapped for the shorter one. If the hint is 240 with a title of 200
    // and an average character of 7, the minimum is 240 - 200 + 70 = 110. A title narrower than
    // ten characters keeps the full hint.
    int start = std::min(text, fontMetrics().averageCharWidth() * 10);
    return QSize(whole.width() - text + start, whole.height());
}

void HYPopUpButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Saved and then cleared in the option, because the icon and the title are painted separately
    // below, with the title shortened to the room that is left.
    const QString title = option.text;
    const QIcon icon = option.icon;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The menu's arrow sits at the right of the bevel.
    contents.setRight(contents.right() - style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this));
    if (!icon.isNull()) {
        QRect iconRect(contents.left(), contents.center().y() - option.iconSize.height() / 2,
                       option.iconSize.width(), option.iconSize.height());
        icon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // QRect::right() is the last column inside the rectangle: a 16-pixel icon at 10 ends at
        // 25, and the title starts at 29.
        contents.setLeft(iconRect.right() + 4);
    }
    QString shown = fontMetrics().elidedText(title, Qt::ElideRight, contents.width());
    style()->drawItemText(&painter, contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                          option.palette, isEnabled(), shown, QPalette::ButtonText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // The explicit base-class assignment takes over the common part, such as state and
        // palette. The rectangle is set afterwards because the assignment overwrites it.
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

QList<QAction*> HYPopUpButton::itemArray() const
{
    return mMenu->actions();
}

// Puts the given item itself into the menu, without taking ownership, whereas the addItems
// functions insert copies that the menu owns.
void HYPopUpButton::addItem(QAction* item)
{
    mMenu->addAction(item);
}

void HYPopUpButton::addItems(const QList<QAction*>& items)
{
    MenuAdditions::addItems(mMenu, items);
}

void HYPopUpButton::addItems(const QList<QAction*>& items, QObject* target, const QByteArray& action)
{
    MenuAdditions::addItems(mMenu, items, target, action);
}

void HYPopUpButton::addItemsFromMenu(const QMenu* source)
{
    MenuAdditions::addItemsFromMenu(mMenu, source);
}

void HYPopUpButton::addItemsFromMenu(const QMenu* source, QObject* target, const QByteArray& action)
{
    MenuAdditions::addItemsFromMenu(mMenu, source, target, action);
}

void HYPopUpButton::addEnabledItemWithTitle(const QString& title, QObject* target, const QByteArray& action,
                                            const QString& keyEquivalent)
{
    MenuAdditions::addEnabledItemWithTitle(mMenu, title, target, action, keyEquivalent);
}

void HYPopUpButton::addEnabledItemWithTitle(const QString& title, QObject* target, const QByteArray& action,
                                            const QString& keyEquivalent, const QVariant& representedObject)
{
    MenuAdditions::addEnabledItemWithTitle(mMenu, title, target, action, keyEquivalent, representedObject);
}

// Returns -1 with no selection, and also when the selected item is no longer in the menu.
int HYPopUpButton::indexOfSelectedItem() const
{
    return mSelectedItem != nullptr ? int(mMenu->actions().indexOf(mSelectedItem.data())) : -1;
}

// Changes only the selection and the title; no action is sent and itemChosen is not emitted. The
// title is taken now, so a later change to the item's text does not reach the button.
void HYPopUpButton::selectItem(QAction* item)
{
    mSelectedItem = item;
    setText(item != nullptr ? item->text() : QString());
}

// An index out of range clears the selection: with three items, both -1 and 3 leave the button
// without a title.
void HYPopUpButton::selectItemAtIndex(int index)
{
    QList<QAction*> items = mMenu->actions();
    selectItem(index >= 0 && index < items.size() ? items[index] : nullptr);
}

bool HYPopUpButton::selectItemDeepWithTag(qint64 tag)
{
    return selectItemDeepWithTag(tag, mMenu);
}

bool HYPopUpButton::selectItemDeepWithTag(qint64 tag, const QMenu* menu)
{
    // A named std::function lets the lambda call itself for nested submenus. An entry matches if
    // it or anything below it has the tag, so a tag of 5 on Z inside Y selects Y.
    std::function<bool(const QAction*)> matches = [&](const QAction* item) {
        if (MenuAdditions::tag(item) == tag)
            return true;
        const QMenu* submenu = item->menu();
        if (submenu == nullptr)
            return false;
        const QList<QAction*> subitems = submenu->actions();
        return std::any_of(subitems.begin(), subitems.end(), matches);
    };
    for (QAction* item : menu->actions()) {
        if (!matches(item))
            continue;
        // Only an entry with no parent item can become the selection. If the given menu is itself
        // a submenu, a match returns true but the selection stays as it was.
        if (MenuAdditions::additionsParentItem(item) == nullptr)
            selectItem(item);
        return true;
    }
    return false;
}

// Looks only at the menu's direct entries and changes the first match; tags inside submenus are
// not searched. False means that no entry has the tag.
bool HYPopUpButton::setItemWithTag(qint64 tag, bool enabled)
{
    for (QAction* item : mMenu->actions())
        if (MenuAdditions::tag(item) == tag) {
            item->setEnabled(enabled);
            return true;
        }
    return false;
}

void HYPopUpButton::topLevelItemTriggered(QAction* item)
{
    // The menu also reports items chosen in its submenus, so this climbs to the direct entry that
    // contains the item. Choosing Z inside Y selects Y and emits itemChosen with Y; a chain that
    // ends outside this menu is ignored.
    QAction* entry = item;
    while (QAction* parentItem = MenuAdditions::additionsParentItem(entry))
        entry = parentItem;
    if (!mMenu->actions().contains(entry))
        return;
    // Selecting comes first, so the target's method and the itemChosen receivers already see the
    // new selection.
    selectItem(entry);
    // Items inside submenus send their actions through NSMenuAdditionsSetup.
    if (entry == item)
        MenuAdditions::sendAction(item);
    emit itemChosen(entry);
}
