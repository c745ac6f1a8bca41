// The panel that chooses files and folders together, driven as a person drives it: rows selected in its
// list, or a path typed into its name field. What it chooses is what the person sees in the folder it
// shows, never a row the list happens to hold selected in another folder.
#include "../WidgetTestSupport.h"

#include "views/FilesAndFoldersPanel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class FilesAndFoldersPanelTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mFolder = makeTemporaryFolder();
        ASSERT_FALSE(mFolder.empty());
        // The folder shown: a file, another file and a folder; beside it another folder with a file.
        std::filesystem::create_directories(mFolder + "/shown/folder");
        std::filesystem::create_directories(mFolder + "/elsewhere");
        for (const char* name : {"shown/file.wav", "shown/other.wav", "elsewhere/far.wav"})
            std::ofstream(mFolder + "/" + name) << "x";

        mPanel = new FilesAndFoldersPanel(nullptr, "Select File(s) and Folder(s)", "Choose");
        mPanel->setDirectory(QString::fromStdString(mFolder + "/shown"));
        mPanel->show();
        mPanel->activateWindow();
        mView = mPanel->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(mView, nullptr);
        ASSERT_TRUE(uitest::pumpUntil([&] { return mView->model()->rowCount(mView->rootIndex()) == 3; }));
    }
    void TearDown() override
    {
        delete mPanel;
        removeTemporaryFolder(mFolder);
        WidgetTest::TearDown();
    }

    QString path(const std::string& name) const { return QString::fromStdString(mFolder + "/" + name); }

    // The row of the list for the path, wherever it is.
    QModelIndex rowOf(const std::string& name) const
    {
        auto* model = qobject_cast<QFileSystemModel*>(mView->model());
        return (model != nullptr) ? model->index(path(name)) : QModelIndex();
    }
    void select(const std::string& name) const
    {
        QModelIndex row = rowOf(name);
        ASSERT_TRUE(row.isValid()) << name;
        mView->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void pressChoose() const
    {
        QPushButton* choose =
            mPanel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        uitest::pumpFor(0.02);
        QTest::mouseClick(choose, Qt::LeftButton);
    }
    std::vector<std::string> chosen() const
    {
        std::vector<std::string> paths;
        for (const QString& chosenPath : mPanel->chosenPaths())
            paths.push_back(chosenPath.toStdString());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string mFolder;
    FilesAndFoldersPanel* mPanel = nullptr;
    QAbstractItemView* mView = nullptr;
};

TEST_F(FilesAndFoldersPanelTest, ChoosesTheRowsSelectedInTheFolderItShows)
{
    QSignalSpy accepted(mPanel, &QDialog::accepted);
    select("shown/file.wav");
    select("shown/folder");
    uitest::saveGrab(mPanel, "file-and-folder-selected");
    pressChoose();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(chosen(), (std::vector<std::string>{mFolder + "/shown/file.wav", mFolder + "/shown/folder"}));
}

// The list's selection can hold rows of folders it doesn't show: the name field selects whatever a path
// typed into it names, wherever it is. Such rows are not what the person sees selected, and are never
// chosen.
TEST_F(FilesAndFoldersPanelTest, RowsSelectedInAnotherFolderAreNotChosen)
{
    QSignalSpy accepted(mPanel, &QDialog::accepted);
    select("elsewhere/far.wav");
    select("elsewhere");
    select("shown/other.wav");
    pressChoose();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(chosen(), std::vector<std::string>{mFolder + "/shown/other.wav"});
}

TEST_F(FilesAndFoldersPanelTest, ATypedPathIsChosenWhenItNamesAFileAndOpenedWhenItNamesAFolder)
{
    struct SCase
    {
        const char* mName;
        std::string mTyped;
        bool mChosen;
        std::string mShownAfter;
    };
    const SCase cases[] = {
        {"a file of the folder shown", "shown/other.wav", true, "shown"},
        {"a file elsewhere", "elsewhere/far.wav", true, "shown"},
        {"a folder elsewhere", "elsewhere", false, "elsewhere"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mPanel->setDirectory(path("shown"));
        ASSERT_TRUE(uitest::pumpUntil([&] { return mView->model()->rowCount(mView->rootIndex()) == 3; }));
        QSignalSpy accepted(mPanel, &QDialog::accepted);
        auto* name = mPanel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(uitest::pumpUntil([&] { return QApplication::activeWindow() == mPanel; }));
        name->setFocus();
        name->clear();
        // As typed: the panel looks up every prefix of the path on the way (the temporary folder, its
        // parent, the root), and leaves none of them selected.
        QTest::keyClicks(name, path(test.mTyped));
        uitest::pumpFor(0.1);
        QTest::keyClick(name, Qt::Key_Return);
        uitest::pumpFor(0.05);
        EXPECT_EQ(accepted.count(), test.mChosen ? 1 : 0);
        if (test.mChosen)
            EXPECT_EQ(chosen(), std::vector<std::string>{mFolder + "/" + test.mTyped});
        else {
            EXPECT_TRUE(mPanel->isVisible());
            uitest::saveGrab(mPanel, "typed-folder-opened");
        }
        EXPECT_EQ(mPanel->directory().absolutePath().toStdString(), mFolder + "/" + test.mShownAfter);
        if (!mPanel->isVisible()) {
            mPanel->show();
            mPanel->activateWindow();
        }
    }
}

} // namespace
