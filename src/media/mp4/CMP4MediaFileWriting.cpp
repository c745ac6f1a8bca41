// The writing half of CMP4MediaFile: packets to a scratch file while the encoder runs, then the layout
// 'ftyp', 'moov', 'mdat' with the audio copied once.
#include "framework/CFolderX.h"
#include "library/CMetadataValueStorage.h"
#include "media/CMP4MetadataItems.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/mp4/CMetadataAtomContainer.h"
#include "media/mp4/MP4BigEndianBytes.h"
#include "media/mp4/MP4MediaFileInternals.h"
#include "media/mp4/MP4MetadataWriting.h"
#include "media/mp4/MP4SampleEntry.h"
#include "media/mp4/SMP4MediaFileSettings.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CUUID.h"
#include "toolbox/Date.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Held as 64-bit, so the sums compared with it are made in 64 bits and can't wrap before the
// comparison.
constexpr UInt64 kMax32 = 0xFFFFFFFF;
// From 1904-01-01, the files' epoch, to 2001-01-01, the clock's.
constexpr Float64 kSecondsFrom1904To2001 = 3061152000.0;
// Large blocks: the copy of the audio costs little beside the encoding.
constexpr UInt32 kCopyBlockSize = 1 << 20;

// The atoms of one layout: all owned here, linked into their containers (which don't own them).
class CAtomTree
{
public:
    CAtom* atom(UInt32 type, const CBigEndianBytes& contents) { return atom(type, contents.data()); }
    // The contents come in the file's byte order already, so the atom is made without a swap
    // procedure, unlike the 'data' atoms of CMetadataAtomContainer.
    CAtom* atom(UInt32 type, const CData& contents)
    {
        auto* atom = new CAtom(type);
        atom->appendData(contents);
        mAtoms.emplace_back(atom);
        return atom;
    }
    // ownContents are bytes the container carries besides its children, such as the version and
    // entry count of 'dref'.
    CAtomContainer* container(UInt32 type, std::initializer_list<CAtom*> children,
                              const CBigEndianBytes* ownContents = nullptr)
    {
        auto* container = new CAtomContainer(type);
        if (ownContents != nullptr)
            container->appendData(ownContents->data());
        for (CAtom* child : children)
            container->addAtom(child);
        mAtoms.emplace_back(container);
        return container;
    }
    // Takes over an atom built elsewhere, as the 'ilst' container is, and returns the plain
    // pointer for linking it into a parent.
    CAtom* keep(std::unique_ptr<CAtom> atom)
    {
        mAtoms.push_back(std::move(atom));
        return mAtoms.back().get();
    }

private:
    // Growth moves only the owning pointers, so atom addresses held by containers, or by layOut
    // for a later patch, stay valid.
    std::vector<std::unique_ptr<CAtom>> mAtoms;
};

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Scratch file

CMP4MediaFile::SInternals::~SInternals()
{
    // Covers a writer that is destroyed before completeWriting was reached.
    removeScratchFile();
}

