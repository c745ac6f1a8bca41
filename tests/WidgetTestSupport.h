// What the interface's tests share: a fixture that fails a test which looked up a text missing from its
// strings table and closes the windows a test left open, the loop pumped until a condition holds or a
// deadline passes, a picture of a widget saved per step into the build folder, and scripted answers to
// the dialogs the presenter shows, which arrive later from the loop as a person's would.
#pragma once

#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "platform/ApplicationBundle.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// Pumps the main loop until isDone answers true or the deadline passes; answers the last isDone.
inline bool pumpUntil(const std::function<bool()>& isDone,
                      double timeoutSeconds = testwait::kDefaultTimeoutSeconds)
{
    return testwait::waitUntil(isDone, timeoutSeconds);
}

// Pumps the loop for a while, for what should not happen.
inline void pumpFor(double seconds)
{
    testwait::waitUntil([] { return false; }, seconds);
}

// Saves the widget's picture as <build folder>/grabs/<suite>.<test>-<step>.png and answers its path.
inline std::string saveGrab(QWidget* widget, const std::string& step)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    QString folder(BRINDLEWOOD_UI_GRAB_FOLDER);
    QDir().mkpath(folder);
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + step + ".png";
    for (char& c : name)
        if (c == '/')
            c = '_';
    QString path = folder + "/" + QString::fromStdString(name);
    // Layouts and scroll bars settle through posted events: the picture shows the state they settle to.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(widget->grab().save(path, "PNG")) << path.toStdString();
    return path.toStdString();
}

// The button of a message box whose text is the title.
inline QAbstractButton* findButton(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// The end of every widget test: scripted answers dropped, a failure for each text looked up and missing
// from its table, the windows left open closed.
inline void finishWidgetTest()
{
    CPresenter::setScriptedAnswerer(nullptr);
    for (const CStringsTable::SMissingKey& missing : CStringsTable::takeMissingKeys())
        ADD_FAILURE() << "the key \"" << missing.mKey.toStdString()
                      << "\" is missing from the strings table \"" << missing.mTable.toStdString() << "\"";
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->close();
    QApplication::processEvents();
}

// Where a layout has given its widgets less room than they need: for every shown widget under root whose
// layout places two shown widgets over each other, or one past its own edge, a line naming them. A window
// whose controls all fit answers nothing.
inline std::vector<std::string> overlappingControls(QWidget* root)
{
    std::vector<std::string> found;
    auto name = [](const QWidget* widget) {
        QString text = widget->objectName();
        if (text.isEmpty())
            text = QString::fromLatin1(widget->metaObject()->className());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text += " \"" + button->text() + "\"";
        return text.toStdString();
    };
    std::function<void(QLayout*, std::vector<QWidget*>&)> collect = [&](QLayout* layout,
                                                                        std::vector<QWidget*>& widgets) {
        for (int index = 0; index < layout->count(); index++) {
            QLayoutItem* item = layout->itemAt(index);
            if (QWidget* widget = item->widget()) {
                if (widget->isVisible())
                    widgets.push_back(widget);
            } else if (QLayout* inner = item->layout())
                collect(inner, widgets);
        }
    };
    std::vector<QWidget*> parents{root};
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    parents.insert(parents.end(), descendants.begin(), descendants.end());
    for (QWidget* parent : parents) {
        if (!parent->isVisible() || parent->layout() == nullptr)
            continue;
        std::vector<QWidget*> widgets;
        collect(parent->layout(), widgets);
        for (size_t first = 0; first < widgets.size(); first++) {
            if (!parent->rect().contains(widgets[first]->geometry()))
                found.push_back(name(widgets[first]) + " reaches past the edge of " + name(parent));
            for (size_t second = first + 1; second < widgets.size(); second++)
                if (widgets[first]->geometry().intersects(widgets[second]->geometry()))
                    found.push_back(name(widgets[first]) + " lies over " + name(widgets[second]) + " in " +
                                    name(parent));
        }
    }
    return found;
}

// Shows every page of every tab view of the window in turn, the pages of tab views inside a page with each
// of theirs, and expects no control over another on any; saves a picture of each as <step>-<page titles>.
// The tab views are left on the pages they showed.
inline void checkEveryPage(QWidget* window, const std::string& step)
{
    std::function<void(QWidget*, const std::string&)> visit = [&](QWidget* scope, const std::string& path) {
        std::vector<QTabWidget*> tabViews;
        for (QTabWidget* tabView : scope->findChildren<QTabWidget*>()) {
            QWidget* between = tabView->parentWidget();
            while (between != scope && qobject_cast<QTabWidget*>(between) == nullptr)
                between = between->parentWidget();
            if (between == scope && tabView->isVisible())
                tabViews.push_back(tabView);
        }
        if (tabViews.empty()) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            for (const std::string& overlap : overlappingControls(window))
                ADD_FAILURE() << path << ": " << overlap;
            saveGrab(window, path);
            return;
        }
        for (QTabWidget* tabView : tabViews) {
            const int shown = tabView->currentIndex();
            for (int index = 0; index < tabView->count(); index++) {
                // A page taken out of the tabs is kept hidden among them.
                if (!tabView->isTabVisible(index))
                    continue;
                tabView->setCurrentIndex(index);
                visit(tabView->widget(index), path + "-" + tabView->tabText(index).toStdString());
            }
            tabView->setCurrentIndex(shown);
        }
    };
    visit(window, step);
}

// checkEveryPage at the window's first size, then at its smallest (the steps "first" and "smallest");
// atEachSize runs after each, given the step.
inline void checkEveryPageAtFirstAndSmallestSize(QWidget* window,
                                                 const std::function<void(const std::string&)>& atEachSize = {})
{
    for (const std::string size : {"first", "smallest"}) {
        SCOPED_TRACE(size);
        if (size == "smallest") {
            window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
            pumpFor(0.05);
        }
        checkEveryPage(window, size);
        if (atEachSize)
            atEachSize(size);
    }
}

// A fixture for widget tests. Every text a test looked up must be in its table; windows left open are
// closed and scripted answers dropped afterwards.
class WidgetTest : public testing::Test
{
protected:
    void SetUp() override { CStringsTable::takeMissingKeys(); }
    void TearDown() override { finishWidgetTest(); }
};

} // namespace uitest

namespace uitest {

// The application's resources with extra files of a test beside them, in a folder of the test's own, for
// as long as the object lives; the tables are read anew on both sides.
using ResourceFiles = std::vector<std::pair<std::string, std::string>>;

class ExtraResources
{
public:
    explicit ExtraResources(const ResourceFiles& files) : mFolder(makeTemporaryFolder())
    {
        for (const auto& entry : std::filesystem::directory_iterator(BRINDLEWOOD_TEST_RESOURCE_FOLDER))
            std::filesystem::create_symlink(entry.path(), mFolder + "/" + entry.path().filename().string());
        for (const auto& [name, contents] : files) {
            std::ofstream file(mFolder + "/" + name, std::ios::binary);
            file << contents;
        }
        platform::setResourceFolderPath(mFolder);
        CStringsTable::forgetTables();
    }
    ~ExtraResources()
    {
        platform::setResourceFolderPath(BRINDLEWOOD_TEST_RESOURCE_FOLDER);
        CStringsTable::forgetTables();
        removeTemporaryFolder(mFolder);
    }
    ExtraResources(const ExtraResources&) = delete;
    ExtraResources& operator=(const ExtraResources&) = delete;

    const std::string& getFolder() const { return mFolder; }

private:
    std::string mFolder;
};

} // namespace uitest
