/*
 * Registers a file type with its identifier, reader and writer, and lends an open file to the
 * codec that does the actual decoding or encoding. Both prepare steps open the file before the
 * base class goes on, since the codecs work through callbacks onto it. Writing then runs through
 * encoding, finishing the codec, working out the bit rate and closing. The first track's duration
 * is shared by these steps: it is reset before writing, handed to the codec with each block and at
 * the finish, and then read for its sample count.
 */
#include "media/flac/CFLACMediaFile.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/files/FileCodecCallbacks.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/flac/FLACMediaFileSettings.h"
#include "toolbox/CLogFile.h"

#include <limits>

namespace {

// The codec registry is asked for a decoder under this same code in sIdentify, so it keys more
// than the file type.
constexpr UInt32 kFLACFileType = 'FLAC';

} // namespace

CFLACMediaFile::~CFLACMediaFile() = default;

//----------------------------------------------------------------------------------------------------------------------
// Reading

ResultCode CFLACMediaFile::prepareForRead()
{
    ResultCode result = open(kOpenModeRead);
    if (result != kNoError)
        return result;
    return CMediaFile::prepareForRead();
}

ResultCode CFLACMediaFile::prepareForRead(UInt32, CAudioCodec* codec)
{
    // The callbacks are bound to this object, so the codec reads the file that the overload above
    // has opened.
    codec->setReadCallbacks(makeFileCodecReadCallbacks(this));
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

ResultCode CFLACMediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo* track = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // Logged before the file is opened, so the format is in the log even when the open fails.
    logMessage(CString("FLAC Media File - Creating (") +
               CAudioCodecRegistry::getEncoderNameForID(track->getCodecTypeID()) + CString(", ") +
               CString(UInt32(track->getBits())) + CString(" bits, ") +
               CString(track->getSampleRate(), 10, 0) + CString(" Hz, ") +
               CString(UInt32(track->getChannels())) + CString(" channels)"));

    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;
    // The count starts from zero samples at the track's own rate; completeWriting later divides by
    // what this object holds.
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track->getSampleRate());
    return CMediaFile::prepareForWrite();
}

ResultCode CFLACMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    // The comments only when the write asks for tags.
    codec->setWriteCallbacks(getWholeFileWriteCallbacks());
    // Only this codec class takes a channel layout; another codec goes on without one. Map and
    // mask come from the track being written.
    if (auto* flac = dynamic_cast<CFLACAudioCodec*>(codec))
        flac->setEncodingChannelLayout(
            getWrittenChannelMap(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)),
            getWrittenChannelMask(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)));
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CFLACMediaFile::writeAudioData(UInt32, CAudioCodec* codec, CAudioData* data)
{
    // The track number is not used: the duration passed is the first track's, the one
    // prepareForWrite reset.
    return codec->encode(data, &mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

ResultCode CFLACMediaFile::completeWriting(UInt32, CAudioCodec* codec, UInt32&)
{
    CAudioTrackMediaInfo* track = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // The codec must finish before the size is taken below, so that its last output is counted.
    ResultCode result = codec->finish(&track->getDuration());
    if (result != kNoError)
        return result;
    SInt64 samples = track->getDuration().getSampleCount();
    // Guards the division below, and keeps a negative count from turning into a huge unsigned one.
    if (samples > 0) {
        // The stream's end, with what the file still buffers written out: the size on disk may lag.
        UInt64 size = 0;
        // If the seek fails, the size stays 0 and so does the bit rate; the write still succeeds.
        if (setPos(kAudioStreamFromEnd, 0) == kNoError)
            size = getPos();
        // The inner division is in whole numbers, so bits per sample are rounded down before the
        // rate multiplies them: 1000000 bytes for 441000 samples at 44100 Hz give 18, hence
        // 793800.
        Float64 bitRate = Float64(track->getSampleRate()) * Float64(size * 8 / UInt64(samples));
        // Capped because converting a floating-point value beyond the range of UInt32 is
        // undefined.
        track->setBitRate((bitRate >= 4294967295.0) ? std::numeric_limits<UInt32>::max() : UInt32(bitRate));
    }
    return kNoError;
}

ResultCode CFLACMediaFile::completeWriting(UInt32& fileIndex)
{
    // The base class goes first, while the file is still open for the codec to finish the stream.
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
    std::unique_ptr<CAudioCodec> codec = CAudioCodecRegistry::createDecoder(kFLACFileType);
    bool identified = false;
    if (codec) {
        codec->setReadCallbacks(makeFileCodecReadCallbacks(file));
        UInt32 codecID = codec->canDecode();
        // Zero means the codec does not recognise the stream; any other value is the codec ID the
        // track gets.
        if (codecID != 0) {
            CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
            track->setCodecTypeID(codecID);
            constexpr UInt32 kFlags = CFLACAudioCodec::kUpdateBits | CFLACAudioCodec::kUpdateSampleRate |
                                      CFLACAudioCodec::kUpdateChannelMap | CAudioCodec::kUpdateDuration |
                                      CAudioCodec::kUpdateBitRate | CFLACAudioCodec::kUpdateMetadata;
            auto* flac = dynamic_cast<CFLACAudioCodec*>(codec.get());
            // The FLAC codec's own overload also takes the file's media info; any other decoder
            // gets the general call.
            ResultCode result = (flac != nullptr) ? flac->updateTrackMediaInfo(track, kFlags, info)
                                                  : codec->updateTrackMediaInfo(track, kFlags);
            if (result == kNoError) {
                info->setFileTypeID(kFLACFileType);
                identified = true;
            }
        }
    }
    // The codec goes before the file is closed, because its callbacks still refer to that file.
    codec.reset();
    (void)file->close();
    return identified;
}

static CMediaFile* sCreateMediaFile(CFileX* file, CFileMediaInfo* info)
{
    return new CFLACMediaFile(*file, *info);
}

static void sAppendExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    const CString kDefault("flac");
    SFLACMediaFileSettings settings(info->getFileSettings());
    // Exactly one extension is added either way.
    extensions->add(settings.mUseCustomExtension
                        ? CMediaFileRegistry::checkCustomFileExtension(settings.mCustomExtension, kDefault)
                        : kDefault);
}

static void sStartup()
{
    const CString name("FLAC");
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(name, 3, sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, CString("flac"));
    CMediaFileRegistry::registerReadMediaFile(kFLACFileType, name, sCreateMediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
        kFLACFileType, name, sAppendExtensions, sCreateMediaFile, CSettingsWindowHooks::showFLACFileSettings);
    writeInfo->addAudioCodec(CFLACAudioCodec::kCodecID, true);
}

void CFLACMediaFile::registerFileType()
{
    CMediaFileRegistry::registerFileType(kFLACFileType, sStartup, nullptr);
}
