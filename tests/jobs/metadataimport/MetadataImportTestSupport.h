// What the metadata importer tests share: a listener that keeps what the job reports, two small libraries
// of assets identified by file name and by CD name, track and index, and the run of a job until it ends.
#pragma once

#include "../../TemporaryFolder.h"
#include "../../WaitUntil.h"

#include "framework/CURLX.h"
#include "jobs/metadataimport/CMetadataImporter.h"
#include "jobs/metadataimport/DelimitedText.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace metadataimporttest {

// The rows of a table, each a list of its fields.
using Rows = std::vector<std::vector<std::string>>;

// Flattens a report's untyped array, reading each element as a string. Order and empty texts are
// kept, so the result can be compared cell by cell.
inline std::vector<std::string> sTexts(const CArrayX& array)
{
    std::vector<std::string> texts;
    for (UInt32 i = 0; i < array.getCount(); i++)
        texts.push_back(array.getStringAtIndex(i).getUTF8String());
    return texts;
}

// The same for the typed rows that readColumnTitles fills.
inline std::vector<std::string> sTexts(const TArray<CString>& array)
{
    std::vector<std::string> texts;
    for (UInt32 i = 0; i < array.getCount(); i++)
        texts.push_back(array[i].getUTF8String());
    return texts;
}

// Each progress event adds one entry to mRows and one to mCounts, so the same index in both
// belongs to the same report. The finished count is what the tests wait on.
class CMetadataImportRecordingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kMetadataImporterProgressEventKind) {
            auto* header =
                static_cast<const CArrayX*>(event.getObjectParameter(kMetadataImporterReportHeaderParameter));
            auto* row =
                static_cast<const CArrayX*>(event.getObjectParameter(kMetadataImporterReportRowParameter));
            // Only the latest header is kept. A report without one leaves it empty.
            mHeader = (header != nullptr) ? sTexts(*header) : std::vector<std::string>();
            // A report without a row still adds an empty entry. That keeps rows and counts in
            // step, and it shows the closing report as {}.
            mRows.push_back((row != nullptr) ? sTexts(*row) : std::vector<std::string>());
            mCounts.push_back(UInt32(
                event.getParameter(kMetadataImporterMatchedCountParameter, kEventParameterTypeUInt32, 4)));
            // Once set, the flag stays until reset, so a single late report is enough to be seen
            // at the end of the test.
            if (mFinishedCount > 0)
                mProgressAfterFinish = true;
            // Holding each report past the job's minimum interval lets the next one through.
            if (mHoldEachReport)
                std::this_thread::sleep_for(std::chrono::milliseconds(110));
        } else if (event.getKind() == kMetadataImporterFinishedEventKind)
            mFinishedCount++;
        return kNoError;
    }

    // Needed between two runs in one test: with an old finished count left standing, the wait for
    // the next run would end at once. mHoldEachReport is a setting and not a recording, so it is
    // left as it is.
    void reset()
    {
        mHeader.clear();
        mRows.clear();
        mCounts.clear();
        mFinishedCount = 0;
        mProgressAfterFinish = false;
    }

    std::vector<std::string> mHeader;
    std::vector<std::vector<std::string>> mRows;
    std::vector<UInt32> mCounts;
    int mFinishedCount = 0;
    bool mProgressAfterFinish = false;
    bool mHoldEachReport = false;
};

