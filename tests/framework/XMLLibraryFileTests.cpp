// Library files are large: the converter must read them without holding a tree of the document.
#include "../LibraryFileBuilder.h"
#include "DocumentTestSupport.h"

#include "framework/CXMLNode.h"

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstring>
#include <malloc.h>

namespace {

// Counts the bytes libxml2 holds while it is installed. Blocks allocated before are freed through it too,
// so every size is the allocator's own.
class CXMLMemoryCounter
{
public:
    // The hooks in use before are saved first, so the destructor can put them back. Both totals
    // are shared by the whole class and restart at zero here, so only one counter may be installed
    // at a time.
    CXMLMemoryCounter()
    {
        xmlMemGet(&mFree, &mMalloc, &mRealloc, &mStrdup);
        // Freeing a block from before the installation subtracts bytes that were never added, so
        // this signed total can fall below zero.
        sCurrent = 0;
        sPeak = 0;
        xmlMemSetup(sFree, sMalloc, sRealloc, sStrdup);
    }
    ~CXMLMemoryCounter() { xmlMemSetup(mFree, mMalloc, mRealloc, mStrdup); }

    static SInt64 getPeak() { return sPeak; }

private:
    // Adds to the running total and raises the peak if the new total passes it. A failed exchange
    // reloads peak, so the loop ends once another thread has stored a higher one: with current 300
    // and peak 200, a concurrent 400 stops it.
    static void sAdd(SInt64 count)
    {
        SInt64 current = sCurrent += count;
        SInt64 peak = sPeak;
        while ((current > peak) && !sPeak.compare_exchange_weak(peak, current)) {
        }
    }
    static void* sMalloc(size_t size)
    {
        void* block = malloc(size);
        if (block != nullptr)
            sAdd(SInt64(malloc_usable_size(block)));
        return block;
    }
    static void* sRealloc(void* block, size_t size)
    {
        // The old size has to be read before realloc, which may free the block. Growing from 24 to
        // 40 usable bytes adds 16; a failed call leaves the old block and the total as they were.
        SInt64 old = (block != nullptr) ? SInt64(malloc_usable_size(block)) : 0;
        void* resized = realloc(block, size);
        if (resized != nullptr)
            sAdd(SInt64(malloc_usable_size(resized)) - old);
        return resized;
    }
    static void sFree(void* block)
    {
        if (block != nullptr)
            sAdd(-SInt64(malloc_usable_size(block)));
        free(block);
    }
    static char* sStrdup(const char* text)
    {
        size_t size = std::strlen(text) + 1;
        // Going through sMalloc counts the copy, which balances the subtraction when sFree
        // releases it.
        char* copy = static_cast<char*>(sMalloc(size));
        if (copy != nullptr)
            std::memcpy(copy, text, size);
        return copy;
    }

    // The totals are static because libxml2 calls its hooks as plain functions, with no argument
    // that could carry an object.
    static inline std::atomic<SInt64> sCurrent;
    static inline std::atomic<SInt64> sPeak;
    xmlFreeFunc mFree;
    xmlMallocFunc mMalloc;
    xmlReallocFunc mRealloc;
    xmlStrdupFunc mStrdup;
};

TEST(XMLLibraryFile, ConvertsTwentyThousandTracksWithinBoundedParserMemory)
{
    constexpr unsigned int kTrackCount = 20000;
    std::string xml = sBuildLibraryFile(kTrackCount);
    CData data(xml.data(), UInt32(xml.size()));
    xml.clear();
    xml.shrink_to_fit();

    // Declared outside the block so that the result outlives the counter and the output capture.
    CDictionaryX library;
    SInt64 peak = 0;
    {
        COutputCapture capture;
        CXMLMemoryCounter counter;
        library = CXMLNode::dictionaryFromXMLPropertyList(data);
        peak = CXMLMemoryCounter::getPeak();
        // The smart playlist's data block is no value of the list.
        EXPECT_NE(capture.finish().find("converting dict node to dict: unknown value type: data"),
                  std::string::npos);
    }
    // A tree of the document would take many times the file's size; the reader holds a few nodes.
    EXPECT_GT(data.getLength(), 20u * 1024 * 1024);
    // The limit is 1 MiB against more than 20 MiB of input, so holding even a twentieth of the
    // file would fail.
    EXPECT_LT(peak, 1024 * 1024) << "libxml2 held " << peak << " bytes";

    EXPECT_EQ(library.getSInt32(CString("Major Version")), 1);
    EXPECT_TRUE(library.getBool(CString("Show Content Ratings")));
    CDictionaryX tracks = library.getDictionary(CString("Tracks"));
    ASSERT_EQ(tracks.getCount(), kTrackCount);
    // Samples the first track, one in between and the last, so a conversion that stops early is
    // noticed.
    for (unsigned int number : {1u, 777u, kTrackCount}) {
        CDictionaryX track = tracks.getDictionary(CString(std::to_string(number)));
        EXPECT_EQ(track.getUInt32(CString("Track ID")), number);
        // This value exceeds 2147483647, the largest signed 32-bit number, so it shows that
        // integers keep 64 bits.
        EXPECT_EQ(track.getSInt64(CString("Play Date")), 3400000000);
        EXPECT_EQ(track.getString(CString("Name")), CString(sLibraryTrackName(number)));
        EXPECT_EQ(track.getString(CString("Date Added")), CString("2011-03-04T05:06:08Z"));
        EXPECT_TRUE(track.getBool(CString("Compilation")));
        // For number 777 the remainder by 97 is 1, which gives "Artist 1/Song;777.m4a"; the
        // semicolon and the space show that the escapes are undone.
        EXPECT_EQ(CXMLNode::unescapeURLString(track.getString(CString("Location"))),
                  CString("file://localhost/Users/someone/Music/Artist " + std::to_string(number % 97) +
                          "/Song;" + std::to_string(number) + ".m4a"));
    }
    CArrayX playlists = library.getArray(CString("Playlists"));
    ASSERT_EQ(playlists.getCount(), 2u);
    CArrayX items = playlists.getDictionaryAtIndex(0).getArray(CString("Playlist Items"));
    ASSERT_EQ(items.getCount(), kTrackCount);
    EXPECT_EQ(items.getDictionaryAtIndex(kTrackCount - 1).getUInt32(CString("Track ID")), kTrackCount);
    EXPECT_FALSE(playlists.getDictionaryAtIndex(1).containsKey(CString("Smart Info")));
}

} // namespace
