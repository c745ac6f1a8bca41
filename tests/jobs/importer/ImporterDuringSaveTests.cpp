// The importer takes back a new child library that stayed empty while the database is being saved: the
// save's archive, made in slices on the main loop, still has that library to write, and writes it before
// the library goes (AddressSanitizer reports any read of it afterwards).
#include "ImporterTestSupport.h"

#include "../../WaitUntil.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "library/CDatabase.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace importertest;

namespace {

class ImporterDuringSave : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        CDatabase::resetForTesting();
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        CTestFolderFixture::TearDown();
    }
};

} // namespace

TEST_F(ImporterDuringSave, AnEmptyChildLibraryTakenBackDuringASaveIsWrittenFirst)
{
    std::filesystem::create_directories(pathOf("Parent/Child"));
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Parent"));
    dictionary.setString(CString("locationPath"), CString(pathOf("Parent")));
    CMediaAssetLibrary* parent = CDatabase::newMediaAssetLibrary(dictionary, 0);
    CMediaAssetLibrary* child = parent->newChildMediaAssetLibrary(CDictionaryX(), 0);
    child->setName(CString("Child"));
    child->setLocation(CFolderX(CURLX(CString(pathOf("Parent/Child")), true, 0)));

    // The save takes the child as it begins; its slices run only once the main loop gets its turn.
    CDatabase::save();
    ASSERT_TRUE(CDatabase::isBusy());

    CImporterRecordingListener listener;
    CMediaAssetImporter importer;
    importer.setListener(&listener, 0);
    importer.addLibraryToImport(child, kImportModeNewLibrary);
    ASSERT_EQ(importer.start(), kNoError);
    for (int i = 0; !listener.has(kImporterLibraryRemovedEventKind) && (i < 100); i++)
        importer.doWork();
    ASSERT_TRUE(listener.has(kImporterLibraryRemovedEventKind));
    EXPECT_EQ(parent->getNumChildren(), 0u);

    ASSERT_TRUE(testwait::waitUntil([] { return !CDatabase::isBusy(); }));
    EXPECT_FALSE(CDatabase::lastSaveFailed());
    // The file still has the child; the parent's change waits for the next save.
    EXPECT_TRUE(CDatabase::needsSaving());
}
