/*
 * Recognises, reads and writes MP3 files by showing the codec a window of the file, the region,
 * instead of the file itself. Codecs and the ID3 readers reach the file through static callbacks
 * that get the region as their context and translate positions relative to its start. For reading,
 * the tags are measured first and the region is then cut around them. For writing, the first audio
 * buffer puts down the ID3v2 tag and fixes the region's start, the codec's writes extend the
 * region, and the ID3v1 block is added after the codec has finished.
 */
#include "media/mp3/CMP3MediaFile.h"

#include "library/CMetadataValueStorage.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/files/FileCodecCallbacks.h"
#include "media/mp3/SMP3MediaFileSettings.h"
#include "tags/id3/ID3TagReader.h"
#include "tags/id3/ID3TagWriter.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <limits>

namespace {

// Codec IDs the MP3 file knows. Only 'LAME' (writing) and the system converter's MPEG layer 3 (reading)
// are built; the others name encoders and decoders of other builds and are never registered here.
constexpr UInt32 kCodecIDFhG = 'FhG ';
constexpr UInt32 kCodecIDFhGHigh = 'FhGH';
constexpr UInt32 kCodecIDM3HC = 'M3HC';
constexpr UInt32 kCodecIDM3HV = 'M3HV';
constexpr UInt32 kCodecIDLAME = 'LAME';
constexpr UInt32 kCodecIDMP3CBR = 0x6D730055;
constexpr UInt32 kCodecIDMP3VBR = '.mp3';

const CString kDefaultExtension("mp3");

// True when the bytes at offset begin another container: Matroska or WebM (EBML), RIFF, IFF (AIFF),
// FLAC, Ogg or MPEG-4 ('ftyp' after the size). Their audio may well hold MPEG frame headers, or bytes that
// look like them, but the file is not an MPEG audio stream.
bool sStartsAnotherContainer(CFileX& file, UInt64 offset)
{
    // A failed seek or read, or fewer than 4 bytes, counts as no container. Files of 4 to 7 bytes
    // can still match a signature, but the 'ftyp' test needs all 8 bytes.
    UInt8 bytes[8] = {};
    UInt64 read = 0;
    if ((file.setPos(0, SInt64(offset)) != kNoError) ||
        (file.readAvailableData(bytes, sizeof(bytes), read) != kNoError) || (read < 4))
        return false;
    static const UInt8 kSignatures[][4] = {{0x1A, 0x45, 0xDF, 0xA3},
                                           {'R', 'I', 'F', 'F'},
                                           {'F', 'O', 'R', 'M'},
                                           {'f', 'L', 'a', 'C'},
                                           {'O', 'g', 'g', 'S'}};
    for (const auto& signature : kSignatures)
        if (std::equal(signature, signature + 4, bytes))
            return true;
    return (read == 8) && (bytes[4] == 'f') && (bytes[5] == 't') && (bytes[6] == 'y') && (bytes[7] == 'p');
}

} // namespace

// The bytes the codec sees: positions are relative to start.
struct CMP3MediaFile::SRegion
{
    // Set once the first audio buffer has settled where the region starts; used for writing only.
    bool mWritingStarted = false;
    // Not owned: the media file itself, or during identification the file handed to sIdentify.
    CFileX* mFile = nullptr;
    UInt64 mStart = 0;
    UInt64 mLength = 0;

    UInt64 end() const { return mStart + mLength; }

    //------------------------------------------------------------------------------------------------------------------
    // Codec callbacks

    static SRegion& sOf(void* context) { return *static_cast<SRegion*>(context); }

    static UInt64 sGetDataLength(void* context) { return sOf(context).mLength; }

    static ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
    {
        SRegion& region = sOf(context);
        constexpr SInt64 kMax = std::numeric_limits<SInt64>::max();
        // Makes sure that the region's start and end both fit a signed 64-bit number, so the casts
        // below can't turn them negative.
        if ((region.mStart > UInt64(kMax)) || (region.mLength > UInt64(kMax) - region.mStart))
            return kParamError;
        SInt64 base;
        switch (whence) {
        case kAudioStreamFromStart:
            base = SInt64(region.mStart);
            break;
        case kAudioStreamFromCurrent:
            base = SInt64(region.mFile->getPos());
            break;
        case kAudioStreamFromEnd:
            // The offset counts backwards from the end.
            base = SInt64(region.end());
            // The lowest SInt64 has no positive counterpart, so negating it would overflow.
            if (offset == std::numeric_limits<SInt64>::min())
                return kParamError;
            offset = -offset;
            break;
        default:
            return kParamError;
        }
        SInt64 target;
        // With start 1000 and length 5000, 128 from the end gives 6000 - 128 = 5872. Only an
        // overflow or a target before the file's own start is refused here; a target outside the
        // region is passed on to the file.
        if (__builtin_add_overflow(base, offset, &target) || (target < 0))
            return kParamError;
        return region.mFile->setPos(0, target);
    }

