// Libraries and sets deleted while a save makes its archive in slices, by paths that send no removal event
// (a cancelled import takes back the libraries it made), and a set made meanwhile at the address of a
// deleted one: the archive never reads freed memory (AddressSanitizer reports any such read), and what the
// file lacks stays to be saved.
#include "DatabaseTestSupport.h"

#include <cstddef>
#include <new>

namespace {

class DatabaseDeletedDuringSave : public Database
{
protected:
    CFolderX folderOf(const std::string& relativePath) const
    {
        return CFolderX(CURLX(CString(scratch() + "/" + relativePath), true, 0));
    }
    static std::vector<std::string> topLevelNames()
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++)
            names.push_back(sText(CDatabase::getMediaAssetLibraryAtIndex(i)->getName()));
        return names;
    }
};

// A set that always lives at the same address, as the allocator may place a new set where a deleted one
// was (AddressSanitizer's own allocator never does so soon).
class CSetInOneSlot : public CMediaAssetSet
{
public:
    explicit CSetInOneSlot(const char* name) : CMediaAssetSet(nullptr, 0, CDictionaryX())
    {
        setName(CString(name));
    }
    static void* operator new(std::size_t size)
    {
        if ((size > sizeof(sSlot)) || sTaken)
            throw std::bad_alloc();
        sTaken = true;
        return sSlot;
    }
    static void operator delete(void*) { sTaken = false; }

private:
    alignas(std::max_align_t) static inline unsigned char sSlot[4096];
    static inline bool sTaken = false;
};

} // namespace

TEST_F(DatabaseDeletedDuringSave, ACancelledImportTakesBackItsLibrariesOnlyOnceTheSaveHasThem)
{
    CMediaAssetLibrary* known = newLibrary("Known");
    for (int a = 0; a < 50; a++)
        newAsset(known, a);
    for (const char* folder : {"Known/Sub", "Alpha", "Zeta"})
        fs::create_directories(scratch() + "/" + folder);
    ASSERT_TRUE(saveAndWait());

    // Alpha becomes a new library and Known/Sub a new child of Known; while Zeta's name is asked, a save
    // begins with both, and the answer cancels the import, which deletes them before the save's first slice.
    mInterface.mNameAnswers = {{kLibraryNameForImportNew, ""}, {kLibraryNameForImportCancel, ""}};
    CEventLog events{kDatabaseWriteEndedEventKind};
    mInterface.mWhileAskingName = [] {
        if (CDatabase::getNumMediaAssetLibraries() == 2)
            CDatabase::save();
    };
    TArray<CFolderX> folders;
    for (const char* folder : {"Alpha", "Known/Sub", "Zeta"})
        folders += folderOf(folder);
    EXPECT_FALSE(CDatabase::addFoldersAndFiles(folders, TArray<CFileX>()));
    EXPECT_EQ(mInterface.mCancels, 1);
    EXPECT_EQ(topLevelNames(), std::vector<std::string>{"Known"});
    EXPECT_EQ(known->getNumChildren(), 0u);

    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 1u);
    // The file has the libraries as the save began; the database without them is saved next.
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(reloadAndWait());
    EXPECT_EQ(topLevelNames(), std::vector<std::string>{"Known"});
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getNumChildren(), 0u);
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 50u);
}

TEST_F(DatabaseDeletedDuringSave, ASetMadeWhereADeletedOneWasStaysToBeSaved)
{
    auto* first = new CSetInOneSlot("First");
    CDatabase::addMediaAssetSet(first);
    const void* address = first;
    const UInt64 countAtStart = first->getModificationCount();

    CEventLog events{kDatabaseWriteEndedEventKind};
    CDatabase::save();
    ASSERT_TRUE(CDatabase::isBusy());
    CDatabase::removeMediaAssetSet(first);
    // Made as the first was, so it has been marked as often; only it is not in the file.
    auto* second = new CSetInOneSlot("Second");
    ASSERT_EQ(static_cast<const void*>(second), address);
    ASSERT_EQ(second->getModificationCount(), countAtStart);
    ASSERT_TRUE(second->isModified());
    CDatabase::addMediaAssetSet(second);

    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 1u);
    EXPECT_TRUE(second->isModified());
    EXPECT_TRUE(CDatabase::needsSaving());

    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(reloadAndWait());
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    EXPECT_EQ(sText(CDatabase::getMediaAssetSetAtIndex(0)->getName()), "Second");
}
