/*
 * Turns the movie fragments of an MPEG-4 file into packet locations and frame totals for the
 * tracks the caller lists. The container declarations have to be in place when the atoms are read,
 * since undeclared fragments are passed over in silence. Reading takes the track defaults first,
 * then goes through the fragments in list order, each track fragment's header overriding those
 * defaults before its runs are expanded. A running file position links the runs of one movie
 * fragment, so runs of unlisted tracks are parsed as well.
 */
#include "media/mp4/MP4Fragments.h"

#include "toolbox/CLogFile.h"

namespace {

// 'tfhd' flags.
constexpr UInt32 kBaseDataOffsetPresent = 0x000001;
constexpr UInt32 kSampleDescriptionIndexPresent = 0x000002;
constexpr UInt32 kDefaultDurationPresent = 0x000008;
constexpr UInt32 kDefaultSizePresent = 0x000010;
constexpr UInt32 kDefaultFlagsPresent = 0x000020;
// Unlike the flags above, this one announces no field in the header; it only moves the base.
constexpr UInt32 kDefaultBaseIsMoof = 0x020000;
// 'trun' flags.
constexpr UInt32 kDataOffsetPresent = 0x000001;
constexpr UInt32 kFirstSampleFlagsPresent = 0x000004;
constexpr UInt32 kSampleDurationPresent = 0x000100;
constexpr UInt32 kSampleSizePresent = 0x000200;
constexpr UInt32 kSampleFlagsPresent = 0x000400;
constexpr UInt32 kSampleCompositionOffsetPresent = 0x000800;

// The contents of an atom as they are in the file (big-endian), read from offset on.
class CReader
{
public:
    // A missing atom, or one without data, gives a reader whose has() is always false, so callers
    // need no null test of their own.
    explicit CReader(CAtom* atom)
        : mBytes((atom != nullptr) ? atom->getData() : nullptr),
          mLength((mBytes != nullptr) ? atom->getContentsLength() : 0)
    {
    }
    // Call this before every take: the takes check nothing, and the subtraction holds only while
    // mOffset stays within mLength.
    bool has(UInt32 bytes) const { return (mBytes != nullptr) && (bytes <= mLength - mOffset); }
    UInt32 take32()
    {
        const UInt8* at = mBytes + mOffset;
        mOffset += 4;
        return (UInt32(at[0]) << 24) | (UInt32(at[1]) << 16) | (UInt32(at[2]) << 8) | at[3];
    }
    UInt64 take64()
    {
        // The high half is read in a statement of its own because C++ doesn't fix the order in
        // which the two operands of | are evaluated.
        UInt64 high = take32();
        return (high << 32) | take32();
    }
    UInt32 remaining() const { return mLength - mOffset; }

private:
    const UInt8* mBytes;
    UInt32 mLength;
    UInt32 mOffset = 0;
};

SMP4FragmentTrack* sTrackWithID(std::vector<SMP4FragmentTrack>& tracks, UInt32 trackID)
{
    for (SMP4FragmentTrack& track : tracks)
        if (track.mTrackID == trackID)
            return &track;
    return nullptr;
}

void sReadTrackDefaults(CAtom* mvex, std::vector<SMP4FragmentTrack>& tracks)
{
    if ((mvex == nullptr) || !mvex->isContainer())
        return;
    auto& container = static_cast<CAtomContainer&>(*mvex);
    for (UInt32 index = 0; index < container.getNumAtoms(); index++) {
        CAtom* trex = container.getAtomAtIndex(index);
        if (trex->getType() != 'trex')
            continue;
        CReader reader(trex);
        // Six 32-bit fields; the last, the sample flags, is required but not read.
        if (!reader.has(24))
            continue;
        reader.take32(); // version and flags
        SMP4FragmentTrack* track = sTrackWithID(tracks, reader.take32());
        reader.take32(); // sample description index
        UInt32 duration = reader.take32();
        UInt32 size = reader.take32();
        if (track != nullptr) {
            track->mDefaultDuration = duration;
            track->mDefaultSize = size;
        }
    }
}

// One 'traf' of the 'moof' that starts at moofStart; dataEnd is where the previous track fragment's data
// ended (the base of a fragment that names none) and becomes this one's end.
bool sReadTrackFragment(CAtomContainer& traf, UInt64 moofStart, bool first, UInt64 fileSize,
                        std::vector<SMP4FragmentTrack>& tracks, UInt64& dataEnd)
{
    CReader header(traf.getAtomOfType('tfhd'));
    if (!header.has(8))
        return false;
    UInt32 flags = header.take32() & 0xFFFFFF;
    SMP4FragmentTrack* track = sTrackWithID(tracks, header.take32());
    UInt64 base = first ? moofStart : dataEnd;
    if ((flags & kDefaultBaseIsMoof) != 0)
        base = moofStart;
    // A track nobody asked for starts from zero defaults, and its runs are still walked so that
    // dataEnd moves past its data.
    UInt32 defaultDuration = (track != nullptr) ? track->mDefaultDuration : 0;
    UInt32 defaultSize = (track != nullptr) ? track->mDefaultSize : 0;
    // The optional fields follow in the order of their flag bits, so each one present must be
    // taken even if unused, or the later ones would be misread. An explicit offset replaces either
    // base chosen above.
    if ((flags & kBaseDataOffsetPresent) != 0) {
        if (!header.has(8))
            return false;
        base = header.take64();
    }
    if ((flags & kSampleDescriptionIndexPresent) != 0) {
        if (!header.has(4))
            return false;
        header.take32();
    }
    if ((flags & kDefaultDurationPresent) != 0) {
        if (!header.has(4))
            return false;
        defaultDuration = header.take32();
    }
    if ((flags & kDefaultSizePresent) != 0) {
        if (!header.has(4))
            return false;
        defaultSize = header.take32();
    }
    // The last optional field: nothing is read after it, so its presence is checked without taking
    // it.
    if (((flags & kDefaultFlagsPresent) != 0) && !header.has(4))
        return false;

    // Declared outside the loop because a run without a data offset continues where the previous
    // run ended.
    UInt64 next = base;
    for (UInt32 index = 0; index < traf.getNumAtoms(); index++) {
        CAtom* atom = traf.getAtomAtIndex(index);
        if (atom->getType() != 'trun')
            continue;
        CReader run(atom);
        if (!run.has(8))
            return false;
        UInt32 runFlags = run.take32() & 0xFFFFFF;
        UInt32 count = run.take32();
        if ((runFlags & kDataOffsetPresent) != 0) {
            if (!run.has(4))
                return false;
            // The offset is signed and counts from the base, not from the previous run. With base
            // 1000, the field 0xFFFFFF9C is -100 and gives 900. A result below zero wraps to a
            // huge value, which the file size test then refuses.
            next = base + UInt64(SInt64(SInt32(run.take32())));
        }
        if ((runFlags & kFirstSampleFlagsPresent) != 0) {
            if (!run.has(4))
                return false;
            run.take32();
        }
        UInt32 fieldBytes = 0;
        for (UInt32 field : {kSampleDurationPresent, kSampleSizePresent, kSampleFlagsPresent,
                             kSampleCompositionOffsetPresent})
            fieldBytes += ((runFlags & field) != 0) ? 4 : 0;
        // Every sample takes its fields in the run, or at least one byte of the file.
        UInt32 size = defaultSize;
        // Bounds the count before the loop, which takes fields without checking again. With run
        // flags 0x300 a sample has 8 bytes of fields, so 100 samples need 800 bytes left. Without
        // fields, a default size of 400 in a file of 1000000 bytes allows at most 2500 samples.
        // Testing for size 0 first also keeps the division valid.
        if ((fieldBytes != 0) ? (UInt64(count) * fieldBytes > run.remaining())
                              : ((size == 0) || (UInt64(count) > fileSize / size)))
            return false;
        for (UInt32 sample = 0; sample < count; sample++) {
            UInt32 duration = defaultDuration;
            if ((runFlags & kSampleDurationPresent) != 0)
                duration = run.take32();
            if ((runFlags & kSampleSizePresent) != 0)
                size = run.take32();
            if ((runFlags & kSampleFlagsPresent) != 0)
                run.take32();
            if ((runFlags & kSampleCompositionOffsetPresent) != 0)
                run.take32();
            if ((size == 0) || (next > fileSize))
                return false;
            if (track != nullptr) {
                UInt64 frames = getMP4FramesOfDelta(duration, track->mMediaTimescale, track->mSampleRate);
                // The packet record holds its frames in 32 bits, so a larger count is refused
                // rather than cut off.
                if (frames > 0xFFFFFFFF)
                    return false;
                if (track->mPackets != nullptr)
                    track->mPackets->add(new SAudioPacketLocationInfo{UInt32(frames), size, next});
                track->mFrames += frames;
                addMP4DurationRun(track->mRuns, 1, frames);
                // mSamples runs on across all fragments, so this holds only for the track's very
                // first sample; the increment has to stay below it.
                if (track->mSamples == 0) {
                    track->mFirstFrames = frames;
                    track->mFirstOffset = next;
                    track->mFirstSize = size;
                }
                track->mSamples++;
            }
            next += size;
        }
    }
    // Reached only when all runs were read; a track fragment without runs leaves its base here.
    dataEnd = next;
    return true;
}

} // namespace