// May be called at any time and repeatedly: without a scratch file it does nothing. The file is
// closed before it is removed, and the results are dropped because callers have their own outcome
// to report.
void CMP4MediaFile::SInternals::removeScratchFile()
{
    if (!mScratchFile)
        return;
    if (mScratchFileCreated) {
        (void)mScratchFile->close();
        if (mScratchFile->exists())
            (void)mScratchFile->remove();
    }
    mScratchFile.reset();
    mScratchFileCreated = false;
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

const CFileX* CMP4MediaFile::getScratchFile() const
{
    return mInternals->mScratchFile.get();
}

CMediaFile* CMP4MediaFile::createWriter(CFileX* destination, CFileMediaInfo* info)
{
    // One sound track of a codec the sample entry can describe, or no file at all.
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    UInt32 codecID = info->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
    if ((codecID != 'alac') && (codecID != 'mp4a'))
        return nullptr;
    return new CMP4MediaFile(*destination, *info);
}

ResultCode CMP4MediaFile::prepareForWrite()
{
    if (AssertFailIfNamed(mFileMediaInfo.getNumAudioTrackMediaInfos() == 0, "prepareForWrite"))
        return kParamError;
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // Converting a float outside the range of UInt32 is undefined, hence the limits below: 4.0e9
    // lies under 2^32, and a NaN fails both comparisons and is logged as 0.
    Float32 rate = track.getSampleRate();
    logMessage(CString("MP4 Media File - Creating (") +
               CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
               CString(UInt32(((rate > 0) && (rate < 4.0e9f)) ? rate : 0)) + CString("Hz, ") +
               CString(UInt32(track.getBits())) + CString(" bits, ") + CString(UInt32(track.getChannels())) +
               CString(" channels)"));

    // layOut writes here only after the encoder has finished; opening the destination now brings a
    // failure to light before any audio is encoded.
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;

    // An unpredictable name, created exclusively with owner-only access: nothing planted under the name
    // beforehand is followed or written.
    mInternals->removeScratchFile();
    mInternals->mScratchFile =
        std::make_unique<CFileX>(CFolderX::getTemporaryFolder(), CString(".") + CUUID().getString());
    result = mInternals->mScratchFile->open(kOpenModeScratchTemporary);
    if (result != kNoError)
        return result;
    // Set only once the exclusive open has succeeded: if the name was taken, removeScratchFile
    // must not delete a file that was not created here.
    mInternals->mScratchFileCreated = true;
    // The write callback adds to these and layOut takes every size and duration from them, so
    // leftovers of an earlier run would falsify the tables.
    mInternals->mWrittenPackets.clear();
    mInternals->mWrittenBytes = 0;
    mInternals->mWrittenFrames = 0;
    mInternals->mPrimingFrames = 0;
    // Comes last because it binds the encoder, whose write callback needs the open scratch file
    // and the cleared totals.
    return CMediaFile::prepareForWrite();
}

ResultCode CMP4MediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mWriteData = [](void* context, CAudioData* data) -> ResultCode {
        auto& internals = *static_cast<SInternals*>(context);
        // A count of 0 is refused first, since it is a divisor below. For example, 1000 bytes in 4
        // packets pass as 250 each, while 3 packets leave 1 byte over and are refused.
        UInt32 packets = data->getPacketCount();
        UInt32 bytes = data->getUsedByteCount();
        // Every packet of a call is recorded at the call's average size: only equal packets describe the
        // stream truly.
        if ((packets == 0) || (bytes % packets != 0)) {
            LogError(CString("MP4 Media File - packets of unequal sizes in one write: ") + CString(packets) +
                         CString(" packets, ") + CString(bytes) + CString(" bytes"),
                     CString());
            return kParamError;
        }
        // The chunk offsets, the media data's size and the durations are 32-bit.
        if ((internals.mWrittenBytes + bytes > kMax32 - 8) ||
            (internals.mWrittenFrames + data->getFrameCount() > kMax32)) {
            LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("MP4 Media File - audio past 4 GiB"));
            return kMediaFileExceedsMaximumSizeError;
        }
        ResultCode result = internals.mScratchFile->write(data->getBytes(), bytes);
        if (result != kNoError)
            return result;
        // One group per call: packet count, frames per packet, bytes per packet. Two packets with
        // 2048 frames and 600 bytes become {2, 1024, 300}. A failed write returns above and is not
        // recorded.
        internals.mWrittenPackets.push_back({packets, data->getFrameCount() / packets, bytes / packets});
        internals.mWrittenBytes += bytes;
        // Multiplied back from the quotient, so the total equals the sum over the groups and the
        // media duration agrees with them.
        internals.mWrittenFrames += UInt64(packets) * (data->getFrameCount() / packets);
        return kNoError;
    };
    // A plain pointer: mInternals must keep this object for as long as the codec may write.
    callbacks.mContext = mInternals.get();
    codec->setWriteCallbacks(callbacks);
    return CMediaFile::prepareForWrite(track, codec);
}

