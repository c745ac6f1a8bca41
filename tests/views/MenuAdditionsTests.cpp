#include "../WidgetTestSupport.h"
#include "views/MenuAdditions.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QStyle>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace MenuAdditions;

namespace {

// Notes every item that sends it its action.
class CReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QObject*> mSenders;
    QList<QString> mKinds;

public slots:
    void formatChosen(QObject* sender)
    {
        mSenders.append(sender);
        mKinds.append("format");
    }
    void rateChosen(QObject* sender)
    {
        mSenders.append(sender);
        mKinds.append("rate");
    }
};

QAction* itemWithTag(QObject* parent, const QString& title, qint64 itemTag)
{
    QAction* item = new QAction(title, parent);
    setTag(item, itemTag);
    return item;
}

// A template menu: "WAV", "FLAC", "AIFF" > ("44.1 kHz" 44100, "More" > ("96 kHz" 96000)).
std::unique_ptr<QMenu> makeTemplate()
{
    auto menu = std::make_unique<QMenu>("Formats");
    menu->addAction(itemWithTag(menu.get(), "WAV", 1));
    menu->addAction(itemWithTag(menu.get(), "FLAC", 2));
    QMenu* rates = new QMenu(menu.get());
    rates->addAction(itemWithTag(rates, "44.1 kHz", 44100));
    QMenu* more = new QMenu(rates);
    more->addAction(itemWithTag(more, "96 kHz", 96000));
    addSubmenu(rates, more, "More");
    setTag(addSubmenu(menu.get(), rates, "AIFF"), 3);
    return menu;
}

// One picture of the window with its open menus where they are on the screen, as a person sees them.
void saveOpenMenus(QWidget* window, const QList<QWidget*>& menus, const std::string& step)
{
    QRect bounds = window->frameGeometry();
    for (QWidget* menu : menus)
        bounds |= menu->geometry();
    QWidget canvas;
    canvas.resize(bounds.size());
    canvas.setAutoFillBackground(true);
    QPixmap picture(bounds.size());
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawPixmap(window->mapToGlobal(QPoint(0, 0)) - bounds.topLeft(), window->grab());
    for (QWidget* menu : menus)
        painter.drawPixmap(menu->geometry().topLeft() - bounds.topLeft(), menu->grab());
    painter.end();
    QPalette palette = canvas.palette();
    palette.setBrush(QPalette::Window, picture);
    canvas.setPalette(palette);
    uitest::saveGrab(&canvas, step);
}

class MenuAdditionsTests : public uitest::WidgetTest
{
};

TEST_F(MenuAdditionsTests, ADeepTagSelectsTheTopLevelEntryHoldingItAndAnUnknownTagKeepsTheSelection)
{
    std::unique_ptr<QMenu> menuTemplate = makeTemplate();
    HYPopUpButton popUp;
    popUp.setObjectName("formatPopUp");
    popUp.addItemsFromMenu(menuTemplate.get());
    popUp.selectItemAtIndex(0);

    const struct
    {
        qint64 mTag;
        bool mFound;
        int mSelected;
        QString mTitle;
    } cases[] = {
        {44100, true, 2, "AIFF"},                            // inside the third entry's submenu
        {1, true, 0, "WAV"},                                 // a top-level entry
        {96000, true, 2, "AIFF"},                            // two submenus down
        {2, true, 1, "FLAC"},     {12345, false, 1, "FLAC"}, // nowhere: the selection stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mTag);
        EXPECT_EQ(popUp.selectItemDeepWithTag(c.mTag), c.mFound);
        EXPECT_EQ(popUp.indexOfSelectedItem(), c.mSelected);
        EXPECT_EQ(popUp.text(), c.mTitle);
    }
}

