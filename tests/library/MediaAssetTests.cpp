/*
 * Checks an asset's life with its library: how it gets an ID, finds its files, marks the library
 * as modified and is written as a full record or a short reference. Most tests build a library
 * from hand-written dictionaries in a scratch folder, change an asset and then look at the
 * library. Which files and folders exist on disk decides the availability that comes out, so they
 * are created before the library or the file info that looks for them. The last tests need no
 * library and cover the dictionary readers, the file name check and asset arrays with their
 * ownership and events.
 */
#include "MediaAssetTestSupport.h"

#include "../framework/FrameworkTestSupport.h"

#include "framework/CEventRegistry.h"
#include "toolbox/Date.h"

using namespace assettest;

namespace {

class MediaAsset : public CScratchFolderTest
{
protected:
    // Gives the library a path but does not create the folder, so a test that needs files must
    // make it first.
    std::unique_ptr<CMediaAssetLibrary> newLibrary(const CArrayX& assets = CArrayX(),
                                                   const char* folder = "lib")
    {
        return std::make_unique<CMediaAssetLibrary>(nullptr, libraryDictionary("Lib", pathOf(folder), assets),
                                                    0);
    }
};

// The caller gets a new object without an owner; the tests hand it straight to an asset.
CFileMediaInfo* sFileInfo(const char* name)
{
    CFileMediaInfo* fileInfo = new CFileMediaInfo(nullptr);
    fileInfo->setFilename(CString(name));
    return fileInfo;
}

} // namespace

TEST_F(MediaAsset, ANewAssetJoinsItsLibraryWithTheNextIDAndTheDateAdded)
{
    makeFolder("lib");
    auto library = newLibrary();
    EXPECT_FALSE(library->isModified());

    // The two clock readings bracket the construction, so the date added can be checked without
    // knowing its exact value.
    Float64 before = getCurrentUniversalTime();
    // The constructor enters the asset into the library, which owns it from then on; that is why
    // no test deletes it.
    CMediaAsset* first = new CMediaAsset(*library);
    Float64 after = getCurrentUniversalTime();
    CMediaAsset* second = new CMediaAsset(*library);
    EXPECT_TRUE(library->isModified());
    EXPECT_EQ(library->getNumMediaAssets(), 2u);
    EXPECT_EQ(library->getMediaAssetAtIndex(0), first);
    EXPECT_EQ(first->getMediaAssetLibrary(), library.get());
    EXPECT_EQ(first->getID(), 1u);
    EXPECT_EQ(second->getID(), 2u);
    // Taking an ID uses it up. IDs 1 and 2 are gone, so this gives 3.
    EXPECT_EQ(library->takeNextAssetID(), 3u);
    EXPECT_GE(first->getFloat64('MAAd'), before);
    EXPECT_LE(first->getFloat64('MAAd'), after);
    EXPECT_EQ(first->getAvailability(), CMediaAsset::kAvailabilityNoFiles);
    EXPECT_EQ(first->getTypeID(), UInt32('MeAs'));
}

TEST_F(MediaAsset, ArchivedIDsAreKeptAndMissingOnesComeFromTheCounterPastEveryStoredID)
{
    // An asset stored without an ID before one stored with the ID the counter would give first.
    auto library =
        newLibrary(arrayOf({assetDictionary(0, {"a.wav"}), assetDictionary(1, {"b.wav"}),
                            assetDictionary(0, {"c.wav"}, nullptr, false), assetDictionary(7, {"d.wav"})}));
    // The highest stored ID is 7, so the counter starts at 8. The first asset's stored 0 counts as
    // missing and becomes 8, the third becomes 9, and 10 is next. Handing out IDs before all
    // stored ones were seen could give the first asset 1, which the second already has.
    EXPECT_EQ(idsOf(library->getMediaAssets()), (std::vector<UInt32>{8, 1, 9, 7}));
    EXPECT_EQ(library->takeNextAssetID(), 10u);
    // Filling in missing IDs while reading does not count as a change.
    EXPECT_FALSE(library->isModified());
    // An archived asset gets no date.
    EXPECT_FALSE(library->getMediaAssetAtIndex(1)->hasValue('MAAd'));
}

