// Libraries, sets and assets read from stored files that other machines, older versions and damaged disks
// made: entries of the wrong kind, one dictionary named many times, nesting deeper than any folder tree.
#include "../LogCapture.h"
#include "MediaAssetTestSupport.h"
#include "StoredFileTestSupport.h"

#include "library/CMediaAssetSet.h"

#include <version>

using namespace assettest;
using namespace storedtest;

namespace {

// Builds stored trees of libraries or sets, reads them through one CStoredTreeRead and measures
// the result. Both kinds go through the same helpers, chosen by a flag, so that the same limits
// are checked for each.
class StoredTree : public CScratchFolderTest
{
protected:
    // A chain of stored libraries or sets, levels deep, each naming the next (repeats) times; the top's
    // object number.
    static UInt64 chain(CStoredFileBuilder& file, bool sets, UInt32 levels, UInt32 repeats)
    {
        UInt64 below = 0;
        // Runs from the deepest level up, because a parent needs the object number of a child
        // already added. For 3 levels it makes level 2, then 1, then 0, and the number of level 0
        // is returned.
        for (UInt32 level = levels; level-- > 0;) {
            std::vector<std::pair<std::string, UInt64>> entries = {
                {"name", file.string("Level " + std::to_string(level))}};
            // The deepest level gets no child entry, so the initial 0 in below is not used as a
            // reference. The array repeats one object number: the file stays small however many
            // nodes it stands for.
            if (level + 1 < levels)
                entries.emplace_back(sets ? "childSets" : "childLibraries",
                                     file.array(std::vector<UInt64>(repeats, below)));
            below = file.dictionary(entries);
        }
        return below;
    }
    // The number of levels below the node, following first children; throws nothing for wide trees.
    template <typename TNode> static UInt32 depthOf(const TNode* node)
    {
        // Counts the node itself, so a leaf gives 1. It walks in a loop and adds no recursion of
        // its own for deep trees.
        UInt32 depth = 1;
        for (; node->getNumChildren() > 0; node = node->getChildAtIndex(0))
            depth++;
        return depth;
    }
    // Counts the node and everything below it, along all children and not just the first.
    template <typename TNode> static UInt32 nodesOf(const TNode* node)
    {
        UInt32 count = 1;
        for (UInt32 i = 0; i < node->getNumChildren(); i++)
            count += nodesOf(node->getChildAtIndex(i));
        return count;
    }

    // Reads the stored dictionary as a top-level library or set through the read.
    struct SRead
    {
        std::unique_ptr<CMediaAssetLibrary> mLibrary;
        std::unique_ptr<CMediaAssetSet> mSet;
        // readTree() fills exactly one of the two pointers, and the one that is set decides which
        // tree is measured.
        UInt32 depth() const { return mSet ? depthOf(mSet.get()) : depthOf(mLibrary.get()); }
        UInt32 count() const { return mSet ? nodesOf(mSet.get()) : nodesOf(mLibrary.get()); }
    };
    // The caller keeps the read and can ask it afterwards what was refused. Sets get no asset
    // reader here, so only libraries are checked for assets.
    static SRead readTree(bool sets, const CDictionaryX& dictionary, CStoredTreeRead& read)
    {
        SRead result;
        if (sets)
            result.mSet = std::make_unique<CMediaAssetSet>(nullptr, 0, dictionary, nullptr, &read);
        else
            result.mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0, &read);
        return result;
    }
};

} // namespace

