/*
 * Turns the properties of assets, files and tracks into metadata items, registers them together
 * with the equivalences between tag formats, and builds the default columns for converting and
 * searching. An item asked for a value first finds out what kind of provider it has, by type ID
 * and dynamic cast, and gives an empty text, zero or kNoValue to a kind it does not serve.
 * sSetUpMetadata drives the rest: it needs the media format services installed, registers items
 * and equivalences, and only then adds the columns, which look up their items in the registry.
 */
#include "library/ApplicationMetadataItems.h"

#include "library/CAudioDisplaySettings.h"
#include "library/CDatabase.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/MediaFormatServices.h"
#include "library/MediaInfoItemNames.h"
#include "toolbox/CLogFile.h"

#include <span>

namespace {

// The flags of nearly all items made here. The duration item passes the derived flag alone, and
// 'FlFC' is displayable and editable but not derived.
constexpr UInt32 kDerivedDisplayable = CMetadataItem::kFlagDerived | CMetadataItem::kFlagDisplayable;
// The byte-count format of the size items.
constexpr UInt32 kByteCountFormat = 0x60;
// The date and time styles of the file dates.
constexpr UInt32 kFileDateStyle = 2;
constexpr UInt32 kFileTimeStyle = 1;

//----------------------------------------------------------------------------------------------------------------------
// Providers by type

// The provider as the class its type ID stands for, or null when it has another type ID (or claims one
// without being that class).
template <typename T> const T* sProviderAs(const CMetadataValueProvider& provider, UInt32 typeID)
{
    // The ID is compared first, so the dynamic cast runs only for a provider that claims the type.
    return (provider.getTypeID() == typeID) ? dynamic_cast<const T*>(&provider) : nullptr;
}

// Asks only for the multi-file side of an asset. sLibraryOfAsset casts a provider with the same
// 'MeAs' ID to CMediaAsset instead, because the library is reached through that class.
const CMultiFileMediaInfo* sAsset(const CMetadataValueProvider& provider)
{
    return sProviderAs<CMultiFileMediaInfo>(provider, 'MeAs');
}

const CFileMediaInfo* sFile(const CMetadataValueProvider& provider)
{
    return sProviderAs<CFileMediaInfo>(provider, 'CFMI');
}

// Audio and video tracks have separate IDs, so an audio item gets null for a video track, and the
// other way round, and falls through to its missing value.
const CAudioTrackMediaInfo* sAudioTrack(const CMetadataValueProvider& provider)
{
    return sProviderAs<CAudioTrackMediaInfo>(provider, 'CAMI');
}

const CVideoTrackMediaInfo* sVideoTrack(const CMetadataValueProvider& provider)
{
    return sProviderAs<CVideoTrackMediaInfo>(provider, 'CVMI');
}

// Any media info: an asset, a file, a track or a plain media info.
const CMediaInfo* sMediaInfo(const CMetadataValueProvider& provider)
{
    // The accepted IDs are listed instead of relying on the cast alone: a provider with any other
    // ID gets null even if its class derives from CMediaInfo. A new kind of media info has to be
    // added here before duration and bit rate work for it.
    switch (provider.getTypeID()) {
    case 'MeAs':
    case 'MeIn':
    case 'CFMI':
    case 'CAMI':
    case 'CVMI':
        return dynamic_cast<const CMediaInfo*>(&provider);
    default:
        return nullptr;
    }
}

// Null has two causes, a provider that is no asset and an asset that belongs to no library. The
// library items treat both alike and show an empty text.
const CMediaAssetLibrary* sLibraryOfAsset(const CMetadataValueProvider& provider)
{
    const CMediaAsset* asset = sProviderAs<CMediaAsset>(provider, 'MeAs');
    return (asset != nullptr) ? asset->getMediaAssetLibrary() : nullptr;
}

//----------------------------------------------------------------------------------------------------------------------
// Names

CString sShortName(CString (*getName)(UInt32, bool), UInt32 itemID)
{
    // The flag chooses between the two forms of one name function's answer: false gives the short
    // name, true the full one.
    return getName(itemID, false);
}

// Each item constructor calls this and sShortName with the name function of its own family and its
// own ID, so the ID appears three times in a constructor and all three must agree.
CString sFullName(CString (*getName)(UInt32, bool), UInt32 itemID)
{
    return getName(itemID, true);
}

// The name of a codec, or the empty text for codec 0 (no track, or none stored).
CString sAudioCodecName(UInt32 codecTypeID)
{
    return (codecTypeID == 0) ? CString() : CMediaFormatServices::getAudioDecoderNameForID(codecTypeID);
}

// The callers know only the codec and not the file type, so the lookup uses the selector for any
// readable file. As with audio, codec 0 is answered here and never reaches the services.
CString sVideoCodecName(UInt32 codecTypeID)
{
    return (codecTypeID == 0)
               ? CString()
               : CMediaFormatServices::getVideoCodecNameForID(kMediaFileAnyReadInfoSelector, codecTypeID);
}

// Used for the levels of single tracks. An asset formats its peak and RMS levels through its own
// methods.
CString sLevelText(Float32 level)
{
    return CAudioTrackMediaInfo::sGetDecibelString(level, 1.0f);
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// CMediaInfoDurationMetadataItem

CMediaInfoDurationMetadataItem::CMediaInfoDurationMetadataItem()
    : CTimeInfoMetadataItem('Dura', sShortName(sGetGeneralInfoItemName, 'Dura'),
                            sFullName(sGetGeneralInfoItemName, 'Dura'), CMetadataItem::kFlagDerived)
{
}

// Each item class here overrides clone with its own type. A class that merely inherited it would
// be copied as its base class, and the copy would lose the overrides that compute the value.
CMetadataItem* CMediaInfoDurationMetadataItem::clone() const
{
    return new CMediaInfoDurationMetadataItem(*this);
}

// The kind of provider is tested before the base class formats anything, because getTimeInfo
// answers zero time for a foreign provider and that would be shown as a real duration. Such a
// provider gets an empty text even when zeroForMissing is set.
CString CMediaInfoDurationMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                         bool zeroForMissing) const
{
    if (sMediaInfo(provider) == nullptr)
        return CString();
    return CTimeInfoMetadataItem::getValueAsString(provider, zeroForMissing);
}

// Zero time stands both for a provider that is no media info and for a media info of no length, so
// a caller that must tell them apart has to test the provider itself.
CTimeInfo CMediaInfoDurationMetadataItem::getTimeInfo(const CMetadataValueProvider& provider) const
{
    const CMediaInfo* mediaInfo = sMediaInfo(provider);
    if (mediaInfo == nullptr)
        return gZeroTime;
    // The infos made of parts compute their duration when asked, without changing anything.
    return mediaInfo->getDuration();
}

// The display units are read on each call and not kept in the item, so a change of the default
// units applies to the next text without registering the item again.
UInt32 CMediaInfoDurationMetadataItem::getTimeFormat() const
{
    return CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
}

//----------------------------------------------------------------------------------------------------------------------
// CMediaInfoBitrateMetadataItem

CMediaInfoBitrateMetadataItem::CMediaInfoBitrateMetadataItem()
    : TIntegerMetadataItem<UInt32>('BtRt', sShortName(sGetGeneralInfoItemName, 'BtRt'),
                                   sFullName(sGetGeneralInfoItemName, 'BtRt'), kDerivedDisplayable)
{
}

CMetadataItem* CMediaInfoBitrateMetadataItem::clone() const
{
    return new CMediaInfoBitrateMetadataItem(*this);
}

// A provider that is no media info gives 0, the same as a media info whose bit rate is 0. Only
// getValueAsString keeps the two apart.
UInt32 CMediaInfoBitrateMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    const CMediaInfo* mediaInfo = sMediaInfo(provider);
    return (mediaInfo != nullptr) ? mediaInfo->getBitRate() : 0;
}

// Asks the media info directly instead of going through getNumericValue: its 0 for a foreign
// provider would be formatted as a rate, where an empty text is wanted.
CString CMediaInfoBitrateMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    const CMediaInfo* mediaInfo = sMediaInfo(provider);
    return (mediaInfo != nullptr) ? CMediaInfo::sBitRateToString(mediaInfo->getBitRate(), true) : CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoCodecMetadataItem

