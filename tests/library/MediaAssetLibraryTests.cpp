/*
 * Builds trees of asset libraries from dictionaries, then checks what loading, renaming, moving,
 * merging and writing do to them. Most tests make folders on disk first, pass nested dictionaries
 * to the fixture's load, and inspect the live tree through raw pointers taken from the returned
 * root. The root is held by a unique_ptr, so those pointers are good only while it lives. Two
 * things run through the tests: the modified mark, which goes up the tree when set and down when
 * cleared, and the difference between a library's name and its folder's name.
 */
#include "MediaAssetTestSupport.h"

#include "framework/CArchive.h"

using namespace assettest;

namespace {

class MediaAssetLibrary : public CScratchFolderTest
{
protected:
    // With the default flags of 0 the dictionary counts as coming from another machine, so a
    // stored bookmark is ignored in favour of the path. Tests that need the bookmark pass
    // kLoadFlagSameMachine.
    std::unique_ptr<CMediaAssetLibrary> load(const CDictionaryX& dictionary, UInt32 flags = 0)
    {
        return std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, flags);
    }
    // A library "Top" at folder "top" with children "A" (with a child "A1") and "B", in their folders.
    std::unique_ptr<CMediaAssetLibrary> loadTree()
    {
        // The folders are made before the load because a child has no path of its own: its
        // location is its parent's folder plus its folder name, and availability depends on that
        // folder being there.
        makeFolder("top/a/a1");
        makeFolder("top/b");
        // Asset IDs are unique only within one library: Top and A both have an asset 1. B's asset
        // is the only 5 in the tree, so a test can pick it out by ID.
        CDictionaryX a = childDictionary("A", "a", arrayOf({assetDictionary(1, {"a.wav"})}));
        a.setArray(CString("childLibraries"), arrayOf({childDictionary("A1", "a1")}));
        return load(libraryDictionary(
            "Top", pathOf("top"), arrayOf({assetDictionary(1, {"top.wav"})}),
            arrayOf({a, childDictionary("B", "b", arrayOf({assetDictionary(5, {"b.wav"})}))})));
    }
};

} // namespace

TEST_F(MediaAssetLibrary, ReadsItsTreeAndEndsUnmodified)
{
    auto top = loadTree();
    EXPECT_FALSE(top->isModified());
    ASSERT_EQ(top->getNumChildren(), 2u);
    CMediaAssetLibrary* a = top->getChildAtIndex(0);
    EXPECT_EQ(sUTF8(a->getName()), "A");
    EXPECT_EQ(a->getParent(), top.get());
    EXPECT_EQ(sUTF8(a->getLocation().getPath()), pathOf("top/a"));
    // The folder top/a was made by loadTree. A library whose folder is gone, or that has no
    // folder, gives 0 here.
    EXPECT_EQ(a->getAvailability(), 1);
    EXPECT_FALSE(a->isModified());
    CMediaAssetLibrary* a1 = a->getChildAtIndex(0);
    EXPECT_EQ(a1->getRootMediaAssetLibrary(), top.get());
    EXPECT_EQ(sUTF8(a1->getLocation().getPath()), pathOf("top/a/a1"));
    EXPECT_EQ(top->getTotalNumMediaAssets(), 3u);
    // The first argument adds a count to the name, the second makes it the count of the whole
    // tree: 1 in Top, 1 in A, 0 in A1 and 1 in B give 3, against 1 for Top alone.
    EXPECT_EQ(sUTF8(top->getDisplayName(true, true)), "Top (3)");
    EXPECT_EQ(sUTF8(top->getDisplayName(true, false)), "Top (1)");
    EXPECT_EQ(sUTF8(top->getDisplayName(false, false)), "Top");
    // Own assets first, then each child's tree.
    EXPECT_EQ(top->getAllMediaAssets().getCount(), 3u);
    // Index 0 is Top's asset and 1 is A's; A1 has none, so index 2 is already B's.
    EXPECT_EQ(top->getAllMediaAssets()[2]->getMediaAssetLibrary(), top->getChildAtIndex(1));
    // The second parameter is the context pointer handed to getAllMediaAssets, null here as the
    // filter needs none.
    auto onlyFive = [](CMediaAsset* asset, void*) { return asset->getID() == 5; };
    EXPECT_EQ(idsOf(top->getAllMediaAssets(onlyFive, nullptr)), (std::vector<UInt32>{5}));
    // With two children, 2 is the first index out of range. It must end the process, not return
    // null, so callers have to check getNumChildren first. The death test runs the call in a child
    // process, so this one goes on.
    EXPECT_DEATH(top->getChildAtIndex(2), "getChildAtIndex");
}

