// The search window with the application's menu bar, and the database's questions answered by a script as
// a person would answer them: the fixture of the tests that reach the window's commands through its menus,
// keys and clicks.
#pragma once

#include "SearchWindowTestSupport.h"

#include "app/AppMenus.h"
#include "app/DatabaseInterface.h"
#include "app/SessionWindows.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetSet.h"
#include "panels/JobProgressWindows.h"
#include "views/MenuAdditions.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace searchwindowtest {

class SearchWindowMenusTest : public SearchWindowTest
{
protected:
    void SetUp() override
    {
        SearchWindowTest::SetUp();
        mSavedHooks = CDatabaseUI::getInterfaceHooks();
        DatabaseInterface::installHooks();
        mMenus = std::make_unique<AppMenus>(mShellWindows, AppMenus::SCommands());
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) { answerDialog(dialog); });
    }
    void TearDown() override
    {
        mMenus.reset();
        CDatabaseUI::setInterfaceHooks(mSavedHooks);
        SearchWindowTest::TearDown();
    }

    // The database's questions: each alert answered with the next button of the script (Remove, Keep
    // Files, …), its text recorded. A job's progress sheet is watched, not answered: its Escape is the
    // job's Stop. Any other dialog is cancelled.
    virtual void answerDialog(QDialog* dialog)
    {
        if ((dynamic_cast<JobProgressWindow*>(dialog) != nullptr) ||
            (dynamic_cast<MediaAssetPlayerAnalysisProgressWindow*>(dialog) != nullptr))
            return;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) {
            dialog->reject();
            return;
        }
        mAlerts.push_back(box->text().toStdString());
        mAlertInfos.push_back(box->informativeText().toStdString());
        uitest::saveGrab(box, "alert-" + std::to_string(++mAlertsShown));
        const int button = mAnswers.empty() ? 1 : mAnswers.front();
        if (!mAnswers.empty())
            mAnswers.erase(mAnswers.begin());
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(button)),
                          Qt::LeftButton);
    }

    // The window with the application's menus, as the application makes it.
    SearchWindowController& makeMenuWindow()
    {
        SearchWindowController& controller = makeWindow();
        mMenus->installMenuBar(&controller);
        return controller;
    }

    static QAction* menuBarItem(SearchWindowController& controller, const char* action)
    {
        auto* bar = controller.sessionWindow()->findChild<QMenuBar*>("sessionWindowMenuBar");
        for (QAction* item : bar->findChildren<QAction*>())
            if (item->objectName() == QLatin1String(action))
                return item;
        return nullptr;
    }

    // Opens the menu that holds the item, as a click on its title would, and reads the item's state.
    static QAction* openMenuAt(SearchWindowController& controller, const char* action)
    {
        QAction* item = menuBarItem(controller, action);
        EXPECT_NE(item, nullptr) << action;
        if (item == nullptr)
            return nullptr;
        QMenu* menu = MenuAdditions::menuOfItem(item);
        menu->popup(controller.sessionWindow()->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(uitest::pumpUntil([menu] { return menu->isVisible(); }));
        return item;
    }

    // Chooses the item from its open menu with the arrow keys' result and Return; false when it is
    // disabled (the menu is closed again with Escape).
    static bool choose(SearchWindowController& controller, const char* action)
    {
        QAction* item = openMenuAt(controller, action);
        if (item == nullptr)
            return false;
        QMenu* menu = MenuAdditions::menuOfItem(item);
        const bool enabled = item->isEnabled();
        if (enabled) {
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        uitest::pumpFor(0.02);
        return enabled;
    }

    // Selects the source-list rows of the objects (libraries, sets, bins, recent searches), as a click
    // and Ctrl-clicks would.
    static void selectSources(SearchWindowController& controller, const std::vector<const void*>& objects)
    {
        HYSearchMasterOutlineView* sources = controller.searchMasterOutlineView();
        sources->expandAll();
        QItemSelection selection;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < sources->model()->rowCount(parent); row++) {
                QModelIndex index = sources->model()->index(row, 0, parent);
                CSMLItem* item = sources->itemAtIndex(index);
                if ((item != nullptr) &&
                    (std::find(objects.begin(), objects.end(), item->getObject()) != objects.end()))
                    selection.select(index, index.siblingAtColumn(sources->model()->columnCount() - 1));
                walk(index);
            }
        };
        walk(QModelIndex());
        ASSERT_EQ(UInt32(selection.size()), objects.size());
        sources->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        uitest::pumpFor(0.02);
    }

    // A set of the database holding the assets.
    static CMediaAssetSet* newSet(const char* name, const std::vector<CMediaAsset*>& assets)
    {
        CMediaAssetArray array;
        for (CMediaAsset* asset : assets)
            array.add(asset);
        return CDatabase::newMediaAssetSet(CString(name), nullptr, array);
    }

    // A table's next case starts from no window, no database and no library folder, with no alert seen.
    void startCaseAfresh()
    {
        mWindows.clear();
        CDatabase::resetForTesting();
        std::filesystem::remove_all(mFolder + "/Sounds");
        mLibrary = nullptr;
        mAlerts.clear();
        mAlertInfos.clear();
    }

    SessionWindows mShellWindows;
    std::unique_ptr<AppMenus> mMenus;
    SDatabaseInterfaceHooks mSavedHooks;
    std::vector<int> mAnswers;
    // The message and the informative text of every alert, in order.
    std::vector<std::string> mAlerts;
    std::vector<std::string> mAlertInfos;
    // Every alert of the test, for the names of their pictures.
    int mAlertsShown = 0;
};

} // namespace searchwindowtest