TEST_F(MenuAdditionsTests, CopiesOfATemplateAreIndependentOfItAndOfEachOther)
{
    std::unique_ptr<QMenu> menuTemplate = makeTemplate();
    QMenu first, second;
    addItemsFromMenu(&first, menuTemplate.get());
    addItemsFromMenu(&second, menuTemplate.get());
    ASSERT_EQ(first.actions().size(), 3);
    ASSERT_EQ(second.actions().size(), 3);
    EXPECT_EQ(menuTemplate->actions().size(), 3);

    first.actions()[0]->setText("Wave");
    first.actions()[1]->setVisible(false);
    QAction* deepCopy = first.actions()[2]->menu()->actions()[0];
    setTag(deepCopy, 48000);
    deepCopy->setText("48 kHz");

    for (const QMenu* menu : std::initializer_list<const QMenu*>{menuTemplate.get(), &second}) {
        EXPECT_EQ(menu->actions()[0]->text(), "WAV");
        EXPECT_TRUE(menu->actions()[1]->isVisible());
        QAction* deep = menu->actions()[2]->menu()->actions()[0];
        EXPECT_EQ(tag(deep), 44100);
        EXPECT_EQ(deep->text(), "44.1 kHz");
        EXPECT_NE(menu->actions()[2]->menu(), first.actions()[2]->menu());
    }
    // Hidden flags and tags are copied along.
    QMenu third;
    addItemsFromMenu(&third, &first);
    EXPECT_FALSE(third.actions()[1]->isVisible());
    EXPECT_EQ(tag(third.actions()[2]->menu()->actions()[0]), 48000);
    EXPECT_EQ(tag(third.actions()[2]), 3);
}

