/*
 * Turns a track's sample tables into packets with a size, a file offset and a frame count. A
 * single walk steps through the chunk offsets, the packets per chunk and the sizes together;
 * appending the whole track and locating a few chosen packets both run on it through a callback.
 * Durations arrive separately, as runs made from 'stts', and meet the walk by packet order alone.
 * Each table's length is checked against its count before an entry is read.
 */
#include "media/mp4/MP4PacketTable.h"

#include "media/mp4/MP4AtomSwapping.h"
#include "media/mp4/MP4Fragments.h"
#include "media/mp4/MP4HostBytes.h"
#include "toolbox/CLogFile.h"

#include <cstring>
#include <functional>

namespace {

// An atom that is no container answers null, so to the readers below it looks like a missing
// table.
CAtom* sChild(CAtom& container, UInt32 type)
{
    return container.isContainer() ? static_cast<CAtomContainer&>(container).getAtomOfType(type) : nullptr;
}

// The sizes of 'stsz': a size common to every packet, or one per packet; with their bound.
struct SSizes
{
    const UInt8* mTable = nullptr;
    // Zero means the sizes differ and are listed from byte 12 of the table.
    UInt32 mCommon = 0;
    // How many packets a walk may take. With a common size of 300 in a file of 1000 bytes that is
    // 3, whatever count the atom states.
    UInt64 mListed = 0;
};

bool sReadSizes(CAtom& stbl, UInt64 fileSize, SSizes& sizes)
{
    CAtom* stsz = sChild(stbl, 'stsz');
    if (stsz == nullptr)
        return false;
    // The conversion is set before the bytes are asked for, since the fields are read in host
    // order.
    stsz->setSwapProc(mp4swap::stsz);
    const UInt8* bytes = stsz->getData();
    UInt32 length = stsz->getContentsLength();
    if ((bytes == nullptr) || (length < 12))
        return false;
    sizes.mTable = bytes;
    sizes.mCommon = readHost32(bytes, 4);
    UInt32 count = readHost32(bytes, 8);
    // Multiplied in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    // The length is at least 12 here, so the subtraction can't wrap either.
    if ((sizes.mCommon == 0) && (UInt64(count) * 4 > length - 12))
        return false;
    // Every packet takes at least one byte of the file: a count beyond that is damage, not audio.
    sizes.mListed = (sizes.mCommon != 0) ? fileSize / sizes.mCommon : count;
    return true;
}

// Walks the packets of the tables in order, handing each its index, size and offset to `visit` until it
// answers false or `count` packets are walked. False when a table is missing or promises more than it holds;
// `complete` says whether the chunks and sizes lasted.
bool sWalkPackets(CAtom& stbl, UInt64 fileSize, UInt64 count,
                  const std::function<bool(UInt64 index, UInt32 size, UInt64 offset)>& visit, bool& complete)
{
    complete = true;
    CAtom* stco = sChild(stbl, 'stco');
    // 'co64' is looked up only when there is no 'stco'; with neither, the table comes back null
    // and the walk fails.
    bool wide = (stco == nullptr);
    UInt32 chunkCount = 0, stscCount = 0;
    const UInt8* chunks = getMP4Table(wide ? sChild(stbl, 'co64') : stco,
                                      wide ? mp4swap::co64 : mp4swap::stco, wide ? 8 : 4, chunkCount);
    const UInt8* stsc = getMP4Table(sChild(stbl, 'stsc'), mp4swap::stsc, 12, stscCount);
    SSizes sizes;
    if ((chunks == nullptr) || (stsc == nullptr) || (chunkCount == 0) || (stscCount == 0) ||
        !sReadSizes(stbl, fileSize, sizes))
        return false;

    auto chunkOffset = [&](UInt32 index) {
        return wide ? readHost64(chunks, 8 + 8 * UInt64(index)) : UInt64(readHost32(chunks, 8 + 4 * UInt64(index)));
    };
    // Both counts were checked to be above zero, so the first offset and the first 'stsc' entry
    // exist.
    UInt64 offset = chunkOffset(0);
    UInt32 samplesPerChunk = readHost32(stsc, 8 + 4);
    UInt32 entryIndex = 0, chunkIndex = 0, samplesInChunk = 0;
    for (UInt64 sample = 0; sample < count; sample++) {
        // Chunks that ran out, or samples the size table doesn't have: the rest would be read from the
        // wrong place.
        if ((chunkIndex >= chunkCount) || (sample >= sizes.mListed)) {
            complete = false;
            break;
        }
        UInt32 size = (sizes.mCommon != 0) ? sizes.mCommon : readHost32(sizes.mTable, 12 + 4 * sample);
        // A visitor that stops the walk leaves `complete` as it is, so it may set the flag itself
        // to report a break of its own.
        if (!visit(sample, size, offset))
            break;
        samplesInChunk++;
        // Within a chunk the packets lie end to end; only a new chunk takes its offset from the
        // table.
        if (samplesInChunk < samplesPerChunk) {
            offset += size;
            continue;
        }
        chunkIndex++;
        if (chunkIndex < chunkCount) {
            offset = chunkOffset(chunkIndex);
            samplesInChunk = 0;
            // 'stsc' numbers chunks from 1, chunkIndex from 0. With entries (chunk 1, 3 packets)
            // and (chunk 3, 2 packets), chunkIndex 0 and 1 hold 3 each; at chunkIndex 2 the second
            // entry matches and 2 apply from there on.
            if ((entryIndex + 1 < stscCount) &&
                (readHost32(stsc, 8 + 12 * UInt64(entryIndex + 1)) == chunkIndex + 1)) {
                entryIndex++;
                samplesPerChunk = readHost32(stsc, 8 + 12 * UInt64(entryIndex) + 4);
            }
        }
    }
    return true;
}

} // namespace