// The track index is unused because the writer handles one sound track; layOut describes track 0
// as well.
ResultCode CMP4MediaFile::writeAudioData(UInt32, CAudioCodec* codec, CAudioData* data)
{
    return codec->encode(data, &mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

ResultCode CMP4MediaFile::completeWriting(UInt32 track, CAudioCodec* codec, UInt32&)
{
    // Finishing may still send packets through the write callback, so the scratch file has to be
    // open here. Cookie and priming count are read afterwards and kept for layOut.
    ResultCode result = codec->finish(&mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
    if (result == kNoError) {
        mInternals->mMagicCookie = codec->getMagicCookie();
        mInternals->mPrimingFrames = codec->getPrimingFrameCount();
    }
    return result;
}

ResultCode CMP4MediaFile::completeWriting(UInt32& fileIndex)
{
    // Has to precede layOut: it finishes the encoder, and only then are the packet groups, the
    // cookie and the priming count complete.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result == kNoError)
        result = layOut();
    if (result != kNoError) {
        abandon();
        return result;
    }
    // layOut has closed the finished file already, so only the scratch file is left to clear away.
    mInternals->removeScratchFile();
    return kNoError;
}

// Results are ignored so that completeWriting returns the error that led here.
void CMP4MediaFile::abandon()
{
    mInternals->removeScratchFile();
    (void)close();
    if (exists())
        (void)remove();
}

// Builds all atoms in memory from the packet groups, derives the position of the audio from their
// sizes, patches the chunk offsets and only then writes. A bad cookie or an excessive size is
// therefore found before the first byte goes out. A failure returns with the file still open;
// completeWriting abandons it.
ResultCode CMP4MediaFile::layOut()
{
    SInternals& internals = *mInternals;
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    Float32 rateValue = track.getSampleRate();
    // Serves as the timescale of both movie and media, so all durations count sample frames: at
    // 44100, a duration of 441000 is ten seconds.
    UInt32 rate = ((rateValue > 0) && (rateValue < 4.0e9f)) ? UInt32(rateValue) : 0;
    // What the sample tables hold: the media's duration. The movie and the track last as long as the audio:
    // the encoder's priming before it is skipped by the edit list, which players and decoders read to
    // drop it (the padding after the audio is left out of the tables already).
    UInt32 mediaDuration = UInt32(internals.mWrittenFrames);
    // The minimum keeps the subtraction below from wrapping when less was written than the encoder
    // primes with. With 46080 frames written and 2112 of priming the duration is 43968; with only
    // 1000 written it is 0.
    UInt32 priming = UInt32(std::min<UInt64>(internals.mPrimingFrames, internals.mWrittenFrames));
    UInt32 duration = mediaDuration - priming;
    // Goes through UInt64 because a float too large for UInt32 has no defined conversion; the
    // 32-bit seconds then simply wrap, which happens in 2040.
    UInt32 now = UInt32(UInt64(getCurrentUniversalTime() + kSecondsFrom1904To2001));

    const std::vector<SAudioPacketsInfo>& groups = internals.mWrittenPackets;
    CBigEndianBytes entry;
    ResultCode result =
        makeMP4SampleEntry(track.getCodecTypeID(), internals.mMagicCookie, track.getChannels(),
                           track.getBits(), rate, getMP4BitRates(groups, rate), entry);
    if (result != kNoError)
        return result;

    SMP4SampleTables tables = makeMP4SampleTables(groups);
    // Made absolute once the size of 'moov' is known: the same length now.
    CData chunkOffsets = makeMP4ChunkOffsets(groups, 0);

    CAtomTree tree;
    CBigEndianBytes mvhd, tkhd, mdhd, hdlr, smhd, url, dref, stsd;
    // After the times come timescale and duration, then rate 1.0 in 16.16 and volume 1.0 in 8.8
    // fixed point. The closing 2 is the next free track ID, as the track below has ID 1.
    mvhd.fullBox(0).u32(now).u32(now).u32(rate).u32(duration).u32(0x00010000).u16(0x0100).zeros(10).matrix();
    mvhd.zeros(24).u32(2);
    // Flags 7 mark the track as enabled and used in movie and preview. Its duration is in the
    // movie's timescale, and width and height are 0 for sound.
    tkhd.fullBox(7).u32(now).u32(now).u32(1).zeros(4).u32(duration).zeros(8).u16(0).u16(0).u16(0x0100);
    tkhd.zeros(2).matrix().u32(0).u32(0);
    // Language "und", undetermined.
    mdhd.fullBox(0).u32(now).u32(now).u32(rate).u32(mediaDuration).u16(0x55C4).u16(0);
    hdlr.fullBox(0).u32(0).u32('soun').zeros(12).zeros(2);
    smhd.fullBox(0).u16(0).u16(0);
    // Flag 1 says that the media lies in this same file, so no location follows.
    url.fullBox(1);
    dref.fullBox(0).u32(1);
    stsd.fullBox(0).u32(1);
    CData entryData = entry.data();
    stsd.bytes(static_cast<const UInt8*>(entryData.getBytePtr()), entryData.getLength());

    // Kept by name because its contents are overwritten once the position of the audio is known.
    CAtom* stcoAtom = tree.atom('stco', chunkOffsets);
    CAtomContainer* stbl = tree.container(
        'stbl', {tree.atom('stsd', stsd), tree.atom('stts', tables.mTimeToSample),
                 tree.atom('stsc', tables.mSampleToChunk), tree.atom('stsz', tables.mSampleSizes), stcoAtom});
    CAtomContainer* dinf = tree.container('dinf', {tree.container('dref', {tree.atom('url ', url)}, &dref)});
    CAtomContainer* minf = tree.container('minf', {tree.atom('smhd', smhd), dinf, stbl});
    CAtomContainer* mdia = tree.container('mdia', {tree.atom('mdhd', mdhd), tree.atom('hdlr', hdlr), minf});
    // Starts with 'tkhd' alone so that an 'edts' can be placed ahead of 'mdia' when there is
    // priming.
    CAtomContainer* trak = tree.container('trak', {tree.atom('tkhd', tkhd)});
    if (priming != 0) {
        // One edit: the audio, from the first frame after the priming, at normal rate.
        CBigEndianBytes elst;
        // The length counts in the movie's timescale and the start in the media's; both are the
        // sample rate here. In the example above, one edit of 43968 frames starts at frame 2112.
        elst.fullBox(0).u32(1).u32(duration).u32(priming).u32(0x00010000);
        trak->addAtom(tree.container('edts', {tree.atom('elst', elst)}));
    }
    trak->addAtom(mdia);
    CAtomContainer* moov = tree.container('moov', {tree.atom('mvhd', mvhd), trak});
    if ((mWriteMetadataOptions & kMediaFileWriteTagMetadata) != 0) {
        auto ilst = std::make_unique<CMetadataAtomContainer>();
        CMetadataMap none;
        // With the option on but no metadata set, the empty map stands in and 'ilst' is still
        // written.
        addMP4MetadataItems(*ilst, mWriteMetadata ? *mWriteMetadata : none);
        CBigEndianBytes metaHeader, metaHandler;
        // This 'meta' begins with a version and flags word ahead of its child atoms.
        metaHeader.fullBox(0);
        metaHandler.fullBox(0).u32(0).u32('mdir').u32('appl').zeros(8).zeros(2);
        // The items must be added before this line: the move hands the container to the tree and
        // leaves ilst empty.
        CAtom* ilstAtom = tree.keep(std::move(ilst));
        moov->addAtom(tree.container(
            'udta', {tree.container('meta', {tree.atom('hdlr', metaHandler), ilstAtom}, &metaHeader)}));
    }

    CBigEndianBytes ftyp;
    ftyp.u32('M4A ').u32(0).u32('M4A ').u32('mp42').u32('isom');
    CAtom* ftypAtom = tree.atom('ftyp', ftyp);

    // The first audio byte follows 'ftyp', 'moov' and the header of 'mdat'.
    UInt64 audioStart = (ftypAtom->getSize() + 8) + (moov->getSize() + 8) + 8;
    // getSize leaves out the 8-byte header, hence the additions. With 20 bytes in 'ftyp' and 1000
    // in 'moov' the audio starts at 28 + 1008 + 8 = 1044. Bounding the end of the audio bounds
    // every chunk offset too.
    if ((moov->getSize() + 8 > kMax32) || (audioStart + internals.mWrittenBytes > kMax32)) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("MP4 Media File - file past 4 GiB"));
        return kMediaFileExceedsMaximumSizeError;
    }
    chunkOffsets = makeMP4ChunkOffsets(groups, audioStart);
    // Overwritten in place, not appended: a change of length would enlarge 'moov' and move the
    // audio away from the offsets just computed.
    std::memcpy(stcoAtom->getData(), chunkOffsets.getBytePtr(), chunkOffsets.getLength());

    result = ftypAtom->write(*this, kAtomByteOrderBigEndian);
    if (result == kNoError)
        result = moov->write(*this, kAtomByteOrderBigEndian);
    // Only the header is written here, as the audio never becomes an atom in memory. The sum fits
    // 32 bits because the write callback stops at kMax32 - 8.
    if (result == kNoError)
        result = writeData(CBigEndianBytes().u32(UInt32(internals.mWrittenBytes + 8)).u32('mdat').data());
    if (result != kNoError)
        return result;

    // The audio, once, from the start of the scratch file.
    CFileX& scratch = *internals.mScratchFile;
    // Writing left the position at the end of the scratch file.
    result = scratch.setPos(0, 0);
    std::vector<UInt8> block(kCopyBlockSize);
    UInt64 left = internals.mWrittenBytes;
    while ((result == kNoError) && (left > 0)) {
        UInt64 read = 0;
        result = scratch.readAvailableData(block.data(), std::min<UInt64>(left, kCopyBlockSize), read);
        if (result == kNoError)
            result = write(block.data(), read);
        // Counts down by what was really read, so a short read is carried on by the next round.
        left -= (result == kNoError) ? read : 0;
    }
    if (result != kNoError)
        return result;
    // Part of the result: an error on closing also makes completeWriting remove the file.
    return close();
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

void registerMP4FileType()
{
    CMediaFileRegistry::registerFileType(
        kMP4FileType,
        [] {
            static const CString kName("MPEG 4 Audio");
            CMediaFileIDInfo* idInfo =
                CMediaFileRegistry::registerIDMediaFile(kName, 2, CMP4MediaFile::identify);
            CMediaFileRegistry::addIDExtension(idInfo, CString("m4a"));
            CMediaFileRegistry::addIDExtension(idInfo, CString("mp4"));
            CMediaFileRegistry::registerReadMediaFile(kMP4FileType, kName, CMP4MediaFile::createReader);
            // The codecs added below have to be ones createWriter accepts; for others it returns
            // null.
            CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
                kMP4FileType, kName, getMP4WriteExtensions, CMP4MediaFile::createWriter,
                CSettingsWindowHooks::showMPEG4Settings);
            // AAC Low Delay is read but has no encoder here: it is not offered.
            (void)writeInfo->addAudioCodec('alac', false);
            (void)writeInfo->addAudioCodec('mp4a', true);
        },
        nullptr);
}
