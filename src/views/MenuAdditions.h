// Menus built from template items with one target and action, items found by action, tag or represented
// object through submenus, and the pop-up button whose entries may hold submenus (a QComboBox has none).
//
// An item is a QAction: its tag is the property "tag", its represented object its data(), its hidden flag
// !isVisible(), its submenu menu(). Its target is an object and its action the name of one of the target's
// invokable methods taking a QObject* (the item that sends it), so that items can be searched by action.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <set>

class QAction;
class QMenu;
class QMenuBar;

namespace MenuAdditions {

qint64 tag(const QAction* item);
void setTag(QAction* item, qint64 tag);

QObject* target(const QAction* item);
QByteArray action(const QAction* item);
// Sets both.
void setTarget(QAction* item, QObject* target, const QByteArray& action);
// An item without a submenu gets the target and action; an item with one passes the call to every item
// of its submenu, depth first, and keeps its own. A submenu outside the main menu is also registered with
// NSMenuAdditionsSetup, as nothing else makes its items send their actions.
void setTargetRecursive(QAction* item, QObject* target, const QByteArray& action);
// Sends the item's action to its target with the item as argument; false when either is missing or the
// target has no such method.
bool sendAction(QAction* item);
// Invokes action(QObject* sender) on target; false when it has no such method.
bool sendAction(QObject* target, const QByteArray& action, QObject* sender);

// The menu the item was added to (its first), or null.
QMenu* menuOfItem(const QAction* item);
// The item of the supermenu whose submenu is the item's menu; null for an item of a top-level menu.
QAction* additionsParentItem(const QAction* item);

// The application's main menu, whose submenus send their actions themselves.
void setMainMenu(QMenuBar* menuBar);
QMenuBar* mainMenu();

// A new item with everything of the template, its submenu copied deeply; the copy is independent.
QAction* copyItem(const QAction* item, QObject* parent);

// Appends a copy of each item, in order.
void addItems(QMenu* menu, const QList<QAction*>& items);
// Appends a copy of each item and gives the copy the target and action with setTargetRecursive.
void addItems(QMenu* menu, const QList<QAction*>& items, QObject* target, const QByteArray& action);
// The same with the items of another menu, which keeps them.
void addItemsFromMenu(QMenu* menu, const QMenu* source);
void addItemsFromMenu(QMenu* menu, const QMenu* source, QObject* target, const QByteArray& action);
// Appends an enabled copy of an item with the title, target, action and key equivalent; answers it.
QAction* addEnabledItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent);
QAction* addEnabledItemWithTitle(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent, const QVariant& representedObject);
// Appends an item with the title, no action and the submenu; answers it.
QAction* addSubmenu(QMenu* menu, QMenu* submenu, const QString& title);

// The supermenu's item holding the menu as its submenu, or null.
QAction* superMenuItem(const QMenu* menu);
// Follows the supermenus up to the menu that has none.
QMenu* topmostMenu(QMenu* menu);
// Depth-first search in item order, each item's submenu right after the item itself.
QAction* submenuItemWithAction(const QMenu* menu, const QByteArray& action);
QAction* submenuItemWithRepresentedObjectEquivalentTo(const QMenu* menu, const QVariant& object);
// The last item, or null for an empty menu.
QAction* lastItem(const QMenu* menu);

} // namespace MenuAdditions

// Makes the items of the registered submenus send their actions to their targets with themselves as the
// argument when chosen. One shared instance, made on first use.
class NSMenuAdditionsSetup : public QObject
{
    Q_OBJECT
public:
    static NSMenuAdditionsSetup* shared();

    void registerSubmenu(QMenu* submenu);
    bool isRegistered(const QMenu* submenu) const;

private:
    NSMenuAdditionsSetup() = default;
    void itemChosen(QMenu* submenu, QAction* item);

    std::set<const QMenu*> mSubmenus;
};

// A button that shows its menu and takes the title of the chosen top-level entry; choosing an entry
// selects it and sends its action. An entry may hold a submenu: choosing inside it selects the entry.
// The title stands at the left, as a pop-up menu's does, so that the start of it shows beside a sheet
// over the middle of the window; a button narrower than its title cuts it with an ellipsis.
class HYPopUpButton : public QPushButton
{
    Q_OBJECT
public:
    explicit HYPopUpButton(QWidget* parent = nullptr);

    // Room for the start of a title: a layout may make the button narrower than its whole title.
    QSize minimumSizeHint() const override;

    QMenu* popUpMenu() const { return mMenu; }
    QList<QAction*> itemArray() const;

    // Appends the item itself (not a copy).
    void addItem(QAction* item);
    void addItems(const QList<QAction*>& items);
    void addItems(const QList<QAction*>& items, QObject* target, const QByteArray& action);
    void addItemsFromMenu(const QMenu* source);
    void addItemsFromMenu(const QMenu* source, QObject* target, const QByteArray& action);
    void addEnabledItemWithTitle(const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent);
    void addEnabledItemWithTitle(const QString& title, QObject* target, const QByteArray& action,
                                 const QString& keyEquivalent, const QVariant& representedObject);

    // The top-level entry, or null / -1 when none is selected.
    QAction* selectedItem() const { return mSelectedItem; }
    int indexOfSelectedItem() const;
    void selectItem(QAction* item);
    void selectItemAtIndex(int index);

    // Selects the top-level entry that has the tag or holds it in its submenus; false, with the selection
    // kept, when no item has it.
    bool selectItemDeepWithTag(qint64 tag);
    bool selectItemDeepWithTag(qint64 tag, const QMenu* menu);
    // Enables or disables the top-level entry with the tag; false when there is none.
    bool setItemWithTag(qint64 tag, bool enabled);

signals:
    // A top-level entry was chosen (the selection already changed).
    void itemChosen(QAction* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void topLevelItemTriggered(QAction* item);

    QMenu* mMenu;
    QPointer<QAction> mSelectedItem;
};