TEST_F(MediaAsset, AvailabilityFollowsTheLibraryFolderAndTheFiles)
{
    struct SCase
    {
        const char* mName;
        bool mFolder;
        std::vector<const char*> mExisting;
        SInt32 mExpected;
    } cases[] = {
        {"folder missing: no file is looked at", false, {}, CMediaAsset::kAvailabilityMissing},
        {"every file there", true, {"L.wav", "R.wav"}, CMediaAsset::kAvailabilityAvailable},
        {"second file missing", true, {"L.wav"}, CMediaAsset::kAvailabilityMissing},
    };
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case gets its own folder, since files made for one case would otherwise be found by
        // the next.
        std::string folder = "lib" + std::to_string(run++);
        if (c.mFolder)
            makeFolder(folder);
        for (const char* name : c.mExisting)
            makeFile(folder + "/" + name, "x");
        // The first asset needs both files, the second has none, so one library covers both
        // expectations.
        auto library = newLibrary(arrayOf({assetDictionary(1, {"L.wav", "R.wav"}), assetDictionary(2, {})}),
                                  folder.c_str());
        EXPECT_EQ(library->getAvailability(), c.mFolder ? 1 : 0);
        EXPECT_EQ(library->getMediaAssetAtIndex(0)->getAvailability(), c.mExpected);
        // An asset without files has none to find, whatever its library.
        EXPECT_EQ(library->getMediaAssetAtIndex(1)->getAvailability(), CMediaAsset::kAvailabilityNoFiles);
    }

    // Adding a file info recomputes the state and marks the library.
    makeFolder("grow");
    makeFile("grow/take.wav", "x");
    auto library = newLibrary(CArrayX(), "grow");
    CMediaAsset* asset = new CMediaAsset(*library);
    // Creating the asset marked the library; clearing that leaves the file info as the only
    // possible cause of the mark checked below.
    library->setModified(false);
    asset->addFileMediaInfo(sFileInfo("take.wav"));
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    EXPECT_TRUE(library->isModified());
    // take.wav still exists, but one file that can't be found is enough to make the whole asset
    // missing.
    asset->addFileMediaInfo(sFileInfo("gone.wav"));
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityMissing);
}

TEST_F(MediaAsset, FileDataComesFromTheFirstFile)
{
    makeFolder("lib");
    makeFile("lib/first.wav", "0123456789");
    makeFile("lib/second.wav", "abcdefghij");
    auto library = newLibrary(arrayOf({assetDictionary(1, {"first.wav", "second.wav"}),
                                       assetDictionary(2, {}), assetDictionary(3, {"missing.wav"})}));
    TIArray<CFileX> files;
    // Fills the caller's array with one entry per file info, in their order, while getFileData
    // reads only the first file.
    library->getMediaAssetAtIndex(0)->getFiles(files);
    ASSERT_EQ(files.getCount(), 2u);
    EXPECT_EQ(sUTF8(files[1].getURL().getFilesystemPath()), pathOf("lib/second.wav"));
    // Offset 3 and length 4 in "0123456789" give "3456". Offset 8 with length 4 would end at 12,
    // past the 10 bytes, and gives nothing at all instead of the two bytes left.
    CData data = library->getMediaAssetAtIndex(0)->getFileData(3, 4);
    EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getLength()), "3456");
    // Reading past the end, an asset without files and a missing file all give empty data.
    EXPECT_TRUE(library->getMediaAssetAtIndex(0)->getFileData(8, 4).isEmpty());
    EXPECT_TRUE(library->getMediaAssetAtIndex(1)->getFileData(0, 4).isEmpty());
    CLogCapture capture;
    EXPECT_TRUE(library->getMediaAssetAtIndex(2)->getFileData(0, 4).isEmpty());
}

