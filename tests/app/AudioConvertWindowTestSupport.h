// What the convert window tests share: sessions holding imported short sounds, a window built (and shown)
// for a session, and a delegate that records what the window hands the application and, when asked,
// imports the handed URLs into the window's session as the application does.
#pragma once

#include "SessionWindowTestSupport.h"

#include "../jobs/importer/ImporterTestSupport.h"

#include "app/AudioConvertWindowController.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "jobs/importer/ImportRecords.h"
#include "jobs/session/CAudioConvertSession.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace convertwindowtest {

// One object serves both as the session window's recording delegate and as the convert window's
// own. The fixture keeps it as mDelegate, so a test reads from there what the window handed over
// and sets there how the two callbacks below behave.
class CConvertDelegate : public sessionwindowtest::CRecordingDelegate,
                         public AudioConvertWindowControllerDelegate
{
public:
    void audioConvertWindowControllerReceivedURLs(AudioConvertWindowController* controller,
                                                  const QList<QUrl>& urls) override
    {
        // Recorded before mImport is looked at, so a test can check the handed URLs with importing
        // off, too.
        mReceived.push_back(urls);
        if (!mImport)
            return;
        // The two vectors own the objects while the lists hold bare pointers to them. Both must
        // live until addFolders and addFiles have returned; held by unique_ptr, the objects keep
        // their addresses when a vector grows.
        std::vector<std::unique_ptr<CFolderX>> folders;
        std::vector<std::unique_ptr<CFileX>> files;
        TPtrArray<CFolderX*> folderList;
        TPtrArray<CFileX*> fileList;
        for (const QUrl& url : urls) {
            CString path(url.toLocalFile().toStdString());
            // The disk decides, not the form of the URL: a path that does not exist goes in as a
            // file.
            if (std::filesystem::is_directory(url.toLocalFile().toStdString())) {
                folders.push_back(std::make_unique<CFolderX>(CURLX(path, true, CURLX::kPathStylePOSIX)));
                folderList.add(folders.back().get());
            } else {
                files.push_back(std::make_unique<CFileX>(CURLX(path, false, CURLX::kPathStylePOSIX)));
                fileList.add(files.back().get());
            }
        }
        auto* session = controller->convertSession();
        if (folderList.getCount() > 0)
            session->addFolders(folderList);
        if (fileList.getCount() > 0)
            session->addFiles(fileList);
        // Started once, after both lists are in, so a drop that mixes folders and files makes a
        // single import.
        session->startImport();
    }
    bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController*,
                                                                     const CMediaAssetArray& assets) override
    {
        mOpenedInEditor.push_back(assets.getCount());
        return mEditorOpens;
    }

    std::vector<QList<QUrl>> mReceived;
    std::vector<UInt32> mOpenedInEditor;
    bool mEditorOpens = false;
    bool mImport = false;
};

class AudioConvertWindowTest : public sessionwindowtest::SessionWindowTest
{
protected:
    // A new session holding the files imported from a folder of count sounds, short unless told.
    std::unique_ptr<CAudioConvertSession> sessionWithAssets(int count, const std::string& folder = "audio",
                                                            double seconds = 0.01)
    {
        // With a count of 0 the session comes back before a folder is made or an import started,
        // so there is no finish event to wait for.
        auto session = std::make_unique<CAudioConvertSession>();
        if (count == 0)
            return session;
        std::string folderPath = mFolder + "/" + folder;
        std::filesystem::create_directories(folderPath);
        for (int index = 1; index <= count; index++) {
            char name[32];
            // The two-digit number keeps the order by name equal to the order of creation, "take
            // 02" before "take 10". The argument 1 + (index % 2) is 2 for take 01, 1 for take 02
            // and 2 again for take 03.
            std::snprintf(name, sizeof(name), "take %02d.wav", index);
            importertest::makeAudioFile(folderPath + "/" + name, 1 + (index % 2), seconds);
        }
        sessiontest::CSessionRecordingListener listener;
        // Set before the import starts, so its finish event cannot be missed, and taken off again
        // below because the listener is a local that dies with this call.
        session->setListener(&listener);
        CFolderX folderX(CURLX(CString(folderPath), true, CURLX::kPathStylePOSIX));
        TPtrArray<CFolderX*> folders;
        folders.add(&folderX);
        session->addFolders(folders);
        session->startImport();
        EXPECT_TRUE(uitest::pumpUntil([&] { return listener.count(kImporterFinishedEventKind) > 0; }));
        session->setListener(nullptr);
        EXPECT_EQ(session->getMediaAssets().getCount(), UInt32(count));
        return session;
    }
    std::unique_ptr<AudioConvertWindowController> makeWindow(std::unique_ptr<CAudioConvertSession> session,
                                                             bool show = true)
    {
        ResultCode readError = 0;
        auto controller = std::make_unique<AudioConvertWindowController>(std::move(session), &readError);
        EXPECT_EQ(readError, 0u);
        // The window keeps a pointer to the fixture's member, so a controller must not outlive the
        // test. The delegate is in place before the window is shown.
        controller->setDelegate(&mDelegate);
        if (show) {
            controller->showWindow();
            uitest::pumpFor(0.05);
        }
        return controller;
    }

    CConvertDelegate mDelegate;
};

} // namespace convertwindowtest
