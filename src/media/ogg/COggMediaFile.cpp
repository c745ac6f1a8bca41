/*
 * Carries one audio stream between an Ogg file and its codec by lending the codec callbacks onto
 * the file. Identification checks for the OggS mark, tries the Vorbis decoder and then the FLAC
 * one, and records the codec ID by which the later preparation for reading or writing decides
 * whether to switch on FLAC's Ogg mode. Writing opens the file, binds the encoder, encodes,
 * finishes the stream and closes. The duration of track 0 is the state those steps share: it is
 * reset at the open, handed to the codec with each block and at the finish, and used at the end to
 * work out the average bit rate.
 */
#include "media/ogg/COggMediaFile.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/files/FileCodecCallbacks.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "toolbox/CLogFile.h"

#include <cstring>
#include <limits>

namespace {

// Reads the stream's kind and format into a new track of the info (with the comments into the info).
ResultCode sUpdateTrack(CAudioCodec& codec, CAudioTrackMediaInfo* track, CFileMediaInfo* info)
{
    constexpr UInt32 kFlags = CVorbisAudioCodec::kUpdateBits | CVorbisAudioCodec::kUpdateSampleRate |
                              CVorbisAudioCodec::kUpdateChannelMap | CAudioCodec::kUpdateDuration |
                              CAudioCodec::kUpdateBitRate | CVorbisAudioCodec::kUpdateMetadata;
    // The casts pick the overloads that also take the file's info, where the comments go. A codec
    // of another class gets the base call, which has no info to fill, so only the track is
    // updated.
    if (auto* vorbis = dynamic_cast<CVorbisAudioCodec*>(&codec))
        return vorbis->updateTrackMediaInfo(track, kFlags, info);
    if (auto* flac = dynamic_cast<CFLACAudioCodec*>(&codec))
        return flac->updateTrackMediaInfo(track, kFlags, info);
    return codec.updateTrackMediaInfo(track, kFlags);
}

// Does nothing for a codec of another class or for a null pointer, since the cast then gives null.
void sUseOggContainer(CAudioCodec* codec)
{
    if (auto* flac = dynamic_cast<CFLACAudioCodec*>(codec))
        flac->setOggContainer(true);
}

} // namespace

COggMediaFile::~COggMediaFile() = default;

//----------------------------------------------------------------------------------------------------------------------
// Reading

ResultCode COggMediaFile::prepareForRead()
{
    // The open comes first because the decoders bound next read through this file.
    ResultCode result = open(kOpenModeRead);
    if (result != kNoError)
        return result;
    return CMediaFile::prepareForRead();
}

ResultCode COggMediaFile::prepareForRead(UInt32 track, CAudioCodec* codec)
{
    codec->setReadCallbacks(makeFileCodecReadCallbacks(this));
    // The index is tested before the track is looked up. A track the info does not have still gets
    // its callbacks, but its codec is not switched to Ogg.
    if ((track < mFileMediaInfo.getNumAudioTrackMediaInfos()) &&
        (mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID() == CFLACAudioCodec::kCodecID))
        sUseOggContainer(codec);
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

ResultCode COggMediaFile::prepareForWrite()
{
    // The info must already hold its audio track, since the codec ID, bits, rate and channels are
    // read from it at once.
    CAudioTrackMediaInfo* track = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    logMessage(CString("Ogg Media File - Creating (") +
               CAudioCodecRegistry::getEncoderNameForID(track->getCodecTypeID()) + CString(", ") +
               CString(UInt32(track->getBits())) + CString(" bits, ") +
               CString(track->getSampleRate(), 10, 0) + CString(" Hz, ") +
               CString(UInt32(track->getChannels())) + CString(" channels)"));

    // Ogg FLAC reads its first page back to rewrite it when the stream ends.
    ResultCode result = open(kOpenModeReadWriteTemporary);
    if (result != kNoError)
        return result;
    // The duration is returned by reference, so this resets the track's own value to 0 samples at
    // its own rate. A count left over from earlier would be added to by the encoder and make the
    // bit rate in completeWriting too low.
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track->getSampleRate());
    return CMediaFile::prepareForWrite();
}

