/*
 * Packs an asset's folded search texts into one UTF-8 buffer and one UTF-16 buffer, with an entry
 * per text recording its item, start and length. keep appends to a buffer and to the entries, find
 * looks an entry up, and both hand out views through getText. The order of the entries matters:
 * keepsExactly compares it with a search's list, and find tries the list index first.
 */
#include "library/MediaAssetKeptSearchTexts.h"

#include "library/CMetadataItem.h"
#include "library/MediaAssetSearchKeys.h"

#include <map>
#include <mutex>
#include <tuple>

bool CMASEKeptTexts::isKeepable(const CMetadataItem& item)
{
    return !item.isDerived();
}

bool CMASEKeptTexts::appendUTF8(std::u16string_view units, std::string& utf8)
{
    // The length first, so that the bytes are written in place: every text of every asset comes through
    // here on the first search.
    size_t length = 0;
    for (size_t i = 0; i < units.size(); i++) {
        char16_t unit = units[i];
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if ((unit < 0xD800) || (unit >= 0xE000)) {
            length += 3;
        } else {
            // A high surrogate needs a low one right after it. A low one on its own, or a high one
            // at the end, is refused here, before utf8 has been touched.
            if ((unit >= 0xDC00) || (i + 1 == units.size()) || (units[i + 1] < 0xDC00) ||
                (units[i + 1] >= 0xE000))
                return false;
            length += 4;
            i++;
        }
    }
    size_t start = utf8.size();
    utf8.resize(start + length);
    char* out = utf8.data() + start;
    for (size_t i = 0; i < units.size(); i++) {
        char32_t c = units[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        // The first pass proved every surrogate paired, so ++i stays in range. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
        if ((c >= 0xD800) && (c < 0xE000))
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

CMASEKeptTexts::SText CMASEKeptTexts::getText(const SEntry& entry) const
{
    SText text;
    text.mInUTF8 = entry.mInUTF8;
    if (entry.mInUTF8)
        text.mUTF8 = std::string_view(mUTF8).substr(entry.mStart, entry.mLength);
    else
        text.mUnits = std::u16string_view(mUnits).substr(entry.mStart, entry.mLength);
    return text;
}

bool CMASEKeptTexts::find(const CMetadataItem* item, UInt32 itemID, UInt32 indexHint, SText& text) const
{
    auto matches = [item, itemID](const SEntry& entry) {
        return (entry.mItem == item) && (entry.mItemID == itemID);
    };
    // Items that are not keepable have no entry, so the hint can be too high: item 5 with two such
    // items before it is entry 3. The scan below then finds it.
    if ((indexHint < mEntries.size()) && matches(mEntries[indexHint])) {
        text = getText(mEntries[indexHint]);
        return true;
    }
    for (const SEntry& entry : mEntries) {
        if (matches(entry)) {
            text = getText(entry);
            return true;
        }
    }
    return false;
}

CMASEKeptTexts::SText CMASEKeptTexts::keep(const CMetadataItem* item, UInt32 itemID, std::u16string_view units,
                                           std::u16string& scratch)
{
    mCompleteFor.store(0, std::memory_order_relaxed);
    // Texts kept for the first time take about what the asset this thread kept texts for last took:
    // neighbouring assets are alike, and the first search after a load keeps the texts of every asset, so
    // each asset's buffers grow once rather than step by step as its texts come.
    thread_local size_t tLastCount = 0;
    thread_local size_t tLastBytes = 0;
    if (mEntries.empty()) {
        mEntries.reserve(tLastCount);
        mUTF8.reserve(tLastBytes + tLastBytes / 4);
    }
    // The start is taken before folding, which appends to mUTF8, and the length before the
    // separator goes in. Keeping Ab and then C gives ab"c" with start and length 0, 2 and 3, 1.
    SEntry entry{item, itemID, UInt32(mUTF8.size()), 0, true};
    if (CMASEFoldedText::foldToUTF8(units, mUTF8, scratch)) {
        entry.mLength = UInt32(mUTF8.size() - entry.mStart);
        mUTF8.push_back(kSeparator);
        mUTF8Address.store(mUTF8.data(), std::memory_order_relaxed);
    } else {
        // The failed fold left mUTF8 at its old size and the folded units in scratch, so the entry
        // points into mUnits instead.
        entry.mInUTF8 = false;
        entry.mStart = UInt32(mUnits.size());
        entry.mLength = UInt32(scratch.size());
        mUnits += scratch;
        mUnits.push_back(char16_t(kSeparator));
    }
    mEntries.push_back(entry);
    tLastCount = mEntries.size();
    tLastBytes = mUTF8.size();
    return getText(entry);
}

bool CMASEKeptTexts::keepsExactly(const CMetadataItem* const* items, const UInt32* itemIDs,
                                  const UInt8* keepable, UInt32 count) const
{
    // Counts the entries matched so far. With flags 1, 0, 1 the entries must be items 0 and 2, in
    // that order, and an entry left over means false.
    size_t e = 0;
    for (UInt32 i = 0; i < count; i++) {
        if (keepable[i] == 0)
            continue;
        if ((e == mEntries.size()) || (mEntries[e].mItem != items[i]) || (mEntries[e].mItemID != itemIDs[i]))
            return false;
        e++;
    }
    return e == mEntries.size();
}

UInt32 CMASEKeptTexts::getItemListNumber(const CMetadataItem* const* items, const UInt32* itemIDs,
                                         const UInt8* keepable, UInt32 count)
{
    using Key = std::vector<std::tuple<const CMetadataItem*, UInt32, UInt8>>;
    static std::mutex sMutex;
    static std::map<Key, UInt32> sNumbers;
    Key key;
    for (UInt32 i = 0; i < count; i++)
        key.emplace_back(items[i], itemIDs[i], keepable[i]);
    std::lock_guard<std::mutex> lock(sMutex);
    auto found = sNumbers.find(key);
    if (found != sNumbers.end())
        return found->second;
    // Lists are never removed from the map, so this number is unused. The first is 1, which leaves
    // 0 to mean complete for no list.
    UInt32 number = UInt32(sNumbers.size()) + 1;
    sNumbers.emplace(std::move(key), number);
    return number;
}

void CMASEKeptTexts::forget()
{
    sGeneration.fetch_add(1, std::memory_order_relaxed);
    mCompleteFor.store(0, std::memory_order_relaxed);
    mUTF8Address.store(nullptr, std::memory_order_relaxed);
    // Swapping with an empty temporary frees the memory, where clear would hold on to the
    // capacity.
    std::vector<SEntry>().swap(mEntries);
    std::string().swap(mUTF8);
    std::u16string().swap(mUnits);
}