    static UInt64 sGetPosition(void* context)
    {
        SRegion& region = sOf(context);
        UInt64 position = region.mFile->getPos();
        // A file position before the region reads as 0, because the unsigned subtraction would
        // otherwise wrap to a huge number.
        return (position > region.mStart) ? position - region.mStart : 0;
    }

    // Up to the buffer's capacity, never past the region's end: 'OSSt' -39 there.
    static ResultCode sReadData(void* context, CAudioData* data)
    {
        SRegion& region = sOf(context);
        data->setUsedByteCount(0);
        UInt64 position = region.mFile->getPos();
        UInt64 left = (position < region.end()) ? region.end() - position : 0;
        // With a capacity of 4096 and 100 bytes left in the region, 100 are read, which keeps an
        // ID3v1 block behind the audio away from the decoder. A buffer without capacity also ends
        // in the end-of-data result.
        UInt64 count = std::min<UInt64>(data->getCapacity(), left);
        if (count == 0)
            return kEndOfDataError;
        UInt64 read = 0;
        ResultCode result = region.mFile->readAvailableData(data->getBytes(), count, read);
        if (result != kNoError)
            return result;
        // The file may deliver fewer bytes than asked for, so the count actually read is what the
        // codec gets to see. The cast fits because the count is limited by the buffer's capacity.
        data->setUsedByteCount(UInt32(read));
        return kNoError;
    }

    // The file open, and the bytes of it the codec sees.
    static bool sGetIdentity(void* context, SAudioStreamIdentity* identity)
    {
        const SRegion& region = sOf(context);
        return getOpenFileStreamIdentity(*region.mFile, region.mStart, region.mLength, identity);
    }

    static ResultCode sWriteData(void* context, CAudioData* data)
    {
        SRegion& region = sOf(context);
        ResultCode result = region.mFile->write(data->getBytes(), data->getUsedByteCount());
        if (result != kNoError)
            return result;
        // A rewrite of bytes already written (the encoder's first frame) does not lengthen the audio.
        UInt64 position = region.mFile->getPos();
        // With start 1000 and length 5000, rewriting 400 bytes at the region's start leaves the
        // file at 1400, before the end at 6000, so the length stays. Appending 400 bytes at 6000
        // makes it 5400.
        if (position > region.end())
            region.mLength = position - region.mStart;
        return kNoError;
    }

    //------------------------------------------------------------------------------------------------------------------
    // ID3 tag source callbacks: the tags are found relative to the region.

    static UInt64 sTagGetSize(void* context) { return sOf(context).mLength; }

    static ResultCode sTagSeek(void* context, SInt32 mode, UInt64 offset)
    {
        SRegion& region = sOf(context);
        // This check comes first because it keeps the subtraction below from going before the
        // region's start. In a region of start 0 and length 5000, an offset of 128 before the end
        // seeks to 4872.
        if (offset > region.mLength)
            return kID3TagSourceOutOfRangeError;
        if (mode == kID3TagSourceSeekFromStart)
            return region.mFile->setPos(0, SInt64(region.mStart + offset));
        if (mode == kID3TagSourceSeekBeforeEnd)
            return region.mFile->setPos(0, SInt64(region.end() - offset));
        return kID3TagSourceOutOfRangeError;
    }

    // Exactly count bytes, or a failure.
    static ResultCode sTagRead(void* context, void* buffer, UInt64 count)
    {
        SRegion& region = sOf(context);
        UInt64 position = region.mFile->getPos();
        // The count is compared with the bytes left rather than added to the position, so a huge
        // count from a damaged tag can't overflow the test.
        if ((position < region.mStart) || (position > region.end()) || (count > region.end() - position))
            return kID3TagSourceOutOfRangeError;
        UInt64 read = 0;
        ResultCode result = region.mFile->readAvailableData(buffer, count, read);
        if (result != kNoError)
            return result;
        return (read == count) ? kNoError : kID3TagSourceOutOfRangeError;
    }