TEST_F(MediaAssetLibrary, SiblingsWithOneFolderNameMergeAndLegacyAssetsAreReadOnlyWithoutCurrentOnes)
{
    makeFolder("top/loops");
    CDictionaryX first = childDictionary("Loops", "loops", arrayOf({assetDictionary(1, {"one.wav"})}));
    // Both children name the folder "loops", so the second is merged into the first: its asset 1
    // matches one.wav and is dropped, its asset 2 is added, which leaves one child with the IDs 1
    // and 2.
    CDictionaryX second = childDictionary(
        "Loops again", "loops", arrayOf({assetDictionary(1, {"one.wav"}), assetDictionary(2, {"two.wav"})}));
    CDictionaryX dictionary = libraryDictionary(
        "Top", pathOf("top"), arrayOf({assetDictionary(1, {"new.wav"})}), arrayOf({first, second}));
    // "objects" is the older key for the asset list. This library also has a current list, so
    // asset 9 must not appear beside asset 1.
    dictionary.setArray(CString("objects"), arrayOf({assetDictionary(9, {"old.wav"})}));
    auto top = load(dictionary);
    ASSERT_EQ(top->getNumChildren(), 1u);
    EXPECT_EQ(idsOf(top->getChildAtIndex(0)->getMediaAssets()), (std::vector<UInt32>{1, 2}));
    EXPECT_EQ(idsOf(top->getMediaAssets()), (std::vector<UInt32>{1}));
    // Merging during a load is part of reading and leaves no modified mark.
    EXPECT_FALSE(top->isModified());

    // The same older key with no current assets given is read, and asset 9 appears. The folder
    // "old" was never made, which does not stop the assets from loading.
    CDictionaryX legacy = libraryDictionary("Old", pathOf("old"));
    legacy.setArray(CString("objects"), arrayOf({assetDictionary(9, {"old.wav"})}));
    EXPECT_EQ(idsOf(load(legacy)->getMediaAssets()), (std::vector<UInt32>{9}));
}

TEST_F(MediaAssetLibrary, MarksGoUpAndClearingGoesDown)
{
    auto top = loadTree();
    CMediaAssetLibrary* a = top->getChildAtIndex(0);
    CMediaAssetLibrary* a1 = a->getChildAtIndex(0);
    CMediaAssetLibrary* b = top->getChildAtIndex(1);

    // A change two levels down marks the library and each parent up to the root, but not the
    // sibling branch b.
    a1->setName(CString("Renamed"));
    EXPECT_TRUE(a1->isModified());
    EXPECT_TRUE(a->isModified());
    EXPECT_TRUE(top->isModified());
    EXPECT_FALSE(b->isModified());

    // A sibling that saves its state clears only itself: the tree still has changes to save.
    b->setName(CString("B2"));
    b->setModified(false);
    EXPECT_TRUE(top->isModified());
    EXPECT_TRUE(a1->isModified());

    // Clearing at the root reaches a and a1 too; clearing b above could not do that for its parent
    // or sibling.
    top->setModified(false);
    EXPECT_FALSE(a->isModified());
    EXPECT_FALSE(a1->isModified());

    // A child added later marks its parents; the child itself ends its reading unmodified.
    makeFolder("top/b/c");
    CMediaAssetLibrary* c = b->newChildMediaAssetLibrary(childDictionary("C", "c"), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isModified());
    EXPECT_TRUE(b->isModified());
    EXPECT_TRUE(top->isModified());

    // Removing a child leaves its parent's list and marks it.
    top->setModified(false);
    // The marks were cleared just before, so the mark found on top can come only from this
    // removal. The destructor takes the child off b's list itself, with no separate remove call,
    // and c must not be used afterwards.
    delete c;
    EXPECT_EQ(b->getNumChildren(), 0u);
    EXPECT_TRUE(top->isModified());
}

