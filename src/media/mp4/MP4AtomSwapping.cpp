/*
 * Converts the contents of MPEG-4 atoms in place between the file's big-endian order and a
 * little-endian host's. Reversing bytes is its own inverse, so fixed layouts ignore the target
 * order. Tables need it, because their entry count must be read while it is in host order: before
 * the swap on the way to the file, after it on the way in. Contents too short for their layout are
 * left as they are, and a count larger than the bytes present stops at the last entry that fits.
 */
#include "media/mp4/MP4AtomSwapping.h"
#include "media/mp4/MP4HostBytes.h"

#include <cstring>

namespace {

void sSwap16(UInt8* bytes, UInt32 offset)
{
    std::swap(bytes[offset], bytes[offset + 1]);
}

void sSwap32(UInt8* bytes, UInt32 offset)
{
    // Copied through a local because the field may lie at an unaligned address.
    UInt32 value;
    std::memcpy(&value, bytes + offset, 4);
    value = __builtin_bswap32(value);
    std::memcpy(bytes + offset, &value, 4);
}

void sSwap64(UInt8* bytes, UInt32 offset)
{
    UInt64 value;
    std::memcpy(&value, bytes + offset, 8);
    value = __builtin_bswap64(value);
    std::memcpy(bytes + offset, &value, 8);
}

// 32-bit words from `from` up to (not including) `to`.
void sSwapWords(UInt8* bytes, UInt32 from, UInt32 to)
{
    // Leftover bytes short of a whole word stay unswapped.
    for (UInt32 offset = from; offset + 4 <= to; offset += 4)
        sSwap32(bytes, offset);
}

// The version and flags word, then the entry count at 4 and `count` entries of `entrySize` bytes from 8,
// each made of 32-bit words; the count is taken in host order whichever way the bytes go.
void sSwapTable(UInt8* bytes, UInt32 length, SInt32 targetOrder, UInt32 entrySize, bool words64)
{
    // Keeps length - offset from wrapping below: offset starts at 8 and grows only by entries that
    // fit.
    if (length < 8)
        return;
    UInt32 count = (targetOrder == kAtomByteOrderBigEndian) ? readHost32(bytes, 4) : 0;
    sSwap32(bytes, 4);
    if (targetOrder == kAtomByteOrderHost)
        count = readHost32(bytes, 4);
    UInt32 offset = 8;
    // With a length of 24 and entries of 8 bytes, a count of 1000 still ends after the entries at
    // 8 and 16.
    for (UInt32 entry = 0; (entry < count) && (length - offset >= entrySize); entry++) {
        for (UInt32 word = 0; word < entrySize; word += words64 ? 8 : 4) {
            if (words64)
                sSwap64(bytes, offset + word);
            else
                sSwap32(bytes, offset + word);
        }
        offset += entrySize;
    }
}

} // namespace