    // Both tag readers work within the current region, so it has to span the whole file before
    // they are called. They also move the file position, so nothing may rely on it afterwards.
    CData readID3v1Tag() { return readID3v1TagData(sTagGetSize, sTagSeek, sTagRead, this); }
    CData readID3v2Tag() { return readID3v2TagData(sTagGetSize, sTagSeek, sTagRead, this); }

    SAudioCodecReadCallbacks readCallbacks()
    {
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetDataLength = sGetDataLength;
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = sGetPosition;
        callbacks.mReadData = sReadData;
        callbacks.mGetIdentity = sGetIdentity;
        // The codec gets a plain pointer to this region. The region must therefore outlive the
        // codec's use of it, and later changes to its start or length take effect at once.
        callbacks.mContext = this;
        return callbacks;
    }

    // The audio between the tags. A tag claiming bytes the other also claims leaves no audio.
    void setBetweenTags(UInt64 fileSize, UInt64 v1Length, UInt64 v2Length)
    {
        // The ID3v2 tag lies at the front and the ID3v1 block at the back. A file of 10000 bytes
        // with tags of 2000 and 128 bytes gives start 2000 and length 7872.
        mStart = std::min(v2Length, fileSize);
        mLength = (v1Length + v2Length <= fileSize) ? fileSize - v1Length - v2Length : 0;
    }

    // The audio up to the ID3v1 block, the ID3v2 tag included.
    void setUpToID3v1(UInt64 fileSize, UInt64 v1Length)
    {
        mStart = 0;
        // For the same 10000 byte file with a 128 byte block the codec sees 9872 bytes from offset
        // 0.
        mLength = (v1Length <= fileSize) ? fileSize - v1Length : 0;
    }
};

CMP3MediaFile::CMP3MediaFile(const CFileX& file, const CFileMediaInfo& info)
    : CMediaFile(file, info), mRegion(std::make_unique<SRegion>())
{
    // The media file is itself the open file, so the region shares its position with everything
    // else that reads or writes through this object.
    mRegion->mFile = this;
}

// Defined here because SRegion is complete only in this file, and deleting the region needs its
// full type.
CMP3MediaFile::~CMP3MediaFile() = default;

UInt64 CMP3MediaFile::getRegionStart() const
{
    return mRegion->mStart;
}

UInt64 CMP3MediaFile::getRegionLength() const
{
    return mRegion->mLength;
}

//----------------------------------------------------------------------------------------------------------------------
// Identification

bool CMP3MediaFile::sIdentify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata*)
{
    if (file->open(CFileX::kOpenModeRead) != kNoError)
        return false;

    SRegion region;
    region.mFile = file;
    UInt64 fileSize = file->getSize();
    // The region starts out as the whole file so that both tags can be found; the trials below
    // narrow it.
    region.mLength = fileSize;
    CData v1 = region.readID3v1Tag();
    CData v2 = region.readID3v2Tag();
    // At the file's start, or after an ID3v2 tag some programs put before any file.
    if (sStartsAnotherContainer(*file, 0) || sStartsAnotherContainer(*file, v2.getLength())) {
        (void)file->close();
        return false;
    }

    struct STrial
    {
        UInt32 mCodecID;
        bool mBetweenTags;
    };
    // Tried in this order, each with the view of the file its decoder expects. Decoders the
    // registry can't create are passed over, and the first one that recognises the data decides:
    // no later one is asked, even if reading the track's details then fails.
    static constexpr STrial kTrials[] = {{kCodecIDFhG, true}, {kCodecIDM3HC, false}, {kCodecIDMP3CBR, true}};
    bool identified = false;
    for (const STrial& trial : kTrials) {
        std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(trial.mCodecID);
        if (!decoder)
            continue;
        if (trial.mBetweenTags)
            region.setBetweenTags(fileSize, v1.getLength(), v2.getLength());
        else
            region.setUpToID3v1(fileSize, v1.getLength());
        decoder->setReadCallbacks(region.readCallbacks());
        UInt32 codecID = decoder->canDecode();
        if (codecID == 0)
            continue;
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        // The ID stored is the one the decoder reports, which may differ from the trial's.
        // prepareForRead later selects the region by this stored ID.
        track->setCodecTypeID(codecID);
        identified = decoder->updateTrackMediaInfo(track, 31) == kNoError;
        break;
    }

    // Tags are parsed only once the audio has been accepted, so a rejected file gets no metadata
    // from here.
    if (identified) {
        // The ID3v2 tag first: the ID3v1 block only fills in what it left out.
        if (v2.getLength() != 0)
            parseID3v2Tag(v2, *info, 0);
        if (v1.getLength() != 0)
            parseID3v1Tag(v1, *info);
        info->setFileTypeID(kFileType);
    }
    (void)file->close();
    return identified;
}

