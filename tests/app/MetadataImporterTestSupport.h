// What the metadata import's window tests share: a library of five assets and its child, the controller
// with a recording delegate, scripted answers to the panels and alerts in the order they come up, and the
// database flow up to the fields window.
#pragma once

#include "../CommandOutput.h"
#include "../WidgetTestSupport.h"

#include "app/MetadataImporterController.h"
#include "app/MetadataImporterIdentifyFieldsWindow.h"
#include "app/MetadataImporterStepWindows.h"
#include "framework/CURLX.h"
#include "jobs/metadataimport/CMetadataImporter.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/CDatabase.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "toolbox/CPreferences.h"
#include "views/CommaSeparatedText.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace metadataimporttest {

// Item IDs are four-character codes; the tests use these both to pick a menu item and to read the
// assets' strings back.
inline constexpr UInt32 kTitle = 'iTNa';
inline constexpr UInt32 kComments = 'iTCo';
// The Import button stores the chosen column kinds under this key, and the fields window reads
// them when it opens.
inline constexpr SPref kColumnSelectionsPref = {"importMetadataIdentifyFieldsColumnSelections"};

// Stands in for the owner of the controller: it notes how often and with how many assets it was
// called, then deletes the controller through the owner's pointer.
class CRecordingDelegate : public MetadataImporterControllerDelegate
{
public:
    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController* controller,
                                                                   CMediaAssetArray* assets) override
    {
        // Both values are taken before the reset below, so nothing is read from the array once the
        // controller is gone.
        mCalls++;
        mModifiedCount = assets->getCount();
        // As the database interface does: the controller goes here, and with it the job.
        if (mOwned != nullptr && mOwned->get() == controller)
            mOwned->reset();
    }
    int mCalls = 0;
    UInt32 mModifiedCount = 0;
    // Points at the owning pointer, not at the controller, so a reset here leaves the owner null
    // for the tests to check, and a new controller put in the same place is followed without
    // setting this again.
    std::unique_ptr<MetadataImporterController>* mOwned = nullptr;
};

