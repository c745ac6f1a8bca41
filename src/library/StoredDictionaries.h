// Reading what the program stored. Databases, libraries, sets and assets come from files that other
// machines, older versions and damaged disks made: an array there may hold items of any kinds, mixed
// (whatever item type its first item gives the array, a typed getter of CArrayX asserts on any other
// kind), a file may name one stored dictionary any number of times, and nesting may go as deep as the file
// is long. What such a file holds that can't be read is left out with a warning line, never followed into
// an assertion, an exponential tree or a stack overflow.
#pragma once

#include "framework/CDictionaryX.h"

#include "toolbox/SourceSite.h"
#include <unordered_set>

class CStoredTreeRead;

// The dictionaries of a stored array, in order. Items of other kinds are left out, and so is a value under
// the key that is no array at all; a warning line (one for the whole array) names the reading code's file,
// function and line, unless the reader asks for none because another reader of the same array tells it.
class CStoredDictionaries
{
public:
    CStoredDictionaries(const CDictionaryX& dictionary, const CString& key, bool logged = true,
                        const SSourceSite& site = SSourceSite::current());
    // Within a read (when one is given): none, and a repeat, when the file named the array before in the
    // read, which is known before the array is decoded.
    CStoredDictionaries(CStoredTreeRead* read, const CDictionaryX& dictionary, const CString& key,
                        bool logged = true, const SSourceSite& site = SSourceSite::current());
    CStoredDictionaries(const CArrayX& array, const CString& name, bool logged = true,
                        const SSourceSite& site = SSourceSite::current());

    // The number of dictionaries.
    UInt32 getCount() const { return mCount; }
    bool isEmpty() const { return mCount == 0; }
    bool isRepeat() const { return mRepeat; }
    // The first dictionary, or an empty one.
    CDictionaryX getFirst() const;

    class Iterator
    {
    public:
        CDictionaryX operator*() const { return mArray->getStoredDictionaryAtIndex(mIndex); }
        Iterator& operator++()
        {
            mIndex = sNextDictionary(*mArray, mIndex + 1);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return mIndex != other.mIndex; }

    private:
        friend class CStoredDictionaries;
        Iterator(const CArrayX* array, UInt32 index) : mArray(array), mIndex(index) {}
        const CArrayX* mArray;
        UInt32 mIndex;
    };
    Iterator begin() const { return Iterator(&mArray, sNextDictionary(mArray, 0)); }
    Iterator end() const { return Iterator(&mArray, mArray.getCount()); }

private:
    // The index of the first dictionary at or after the index, else the count.
    static UInt32 sNextDictionary(const CArrayX& array, UInt32 index);
    // Counts the dictionaries; the items of other kinds are told to the read (when there is one) as
    // passed over.
    void count(CStoredTreeRead* read, const CString& name, bool logged, const SSourceSite& site);

    bool mRepeat = false;
    CArrayX mArray;
    UInt32 mCount = 0;
};

// What one read of stored libraries and sets shares while it walks their trees: a database read has one
// for all the libraries and sets of its file, a library or set read on its own makes its own.
class CStoredTreeRead
{
public:
    // Stored libraries and sets nest no deeper than this, counted from the top-level one. Each level is a
    // level of recursion on the reading thread's stack, and no folder tree a library stands for goes this
    // deep.
    static constexpr UInt32 kMaxDepth = 256;

    // Whether the stored dictionary, or the value under its key, is met for the first time in this read;
    // else what it stands for was read already and it is to be skipped. A file that names one child twice
    // at each of n levels would otherwise make 2^n nodes, and one array of n children that n parents
    // name n^2. Containers made in memory are always new.
    bool isFirstRead(const CDictionaryX& dictionary) { return isFirst(dictionary.getStoredIdentity()); }
    bool isFirstRead(const CDictionaryX& dictionary, const CString& key)
    {
        return isFirst(dictionary.getStoredIdentity(key));
    }
    // Tells in a warning line naming the reading code that count containers, or a whole array
    // (kWholeArray), were skipped as repeats: what + " \"" + owner + "\" named again by the file: ".
    static constexpr UInt32 kWholeArray = 0xFFFFFFFF;
    void skipRepeats(UInt32 count, const char* what, const CString& owner,
                     const SSourceSite& site = SSourceSite::current());

    // Whether the children of the node being read may be read: whether they lie within kMaxDepth levels.
    // When not, the reader leaves them out and calls refuse.
    bool mayDescend() const { return mDepth + 1 < kMaxDepth; }
    // One level down for as long as it lives: while the children of a node are read.
    class CLevel
    {
    public:
        explicit CLevel(CStoredTreeRead& read) : mRead(read) { mRead.mDepth++; }
        ~CLevel() { mRead.mDepth--; }
        CLevel(const CLevel&) = delete;
        CLevel& operator=(const CLevel&) = delete;

    private:
        CStoredTreeRead& mRead;
    };

    // Well-formed stored data left out (children below kMaxDepth levels), told in a warning line naming
    // the reading code ("Refusing " + what + " \"" + owner + "\", ..."). A read that refused anything did
    // not load the whole file.
    void refuse(const char* what, const CString& owner, const SSourceSite& site = SSourceSite::current());
    // Entries passed over without a line of their own (their reader told them already): items of the wrong
    // kind, references that name nothing. They count as refused.
    void passOver(UInt32 count) { mRefusedCount += count; }
    UInt32 getRefusedCount() const { return mRefusedCount; }

    // What the read made of the file, counted as it goes, for a comparison with what the file says it
    // holds once the whole read has ended (one comparison, not one per object).
    struct SCounts
    {
        UInt64 mAssets = 0;
        UInt64 mLibraries = 0;
        UInt64 mSets = 0;
        UInt64 mSetMemberships = 0;
    };
    SCounts& getCounts() { return mCounts; }
    const SCounts& getCounts() const { return mCounts; }

private:
    bool isFirst(const void* identity) { return (identity == nullptr) || mRead.insert(identity).second; }

    std::unordered_set<const void*> mRead;
    UInt32 mDepth = 0;
    UInt32 mRefusedCount = 0;
    SCounts mCounts;
};