CAudioTrackMediaInfoCodecMetadataItem::CAudioTrackMediaInfoCodecMetadataItem()
    : CStringMetadataItem('ACdc', sShortName(sGetAudioInfoItemName, 'ACdc'),
                          sFullName(sGetAudioInfoItemName, 'ACdc'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoCodecMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoCodecMetadataItem(*this);
}

// The pattern of the audio items: an asset is asked first, then a single audio track, and anything
// else has no value. A file provider counts as anything else, so a row for a whole file shows no
// codec although the file may hold tracks.
CString CAudioTrackMediaInfoCodecMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                bool) const
{
    // The asset hands over a codec ID and not a name, so assets and tracks get their text from the
    // same helper and the same codec reads alike in both kinds of row.
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return sAudioCodecName(asset->getAudioCodecTypeID(-1));
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return sAudioCodecName(track->getCodecTypeID());
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoBitsMetadataItem

CAudioTrackMediaInfoBitsMetadataItem::CAudioTrackMediaInfoBitsMetadataItem()
    : TIntegerMetadataItem<UInt8>('ABts', sShortName(sGetAudioInfoItemName, 'ABts'),
                                  sFullName(sGetAudioInfoItemName, 'ABts'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoBitsMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoBitsMetadataItem(*this);
}

// kNoValue marks a provider that is neither an asset nor an audio track. The bit rate and file
// size items answer 0 in that case, so callers cannot use one test for all numeric items.
UInt8 CAudioTrackMediaInfoBitsMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioBits(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return track->getBits();
    return kNoValue;
}

// Does not build on getNumericValue, whose kNoValue would have to be filtered out first. The asset
// formats its own text and the track goes through the static formatter, so a change to the wording
// has to reach both.
CString CAudioTrackMediaInfoBitsMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                               bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioBitsAsString(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return CAudioTrackMediaInfo::sBitsToString(track->getBits(), false);
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoSampleRateMetadataItem

CAudioTrackMediaInfoSampleRateMetadataItem::CAudioTrackMediaInfoSampleRateMetadataItem()
    : TFloatMetadataItem<Float32>('ARte', sShortName(sGetAudioInfoItemName, 'ARte'),
                                  sFullName(sGetAudioInfoItemName, 'ARte'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoSampleRateMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoSampleRateMetadataItem(*this);
}

// The track is asked with the same false flag here as in getValueAsString. Changing one of them
// alone would let the number used for comparing drift from the text on screen.
Float32
CAudioTrackMediaInfoSampleRateMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioSampleRate(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return track->getSampleRate(false);
    return kNoValue;
}

// The asset supplies a finished text, while a track's rate is formatted here. A provider of
// another kind gets an empty text and not a formatted kNoValue.
CString CAudioTrackMediaInfoSampleRateMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                     bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioSampleRateAsString(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return CAudioTrackMediaInfo::sSampleRateToString(true, track->getSampleRate(false));
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoChannelsMetadataItem

CAudioTrackMediaInfoChannelsMetadataItem::CAudioTrackMediaInfoChannelsMetadataItem()
    : TIntegerMetadataItem<UInt16>('AChn', sShortName(sGetAudioInfoItemName, 'AChn'),
                                   sFullName(sGetAudioInfoItemName, 'AChn'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoChannelsMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoChannelsMetadataItem(*this);
}

// The result is a plain count of 16 bits, or kNoValue. An asset can return kNoValue as well, which
// is why getValueAsString checks the number and not just the kind of provider.
UInt16 CAudioTrackMediaInfoChannelsMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    // A split-file asset counts its files.
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioChannels(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return track->getChannels();
    return kNoValue;
}

// Unlike bits and sample rate, assets and tracks share one formatter here, fed by getNumericValue.
// There are therefore two ways to an empty text: a foreign provider, and an asset whose number is
// missing.
CString CAudioTrackMediaInfoChannelsMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                   bool) const
{
    if ((sAsset(provider) == nullptr) && (sAudioTrack(provider) == nullptr))
        return CString();
    UInt16 channels = getNumericValue(provider);
    // An asset without an audio track has no count to show.
    if (channels == kNoValue)
        return CString();
    // The formatter receives the plain number of channels, so a two-channel track passes 2.
    return CAudioTrackMediaInfo::sChannelMapToString(channels, true);
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoPeakValueMetadataItem

CAudioTrackMediaInfoPeakValueMetadataItem::CAudioTrackMediaInfoPeakValueMetadataItem()
    : TFloatMetadataItem<Float32>('APek', sShortName(sGetAudioInfoItemName, 'APek'),
                                  sFullName(sGetAudioInfoItemName, 'APek'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoPeakValueMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoPeakValueMetadataItem(*this);
}

// The number is the level as the media info stores it, while the text is that level in decibels. A
// comparison value for this item must therefore be a stored level and not the figure seen in the
// column.
Float32
CAudioTrackMediaInfoPeakValueMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioPeakValue(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return track->getPeakValue();
    return kNoValue;
}

// An asset converts its level to decibels itself and a track's goes through sLevelText. No level
// is formatted for other providers, whose text is empty.
CString CAudioTrackMediaInfoPeakValueMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                    bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioPeakValueAsDecibelString(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return sLevelText(track->getPeakValue());
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CAudioTrackMediaInfoRMSValueMetadataItem

CAudioTrackMediaInfoRMSValueMetadataItem::CAudioTrackMediaInfoRMSValueMetadataItem()
    : TFloatMetadataItem<Float32>('ARMS', sShortName(sGetAudioInfoItemName, 'ARMS'),
                                  sFullName(sGetAudioInfoItemName, 'ARMS'), kDerivedDisplayable)
{
}

CMetadataItem* CAudioTrackMediaInfoRMSValueMetadataItem::clone() const
{
    return new CAudioTrackMediaInfoRMSValueMetadataItem(*this);
}

// Handled like the peak value: the stored level here, decibels in the text. The two items differ
// only in which level they ask for, so a change to one usually belongs in the other.
Float32
CAudioTrackMediaInfoRMSValueMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioRMSValue(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return track->getRMSValue();
    return kNoValue;
}

// Keeps to the order of getNumericValue, asset before audio track, so that number and text come
// from the same source for any provider.
CString CAudioTrackMediaInfoRMSValueMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                   bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getAudioRMSValueAsDecibelString(-1);
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return sLevelText(track->getRMSValue());
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CVideoTrackMediaInfoCodecMetadataItem

CVideoTrackMediaInfoCodecMetadataItem::CVideoTrackMediaInfoCodecMetadataItem()
    : CStringMetadataItem('VCdc', sShortName(sGetVideoInfoItemName, 'VCdc'),
                          sFullName(sGetVideoInfoItemName, 'VCdc'), kDerivedDisplayable)
{
}

CMetadataItem* CVideoTrackMediaInfoCodecMetadataItem::clone() const
{
    return new CVideoTrackMediaInfoCodecMetadataItem(*this);
}

// The video counterpart of the audio codec item. It is a text item, so it offers the codec's name
// and no number; the codec ID is used only for the lookup.
CString CVideoTrackMediaInfoCodecMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return sVideoCodecName(asset->getVideoCodecTypeID(-1));
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return sVideoCodecName(track->getCodecTypeID());
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CVideoTrackMediaInfoFrameWidthMetadataItem

CVideoTrackMediaInfoFrameWidthMetadataItem::CVideoTrackMediaInfoFrameWidthMetadataItem()
    : TFloatMetadataItem<Float32>('VWid', sShortName(sGetVideoInfoItemName, 'VWid'),
                                  sFullName(sGetVideoInfoItemName, 'VWid'), kDerivedDisplayable)
{
}

CMetadataItem* CVideoTrackMediaInfoFrameWidthMetadataItem::clone() const
{
    return new CVideoTrackMediaInfoFrameWidthMetadataItem(*this);
}

// The dimension is a Float32 and not an integer, and kNoValue is returned for a provider that is
// neither an asset nor a video track.
Float32
CVideoTrackMediaInfoFrameWidthMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getVideoFrameWidth(-1);
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return track->getFrameWidth();
    return kNoValue;
}

// The kind is tested before the number is read, so the kNoValue of a foreign provider does not
// reach the formatter. Assets and tracks then share that formatter.
CString CVideoTrackMediaInfoFrameWidthMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                     bool) const
{
    if ((sAsset(provider) == nullptr) && (sVideoTrack(provider) == nullptr))
        return CString();
    return CVideoTrackMediaInfo::sFrameDimensionToString(true, getNumericValue(provider));
}

//----------------------------------------------------------------------------------------------------------------------
// CVideoTrackMediaInfoFrameHeightMetadataItem

CVideoTrackMediaInfoFrameHeightMetadataItem::CVideoTrackMediaInfoFrameHeightMetadataItem()
    : TFloatMetadataItem<Float32>('VHei', sShortName(sGetVideoInfoItemName, 'VHei'),
                                  sFullName(sGetVideoInfoItemName, 'VHei'), kDerivedDisplayable)
{
}

CMetadataItem* CVideoTrackMediaInfoFrameHeightMetadataItem::clone() const
{
    return new CVideoTrackMediaInfoFrameHeightMetadataItem(*this);
}

// Mirrors the width item line by line. Both dimensions have to treat the same providers in the
// same way, or a row could show a width without a height.
Float32
CVideoTrackMediaInfoFrameHeightMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getVideoFrameHeight(-1);
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return track->getFrameHeight();
    return kNoValue;
}

// Uses the same formatter and the same flag as the width, which keeps the two columns in one
// notation.
CString CVideoTrackMediaInfoFrameHeightMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                      bool) const
{
    if ((sAsset(provider) == nullptr) && (sVideoTrack(provider) == nullptr))
        return CString();
    return CVideoTrackMediaInfo::sFrameDimensionToString(true, getNumericValue(provider));
}

//----------------------------------------------------------------------------------------------------------------------
// CVideoTrackMediaInfoFrameSizeMetadataItem

CVideoTrackMediaInfoFrameSizeMetadataItem::CVideoTrackMediaInfoFrameSizeMetadataItem()
    : CStringMetadataItem('VSze', sShortName(sGetVideoInfoItemName, 'VSze'),
                          sFullName(sGetVideoInfoItemName, 'VSze'), kDerivedDisplayable)
{
}

CMetadataItem* CVideoTrackMediaInfoFrameSizeMetadataItem::clone() const
{
    return new CVideoTrackMediaInfoFrameSizeMetadataItem(*this);
}

// Offers the size as text only. Code that needs to compare dimensions as numbers has the separate
// width and height items for that.
CString CVideoTrackMediaInfoFrameSizeMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                    bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getVideoFrameSizeAsString(-1);
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return track->getFrameSizeAsString(false);
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CVideoTrackMediaInfoFramerateMetadataItem

CVideoTrackMediaInfoFramerateMetadataItem::CVideoTrackMediaInfoFramerateMetadataItem()
    : TFloatMetadataItem<Float32>('VRte', sShortName(sGetVideoInfoItemName, 'VRte'),
                                  sFullName(sGetVideoInfoItemName, 'VRte'), kDerivedDisplayable)
{
}

CMetadataItem* CVideoTrackMediaInfoFramerateMetadataItem::clone() const
{
    return new CVideoTrackMediaInfoFramerateMetadataItem(*this);
}

// As with the other video items, a file provider gives kNoValue: the rate belongs to an asset or
// to a single video track.
Float32
CVideoTrackMediaInfoFramerateMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getVideoFramerate(-1);
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return track->getFramerate();
    return kNoValue;
}

// The kind is tested first for the same reason as with the width: a foreign provider's kNoValue
// would otherwise be formatted as a rate.
CString CVideoTrackMediaInfoFramerateMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                    bool) const
{
    if ((sAsset(provider) == nullptr) && (sVideoTrack(provider) == nullptr))
        return CString();
    return CVideoTrackMediaInfo::sFramerateToString(false, getNumericValue(provider));
}

//----------------------------------------------------------------------------------------------------------------------
// CFileMediaInfoFilenameMetadataItem

CFileMediaInfoFilenameMetadataItem::CFileMediaInfoFilenameMetadataItem()
    : CStringMetadataItem('FlNm', sShortName(sGetFileInfoItemName, 'FlNm'),
                          sFullName(sGetFileInfoItemName, 'FlNm'), kDerivedDisplayable)
{
}

CMetadataItem* CFileMediaInfoFilenameMetadataItem::clone() const
{
    return new CFileMediaInfoFilenameMetadataItem(*this);
}

// The only video or audio related text here that serves all four kinds of provider: assets, files,
// audio tracks and video tracks. The first two give real file names, while a track gives a label
// built from the name of the file that owns it.
CString CFileMediaInfoFilenameMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                             bool) const
{
    // Built once, on the first call, and put before the label of a track. An audio track of
    // take.mov reads as five spaces followed by "take.mov - Audio Track", so this value must not
    // be used as a file name.
    static const CString sTrackIndent("     ");
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return asset->getFilenamesString();
    if (const CFileMediaInfo* file = sFile(provider))
        return file->getFilename();
    // A track made on its own (a format descriptor, a clone) belongs to no file and has no name.
    if (const CAudioTrackMediaInfo* track = sAudioTrack(provider))
        return (track->getOwner() != nullptr)
                   ? sTrackIndent + track->getOwner()->getFilename() + CString(" - Audio Track")
                   : CString();
    // The owner is tested here as in the audio branch, since the label cannot be built without a
    // file to name.
    if (const CVideoTrackMediaInfo* track = sVideoTrack(provider))
        return (track->getOwner() != nullptr)
                   ? sTrackIndent + track->getOwner()->getFilename() + CString(" - Video Track")
                   : CString();
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CFileMediaInfoFilenameNoExtensionMetadataItem

CFileMediaInfoFilenameNoExtensionMetadataItem::CFileMediaInfoFilenameNoExtensionMetadataItem()
    : CStringMetadataItem('FlNX', sShortName(sGetFileInfoItemName, 'FlNX'),
                          sFullName(sGetFileInfoItemName, 'FlNX'), kDerivedDisplayable)
{
}

CMetadataItem* CFileMediaInfoFilenameNoExtensionMetadataItem::clone() const
{
    return new CFileMediaInfoFilenameNoExtensionMetadataItem(*this);
}

// Serves assets and files only. A track, which has a label under 'FlNm', gives an empty text here.
CString
CFileMediaInfoFilenameNoExtensionMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider)) {
        // Each name loses its own extension: the names are joined only for showing.
        CString names;
        // An asset with the files "a.L.wav" and "a.R.wav" gives "a.L, a.R". Cutting the joined
        // text once would remove only the last extension. An asset without files leaves the loop
        // untouched and gives an empty text.
        for (UInt32 i = 0; i < asset->getNumFileMediaInfos(); i++) {
            // The separator goes before every name but the first, so there is none at the end.
            if (i > 0)
                names += CString(", ");
            names += sGetFilenameWithoutExtension(asset->getFileMediaInfoAtIndex(i)->getFilename());
        }
        return names;
    }
    if (const CFileMediaInfo* file = sFile(provider))
        return sGetFilenameWithoutExtension(file->getFilename());
    return CString();
}

