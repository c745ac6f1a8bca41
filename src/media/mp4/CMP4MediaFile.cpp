#include "media/mp4/CMP4MediaFile.h"

#include "media/codecs/AACChannelLayouts.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4AtomSwapping.h"
#include "media/mp4/MP4ESDescriptor.h"
#include "media/mp4/MP4Fragments.h"
#include "media/mp4/MP4GaplessInfo.h"
#include "media/mp4/MP4HostBytes.h"
#include "media/mp4/MP4MediaFileInternals.h"
#include "media/mp4/MP4MetadataReading.h"
#include "media/mp4/MP4PacketTable.h"
#include "media/wave/WAVEFormatChunk.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioFormatInfo.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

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

// Fills the track info of a sound track's first sample entry and appends its cookie. False when the entry
// isn't one the reader can describe.
bool sReadSampleEntry(CAtom& stsdAtom, const UInt8* stsd, UInt32 length, const SWalkOutputs& outputs,
                      CData* cookie, UInt64 fileSize, CAudioTrackMediaInfo*& track, UInt32& sampleRate,
                      UInt32& codecID)
{
    UInt32 format = readHost32(stsd, 12);
    UInt16 entryChannels = readHost16(stsd, 32);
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
    // The description's cookie, for a decoder of the packets the walk probes.
    CData mCookie;
    // The movie's sample tables, where the packets the walk probes are found.
    CAtom* mSampleTables = nullptr;
    UInt64 mTableFrames = 0;
    std::optional<SMP4Edit> mEdit;
    // The movie's samples, the frames of the first, and where it lies (size 0 when its
    // tables don't tell).
    UInt64 mTableSamples = 0;
    UInt64 mFirstFrames = 0;
    UInt64 mFirstOffset = 0;
    UInt32 mFirstSize = 0;
    // The movie's samples by their stated durations, in order, as many as the sample sizes list.
    std::vector<SMP4DurationRun> mRuns;
};

