// The metadata chunk bodies of WAVE and AIFF files that are read field by field: the first byte of the input
// picks the parser, the rest is the body.
//   0  'bext' body: read, built again from what was read and read again, which must give the same
//      texts (cut to the builder's widths) and the same time reference
//   1  'umid' metadata value: the record keeps its identifier
//   2  Pro Tools region record (first 4 bytes the track's length in samples): the region lies inside the
//      track, and its record built and read again gives the same region
//   3  Soundminer block
#include "FuzzSupport.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/protools/ProToolsMetadata.h"
#include "tags/soundminer/SoundminerMetadata.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kFile = "wavechunksFuzzer.cpp";

// The body with its 8-byte time reference reversed: the builder writes it little-endian, the parser takes
// it big-endian.
CData sSwappedTimeReference(const CData& body)
{
    CData swapped(body.getBytePtr(), body.getLength());
    UInt8* bytes = static_cast<UInt8*>(swapped.getMutableBytePtr()) + kBroadcastExtensionTimeReferenceOffset;
    std::reverse(bytes, bytes + 8);
    return swapped;
}

// Whether the second text is the first, or the first cut shorter.
bool sIsCutOf(const CString& text, const CString& cut)
{
    return (cut.getLength() <= text.getLength()) && (text.getSubString(0, cut.getLength()) == cut);
}

void sBroadcastExtension(const CData& body)
{
    CFileMediaInfo first(nullptr);
    CAudioTrackMediaInfo* track = first.addAudioTrackMediaInfo();
    track->setSampleRate(48000);
    parseBroadcastExtensionChunk(first, *track, body);
    if (body.getLength() < kBroadcastExtensionBodySize) {
        fuzz::sCheck(!first.hasValue('BEDe') && !first.hasValue('BETR'), kFile, "a short body set values");
        return;
    }

    CFileMediaInfo second(nullptr);
    CAudioTrackMediaInfo* secondTrack = second.addAudioTrackMediaInfo();
    secondTrack->setSampleRate(48000);
    parseBroadcastExtensionChunk(
        second, *secondTrack,
        sSwappedTimeReference(buildBroadcastExtensionChunk(first, CString(), 48000, 48000)));
    for (UInt32 itemID : {UInt32('BEDe'), UInt32('BEOr'), UInt32('BEOD'), UInt32('BEOT')})
        if (first.hasValue(itemID))
            fuzz::sCheck(sIsCutOf(first.getString(itemID), second.getString(itemID)), kFile,
                         "a text written and read again is not the text read");
    // Below 2^52 samples the seconds value converts back to the same count.
    UInt64 timeReference = first.getUInt64('BETR');
    if (timeReference < (UInt64(1) << 52))
        fuzz::sCheck(second.getUInt64('BETR') == timeReference, kFile,
                     "a time reference written and read again moved");
}

void sUniqueID(const CData& value)
{
    CMetadataMap provider;
    provider.setData('umid', value);
    ProToolsUniqueIDRecord record = getProToolsUniqueID(provider);
    if (value.getLength() >= kProToolsUniqueIDRecordSize)
        fuzz::sCheck(std::memcmp(record.data(), value.getBytePtr(), kProToolsUniqueIDSize) == 0, kFile,
                     "the stored identifier was not kept");
}

void sRegionRecord(fuzz::CInput& input)
{
    UInt32 trackSamples = input.takeUInt32();
    CData record = input.takeRest();
    CFileMediaInfo file(nullptr);
    CAudioTrackMediaInfo* track = file.addAudioTrackMediaInfo();
    track->setSampleRate(48000);
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, trackSamples, 48000);

    CRegion first;
    if (!parseProToolsRecord(record, first, *track)) {
        fuzz::sCheck(record.getLength() < kProToolsRegionRecordSize, kFile, "a whole record was refused");
        return;
    }
    SInt64 start = first.mStartTime.getSampleCount();
    SInt64 duration = first.mDuration.getSampleCount();
    fuzz::sCheck((start >= 0) && (duration >= 0) && (start + duration <= SInt64(trackSamples)), kFile,
                 "a region lies outside its track");
    fuzz::sCheck(first.mName.getLength() <= kProToolsRegionNameMaxLength, kFile, "a name is too long");
    (void)takeProToolsWholeFileRecord(first, file, *track);

    ProToolsRegionRecord built = buildProToolsRecord(first, *track);
    CRegion second;
    fuzz::sCheck(parseProToolsRecord(CData(built.data(), UInt32(built.size())), second, *track), kFile,
                 "a built record was refused");
    fuzz::sCheck((second.mStartTime.getSampleCount() == start) &&
                     (second.mDuration.getSampleCount() == duration) &&
                     (second.mSynchPoint.getSampleCount() == first.mSynchPoint.getSampleCount()) &&
                     (second.mUserTimeStamp.getSampleCount() == first.mUserTimeStamp.getSampleCount()) &&
                     (second.mOrigTimeStamp.getSampleCount() == first.mOrigTimeStamp.getSampleCount()),
                 kFile, "a region written and read again moved");
    fuzz::sCheck(second.mName == first.mName, kFile, "a region name written and read again changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    switch (input.takeByte() % 4) {
    case 0:
        sBroadcastExtension(input.takeRest());
        break;
    case 1:
        sUniqueID(input.takeRest());
        break;
    case 2:
        sRegionRecord(input);
        break;
    default: {
        CMetadataMap storage;
        parseSoundminerData(input.takeRest(), storage);
        break;
    }
    }
    return 0;
}