TEST_F(MenuAdditionsTests, TheTargetAndActionReachTheInnermostItemsAndSubmenuItemsSendThemselves)
{
    std::unique_ptr<QMenu> menuTemplate = makeTemplate();
    CReceiver receiver;
    HYPopUpButton popUp;
    popUp.addItemsFromMenu(menuTemplate.get(), &receiver, "formatChosen");

    QAction* aiff = popUp.itemArray()[2];
    QAction* rate44 = aiff->menu()->actions()[0];
    QAction* rate96 = aiff->menu()->actions()[1]->menu()->actions()[0];
    EXPECT_EQ(target(rate96), &receiver);
    EXPECT_EQ(action(rate96), "formatChosen");
    EXPECT_EQ(target(rate44), &receiver);
    // An item with a submenu keeps its own (none).
    EXPECT_EQ(target(aiff), nullptr);
    EXPECT_TRUE(action(aiff).isEmpty());
    EXPECT_TRUE(NSMenuAdditionsSetup::shared()->isRegistered(aiff->menu()));
    EXPECT_TRUE(NSMenuAdditionsSetup::shared()->isRegistered(aiff->menu()->actions()[1]->menu()));

    // Each chosen item sends the action once, with itself; a choice inside a submenu selects its entry.
    rate96->trigger();
    rate44->trigger();
    popUp.itemArray()[1]->trigger();
    EXPECT_EQ(receiver.mSenders, (QList<QObject*>{rate96, rate44, popUp.itemArray()[1]}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    rate96->trigger();
    EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
    EXPECT_EQ(popUp.text(), "AIFF");
}

TEST_F(MenuAdditionsTests, SubmenusOfTheMainMenuAreNeverRegistered)
{
    QMainWindow window;
    setMainMenu(window.menuBar());
    CReceiver receiver;
    QMenu* fileMenu = window.menuBar()->addMenu("File");
    QMenu* recent = new QMenu(fileMenu);
    recent->addAction(itemWithTag(recent, "a.flac", 1));
    QAction* holder = addSubmenu(fileMenu, recent, "Open Recent");
    setTargetRecursive(holder, &receiver, "formatChosen");
    EXPECT_EQ(target(recent->actions()[0]), &receiver);
    EXPECT_EQ(topmostMenu(recent), fileMenu);
    EXPECT_FALSE(NSMenuAdditionsSetup::shared()->isRegistered(recent));

    // The same submenu in a menu of its own is registered.
    QMenu contextMenu;
    QMenu* copies = new QMenu(&contextMenu);
    copies->addAction(itemWithTag(copies, "b.flac", 2));
    setTargetRecursive(addSubmenu(&contextMenu, copies, "Copies"), &receiver, "formatChosen");
    EXPECT_TRUE(NSMenuAdditionsSetup::shared()->isRegistered(copies));
    setMainMenu(nullptr);
}

TEST_F(MenuAdditionsTests, SearchesWalkDepthFirstInItemOrder)
{
    CReceiver receiver;
    QMenu menu;
    // "A" > ("A1" rate, "A2" format), "B" format: depth first finds A2 before B.
    QMenu* submenu = new QMenu(&menu);
    QAction* a1 = addEnabledItemWithTitle(submenu, "A1", &receiver, "rateChosen", "", QString("one"));
    QAction* a2 = addEnabledItemWithTitle(submenu, "A2", &receiver, "formatChosen", "Ctrl+2", 2);
    QAction* a = addSubmenu(&menu, submenu, "A");
    QAction* b = addEnabledItemWithTitle(&menu, "B", &receiver, "formatChosen", "", 2);
    QAction* c = addEnabledItemWithTitle(&menu, "C", &receiver, "rateChosen", "");

    EXPECT_EQ(submenuItemWithAction(&menu, "formatChosen"), a2);
    EXPECT_EQ(submenuItemWithAction(&menu, "rateChosen"), a1);
    EXPECT_EQ(submenuItemWithAction(&menu, "missing"), nullptr);
    EXPECT_EQ(submenuItemWithRepresentedObjectEquivalentTo(&menu, 2), a2);
    EXPECT_EQ(submenuItemWithRepresentedObjectEquivalentTo(&menu, QString("one")), a1);
    // Items without a represented object equal nothing, not even a missing one.
    EXPECT_EQ(submenuItemWithRepresentedObjectEquivalentTo(&menu, QVariant()), nullptr);
    EXPECT_EQ(submenuItemWithRepresentedObjectEquivalentTo(&menu, 3), nullptr);

    EXPECT_EQ(a2->shortcut(), QKeySequence("Ctrl+2"));
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(lastItem(&menu), c);
    EXPECT_EQ(lastItem(submenu), a2);
    QMenu empty;
    EXPECT_EQ(lastItem(&empty), nullptr);
    EXPECT_EQ(superMenuItem(submenu), a);
    EXPECT_EQ(superMenuItem(&menu), nullptr);
    EXPECT_EQ(additionsParentItem(a1), a);
    EXPECT_EQ(additionsParentItem(b), nullptr);
    EXPECT_EQ(topmostMenu(submenu), &menu);
    EXPECT_EQ(topmostMenu(&menu), &menu);
}

TEST_F(MenuAdditionsTests, ItemsAreEnabledByTagAndThePopUpIsUsableByKeyboard)
{
    std::unique_ptr<QMenu> menuTemplate = makeTemplate();
    QWidget window;
    window.setObjectName("popUpWindow");
    QVBoxLayout* layout = new QVBoxLayout(&window);
    HYPopUpButton* popUp = new HYPopUpButton(&window);
    popUp->setObjectName("formatPopUp");
    layout->addWidget(popUp);
    popUp->addItemsFromMenu(menuTemplate.get());
    QAction* own = new QAction("Ogg", popUp);
    setTag(own, 7);
    popUp->addItem(own);
    EXPECT_EQ(popUp->itemArray().last(), own); // the item itself, not a copy
    popUp->selectItemDeepWithTag(44100);

    EXPECT_TRUE(popUp->setItemWithTag(2, false));
    EXPECT_FALSE(popUp->itemArray()[1]->isEnabled());
    EXPECT_TRUE(popUp->setItemWithTag(2, true));
    EXPECT_TRUE(popUp->itemArray()[1]->isEnabled());
    EXPECT_FALSE(popUp->setItemWithTag(44100, false)); // only the pop-up's own entries

    window.resize(240, 60);
    window.show();
    popUp->setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return popUp->hasFocus(); }));
    uitest::saveGrab(&window, "closed");
    // The button runs its menu in a loop of its own: the steps inside it come from a timer.
    QMenu* menu = popUp->popUpMenu();
    QAction* aiff = popUp->itemArray()[2];
    bool menuShown = false, submenuShown = false;
    QTimer::singleShot(0, [&] {
        menuShown = uitest::pumpUntil([&] { return menu->isVisible(); });
        // It opens on the selected entry, which holds the submenu.
        EXPECT_EQ(menu->activeAction(), aiff);
        QTest::keyClick(menu, Qt::Key_Right);
        submenuShown = uitest::pumpUntil([&] { return aiff->menu()->isVisible(); });
        uitest::saveGrab(menu, "open-menu");
        uitest::saveGrab(aiff->menu(), "open-submenu");
        saveOpenMenus(&window, {menu, aiff->menu()}, "open-on-submenu");
        aiff->menu()->close();
        menu->close();
    });
    QTest::keyClick(popUp, Qt::Key_Space);
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(submenuShown);
    EXPECT_TRUE(uitest::pumpUntil([&] { return !menu->isVisible(); }));
}