UInt64 getMP4FramesOfDelta(UInt64 delta, UInt32 timescale, UInt32 sampleRate)
{
    // Without a timescale or a rate the delta is taken as frames already, which also avoids
    // dividing by zero.
    if ((timescale == 0) || (sampleRate == 0) || (timescale == sampleRate))
        return delta;
    // Rounds to the nearest frame: 26 ticks at timescale 1000 and rate 44100 are 1146.6 frames and
    // give 1147. The product of a 32-bit sample duration and the rate fits in 64 bits.
    return (delta * sampleRate + timescale / 2) / timescale;
}

void declareMP4FragmentContainers(SAtomList& list)
{
    addContainerInfo(list, '****', 'mvex', 0);
    addContainerInfo(list, 0, 'moof', 0);
    addContainerInfo(list, 'moof', 'traf', 0);
}

bool readMP4Fragments(const SAtomList& list, CAtom* mvex, UInt64 fileSize,
                      std::vector<SMP4FragmentTrack>& tracks)
{
    sReadTrackDefaults(mvex, tracks);
    for (UInt32 index = 0; index < getNumAtoms(list); index++) {
        CAtom* moof = getAtomAtIndex(list, index);
        if ((moof->getType() != 'moof') || !moof->isContainer())
            continue;
        // A 'moof' is never large enough to need the 64-bit size form: its header is 8 bytes.
        UInt64 moofStart = (moof->getOffset() >= 8) ? moof->getOffset() - 8 : 0;
        auto& fragment = static_cast<CAtomContainer&>(*moof);
        // Starts anew with each 'moof': the chain of data ends never crosses from one movie
        // fragment to the next.
        UInt64 dataEnd = moofStart;
        bool first = true;
        for (UInt32 child = 0; child < fragment.getNumAtoms(); child++) {
            CAtom* traf = fragment.getAtomAtIndex(child);
            if ((traf->getType() != 'traf') || !traf->isContainer())
                continue;
            if (!sReadTrackFragment(static_cast<CAtomContainer&>(*traf), moofStart, first, fileSize, tracks,
                                    dataEnd)) {
                logMessage(CString("MP4 Media File - the movie fragment at byte ") + CString(moofStart) +
                           CString(" is damaged: the fragments end there"));
                return false;
            }
            first = false;
        }
    }
    return true;
}