TEST_F(MediaAssetLibrary, LocationComesFromTheBookmarkOnlyOnItsOwnMachineElseFromThePath)
{
    makeFolder("real");
    makeFolder("stored");
    makeFolder("gone");
    CData realBookmark = folderOf("real").getURL().getFilesystemBookmarkData();
    // The bookmark has to be made while the folder still exists. Removing the folder right after
    // leaves a bookmark that is not empty but leads nowhere, and the load must then fall back to
    // the path.
    CData staleBookmark = folderOf("gone").getURL().getFilesystemBookmarkData();
    std::filesystem::remove(pathOf("gone"));
    // An empty bookmark would be left out of the dictionary below, and the cases that expect the
    // path would pass without having tried a bookmark.
    ASSERT_FALSE(realBookmark.isEmpty());

    struct SCase
    {
        const char* mName;
        CData mBookmark;
        bool mAlias;
        bool mSameMachine;
        // The colon cases pull in opposite directions. A POSIX path keeps a colon that belongs to
        // a name, while in an HFS path each colon is a separator: "Macintosh HD:Users:me" becomes
        // "/Macintosh HD/Users/me".
        std::string mPath;
        std::string mExpected;
    } cases[] = {
        {"bookmark on its own machine", realBookmark, false, true, pathOf("stored"), pathOf("real")},
        {"bookmark from another machine", realBookmark, false, false, pathOf("stored"), pathOf("stored")},
        {"stale bookmark", staleBookmark, false, true, pathOf("stored"), pathOf("stored")},
        {"older alias", CData(), true, true, pathOf("stored"), pathOf("stored")},
        {"POSIX path holding a colon", CData(), false, false, pathOf("a:b"), pathOf("a:b")},
        {"HFS path of an older file", CData(), false, false, "Macintosh HD:Users:me",
         "/Macintosh HD/Users/me"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CDictionaryX dictionary = libraryDictionary("L", c.mPath);
        if (!c.mBookmark.isEmpty())
            dictionary.setData(CString("locationBookmarkData"), c.mBookmark);
        // An alias entry does not decide the location: even with the same-machine flag, the stored
        // path is used.
        if (c.mAlias)
            dictionary.setData(CString("locationAlias"), CData("alis", 4));
        CLogCapture capture;
        EXPECT_EQ(sUTF8(CMediaAssetLibrary::readLocationFromDictionary(dictionary, c.mSameMachine).getPath()),
                  c.mExpected);
        // The static reader takes the same-machine answer as a bool and the load takes it as a
        // flag. Both ways must arrive at the same folder.
        auto library =
            load(dictionary, c.mSameMachine ? UInt32(CMediaAssetLibrary::kLoadFlagSameMachine) : 0u);
        EXPECT_EQ(sUTF8(library->getLocation().getPath()), c.mExpected);
    }

    // Nothing stored: no folder, not the root, and no reports about it, also when it is written.
    CLogCapture capture;
    auto nowhere = load(libraryDictionary("Nowhere", "", arrayOf({assetDictionary(1, {"a.wav"})})),
                        CMediaAssetLibrary::kLoadFlagSameMachine);
    EXPECT_TRUE(nowhere->getLocation().getURL().isEmpty());
    EXPECT_EQ(nowhere->getAvailability(), 0);
    // An asset of a library without a folder counts as missing, and asking for its data or files
    // gives empty results.
    EXPECT_EQ(nowhere->getMediaAssetAtIndex(0)->getAvailability(), CMediaAsset::kAvailabilityMissing);
    EXPECT_TRUE(nowhere->getMediaAssetAtIndex(0)->getFileData(0, 1).isEmpty());
    TIArray<CFileX> files;
    nowhere->getMediaAssetAtIndex(0)->getFiles(files);
    EXPECT_EQ(files.getCount(), 0u);
    StorageHolder storage = newStorage();
    CDictionaryX written = nowhere->writeToDictionary(*storage);
    EXPECT_EQ(sUTF8(written.getString(CString("locationPath"))), "");
    EXPECT_EQ(sUTF8(written.getString(CString("folderName"))), "");
    EXPECT_EQ(sUTF8(nowhere->getPathString(nullptr, false, CString())), "");
    // The capture was opened before the load, so this covers loading, availability, file access
    // and writing together.
    EXPECT_EQ(capture.take(), "");
}

TEST_F(MediaAssetLibrary, NamesThatLeadOutOfTheFolderAreSkippedWithALogLine)
{
    makeFolder("top/ok");
    CLogCapture capture;
    auto top = load(libraryDictionary(
        "Top", pathOf("top"),
        arrayOf({assetDictionary(1, {"fine.wav"}), assetDictionary(2, {"../outside.wav"}),
                 assetDictionary(3, {"L.wav", "/etc/passwd"}), assetDictionary(4, {".."})}),
        arrayOf({childDictionary("Up", ".."), childDictionary("Ok", "ok"), childDictionary("Here", ".")})));
    std::string log = capture.take();
    // Asset 3 lists a good name, "L.wav", beside an absolute path. One bad name drops the whole
    // asset, not just that file.
    EXPECT_EQ(idsOf(top->getMediaAssets()), (std::vector<UInt32>{1}));
    ASSERT_EQ(top->getNumChildren(), 1u);
    EXPECT_EQ(sUTF8(top->getChildAtIndex(0)->getName()), "Ok");
    // One warning for each skipped entry: assets 2, 3 and 4, and the children ".." and ".".
    EXPECT_EQ(countOf(log, "*** WARNING ***"), 5u) << log;
    EXPECT_NE(log.find("\"../outside.wav\""), std::string::npos) << log;
    EXPECT_NE(log.find("CMediaAssetLibrary.cpp"), std::string::npos) << log;

    // A "/" of a stored folder name is the ":" of the name in the file system.
    makeFolder("top/x:y");
    // "x/y" must be read as one folder name, x:y, and not as a folder y inside x.
    auto slashed =
        load(libraryDictionary("T", pathOf("top"), CArrayX(), arrayOf({childDictionary("XY", "x/y")})));
    ASSERT_EQ(slashed->getNumChildren(), 1u);
    EXPECT_EQ(sUTF8(slashed->getChildAtIndex(0)->getLocation().getPath()), pathOf("top/x:y"));
}

TEST_F(MediaAssetLibrary, PathKeysReferencesAndUniqueKeys)
{
    auto top = loadTree();
    CMediaAssetLibrary* a = top->getChildAtIndex(0);
    CMediaAssetLibrary* a1 = a->getChildAtIndex(0);
    // The new name differs from the folder name a1, so the path strings below show which of the
    // two they are made of.
    a1->setName(CString("First"));
    // With false the path is made of folder names and an empty separator stands for a backslash;
    // with true it is made of library names joined by "/". Giving a library as the first argument
    // makes the path relative to it and leaves its own name out.
    EXPECT_EQ(sUTF8(a1->getPathString(nullptr, false, CString())), "top\\a\\a1");
    EXPECT_EQ(sUTF8(a1->getPathString(nullptr, true, CString())), "Top/A/First");
    EXPECT_EQ(sUTF8(a1->getPathString(top.get(), false, CString(":"))), "a:a1");

    TPtrArray<CMediaAssetLibrary*> libraries{top.get()};
    struct SCase
    {
        // A backslash and a tab both separate the fields. The root is matched by its folder name,
        // so "top" is found and "Top" is not, although that is the library's name. An empty key or
        // an unknown last field finds nothing, not the nearest parent.
        const char* mKey;
        CMediaAssetLibrary* mExpected;
    } cases[] = {
        {"top", top.get()},      {"top\\a\\a1", a1}, {"top\ta\ta1", a1}, {"top\\A", a},
        {"top\\a\\zz", nullptr}, {"Top", nullptr},   {"", nullptr},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CMediaAssetLibrary::findMediaAssetLibraryByPathKey(CString(c.mKey), libraries), c.mExpected)
            << c.mKey;
    // True means the key begins with the name of the library being searched, false that it begins
    // with one of its children. The tab in the next key still separates, although "/" is passed.
    EXPECT_EQ(top->findChildByPathKey(CString("Top/A/First"), true, CString("/")), a1);
    EXPECT_EQ(top->findChildByPathKey(CString("A\tFirst"), false, CString("/")), a1);
    EXPECT_EQ(top->findChildByPathKey(CString("Other/A"), true, CString("/")), nullptr);
    EXPECT_EQ(top->findMediaAssetLibraryByLocation(folderOf("top/a/a1")), a1);
    EXPECT_EQ(CMediaAssetLibrary::findMediaAssetLibraryByName(CString("Top"), libraries), top.get());

    // References and unique keys of an asset of "A".
    CMediaAsset* asset = a->getMediaAssetAtIndex(0);
    CDictionaryX reference = asset->newReferenceDictionary();
    EXPECT_EQ(sUTF8(reference.getString(CString("libraryName"))), "top\\a");
    EXPECT_EQ(CMediaAssetLibrary::findMediaAssetByReference(reference, libraries), asset);
    // The library name in the reference is still right, so the null result comes from the ID
    // alone: 0 stands for no asset.
    reference.setUInt64(CString("objectID"), 0);
    EXPECT_EQ(CMediaAssetLibrary::findMediaAssetByReference(reference, libraries), nullptr);

    // The key is the library's path, a tab and the file name. The path is joined with backslashes,
    // so the tab splits the key into exactly two fields.
    CString key = CMediaAssetLibrary::getMediaAssetUniqueKey(*asset);
    EXPECT_EQ(sUTF8(key), "top\\a\ta.wav");
    EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(key, libraries), asset);
    // Constructing the asset with the library is enough to put it there, as no add call follows
    // and the lookup finds it. It has no file, so its 'DBdt' text serves as the second field.
    CMediaAsset* ripped = new CMediaAsset(*a);
    ripped->setString('DBdt', CString("Album/1/1"));
    EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(CString("top\\a\tAlbum/1/1"), libraries), ripped);
    // One field and three fields are both refused, each with a log line that quotes the key.
    for (const char* bad : {"top\\a", "top\\a\ta.wav\textra"}) {
        CLogCapture capture;
        EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(CString(bad), libraries), nullptr);
        std::string log = capture.take();
        EXPECT_NE(log.find("Key '" + std::string(bad) + "' does not have 2 fields"), std::string::npos)
            << log;
        EXPECT_NE(log.find("getMediaAssetByUniqueKey"), std::string::npos) << log;
    }
}