// Cuts at the last period, so "take.01.wav" becomes "take.01" and "name." becomes "name". It is a
// plain text operation: whatever follows the last period is dropped, whether or not it is a known
// extension.
CString CFileMediaInfoFilenameNoExtensionMetadataItem::sGetFilenameWithoutExtension(const CString& filename)
{
    // Searching the UTF-8 bytes is sound because the byte of a period does not occur inside a
    // longer UTF-8 sequence, so the cut cannot split a character.
    std::string name = filename.getUTF8String();
    size_t period = name.rfind('.');
    // Without a period there is nothing to cut. A period in first place, as in ".hidden", is part
    // of the name, and cutting there would leave an empty text.
    if ((period == std::string::npos) || (period == 0))
        return filename;
    return CString(name.substr(0, period));
}

//----------------------------------------------------------------------------------------------------------------------
// CFileMediaInfoTypeMetadataItem

CFileMediaInfoTypeMetadataItem::CFileMediaInfoTypeMetadataItem()
    : CStringMetadataItem('FlTy', sShortName(sGetFileInfoItemName, 'FlTy'),
                          sFullName(sGetFileInfoItemName, 'FlTy'), kDerivedDisplayable)
{
}

CMetadataItem* CFileMediaInfoTypeMetadataItem::clone() const
{
    return new CFileMediaInfoTypeMetadataItem(*this);
}

// An asset is described by the type of its first file, so the types of any further files do not
// show. The count is checked before index 0 is read, and an asset without files gives an empty
// text.
CString CFileMediaInfoTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    if (const CMultiFileMediaInfo* asset = sAsset(provider))
        return (asset->getNumFileMediaInfos() > 0) ? CMediaFormatServices::getFileTypeNameForID(
                                                         asset->getFileMediaInfoAtIndex(0)->getFileTypeID())
                                                   : CString();
    if (const CFileMediaInfo* file = sFile(provider))
        return CMediaFormatServices::getFileTypeNameForID(file->getFileTypeID());
    return CString();
}