ResultCode COggMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    // The comments only when the write asks for tags.
    codec->setWriteCallbacks(getWholeFileWriteCallbacks());
    if (mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == CFLACAudioCodec::kCodecID) {
        sUseOggContainer(codec);
        // The speakers' mask comment, as a native FLAC file has it.
        if (auto* flac = dynamic_cast<CFLACAudioCodec*>(codec))
            flac->setEncodingChannelLayout(
                getWrittenChannelMap(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)),
                getWrittenChannelMask(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)));
    }
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode COggMediaFile::writeAudioData(UInt32, CAudioCodec* codec, CAudioData* data)
{
    // The codec gets the address of the track's duration and so moves it on in place.
    return codec->encode(data, &mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

ResultCode COggMediaFile::completeWriting(UInt32, CAudioCodec* codec, UInt32&)
{
    CAudioTrackMediaInfo* track = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // Finishing comes before the size is measured, because the codec can still write here and move
    // the duration on.
    ResultCode result = codec->finish(&track->getDuration());
    if (result != kNoError)
        return result;
    // Both codecs count the frames they take into the duration: the average bit rate follows from it.
    SInt64 samples = track->getDuration().getSampleCount();
    // With no samples the division below would be by zero, so the track keeps the bit rate it had.
    if (samples > 0) {
        // The stream's end, with what the file still buffers written out: the size on disk may lag.
        UInt64 size = 0;
        // A failed seek leaves the size at 0, which gives a bit rate of 0 but does not fail the
        // write.
        if (setPos(kAudioStreamFromEnd, 0) == kNoError)
            size = getPos();
        // Worked in fractions: a whole number of bits per frame would put a short or lean file a sample
        // rate off, and one of less than a bit per frame at 0.
        Float64 bitRate = Float64(size) * 8.0 * Float64(track->getSampleRate()) / Float64(samples);
        // For example, 200000 bytes holding 441000 samples at 44100 Hz give 200000 * 8 * 44100 /
        // 441000 = 160000 bits per second. The cap is needed because converting a float beyond the
        // range of UInt32 is undefined.
        track->setBitRate((bitRate >= 4294967295.0) ? std::numeric_limits<UInt32>::max() : UInt32(bitRate));
    }
    return kNoError;
}

ResultCode COggMediaFile::completeWriting(UInt32& fileIndex)
{
    // The close waits for the base class's completion, since finishing the stream still writes to
    // the file and seeks in it.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result != kNoError)
        return result;
    return close();
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static bool sIdentify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata*)
{
    if (file->open(CFileX::kOpenModeRead) != kNoError)
        return false;
    // The answer is kept in a variable so that every path after the open reaches the close at the
    // end.
    bool identified = false;
    char magic[4] = {};
    UInt64 bytesRead = 0;
    if ((file->readAvailableData(magic, 4, bytesRead) == kNoError) && (bytesRead == 4) &&
        (std::memcmp(magic, "OggS", 4) == 0)) {
        // A first stream that is Vorbis is always taken as Vorbis; FLAC in Ogg only when that fails.
        UInt32 codecID = 0;
        std::unique_ptr<CAudioCodec> codec = CAudioCodecRegistry::createDecoder(CVorbisAudioCodec::kCodecID);
        // When no Vorbis decoder can be made the ID stays 0, and FLAC is still tried.
        if (codec) {
            codec->setReadCallbacks(makeFileCodecReadCallbacks(file));
            codecID = codec->canDecode();
        }
        if (codecID == 0) {
            // This assignment destroys the Vorbis decoder. The pointer then holds the decoder
            // whose answer sets the ID, which sUpdateTrack below relies on.
            codec = CAudioCodecRegistry::createDecoder(CFLACAudioCodec::kCodecID);
            if (codec) {
                codec->setReadCallbacks(makeFileCodecReadCallbacks(file));
                // The mode has to be set before canDecode, which would otherwise look for a native
                // FLAC stream.
                sUseOggContainer(codec.get());
                codecID = codec->canDecode();
            }
        }
        if (codecID != 0) {
            CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
            track->setCodecTypeID(codecID);
            if (sUpdateTrack(*codec, track, info) == kNoError) {
                info->setFileTypeID(kOggFileType);
                identified = true;
            }
        }
    }
    (void)file->close();
    return identified;
}

static CMediaFile* sCreateMediaFile(CFileX* file, CFileMediaInfo* info)
{
    return new COggMediaFile(*file, *info);
}

static void sAppendExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    const CString kDefault("ogg");
    SOggMediaFileSettings settings(info->getFileSettings());
    // Exactly one extension is added, and "ogg" is also what the check of a custom extension is
    // given as its default.
    extensions->add(settings.mUseCustomExtension
                        ? CMediaFileRegistry::checkCustomFileExtension(settings.mCustomExtension, kDefault)
                        : kDefault);
}

static void sStartup()
{
    const CString name("Ogg");
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(name, 3, sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, CString("ogg"));
    CMediaFileRegistry::registerReadMediaFile(kOggFileType, name, sCreateMediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
        kOggFileType, name, sAppendExtensions, sCreateMediaFile, CSettingsWindowHooks::showOggSettings);
    writeInfo->addAudioCodec(CVorbisAudioCodec::kCodecID, true);
    writeInfo->addAudioCodec(CFLACAudioCodec::kCodecID, false);
}

void COggMediaFile::registerFileType()
{
    CMediaFileRegistry::registerFileType(kOggFileType, sStartup, nullptr);
}