TEST_F(MediaAssetLibrary, ReferencesFindAssetsOfRenamedChildLibraries)
{
    auto top = loadTree();
    CMediaAssetLibrary* a = top->getChildAtIndex(0);
    // Only the library name changes; the folder stays "a". References store the folder path
    // "top\a", so one made after the rename still finds its asset.
    a->setName(CString("Percussion"));
    TPtrArray<CMediaAssetLibrary*> libraries{top.get()};
    CMediaAsset* asset = a->getMediaAssetAtIndex(0);
    EXPECT_EQ(CMediaAssetLibrary::findMediaAssetByReference(asset->newReferenceDictionary(), libraries),
              asset);
}

TEST_F(MediaAssetLibrary, MovingTakesChildrenAlongWhereTheirFoldersAre)
{
    auto top = loadTree();
    top->getChildAtIndex(1)->setName(CString("Bees"));
    // In the new folder "a" exists under its folder name, "b" only under its library name "Bees".
    makeFolder("moved/a");
    makeFolder("moved/Bees");
    top->setModified(false);
    // Each child is looked for in the new folder, first by folder name and then by library name.
    // One found under neither keeps its old location, so a tree can end up spread over two places.
    top->setLocation(folderOf("moved"));
    EXPECT_TRUE(top->isModified());
    EXPECT_EQ(sUTF8(top->getChildAtIndex(0)->getLocation().getPath()), pathOf("moved/a"));
    EXPECT_EQ(sUTF8(top->getChildAtIndex(1)->getLocation().getPath()), pathOf("moved/Bees"));
    // "a1" is not in moved/a: left where it was.
    EXPECT_EQ(sUTF8(top->getChildAtIndex(0)->getChildAtIndex(0)->getLocation().getPath()),
              pathOf("top/a/a1"));
    // The assets' files are looked for in the new folders.
    EXPECT_EQ(top->getChildAtIndex(0)->getMediaAssetAtIndex(0)->getAvailability(),
              CMediaAsset::kAvailabilityMissing);
    makeFile("moved/a/a.wav", "x");
    // The file was made after the move, while its asset was marked missing. The update on the root
    // goes down to the child's asset.
    top->updateAvailability();
    EXPECT_EQ(top->getChildAtIndex(0)->getMediaAssetAtIndex(0)->getAvailability(),
              CMediaAsset::kAvailabilityAvailable);

    // A library name that is no folder name is never tried.
    auto other = loadTree();
    // "elsewhere" has no folder b, so the library name would be tried next. Joined to the new
    // folder, ".." would name its parent, which does exist, so the name has to be refused before
    // the disk is asked. B stays at top/b.
    other->getChildAtIndex(1)->setName(CString(".."));
    makeFolder("elsewhere");
    other->setLocation(folderOf("elsewhere"));
    EXPECT_EQ(sUTF8(other->getChildAtIndex(1)->getLocation().getPath()), pathOf("top/b"));
}