//----------------------------------------------------------------------------------------------------------------------
// CFileMediaInfoTotalFileSizeMetadataItem

CFileMediaInfoTotalFileSizeMetadataItem::CFileMediaInfoTotalFileSizeMetadataItem()
    : TIntegerMetadataItem<UInt64>('FlFS', sShortName(sGetFileInfoItemName, 'FlFS'),
                                   sFullName(sGetFileInfoItemName, 'FlFS'), kDerivedDisplayable)
{
}

CMetadataItem* CFileMediaInfoTotalFileSizeMetadataItem::clone() const
{
    return new CFileMediaInfoTotalFileSizeMetadataItem(*this);
}

// Reads the two fork sizes through the provider's item IDs and not through class methods, so one
// line serves assets and files alike. A data fork of 1,000,000 bytes and a resource fork of 286
// give 1,000,286.
UInt64 CFileMediaInfoTotalFileSizeMetadataItem::getNumericValue(const CMetadataValueProvider& provider) const
{
    // An asset answers the fork sizes summed over its files.
    if ((sAsset(provider) == nullptr) && (sFile(provider) == nullptr))
        return 0;
    return provider.getUInt64('FIda') + provider.getUInt64('FIrs');
}

// A real size of 0 is formatted as a byte count, while a foreign provider gives an empty text,
// which is why the kind is tested again here. The format is the one sForkSizeItem uses, so the
// total and its two parts look alike.
CString CFileMediaInfoTotalFileSizeMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                  bool) const
{
    if ((sAsset(provider) == nullptr) && (sFile(provider) == nullptr))
        return CString();
    return CString::forByteCount(getNumericValue(provider), kByteCountFormat);
}

//----------------------------------------------------------------------------------------------------------------------
// Library items

CMediaAssetLibraryNameMetadataItem::CMediaAssetLibraryNameMetadataItem()
    : CStringMetadataItem('LNam', sShortName(sGetLibraryInfoItemName, 'LNam'),
                          sFullName(sGetLibraryInfoItemName, 'LNam'), kDerivedDisplayable)
{
}

CMetadataItem* CMediaAssetLibraryNameMetadataItem::clone() const
{
    return new CMediaAssetLibraryNameMetadataItem(*this);
}

// Only an asset knows its library. For a file or track provider the text is empty, even when the
// file belongs to an asset that is in a library.
CString CMediaAssetLibraryNameMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                             bool) const
{
    const CMediaAssetLibrary* library = sLibraryOfAsset(provider);
    return (library != nullptr) ? library->getDisplayName(false, false) : CString();
}

CMediaAssetLibraryFolderNameMetadataItem::CMediaAssetLibraryFolderNameMetadataItem()
    : CStringMetadataItem('LFNm', sShortName(sGetLibraryInfoItemName, 'LFNm'),
                          sFullName(sGetLibraryInfoItemName, 'LFNm'), kDerivedDisplayable)
{
}

CMetadataItem* CMediaAssetLibraryFolderNameMetadataItem::clone() const
{
    return new CMediaAssetLibraryFolderNameMetadataItem(*this);
}

CString CMediaAssetLibraryFolderNameMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                   bool) const
{
    const CMediaAssetLibrary* library = sLibraryOfAsset(provider);
    // A library can exist without a location. Its URL is empty then, and the text stays empty
    // instead of being made from a location that leads nowhere.
    if ((library == nullptr) || library->getLocation().getURL().isEmpty())
        return CString();
    return library->getLocation().getName();
}

CMediaAssetLibraryFolderPathMetadataItem::CMediaAssetLibraryFolderPathMetadataItem()
    : CStringMetadataItem('LPth', sShortName(sGetLibraryInfoItemName, 'LPth'),
                          sFullName(sGetLibraryInfoItemName, 'LPth'), kDerivedDisplayable)
{
}

CMetadataItem* CMediaAssetLibraryFolderPathMetadataItem::clone() const
{
    return new CMediaAssetLibraryFolderPathMetadataItem(*this);
}

// Goes through the same two checks as the folder name, so the name and path columns are either
// both answered from a location or both empty.
CString CMediaAssetLibraryFolderPathMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                                   bool) const
{
    const CMediaAssetLibrary* library = sLibraryOfAsset(provider);
    if ((library == nullptr) || library->getLocation().getURL().isEmpty())
        return CString();
    return library->getLocation().getPath();
}

//----------------------------------------------------------------------------------------------------------------------
// Converters

CData sConvertPicture(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    // The work is done by the media format services, one of the reasons why sSetUpMetadata does
    // not register anything before they are installed.
    return CMediaFormatServices::convertPicture(foundItemID, provider);
}

// A converter receives the ID of the item that the provider does hold, not of the one that was
// asked for, and reads the value under that ID. Here a year stored as the number 1999 in 'TYER'
// becomes the text "1999" for an item such as 'FLYe'.
CString sConvertNumberToText(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    return CString(provider.getUInt32(foundItemID));
}

// The reverse of sConvertNumberToText. Besides years, the date items 'ICRD', 'FLDa' and 'VoDa'
// reach 'TYER' through here, so what becomes of a text that is more than a plain number rests with
// MetadataNumbers::parse.
UInt32 sConvertTextToNumber(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    return MetadataNumbers::parse<UInt32>(provider.getString(foundItemID));
}

// Returns data and not text because the ID3 comment is a whole record. It has to be registered in
// the direction towards 'COMM' only; sConvertCommentToText serves the way back.
CData sConvertTextToComment(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    return CMediaFormatServices::convertTextToComment(foundItemID, provider);
}

CString sConvertCommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    return CMediaFormatServices::convertCommentToText(foundItemID, provider);
}

