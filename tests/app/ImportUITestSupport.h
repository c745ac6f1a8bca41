// What the tests of the import windows share: a fixture with an empty database, its own folder, audio files
// made by sox, a recording double of the background analyser, a log of the library events broadcast, the
// database file read back by Python's plistlib, and the dialogs the presenter shows handed to the test.
#pragma once

#include "../CommandOutput.h"
#include "../WidgetTestSupport.h"

#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "media/MediaStartup.h"
#include "toolbox/CPreferences.h"

#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace importuitest {

using testcommand::sRun;

// The library events broadcast ('LiAD', 'LiUp', 'LiRm'): kind, library name and sender.
struct SLibraryEvent
{
    OSType mKind;
    std::string mLibrary;
    const void* mSender;
};

class CLibraryEventLog : public CEventHandler
{
public:
    CLibraryEventLog()
    {
        for (UInt64 code : sCodes())
            CEventRegistry::addHandler(code, this);
    }
    ~CLibraryEventLog() override
    {
        for (UInt64 code : sCodes())
            CEventRegistry::removeHandler(code, this);
    }
    UInt64 handleEvent(const CEvent& event) override
    {
        auto* library =
            static_cast<CMediaAssetLibrary*>(event.getObjectParameter(kMediaAssetLibraryParameter));
        mEvents.push_back({event.getKind(), (library != nullptr) ? library->getName().getUTF8String() : "",
                           event.hasParameter(kEventRegistrySenderParameter)
                               ? event.getObjectParameter(kEventRegistrySenderParameter)
                               : nullptr});
        if (mOnEvent)
            mOnEvent(mEvents.back());
        return 0;
    }
    int countOf(OSType kind, const std::string& library) const
    {
        int count = 0;
        for (const SLibraryEvent& event : mEvents)
            count += ((event.mKind == kind) && (event.mLibrary == library)) ? 1 : 0;
        return count;
    }

    std::vector<SLibraryEvent> mEvents;
    std::function<void(const SLibraryEvent&)> mOnEvent;

private:
    static std::vector<UInt64> sCodes()
    {
        std::vector<UInt64> codes;
        for (OSType kind : {kMediaAssetLibraryAddedEventKind, kMediaAssetLibraryUpdatedEventKind,
                            kMediaAssetLibraryRemovedEventKind})
            codes.push_back((UInt64(kEventClassCustom) << 32) | kind);
        return codes;
    }
};

// The background analyser as the database reaches it: how many assets it was given and how often woken.
struct SAnalyzerRecord
{
    UInt32 mAssetsAdded = 0;
    int mWakes = 0;
};

inline SAnalyzerRecord& sAnalyzer()
{
    static SAnalyzerRecord sRecord;
    return sRecord;
}

class ImportUITest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mFolder = makeTemporaryFolder();
        startupMediaLayer();
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove_all(dataHome() + "/Halcyra", error);
        sAnalyzer() = SAnalyzerRecord();
        SMediaAssetAnalyzerHooks hooks;
        hooks.mAddMediaAssets = [](const CMediaAssetArray& assets) {
            sAnalyzer().mAssetsAdded += assets.getCount();
        };
        hooks.mWake = [] { sAnalyzer().mWakes++; };
        CMediaAssetAnalyzerHooks::setHooks(hooks);
        CPreferences::set(kImporterDecodeFilenameFlagPref, SInt32(1));
        CPreferences::set(kImporterImportFinderCommentFlagPref, SInt32(1));
    }
    void TearDown() override
    {
        CDatabase::waitUntilIdle();
        CDatabase::resetForTesting();
        CMediaAssetAnalyzerHooks::setHooks(SMediaAssetAnalyzerHooks());
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }
    static std::string dataHome() { return std::getenv("XDG_DATA_HOME"); }
    static std::string databasePath() { return dataHome() + "/Halcyra/Asset Database.hydb"; }

    // Short sox files of the names in the folder (made when missing).
    void makeAudioFiles(const std::string& folder, const std::vector<std::string>& names) const
    {
        std::filesystem::create_directories(pathOf(folder));
        for (const std::string& name : names)
            sRun("sox -n -r 8000 -b 16 -c 2 '" + pathOf(folder + "/" + name) + "' synth 0.05 sine 440");
    }
    static std::vector<std::string> numberedNames(int count, const std::string& extension = ".wav")
    {
        std::vector<std::string> names;
        for (int i = 1; i <= count; i++)
            names.push_back("tone " + std::to_string(100 + i) + extension);
        return names;
    }
    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(pathOf(name)), true, 0));
    }

    // The saved database file as plistlib reads it: "<library> <assets>" per library, in file order.
    static std::string savedLibraries()
    {
        CDatabase::waitUntilIdle();
        std::string script = pythonScript("import plistlib,sys\n"
                                          "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                                          "for l in d['objectLibraries']:\n"
                                          "    print(l.get('name', '?'), len(l.get('mediaAssets', [])))\n");
        return sRun("python3 '" + script + "' '" + databasePath() + "'");
    }
    static std::string pythonScript(const std::string& text)
    {
        std::string path = std::string(std::getenv("BRINDLEWOOD_APP_TEST_HOME")) + "/script.py";
        std::ofstream(path) << text;
        return path;
    }

    std::string mFolder;
};

// The text of a message box and its informative text, for the record of alerts shown.
inline std::string sAlertText(QMessageBox* box)
{
    return (box->text() + "|" + box->informativeText()).toStdString();
}

} // namespace importuitest
