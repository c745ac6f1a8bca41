#include "media/mp4/CMP4MediaFile.h"

#include "media/codecs/AACChannelLayouts.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4AtomSwapping.h"
#include "media/mp4/MP4ESDescriptor.h"
#include "media/mp4/MP4Fragments.h"
#include "media/mp4/MP4GaplessInfo.h"
#include "media/mp4/MP4MediaFileInternals.h"
#include "media/mp4/MP4MetadataReading.h"
#include "media/wave/WAVEFormatChunk.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioFormatInfo.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

UInt32 sHost32(const UInt8* bytes, UInt32 offset)
{
    UInt32 value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

UInt64 sHost64(const UInt8* bytes, UInt32 offset)
{
    UInt64 value;
    std::memcpy(&value, bytes + offset, 8);
    return value;
}

UInt16 sHost16(const UInt8* bytes, UInt32 offset)
{
    UInt16 value;
    std::memcpy(&value, bytes + offset, 2);
    return value;
}

UInt32 sBE32(const UInt8* bytes, UInt32 offset)
{
    return (UInt32(bytes[offset]) << 24) | (UInt32(bytes[offset + 1]) << 16) |
           (UInt32(bytes[offset + 2]) << 8) | bytes[offset + 3];
}

CAtom* sChild(CAtom* container, UInt32 type)
{
    if ((container == nullptr) || !container->isContainer())
        return nullptr;
    return static_cast<CAtomContainer*>(container)->getAtomOfType(type);
}

// The contents of a versioned atom in host order: the version byte is read unconverted, then the procedure
// of that version converts the rest. Null when the contents can't be read or are shorter than `minimum`
// for that version.
const UInt8* sVersionedData(CAtom& atom, AtomSwapProc version0, UInt32 minimum0, AtomSwapProc version1,
                            UInt32 minimum1, UInt8& version)
{
    const UInt8* bytes = atom.getData();
    if ((bytes == nullptr) || (atom.getContentsLength() < 1))
        return nullptr;
    version = bytes[0];
    if (version > 1)
        return bytes;
    atom.setSwapProc((version == 1) ? version1 : version0);
    bytes = atom.getData();
    if ((bytes == nullptr) || (atom.getContentsLength() < ((version == 1) ? minimum1 : minimum0)))
        return nullptr;
    return bytes;
}

// A table atom ('stts', 'stsc', 'stco', 'co64') converted, with its entry count; null unless all the
// entries the count promises are there.
const UInt8* sTable(CAtom* atom, AtomSwapProc swapProc, UInt32 entrySize, UInt32& count)
{
    if (atom == nullptr)
        return nullptr;
    atom->setSwapProc(swapProc);
    const UInt8* bytes = atom->getData();
    UInt32 length = atom->getContentsLength();
    if ((bytes == nullptr) || (length < 8))
        return nullptr;
    count = sHost32(bytes, 4);
    if (UInt64(count) * entrySize > length - 8)
        return nullptr;
    return bytes;
}

using STrack = SMP4ReadTrack;

// The channels the decoder delivers for the configuration, labelled by their speakers where the decoder
// names a layout of ours; 0 when it can't read the configuration. The configuration may hold more than its
// sample entry says (FFmpeg writes 2 there whatever the count), or name channels of no standard
// configuration (an AAC program configuration element, as for 4.0).
UInt16 sDecodedChannelMap(OSType formatID, const UInt8* cookie, UInt32 size)
{
    UInt32 channels = 0, mask = 0;
    if ((platform::getDecodedChannelLayout(formatID, cookie, size, channels, mask) != 0) || (channels == 0) ||
        (channels > 0xFF))
        return 0;
    UInt16 map = getWAVEChannelMapFromChannelMask(mask);
    // AAC's other layouts (hexagonal, 7.0, octagonal, …) by a layout of the same speakers: its codec gives
    // the channels in that layout's order.
    if ((map == 0) && (formatID == platform::kAudioFormatAACLowComplexity))
        map = getChannelMapOfAACSpeakers(mask);
    return (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(map) == channels) ? map : UInt16(channels);
}

struct SWalkOutputs
{
    CFileMediaInfo* mInfo = nullptr;
    // Reading: one entry per sound track the identification counts, in the same order.
    std::vector<std::unique_ptr<STrack>>* mTracks = nullptr;
};

struct STrackTables
{
    const UInt8* mStts = nullptr;
    UInt32 mSttsCount = 0;
    // The media timescale of 'mdhd', 0 when unknown.
    UInt32 mMediaTimescale = 0;
};

// Appends one packet per sample of the track; false, with none appended, when a table is missing or
// promises more than it holds. Where the chunks or sizes run out before the samples, the packets stop.
bool sAppendPackets(CAtom& stbl, const STrackTables& tables, UInt32 sampleRate, UInt64 fileSize,
                    TIArray<SAudioPacketLocationInfo>& packets)
{
    CAtom* stco = sChild(&stbl, 'stco');
    bool wide = (stco == nullptr);
    CAtom* chunkAtom = wide ? sChild(&stbl, 'co64') : stco;
    CAtom* stscAtom = sChild(&stbl, 'stsc');
    CAtom* stszAtom = sChild(&stbl, 'stsz');
    UInt32 chunkCount = 0, stscCount = 0;
    const UInt8* chunks = sTable(chunkAtom, wide ? mp4swap::co64 : mp4swap::stco, wide ? 8 : 4, chunkCount);
    const UInt8* stsc = sTable(stscAtom, mp4swap::stsc, 12, stscCount);
    if ((chunks == nullptr) || (stsc == nullptr) || (stszAtom == nullptr) || (chunkCount == 0) ||
        (stscCount == 0))
        return false;
    stszAtom->setSwapProc(mp4swap::stsz);
    const UInt8* stsz = stszAtom->getData();
    if ((stsz == nullptr) || (stszAtom->getContentsLength() < 12))
        return false;
    UInt32 constantSize = sHost32(stsz, 4);
    UInt32 sizeCount = sHost32(stsz, 8);
    if ((constantSize == 0) && (UInt64(sizeCount) * 4 > stszAtom->getContentsLength() - 12))
        return false;
    // Every packet takes at least one byte of the file: a count beyond that is damage, not audio.
    UInt64 maxPackets = (constantSize != 0) ? fileSize / constantSize : sizeCount;

    auto chunkOffset = [&](UInt32 index) {
        return wide ? sHost64(chunks, 8 + 8 * index) : UInt64(sHost32(chunks, 8 + 4 * index));
    };
    UInt32 before = packets.getCount();
    UInt64 offset = chunkOffset(0);
    UInt32 samplesPerChunk = sHost32(stsc, 8 + 4);
    UInt32 entryIndex = 0, chunkIndex = 0, samplesInChunk = 0;
    UInt64 sample = 0;
    bool complete = true;
    for (UInt32 entry = 0; complete && (entry < tables.mSttsCount); entry++) {
        UInt32 count = sHost32(tables.mStts, 8 + 8 * entry);
        UInt64 frames =
            getMP4FramesOfDelta(sHost32(tables.mStts, 12 + 8 * entry), tables.mMediaTimescale, sampleRate);
        for (UInt32 n = 0; n < count; n++, sample++) {
            // Chunks that ran out, or samples the size table doesn't have: the rest would be read from the
            // wrong place.
            if ((chunkIndex >= chunkCount) || (sample >= maxPackets) || (frames > 0xFFFFFFFF)) {
                complete = false;
                break;
            }
            UInt32 size = (constantSize != 0) ? constantSize : sHost32(stsz, 12 + 4 * UInt32(sample));
            packets.add(new SAudioPacketLocationInfo{UInt32(frames), size, offset});
            samplesInChunk++;
            if (samplesInChunk < samplesPerChunk) {
                offset += size;
                continue;
            }
            chunkIndex++;
            if (chunkIndex < chunkCount) {
                offset = chunkOffset(chunkIndex);
                samplesInChunk = 0;
                if ((entryIndex + 1 < stscCount) &&
                    (sHost32(stsc, 8 + 12 * (entryIndex + 1)) == chunkIndex + 1)) {
                    entryIndex++;
                    samplesPerChunk = sHost32(stsc, 8 + 12 * entryIndex + 4);
                }
            }
        }
    }
    if (!complete) {
        // Keep what the tables describe up to the damage: those packets are where they say.
        logMessage(CString("MP4 Media File - sample tables end after ") +
                   CString(UInt32(packets.getCount() - before)) + CString(" packets"));
    }
    return true;
}

// Fills the track info of a sound track's first sample entry and appends its cookie. False when the entry
// isn't one the reader can describe.
bool sReadSampleEntry(CAtom& stsdAtom, const UInt8* stsd, UInt32 length, const SWalkOutputs& outputs,
                      CData* cookie, UInt64 fileSize, CAudioTrackMediaInfo*& track, UInt32& sampleRate,
                      UInt32& codecID)
{
    UInt32 format = sHost32(stsd, 12);
    UInt16 entryChannels = sHost16(stsd, 32);
    if ((format == 'alac') && (length >= 80) && (std::memcmp(stsd + 48, "alac", 4) == 0)) {
        UInt32 alacSize = sBE32(stsd, 44);
        // Header, version and flags, and the 24 bytes of the configuration; within the description.
        if ((alacSize < 36) || (alacSize > length - 44))
            return false;
        if (cookie != nullptr) {
            static const UInt8 kFormat[12] = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'};
            static const UInt8 kTerminator[8] = {0, 0, 0, 8, 0, 0, 0, 0};
            cookie->appendBytes(kFormat, sizeof(kFormat));
            cookie->appendBytes(stsd + 44, alacSize);
            cookie->appendBytes(kTerminator, sizeof(kTerminator));
        }
        sampleRate = sBE32(stsd, 76);
        codecID = 'alac';
        if (outputs.mInfo != nullptr) {
            track = outputs.mInfo->addAudioTrackMediaInfo();
            track->setCodecTypeID('alac');
            track->setBits(stsd[61]);
            track->setSampleRate(Float32(sampleRate));
            UInt16 map = sDecodedChannelMap(platform::kAudioFormatAppleLossless, stsd + 44, alacSize);
            track->setChannelMap((map != 0) ? map : entryChannels);
        }
        (void)fileSize;
        return true;
    }
    if ((format == 'mp4a') && (length >= 56)) {
        UInt32 esdsSize = sBE32(stsd, 44);
        if (esdsSize < 12) {
            logMessage(CString("MP4 Media File - esdsAtomHeader->mSize: ") + CString(esdsSize) +
                       CString(", sizeof(SMP4esdsAtomHeader: ") + CString(UInt32(12)));
            return false;
        }
        if ((length < 60) || (esdsSize > length - 44))
            return false;
        const UInt8* descriptor = stsd + 56;
        UInt32 descriptorLength = esdsSize - 12;
        if (cookie != nullptr)
            cookie->appendBytes(descriptor, descriptorLength);
        SMP4AudioDescription description;
        if (!parseMP4ESDescriptor(descriptor, descriptorLength, description))
            return false;
        sampleRate = description.mSampleRate;
        codecID = description.mCodecID;
        if (outputs.mInfo != nullptr) {
            track = outputs.mInfo->addAudioTrackMediaInfo();
            track->setCodecTypeID(description.mCodecID);
            track->setBits(stsd[34]);
            track->setSampleRate(Float32(sampleRate));
            UInt16 map =
                sDecodedChannelMap((description.mCodecID == 'aacl') ? platform::kAudioFormatAACLowDelay
                                                                    : platform::kAudioFormatAACLowComplexity,
                                   descriptor, descriptorLength);
            if (map == 0)
                map = getMP4ChannelMapForConfiguration(description.mChannelConfiguration);
            track->setChannelMap((map != 0) ? map : entryChannels);
            track->setBitRate((description.mAverageBitRate != 0) ? description.mAverageBitRate
                                                                 : description.mMaxBitRate);
        }
        return true;
    }
    (void)stsdAtom;
    return false;
}

struct SMovie
{
    UInt32 mTimescale = 0;
    Float32 mSeconds = 0;
};

// A sound track as the walk found it, for the fragments that may follow the movie and the priming and
// padding the file states.
struct SFoundTrack
{
    SMP4FragmentTrack mFragments;
    // The identification's track info; none when reading.
    CAudioTrackMediaInfo* mTrack = nullptr;
    // The reader's track; none when identifying.
    STrack* mReading = nullptr;
    // The sample entry's format, and the codec of its description ('mp4a' entries hold 'aacl' too).
    UInt32 mCodecID = 0;
    UInt32 mDescribedCodecID = 0;
    // The description's cookie, for a decoder of the first packet.
    CData mCookie;
    UInt64 mTableFrames = 0;
    std::optional<SMP4Edit> mEdit;
    // The movie's samples, the frames of the first and the last, and where the first lies (size 0 when its
    // tables don't tell).
    UInt64 mTableSamples = 0;
    UInt64 mFirstFrames = 0;
    UInt64 mLastFrames = 0;
    UInt64 mFirstOffset = 0;
    UInt32 mFirstSize = 0;
    // The movie's samples by their stated durations, in order.
    std::vector<SMP4DurationRun> mRuns;
};

// Where the first sample of the tables lies; false when the tables don't say.
bool sFirstSample(CAtom& stbl, UInt64& offset, UInt32& size)
{
    CAtom* stco = sChild(&stbl, 'stco');
    bool wide = (stco == nullptr);
    UInt32 chunkCount = 0;
    const UInt8* chunks = sTable(wide ? sChild(&stbl, 'co64') : stco, wide ? mp4swap::co64 : mp4swap::stco,
                                 wide ? 8 : 4, chunkCount);
    CAtom* stsz = sChild(&stbl, 'stsz');
    if ((chunks == nullptr) || (chunkCount == 0) || (stsz == nullptr))
        return false;
    stsz->setSwapProc(mp4swap::stsz);
    const UInt8* sizes = stsz->getData();
    UInt32 length = stsz->getContentsLength();
    if ((sizes == nullptr) || (length < 12))
        return false;
    size = sHost32(sizes, 4);
    if (size == 0) {
        if ((length < 16) || (sHost32(sizes, 8) == 0))
            return false;
        size = sHost32(sizes, 12);
    }
    offset = wide ? sHost64(chunks, 8) : sHost32(chunks, 8);
    return size != 0;
}

void sReadTrack(CAtom& trak, const SMovie& movie, const SWalkOutputs& outputs, UInt64 fileSize,
                std::vector<SFoundTrack>& found)
{
    CAtom* tkhd = sChild(&trak, 'tkhd');
    CAtom* mdia = sChild(&trak, 'mdia');
    CAtom* hdlr = sChild(mdia, 'hdlr');
    CAtom* minf = sChild(mdia, 'minf');
    CAtom* stbl = sChild(minf, 'stbl');
    CAtom* sttsAtom = sChild(stbl, 'stts');
    CAtom* stsdAtom = sChild(stbl, 'stsd');
    if ((tkhd == nullptr) || (hdlr == nullptr) || (sttsAtom == nullptr) || (stsdAtom == nullptr))
        return;

    UInt8 version = 0;
    const UInt8* header =
        sVersionedData(*tkhd, mp4swap::tkhdVersion0, 84, mp4swap::tkhdVersion1, 96, version);
    if (header == nullptr)
        return;
    Float32 trackSeconds = 0;
    UInt32 trackID = (version <= 1) ? sHost32(header, (version == 1) ? 20 : 12) : 0;
    if ((version <= 1) && (movie.mTimescale != 0)) {
        UInt64 duration = (version == 1) ? sHost64(header, 28) : sHost32(header, 20);
        trackSeconds = Float32(duration) / Float32(movie.mTimescale);
    }

    hdlr->setSwapProc(mp4swap::hdlr);
    const UInt8* handler = hdlr->getData();
    if ((handler == nullptr) || (hdlr->getContentsLength() < 24) || (sHost32(handler, 8) != 'soun'))
        return;
    stsdAtom->setSwapProc(mp4swap::stsd);
    const UInt8* stsd = stsdAtom->getData();
    UInt32 stsdLength = stsdAtom->getContentsLength();
    if ((stsd == nullptr) || (stsdLength < 44))
        return;
    // The first entry must lie within the description.
    UInt32 entrySize = sHost32(stsd, 8);
    if ((sHost32(stsd, 4) == 0) || (entrySize < 36) || (entrySize > stsdLength - 8))
        return;
    STrackTables tables;
    tables.mStts = sTable(sttsAtom, mp4swap::stts, 8, tables.mSttsCount);
    if (tables.mStts == nullptr)
        return;
    // Read raw: only the timescale is wanted, at its place for either version.
    if (CAtom* mdhd = sChild(mdia, 'mdhd')) {
        const UInt8* bytes = mdhd->getData();
        UInt32 length = mdhd->getContentsLength();
        if ((bytes != nullptr) && (length >= 24) && (bytes[0] == 0))
            tables.mMediaTimescale = sBE32(bytes, 12);
        else if ((bytes != nullptr) && (length >= 32) && (bytes[0] == 1))
            tables.mMediaTimescale = sBE32(bytes, 20);
    }

    CAudioTrackMediaInfo* track = nullptr;
    UInt32 sampleRate = 0, codecID = 0;
    CData cookie;
    if (!sReadSampleEntry(*stsdAtom, stsd, entrySize + 8, outputs, &cookie, fileSize, track, sampleRate,
                          codecID))
        return;
    auto reading = (outputs.mTracks != nullptr) ? std::make_unique<STrack>() : nullptr;
    if (reading)
        reading->mMagicCookie = cookie;

    SFoundTrack& entry = found.emplace_back();
    entry.mFragments.mTrackID = trackID;
    entry.mFragments.mSampleRate = sampleRate;
    entry.mFragments.mMediaTimescale = tables.mMediaTimescale;
    entry.mTrack = track;
    entry.mCodecID = sHost32(stsd, 12);
    entry.mDescribedCodecID = codecID;
    entry.mCookie = cookie;
    entry.mEdit = readMP4Edit(sChild(&trak, 'edts'));
    if (reading) {
        // Incomplete tables: no packets for this track (its decoder then ends at once).
        (void)sAppendPackets(*stbl, tables, sampleRate, fileSize, reading->mPacketTable);
        entry.mFragments.mPackets = &reading->mPacketTable;
        entry.mReading = reading.get();
        outputs.mTracks->push_back(std::move(reading));
    }

    UInt64 totalSamples = 0;
    for (UInt32 stts = 0; stts < tables.mSttsCount; stts++) {
        UInt32 count = sHost32(tables.mStts, 8 + 8 * stts);
        UInt64 frames =
            getMP4FramesOfDelta(sHost32(tables.mStts, 12 + 8 * stts), tables.mMediaTimescale, sampleRate);
        totalSamples += UInt64(count) * frames;
        if (count == 0)
            continue;
        addMP4DurationRun(entry.mRuns, count, frames);
        if (entry.mTableSamples == 0)
            entry.mFirstFrames = frames;
        entry.mLastFrames = frames;
        entry.mTableSamples += count;
    }
    entry.mTableFrames = totalSamples;
    if ((entry.mTableSamples > 0) && !sFirstSample(*stbl, entry.mFirstOffset, entry.mFirstSize))
        entry.mFirstSize = 0;
    if (track == nullptr)
        return;
    CTimeInfo& duration = track->getDuration();
    if ((totalSamples != 0) && (sampleRate != 0))
        duration = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(totalSamples), Float32(sampleRate));
    else
        duration = CTimeInfo((trackSeconds > 0) ? trackSeconds : movie.mSeconds);
    if (sampleRate != 0)
        duration.setSampleRate(Float32(sampleRate));
    if (track->getCodecTypeID() == 'alac') {
        // A tiny duration (a damaged or crafted table) gives a rate past any integer: it is clamped, never
        // converted out of range.
        Float64 seconds = duration.getSecondCount();
        if (seconds > 0)
            track->setBitRate(UInt32(
                std::min(Float64(fileSize) * 8.0 / seconds, Float64(std::numeric_limits<UInt32>::max()))));
    }
}

