// The folded texts of one asset, kept from search to search so that a search folds only what changed.
//
// Each searched item's text is folded once, when a search first needs it, and kept with the item until the
// asset changes: the asset's own setters forget them, and so does every 'AsUp' that names the asset (the
// search engine listens for it), which covers changes made through the asset's files. Derived items
// (computed from the files, the tracks, the library or the settings) are never kept: their texts change
// without the asset being told.
//
// The texts are kept in UTF-8, one after the other in one buffer: half the memory of UTF-16 for nearly all
// texts, and one place to look. A key in UTF-8 is found in a text in UTF-8 exactly where the key's units
// are found in the text's units, since both begin and end on whole characters. A text holding a lone
// surrogate has no UTF-8 form and is kept as units.
//
// Threads: a search deals each asset to one worker, but an asset listed twice can reach two workers at
// once, so a worker that folds takes the texts with tryLock and, when another holds them, folds on its own
// without them. Texts complete for the search's items (isCompleteFor, published last, with release) do not
// change for the rest of the search and are read without the lock. Forgetting happens on the main thread
// while no search runs (changing an asset during a search is not allowed anyway).
#pragma once

#include "toolbox/CString.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

class CMetadataItem;

class CMASEKeptTexts
{
public:
    // A folded text, valid until the next call of keep or forget: in UTF-8, or as units when it has no
    // UTF-8 form.
    struct SText
    {
        bool mInUTF8 = true;
        std::string_view mUTF8;
        std::u16string_view mUnits;
    };

    // Each kept text is followed by a double quote, which no key holds (a quote only delimits a phrase in
    // the search text, and folding makes no quote): a key found in all the kept texts together lies
    // within one of them, so a search can look through all of an asset's texts at once. A key found
    // right before a separator ends where its text ends, as the combining-mark rule wants.
    static constexpr char kSeparator = '"';

    CMASEKeptTexts() = default;
    // The texts go with their asset: copies of them must not be taken for another asset made at its place.
    ~CMASEKeptTexts() { sGeneration.fetch_add(1, std::memory_order_relaxed); }
    CMASEKeptTexts(const CMASEKeptTexts&) = delete;
    CMASEKeptTexts& operator=(const CMASEKeptTexts&) = delete;

    // Whether the item's texts may be kept at all: not for derived items.
    static bool isKeepable(const CMetadataItem& item);
    // Appends the UTF-8 form of the units; false, appending nothing, for units with a lone surrogate.
    static bool appendUTF8(std::u16string_view units, std::string& utf8);

    // True when this caller may now use the texts; false while another holds them.
    bool tryLock() noexcept
    {
        bool expected = false;
        return mLocked.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                               std::memory_order_relaxed);
    }
    void unlock() noexcept { mLocked.store(false, std::memory_order_release); }

    // The kept folded text of the item (matched by address and item ID), if there is one. Searches look
    // at the same items in the same order each time: the index of the item in the search's list is
    // tried first.
    bool find(const CMetadataItem* item, UInt32 itemID, UInt32 indexHint, SText& text) const;
    // Folds the item's text (its UTF-16 units) and keeps it; the scratch buffer is the caller's, reused
    // from text to text.
    SText keep(const CMetadataItem* item, UInt32 itemID, std::u16string_view units, std::u16string& scratch);
    // Whether exactly the texts of the items marked keepable are kept, in the order of the items.
    bool keepsExactly(const CMetadataItem* const* items, const UInt32* itemIDs, const UInt8* keepable,
                      UInt32 count) const;
    // A list of items, once keepsExactly has said yes for it, is remembered by its number (see
    // getItemListNumber), so that later searches check one number rather than every item.
    // Keeping another text makes the texts complete for no list until keepsExactly says so again: a
    // search of other items must not find texts that were folded for them.
    bool isCompleteFor(UInt32 itemListNumber) const
    {
        return mCompleteFor.load(std::memory_order_acquire) == itemListNumber;
    }
    void setCompleteFor(UInt32 itemListNumber)
    {
        mCompleteFor.store(itemListNumber, std::memory_order_release);
    }
    // A number of the list of items (by address and item ID) and whether each is kept, the same for equal
    // lists and never 0. Main thread only.
    static UInt32 getItemListNumber(const CMetadataItem* const* items, const UInt32* itemIDs,
                                    const UInt8* keepable, UInt32 count);
    // Every text kept in UTF-8, each followed by the separator.
    std::string_view getAllUTF8() const { return mUTF8; }
    // Every text kept as units, each followed by the separator.
    std::u16string_view getAllUnits() const { return mUnits; }
    // Where the UTF-8 texts lie, for a worker to have them fetched ahead while another may be changing
    // them: only an address to prefetch, never to read.
    const void* getUTF8AddressForPrefetch() const { return mUTF8Address.load(std::memory_order_relaxed); }
    // Drops every kept text, and the memory they took.
    void forget();
    // A number that moves on whenever any asset forgets its texts or goes: texts copied from kept ones at
    // one generation are still right while it lasts.
    static UInt64 getGeneration() { return sGeneration.load(std::memory_order_relaxed); }

    UInt32 getNumKept() const { return UInt32(mEntries.size()); }

private:
    struct SEntry
    {
        const CMetadataItem* mItem;
        UInt32 mItemID;
        UInt32 mStart;
        UInt32 mLength;
        bool mInUTF8;
    };

    SText getText(const SEntry& entry) const;

    static inline std::atomic<UInt64> sGeneration{1};

    // What every search reads first, together.
    std::atomic<bool> mLocked{false};
    std::atomic<UInt32> mCompleteFor{0};
    std::atomic<const void*> mUTF8Address{nullptr};
    std::string mUTF8;
    std::u16string mUnits;
    std::vector<SEntry> mEntries;
};