TEST_F(StoredTree, EntriesThatAreNoDictionariesAreSkippedWithALogLine)
{
    makeFolder("top/a");
    CStoredFileBuilder file;
    // Three wrong kinds, a string, a number and a boolean, are mixed in below at the front, in the
    // middle and at the end of the arrays.
    UInt64 junk = file.string("junk"), seven = file.integer(7), yes = file.boolean(true);
    UInt64 fileInfo = file.dictionary(
        {{"filename", file.string("one.wav")},
         {"audioTracks", file.array({junk, file.dictionary({{"sampleRate", file.real(48000)},
                                                            {"channels", file.integer(2)}})})}});
    UInt64 asset = file.dictionary({{"ID", file.integer(1)}, {"fileInfos", file.array({seven, fileInfo})}});
    // Of the three child libraries one is a dictionary, and of the three assets two are; the
    // second asset has nothing but an ID.
    UInt64 library = file.dictionary({
        {"name", file.string("Top")},
        {"locationPath", file.string(pathOf("top"))},
        {"childLibraries",
         file.array(
             {junk, file.dictionary({{"name", file.string("A")}, {"folderName", file.string("a")}}), seven})},
        {"mediaAssets", file.array({seven, asset, file.dictionary({{"ID", file.integer(2)}})})},
    });
    UInt64 reference = file.dictionary({{"libraryName", file.string("top")}, {"objectID", file.integer(1)}});
    UInt64 rule = file.dictionary({{"name", file.string("rule")}});
    UInt64 set = file.dictionary({
        {"name", file.string("S")},
        {"childSets", file.array({yes, file.dictionary({{"name", file.string("C")}})})},
        {"mediaAssets", file.array({junk, reference, reference})},
        {"smartItemSet", file.dictionary({{"metadataItemInfos", file.array({junk, rule})}})},
    });
    // A value that is no array at all.
    UInt64 flat = file.dictionary({{"name", file.string("Flat")}, {"childSets", junk}});
    // The archive is given a pointer to data kept in the builder, so the builder must outlive it,
    // and root in turn refers into the archive.
    std::unique_ptr<CArchive> archive =
        file.read(file.dictionary({{"library", library}, {"set", set}, {"flat", flat}}));
    const CDictionaryX& root = archive->getRootDictionary();

    // Captures from here until all three objects are made, so the log holds what reading them
    // reported.
    CLogCapture capture;
    CMediaAssetLibrary top(nullptr, root.getDictionary(CString("library")), 0);
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(&top);
    // Resolves a stored reference to an asset of the library read just before. The library must
    // therefore exist before the set is read, and the lambda refers to the local array.
    MediaAssetReader reader = [&libraries](const CDictionaryX& dictionary) {
        return CMediaAssetLibrary::findMediaAssetByReference(dictionary, libraries);
    };
    CMediaAssetSet readSet(nullptr, 0, root.getDictionary(CString("set")), reader);
    CMediaAssetSet flatSet(nullptr, 0, root.getDictionary(CString("flat")), reader);
    std::string log = capture.take();

    // What follows a wrong entry is still read.
    ASSERT_EQ(top.getNumChildren(), 1u);
    EXPECT_EQ(sUTF8(top.getChildAtIndex(0)->getName()), "A");
    EXPECT_EQ(idsOf(top.getMediaAssets()), (std::vector<UInt32>{1, 2}));
    CMediaAsset* one = top.getMediaAssetAtIndex(0);
    ASSERT_EQ(one->getNumFileMediaInfos(), 1u);
    EXPECT_EQ(sUTF8(one->getFileMediaInfoAtIndex(0)->getFilename()), "one.wav");
    EXPECT_EQ(one->getFileMediaInfoAtIndex(0)->getNumAudioTrackMediaInfos(), 1u);
    ASSERT_EQ(readSet.getNumChildren(), 1u);
    EXPECT_EQ(sUTF8(readSet.getChildAtIndex(0)->getName()), "C");
    // Named twice, held once.
    EXPECT_EQ(idsOf(readSet.getMediaAssets()), (std::vector<UInt32>{1}));
    // One of the two items in "metadataItemInfos" is a dictionary, so one rule remains and the set
    // still counts as smart.
    ASSERT_TRUE(readSet.isSmartSet());
    EXPECT_EQ(readSet.getSmartItemSet().getRules().getCount(), 1u);
    EXPECT_EQ(flatSet.getNumChildren(), 0u);

    EXPECT_NE(log.find("Skipping 2 of the 3 items of \"childLibraries\", which are not dictionaries"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Skipping \"childSets\", which holds no array"), std::string::npos) << log;
    // Six source files read arrays like these; each must have logged a skip under its own name, so
    // that a log line leads to the place that read the data.
    for (const char* reading : {"CMediaAssetLibrary.cpp", "CMediaAssetSet.cpp", "CMediaAssetCollection.cpp",
                                "CMultiFileMediaInfo.cpp", "CFileMediaInfo.cpp", "CSmartItemSet.cpp"})
        EXPECT_NE(log.find(std::string(reading) + " - warning \"Skipping"), std::string::npos)
            << reading << "\n"
            << log;
        // The reading function, named by the compiler's source_location: qualified, or (clang 14 over
        // libstdc++, SourceSite.h) by its own name.
#if defined(__cpp_lib_source_location)
    EXPECT_NE(log.find("in CMediaAssetLibrary::CMediaAssetLibrary()"), std::string::npos) << log;
#else
    EXPECT_NE(log.find("which are not dictionaries\" when reading stored data, in CMediaAssetLibrary()"),
              std::string::npos)
        << log;
#endif
}