// Sounds holds a.wav and c.wav, its child Rain holds b.wav, and Other holds a second a.wav. The
// shared file name makes the choice of library matter, and the two Sounds assets differ in their
// CD index alone, 7 against 8.
class CMetadataImportFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        makeFolder("Sounds/Rain");
        makeFolder("Other");
        mSounds.reset(newLibrary("Sounds", pathOf("Sounds")));
        // Rain is made through its parent and kept as a plain pointer; only the two top libraries
        // are held by owning pointers.
        mRain = mSounds->newChildMediaAssetLibrary(CDictionaryX(), 2);
        mRain->setName(CString("Rain"));
        mRain->setLocation(folderAt("Sounds/Rain"));
        mOther.reset(newLibrary("Other", pathOf("Other")));

        // The CD name, track and index and the joined text are set separately and must agree,
        // since one asset match method uses the text and another the three single values.
        mSoundsA = newAsset(*mSounds, "a.wav");
        mSoundsA->setString(kMediaAssetCDNameItemID, CString("Disc"));
        mSoundsA->setUInt16(kMediaAssetCDTrackItemID, 3);
        mSoundsA->setUInt16(kMediaAssetCDIndexItemID, 7);
        mSoundsA->setString(kMediaAssetCDTrackIndexItemID, CString("Disc_03_07"));
        mSoundsC = newAsset(*mSounds, "c.wav");
        mSoundsC->setString(kMediaAssetCDNameItemID, CString("Disc"));
        mSoundsC->setUInt16(kMediaAssetCDTrackItemID, 3);
        mSoundsC->setUInt16(kMediaAssetCDIndexItemID, 8);
        mSoundsC->setString(kMediaAssetCDTrackIndexItemID, CString("Disc_03_08"));
        // No CD values are set on this asset or the next. Templates show them with an empty CD
        // name and with 0 for track and index.
        mRainB = newAsset(*mRain, "b.wav");
        mOtherA = newAsset(*mOther, "a.wav");
    }
    // The libraries go before the base class takes down its folder, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        mSounds.reset();
        mOther.reset();
        CTestFolderFixture::TearDown();
    }

    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(pathOf(name)), true, CURLX::kPathStylePOSIX));
    }
    CFileX fileAt(const std::string& name) const
    {
        return CFileX(CURLX(CString(pathOf(name)), false, CURLX::kPathStylePOSIX));
    }

    // The caller owns the library returned; SetUp puts it into a unique_ptr at once.
    static CMediaAssetLibrary* newLibrary(const char* name, const std::string& path)
    {
        CMediaAssetLibrary* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), 2);
        library->setName(CString(name));
        library->setLocation(CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX)));
        return library;
    }
    // There is no separate call to add the asset: constructing it with the library is what makes
    // it part of that library.
    static CMediaAsset* newAsset(CMediaAssetLibrary& library, const char* filename)
    {
        CMediaAsset* asset = new CMediaAsset(library);
        CFileMediaInfo* fileInfo = new CFileMediaInfo(nullptr);
        fileInfo->setFilename(CString(filename));
        asset->addFileMediaInfo(fileInfo);
        return asset;
    }

    // The order counts. Sounds comes first and is therefore the library used when a row names none
    // or the method ignores the name. Rain is not listed, as it is reached through Sounds.
    TPtrArray<CMediaAssetLibrary*> libraries() const
    {
        TPtrArray<CMediaAssetLibrary*> list;
        list.add(mSounds.get());
        list.add(mOther.get());
        return list;
    }

    // An importer of the file over both libraries, with the column kinds.
    std::unique_ptr<CMetadataImporter> newImporter(const std::string& name, UInt32 delimiterKind,
                                                   const std::vector<UInt32>& kinds)
    {
        // The importer gets the addresses of the fixture's listener and matched array, so it must
        // not outlive the fixture. Each test keeps it in a local.
        auto importer = std::make_unique<CMetadataImporter>(&CHYMetadataRegistry::getSharedRegistry(),
                                                            &mListener, &mMatched);
        importer->setInputFile(fileAt(name), delimiterKind);
        importer->setLibraries(libraries());
        // Kinds go to columns from left to right. An empty list sets none, which is enough for
        // reading titles or writing a template.
        for (UInt32 i = 0; i < kinds.size(); i++)
            importer->setColumnKind(i, kinds[i]);
        return importer;
    }

    // Starts the job and waits until it has told that it ended.
    void run(CMetadataImporter& importer)
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on to its own
        // checks.
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil([this] { return mListener.mFinishedCount > 0; }));
    }

    // An ID unknown to the registry gives an empty string, so a test that builds its expectation
    // from this name should also check that it is not empty.
    static std::string nameOf(UInt32 itemID)
    {
        const CMetadataItem* item = CHYMetadataRegistry::getSharedRegistry().getItem(itemID);
        return (item != nullptr) ? item->getName(1).getUTF8String() : std::string();
    }

    std::unique_ptr<CMediaAssetLibrary> mSounds;
    CMediaAssetLibrary* mRain = nullptr;
    std::unique_ptr<CMediaAssetLibrary> mOther;
    CMediaAsset* mSoundsA = nullptr;
    CMediaAsset* mSoundsC = nullptr;
    CMediaAsset* mRainB = nullptr;
    CMediaAsset* mOtherA = nullptr;
    CMetadataImportRecordingListener mListener;
    CMediaAssetArray mMatched;
};

} // namespace metadataimporttest