void sDeclareContainers(SAtomList& list, bool withMetadata)
{
    for (UInt32 type : {'moov', 'trak', 'mdia', 'minf', 'dinf'})
        addContainerInfo(list, '****', type, 0);
    addContainerInfo(list, 'dinf', 'dref', 8);
    addContainerInfo(list, '****', 'stbl', 0);
    addContainerInfo(list, 'trak', 'edts', 0);
    declareMP4FragmentContainers(list);
    // Reading too: the 'iTunSMPB' item ('----') says where the audio lies.
    addContainerInfo(list, '****', 'udta', 0);
    addContainerInfo(list, '****', 'meta', 4);
    addContainerInfo(list, '****', 'ilst', 0);
    if (!withMetadata) {
        addContainerInfo(list, 'ilst', '----', 0);
        return;
    }
    for (UInt32 index = 0; index < kMP4MetadataItemAtomTypeCount; index++)
        addContainerInfo(list, 'ilst', kMP4MetadataItemAtomTypes[index], 0);
}

// The frames the decoder makes of an AAC track's first packet as the stream begins, at the track's rate.
// Not always the tables': it makes none of a packet without a channel element (some encoders begin a
// stream so, where others put a packet of priming), nor of the first packet of libfaac's streams, which
// it takes for priming. None where the packet can't be read or decoded: the tables then stand, and the
// decode says what is wrong with the packet.
std::optional<UInt64> sFirstPacketDecodedFrames(CFileX& file, const SFoundTrack& entry, UInt64 offset,
                                                UInt32 size)
{
    // Far above the largest AAC packet (6,144 bits a channel): a larger one is damage.
    constexpr UInt32 kLongest = 1 << 20;
    UInt32 sampleRate = entry.mFragments.mSampleRate;
    if ((size == 0) || (size > kLongest) || (offset > UInt64(std::numeric_limits<SInt64>::max())) ||
        entry.mCookie.isEmpty() || (sampleRate == 0))
        return std::nullopt;
    std::vector<UInt8> bytes(size);
    if ((file.setPos(0, SInt64(offset)) != kNoError) || (file.readData(bytes.data(), size) != kNoError))
        return std::nullopt;
    OSType format = (entry.mDescribedCodecID == 'aacl') ? platform::kAudioFormatAACLowDelay
                                                        : platform::kAudioFormatAACLowComplexity;
    UInt32 frames = 0;
    Float64 decodedRate = 0;
    if ((platform::getFirstPacketDecodedFrames(format, entry.mCookie.getBytePtr(), entry.mCookie.getLength(),
                                               bytes.data(), size, frames, decodedRate) != 0) ||
        !(decodedRate > 0))
        return std::nullopt;
    // A stream whose configuration doesn't name its band replication decodes at twice the track's rate.
    return UInt64(std::llround(Float64(frames) * sampleRate / decodedRate));
}