// Where the first sample of the tables lies; false when the tables don't say.
bool sFirstSample(CAtom& stbl, UInt64& offset, UInt32& size)
{
    CAtom* stco = sChild(&stbl, 'stco');
    bool wide = (stco == nullptr);
    UInt32 chunkCount = 0;
    const UInt8* chunks = getMP4Table(wide ? sChild(&stbl, 'co64') : stco,
                                      wide ? mp4swap::co64 : mp4swap::stco, wide ? 8 : 4, chunkCount);
    CAtom* stsz = sChild(&stbl, 'stsz');
    if ((chunks == nullptr) || (chunkCount == 0) || (stsz == nullptr))
        return false;
    stsz->setSwapProc(mp4swap::stsz);
    const UInt8* sizes = stsz->getData();
    UInt32 length = stsz->getContentsLength();
    if ((sizes == nullptr) || (length < 12))
        return false;
    size = readHost32(sizes, 4);
    if (size == 0) {
        if ((length < 16) || (readHost32(sizes, 8) == 0))
            return false;
        size = readHost32(sizes, 12);
    }
    offset = wide ? readHost64(chunks, 8) : readHost32(chunks, 8);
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
    UInt32 trackID = (version <= 1) ? readHost32(header, (version == 1) ? 20 : 12) : 0;
    if ((version <= 1) && (movie.mTimescale != 0)) {
        UInt64 duration = (version == 1) ? readHost64(header, 28) : readHost32(header, 20);
        trackSeconds = Float32(duration) / Float32(movie.mTimescale);
    }

    hdlr->setSwapProc(mp4swap::hdlr);
    const UInt8* handler = hdlr->getData();
    if ((handler == nullptr) || (hdlr->getContentsLength() < 24) || (readHost32(handler, 8) != 'soun'))
        return;
    stsdAtom->setSwapProc(mp4swap::stsd);
    const UInt8* stsd = stsdAtom->getData();
    UInt32 stsdLength = stsdAtom->getContentsLength();
    if ((stsd == nullptr) || (stsdLength < 44))
        return;
    // The first entry must lie within the description.
    UInt32 entrySize = readHost32(stsd, 8);
    if ((readHost32(stsd, 4) == 0) || (entrySize < 36) || (entrySize > stsdLength - 8))
        return;
    UInt32 sttsCount = 0;
    const UInt8* stts = getMP4Table(sttsAtom, mp4swap::stts, 8, sttsCount);
    if (stts == nullptr)
        return;
    UInt32 mediaTimescale = 0;
    // Read raw: only the timescale is wanted, at its place for either version.
    if (CAtom* mdhd = sChild(mdia, 'mdhd')) {
        const UInt8* bytes = mdhd->getData();
        UInt32 length = mdhd->getContentsLength();
        if ((bytes != nullptr) && (length >= 24) && (bytes[0] == 0))
            mediaTimescale = sBE32(bytes, 12);
        else if ((bytes != nullptr) && (length >= 32) && (bytes[0] == 1))
            mediaTimescale = sBE32(bytes, 20);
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
    entry.mFragments.mMediaTimescale = mediaTimescale;
    entry.mTrack = track;
    entry.mCodecID = readHost32(stsd, 12);
    entry.mDescribedCodecID = codecID;
    entry.mCookie = cookie;
    entry.mEdit = readMP4Edit(sChild(&trak, 'edts'));
    entry.mSampleTables = stbl;
    // A time-to-sample table that claims more packets than the sample sizes list is held to those: there
    // are no others.
    entry.mRuns = readMP4DurationRuns(stts, sttsCount, mediaTimescale, sampleRate);
    if (std::optional<UInt64> listed = getMP4ListedPacketCount(*stbl, fileSize))
        limitMP4DurationRuns(entry.mRuns, *listed);
    if (reading) {
        // Incomplete tables: no packets for this track (its decoder then ends at once), or those up to the
        // damage. The runs are held to them, so that the fragments' packets after them keep their index.
        (void)appendMP4Packets(*stbl, entry.mRuns, fileSize, reading->mPacketTable);
        entry.mFragments.mPackets = &reading->mPacketTable;
        entry.mReading = reading.get();
        outputs.mTracks->push_back(std::move(reading));
    }

    for (const SMP4DurationRun& run : entry.mRuns)
        entry.mTableSamples += run.mCount;
    entry.mTableFrames = getMP4StatedFrames(entry.mRuns);
    UInt64 totalSamples = entry.mTableFrames;
    if (!entry.mRuns.empty())
        entry.mFirstFrames = entry.mRuns.front().mFrames;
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

// The most packets of a track that the walk probes besides the first: a few joins' worth, so that a table
// whose every duration strays (timestamps of a coarse clock) keeps identification cheap.
constexpr size_t kMostAACProbes = 24;
constexpr size_t kMostAppleLosslessProbes = 64;

// How the track's decoder counts its packets; every packet as stated where the cookie can't be read.
SMP4PacketRule sPacketRule(const SFoundTrack& entry)
{
    SMP4PacketRule rule;
    const auto* cookie = static_cast<const UInt8*>(entry.mCookie.getBytePtr());
    size_t size = entry.mCookie.getLength();
    if (entry.mCookie.isEmpty())
        return rule;
    if (entry.mCodecID == 'mp4a') {
        std::vector<UInt8> configuration;
        platform::SAACConfiguration parsed;
        if (!platform::findAudioSpecificConfig(cookie, size, configuration) ||
            !platform::parseAudioSpecificConfig(configuration.data(), configuration.size(), parsed))
            return rule;
        rule.mUsualFrames = parsed.mFramesPerPacket;
        rule.mWhole = true;
        // Timestamps that passed through MPEG-TS's 90 kHz clock come back a frame or two astray (more at
        // rates above the clock's); a join's packets stray further.
        rule.mTolerance = (UInt64(entry.mFragments.mSampleRate) + 89999) / 90000 + 1;
        // The first packet is decoded anyway, and the last one's stated duration ends the audio.
        rule.mProbeFirst = false;
        rule.mProbeLast = false;
    } else if (entry.mCodecID == 'alac') {
        std::vector<UInt8> atom;
        platform::SAppleLosslessConfiguration parsed;
        if (platform::findAppleLosslessAtom(cookie, size, atom, parsed))
            rule.mUsualFrames = parsed.mFrameLength;
    }
    return rule;
}

// Finds the packets of the indices (in order) among a track's fragments; fewer where they end before them.
using SFragmentLocator =
    std::function<std::vector<SMP4PacketLocation>(size_t track, const std::vector<UInt64>& indices)>;

// What the decoder makes of the packets of the indices (in order), as far as they can be found and read:
// in the reader's packet table, which holds them all, or else in the movie's tables and the fragments.
// The rule is the track's (sPacketRule), which the caller has made already; the runs are the track's
// packets by their stated durations.
std::vector<CMP4PacketDurations::SProbe>
sProbePackets(CFileX& file, const SFoundTrack& entry, const SMP4PacketRule& rule, size_t track,
              const std::vector<SMP4DurationRun>& runs, const std::vector<UInt64>& indices,
              const SFragmentLocator& locateInFragments, UInt64 fileSize)
{
    std::vector<std::pair<UInt64, SMP4PacketLocation>> located;
    if (entry.mReading != nullptr) {
        const TIArray<SAudioPacketLocationInfo>& table = entry.mReading->mPacketTable;
        for (UInt64 index : indices)
            if (index < table.getCount())
                located.emplace_back(index, SMP4PacketLocation{table[UInt32(index)].mByteOffset,
                                                               table[UInt32(index)].mBytesPerPacket});
    } else {
        auto split = std::lower_bound(indices.begin(), indices.end(), entry.mTableSamples);
        std::vector<UInt64> inMovie(indices.begin(), split), inFragments;
        for (auto index = split; index != indices.end(); index++)
            inFragments.push_back(*index - entry.mTableSamples);
        std::vector<SMP4PacketLocation> found;
        if ((entry.mSampleTables != nullptr) && !inMovie.empty())
            found = locateMP4Packets(*entry.mSampleTables, inMovie, fileSize);
        for (size_t n = 0; n < found.size(); n++)
            located.emplace_back(inMovie[n], found[n]);
        found =
            inFragments.empty() ? std::vector<SMP4PacketLocation>() : locateInFragments(track, inFragments);
        for (size_t n = 0; n < found.size(); n++)
            located.emplace_back(inFragments[n] + entry.mTableSamples, found[n]);
    }
    std::vector<UInt64> stated = getMP4StatedFramesOf(runs, indices);
    std::vector<CMP4PacketDurations::SProbe> probes;
    for (const auto& [index, location] : located) {
        UInt64 statedFrames =
            stated[size_t(std::lower_bound(indices.begin(), indices.end(), index) - indices.begin())];
        std::optional<UInt64> frames =
            (entry.mCodecID == 'alac')
                ? probeMP4AppleLosslessPacket(file, UInt32(rule.mUsualFrames), location, statedFrames)
                : probeMP4AACPacket(file, entry.mCookie, entry.mDescribedCodecID,
                                    entry.mFragments.mSampleRate, location, statedFrames);
        if (frames)
            probes.emplace_back(index, *frames);
    }
    return probes;
}

// Each sound track's frames, fragments included, less what its edit list or the file's 'iTunSMPB' item
// says is priming and padding: the decoder's trim, and the track's duration. Both count the frames the
// decoder makes, which are not always the tables': an AAC decoder may make fewer of the first packet than
// they count, makes its packets whole whatever they state and none of a packet without audio
// (CMP4PacketDurations), an Apple Lossless decoder the frames each packet's header says, and an AAC decoder
// decodes the last packet whole where nothing says where the audio ends.
void sApplyTrims(CFileX& file, std::vector<SFoundTrack>& found,
                 const std::vector<SMP4FragmentTrack>& fragments,
                 const std::optional<SAudioStreamTrim>& iTunSMPB, UInt32 movieTimescale, UInt64 fileSize,
                 const SFragmentLocator& locateInFragments)
{
    for (size_t index = 0; index < found.size(); index++) {
        SFoundTrack& entry = found[index];
        const SMP4FragmentTrack& fragment = fragments[index];
        UInt32 sampleRate = entry.mFragments.mSampleRate;
        // The movie's packets, then the fragments' (copied only where there are any).
        std::vector<SMP4DurationRun> withFragments;
        if (!fragment.mRuns.empty()) {
            withFragments = entry.mRuns;
            for (const SMP4DurationRun& run : fragment.mRuns)
                addMP4DurationRun(withFragments, run.mCount, run.mFrames);
        }
        const std::vector<SMP4DurationRun>& runs = fragment.mRuns.empty() ? entry.mRuns : withFragments;
        UInt64 stated = getMP4StatedFrames(runs);
        UInt64 packets = entry.mTableSamples + fragment.mSamples;
        bool inTables = (entry.mTableSamples > 0);
        UInt64 firstFrames = inTables ? entry.mFirstFrames : fragment.mFirstFrames;
        UInt64 firstOffset = inTables ? entry.mFirstOffset : fragment.mFirstOffset;
        // The item is iTunes' word on its AAC: other codecs have no priming.
        bool aac = (entry.mCodecID == 'mp4a');

        // What the decoder makes of the first packet is what the packet takes in the table, the length
        // and every seek.
        UInt64 skipped = 0;
        std::optional<UInt64> first;
        if (aac && (packets > 0) && (firstFrames <= stated)) {
            first = probeMP4AACPacket(
                file, entry.mCookie, entry.mDescribedCodecID, sampleRate,
                SMP4PacketLocation{firstOffset, inTables ? entry.mFirstSize : fragment.mFirstSize},
                firstFrames);
            if (first && (*first < firstFrames)) {
                skipped = firstFrames - *first;
                TIArray<SAudioPacketLocationInfo>* table =
                    (entry.mReading != nullptr) ? &entry.mReading->mPacketTable : nullptr;
                if ((table != nullptr) && (table->getCount() > 0) && ((*table)[0].mByteOffset == firstOffset))
                    (*table)[0].mFramesPerPacket = UInt32(*first);
            }
        }
        // The other packets as the decoder makes them, the few that stand apart probed; the first as its
        // decode says, where there is one that doesn't make more of it.
        SMP4PacketRule rule = sPacketRule(entry);
        std::vector<UInt64> probed = CMP4PacketDurations::getPacketsToProbe(
            runs, rule, aac ? kMostAACProbes : kMostAppleLosslessProbes);
        CMP4PacketDurations durations(
            runs, rule, !aac || (first && (*first <= firstFrames)),
            sProbePackets(file, entry, rule, index, runs, probed, locateInFragments, fileSize));
        if (entry.mReading != nullptr)
            durations.apply(entry.mReading->mPacketTable);
        // The tables' frames as the decoder makes them.
        UInt64 made = durations.getDecodedFrames() - skipped;

        // An edit list in the movie of a fragmented file describes the movie's samples: its start skips the
        // priming, but its end, written before the fragments were, does not cut the audio they add.
        std::optional<SMP4Edit> edit = entry.mEdit;
        if (edit && (fragment.mFrames > 0))
            edit->mDuration = 0;
        SAudioStreamTrim trim = getMP4Trim(edit, aac ? iTunSMPB : std::nullopt, durations, skipped,
                                           sampleRate, entry.mFragments.mMediaTimescale, movieTimescale);
        UInt64 wholePacket = rule.mWhole ? rule.mUsualFrames : firstFrames;
        UInt64 lastFrames = durations.getLastDecodedFrames();
        if (aac && (trim.mFrameCount == SAudioStreamTrim::kToTheEnd) && (lastFrames < wholePacket) &&
            (packets > ((skipped > 0) ? 2u : 1u)))
            made += wholePacket - lastFrames;

        if (entry.mReading != nullptr)
            entry.mReading->mTrim = trim;
        CAudioTrackMediaInfo* track = entry.mTrack;
        if ((track == nullptr) || (sampleRate == 0) ||
            ((stated == entry.mTableFrames) && (made == stated) && !trim.trims()))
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
            movie.mTimescale = readHost32(bytes, (version == 1) ? 20 : 12);
            UInt64 duration = (version == 1) ? readHost64(bytes, 24) : readHost32(bytes, 16);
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
    CAtom* mvex = movieAtom.getAtomOfType('mvex');
    if (getAtomOfType(*list, 'moof') != nullptr)
        (void)readMP4Fragments(*list, mvex, fileSize, fragments);
    // Identification keeps no packets: the few it probes among the fragments are found by reading them
    // again, the track's packets kept this time.
    auto locateInFragments = [&](size_t track, const std::vector<UInt64>& indices) {
        TIArray<SAudioPacketLocationInfo> table;
        std::vector<SMP4FragmentTrack> again;
        for (const SFoundTrack& entry : found) {
            again.push_back(entry.mFragments);
            again.back().mPackets = nullptr;
        }
        again[track].mPackets = &table;
        (void)readMP4Fragments(*list, mvex, fileSize, again);
        std::vector<SMP4PacketLocation> located;
        for (UInt64 index : indices) {
            if (index >= table.getCount())
                break;
            located.push_back(
                SMP4PacketLocation{table[UInt32(index)].mByteOffset, table[UInt32(index)].mBytesPerPacket});
        }
        return located;
    };
    sApplyTrims(file, found, fragments, iTunSMPB, movie.mTimescale, fileSize, locateInFragments);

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

namespace {

// The packets of the track that lie past the end of the file while a later one lies whole in it. A file cut
// short (a copy or download that stopped) lacks its last packets only; a packet past the end before one
// that is there is a loss of its own (a chunk offset or a size damaged), whatever the last one is.
void sFindLostPackets(STrack& track, UInt64 fileSize)
{
    track.mLostPackets.clear();
    bool wholeAfter = false;
    for (UInt32 index = track.mPacketTable.getCount(); index-- > 0;) {
        const SAudioPacketLocationInfo& packet = track.mPacketTable[index];
        if ((packet.mByteOffset <= fileSize) && (packet.mBytesPerPacket <= fileSize - packet.mByteOffset))
            wholeAfter = true;
        else if (wholeAfter)
            track.mLostPackets.emplace_back(packet.mByteOffset, packet.mBytesPerPacket);
    }
    std::sort(track.mLostPackets.begin(), track.mLostPackets.end());
}

// A packet that lies past the end of the file while later ones are in it (a chunk offset damaged): its audio
// is lost, and the read says so rather than end there, as if the audio after it were not there either.
ResultCode sPacketPastTheEnd(CMP4MediaFile& file, UInt64 offset, UInt32 size)
{
    LogErrorCode(kMediaFileCouldNotReadAudioTrackError,
                 CString("The packet of ") + CString(size) + CString(" bytes at byte ") + CString(offset) +
                     CString(" of ") + file.getName() + CString(" lies past its end: its audio is lost"));
    return kMediaFileCouldNotReadAudioTrackError;
}

} // namespace

SAudioStreamTrim CMP4MediaFile::getTrim(UInt32 track) const
{
    return (track < mInternals->mTracks.size()) ? mInternals->mTracks[track]->mTrim : SAudioStreamTrim();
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
    for (const auto& track : mInternals->mTracks) {
        track->mOwner = this;
        sFindLostPackets(*track, getSize());
    }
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
        STrack& track = *static_cast<STrack*>(context);
        const UInt64 at = track.mOwner->getPos();
        ResultCode result = track.mOwner->readData(data->getBytes(), data->getCapacity());
        if (result == kNoError)
            data->setUsedByteCount(data->getCapacity());
        else if ((result == kEndOfDataError) &&
                 std::binary_search(track.mLostPackets.begin(), track.mLostPackets.end(),
                                    std::make_pair(at, data->getCapacity())))
            result = sPacketPastTheEnd(*track.mOwner, at, data->getCapacity());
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
