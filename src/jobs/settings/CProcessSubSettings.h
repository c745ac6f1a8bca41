// The small records a processing run's settings nest: the exported portion of an asset, the naming of
// region and loop exports, automatic region detection, normalisation and the detection of plug-in tails.
// Each is a plain value with the same shape: the defaults, a reader that starts from the defaults and
// takes every key it finds, a writer that writes every key in a fixed order, assignment and equality.
//
// Time values are stored as nested dictionaries in their own form, booleans as booleans, enumerations
// and flag words as UInt32 unless noted, levels as Float32 and texts as strings. Fade types are fade-curve
// codes: 1 (linear fade-in) and 65537 (linear fade-out) by default.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CTimeInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

constexpr UInt32 kDefaultFadeInType = 1;
constexpr UInt32 kDefaultFadeOutType = 0x00010001;

// The part of each asset exported with export option 1.
class CExportSpecifiedPortionSettings
{
public:
    // Bits 0–3 of mOptions: where the portion lies.
    enum : UInt32 {
        kPortionFromBeginning = 1,
        kPortionFromStart = 2,
        kPortionAtEnd = 3,
        kPortionMask = 0x0F,
    };

    CExportSpecifiedPortionSettings() = default;
    explicit CExportSpecifiedPortionSettings(const CDictionaryX& dictionary);
    CDictionaryX writeToDictionary() const;
    bool operator==(const CExportSpecifiedPortionSettings& other) const;
    bool operator!=(const CExportSpecifiedPortionSettings& other) const { return !(*this == other); }

    bool mDoFadeIn = true;
    bool mDoFadeOut = true;
    UInt32 mFadeInType = kDefaultFadeInType;
    UInt32 mFadeOutType = kDefaultFadeOutType;
    CTimeInfo mDuration = CTimeInfo(30.0f);
    CTimeInfo mFadeInDur = CTimeInfo(1.0f);
    CTimeInfo mFadeOutDur = CTimeInfo(1.0f);
    CTimeInfo mStart = CTimeInfo(30.0f);
    UInt32 mOptions = kPortionFromBeginning;
};

// How regions are found in the audio, kept with the region export settings.
class CAutoRegionSettings
{
public:
    CAutoRegionSettings() = default;
    explicit CAutoRegionSettings(const CDictionaryX& dictionary);
    CDictionaryX writeToDictionary() const;
    bool operator==(const CAutoRegionSettings& other) const;
    bool operator!=(const CAutoRegionSettings& other) const { return !(*this == other); }

    // The rate of the five time values (fades, minimum silence, rolls).
    void setSampleRate(Float32 sampleRate);

    bool mCreateRegions = true;
    bool mDisplayResults = true;
    bool mDoFadeIn = true;
    bool mDoFadeOut = true;
    bool mReplaceRegions = true;
    UInt32 mFadeInType = kDefaultFadeInType;
    UInt32 mFadeOutType = kDefaultFadeOutType;
    CString mContentString;
    CString mPrefixString = CString("Region ");
    CString mSuffixString;
    CTimeInfo mFadeInDur = CTimeInfo(1.0f);
    CTimeInfo mFadeOutDur = CTimeInfo(1.0f);
    CTimeInfo mMinSilenceDur = CTimeInfo(1.0f);
    CTimeInfo mPostRollDur = CTimeInfo(0.5f);
    CTimeInfo mPreRollDur = CTimeInfo(0.5f);
    Float32 mThreshold = 0.1f;
    SInt32 mContentType = 0;
    SInt32 mPrefixType = 1;
    SInt32 mSuffixType = 1;
    SInt32 mRegionNamingMethod = 1;
    TNArray<CString> mRegionNamesArray;
};

// The naming of the outputs of export option 2, one per region.
class CExportRegionsSettings
{
public:
    // Bits 4–7 of mOptions: 1 labels each output by the region's number, any other value by its name.
    // Bits 0–3 keep the export choice of the regions sheet.
    enum : UInt32 {
        kNamingShift = 4,
        kNamingMask = 0xF0,
        kNamingByNumber = 1,
    };

