/*
 * Converts the small settings records to and from dictionaries and compares them field by field. A
 * constructor begins with the defaults set in the header and replaces them with what the
 * dictionary holds, and writeToDictionary() puts the same fields back under the same keys. The two
 * sides share only the key texts and value types, so a new field has to be added to the reader,
 * the writer and operator== together. The region export record nests an automatic region record,
 * which reads, writes and compares itself. Where setSampleRate() exists, it passes one rate to all
 * time values of its record.
 */
#include "jobs/settings/CProcessSubSettings.h"

#include "jobs/settings/SettingsValues.h"

using namespace settingsvalues;

namespace {

// Keys used by more than one record or on both sides of a conversion. They are part of the stored
// form: after a change of text, values saved under the old key are no longer found.
const CString sDoFadeInKey("doFadeIn");
const CString sDoFadeOutKey("doFadeOut");
const CString sFadeInTypeKey("fadeInType");
const CString sFadeOutTypeKey("fadeOutType");
const CString sFadeInDurationKey("fadeInDuration");
const CString sFadeOutDurationKey("fadeOutDuration");
const CString sOptionsKey("options");
const CString sIncludeOriginalFilenameKey("includeOriginalFilename");
const CString sOriginalFilenameDelimiterKey("originalFilenameDelimiter");
const CString sTextKey("text");
const CString sMinSilenceDurationKey("minSilenceDuration");
const CString sPostRollDurationKey("postRollDuration");
const CString sPreRollDurationKey("preRollDuration");
const CString sThresholdKey("threshold");

// Only the string items of a stored array: a damaged entry of another kind is left out rather than read
// as a string.
TNArray<CString> sReadStrings(const CArrayX& array)
{
    TNArray<CString> strings;
    // Kept items close up and stay in order: a stored array of "Intro", a number and "Verse" gives
    // two strings, with "Verse" at index 1 instead of 2.
    for (UInt32 i = 0; i < array.getCount(); i++)
        if (array.getValueTypeAtIndex(i) == kDictionaryValueTypeString)
            strings.add(array.getStringAtIndex(i));
    return strings;
}

// Order counts: "A", "B" differs from "B", "A". Comparing the counts first keeps b[i] within range
// in the loop.
bool sStringArraysEqual(const TArray<CString>& a, const TArray<CString>& b)
{
    if (a.getCount() != b.getCount())
        return false;
    for (UInt32 i = 0; i < a.getCount(); i++)
        if (!textsEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace

// CExportSpecifiedPortionSettings

CExportSpecifiedPortionSettings::CExportSpecifiedPortionSettings(const CDictionaryX& dictionary)
{
    // The header's initialisers have already run here, so passing the member itself as the second
    // argument makes its default the fall-back.
    mDoFadeIn = dictionary.getBool(sDoFadeInKey, mDoFadeIn);
    mDoFadeOut = dictionary.getBool(sDoFadeOutKey, mDoFadeOut);
    mFadeInType = dictionary.getUInt32(sFadeInTypeKey, mFadeInType);
    mFadeOutType = dictionary.getUInt32(sFadeOutTypeKey, mFadeOutType);
    // The time defaults are repeated here as numbers and have to match the header: 30 for duration
    // and start, 1 for both fades. Otherwise a record read without these keys would differ from a
    // default one.
    mDuration = readTime(dictionary, CString("duration"), 30.0f);
    mFadeInDur = readTime(dictionary, sFadeInDurationKey, 1.0f);
    mFadeOutDur = readTime(dictionary, sFadeOutDurationKey, 1.0f);
    mStart = readTime(dictionary, CString("start"), 30.0f);
    // Read as a whole word, without applying kPortionMask, so bits above the lowest four also
    // survive reading and writing.
    mOptions = dictionary.getUInt32(sOptionsKey, mOptions);
}

CDictionaryX CExportSpecifiedPortionSettings::writeToDictionary() const
{
    // Fields are written even when they equal their defaults, so a later change of a default does
    // not alter settings already stored.
    CDictionaryX dictionary;
    dictionary.setBool(sDoFadeInKey, mDoFadeIn);
    dictionary.setBool(sDoFadeOutKey, mDoFadeOut);
    dictionary.setUInt32(sFadeInTypeKey, mFadeInType);
    dictionary.setUInt32(sFadeOutTypeKey, mFadeOutType);
    writeTime(dictionary, CString("duration"), mDuration);
    writeTime(dictionary, sFadeInDurationKey, mFadeInDur);
    writeTime(dictionary, sFadeOutDurationKey, mFadeOutDur);
    writeTime(dictionary, CString("start"), mStart);
    dictionary.setUInt32(sOptionsKey, mOptions);
    return dictionary;
}

bool CExportSpecifiedPortionSettings::operator==(const CExportSpecifiedPortionSettings& other) const
{
    // Fade types and lengths count even when the fade is switched off: two records with mDoFadeIn
    // false but different mFadeInType are unequal.
    return (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
           (mFadeInType == other.mFadeInType) && (mFadeOutType == other.mFadeOutType) &&
           (mDuration == other.mDuration) && (mFadeInDur == other.mFadeInDur) &&
           (mFadeOutDur == other.mFadeOutDur) && (mStart == other.mStart) && (mOptions == other.mOptions);
}

// CAutoRegionSettings

CAutoRegionSettings::CAutoRegionSettings(const CDictionaryX& dictionary)
{
    mCreateRegions = dictionary.getBool(CString("createRegions"), mCreateRegions);
    mDisplayResults = dictionary.getBool(CString("displayResults"), mDisplayResults);
    mDoFadeIn = dictionary.getBool(sDoFadeInKey, mDoFadeIn);
    mDoFadeOut = dictionary.getBool(sDoFadeOutKey, mDoFadeOut);
    mReplaceRegions = dictionary.getBool(CString("replaceRegions"), mReplaceRegions);
    mFadeInType = dictionary.getUInt32(sFadeInTypeKey, mFadeInType);
    mFadeOutType = dictionary.getUInt32(sFadeOutTypeKey, mFadeOutType);
    mContentString = dictionary.getString(CString("contentString"), mContentString);
    mPrefixString = dictionary.getString(CString("prefixString"), mPrefixString);
    mSuffixString = dictionary.getString(CString("suffixString"), mSuffixString);
    // Five time values with the header's defaults repeated: 1 for the fades and the minimum
    // silence, 0.5 for the two rolls.
    mFadeInDur = readTime(dictionary, sFadeInDurationKey, 1.0f);
    mFadeOutDur = readTime(dictionary, sFadeOutDurationKey, 1.0f);
    mMinSilenceDur = readTime(dictionary, sMinSilenceDurationKey, 1.0f);
    mPostRollDur = readTime(dictionary, sPostRollDurationKey, 0.5f);
    mPreRollDur = readTime(dictionary, sPreRollDurationKey, 0.5f);
    mThreshold = dictionary.getFloat32(sThresholdKey, mThreshold);
    mContentType = dictionary.getSInt32(CString("contentType"), mContentType);
    mPrefixType = dictionary.getSInt32(CString("prefixType"), mPrefixType);
    mSuffixType = dictionary.getSInt32(CString("suffixType"), mSuffixType);
    // The key is "namingMethod", although the member is mRegionNamingMethod; the writer uses the
    // same text.
    mRegionNamingMethod = dictionary.getSInt32(CString("namingMethod"), mRegionNamingMethod);
    // Goes through sReadStrings(), so the list may come out shorter than the stored array and a
    // name's index may differ from its stored position.
    mRegionNamesArray = sReadStrings(dictionary.getArray(CString("regionNames")));
}

CDictionaryX CAutoRegionSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(CString("createRegions"), mCreateRegions);
    dictionary.setBool(CString("displayResults"), mDisplayResults);
    dictionary.setBool(sDoFadeInKey, mDoFadeIn);
    dictionary.setBool(sDoFadeOutKey, mDoFadeOut);
    dictionary.setBool(CString("replaceRegions"), mReplaceRegions);
    dictionary.setUInt32(sFadeInTypeKey, mFadeInType);
    dictionary.setUInt32(sFadeOutTypeKey, mFadeOutType);
    dictionary.setString(CString("contentString"), mContentString);
    dictionary.setString(CString("prefixString"), mPrefixString);
    dictionary.setString(CString("suffixString"), mSuffixString);
    writeTime(dictionary, sFadeInDurationKey, mFadeInDur);
    writeTime(dictionary, sFadeOutDurationKey, mFadeOutDur);
    writeTime(dictionary, sMinSilenceDurationKey, mMinSilenceDur);
    writeTime(dictionary, sPostRollDurationKey, mPostRollDur);
    writeTime(dictionary, sPreRollDurationKey, mPreRollDur);
    dictionary.setFloat32(sThresholdKey, mThreshold);
    dictionary.setSInt32(CString("contentType"), mContentType);
    dictionary.setSInt32(CString("prefixType"), mPrefixType);
    dictionary.setSInt32(CString("suffixType"), mSuffixType);
    dictionary.setSInt32(CString("namingMethod"), mRegionNamingMethod);
    // The names are appended in list order, which the reader and sStringArraysEqual() both depend
    // on. With no names, the key is still written, with an empty array.
    CArrayX names;
    for (UInt32 i = 0; i < mRegionNamesArray.getCount(); i++)
        names += mRegionNamesArray[i];
    dictionary.setArray(CString("regionNames"), names);
    return dictionary;
}

bool CAutoRegionSettings::operator==(const CAutoRegionSettings& other) const
{
    // Texts go through textsEqual() and the threshold through levelsEqual(); the other single
    // fields use their own ==. The name lists come last, so their loop runs only if everything
    // before them matched.
    return (mCreateRegions == other.mCreateRegions) && (mDisplayResults == other.mDisplayResults) &&
           (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
           (mReplaceRegions == other.mReplaceRegions) && (mFadeInType == other.mFadeInType) &&
           (mFadeOutType == other.mFadeOutType) && textsEqual(mContentString, other.mContentString) &&
           textsEqual(mPrefixString, other.mPrefixString) && textsEqual(mSuffixString, other.mSuffixString) &&
           (mFadeInDur == other.mFadeInDur) && (mFadeOutDur == other.mFadeOutDur) &&
           (mMinSilenceDur == other.mMinSilenceDur) && (mPostRollDur == other.mPostRollDur) &&
           (mPreRollDur == other.mPreRollDur) && levelsEqual(mThreshold, other.mThreshold) &&
           (mContentType == other.mContentType) && (mPrefixType == other.mPrefixType) &&
           (mSuffixType == other.mSuffixType) && (mRegionNamingMethod == other.mRegionNamingMethod) &&
           sStringArraysEqual(mRegionNamesArray, other.mRegionNamesArray);
}

void CAutoRegionSettings::setSampleRate(Float32 sampleRate)
{
    // These are all the time values of the record; a new CTimeInfo member needs a line here too,
    // or it would keep its former rate. The region export record has no such method of its own, so
    // its callers go through mAutoRegionSettings.
    mFadeInDur.setSampleRate(sampleRate);
    mFadeOutDur.setSampleRate(sampleRate);
    mMinSilenceDur.setSampleRate(sampleRate);
    mPostRollDur.setSampleRate(sampleRate);
    mPreRollDur.setSampleRate(sampleRate);
}

// CExportRegionsSettings

CExportRegionsSettings::CExportRegionsSettings(const CDictionaryX& dictionary)
    : mAutoRegionSettings(dictionary.getDictionary(CString("autoRegionSettings")))
{
    // The nested record has been built in the initialiser list from its own dictionary; only the
    // naming fields remain to be read.
    mIncludeOriginalFilename = dictionary.getBool(sIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    mOriginalFilenameDelimiter =
        dictionary.getString(sOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    mText = dictionary.getString(sTextKey, mText);
    // Two fields share this word. The default 0x21 gives (0x21 & 0xF0) >> 4 = 2, so outputs are
    // labelled by region name, and the low bits hold export choice 1. Labelling by number with the
    // same choice would be 0x11.
    mOptions = dictionary.getUInt32(sOptionsKey, mOptions);
}

CDictionaryX CExportRegionsSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(sIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    // Nested under one key, which keeps its fade and threshold keys apart from the naming keys at
    // this level.
    dictionary.setDictionary(CString("autoRegionSettings"), mAutoRegionSettings.writeToDictionary());
    dictionary.setString(sOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    dictionary.setString(sTextKey, mText);
    dictionary.setUInt32(sOptionsKey, mOptions);
    return dictionary;
}

bool CExportRegionsSettings::operator==(const CExportRegionsSettings& other) const
{
    // The nested record takes part, so a different detection threshold alone makes two region
    // export settings unequal.
    return (mIncludeOriginalFilename == other.mIncludeOriginalFilename) &&
           (mAutoRegionSettings == other.mAutoRegionSettings) &&
           textsEqual(mOriginalFilenameDelimiter, other.mOriginalFilenameDelimiter) &&
           textsEqual(mText, other.mText) && (mOptions == other.mOptions);
}

// CExportLoopsSettings

CExportLoopsSettings::CExportLoopsSettings(const CDictionaryX& dictionary)
{
    // The keys are the same as those of the region export record, but the defaults of mText and
    // mOptions differ.
    mIncludeOriginalFilename = dictionary.getBool(sIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    mOriginalFilenameDelimiter =
        dictionary.getString(sOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    mText = dictionary.getString(sTextKey, mText);
    // The naming choice lies in the lowest four bits here, not in bits 4 to 7 as for regions. The
    // word 0x21 would mean labelling by number in this record (0x21 & 0x0F = 1) but by name in the
    // region record.
    mOptions = dictionary.getUInt32(sOptionsKey, mOptions);
}

CDictionaryX CExportLoopsSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(sIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    dictionary.setString(sOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    dictionary.setString(sTextKey, mText);
    dictionary.setUInt32(sOptionsKey, mOptions);
    return dictionary;
}

bool CExportLoopsSettings::operator==(const CExportLoopsSettings& other) const
{
    return (mIncludeOriginalFilename == other.mIncludeOriginalFilename) &&
           textsEqual(mOriginalFilenameDelimiter, other.mOriginalFilenameDelimiter) &&
           textsEqual(mText, other.mText) && (mOptions == other.mOptions);
}

// CNormalizeSettings

CNormalizeSettings::CNormalizeSettings(const CDictionaryX& dictionary)
{
    // Stored as UInt16 but held as SInt32, hence the casts of the defaults. The numbers are taken
    // as they come, without a check against the enumerations; a method other than 1 counts as RMS.
    mMethod = dictionary.getUInt16(CString("method"), UInt16(mMethod));
    mSource = dictionary.getUInt16(CString("source"), UInt16(mSource));
    mTargetLevel = dictionary.getFloat32(CString("targetLevel"), mTargetLevel);
}

CDictionaryX CNormalizeSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    // The cast keeps only the low 16 bits: 0 to 65535 survive, while -1 would be stored as 65535.
    // New method or source codes have to stay within that range.
    dictionary.setUInt16(CString("method"), UInt16(mMethod));
    dictionary.setUInt16(CString("source"), UInt16(mSource));
    dictionary.setFloat32(CString("targetLevel"), mTargetLevel);
    return dictionary;
}

bool CNormalizeSettings::operator==(const CNormalizeSettings& other) const
{
    // The target level is compared as a level through levelsEqual(), the two codes exactly.
    return (mMethod == other.mMethod) && (mSource == other.mSource) &&
           levelsEqual(mTargetLevel, other.mTargetLevel);
}

// The parameter is unnamed because the result does not depend on the method. The bound is for
// callers to apply: neither the reader nor the writer limits mTargetLevel to it.
Float32 CNormalizeSettings::getMaximumTargetLevel(SInt32)
{
    return 1.0f;
}

// CExtendAudioForTailsSettings

CExtendAudioForTailsSettings::CExtendAudioForTailsSettings(const CDictionaryX& dictionary)
{
    // The mode is stored in eight bits, so only 0 to 255 survive; 256 would be written as 0.
    mMode = dictionary.getUInt8(CString("mode"), UInt8(mMode));
    // The fall-back of 3 belongs to this record; automatic region detection reads the same key
    // with a fall-back of 1.
    mMinSilenceDur = readTime(dictionary, sMinSilenceDurationKey, 3.0f);
    // This record has its own key "silenceThreshold", not the "threshold" shared by the region and
    // trim records.
    mSilenceThreshold = dictionary.getFloat32(CString("silenceThreshold"), mSilenceThreshold);
}

CDictionaryX CExtendAudioForTailsSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setUInt8(CString("mode"), UInt8(mMode));
    writeTime(dictionary, sMinSilenceDurationKey, mMinSilenceDur);
    dictionary.setFloat32(CString("silenceThreshold"), mSilenceThreshold);
    return dictionary;
}

bool CExtendAudioForTailsSettings::operator==(const CExtendAudioForTailsSettings& other) const
{
    return (mMode == other.mMode) && (mMinSilenceDur == other.mMinSilenceDur) &&
           levelsEqual(mSilenceThreshold, other.mSilenceThreshold);
}

// CTrimAndFadeSettings

CTrimAndFadeSettings::CTrimAndFadeSettings(const CDictionaryX& dictionary)
{
    // Field by field like the automatic region reader, with the same keys and fall-backs for the
    // fades, rolls and threshold. There is no minimum silence here.
    mDoTrimBeginning = dictionary.getBool(CString("doTrimBeginning"), mDoTrimBeginning);
    mDoTrimEnding = dictionary.getBool(CString("doTrimEnding"), mDoTrimEnding);
    mDoFadeIn = dictionary.getBool(sDoFadeInKey, mDoFadeIn);
    mDoFadeOut = dictionary.getBool(sDoFadeOutKey, mDoFadeOut);
    mFadeInType = dictionary.getUInt32(sFadeInTypeKey, mFadeInType);
    mFadeOutType = dictionary.getUInt32(sFadeOutTypeKey, mFadeOutType);
    mFadeInDur = readTime(dictionary, sFadeInDurationKey, 1.0f);
    mFadeOutDur = readTime(dictionary, sFadeOutDurationKey, 1.0f);
    mPostRollDur = readTime(dictionary, sPostRollDurationKey, 0.5f);
    mPreRollDur = readTime(dictionary, sPreRollDurationKey, 0.5f);
    mThreshold = dictionary.getFloat32(sThresholdKey, mThreshold);
}

CDictionaryX CTrimAndFadeSettings::writeToDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(CString("doTrimBeginning"), mDoTrimBeginning);
    dictionary.setBool(CString("doTrimEnding"), mDoTrimEnding);
    dictionary.setBool(sDoFadeInKey, mDoFadeIn);
    dictionary.setBool(sDoFadeOutKey, mDoFadeOut);
    dictionary.setUInt32(sFadeInTypeKey, mFadeInType);
    dictionary.setUInt32(sFadeOutTypeKey, mFadeOutType);
    writeTime(dictionary, sFadeInDurationKey, mFadeInDur);
    writeTime(dictionary, sFadeOutDurationKey, mFadeOutDur);
    writeTime(dictionary, sPostRollDurationKey, mPostRollDur);
    writeTime(dictionary, sPreRollDurationKey, mPreRollDur);
    dictionary.setFloat32(sThresholdKey, mThreshold);
    return dictionary;
}

bool CTrimAndFadeSettings::operator==(const CTrimAndFadeSettings& other) const
{
    // The trim switches do not hide the values beside them: records with both trims off but
    // different roll lengths are unequal.
    return (mDoTrimBeginning == other.mDoTrimBeginning) && (mDoTrimEnding == other.mDoTrimEnding) &&
           (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
           (mFadeInType == other.mFadeInType) && (mFadeOutType == other.mFadeOutType) &&
           (mFadeInDur == other.mFadeInDur) && (mFadeOutDur == other.mFadeOutDur) &&
           (mPostRollDur == other.mPostRollDur) && (mPreRollDur == other.mPreRollDur) &&
           levelsEqual(mThreshold, other.mThreshold);
}

void CTrimAndFadeSettings::setSampleRate(Float32 sampleRate)
{
    // Covers both fades and both rolls, the only time values of this record. The threshold is a
    // level and has no rate.
    mFadeInDur.setSampleRate(sampleRate);
    mFadeOutDur.setSampleRate(sampleRate);
    mPostRollDur.setSampleRate(sampleRate);
    mPreRollDur.setSampleRate(sampleRate);
}