// Gives what the found item would display and not the raw text in the provider, which turns a
// genre stored as a list number into its name.
CString sConvertToShownText(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    // The item comes from the shared registry, whichever registry the equivalence was registered
    // in. If the shared one does not have it, the stored text is passed on unchanged.
    const CMetadataItem* item = CHYMetadataRegistry::getSharedRegistry().getItem(foundItemID);
    return (item != nullptr) ? item->getValueAsString(provider, false) : provider.getString(foundItemID);
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

namespace {

// Says how a row of the tables below is registered. sRegisterEquivalence has one case for each
// kind and no default, so a new kind needs its own case there or its rows would be dropped without
// notice.
enum EEquivalence {
    kTwoWay,
    // Two-way, with the picture converter both ways.
    kTwoWayPicture,
    // Two-way, only when both items are registered.
    kTwoWayWhenRegistered,
    // One-way: the first item's number serves the second as text.
    kNumberToText,
    // One-way: the first item's text serves the second as a number.
    kTextToNumber,
    // One-way: the first item's text serves the second, an ID3 comment, as a comment record.
    kTextToComment,
    // One-way: the first item's comment record serves the second as its text.
    kCommentToText,
    // Two-way, the first item an ID3 genre: its value serves the second as the genre's name, since the frame
    // may hold a number of the genre list ("(26)", as ID3v2.3 taggers write it) where the others hold names.
    kGenre,
};

// One pair of equivalent items. For the one-way kinds the order counts: the first item holds the
// value and the second is served by it, so {'TYER', 'FLYe', kNumberToText} lets an ID3 year fill a
// FLAC year and not the reverse.
struct SEquivalenceRow
{
    // The item whose value is found and converted. In a kGenre row this must be the ID3 genre,
    // since only its value is turned into shown text.
    UInt32 mItemID;
    // The item that receives the value. In the two-way kinds it serves the first item as well.
    UInt32 mOtherItemID;
    // Must suit the value types of both items, because the converter reads the first as a number,
    // text or record accordingly.
    EEquivalence mKind;
};

// In registration order, which is the order in which the resolver tries an item's equivalents.
constexpr SEquivalenceRow kEquivalences[] = {
    {'BEDe', 'FLDe', kTwoWay},        {'FLTi', 'TIT2', kTwoWay},
    {'FLAl', 'TALB', kTwoWay},        {'FLTr', 'TRCK', kTwoWay},
    {'FLAr', 'TPE1', kTwoWay},        {'FLPe', 'TPE1', kTwoWay},
    {'FLCp', 'TCOP', kTwoWay},        {'FLLi', 'TOWN', kTwoWay},
    {'FLOr', 'TOWN', kTwoWay},        {'FLDe', 'TIT1', kTwoWay},
    {'TCON', 'FLGe', kGenre},         {'FLIS', 'TSRC', kTwoWay},
    {'FLEn', 'TENC', kTwoWay},        {'TYER', 'FLYe', kNumberToText},
    {'FLYe', 'TYER', kTextToNumber},  {'FLCO', 'TCOM', kTwoWay},
    {'FLCN', 'TPE3', kTwoWay},        {'FLAl', 'M4Al', kTwoWay},
    {'FLAr', 'M4Ar', kTwoWay},        {'FLCo', 'M4Co', kTwoWay},
    {'FLCp', 'M4Cy', kTwoWay},        {'FLDe', 'M4De', kTwoWay},
    {'FLEn', 'M4En', kTwoWay},        {'FLGe', 'M4Ge', kTwoWay},
    {'FLTi', 'M4Ti', kTwoWay},        {'FLTr', 'M4Tr', kTwoWay},
    {'FLYe', 'M4Yr', kTwoWay},        {'FLCO', 'M4Cs', kTwoWay},
    {'FLAl', 'VoAl', kTwoWay},        {'FLAr', 'VoAr', kTwoWay},
    {'FLCo', 'VoCo', kTwoWay},        {'FLCn', 'VoCn', kTwoWay},
    {'FLCp', 'VoCp', kTwoWay},        {'FLDa', 'VoDa', kTwoWay},
    {'FLDe', 'VoDe', kTwoWay},        {'FLEn', 'VoEn', kTwoWay},
    {'FLGe', 'VoGe', kTwoWay},        {'FLIS', 'VoIS', kTwoWay},
    {'FLLi', 'VoLi', kTwoWay},        {'FLLo', 'VoLo', kTwoWay},
    {'FLOr', 'VoOr', kTwoWay},        {'FLPe', 'VoPe', kTwoWay},
    {'FLTi', 'VoTi', kTwoWay},        {'FLTr', 'VoTr', kTwoWay},
    {'FLVe', 'VoVe', kTwoWay},        {'FLAr', 'IART', kTwoWay},
    {'FLCo', 'ICMT', kTwoWay},        {'FLCp', 'ICOP', kTwoWay},
    {'FLDa', 'ICRD', kTwoWay},        {'FLGe', 'IGNR', kTwoWay},
    {'FLTi', 'INAM', kTwoWay},        {'TALB', 'M4Al', kTwoWay},
    {'APIC', 'M4Cv', kTwoWayPicture}, {'TPE1', 'M4Ar', kTwoWay},
    {'TCOM', 'M4Cs', kTwoWay},        {'TCOP', 'M4Cy', kTwoWay},
    {'TIT1', 'M4De', kTwoWay},        {'TENC', 'M4En', kTwoWay},
    {'TCON', 'M4Ge', kGenre},         {'TIT2', 'M4Ti', kTwoWay},
    {'TRCK', 'M4Tr', kTwoWay},        {'TEXT', 'M4Wr', kTwoWay},
    {'TYER', 'M4Yr', kNumberToText},  {'M4Yr', 'TYER', kTextToNumber},
    {'TIT2', 'VoTi', kTwoWay},        {'TALB', 'VoAl', kTwoWay},
    {'TRCK', 'VoTr', kTwoWay},        {'TPE1', 'VoAr', kTwoWay},
    {'TPE1', 'VoPe', kTwoWay},        {'TCOP', 'VoCp', kTwoWay},
    {'TOWN', 'VoLi', kTwoWay},        {'TOWN', 'VoOr', kTwoWay},
    {'TIT1', 'VoDe', kTwoWay},        {'TCON', 'VoGe', kGenre},
    {'TSRC', 'VoIS', kTwoWay},        {'TENC', 'VoEn', kTwoWay},
    {'TPE1', 'IART', kTwoWay},        {'TCOP', 'ICOP', kTwoWay},
    {'TSSE', 'ISFT', kTwoWay},        {'TYER', 'ICRD', kNumberToText},
    {'ICRD', 'TYER', kTextToNumber},  {'M4Al', 'VoAl', kTwoWay},
    {'M4Ar', 'VoAr', kTwoWay},        {'M4Co', 'VoCo', kTwoWay},
    {'M4Cy', 'VoCp', kTwoWay},        {'M4De', 'VoDe', kTwoWay},
    {'M4En', 'VoEn', kTwoWay},        {'M4Ge', 'VoGe', kTwoWay},
    {'M4Ti', 'VoTi', kTwoWay},        {'M4Tr', 'VoTr', kTwoWay},
    {'M4Ar', 'IART', kTwoWay},        {'M4Co', 'ICMT', kTwoWay},
    {'M4Cy', 'ICOP', kTwoWay},        {'M4Ge', 'IGNR', kTwoWay},
    {'M4Ky', 'IKEY', kTwoWay},        {'M4Ti', 'INAM', kTwoWay},
    {'M4Yr', 'ICRD', kTwoWay},        {'VoAr', 'IART', kTwoWay},
    {'VoCo', 'ICMT', kTwoWay},        {'VoCp', 'ICOP', kTwoWay},
    {'VoDa', 'ICRD', kTwoWay},        {'VoGe', 'IGNR', kTwoWay},
    {'VoTi', 'INAM', kTwoWay},        {'BETS', 'SSDO', kTwoWayWhenRegistered},
    {'iTAl', 'FLAl', kTwoWay},        {'iTAr', 'FLAr', kTwoWay},
    {'iTCo', 'FLCo', kTwoWay},        {'iTCp', 'FLCO', kTwoWay},
    {'iTDA', 'FLDa', kTwoWay},        {'iTGe', 'FLGe', kTwoWay},
    {'iTNa', 'FLTi', kTwoWay},        {'iTYr', 'FLYe', kTwoWay},
    {'iTAr', 'TPE1', kTwoWay},        {'iTBP', 'TBPM', kTwoWay},
    {'iTCp', 'TCOM', kTwoWay},        {'TCON', 'iTGe', kGenre},
    {'iTNa', 'TALB', kTwoWay},        {'iTYr', 'TYER', kTwoWay},
    {'iTAl', 'M4Al', kTwoWay},        {'iTAA', 'M4AA', kTwoWay},
    {'iTAr', 'M4Ar', kTwoWay},        {'iTCo', 'M4Co', kTwoWay},
    {'iTCp', 'M4Cs', kTwoWay},        {'iTGe', 'M4Ge', kTwoWay},
    {'iTNa', 'M4Ti', kTwoWay},        {'iTGA', 'M4Ga', kTwoWay},
    {'iTSh', 'M4T5', kTwoWay},        {'iTYr', 'M4Yr', kTwoWay},
    {'iTAl', 'VoAl', kTwoWay},        {'iTAr', 'VoAr', kTwoWay},
    {'iTCo', 'VoCo', kTwoWay},        {'iTDA', 'VoDa', kTwoWay},
    {'iTGe', 'VoGe', kTwoWay},        {'iTNa', 'VoTi', kTwoWay},
    {'iTAr', 'IART', kTwoWay},        {'iTCo', 'ICMT', kTwoWay},
    {'iTDA', 'ICRD', kTwoWay},        {'iTGe', 'IGNR', kTwoWay},
    {'iTNa', 'INAM', kTwoWay},        {'SMAl', 'FLAl', kTwoWay},
    {'SMAu', 'FLAr', kTwoWay},        {'SMCo', 'FLCO', kTwoWay},
    {'SMDe', 'FLDe', kTwoWay},        {'SMGe', 'FLGe', kTwoWay},
    {'SMIn', 'FLCo', kTwoWay},        {'SMSo', 'FLCn', kTwoWay},
    {'SMTT', 'FLTi', kTwoWay},        {'SMAl', 'TALB', kTwoWay},
    {'SMAu', 'TPE1', kTwoWay},        {'SMBP', 'TBPM', kTwoWay},
    {'SMCo', 'TCOM', kTwoWay},        {'SMDe', 'TIT1', kTwoWay},
    {'TCON', 'SMGe', kGenre},         {'SMIn', 'TIT3', kTwoWay},
    {'SMPu', 'TPUB', kTwoWay},        {'SMSo', 'TOAL', kTwoWay},
    {'SMTT', 'TIT2', kTwoWay},        {'SMAl', 'M4Al', kTwoWay},
    {'SMAu', 'M4Ar', kTwoWay},        {'SMCa', 'M4Ca', kTwoWay},
    {'SMCo', 'M4Cs', kTwoWay},        {'SMDe', 'M4De', kTwoWay},
    {'SMGe', 'M4Ge', kTwoWay},        {'SMIn', 'M4Co', kTwoWay},
    {'SMKe', 'M4Ky', kTwoWay},        {'SMTT', 'M4Ti', kTwoWay},
    {'SMAl', 'VoAl', kTwoWay},        {'SMAu', 'VoAr', kTwoWay},
    {'SMDe', 'VoDe', kTwoWay},        {'SMGe', 'VoGe', kTwoWay},
    {'SMIn', 'VoCo', kTwoWay},        {'SMSo', 'VoCn', kTwoWay},
    {'SMTT', 'VoTi', kTwoWay},        {'SMAu', 'IART', kTwoWay},
    {'SMGe', 'IGNR', kTwoWay},        {'SMKe', 'IKEY', kTwoWay},
    {'SMPr', 'IPRD', kTwoWay},        {'SMTT', 'INAM', kTwoWay},
};

// After the table's own pairs: the ID3 comment holds a record where the other families hold a text, so each
// direction converts. The table pairs those families' comment items with one another but none with the ID3
// one, and without these a comment was lost between an MP3 and any other format.
constexpr SEquivalenceRow kCommentEquivalences[] = {
    {'FLCo', 'COMM', kTextToComment}, {'COMM', 'FLCo', kCommentToText}, {'M4Co', 'COMM', kTextToComment},
    {'COMM', 'M4Co', kCommentToText}, {'VoCo', 'COMM', kTextToComment}, {'COMM', 'VoCo', kCommentToText},
    {'ICMT', 'COMM', kTextToComment}, {'COMM', 'ICMT', kCommentToText},
};

// After those: the pairs the table leaves out between families that all hold the field, without which a
// WAVE's INFO title, album and genre never reached an ID3 tag (nor the ID3 ones the INFO list), and the
// date of FLAC and Ogg files (DATE, as their tools write it) was lost going to MP3, AIFF or MPEG-4. The
// INFO product is the album title, as the tools that write INFO lists fill it, and never pairs with an
// encoder item: a FLAC made by ffmpeg (or by us) would give a WAVE the encoder's name for its album.
constexpr SEquivalenceRow kFieldEquivalences[] = {
    {'TIT2', 'INAM', kTwoWay},       {'TCON', 'IGNR', kGenre},        {'TALB', 'IPRD', kTwoWay},
    {'FLAl', 'IPRD', kTwoWay},       {'M4Al', 'IPRD', kTwoWay},       {'VoAl', 'IPRD', kTwoWay},
    {'TYER', 'FLDa', kNumberToText}, {'FLDa', 'TYER', kTextToNumber}, {'TYER', 'VoDa', kNumberToText},
    {'VoDa', 'TYER', kTextToNumber}, {'FLDa', 'M4Yr', kTwoWay},       {'VoDa', 'M4Yr', kTwoWay},
};

// The callers pass temporaries, which are gone at the end of their statement, so the item given
// here is good only for the duration of the call.
void sRegisterItem(CMetadataRegistry& registry, UInt32 familyID, const CMetadataItem& item)
{
    registry.registerMetadataItem(familyID, item);
}

// The two fork sizes need no class of their own: a general item configured with the ID, names and
// byte format does the job. Only the total, which has to add the two, is a class.
CStringSpecialFormattingMetadataItem sForkSizeItem(UInt32 itemID)
{
    return CStringSpecialFormattingMetadataItem(itemID, sShortName(sGetFileInfoItemName, itemID),
                                                sFullName(sGetFileInfoItemName, itemID), kDerivedDisplayable,
                                                kByteCountFormat);
}

// As with the fork sizes, one general class serves both file dates. Making them through one
// function keeps their date and time styles the same, also across the two registrations of the
// file family.
CUniversalTimeMetadataItem sFileDateItem(UInt32 itemID)
{
    return CUniversalTimeMetadataItem(itemID, sShortName(sGetFileInfoItemName, itemID),
                                      sFullName(sGetFileInfoItemName, itemID), kDerivedDisplayable,
                                      kFileDateStyle, kFileTimeStyle);
}

// Translates one table row into registry calls. A two-way kind makes a single call that covers
// both directions, a one-way kind makes one call for its direction, and a genre makes two, since
// its directions need different converters.
void sRegisterEquivalence(CMetadataRegistry& registry, const SEquivalenceRow& row)
{
    switch (row.mKind) {
    case kTwoWay:
        registry.registerEquivalentItems(row.mItemID, row.mOtherItemID);
        break;
    case kTwoWayPicture:
        // One converter can serve both directions because it is told which item was found.
        registry.registerEquivalentItems(row.mItemID, row.mOtherItemID, sConvertPicture);
        break;
    case kTwoWayWhenRegistered:
        // A file format registers the other item only where it is present.
        if (registry.getItem(row.mOtherItemID) != nullptr)
            registry.registerEquivalentItems(row.mItemID, row.mOtherItemID);
        break;
    case kNumberToText:
        // The cast states which kind of converter is meant, by the type of value it delivers: text
        // here, a number or data in the cases below. The type has to fit the served item and not
        // the found one.
        registry.registerOneWayEquivalentItem(row.mItemID, row.mOtherItemID,
                                              MetadataStringConverterProc(sConvertNumberToText));
        break;
    case kTextToNumber:
        // Usually the counterpart of a kNumberToText row with the two IDs exchanged. A row of one
        // kind without the other would make the pair work in one direction only.
        registry.registerOneWayEquivalentItem(row.mItemID, row.mOtherItemID,
                                              MetadataUInt32ConverterProc(sConvertTextToNumber));
        break;
    case kTextToComment:
        registry.registerOneWayEquivalentItem(row.mItemID, row.mOtherItemID,
                                              MetadataDataConverterProc(sConvertTextToComment));
        break;
    case kCommentToText:
        registry.registerOneWayEquivalentItem(row.mItemID, row.mOtherItemID,
                                              MetadataStringConverterProc(sConvertCommentToText));
        break;
    case kGenre:
        // Both lists receive their entry as a two-way pair would; a name is a valid genre frame as it is.
        registry.registerOneWayEquivalentItem(row.mItemID, row.mOtherItemID,
                                              MetadataStringConverterProc(sConvertToShownText));
        // The way back to the ID3 genre has no converter. The null still carries its type, since a
        // bare nullptr would not say which kind of converter is left out.
        registry.registerOneWayEquivalentItem(row.mOtherItemID, row.mItemID,
                                              MetadataStringConverterProc(nullptr));
        break;
    }
}

// The order of the three loops is part of the result, since equivalents are tried in the order of
// registration. 'TIT2' meets 'FLTi', 'M4Ti', 'VoTi' and 'SMTT' from the first table before 'INAM'
// from the last one, so the later tables only add fallbacks and do not displace an earlier match.
void sRegisterEquivalences(CMetadataRegistry& registry)
{
    for (const SEquivalenceRow& row : kEquivalences)
        sRegisterEquivalence(registry, row);
    for (const SEquivalenceRow& row : kCommentEquivalences)
        sRegisterEquivalence(registry, row);
    for (const SEquivalenceRow& row : kFieldEquivalences)
        sRegisterEquivalence(registry, row);
}

} // namespace

// Registers each family before the items that name it by ID. The families made here have the
// categories 2 to 64, each a power of two, and none has 1 or 128, the two that
// sAddDefaultColumnSettings asks for; these families reach the default columns only through the
// fixed rows.
void sRegisterBuiltInMetadata(CMetadataRegistry& registry)
{
    // General media info, served by every kind of media info that sMediaInfo accepts, so these two
    // items also work for assets, files and tracks.
    registry.registerMetadataFamily('MeIn', sGetGeneralInfoFamilyName(), 2);
    sRegisterItem(registry, 'MeIn', CMediaInfoDurationMetadataItem());
    sRegisterItem(registry, 'MeIn', CMediaInfoBitrateMetadataItem());

    // The audio family. Its ID is also the type ID of an audio track provider, though the items
    // answer for whole assets as well.
    registry.registerMetadataFamily('CAMI', sGetAudioInfoFamilyName(), 4);
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoCodecMetadataItem());
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoBitsMetadataItem());
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoSampleRateMetadataItem());
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoChannelsMetadataItem());
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoPeakValueMetadataItem());
    sRegisterItem(registry, 'CAMI', CAudioTrackMediaInfoRMSValueMetadataItem());

    // The video family, built like the audio one. Width, height and frame size are separate items,
    // the last being text only.
    registry.registerMetadataFamily('CVMI', sGetVideoInfoFamilyName(), 8);
    sRegisterItem(registry, 'CVMI', CVideoTrackMediaInfoCodecMetadataItem());
    sRegisterItem(registry, 'CVMI', CVideoTrackMediaInfoFrameWidthMetadataItem());
    sRegisterItem(registry, 'CVMI', CVideoTrackMediaInfoFrameHeightMetadataItem());
    sRegisterItem(registry, 'CVMI', CVideoTrackMediaInfoFrameSizeMetadataItem());
    sRegisterItem(registry, 'CVMI', CVideoTrackMediaInfoFramerateMetadataItem());

    // File Info is registered twice: the second registration replaces the family (its category ends as
    // 32) and the items of both steps; 'FlFC', registered only in the first, stays in the family.
    registry.registerMetadataFamily('CFMI', sGetFileInfoFamilyName(), 16);
    sRegisterItem(registry, 'CFMI', CFileMediaInfoFilenameMetadataItem());
    sRegisterItem(registry, 'CFMI', CFileMediaInfoFilenameNoExtensionMetadataItem());
    sRegisterItem(registry, 'CFMI', sForkSizeItem('FIda'));
    sRegisterItem(registry, 'CFMI', sForkSizeItem('FIrs'));
    sRegisterItem(registry, 'CFMI', sFileDateItem('FlCD'));
    sRegisterItem(registry, 'CFMI', sFileDateItem('FlMD'));
    // A general text item without a class of its own: nothing here computes its value. It is the
    // one item registered in this function that carries the editable flag.
    sRegisterItem(registry, 'CFMI',
                  CStringMetadataItem('FlFC', sShortName(sGetFileInfoItemName, 'FlFC'),
                                      sFullName(sGetFileInfoItemName, 'FlFC'),
                                      CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable));

    // This step adds 'FlTy' and 'FlFS', which the first lacks. Seven items before and eight now,
    // six of them in both, leave nine in the family.
    registry.registerMetadataFamily('CFMI', sGetFileInfoFamilyName(), 32);
    sRegisterItem(registry, 'CFMI', CFileMediaInfoTypeMetadataItem());
    sRegisterItem(registry, 'CFMI', CFileMediaInfoFilenameMetadataItem());
    sRegisterItem(registry, 'CFMI', CFileMediaInfoFilenameNoExtensionMetadataItem());
    sRegisterItem(registry, 'CFMI', sForkSizeItem('FIda'));
    sRegisterItem(registry, 'CFMI', sForkSizeItem('FIrs'));
    sRegisterItem(registry, 'CFMI', CFileMediaInfoTotalFileSizeMetadataItem());
    sRegisterItem(registry, 'CFMI', sFileDateItem('FlCD'));
    sRegisterItem(registry, 'CFMI', sFileDateItem('FlMD'));

    // These items depend on the library that an asset belongs to, so they stay empty for file and
    // track providers.
    registry.registerMetadataFamily('MeAs', sGetAssetInfoFamilyName(), 64);
    sRegisterItem(registry, 'MeAs', CMediaAssetLibraryNameMetadataItem());
    sRegisterItem(registry, 'MeAs', CMediaAssetLibraryFolderNameMetadataItem());
    sRegisterItem(registry, 'MeAs', CMediaAssetLibraryFolderPathMetadataItem());

    // The equivalences come last because the kTwoWayWhenRegistered row looks in the registry for
    // its second item. The file formats must have registered theirs by now, or that pair is left
    // out for good.
    sRegisterEquivalences(registry);
}