// The frames every packet of an AAC track decodes to at the track's rate, from the configuration of its
// cookie; 0 when it can't be read.
UInt64 sAACPacketFrames(const CData& cookie)
{
    std::vector<UInt8> configuration;
    platform::SAACConfiguration parsed;
    if (cookie.isEmpty() ||
        !platform::findAudioSpecificConfig(static_cast<const UInt8*>(cookie.getBytePtr()), cookie.getLength(),
                                           configuration) ||
        !platform::parseAudioSpecificConfig(configuration.data(), configuration.size(), parsed))
        return 0;
    return parsed.mFramesPerPacket;
}

// Each sound track's frames, fragments included, less what its edit list or the file's 'iTunSMPB' item
// says is priming and padding: the decoder's trim, and the track's duration. Both count the frames the
// decoder makes, which are not always the tables': an AAC decoder may make fewer of the first packet than
// they count (sFirstPacketDecodedFrames), makes a whole packet of one stated shorter before the last
// (CMP4ShortPackets), and decodes the last packet whole where nothing says where the audio ends.
void sApplyTrims(CFileX& file, std::vector<SFoundTrack>& found,
                 const std::vector<SMP4FragmentTrack>& fragments,
                 const std::optional<SAudioStreamTrim>& iTunSMPB, UInt32 movieTimescale, UInt64 fileSize)
{
    for (size_t index = 0; index < found.size(); index++) {
        SFoundTrack& entry = found[index];
        const SMP4FragmentTrack& fragment = fragments[index];
        UInt32 sampleRate = entry.mFragments.mSampleRate;
        UInt64 decoded = entry.mTableFrames + fragment.mFrames;
        bool inTables = (entry.mTableSamples > 0);
        UInt64 firstFrames = inTables ? entry.mFirstFrames : fragment.mFirstFrames;
        UInt64 firstOffset = inTables ? entry.mFirstOffset : fragment.mFirstOffset;
        UInt64 lastFrames = (fragment.mSamples > 0) ? fragment.mLastFrames : entry.mLastFrames;
        // The item is iTunes' word on its AAC: other codecs have no priming.
        bool aac = (entry.mCodecID == 'mp4a');

        // What the decoder makes of the first packet is what the packet takes in the table, the length
        // and every seek.
        UInt64 skipped = 0;
        std::optional<UInt64> first;
        if (aac && (entry.mTableSamples + fragment.mSamples > 0) && (firstFrames <= decoded)) {
            first = sFirstPacketDecodedFrames(file, entry, firstOffset,
                                              inTables ? entry.mFirstSize : fragment.mFirstSize);
            if (first && (*first < firstFrames)) {
                skipped = firstFrames - *first;
                TIArray<SAudioPacketLocationInfo>* packets =
                    (entry.mReading != nullptr) ? &entry.mReading->mPacketTable : nullptr;
                if ((packets != nullptr) && (packets->getCount() > 0) &&
                    ((*packets)[0].mByteOffset == firstOffset))
                    (*packets)[0].mFramesPerPacket = UInt32(*first);
            }
        }
        // The packets before the last take the frames they decode to where the tables state fewer; the
        // first as its decode says, where there is one that doesn't make more of it.
        UInt64 packetFrames = aac ? sAACPacketFrames(entry.mCookie) : 0;
        CMP4ShortPackets shortPackets;
        if (packetFrames != 0) {
            std::vector<SMP4DurationRun> runs = entry.mRuns;
            for (const SMP4DurationRun& run : fragment.mRuns)
                addMP4DurationRun(runs, run.mCount, run.mFrames);
            shortPackets = CMP4ShortPackets(runs, packetFrames, first && (*first <= firstFrames));
            if (entry.mReading != nullptr)
                shortPackets.lengthen(entry.mReading->mPacketTable);
        }
        // The tables' frames as the decoder makes them.
        UInt64 made = decoded - skipped + shortPackets.getAddedFrames();

        // An edit list in the movie of a fragmented file describes the movie's samples: its start skips the
        // priming, but its end, written before the fragments were, does not cut the audio they add.
        std::optional<SMP4Edit> edit = entry.mEdit;
        if (edit && (fragment.mFrames > 0))
            edit->mDuration = 0;
        SAudioStreamTrim trim = getMP4Trim(edit, aac ? iTunSMPB : std::nullopt, made, skipped, shortPackets,
                                           sampleRate, entry.mFragments.mMediaTimescale, movieTimescale);
        UInt64 wholePacket = (packetFrames != 0) ? packetFrames : firstFrames;
        if (aac && (trim.mFrameCount == SAudioStreamTrim::kToTheEnd) && (lastFrames < wholePacket) &&
            (entry.mTableSamples + fragment.mSamples > ((skipped > 0) ? 2u : 1u)))
            made += wholePacket - lastFrames;

        if (entry.mReading != nullptr)
            entry.mReading->mTrim = trim;
        CAudioTrackMediaInfo* track = entry.mTrack;
        if ((track == nullptr) || (sampleRate == 0) ||
            ((decoded == entry.mTableFrames) && (made == decoded) && !trim.trims()))
            continue;
        track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(getMP4TrimmedFrames(trim, made)),
                                         Float32(sampleRate));
        Float32 seconds = track->getDuration().getSecondCount();
        if ((track->getCodecTypeID() == 'alac') && (seconds > 0))
            track->setBitRate(UInt32(std::min(Float64(fileSize) * 8.0 / Float64(seconds),
                                              Float64(std::numeric_limits<UInt32>::max()))));
    }
}