//----------------------------------------------------------------------------------------------------------------------
// Reading

ResultCode CMP3MediaFile::prepareForRead()
{
    if (AssertFailIfNamed(mWriting, "prepareForRead"))
        return kParamError;
    ResultCode result = open(kOpenModeRead);
    if (result != kNoError)
        return result;
    return CMediaFile::prepareForRead();
}

// Needs the file already open, since it asks for the size and reads the tags straight away.
ResultCode CMP3MediaFile::prepareForRead(UInt32 track, CAudioCodec* codec)
{
    SRegion& region = *mRegion;
    UInt64 fileSize = getSize();
    // Undoes any earlier narrowing, because the tag readers would otherwise search inside the old
    // region.
    region.mStart = 0;
    region.mLength = fileSize;
    CData v1 = region.readID3v1Tag();
    CData v2 = region.readID3v2Tag();

    // The region must match the one used in identification, or the decoder would see other bytes
    // than those it recognised. The second group gets the ID3v2 tag as part of its data.
    switch (mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID()) {
    case kCodecIDMP3VBR:
    case kCodecIDMP3CBR:
    case kCodecIDFhG:
        region.setBetweenTags(fileSize, v1.getLength(), v2.getLength());
        break;
    case kCodecIDM3HC:
    case kCodecIDM3HV:
        region.setUpToID3v1(fileSize, v1.getLength());
        break;
    // Any other codec sees the whole file, tags included.
    default:
        region.mStart = 0;
        region.mLength = fileSize;
        break;
    }
    codec->setReadCallbacks(region.readCallbacks());
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

ResultCode CMP3MediaFile::prepareForWrite()
{
    // The log line below reads the first track, so a file without one is refused before anything
    // is opened.
    if (AssertFailIfNamed(mFileMediaInfo.getNumAudioTrackMediaInfos() == 0, "prepareForWrite"))
        return kParamError;
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    Float32 rate = track.getSampleRate();
    // The rate is a float, and converting a negative, oversized or NaN value to UInt32 is
    // undefined. Such a rate fails the comparisons and is logged as 0.
    logMessage(CString("MP3 Media File - Creating (") +
               CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
               CString(UInt32(track.getBits())) + CString(" bits, ") +
               CString(UInt32(((rate > 0) && (rate < 4.0e9f)) ? rate : 0)) + CString(" Hz, ") +
               CString(UInt32(track.getChannels())) + CString(" channels)"));

    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;
    return CMediaFile::prepareForWrite();
}

ResultCode CMP3MediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    // The position and read callbacks are the same ones that decoding uses, so an encoder can go
    // back over its own output. Nothing is written yet: the tag waits for the first call of
    // writeAudioData.
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mSetPosition = SRegion::sSetPosition;
    callbacks.mGetPosition = SRegion::sGetPosition;
    callbacks.mReadData = SRegion::sReadData;
    callbacks.mWriteData = SRegion::sWriteData;
    callbacks.mContext = mRegion.get();
    codec->setWriteCallbacks(callbacks);
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CMP3MediaFile::writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data)
{
    CAudioTrackMediaInfo& trackInfo = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    SRegion& region = *mRegion;
    // Done once, before the first buffer is encoded: the tag has to be in the file first, because
    // its end decides where the audio begins.
    if (!region.mWritingStarted) {
        SMP3MediaFileSettings settings(mFileMediaInfo.getFileSettings());
        // With metadata turned off the file carries no tags at all.
        if (((mWriteMetadataOptions & kMediaFileWriteTagMetadata) != 0) && settings.mWriteID3v2) {
            // An empty map stands in when no metadata was supplied, so the tag is still built and
            // written.
            CMetadataMap none;
            const CMetadataValueProvider& provider = mWriteMetadata ? *mWriteMetadata : none;
            CData tag = (settings.mID3v2Version != 0) ? buildID3v23Tag(provider) : buildID3v22Tag(provider);
            ResultCode result = writeData(tag);
            if (result != kNoError)
                return result;
        }
        // Reached only when the tag, if wanted, has been written; a failed write returns with the
        // flag still clear.
        region.mWritingStarted = true;

        // With a 2000 byte tag the LAME encoder's position 0 is file offset 2000, so its return to
        // the first frame leaves the tag alone.
        switch (trackInfo.getCodecTypeID()) {
        case kCodecIDFhG:
        case kCodecIDLAME:
            // The encoder's position 0 is its first frame, which it rewrites at the end.
            region.mStart = getPos();
            break;
        // This encoder's positions count from the start of the file, so the tag lies inside its
        // region.
        case kCodecIDFhGHigh:
            region.mStart = 0;
            break;
        default:
            break;
        }
        // Nothing of the audio is written yet: the file ends where the region starts.
        region.mLength = 0;
    }
    // Encoded bytes come back through sWriteData, which is why the region has to be settled before
    // this call.
    return codec->encode(data, &trackInfo.getDuration());
}