// Each test gets its own folder, libraries and controller. Dialogs are answered from a queue that
// the test fills beforehand; the step windows stay open and are worked by the test directly.
class MetadataImport : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startupMediaLayer();
        // A selection left by an earlier run would take the place of the default kinds, so the key
        // is cleared before and after each test.
        CPreferences::removeValue(kColumnSelectionsPref);
        mFolder = makeTemporaryFolder();
        // One call makes both Sounds and Rain, since create_directories also makes the missing
        // parents.
        std::filesystem::create_directories(mFolder + "/Sounds/Rain");
        mSounds.reset(new CMediaAssetLibrary(nullptr, CDictionaryX(), 2));
        mSounds->setName(CString("Sounds"));
        mSounds->setLocation(folderAt("Sounds"));
        // Leaf is a library of its own without children. It is not a child of Sounds, although its
        // location is a folder inside that of Sounds.
        mLeaf.reset(new CMediaAssetLibrary(nullptr, CDictionaryX(), 2));
        mLeaf->setName(CString("Leaf"));
        mLeaf->setLocation(folderAt("Sounds/Rain"));
        // This child is what makes the window offer the choice to include child libraries when
        // Sounds is selected.
        mRain = mSounds->newChildMediaAssetLibrary(CDictionaryX(), 2);
        mRain->setName(CString("Rain"));
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
            // The test keeps plain pointers in file name order, a to e, and never deletes them;
            // they are used only while mSounds lives.
            auto* asset = new CMediaAsset(*mSounds);
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(CString(name));
            asset->addFileMediaInfo(info);
            // One known title everywhere lets a test tell the assets an import changed from those
            // it left alone.
            asset->setString(kTitle, CString("old"));
            mAssets.push_back(asset);
        }
        mController = std::make_unique<MetadataImporterController>();
        mDelegate.mOwned = &mController;
        mController->setDelegate(&mDelegate);
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) {
            // The step windows come up through the presenter too; the test works them itself.
            if (dynamic_cast<MetadataImporterStepWindow*>(dialog) != nullptr) {
                // Only the name is kept and the window is left open; no queued answer is used up.
                mShownStepWindows.push_back(dialog->objectName().toStdString());
                return;
            }
            if (mAnswers.empty()) {
                // A dialog nobody queued an answer for fails the test and is rejected, so that the
                // run does not wait for a person.
                ADD_FAILURE() << "unexpected dialog " << dialog->metaObject()->className();
                dialog->reject();
                return;
            }
            // The answer leaves the queue before it runs, so a dialog that comes up while it runs
            // finds the next answer at the front.
            auto answer = mAnswers.front();
            mAnswers.pop_front();
            answer(dialog);
        });
    }
    void TearDown() override
    {
        // The controller goes first because it may still hold the libraries it was given; many
        // tests reach this point with it already null.
        mController.reset();
        mSounds.reset();
        mLeaf.reset();
        CPreferences::removeValue(kColumnSelectionsPref);
        uitest::WidgetTest::TearDown();
        removeTemporaryFolder(mFolder);
        // A test has to use up or clear its answers: one left over means that an expected dialog
        // never appeared.
        EXPECT_TRUE(mAnswers.empty()) << "dialogs that never came: " << mAnswers.size();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }
    CFolderX folderAt(const std::string& name) const
    {
        // The true marks the path as a folder; paths to files pass false.
        return CFolderX(CURLX(CString(pathOf(name)), true, CURLX::kPathStylePOSIX));
    }

    // Answers to the panels and alerts, in the order they come up.
    void answerFilePanel(const std::string& path, const std::string& grab = std::string())
    {
        // An empty path means Cancel. The strings are captured by value because the answer runs
        // long after this call has returned.
        mAnswers.push_back([this, path, grab](QDialog* dialog) {
            auto* panel = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(panel, nullptr);
            mPanelTitles.push_back(panel->windowTitle().toStdString());
            // Read before selectFile, so this is the name the program proposed. Of "/tmp/x/t.txt"
            // the section after the last slash is "t.txt"; with nothing selected the result is an
            // empty string.
            mPanelFiles.push_back(panel->selectedFiles().value(0).section('/', -1).toStdString());
            if (!grab.empty())
                uitest::saveGrab(panel, grab);
            if (path.empty()) {
                panel->reject();
                return;
            }
            panel->selectFile(QString::fromStdString(path));
            // QFileDialog makes accept protected, while QDialog has it public; the call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(panel)->accept();
        });
    }
    void answerAlert(const QString& button, const std::string& grab = std::string())
    {
        // The button is found by its caption, and a real click lets the box report its result as
        // it would for a person.
        mAnswers.push_back([this, button, grab](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            mAlertTexts.push_back(box->text().toStdString());
            if (!grab.empty())
                uitest::saveGrab(box, grab);
            QAbstractButton* pressed = uitest::findButton(box, button);
            ASSERT_NE(pressed, nullptr) << button.toStdString();
            pressed->click();
        });
    }

    // This and fields() go through mController, so neither may be called once the delegate has
    // reset it.
    MetadataImporterSetupForDatabaseWindow* setup() const
    {
        return mController->metadataImporterSetupForDatabaseWindow();
    }
    MetadataImporterIdentifyFieldsWindow* fields() const
    {
        return mController->metadataImporterIdentifyFieldsWindow();
    }
    // A missing widget is reported by name and comes back as null.
    template <typename T = QWidget> static T* child(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* window, const char* name)
    {
        // Qt ignores click() on a disabled button, so the state is asserted first; otherwise the
        // failure would only show later as a missing effect.
        auto* button = child<QAbstractButton>(window, name);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    // Rows count from 0 in the order the buttons were added. A hidden matrix can be set too, as
    // click() does not need a visible button.
    static void chooseRow(QWidget* window, const char* matrix, int row)
    {
        QList<QRadioButton*> buttons = child(window, matrix)->findChildren<QRadioButton*>();
        ASSERT_LT(row, buttons.size());
        buttons[row]->click();
    }

    // The database flow up to the fields window over the file, with the library and asset method.
    void openFields(const std::string& name, CMediaAssetLibrary* library, int assetButton = 0)
    {
        mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
        setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, library);
        // The index equals the asset match method the importer ends up with: 0 file name, 1 CD in
        // one field, 2 CD in three fields.
        const char* buttons[] = {"mMediaAssetIdentificationFilenameButton",
                                 "mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton",
                                 "mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton"};
        click(setup(), buttons[assetButton]);
        // Queued before the click, because the panel comes up and is answered while the click is
        // still running.
        answerFilePanel(pathOf(name));
        click(setup(), "mSelectFileButton");
        ASSERT_TRUE(fields()->isVisible());
    }

    void writeFile(const std::string& name, const std::string& text)
    {
        // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(pathOf(name), std::ios::binary) << text;
    }
    // Reads the kinds from the importer, not from the pop-ups, so it shows what an import would
    // use.
    std::vector<UInt32> kinds() const
    {
        TNumericArray<UInt32> list = mController->metadataImporter()->getColumnKinds();
        std::vector<UInt32> out;
        for (UInt32 i = 0; i < list.getCount(); i++)
            out.push_back(list[i]);
        return out;
    }
    // Chooses the item with the kind in the record's menu as a person would, submenus included.
    static void choose(MetadataImporterIdentifyFieldsColumnRecord* record, UInt32 kind)
    {
        // The kind is wrapped as quint32, the type in which the menu's items carry it.
        QAction* item = MenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
            record->popUpButton()->popUpMenu(), QVariant::fromValue<quint32>(kind));
        ASSERT_NE(item, nullptr) << kind;
        item->trigger();
    }
    bool importEnabled() const { return child<QPushButton>(fields(), "mImportButton")->isEnabled(); }

    std::string mFolder;
    std::unique_ptr<CMediaAssetLibrary> mSounds;
    std::unique_ptr<CMediaAssetLibrary> mLeaf;
    CMediaAssetLibrary* mRain = nullptr;
    std::vector<CMediaAsset*> mAssets;
    // Null after the delegate has been called; a test that goes on puts a new controller here and
    // sets its delegate again.
    std::unique_ptr<MetadataImporterController> mController;
    CRecordingDelegate mDelegate;
    // The front is the answer to the next dialog.
    std::deque<std::function<void(QDialog*)>> mAnswers;
    std::vector<std::string> mPanelTitles;
    std::vector<std::string> mPanelFiles;
    std::vector<std::string> mAlertTexts;
    std::vector<std::string> mShownStepWindows;
};

} // namespace metadataimporttest