// Fills the shared registry, the one in which sConvertToShownText looks up genre items. After
// filling another registry through the overload, genre conversion would still consult the shared
// one.
void sRegisterBuiltInMetadata()
{
    sRegisterBuiltInMetadata(CHYMetadataRegistry::getSharedRegistry());
}

//----------------------------------------------------------------------------------------------------------------------
// Default column settings

namespace {

// Where a row's column width comes from: the media-info width tables, or the database's (200 for its user
// items).
enum EWidthSource {
    // The default for a row: sTableWidth finds the width by asking the media-info tables in turn.
    kWidthFromTables,
    // The database gives the width and is handed the default column width along with the item's
    // ID.
    kWidthFromDatabase,
};

// The family a row is grouped under, found through one of its items.
enum EGroup : UInt32 {
    // Rows without a group are added with a null family.
    kNoGroup = 0,
    // The value is the ID of an item and not of a family; sAddColumns asks the registry which
    // family that item belongs to.
    kDatabaseGroup = 'DBu1',
    kProToolsGroup = 'FlPT',
};

// One fixed column of the default settings. The last two fields have defaults, so a row that stops
// after its three flags is ungrouped and takes its width from the tables. The fields are filled by
// position, so their order must not change without the tables.
struct SColumnRow
{
    UInt32 mItemID;
    // Whether the column can be searched at all. A column can be searchable while hidden, as
    // 'LNam' is in the search table.
    bool mSearchable;
    // Whether the column is shown by default. A hidden one is still added to the settings.
    bool mDisplayed;
    // Whether the column is searched by default. In both tables each row that sets this is
    // searchable too, and new rows should keep to that.
    bool mSearched;
    // Names the family through one of its items, see EGroup.
    EGroup mGroup = kNoGroup;
    // Set to the database for the user items and for 'MAAd'.
    EWidthSource mWidthSource = kWidthFromTables;
};

// The columns of the convert list, added in this order: sixteen that are displayed, then seven
// that start hidden. Only the file name, library folder name and library path are searchable, and
// none is searched by default.
const SColumnRow kConvertColumns[] = {
    {'FlNm', true, true, false},   {'FlTy', false, true, false},  {'ACdc', false, true, false},
    {'ABts', false, true, false},  {'ARte', false, true, false},  {'AChn', false, true, false},
    {'FlFS', false, true, false},  {'LFNm', true, true, false},   {'LPth', true, true, false},
    {'Dura', false, true, false},  {'BtRt', false, true, false},  {'APek', false, true, false},
    {'ARMS', false, true, false},  {'VCdc', false, true, false},  {'VSze', false, true, false},
    {'VRte', false, true, false},  {'FIda', false, false, false}, {'FIrs', false, false, false},
    {'FlCD', false, false, false}, {'FlMD', false, false, false}, {'FlFC', false, false, false},
    {'VWid', false, false, false}, {'VHei', false, false, false},
};

// Makes the row of one database user item from its number, so that group and width source cannot
// differ among the thirty rows that use it.
constexpr SColumnRow sDatabaseUserColumn(UInt32 number, bool searchable, bool displayed, bool searched)
{
    return SColumnRow{
        getDatabaseUserItemID(number), searchable, displayed, searched, kDatabaseGroup, kWidthFromDatabase};
}

// The columns of the search list, in the order they are added. User items 1 to 3 are displayed and
// searched from the start, while 4 to 30 are searchable but hidden. 'FlFC' and 'FlPT' are searched
// although they are not displayed, so a hit can come from a column that is not on screen.
const SColumnRow kSearchColumns[] = {
    {'FlNm', true, true, true},
    {'FlTy', false, true, false},
    {'Dura', false, true, false},
    {'BtRt', false, true, false},
    {'FlFS', false, true, false},
    {'DBdt', false, true, false, kDatabaseGroup},
    {'ACdc', false, true, false},
    {'ABts', false, true, false},
    {'ARte', false, true, false},
    {'AChn', false, true, false},
    {'APek', false, true, false},
    {'ARMS', false, true, false},
    {'VCdc', false, true, false},
    {'VSze', false, true, false},
    {'VRte', false, true, false},
    sDatabaseUserColumn(1, true, true, true),
    sDatabaseUserColumn(2, true, true, true),
    sDatabaseUserColumn(3, true, true, true),
    {'MAAd', false, true, false, kDatabaseGroup, kWidthFromDatabase},
    {'LNam', true, false, false},
    {'LPth', true, false, false},
    {'FIda', false, false, false},
    {'FIrs', false, false, false},
    {'FlCD', false, false, false},
    {'FlMD', false, false, false},
    {'DBdi', false, false, false, kDatabaseGroup},
    {'DBtr', false, false, false, kDatabaseGroup},
    {'DBin', false, false, false, kDatabaseGroup},
    {'FlFC', true, false, true},
    {'FlPT', true, false, true, kProToolsGroup},
    {'VWid', false, false, false},
    {'VHei', false, false, false},
    sDatabaseUserColumn(4, true, false, false),
    sDatabaseUserColumn(5, true, false, false),
    sDatabaseUserColumn(6, true, false, false),
    sDatabaseUserColumn(7, true, false, false),
    sDatabaseUserColumn(8, true, false, false),
    sDatabaseUserColumn(9, true, false, false),
    sDatabaseUserColumn(10, true, false, false),
    sDatabaseUserColumn(11, true, false, false),
    sDatabaseUserColumn(12, true, false, false),
    sDatabaseUserColumn(13, true, false, false),
    sDatabaseUserColumn(14, true, false, false),
    sDatabaseUserColumn(15, true, false, false),
    sDatabaseUserColumn(16, true, false, false),
    sDatabaseUserColumn(17, true, false, false),
    sDatabaseUserColumn(18, true, false, false),
    sDatabaseUserColumn(19, true, false, false),
    sDatabaseUserColumn(20, true, false, false),
    sDatabaseUserColumn(21, true, false, false),
    sDatabaseUserColumn(22, true, false, false),
    sDatabaseUserColumn(23, true, false, false),
    sDatabaseUserColumn(24, true, false, false),
    sDatabaseUserColumn(25, true, false, false),
    sDatabaseUserColumn(26, true, false, false),
    sDatabaseUserColumn(27, true, false, false),
    sDatabaseUserColumn(28, true, false, false),
    sDatabaseUserColumn(29, true, false, false),
    sDatabaseUserColumn(30, true, false, false),
};

// The width the media-info tables give the item: the table that names it decides.
UInt16 sTableWidth(UInt32 itemID)
{
    // Pairs the name function of a table with its width function. The name function also serves as
    // the test for membership: an empty name means that the table does not know the item.
    struct STable
    {
        // Called here with false, for the short name, and only to see whether it is empty.
        CString (*mGetName)(UInt32, bool);
        // Asked only after the name function of the same entry has recognised the item.
        UInt16 (*mGetWidth)(UInt32);
    };
    // The first table that names the item wins, so the order would matter for an ID that two
    // tables knew. A new media-info table has to be listed here, or its items get the default
    // width.
    static constexpr STable kTables[] = {
        {sGetGeneralInfoItemName, sGetGeneralInfoItemDefaultWidth},
        {sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth},
        {sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth},
        {sGetFileInfoItemName, sGetFileInfoItemDefaultWidth},
        {sGetLibraryInfoItemName, sGetLibraryInfoItemDefaultWidth},
        {sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth},
        {sGetProToolsInfoItemName, sGetProToolsInfoItemDefaultWidth},
    };
    for (const STable& table : kTables)
        if (!table.mGetName(itemID, false).isEmpty())
            return table.mGetWidth(itemID);
    // An item that no table names gets the default width, which sAddDefaultColumnSettings sets to
    // 100 before any column is added.
    return sGetDefaultColumnWidth();
}

// Adds the rows in the order given. The rows hold only IDs, so each is resolved against the
// registry first; a row whose item is missing is logged and skipped, and the ones after it are
// still added.
void sAddColumns(CMetadataItemViewInfos& viewInfos, std::span<const SColumnRow> rows,
                 const CMetadataRegistry& registry)
{
    for (const SColumnRow& row : rows) {
        const CMetadataItem* item = registry.getItem(row.mItemID);
        if (item == nullptr) {
            // Its file format did not register it: the list goes without its column.
            LogError(CString("No metadata item ") + CString::forOSType(row.mItemID),
                     CString("adding the default column settings"));
            continue;
        }
        // The group is resolved afresh for each row through its representative item. An ungrouped
        // row passes null and does not ask the registry.
        const SMetadataFamily* family =
            (row.mGroup != kNoGroup) ? registry.getFamilyOfItem(UInt32(row.mGroup)) : nullptr;
        // The default width is passed to the database as well, so both sources rest on the same
        // default when they have no width of their own for the item.
        UInt16 width =
            (row.mWidthSource == kWidthFromDatabase)
                ? CDatabaseUI::getDatabaseMetadataItemDefaultWidth(row.mItemID, sGetDefaultColumnWidth())
                : sTableWidth(row.mItemID);
        viewInfos.addMetadataItem(item, row.mSearchable, row.mDisplayed, row.mSearched, width, family);
    }
}

// The displayable items (and those with an editor of their own) of each family, grouped under it.
void sAddFamilyColumns(CMetadataItemViewInfos& viewInfos, const TPtrArray<const SMetadataFamily*>& families,
                       const CMetadataRegistry& registry)
{
    // The registry filters the items by the list flag, and the family passed along is the one they
    // were taken from. Items a family gained after this call are not added.
    for (UInt32 i = 0; i < families.getCount(); i++)
        viewInfos.addMetadataItems(
            registry.getItemsOfFamily(families[i]->mFamilyID,
                                      CMetadataRegistry::kListFlagDisplayableOrCustomEditor, 0),
            families[i]);
}

// Builds the convert and search settings from the registry. It adds to the settings without
// clearing them, so running it twice would go through every column twice; the flag in
// sSetUpMetadata prevents that.
void sAddDefaultColumnSettings()
{
    const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    // Families of category 1, the tags, go into both column settings. Those of category 128 on the
    // next line go into the search settings only.
    TPtrArray<const SMetadataFamily*> tagFamilies = registry.getFamilies(1, 0);
    TPtrArray<const SMetadataFamily*> libraryFamilies = registry.getFamilies(128, 0);

    // Has to come before the first sAddColumns: both ways of finding a width read this default
    // when the column is added, so a later change would not reach columns already made.
    sSetDefaultColumnWidth(100);

    CMetadataItemViewInfos& convert = CMetadataItemViewInfos::getConvertColumnSettings();
    // The fixed rows go in before the tag families, which puts the file, audio and video columns
    // ahead of the tags.
    sAddColumns(convert, kConvertColumns, registry);
    sAddFamilyColumns(convert, tagFamilies, registry);

    CMetadataItemViewInfos& search = CMetadataItemViewInfos::getSearchColumnSettings();
    // Same order as for converting, with the library families added at the end.
    sAddColumns(search, kSearchColumns, registry);
    sAddFamilyColumns(search, tagFamilies, registry);
    sAddFamilyColumns(search, libraryFamilies, registry);
}

// Nothing sets this back to false, so the items and columns are set up at most once while the
// program runs.
bool sMetadataSetUp = false;

} // namespace