ResultCode CMP3MediaFile::completeWriting(UInt32 track, CAudioCodec* codec, UInt32&)
{
    // Finishing can still seek and write through the callbacks, so the file and its region must
    // remain usable until this returns.
    return codec->finish(&mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
}

ResultCode CMP3MediaFile::completeWriting(UInt32& fileIndex)
{
    SMP3MediaFileSettings settings(mFileMediaInfo.getFileSettings());
    // If this fails, neither the ID3v1 block is written nor the file closed here.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result != kNoError)
        return result;

    // The ID3v1 block belongs at the very end of the file, but the encoder's rewrite of its first
    // frame may have left the position near the start. The position is therefore moved before the
    // block is written.
    if (((mWriteMetadataOptions & kMediaFileWriteTagMetadata) != 0) && settings.mWriteID3v1) {
        result = setPos(2, 0);
        if (result == kNoError) {
            CMetadataMap none;
            result = writeData(buildID3v1Tag(mWriteMetadata ? *mWriteMetadata : none));
        }
        if (result != kNoError)
            return result;
    }
    // The result of closing is passed on, so a failure at this last step still reaches the caller.
    return close();
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

namespace {

// Serves both the read and the write registration below. Both pointers are dereferenced, so
// neither may be null.
CMediaFile* sCreateMP3MediaFile(CFileX* file, CFileMediaInfo* info)
{
    return new CMP3MediaFile(*file, *info);
}

// Adds exactly one extension, the custom one after a check by the registry or the default.
void sMP3Extensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    SMP3MediaFileSettings settings(info->getFileSettings());
    if (settings.mExtensionChoice != 0)
        extensions->add(
            CMediaFileRegistry::checkCustomFileExtension(settings.mCustomExtension, kDefaultExtension));
    else
        extensions->add(kDefaultExtension);
}

void sStartupMP3MediaFile()
{
    CMediaFileIDInfo* idInfo =
        CMediaFileRegistry::registerIDMediaFile(CString("MP3"), 2, CMP3MediaFile::sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, kDefaultExtension);
    CMediaFileRegistry::registerReadMediaFile(CMP3MediaFile::kFileType, CString("MP3"), sCreateMP3MediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
        CMP3MediaFile::kFileType, CString("MP3"), sMP3Extensions, sCreateMP3MediaFile,
        CSettingsWindowHooks::showMP3Settings);

    // The first encoder present is the default; in this build only 'LAME' is.
    bool haveFhG = writeInfo->addAudioCodec(kCodecIDFhG, true) != nullptr;
    // The second argument marks the default encoder, and a null result means the encoder was not
    // added. With both FhG entries missing, the two flags are false and 'LAME' is added as the
    // default.
    bool haveFhGHigh = writeInfo->addAudioCodec(kCodecIDFhGHigh, !haveFhG) != nullptr;
    (void)writeInfo->addAudioCodec(kCodecIDLAME, !haveFhGHigh);
}

} // namespace

// Only hands over the startup function; the identify, read and write entries are made when that
// function runs.
void CMP3MediaFile::registerFileType()
{
    CMediaFileRegistry::registerFileType(kFileType, sStartupMP3MediaFile, nullptr);
}