TEST_F(MediaAsset, ValueChangesMarkTheLibraryExceptArrays)
{
    auto library = newLibrary();
    CMediaAsset* asset = new CMediaAsset(*library);
    // The cases run on one asset in order, so "remove" has the string set by the first case to
    // take away. Setting an array is the one change here that leaves the library unmarked, unlike
    // setArray on a bin, which marks the bin.
    struct SCase
    {
        const char* mName;
        void (*mChange)(CMediaAsset&);
        bool mMarks;
    } cases[] = {
        {"string", [](CMediaAsset& a) { a.setString('DBu1', CString("x")); }, true},
        {"data", [](CMediaAsset& a) { a.setData('APIC', CData()); }, true},
        {"dictionary", [](CMediaAsset& a) { a.setDictionary('trks', CDictionaryX()); }, true},
        {"float32", [](CMediaAsset& a) { a.setFloat32('FFFF', 1.5f); }, true},
        {"float64", [](CMediaAsset& a) { a.setFloat64('MAAd', 2.0); }, true},
        {"sint8", [](CMediaAsset& a) { a.setSInt8('S008', -1); }, true},
        {"sint16", [](CMediaAsset& a) { a.setSInt16('S016', -1); }, true},
        {"sint32", [](CMediaAsset& a) { a.setSInt32('S032', -1); }, true},
        {"sint64", [](CMediaAsset& a) { a.setSInt64('S064', -1); }, true},
        {"uint8", [](CMediaAsset& a) { a.setUInt8('U008', 1); }, true},
        {"uint16", [](CMediaAsset& a) { a.setUInt16('DBtr', 4); }, true},
        {"uint32", [](CMediaAsset& a) { a.setUInt32('U032', 1); }, true},
        {"uint64", [](CMediaAsset& a) { a.setUInt64('U064', 1); }, true},
        {"remove", [](CMediaAsset& a) { a.removeValue('DBu1'); }, true},
        {"remove all", [](CMediaAsset& a) { a.removeAllValues(); }, true},
        {"array", [](CMediaAsset& a) { a.setArray('ARRY', CArrayX()); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Cleared before each change, or the mark of an earlier case would hide one that fails to
        // set it.
        library->setModified(false);
        c.mChange(*asset);
        EXPECT_EQ(library->isModified(), c.mMarks);
    }
    // An earlier case set this value to 4; a value that is absent reads as 0.
    EXPECT_EQ(asset->getUInt16('DBtr'), 0u) << "removed with all values";
}

TEST_F(MediaAsset, ClonesAndCopiesAreFreeStanding)
{
    makeFolder("lib");
    makeFile("lib/a.wav", "x");
    auto library = newLibrary(arrayOf({assetDictionary(4, {"a.wav"}, "CD/1/1")}));
    CMediaAsset* asset = library->getMediaAssetAtIndex(0);
    ASSERT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityAvailable);

    // No library holds the clone, so the test has to delete it.
    std::unique_ptr<CMediaAsset> clone(static_cast<CMediaAsset*>(asset->clone()));
    EXPECT_EQ(clone->getMediaAssetLibrary(), nullptr);
    EXPECT_EQ(clone->getID(), 0u);
    // The state is carried over from the source: without a library the clone has no folder in
    // which to look for the file.
    EXPECT_EQ(clone->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    // Equality ignores the ID and the library, as the clone has ID 0 and no library while the
    // source has ID 4.
    EXPECT_TRUE(*clone == *asset);
    EXPECT_EQ(sUTF8(clone->getString('DBdt')), "CD/1/1");
    EXPECT_EQ(library->getNumMediaAssets(), 1u);

    // Assigning keeps the ID and the library, and marks the library.
    CMediaAsset* other = new CMediaAsset(*library);
    library->setModified(false);
    other->assign(*asset);
    // The stored ID was 4, so the new asset got 5, and assigning the other asset's content must
    // not replace it. Two assets with one ID in a library could not be told apart by a reference.
    EXPECT_EQ(other->getID(), 5u);
    EXPECT_EQ(other->getMediaAssetLibrary(), library.get());
    EXPECT_TRUE(*other == *asset);
    EXPECT_TRUE(library->isModified());

    // The cast selects the constructor that takes plain file infos instead of the copy
    // constructor. The file info comes along but the state does not, so the asset reports no files
    // although it has one file info.
    CMediaAsset fromInfo(*static_cast<CMultiFileMediaInfo*>(asset));
    EXPECT_EQ(fromInfo.getMediaAssetLibrary(), nullptr);
    EXPECT_EQ(fromInfo.getNumFileMediaInfos(), 1u);
    EXPECT_EQ(fromInfo.getAvailability(), CMediaAsset::kAvailabilityNoFiles);
}

TEST_F(MediaAsset, WritesItsIDAndItsReferenceRecord)
{
    // The folder is named differently from the library's "Lib", to show that a reference names the
    // library by the last part of its path.
    auto library = newLibrary(arrayOf({assetDictionary(12, {"a.wav", "b.wav"})}), "Drums");
    CMediaAsset* asset = library->getMediaAssetAtIndex(0);
    StorageHolder storage = newStorage();
    CDictionaryX written = asset->writeToDictionary(*storage);
    EXPECT_EQ(written.getUInt32(CString("ID")), 12u);
    EXPECT_EQ(sUTF8(CMediaAsset::getFilenamesStringFromDictionary(written)), "a.wav, b.wav");

    CDictionaryX reference = asset->newReferenceDictionary(*storage);
    EXPECT_EQ(sUTF8(reference.getString(CString("libraryName"))), "Drums");
    // Stored as a 64-bit number, read as a 32-bit one.
    UInt8 byteSize = 0;
    // Besides telling whether the number is a float, the call reports its width through the
    // pointer, also when the answer is false.
    EXPECT_FALSE(reference.getNumber(CString("objectID")).isFloatType(&byteSize));
    EXPECT_EQ(byteSize, 8);
    EXPECT_EQ(reference.getUInt32(CString("objectID")), 12u);
    EXPECT_EQ(asset->newReferenceDictionary().getCount(), 2u);
}

TEST(MediaAssetDictionary, ReadersAnswerWithoutBuildingTheAsset)
{
    CDictionaryX split = assetDictionary(3, {"L.wav", "R.wav"});
    // Has neither an ID nor file infos, so the readers must answer 0 and empty text for missing
    // keys.
    CDictionaryX ripped = assetDictionary(0, {}, "Album/2/1", false);
    EXPECT_EQ(CMediaAsset::getIDFromDictionary(split), 3u);
    EXPECT_EQ(CMediaAsset::getIDFromDictionary(ripped), 0u);
    EXPECT_EQ(sUTF8(CMediaAsset::getFilenamesStringFromDictionary(split)), "L.wav, R.wav");
    EXPECT_EQ(sUTF8(CMediaAsset::getFilenamesStringFromDictionary(ripped)), "");
    EXPECT_EQ(sUTF8(CMediaAsset::getCDNameTrackIndexFromDictionary(ripped)), "Album/2/1");
    EXPECT_EQ(sUTF8(CMediaAsset::getCDNameTrackIndexFromDictionary(split)), "");
}

TEST(MediaAssetDictionary, FileNamesMustStayInsideTheFolder)
{
    // "..wav" passes while ".." and "../x.wav" do not: two leading dots alone are no reason to
    // reject a name, only a part that consists of nothing else. A colon is allowed, an empty name
    // is not.
    struct SCase
    {
        const char* mName;
        bool mSafe;
    } cases[] = {
        {"take.wav", true}, {"a:b.wav", true}, {"..wav", true},     {"", false},
        {".", false},       {"..", false},     {"../x.wav", false}, {"/etc/passwd", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CMediaAsset::isSafeFilename(CString(c.mName)), c.mSafe) << c.mName;
    // Lists just the rejected names, each in quotes; "a.wav" does not appear.
    EXPECT_EQ(sUTF8(CMediaAsset::getUnsafeFilenamesFromDictionary(assetDictionary(1, {"a.wav", "../b.wav"}))),
              "\"../b.wav\"");
}

TEST(MediaAssetArray, SelectsFindsAndKeepsOnlyAssets)
{
    // The braces matter: with round ones, each of these would be parsed as a function declaration.
    // The assets are locals, so the arrays below must not own them.
    CMediaAsset a(CMultiFileMediaInfo{}), b(CMultiFileMediaInfo{}), c(CMultiFileMediaInfo{});
    b.setString('DBu1', CString("keep"));
    c.setString('DBu1', CString("keep"));
    CMediaAssetArray all;
    all.add(&a).add(&b).add(&c);
    // Captures nothing, so it converts to the plain function pointer the array expects; the second
    // parameter is the caller's context, null here.
    auto keeps = [](CMediaAsset* asset, void*) { return asset->getString('DBu1') == CString("keep"); };

    // Filtering keeps the order, so the first match is b. A null filter keeps every asset, whereas
    // getFirstMatching, checked at the end, treats a null function as a fatal error.
    CMediaAssetArray kept(all, keeps, nullptr);
    ASSERT_EQ(kept.getCount(), 2u);
    EXPECT_EQ(kept[0], &b);
    EXPECT_EQ(all.getFirstMatching(keeps, nullptr), &b);
    EXPECT_EQ(CMediaAssetArray(all, nullptr, nullptr).getCount(), 3u);

    CMetadataObject notAnAsset;
    TPtrArray<CMetadataObject*> mixed;
    mixed.add(&a).add(&notAnAsset).add(&c);
    // Drops entries that are not assets and closes the gap, so c moves from index 2 to index 1.
    CMediaAssetArray onlyAssets = CMediaAssetArray::newMediaAssetsOnly(mixed);
    ASSERT_EQ(onlyAssets.getCount(), 2u);
    EXPECT_EQ(onlyAssets[1], &c);

    EXPECT_DEATH(all.getFirstMatching(nullptr, nullptr), "getFirstMatching");
}

TEST(MediaAssetArray, AnOwningSingleArrayDeletesItsAsset)
{
    // Static because a member function of a local class can't use the automatic variables of the
    // function around it.
    static int sDeleted = 0;
    struct CCountedAsset : CMediaAsset
    {
        CCountedAsset() : CMediaAsset(CMultiFileMediaInfo{}) {}
        ~CCountedAsset() override { sDeleted++; }
    };
    // Lives until the end of the test, after the count is checked. If the borrowing array deleted
    // it, the count would be 2, and a local object would have been passed to delete.
    CCountedAsset kept;
    {
        CMediaAssetArray borrowed(&kept, false);
    }
    {
        // Passing true hands the asset over, so the end of this block must delete it.
        CMediaAssetArray owning(new CCountedAsset, true);
    }
    EXPECT_EQ(sDeleted, 1);
}

TEST(MediaAssetArray, UpdatesAreBroadcastWithTheSender)
{
    frameworktest::CRecordingHandler handler('MeAA');
    const void* sender = nullptr;
    // Reads the sender while the event is being delivered, as the parameter belongs to the event
    // passed in.
    handler.mAction = [&](const CEvent& event) { sender = event.getObjectParameter('NCES'); };
    UInt64 code = makeEventClassAndKind('Cust', 'AsUp');
    CEventRegistry::addHandler(code, &handler);

    CMediaAsset asset{CMultiFileMediaInfo{}};
    CMediaAssetArray assets(&asset, false);
    // Only the address of this variable matters; it stands for whoever sends the update.
    int owner = 0;
    assets.postMediaAssetsUpdated(&owner);
    ASSERT_EQ(handler.mReceived.size(), 1u);
    EXPECT_EQ(handler.mReceived[0].mKind, UInt32('AsUp'));
    // The event carries the array itself, so a handler must use it during the call or copy what it
    // needs.
    EXPECT_EQ(handler.mReceived[0].mObject, &assets);
    EXPECT_EQ(sender, &owner);

    CMediaAssetArray().postMediaAssetsUpdated(&owner);
    EXPECT_EQ(handler.mReceived.size(), 1u) << "an empty array sends nothing";
    // The call for one asset sends an event too, even with a null sender.
    CMediaAssetArray::postMediaAssetUpdated(&asset, nullptr);
    ASSERT_EQ(handler.mReceived.size(), 2u);
    // The registry was given a pointer to a local object, so the handler has to be taken out
    // before it goes out of scope.
    CEventRegistry::removeHandler(code, &handler);
}