// The entry point of the set-up, which may be called repeatedly. A call that comes too early logs
// the problem and leaves the flag alone, so a later call can still do the work; once it has been
// done, further calls return at once.
void sSetUpMetadata()
{
    // The tag families, the codec and file type names and the picture conversion come from the media
    // file registry's start-up.
    if (!CMediaFormatServices::isInstalled()) {
        LogError(CString("The media file registry has not started"), CString("setting up metadata"));
        return;
    }
    if (sMetadataSetUp)
        return;
    // Set before the work and not after it, so a call arriving from within the registration would
    // return instead of registering everything again.
    sMetadataSetUp = true;

    // Registration comes first because the columns are built from registered items. In the other
    // order the rows for the items made here would be logged as missing and skipped.
    sRegisterBuiltInMetadata();
    sAddDefaultColumnSettings();
}

//----------------------------------------------------------------------------------------------------------------------
// The default smart-set rule

const CMetadataItemValueCompareInfo& getDefaultSmartSetRule()
{
    // The rule is made on the first call, and C++ guarantees that the initialisation runs once
    // even if several threads arrive together. It is allocated and not deleted, so the returned
    // reference stays valid until the program ends.
    static const CMetadataItemValueCompareInfo* const sRule = [] {
        // The rule is given the address of this item, so the item must outlive the lambda and is
        // static. Having its own instance also means that the rule does not depend on
        // sSetUpMetadata having filled the registry.
        static const CFileMediaInfoFilenameMetadataItem sFilenameItem;
        CDictionaryX rule;
        rule.setUInt32(CMetadataItemValueCompareInfo::mItemIDKey, sFilenameItem.getItemID());
        // The operation is given twice, in the dictionary here and as the last constructor
        // argument below. The two must name the same operation, and it must suit the text kind
        // passed beside it.
        rule.setUInt8(CMetadataItemValueCompareInfo::mOperationKey,
                      CMetadataItemValueCompareInfo::kTextEqual);
        rule.setString(CMetadataItemValueCompareInfo::mValueKey, CString());
        return new CMetadataItemValueCompareInfo(&sFilenameItem, rule,
                                                 CMetadataItemValueCompareInfo::kValueKindText,
                                                 CMetadataItemValueCompareInfo::kTextEqual);
    }();
    // Callers get a reference to the one shared rule, and a const one, so a changed rule has to
    // start from a copy.
    return *sRule;
}