// In a window with a default button (a sheet's OK) Return presses that button wherever the focus is, as a
// sheet's keys promise; a pop-up takes Space (and a click) to open, never Return, which would otherwise
// open its menu and leave the sheet waiting.
TEST_F(MenuAdditionsTests, ReturnOnAFocusedPopUpPressesTheWindowsDefaultButton)
{
    std::unique_ptr<QMenu> menuTemplate = makeTemplate();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        QDialog window;
        QVBoxLayout* layout = new QVBoxLayout(&window);
        HYPopUpButton* popUp = new HYPopUpButton(&window);
        layout->addWidget(popUp);
        popUp->addItemsFromMenu(menuTemplate.get());
        QPushButton* skip = new QPushButton("Skip", &window);
        QPushButton* ok = new QPushButton("OK", &window);
        ok->setDefault(true);
        layout->addWidget(skip);
        layout->addWidget(ok);
        int oks = 0, skips = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { oks++; });
        QObject::connect(skip, &QPushButton::clicked, [&] { skips++; });
        window.show();
        popUp->setFocus();
        ASSERT_TRUE(uitest::pumpUntil([&] { return popUp->hasFocus(); }));
        // A menu opened by the key runs a loop of its own: close it from inside, and note that it opened.
        bool menuShown = false;
        QTimer::singleShot(0, [&] {
            if (uitest::pumpUntil([&] { return popUp->popUpMenu()->isVisible(); }, 0.5)) {
                menuShown = true;
                popUp->popUpMenu()->close();
            }
        });
        QTest::keyClick(popUp, key);
        // The key presses OK at once: the loop still runs long enough for the check above to look, here
        // rather than inside the menu Space opens below.
        uitest::pumpFor(0.6);
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(skips, 0);
        // Space still opens it.
        menuShown = false;
        QTimer::singleShot(0, [&] {
            if (uitest::pumpUntil([&] { return popUp->popUpMenu()->isVisible(); }))
                menuShown = true;
            popUp->popUpMenu()->close();
        });
        QTest::keyClick(popUp, Qt::Key_Space);
        EXPECT_TRUE(menuShown);
        EXPECT_EQ(oks, 1);
    }
}

// The columns where the title's letters are painted: the button's picture against its picture without a title.
std::pair<int, int> sTitleColumns(HYPopUpButton* popUp)
{
    const QString title = popUp->text();
    const QImage with = popUp->grab().toImage();
    popUp->setText(QString());
    const QImage without = popUp->grab().toImage();
    popUp->setText(title);
    int first = with.width(), last = -1;
    for (int y = 0; y < with.height(); y++)
        for (int x = 0; x < with.width(); x++)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A sheet over the middle of a window hides the middle of its pop-ups: the title starts at the left, where
// it still shows, and a pop-up narrower than its title shows the title's start rather than its middle.
TEST_F(MenuAdditionsTests, ThePopUpsTitleStartsAtItsLeftAndANarrowOneShowsItsStart)
{
    QWidget window;
    QHBoxLayout* layout = new QHBoxLayout(&window);
    HYPopUpButton* popUp = new HYPopUpButton(&window);
    layout->addWidget(popUp);
    QAction* item = new QAction("Like the source (split sources stay split)", popUp);
    popUp->addItem(item);
    popUp->selectItem(item);
    ASSERT_EQ(popUp->text(), item->text());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const int whole = popUp->sizeHint().width();
    ASSERT_LT(popUp->minimumSizeHint().width(), whole / 2);
    struct SCase
    {
        const char* mName;
        int mWidth;
    };
    const SCase cases[] = {
        {"wide", whole + 300}, {"whole", whole}, {"narrowest", popUp->minimumSizeHint().width()}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        popUp->setFixedWidth(c.mWidth);
        uitest::pumpFor(0.02);
        ASSERT_EQ(popUp->width(), c.mWidth);
        uitest::saveGrab(&window, c.mName);
        auto [first, last] = sTitleColumns(popUp);
        ASSERT_LE(first, last) << "no title painted";
        // At the left, whatever the width: a centred title would start a third of the way in.
        EXPECT_LT(first, 20);
        // Never under the menu's arrow.
        const int arrow = popUp->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, popUp);
        EXPECT_LT(last, c.mWidth - arrow);
    }
}

} // namespace

#include "MenuAdditionsTests.moc"