ResultCode sWalk(CFileX& file, const SWalkOutputs& outputs)
{
    SAtomList* list = createAtomList();
    sDeclareContainers(*list, outputs.mInfo != nullptr);
    ResultCode result = kMediaFileUnknownTypeError;
    ResultCode readResult = readAtoms(*list, file, kAtomByteOrderBigEndian);
    CAtom* moov = getAtomOfType(*list, 'moov');
    if ((readResult != kNoError) || (getNumAtoms(*list) == 0) ||
        (getAtomAtIndex(*list, 0)->getType() != 'ftyp') || (moov == nullptr) || !moov->isContainer()) {
        destroyAtomList(list);
        return result;
    }

    UInt64 fileSize = file.getSize();
    SMovie movie;
    std::vector<SFoundTrack> found;
    std::optional<SAudioStreamTrim> iTunSMPB;
    auto& movieAtom = static_cast<CAtomContainer&>(*moov);
    for (UInt32 index = 0; index < movieAtom.getNumAtoms(); index++) {
        CAtom& child = *movieAtom.getAtomAtIndex(index);
        switch (child.getType()) {
        case 'mvhd': {
            UInt8 version = 0;
            const UInt8* bytes =
                sVersionedData(child, mp4swap::mvhdVersion0, 100, mp4swap::mvhdVersion1, 112, version);
            if ((bytes == nullptr) || (version > 1))
                break;
            movie.mTimescale = sHost32(bytes, (version == 1) ? 20 : 12);
            UInt64 duration = (version == 1) ? sHost64(bytes, 24) : sHost32(bytes, 16);
            movie.mSeconds = (movie.mTimescale != 0) ? Float32(duration) / Float32(movie.mTimescale) : 0;
            break;
        }
        case 'trak':
            sReadTrack(child, movie, outputs, fileSize, found);
            break;
        case 'udta': {
            CAtom* ilst = sChild(sChild(&child, 'meta'), 'ilst');
            if ((ilst == nullptr) || !ilst->isContainer())
                break;
            if (outputs.mInfo != nullptr)
                readMP4Metadata(static_cast<CAtomContainer&>(*ilst), *outputs.mInfo);
            if (!iTunSMPB)
                iTunSMPB = readMP4ITunSMPB(static_cast<CAtomContainer*>(ilst));
            break;
        }
        default:
            break;
        }
    }

    // A fragmented file: the movie's tables hold few samples or none, the fragments after it the rest.
    std::vector<SMP4FragmentTrack> fragments;
    for (const SFoundTrack& entry : found)
        fragments.push_back(entry.mFragments);
    if (getAtomOfType(*list, 'moof') != nullptr)
        (void)readMP4Fragments(*list, movieAtom.getAtomOfType('mvex'), fileSize, fragments);
    sApplyTrims(file, found, fragments, iTunSMPB, movie.mTimescale, fileSize);

    if (outputs.mInfo == nullptr) {
        result = kNoError;
    } else {
        outputs.mInfo->setFileTypeID(kMP4FileType);
        if (outputs.mInfo->getNumAudioTrackMediaInfos() > 0)
            result = kNoError;
    }
    destroyAtomList(list);
    return result;
}

} // namespace