namespace mp4swap {

// Has no version and flags word, so the swap starts at 0 with the brand.
void ftyp(void* bytes, UInt32 length, SInt32)
{
    if (length >= 8)
        sSwapWords(static_cast<UInt8*>(bytes), 0, length);
}

void mvhdVersion0(void* bytes, UInt32 length, SInt32)
{
    if (length < 100)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    // Five words: two times, timescale, duration and rate. The volume at 24 is 16-bit, the ten
    // reserved bytes after it are skipped, and the matrix starts at 36.
    sSwapWords(b, 4, 24);
    sSwap16(b, 24);
    sSwapWords(b, 36, 100);
}

void mvhdVersion1(void* bytes, UInt32 length, SInt32)
{
    if (length < 112)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    // Times and duration are 64-bit in this version, which moves the later fields by 12 bytes: the
    // matrix starts at 48, not 36.
    sSwap64(b, 4);
    sSwap64(b, 12);
    sSwap32(b, 20);
    sSwap64(b, 24);
    sSwap32(b, 32);
    sSwap16(b, 36);
    sSwapWords(b, 48, 112);
}

void tkhdVersion0(void* bytes, UInt32 length, SInt32)
{
    if (length < 84)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    sSwapWords(b, 4, 32);
    // Layer, alternate group, volume and a reserved field are 16-bit each; swapping them as words
    // would exchange neighbours.
    for (UInt32 offset : {32u, 34u, 36u, 38u})
        sSwap16(b, offset);
    sSwapWords(b, 40, 84);
}

void tkhdVersion1(void* bytes, UInt32 length, SInt32)
{
    if (length < 96)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    sSwap64(b, 4);
    sSwap64(b, 12);
    sSwap32(b, 20);
    sSwap32(b, 24);
    // The duration is 64-bit and the track ID before it is not, so this stretch can't be swapped
    // in one run.
    sSwap64(b, 28);
    sSwap32(b, 36);
    sSwap32(b, 40);
    for (UInt32 offset : {44u, 46u, 48u, 50u})
        sSwap16(b, offset);
    sSwapWords(b, 52, 96);
}

void mdhd(void* bytes, UInt32 length, SInt32)
{
    if (length < 24)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    sSwapWords(b, 4, 20);
    // Language and the field behind it are two 16-bit values.
    sSwap16(b, 20);
    sSwap16(b, 22);
}

// The name from 24 on is text and stays as it is.
void hdlr(void* bytes, UInt32 length, SInt32)
{
    if (length >= 24)
        sSwapWords(static_cast<UInt8*>(bytes), 4, 24);
}

void smhd(void* bytes, UInt32 length, SInt32)
{
    if (length >= 8)
        sSwap16(static_cast<UInt8*>(bytes), 4);
}

// Only the entry count: the entries are atoms of their own.
void dref(void* bytes, UInt32 length, SInt32)
{
    if (length >= 8)
        sSwap32(static_cast<UInt8*>(bytes), 4);
}

void stsd(void* bytes, UInt32 length, SInt32 targetOrder)
{
    if (length < 8)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    UInt32 count = (targetOrder == kAtomByteOrderBigEndian) ? readHost32(b, 4) : 0;
    sSwap32(b, 4);
    if (targetOrder == kAtomByteOrderHost)
        count = readHost32(b, 4);
    UInt32 entry = 8;
    for (UInt32 index = 0; (index < count) && (length - entry >= 8); index++) {
        // Like the count, the entry's size is read on whichever side of the swap has it in host
        // order.
        UInt32 size = (targetOrder == kAtomByteOrderBigEndian) ? readHost32(b, entry) : 0;
        sSwap32(b, entry);
        sSwap32(b, entry + 4);
        if (targetOrder == kAtomByteOrderHost)
            size = readHost32(b, entry);
        // Read after the swap in both directions, so on the way to the file it has to be turned
        // back before the comparison.
        UInt32 format = readHost32(b, entry + 4);
        if (targetOrder == kAtomByteOrderBigEndian)
            format = __builtin_bswap32(format);
        // The sound sample entry's fields, when the entry holds them.
        if (((format == 'alac') || (format == 'drms') || (format == 'mp4a')) && (length - entry >= 36)) {
            for (UInt32 offset : {14u, 16u, 18u})
                sSwap16(b, entry + offset);
            // Words at 20 and 32, 16-bit fields around them. Whatever follows the 36 bytes, such
            // as the codec's configuration, is left alone.
            sSwap32(b, entry + 20);
            for (UInt32 offset : {24u, 26u, 28u, 30u})
                sSwap16(b, entry + offset);
            sSwap32(b, entry + 32);
        }
        // A size below a header, or past the contents, ends the entries.
        if ((size < 8) || (size > length - entry))
            return;
        entry += size;
    }
}

void stts(void* bytes, UInt32 length, SInt32 targetOrder)
{
    sSwapTable(static_cast<UInt8*>(bytes), length, targetOrder, 8, false);
}

void stsc(void* bytes, UInt32 length, SInt32 targetOrder)
{
    sSwapTable(static_cast<UInt8*>(bytes), length, targetOrder, 12, false);
}

void stsz(void* bytes, UInt32 length, SInt32 targetOrder)
{
    // This table has its count at 8, behind the common sample size, so sSwapTable doesn't fit.
    if (length < 12)
        return;
    auto* b = static_cast<UInt8*>(bytes);
    UInt32 count = (targetOrder == kAtomByteOrderBigEndian) ? readHost32(b, 8) : 0;
    sSwap32(b, 4);
    sSwap32(b, 8);
    if (targetOrder == kAtomByteOrderHost)
        count = readHost32(b, 8);
    // When all samples share one size there is no table: at length 12 the loop ends at once,
    // whatever the count.
    for (UInt32 offset = 12, entry = 0; (entry < count) && (length - offset >= 4); entry++, offset += 4)
        sSwap32(b, offset);
}

void stco(void* bytes, UInt32 length, SInt32 targetOrder)
{
    sSwapTable(static_cast<UInt8*>(bytes), length, targetOrder, 4, false);
}

void co64(void* bytes, UInt32 length, SInt32 targetOrder)
{
    // Entries are single 64-bit offsets; swapping them as two words would leave the halves
    // exchanged.
    sSwapTable(static_cast<UInt8*>(bytes), length, targetOrder, 8, true);
}

void data(void* bytes, UInt32 length, SInt32)
{
    // The locale turns only when a value follows the 8-byte header; the flags before it are kept
    // as bytes.
    if (length >= 9)
        sSwap32(static_cast<UInt8*>(bytes), 4);
}

} // namespace mp4swap