// A file that names one child twice at each level stands for 2^levels nodes: read each time, twenty
// levels would take minutes and gigabytes.
TEST_F(StoredTree, AChildTheFileNamesAgainIsReadOnce)
{
    for (bool sets : {true, false}) {
        SCOPED_TRACE(sets ? "sets" : "libraries");
        CStoredFileBuilder file;
        // Each of the 20 levels names the next one twice. Expanded, that would be 2^20 - 1 =
        // 1,048,575 nodes; read once each, it is 20.
        std::unique_ptr<CArchive> archive = file.read(chain(file, sets, 20, 2));
        CStoredTreeRead read;
        CLogCapture capture;
        SRead tree = readTree(sets, archive->getRootDictionary(), read);
        std::string log = capture.take();
        EXPECT_EQ(tree.depth(), 20u);
        EXPECT_EQ(tree.count(), 20u);
        // A repeat is skipped, not refused, so it does not add to the refused count.
        EXPECT_EQ(read.getRefusedCount(), 0u);
        // Level 19 has no children; each of the 19 levels above it skips its second mention and
        // logs one line.
        EXPECT_EQ(countOf(log, "named again by the file: 1 skipped"), 19u) << log;
        EXPECT_NE(log.find(sets
                               ? "child sets of set \"Level 0\" named again by the file: 1 skipped"
                               : "child libraries of library \"Level 0\" named again by the file: 1 skipped"),
                  std::string::npos)
            << log;
    }

    // Within one read, a dictionary met under another parent, or as another top-level node, is a repeat
    // too.
    CStoredFileBuilder file;
    UInt64 shared = file.dictionary({{"name", file.string("D")}});
    UInt64 b = file.dictionary({{"name", file.string("B")}, {"childSets", file.array({shared})}});
    UInt64 c = file.dictionary({{"name", file.string("C")}, {"childSets", file.array({shared})}});
    // A holds B and C, and both of those name D. The root names D once more beside A.
    UInt64 a = file.dictionary({{"name", file.string("A")}, {"childSets", file.array({b, c})}});
    std::unique_ptr<CArchive> archive = file.read(file.dictionary({{"a", a}, {"shared", shared}}));
    const CDictionaryX& root = archive->getRootDictionary();
    CStoredTreeRead read;
    CLogCapture capture;
    CMediaAssetSet top(nullptr, 0, root.getDictionary(CString("a")), nullptr, &read);
    // D was met inside A during the same read, so it is no longer new, although it is asked for
    // here as a node of its own.
    EXPECT_FALSE(read.isFirstRead(root.getDictionary(CString("shared"))));
    // An empty dictionary made in memory is not remembered, so asking twice gives true both times.
    EXPECT_TRUE(read.isFirstRead(CDictionaryX()));
    EXPECT_TRUE(read.isFirstRead(CDictionaryX()));
    capture.take();
    ASSERT_EQ(top.getNumChildren(), 2u);
    // Children are read in order: B comes first and gets D, and C is left without children.
    EXPECT_EQ(top.getChildAtIndex(0)->getNumChildren(), 1u);
    EXPECT_EQ(top.getChildAtIndex(1)->getNumChildren(), 0u);
}