    CExportRegionsSettings() = default;
    explicit CExportRegionsSettings(const CDictionaryX& dictionary);
    CDictionaryX writeToDictionary() const;
    bool operator==(const CExportRegionsSettings& other) const;
    bool operator!=(const CExportRegionsSettings& other) const { return !(*this == other); }

    bool mIncludeOriginalFilename = true;
    CAutoRegionSettings mAutoRegionSettings;
    CString mOriginalFilenameDelimiter = CString("_");
    CString mText = CString("Region");
    UInt32 mOptions = 0x21;
};

// The naming of the outputs of export option 3, one per loop.
class CExportLoopsSettings
{
public:
    // Bits 0–3 of mOptions: 1 labels each output by the loop's number, any other value by its name.
    enum : UInt32 {
        kNamingMask = 0x0F,
        kNamingByNumber = 1,
    };

    CExportLoopsSettings() = default;
    explicit CExportLoopsSettings(const CDictionaryX& dictionary);
    CDictionaryX writeToDictionary() const;
    bool operator==(const CExportLoopsSettings& other) const;
    bool operator!=(const CExportLoopsSettings& other) const { return !(*this == other); }

    bool mIncludeOriginalFilename = true;
    CString mOriginalFilenameDelimiter = CString("_");
    CString mText = CString("Loop");
    UInt32 mOptions = 1;
};

class CNormalizeSettings
{
public:
    // mMethod: 1 peaks, any other value RMS levels.
    enum : SInt32 {
        kMethodPeak = 1,
        kMethodRMS = 2,
    };
    // mSource: the level aimed at.
    enum : SInt32 {
        kSourceTargetLevel = 0,
        kSourceLowestLevel = 1,
        kSourceAverageLevel = 2,
        kSourceHighestLevel = 3,
    };

    CNormalizeSettings() = default;
    explicit CNormalizeSettings(const CDictionaryX& dictionary);
    // "method" and "source" as UInt16, "targetLevel" as Float32.
    CDictionaryX writeToDictionary() const;
    bool operator==(const CNormalizeSettings& other) const;
    bool operator!=(const CNormalizeSettings& other) const { return !(*this == other); }

    // The upper bound the normalise sheet offers: full scale for either method.
    static Float32 getMaximumTargetLevel(SInt32 method);

    SInt32 mMethod = kMethodPeak;
    SInt32 mSource = kSourceTargetLevel;
    // Linear, 1.0 = full scale.
    Float32 mTargetLevel = 1.0f;
};

class CExtendAudioForTailsSettings
{
public:
    CExtendAudioForTailsSettings() = default;
    explicit CExtendAudioForTailsSettings(const CDictionaryX& dictionary);
    // "mode" as UInt8.
    CDictionaryX writeToDictionary() const;
    bool operator==(const CExtendAudioForTailsSettings& other) const;
    bool operator!=(const CExtendAudioForTailsSettings& other) const { return !(*this == other); }

    SInt32 mMode = 0;
    CTimeInfo mMinSilenceDur = CTimeInfo(3.0f);
    // Linear.
    Float32 mSilenceThreshold = 0.001f;
};

// A record of the same family that nothing acts on yet; kept so that stored settings holding it read and
// write unchanged.
class CTrimAndFadeSettings
{
public:
    CTrimAndFadeSettings() = default;
    explicit CTrimAndFadeSettings(const CDictionaryX& dictionary);
    CDictionaryX writeToDictionary() const;
    bool operator==(const CTrimAndFadeSettings& other) const;
    bool operator!=(const CTrimAndFadeSettings& other) const { return !(*this == other); }

    // The rate of the four time values.
    void setSampleRate(Float32 sampleRate);

    bool mDoTrimBeginning = true;
    bool mDoTrimEnding = true;
    bool mDoFadeIn = true;
    bool mDoFadeOut = true;
    UInt32 mFadeInType = kDefaultFadeInType;
    UInt32 mFadeOutType = kDefaultFadeOutType;
    CTimeInfo mFadeInDur = CTimeInfo(1.0f);
    CTimeInfo mFadeOutDur = CTimeInfo(1.0f);
    CTimeInfo mPostRollDur = CTimeInfo(0.5f);
    CTimeInfo mPreRollDur = CTimeInfo(0.5f);
    Float32 mThreshold = 0.1f;
};