TEST_F(MediaAssetLibrary, WritesItsKeysAndReadsItselfBack)
{
    auto top = loadTree();
    CData bytes;
    {
        // The archive writes to memory. The steps go in order: open the archive, make the storage,
        // fill its dictionary, dispose of the storage, close the archive. The block ends the
        // writing archive before a second one reads the same bytes.
        CArchive archive(&bytes, 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        SDictionaryStorage* storage = SDictionaryStorage::createForWriteArchive(&archive);
        CArrayX libraries = storage->newArray();
        libraries += top->writeToDictionary(*storage);
        storage->getDictionary().setArray(CString("objectLibraries"), libraries);
        storage->dispose();
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }
    CArchive archive(&bytes);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    CDictionaryX written =
        archive.getRootDictionary().getArray(CString("objectLibraries")).getDictionaryAtIndex(0);
    EXPECT_EQ(sUTF8(written.getString(CString("name"))), "Top");
    EXPECT_EQ(sUTF8(written.getString(CString("folderName"))), "top");
    EXPECT_EQ(sUTF8(written.getString(CString("locationPath"))), pathOf("top"));
    EXPECT_FALSE(written.getData(CString("locationBookmarkData")).isEmpty());
    CDictionaryX child = written.getArray(CString("childLibraries")).getDictionaryAtIndex(0);
    // Only the root stores a path and a bookmark. Children are found again through their folder
    // names, which is why relocating the root is enough for the whole tree.
    EXPECT_FALSE(child.containsKey(CString("locationPath")));
    EXPECT_FALSE(child.containsKey(CString("locationBookmarkData")));
    // A1 has no children, and the key is then left out instead of written as an empty array.
    EXPECT_FALSE(child.getArray(CString("childLibraries"))
                     .getDictionaryAtIndex(0)
                     .containsKey(CString("childLibraries")));

    // Moved on disk: the bookmark finds the folder on this machine, the path does elsewhere.
    std::filesystem::rename(pathOf("top"), pathOf("renamed"));
    // The stored path still says "top", which no longer exists, so only the bookmark can lead to
    // "renamed". The grandchild's folder is then built from there.
    auto read = load(written, CMediaAssetLibrary::kLoadFlagSameMachine);
    EXPECT_EQ(sUTF8(read->getLocation().getPath()), pathOf("renamed"));
    EXPECT_EQ(read->getTotalNumMediaAssets(), 3u);
    EXPECT_EQ(sUTF8(read->getChildAtIndex(0)->getChildAtIndex(0)->getLocation().getPath()),
              pathOf("renamed/a/a1"));
    // Without the flag the bookmark is ignored and the stale path gives an unavailable library.
    EXPECT_EQ(load(written)->getAvailability(), 0);
}

TEST_F(MediaAssetLibrary, MergingAddsOnlyAssetsThatMatchNone)
{
    auto library =
        load(libraryDictionary("L", pathOf("l"),
                               arrayOf({assetDictionary(1, {"one.wav"}), assetDictionary(2, {"two.wav"}),
                                        assetDictionary(3, {}, "Album/1/1")})));
    library->mergeMediaAssetsFromDictionary(
        libraryDictionary("L", pathOf("l"),
                          arrayOf({
                              assetDictionary(2, {"changed.wav"}), // same ID: kept as it is
                              assetDictionary(0, {"one.wav"}),     // same file name
                              assetDictionary(0, {}, "Album/1/1"), // same CD name/track/index
                              assetDictionary(0, {"three.wav"}),   // new, gets a new ID
                              assetDictionary(20, {"four.wav"}),   // new, keeps its ID
                              assetDictionary(0, {"three.wav"}),   // matches the one just added
                              assetDictionary(0, {}, "Album/1/2"), // new
                              assetDictionary(0, {"../five.wav"}), // never added
                          })),
        0);
    // The IDs 1 to 3 are the old assets. The first three.wav gets 21, not 4, because the incoming
    // ID 20 is already taken into account although four.wav comes later in the list. Album/1/2
    // then gets 22, and the second three.wav matches the one just added.
    EXPECT_EQ(idsOf(library->getMediaAssets()), (std::vector<UInt32>{1, 2, 3, 21, 20, 22}));
    // An asset that matches by ID is not updated: the incoming "changed.wav" is dropped.
    EXPECT_EQ(sUTF8(library->getMediaAssetAtIndex(1)->getFileMediaInfoAtIndex(0)->getFilename()), "two.wav");
    EXPECT_EQ(library->takeNextAssetID(), 23u);
    EXPECT_TRUE(library->isModified());
}

TEST_F(MediaAssetLibrary, ArraysOfTheWrongKindInADamagedFileReadAsEmpty)
{
    // An array of strings is put where arrays of dictionaries belong, at three places: an asset's
    // files, the child libraries and the asset list.
    CArrayX texts;
    texts += CString("not a dictionary");
    CDictionaryX asset = assetDictionary(1, {});
    asset.setArray(CString("fileInfos"), texts);
    CDictionaryX dictionary = libraryDictionary("L", pathOf("l"), arrayOf({asset}));
    dictionary.setArray(CString("childLibraries"), texts);
    auto library = load(dictionary);
    EXPECT_EQ(library->getNumChildren(), 0u);
    // The damage stays local: the asset survives without its files, and the library survives
    // without children.
    ASSERT_EQ(library->getNumMediaAssets(), 1u);
    EXPECT_EQ(sUTF8(CMediaAsset::getFilenamesStringFromDictionary(asset)), "");

    CDictionaryX damaged = libraryDictionary("L", pathOf("l"));
    damaged.setArray(CString("mediaAssets"), texts);
    // Even an unusable asset list gives a library with no assets, not a failed load.
    EXPECT_EQ(load(damaged)->getNumMediaAssets(), 0u);
}