// n children that each name one array of n grandchildren (and, for libraries, one array of assets):
// checked child by child, n^2 grandchildren met and n times the assets made.
TEST_F(StoredTree, AnArrayTheFileNamesAgainIsReadOnce)
{
    constexpr UInt32 kChildren = 1000;
    for (bool sets : {true, false}) {
        SCOPED_TRACE(sets ? "sets" : "libraries");
        const char* childrenKey = sets ? "childSets" : "childLibraries";
        CStoredFileBuilder file;
        // Two assets, one with an ID and one without, in a single array that the top and every
        // child name.
        UInt64 assets = file.array({file.dictionary({{"ID", file.integer(1)}}), file.dictionary({})});
        std::vector<UInt64> grandchildren, children;
        for (UInt32 i = 0; i < kChildren; i++)
            grandchildren.push_back(file.dictionary({{"name", file.string("G" + std::to_string(i))}}));
        // One array object whose number goes into each child, so 1000 children would meet 1000 *
        // 1000 grandchildren if each looked through it.
        UInt64 shared = file.array(grandchildren);
        for (UInt32 i = 0; i < kChildren; i++)
            children.push_back(file.dictionary({{"name", file.string("C" + std::to_string(i))},
                                                {childrenKey, shared},
                                                {"mediaAssets", assets}}));
        std::unique_ptr<CArchive> archive = file.read(file.dictionary(
            {{"name", file.string("Top")}, {childrenKey, file.array(children)}, {"mediaAssets", assets}}));
        CStoredTreeRead read;
        CLogCapture capture;
        SRead tree = readTree(sets, archive->getRootDictionary(), read);
        std::string log = capture.take();
        // The first child takes the grandchildren and the assets.
        EXPECT_EQ(tree.count(), 1 + 2 * kChildren);
        // Top, C0 and G0. Only first children are followed, so this also shows that it was C0 that
        // got the grandchildren.
        EXPECT_EQ(tree.depth(), 3u);
        // C1 is the second child and so the first to meet the array again. The log says "all
        // skipped" for a whole array, where a single repeated child is counted.
        EXPECT_NE(log.find(std::string(sets ? "child sets of set" : "child libraries of library") +
                           " \"C1\" named again by the file: all skipped"),
                  std::string::npos);
        if (!sets) {
            // The array is named 1001 times with 2 assets each; read every time, it would give
            // 2002.
            EXPECT_EQ(tree.mLibrary->getTotalNumMediaAssets(), 2u);
            EXPECT_NE(log.find("assets of library \"C1\" named again by the file: all skipped"),
                      std::string::npos);
        }
    }
}

// Each level is a level of recursion on the reading thread: 20,000 of them overflowed its stack.
TEST_F(StoredTree, TreesDeeperThanTheLimitAreCutThereAndCounted)
{
    struct SCase
    {
        UInt32 mLevels;
        UInt32 mDepthRead;
        UInt32 mRefused;
    };
    // At the limit nothing is refused, and one level more loses exactly that level. With 20,000
    // levels the count is still 1, because everything below the cut goes with the one refused
    // child. That file takes 20,000 names, 20,000 dictionaries, 19,999 arrays and 2 keys, which is
    // 60,001 objects and fits the builder's two-byte references.
    const SCase cases[] = {
        {CStoredTreeRead::kMaxDepth, CStoredTreeRead::kMaxDepth, 0},
        {CStoredTreeRead::kMaxDepth + 1, CStoredTreeRead::kMaxDepth, 1},
        {20000, CStoredTreeRead::kMaxDepth, 1},
    };
    for (bool sets : {true, false}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(sets ? "sets " : "libraries ") + std::to_string(c.mLevels));
            CStoredFileBuilder file;
            // One mention per level, so the depth limit alone can shorten the tree.
            std::unique_ptr<CArchive> archive = file.read(chain(file, sets, c.mLevels, 1));
            CStoredTreeRead read;
            CLogCapture capture;
            SRead tree = readTree(sets, archive->getRootDictionary(), read);
            std::string log = capture.take();
            EXPECT_EQ(tree.depth(), c.mDepthRead);
            EXPECT_EQ(read.getRefusedCount(), c.mRefused);
            // Ties the log to the count: no line at the limit, one beyond it. The number in the
            // text is fixed, so a change of kMaxDepth needs a change here too.
            EXPECT_EQ(countOf(log, "which lie deeper than 256 levels"), c.mRefused) << log;
            if (c.mRefused > 0) {
                // Levels are numbered from 0, so "Level 255" is the 256th and last one read. The
                // message names this parent, whose child was refused.
                EXPECT_NE(log.find(std::string(sets ? "CMediaAssetSet.cpp" : "CMediaAssetLibrary.cpp") +
                                   " - warning \"Refusing the child " +
                                   (sets ? "sets of set" : "libraries of library") + " \"Level 255\""),
                          std::string::npos)
                    << log;
            }
        }
    }
}
