// A search window over a database of the test's own: libraries over folders of the test, assets whose
// files are there, a delegate that records what the window hands the application, and helpers that select
// rows and search as a person would.
#pragma once

#include "SessionWindowTestSupport.h"

#include "../OutputTrackSettings.h"

#include "../jobs/sourcelist/SourceListTestSupport.h"

#include "app/SearchWindowCommandRules.h"
#include "app/SearchWindowController.h"
#include "framework/CEventRegistry.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "panels/JobInterfaceHooks.h"
#include "views/HYSearchField.h"

#include <QItemSelectionModel>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace searchwindowtest {

// The application's side: it records the addresses dropped and answers no to the waveform editor.
class CRecordingSearchDelegate : public sessionwindowtest::CRecordingDelegate,
                                 public SearchWindowControllerDelegate
{
public:
    void searchWindowControllerReceivedURLs(SearchWindowController*, const QList<QUrl>& urls) override
    {
        mReceived.push_back(urls);
    }
    bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController*,
                                                               const CMediaAssetArray& assets) override
    {
        mEditorRequests.push_back(assets.getCount());
        return mEditorTakes;
    }

    std::vector<QList<QUrl>> mReceived;
    std::vector<UInt32> mEditorRequests;
    bool mEditorTakes = false;
};

// Counts the session events of one kind on the registry.
class CSessionEventCounter : public CEventHandler
{
public:
    explicit CSessionEventCounter(OSType kind) : mCode(makeEventClassAndKind(kEventClassCustom, kind))
    {
        CEventRegistry::addHandler(mCode, this);
    }
    ~CSessionEventCounter() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent&) override
    {
        mCount++;
        return kEventNotHandledResult;
    }

    UInt64 mCode;
    int mCount = 0;
};

class SearchWindowTest : public sessionwindowtest::SessionWindowTest
{
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        CDatabase::resetForTesting();
        COpenWithApplicationsRegistry::unload();
        CSearchSession::setFileExtension(CString("brsf"));
        JobInterface::installHooks();
    }
    void TearDown() override
    {
        mWindows.clear();
        SessionWindowTest::TearDown();
        CDatabase::resetForTesting();
        COpenWithApplicationsRegistry::unload();
    }

    std::string libraryPath(const std::string& name) const { return mFolder + "/Sounds/" + name; }

    CMediaAssetLibrary* library()
    {
        if (mLibrary == nullptr) {
            std::filesystem::create_directories(mFolder + "/Sounds");
            mLibrary = CDatabase::newMediaAssetLibrary(
                sourcelisttest::libraryDictionary("Sounds", mFolder + "/Sounds"), 0);
            mLibrary->updateAvailability();
        }
        return mLibrary;
    }

    // An asset of the library Sounds with a file of the name and one audio track of the codec; the file is
    // made unless it is to be missing.
    CMediaAsset* addAsset(const std::string& name, UInt32 codec = 'NONE', bool present = true)
    {
        CMediaAssetLibrary* owner = library();
        if (present)
            std::ofstream(libraryPath(name), std::ios::binary) << "the sound of " << name;
        auto* asset = new CMediaAsset(*owner);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(name));
        file->setFileTypeID('WAVE');
        file->addAudioTrackMediaInfo()->setCodecTypeID(codec);
        asset->addFileMediaInfo(file);
        asset->updateAvailability();
        return asset;
    }

    SearchWindowController& makeWindow()
    {
        ResultCode readError = 0;
        mWindows.push_back(
            std::make_unique<SearchWindowController>(std::make_unique<CSearchSession>(), &readError));
        EXPECT_EQ(readError, 0u);
        SearchWindowController& controller = *mWindows.back();
        controller.setDelegate(&mDelegate);
        controller.showWindow();
        uitest::pumpFor(0.05);
        return controller;
    }

    // Types the text into the search field and presses Return.
    static void search(SearchWindowController& controller, const QString& text)
    {
        HYSearchField* field = controller.searchField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        uitest::pumpFor(0.02);
    }

    static std::set<std::string> names(const CMediaAssetArray& assets)
    {
        std::set<std::string> result;
        for (UInt32 i = 0; i < assets.getCount(); i++)
            result.insert(assets[i]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String());
        return result;
    }

    // Conversion to 16-bit FLAC at the source's rate and channels, into the folder.
    static void setFLACOutput(CMediaAssetProcessSettings& settings, const std::string& folder)
    {
        settings.mFileMediaInfo = CFileMediaInfo(nullptr);
        setOutputTrack(settings.mFileMediaInfo, 'FLAC', 'FLAC');
        settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        settings.mDestFolder = CFolderX(CURLX(CString(folder), true, 0));
    }

    // Selects the rows of the assets, as clicks with Ctrl would.
    static void select(SearchWindowController& controller, const std::vector<CMediaAsset*>& assets)
    {
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        list->selectionModel()->clearSelection();
        for (CMediaAsset* asset : assets) {
            QModelIndex index = list->indexForMediaAsset(asset);
            EXPECT_TRUE(index.isValid());
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        uitest::pumpFor(0.01);
    }

    CMediaAssetLibrary* mLibrary = nullptr;
    CRecordingSearchDelegate mDelegate;
    std::vector<std::unique_ptr<SearchWindowController>> mWindows;
};

} // namespace searchwindowtest