// `count` is written before the entries are checked against the length, so it means something only
// when the result isn't null.
const UInt8* getMP4Table(CAtom* atom, AtomSwapProc swapProc, UInt32 entrySize, UInt32& count)
{
    if (atom == nullptr)
        return nullptr;
    atom->setSwapProc(swapProc);
    const UInt8* bytes = atom->getData();
    UInt32 length = atom->getContentsLength();
    if ((bytes == nullptr) || (length < 8))
        return nullptr;
    count = readHost32(bytes, 4);
    if (UInt64(count) * entrySize > length - 8)
        return nullptr;
    return bytes;
}

// Only the sizes are consulted, so this can be more packets than the chunks have places for.
std::optional<UInt64> getMP4ListedPacketCount(CAtom& stbl, UInt64 fileSize)
{
    SSizes sizes;
    if (!sReadSizes(stbl, fileSize, sizes))
        return std::nullopt;
    return sizes.mListed;
}

// Reads 8 bytes per entry without a check of its own: `entries` must be the count getMP4Table
// accepted for this table. Entries without packets vanish and neighbours that convert to equal
// frames merge, so there may be fewer runs than entries.
std::vector<SMP4DurationRun> readMP4DurationRuns(const UInt8* stts, UInt32 entries, UInt32 mediaTimescale,
                                                 UInt32 sampleRate)
{
    std::vector<SMP4DurationRun> runs;
    runs.reserve(entries);
    for (UInt32 entry = 0; entry < entries; entry++)
        addMP4DurationRun(
            runs, readHost32(stts, 8 + 8 * UInt64(entry)),
            getMP4FramesOfDelta(readHost32(stts, 12 + 8 * UInt64(entry)), mediaTimescale, sampleRate));
    return runs;
}

bool appendMP4Packets(CAtom& stbl, std::vector<SMP4DurationRun>& runs, UInt64 fileSize,
                      TIArray<SAudioPacketLocationInfo>& packets)
{
    UInt64 count = 0;
    for (const SMP4DurationRun& run : runs)
        count += run.mCount;
    // The table may already hold packets, so what this call appended is counted from here.
    UInt32 before = packets.getCount();
    size_t run = 0;
    UInt64 leftInRun = runs.empty() ? 0 : runs[0].mCount;
    bool complete = true;
    bool walked = sWalkPackets(
        stbl, fileSize, count,
        [&](UInt64, UInt32 size, UInt64 offset) {
            // Steps over used-up runs. The walk visits no more packets than the runs count
            // together, so a visit means some run has packets left and the index stays within the
            // vector.
            while (leftInRun == 0)
                leftInRun = runs[++run].mCount;
            leftInRun--;
            // The packet's frame count is a 32-bit field. A longer duration would be cut to a
            // wrong one, so the packets end here as they do where the tables run out.
            if (runs[run].mFrames > 0xFFFFFFFF) {
                complete = false;
                return false;
            }
            packets.add(new SAudioPacketLocationInfo{UInt32(runs[run].mFrames), size, offset});
            return true;
        },
        complete);
    // The walk fails only before its first visit, so there are no packets to take back.
    if (!walked) {
        runs.clear();
        return false;
    }
    UInt32 appended = packets.getCount() - before;
    if (appended < count) {
        // Keep what the tables describe up to the damage: those packets are where they say.
        if (!complete)
            logMessage(CString("MP4 Media File - sample tables end after ") + CString(appended) +
                       CString(" packets"));
        limitMP4DurationRuns(runs, appended);
    }
    return true;
}

// Visits each packet from the first, since offsets follow only from the sizes before them: for
// indices 2 and 5 it walks six packets and keeps two.
std::vector<SMP4PacketLocation> locateMP4Packets(CAtom& stbl, const std::vector<UInt64>& indices,
                                                 UInt64 fileSize)
{
    std::vector<SMP4PacketLocation> located;
    if (indices.empty())
        return located;
    bool complete = true;
    (void)sWalkPackets(
        stbl, fileSize, indices.back() + 1,
        [&](UInt64 index, UInt32 size, UInt64 offset) {
            // The number found so far is also the position of the index sought next. The indices
            // must therefore increase strictly: with 2, 2, 5 the second 2 would never match, and 5
            // would not be found.
            if (index == indices[located.size()])
                located.push_back(SMP4PacketLocation{offset, size});
            return located.size() < indices.size();
        },
        complete);
    return located;
}