CMP4MediaFile::CMP4MediaFile(const CFileX& file, const CFileMediaInfo& info)
    : CMediaFile(file, info), mInternals(std::make_unique<SInternals>())
{
    mInternals->mOwner = this;
}

CMP4MediaFile::~CMP4MediaFile() = default;

const TIArray<SAudioPacketLocationInfo>* CMP4MediaFile::getPacketTable(UInt32 track) const
{
    return (track < mInternals->mTracks.size()) ? &mInternals->mTracks[track]->mPacketTable : nullptr;
}

const CData& CMP4MediaFile::getMagicCookie(UInt32 track) const
{
    static const CData kNone;
    return (track < mInternals->mTracks.size()) ? mInternals->mTracks[track]->mMagicCookie : kNone;
}

ResultCode CMP4MediaFile::prepareForRead()
{
    if (AssertFailIf(mWriting))
        return kParamError;
    mInternals->mTracks.clear();
    SWalkOutputs outputs;
    outputs.mTracks = &mInternals->mTracks;
    ResultCode result = sWalk(*this, outputs);
    if (result != kNoError)
        return result;
    for (const auto& track : mInternals->mTracks)
        track->mOwner = this;
    return CMediaFile::prepareForRead();
}

ResultCode CMP4MediaFile::prepareForRead(UInt32 track, CAudioCodec* codec)
{
    // The file changed since it was identified: it no longer has the track.
    if (track >= mInternals->mTracks.size())
        return kMediaFileCouldNotReadAudioTrackError;
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetMagicCookie = [](void* context) { return static_cast<STrack*>(context)->mMagicCookie; };
    callbacks.mGetPacketLocations = [](void* context) -> const TIArray<SAudioPacketLocationInfo>* {
        return &static_cast<STrack*>(context)->mPacketTable;
    };
    callbacks.mGetTrim = [](void* context) { return static_cast<STrack*>(context)->mTrim; };
    callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) {
        return static_cast<STrack*>(context)->mOwner->setPos(UInt32(whence), offset);
    };
    // Exactly the buffer's capacity: the codec sizes it to the packet it wants.
    callbacks.mReadData = [](void* context, CAudioData* data) {
        ResultCode result =
            static_cast<STrack*>(context)->mOwner->readData(data->getBytes(), data->getCapacity());
        if (result == kNoError)
            data->setUsedByteCount(data->getCapacity());
        return result;
    };
    callbacks.mContext = mInternals->mTracks[track].get();
    codec->setReadCallbacks(callbacks);
    return kNoError;
}

bool CMP4MediaFile::identify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata*)
{
    bool wasOpen = file->isOpen();
    SWalkOutputs outputs;
    outputs.mInfo = info;
    bool identified = (sWalk(*file, outputs) == kNoError);
    // The walk opened the file for itself: the reader opens its own.
    if (!wasOpen && file->isOpen())
        (void)file->close();
    return identified;
}

CMediaFile* CMP4MediaFile::createReader(CFileX* file, CFileMediaInfo* info)
{
    return new CMP4MediaFile(*file, *info);
}
