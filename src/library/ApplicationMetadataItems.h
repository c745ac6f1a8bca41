// The metadata items that describe media info rather than tags: file name and type, sizes and dates,
// duration and bit rate, the audio and video track properties, and the library an asset belongs to. Each
// computes its value from the provider it is asked about, by the provider's type ID: a media asset
// ('MeAs'), a file ('CFMI'), an audio track ('CAMI') or a video track ('CVMI'); 'Dura' and 'BtRt' answer
// for any media info ('MeIn' too). A provider of any other type gives the empty text and the item's
// "nothing" number, which is also what an asset or track without the track kind reads.
//
// The launch-time set-up registers the five media-info families and their items in the shared registry,
// declares which items of the tag families mean the same thing (with the converters between them) and
// fills the default column settings of the convert and search windows. It runs once, from the start-up
// list, after the media file registry's start-up, which installs the media format services and registers
// the tag families.
#pragma once

#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"

// 'Dura': the duration of a media info, in the preferred time units without unit letters.
class CMediaInfoDurationMetadataItem : public CTimeInfoMetadataItem
{
public:
    CMediaInfoDurationMetadataItem();
    CMetadataItem* clone() const override;
    // The empty text for a provider that is no media info.
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    // Zero seconds for a provider that is no media info.
    CTimeInfo getTimeInfo(const CMetadataValueProvider& provider) const override;
    UInt32 getTimeFormat() const override;
};

// 'BtRt': the bit rate of a media info, with units.
class CMediaInfoBitrateMetadataItem : public TIntegerMetadataItem<UInt32>
{
public:
    CMediaInfoBitrateMetadataItem();
    CMetadataItem* clone() const override;
    // 0 for a provider that is no media info.
    UInt32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'ACdc': the decoder name of the audio codec.
class CAudioTrackMediaInfoCodecMetadataItem : public CStringMetadataItem
{
public:
    CAudioTrackMediaInfoCodecMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'ABts': the bit depth; 253 without an audio track.
class CAudioTrackMediaInfoBitsMetadataItem : public TIntegerMetadataItem<UInt8>
{
public:
    static constexpr UInt8 kNoValue = 253;

    CAudioTrackMediaInfoBitsMetadataItem();
    CMetadataItem* clone() const override;
    UInt8 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'ARte': the sample rate, shown in kilohertz; −40 without an audio track.
class CAudioTrackMediaInfoSampleRateMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -40;

    CAudioTrackMediaInfoSampleRateMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'AChn': the channel count, shown by its layout name ("Mono", "Stereo", …); 0xFFFD without an audio
// track.
class CAudioTrackMediaInfoChannelsMetadataItem : public TIntegerMetadataItem<UInt16>
{
public:
    static constexpr UInt16 kNoValue = 0xFFFD;

    CAudioTrackMediaInfoChannelsMetadataItem();
    CMetadataItem* clone() const override;
    UInt16 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'APek': the peak level, linear, shown in decibels of full scale; −1 when not measured or without an
// audio track.
class CAudioTrackMediaInfoPeakValueMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -1;

    CAudioTrackMediaInfoPeakValueMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'ARMS': the RMS level, as 'APek'.
class CAudioTrackMediaInfoRMSValueMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -1;

    CAudioTrackMediaInfoRMSValueMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'VCdc': the name of the video codec.
class CVideoTrackMediaInfoCodecMetadataItem : public CStringMetadataItem
{
public:
    CVideoTrackMediaInfoCodecMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'VWid': the frame width in pixels; −1 without a video track.
class CVideoTrackMediaInfoFrameWidthMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -1;

    CVideoTrackMediaInfoFrameWidthMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'VHei': the frame height, as 'VWid'.
class CVideoTrackMediaInfoFrameHeightMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -1;

    CVideoTrackMediaInfoFrameHeightMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'VSze': the frame size text, "640 x 480".
class CVideoTrackMediaInfoFrameSizeMetadataItem : public CStringMetadataItem
{
public:
    CVideoTrackMediaInfoFrameSizeMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'VRte': the frame rate; −1 without a video track.
class CVideoTrackMediaInfoFramerateMetadataItem : public TFloatMetadataItem<Float32>
{
public:
    static constexpr Float32 kNoValue = -1;

