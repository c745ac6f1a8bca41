/*
 * Converts a settings record to and from its bytes, and writes narrowband AMR files. A file is a
 * short text header followed by the frames exactly as they are handed in, so the codec argument
 * goes unused while writing; a running byte count and the track's duration yield the bit rate. The
 * startup functions only make the file types known for reading: their factory returns no reader.
 */
#include "media/amr/CAMR_NBMediaFile.h"

#include "media/au/PCMCodecChoices.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/settings/SettingsRecordText.h"
#include "toolbox/Assertion.h"

#include <algorithm>
#include <cstring>
#include <vector>

SQuicktimeMediaFileSettings::SQuicktimeMediaFileSettings(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 size = data.getLength();
    // The size is tested first, so an empty record never has its first byte read. What no branch
    // sets keeps its default.
    if ((size >= 7) && (bytes[0] == 3)) {
        mExtensionChoice = bytes[1];
        mInternetStreamingOption = bytes[2];
        // The length is cut to the bytes after the head: a record of 20 bytes that claims 50
        // yields 13.
        UInt32 length = std::min<UInt32>(UInt32(bytes[3]) | (UInt32(bytes[4]) << 8) |
                                             (UInt32(bytes[5]) << 16) | (UInt32(bytes[6]) << 24),
                                         size - 7);
        if (length > 0)
            mCustomExtension =
                CString(reinterpret_cast<const char*>(bytes + 7), length, CString::kEncodingUTF8);
    } else if ((size >= 515) && (bytes[0] == 2)) {
        mExtensionChoice = bytes[1];
        mInternetStreamingOption = bytes[2];
        // Halved because each code unit takes two bytes: a record of 515 bytes holds at most 255.
        UInt32 count = std::min<UInt32>(UInt32(bytes[3]) | (UInt32(bytes[4]) << 8), (size - 5) / 2);
        mCustomExtension = readSettingsRecordUTF16(bytes + 5, count);
    } else if ((size >= 2) && (bytes[0] == 1))
        mExtensionChoice = bytes[1];
}

CData SQuicktimeMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    // Counted in encoded bytes, not characters: "mov" gives 3, 0, 0, 0 and a record of 10 bytes.
    UInt32 length = text.getLength();
    UInt8 head[7] = {3,
                     UInt8(mExtensionChoice),
                     mInternetStreamingOption,
                     UInt8(length),
                     UInt8(length >> 8),
                     UInt8(length >> 16),
                     UInt8(length >> 24)};
    CData data(head, sizeof(head));
    data.appendData(text);
    return data;
}

namespace {

const CString& sHeaderText()
{
    // Built on the first call, so it doesn't depend on the order in which static objects are set
    // up.
    static const CString sText("#!AMR\n");
    return sText;
}

} // namespace

CAMR_NBMediaFile::CAMR_NBMediaFile(const CFileX& file, const CFileMediaInfo& info) : CMediaFile(file, info) {}

ResultCode CAMR_NBMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    CAudioTrackMediaInfo& info = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    logMediaFileCreation("AMR/NB Media File", info);
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result == 0)
        result = writeString(sHeaderText(), CString::kEncodingUTF8);
    if (result != 0)
        return result;
    // Starts after the header was written, so those six bytes don't enter the bit rate.
    mByteCount = 0;
    info.getDuration() = CTimeInfo();
    info.getDuration().setSampleRate(info.getSampleRate());
    info.getDuration().setSampleCount(0);
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CAMR_NBMediaFile::writeAudioData(UInt32 track, CAudioCodec*, CAudioData* data)
{
    // The file holds a single stream, so only track 0 is accepted, and only while writing.
    if (AssertFailIf((track != 0) || !mWriting))
        return kParamError;
    // The buffer holds AMR frames already: they go to the file as they are.
    ResultCode result = write(data->getBytes(), data->getUsedByteCount());
    if (result != 0)
        return result;
    CAudioTrackMediaInfo& info = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    mByteCount += SInt32(data->getUsedByteCount());
    info.getDuration().addSamples(data->getFrameCount());
    // Stays zero while the buffers carry no frames, and the division below needs that check.
    SInt64 samples = info.getDuration().getSampleCount();
    if (samples != 0)
        info.setBitRate(UInt32(info.getSampleRate() * Float32((SInt64(mByteCount) * 8) / samples)));
    return 0;
}

ResultCode CAMR_NBMediaFile::completeWriting(UInt32, CAudioCodec*, UInt32&)
{
    if (AssertFailIf(!mWriting))
        return kParamError;
    // The header states no sizes, so nothing has to be patched before closing.
    return close();
}

// Claims no file, whatever it is given.
bool CAMR_NBMediaFile::sIsAMRNBFile(CFileX*, CFileMediaInfo*, CMediaFileMetadata*)
{
    return false;
}

CMediaFile* CAMR_NBMediaFile::sCreateNoReader(CFileX*, CFileMediaInfo*)
{
    return nullptr;
}

void CAMR_NBMediaFile::sStartupAMRNB()
{
    // The entry returned here is needed to attach the extension to it.
    CMediaFileIDInfo* idInfo =
        CMediaFileRegistry::registerIDMediaFile(CString("AMR (Narrowband)"), 4, sIsAMRNBFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("amr"));
    CMediaFileRegistry::registerReadMediaFile(kAMRNBFileType, CString("AMR (Narrowband)"), sCreateNoReader);
}

void CAMR_NBMediaFile::sStartupMovie()
{
    // Registers the type for reading only, with neither an identification function nor an
    // extension.
    CMediaFileRegistry::registerReadMediaFile(kMovieFileType, CString("Quicktime Movie"), sCreateNoReader);
}