    CVideoTrackMediaInfoFramerateMetadataItem();
    CMetadataItem* clone() const override;
    Float32 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'FlNm': the file name; an asset's names joined by ", "; a track's file name marked as its track.
class CFileMediaInfoFilenameMetadataItem : public CStringMetadataItem
{
public:
    CFileMediaInfoFilenameMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    // Made of the files' names only, which an asset is told of.
    bool isSortKeyKeepable() const override { return true; }
};

// 'FlNX': the file name without its extension ("Take 1" for Take 1.wav); an asset's names each without
// its extension, joined by ", ". Naming rules build output names from it.
class CFileMediaInfoFilenameNoExtensionMetadataItem : public CStringMetadataItem
{
public:
    CFileMediaInfoFilenameNoExtensionMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    // Made of the files' names only, which an asset is told of.
    bool isSortKeyKeepable() const override { return true; }

    // The name less its last "." and what follows; a name without one, or whose only "." starts it
    // (".hidden"), stays whole.
    static CString sGetFilenameWithoutExtension(const CString& filename);
};

// 'FlTy': the display name of the file type.
class CFileMediaInfoTypeMetadataItem : public CStringMetadataItem
{
public:
    CFileMediaInfoTypeMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'FlFS': the stored data fork size plus the stored resource fork size ('FIda' + 'FIrs'), of a file or of
// all an asset's files.
class CFileMediaInfoTotalFileSizeMetadataItem : public TIntegerMetadataItem<UInt64>
{
public:
    CFileMediaInfoTotalFileSizeMetadataItem();
    CMetadataItem* clone() const override;
    UInt64 getNumericValue(const CMetadataValueProvider& provider) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'LNam': the name of the asset's library, without its asset count.
class CMediaAssetLibraryNameMetadataItem : public CStringMetadataItem
{
public:
    CMediaAssetLibraryNameMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'LFNm': the name of the folder of the asset's library.
class CMediaAssetLibraryFolderNameMetadataItem : public CStringMetadataItem
{
public:
    CMediaAssetLibraryFolderNameMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// 'LPth': the POSIX path of the folder of the asset's library.
class CMediaAssetLibraryFolderPathMetadataItem : public CStringMetadataItem
{
public:
    CMediaAssetLibraryFolderPathMetadataItem();
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
};

// Converters registered with the equivalences. The picture converter turns an ID3 attached picture
// ('APIC') into MP4 cover art ('M4Cv') and back, through the media format services.
CData sConvertPicture(UInt32 foundItemID, const CMetadataValueProvider& provider);
// The decimal text of the provider's UInt32 at the found item.
CString sConvertNumberToText(UInt32 foundItemID, const CMetadataValueProvider& provider);
// The provider's text at the found item read as a decimal number (0 without leading digits).
UInt32 sConvertTextToNumber(UInt32 foundItemID, const CMetadataValueProvider& provider);
// The comment converters turn a comment text (FLAC and Vorbis comments, MP4, RIFF INFO) into an ID3
// comment ('COMM', in English without description) and an ID3 comment into its text, through the media
// format services.
CData sConvertTextToComment(UInt32 foundItemID, const CMetadataValueProvider& provider);
CString sConvertCommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider);
// The text the found item shows for the provider's value (the shared registry's item), or its plain text
// when the item is unknown: an ID3 genre frame's number reference becomes the genre's name.
CString sConvertToShownText(UInt32 foundItemID, const CMetadataValueProvider& provider);

// Registers the media-info families and items and then the equivalences between the tag families' items
// in the shared registry. The tag families' items must be registered already; 'BETS'–'SSDO' is declared
// only when 'SSDO' is.
void sRegisterBuiltInMetadata();
// The same in the registry given.
void sRegisterBuiltInMetadata(CMetadataRegistry& registry);

// The launch-time set-up: the registration, then the default column settings of the convert and search
// windows (only items not listed yet are added). Refused, with an error in the log, while the media file
// registry has not started (no media format services); runs only once.
void sSetUpMetadata();

// The rule from which every new smart-set rule row starts: the file name ('FlNm') equal to the empty
// text. Made on first use; lives until the process ends.
const CMetadataItemValueCompareInfo& getDefaultSmartSetRule();
