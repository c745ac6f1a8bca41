/*
 * Turns fades, loops, markers and regions into archive dictionaries and back, builds their display
 * texts and sorts them by time. Reading starts in the CMediaFileMetadata constructor, which has
 * one element built per stored dictionary; writing runs the other way through each element's
 * getDictionary, with the storage passed down to the nested levels. Both directions share one set
 * of keys, so a value is found again under the name it was written with. A fixed table of fade
 * types serves the menu lookups, the fade names and the fade descriptions. Sorting is a separate
 * step that callers ask for; reading keeps the stored order.
 */
#include "library/CMediaFileMetadata.h"

#include "framework/SDictionaryStorage.h"
#include "library/StoredDictionaries.h"
#include "toolbox/Assertion.h"

// Archive keys, made on first use.
struct SMetadataKeys
{
    // Shared by fades, which store it as 32 bits, and loops, which store it as 8 bits. The key
    // texts are part of the stored format: changing one makes the values in existing documents
    // look missing.
    CString mType{"type"};
    CString mStartTime{"startTime"};
    CString mDuration{"duration"};
    CString mChannelBitmap{"channelBitmap"};
    CString mChannelCount{"channelCount"};
    CString mName{"name"};
    CString mPlayCount{"playCount"};
    // Markers store their position under this key, while fades, loops and regions use "startTime".
    CString mTime{"time"};
    CString mIncludeInExport{"includeInExport"};
    CString mSynchPoint{"synchPoint"};
    CString mUserTimeStamp{"userTimeStamp"};
    CString mOrigTimeStamp{"origTimeStamp"};
    CString mFades{"fades"};
    CString mLoops{"loops"};
    CString mMarkers{"markers"};
    CString mRegions{"regions"};
};

// The local static is built by the first call, and the language makes that safe when several
// threads arrive at once. It also spares other static objects any dependence on the order of
// initialization.
static const SMetadataKeys& sKeys()
{
    static const SMetadataKeys keys;
    return keys;
}

// Without a storage the result is a plain dictionary, so the same writing code serves callers that
// have no archive at hand.
static CDictionaryX sNewDictionary(const SDictionaryStorage* storage)
{
    return (storage != nullptr) ? storage->newDictionary() : CDictionaryX();
}

static CArrayX sNewArray(const SDictionaryStorage* storage)
{
    return (storage != nullptr) ? storage->newArray() : CArrayX();
}

// " (Start: ", start, ", Dur: ", duration, ")" without the leading blank.
static CString sTimesText(const CTimeInfo& start, const CTimeInfo& duration, UInt32 timeFormatWord)
{
    // The leading blank is left to the caller, because a fade puts one after its name while loops
    // and regions join this text with ", ".
    return CString("(Start: ") + start.getString(timeFormatWord) + CString(", Dur: ") +
           duration.getString(timeFormatWord) + CString(")");
}

// Appends a part of a description, after ", " when the text so far is not empty.
static void sAppendPart(CString& text, const CString& part)
{
    // The first part gets no separator: "A" added to an empty text gives "A", and "B" added after
    // it gives "A, B".
    if (!text.isEmpty())
        text += CString(", ");
    text += part;
}

//----------------------------------------------------------------------------------------------------------------------
// The fade types

struct SFadeInfo
{
    // The whole type value including the fade-out bit, so the in and out forms of one curve are
    // separate entries.
    UInt32 mType;
    // The curve alone, the same for both directions; sFillNames adds the direction for the full
    // name.
    const char* mName;
    OSType mMenuTag;
    const char* mKeyEquivalent;
    // A sum of the modifier bits: 0x120000 is command and shift, 0x1A0000 is command, shift and
    // option.
    UInt32 mModifierMask;
};

// Key modifiers: 0x100000 command, 0x20000 shift, 0x80000 option.
static const SFadeInfo kFadeInfos[] = {
    {CFade::kTypeLogarithmic1, "Logarithmic 1", 'FaI0', "[", 0x120000},
    {CFade::kTypeLinear, "Linear", 'FaI1', "[", 0x100000},
    {CFade::kTypeLogarithmic2, "Logarithmic 2", 'FaI2', "[", 0x1A0000},
    {CFade::kTypeOutLogarithmic1, "Logarithmic 1", 'FaO0', "]", 0x120000},
    {CFade::kTypeOutLinear, "Linear", 'FaO1', "]", 0x100000},
    {CFade::kTypeOutLogarithmic2, "Logarithmic 2", 'FaO2', "]", 0x1A0000},
};
// Follows the table's length, so a new entry is covered by the index check in getFadeInfoAtIndex
// without another change.
static constexpr UInt32 kFadeInfoCount = sizeof(kFadeInfos) / sizeof(kFadeInfos[0]);

// Compares the complete value. As "Logarithmic 1" has the curve number 0, the bare fade-out bit
// 0x10000 finds "Logarithmic 1" among the fade-outs. The entry belongs to the static table and
// must not be deleted; null means an unknown type.
static const SFadeInfo* sFadeInfoForType(UInt32 type)
{
    for (const SFadeInfo& info : kFadeInfos)
        if (info.mType == type)
            return &info;
    return nullptr;
}

static void sFillNames(const SFadeInfo& info, bool* isFadeIn, UInt32* type, CString* name, CString* fullName)
{
    // The direction comes from bit 16 alone: 0x10001 has it set and is a fade-out, 0x00001 is the
    // fade-in with the same curve.
    bool fadeIn = (info.mType & CFade::kTypeFadeOut) == 0;
    if (isFadeIn != nullptr)
        *isFadeIn = fadeIn;
    if (type != nullptr)
        *type = info.mType;
    if (name != nullptr)
        *name = CString(info.mName);
    if (fullName != nullptr)
        *fullName = CString(fadeIn ? "Fade In - " : "Fade Out - ") + CString(info.mName);
}

UInt32 CMediaFileMetadata::getFadeInfoCount()
{
    return kFadeInfoCount;
}

ResultCode CMediaFileMetadata::getFadeInfoAtIndex(UInt32 index, bool* isFadeIn, UInt32* type, CString* name,
                                                  CString* fullName)
{
    // The valid indexes are 0 to 5; index 6 is refused before the table is touched, and the
    // outputs keep their values.
    if (AssertFailIf(index >= kFadeInfoCount))
        return kParamError;
    sFillNames(kFadeInfos[index], isFadeIn, type, name, fullName);
    return kNoError;
}

ResultCode CMediaFileMetadata::getFadeMenuInfo(UInt32 type, UInt32* menuTag, CString* keyEquivalent,
                                               UInt32* modifierMask)
{
    // The lookup comes before any output is written, so a failure leaves them all as they were.
    // Each output may be null when the caller has no use for it.
    const SFadeInfo* info = sFadeInfoForType(type);
    if (info == nullptr)
        return kParamError;
    if (menuTag != nullptr)
        *menuTag = info->mMenuTag;
    if (keyEquivalent != nullptr)
        *keyEquivalent = CString(info->mKeyEquivalent);
    if (modifierMask != nullptr)
        *modifierMask = info->mModifierMask;
    return kNoError;
}

ResultCode CMediaFileMetadata::getFadeTypeForMenuTag(UInt32 menuTag, bool* isFadeIn, UInt32* type)
{
    // The tags in the table are all different, so the first match is the sole one. An unknown tag
    // leaves the outputs unchanged.
    for (const SFadeInfo& info : kFadeInfos)
        if (info.mMenuTag == menuTag) {
            sFillNames(info, isFadeIn, type, nullptr, nullptr);
            return kNoError;
        }
    return kParamError;
}

ResultCode CMediaFileMetadata::sGetFadeTypeNames(UInt32 type, bool* isFadeIn, CString* name,
                                                 CString* fullName)
{
    const SFadeInfo* info = sFadeInfoForType(type);
    if (info == nullptr)
        return kParamError;
    // The type is not asked for, since the caller passed it in.
    sFillNames(*info, isFadeIn, nullptr, name, fullName);
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// CFade

CFade::CFade(const CDictionaryX& dictionary)
{
    const SMetadataKeys& keys = sKeys();
    // The fallback differs from the member's own default: a dictionary without a type gives a
    // linear fade, a default-constructed fade is "Logarithmic 1".
    mType = dictionary.getUInt32(keys.mType, kTypeLinear);
    mStartTime = CTimeInfo(dictionary.getDictionary(keys.mStartTime));
    mDuration = CTimeInfo(dictionary.getDictionary(keys.mDuration));
    mChannelBitmap = dictionary.getUInt64(keys.mChannelBitmap, 0);
    mChannelCount = dictionary.getUInt16(keys.mChannelCount, 0);
}

CDictionaryX CFade::getDictionary(const SDictionaryStorage* storage) const
{
    const SMetadataKeys& keys = sKeys();
    CDictionaryX dictionary = sNewDictionary(storage);
    dictionary.setUInt32(keys.mType, mType);
    dictionary.setDictionary(keys.mStartTime, mStartTime.getDictionaryX());
    dictionary.setDictionary(keys.mDuration, mDuration.getDictionaryX());
    dictionary.setUInt64(keys.mChannelBitmap, mChannelBitmap);
    dictionary.setUInt16(keys.mChannelCount, mChannelCount);
    return dictionary;
}

CString CFade::getDescription(UInt32 timeFormatWord) const
{
    // Stays empty for a type that is not in the table, which is why the result code can be
    // dropped: the text then holds just the times.
    CString fullName;
    (void)CMediaFileMetadata::sGetFadeTypeNames(mType, nullptr, nullptr, &fullName);
    return fullName + CString(" ") + sTimesText(mStartTime, mDuration, timeFormatWord);
}

//----------------------------------------------------------------------------------------------------------------------
// CLoop

CLoop::CLoop(const CDictionaryX& dictionary)
{
    const SMetadataKeys& keys = sKeys();
    mType = dictionary.getUInt8(keys.mType, 0);
    mName = dictionary.getString(keys.mName);
    mStartTime = CTimeInfo(dictionary.getDictionary(keys.mStartTime));
    mDuration = CTimeInfo(dictionary.getDictionary(keys.mDuration));
    mPlayCount = dictionary.getUInt32(keys.mPlayCount, 0);
}

CDictionaryX CLoop::getDictionary(const SDictionaryStorage* storage) const
{
    const SMetadataKeys& keys = sKeys();
    CDictionaryX dictionary = sNewDictionary(storage);
    // Stored as one byte, matching the read in the constructor. The four loop types 0 to 3 fit; of
    // a larger value only the low byte would be kept, so 0x101 would come back as 1.
    dictionary.setUInt8(keys.mType, UInt8(mType));
    dictionary.setString(keys.mName, mName);
    dictionary.setDictionary(keys.mStartTime, mStartTime.getDictionaryX());
    dictionary.setDictionary(keys.mDuration, mDuration.getDictionaryX());
    dictionary.setUInt32(keys.mPlayCount, mPlayCount);
    return dictionary;
}

CString CLoop::getDescription(UInt32 parts, UInt32 timeFormatWord) const
{
    // Indexed by the loop type, so the order must stay that of CLoop::Type.
    static const char* const kTypeNames[] = {"No Loop", "Forward", "Backward", "Forward/Backward"};
    CString text;
    // With parts 0x12, name and play count, a loop "Intro" played 3 times gives "Intro, Play
    // count: 3". The order of the parts is fixed here and does not depend on the caller.
    if ((parts & kDescriptionName) != 0)
        text = mName;
    if ((parts & kDescriptionTimes) != 0)
        sAppendPart(text, sTimesText(mStartTime, mDuration, timeFormatWord));
    // The range check keeps the index inside the four names, because a stored byte can hold more
    // than 3; such a type adds an empty part.
    if ((parts & kDescriptionType) != 0)
        sAppendPart(text, (mType <= kTypeForwardBackward) ? CString(kTypeNames[mType]) : CString());
    if ((parts & kDescriptionPlayCount) != 0)
        sAppendPart(text, CString("Play count: ") + CString(mPlayCount));
    return text;
}

//----------------------------------------------------------------------------------------------------------------------
// CMarker

CMarker::CMarker(const CDictionaryX& dictionary)
{
    const SMetadataKeys& keys = sKeys();
    mName = dictionary.getString(keys.mName);
    mTime = CTimeInfo(dictionary.getDictionary(keys.mTime));
}

CDictionaryX CMarker::getDictionary(const SDictionaryStorage* storage) const
{
    const SMetadataKeys& keys = sKeys();
    CDictionaryX dictionary = sNewDictionary(storage);
    dictionary.setString(keys.mName, mName);
    dictionary.setDictionary(keys.mTime, mTime.getDictionaryX());
    return dictionary;
}

CString CMarker::getDescription(UInt32 timeFormatWord) const
{
    return mName + CString(" (") + mTime.getString(timeFormatWord) + CString(")");
}

//----------------------------------------------------------------------------------------------------------------------
// CRegion

CRegion::CRegion(const CDictionaryX& dictionary)
{
    const SMetadataKeys& keys = sKeys();
    // Replaces the member's default of true: a region read without the key is not exported, while
    // one made in memory is.
    mIncludeInExport = dictionary.containsKey(keys.mIncludeInExport);
    mName = dictionary.getString(keys.mName);
    mStartTime = CTimeInfo(dictionary.getDictionary(keys.mStartTime));
    mDuration = CTimeInfo(dictionary.getDictionary(keys.mDuration));
    mSynchPoint = CTimeInfo(dictionary.getDictionary(keys.mSynchPoint));
    mUserTimeStamp = CTimeInfo(dictionary.getDictionary(keys.mUserTimeStamp));
    mOrigTimeStamp = CTimeInfo(dictionary.getDictionary(keys.mOrigTimeStamp));
}

CDictionaryX CRegion::getDictionary(const SDictionaryStorage* storage) const
{
    const SMetadataKeys& keys = sKeys();
    CDictionaryX dictionary = sNewDictionary(storage);
    // The key must be left out rather than written as false, because the reader looks at its
    // presence and would take a stored false as true.
    if (mIncludeInExport)
        dictionary.setBool(keys.mIncludeInExport, true);
    dictionary.setString(keys.mName, mName);
    dictionary.setDictionary(keys.mStartTime, mStartTime.getDictionaryX());
    dictionary.setDictionary(keys.mDuration, mDuration.getDictionaryX());
    dictionary.setDictionary(keys.mSynchPoint, mSynchPoint.getDictionaryX());
    dictionary.setDictionary(keys.mUserTimeStamp, mUserTimeStamp.getDictionaryX());
    dictionary.setDictionary(keys.mOrigTimeStamp, mOrigTimeStamp.getDictionaryX());
    return dictionary;
}

CRegion* CRegion::cloneRange() const
{
    // The caller owns the new region. Its synch point and time stamps stay at their defaults, and
    // it is included in export even when this region is not.
    CRegion* region = new CRegion();
    region->mName = mName;
    region->mStartTime = mStartTime;
    region->mDuration = mDuration;
    return region;
}

CString CRegion::getDescription(UInt32 parts, UInt32 timeFormatWord) const
{
    CString text;
    if ((parts & kDescriptionName) != 0)
        text = mName;
    if ((parts & kDescriptionTimes) != 0)
        sAppendPart(text, sTimesText(mStartTime, mDuration, timeFormatWord));
    // This bit, 0x08, means the type in a loop's parts word, so the two words are not
    // interchangeable. A region that is not exported adds nothing, not even a separator.
    if (((parts & kDescriptionIncludeInExport) != 0) && mIncludeInExport)
        sAppendPart(text, CString("include in export"));
    return text;
}

//----------------------------------------------------------------------------------------------------------------------
// CMediaFileMetadata

// One element per dictionary of the array, appended in order; items of other kinds (a damaged or foreign
// document) are skipped.
template <typename T>
static void sReadElements(const CDictionaryX& dictionary, const CString& key, TOwningPtrArray<T>& elements)
{
    // The array takes over each new element and deletes it later. T needs a constructor that takes
    // a dictionary.
    for (const CDictionaryX& element : CStoredDictionaries(dictionary, key))
        elements.add(new T(element));
}

template <typename T>
static void sWriteElements(CDictionaryX& dictionary, const CString& key, const TOwningPtrArray<T>& elements,
                           const SDictionaryStorage* storage)
{
    // An empty array leaves no key behind, so media without annotations give an empty dictionary,
    // which the reading constructor recognizes and returns from early.
    if (elements.isEmpty())
        return;
    CArrayX array = sNewArray(storage);
    for (TIteratorD<T> iterator = elements.getIterator(); iterator.hasValue(); iterator.advance())
        array += iterator->getDictionary(storage);
    dictionary.setArray(key, array);
}

CMediaFileMetadata::CMediaFileMetadata(const CDictionaryX& dictionary)
{
    // Most media have no annotations: a database load reads this for every asset, and asking an empty
    // dictionary for its four arrays costs more than the rest of what an asset reads of its own.
    if (dictionary.getCount() == 0)
        return;
    const SMetadataKeys& keys = sKeys();
    // The elements keep their stored order; a caller that needs them by time has to sort after
    // reading.
    sReadElements(dictionary, keys.mFades, mFades);
    sReadElements(dictionary, keys.mLoops, mLoops);
    sReadElements(dictionary, keys.mMarkers, mMarkers);
    sReadElements(dictionary, keys.mRegions, mRegions);
}

CDictionaryX CMediaFileMetadata::getDictionary(const SDictionaryStorage* storage) const
{
    const SMetadataKeys& keys = sKeys();
    // The storage goes on to the arrays and element dictionaries too, so that all levels are made
    // by the same one.
    CDictionaryX dictionary = sNewDictionary(storage);
    sWriteElements(dictionary, keys.mFades, mFades, storage);
    sWriteElements(dictionary, keys.mLoops, mLoops, storage);
    sWriteElements(dictionary, keys.mMarkers, mMarkers, storage);
    sWriteElements(dictionary, keys.mRegions, mRegions, storage);
    return dictionary;
}

// 0 for equal times, −1 when the first is earlier, 1 otherwise.
static int sCompareTimes(const CTimeInfo& time1, const CTimeInfo& time2)
{
    if (time1 == time2)
        return 0;
    return (time1 < time2) ? -1 : 1;
}

// Works for element types with an mStartTime member. The unused last parameter is there because
// the array's sort passes its user data to the procedure.
template <typename T> static int sCompareStartTimes(T* element1, T* element2, void*)
{
    return sCompareTimes(element1->mStartTime, element2->mStartTime);
}

// Markers need their own procedure, as their position is in mTime.
static int sCompareMarkerTimes(CMarker* marker1, CMarker* marker2, void*)
{
    return sCompareTimes(marker1->mTime, marker2->mTime);
}

// The start times are public and nothing here sorts again when one changes, so this has to be
// called after each such edit if the order matters.
void CMediaFileMetadata::sortFades()
{
    mFades.sort(sCompareStartTimes<CFade>);
}

void CMediaFileMetadata::sortLoops()
{
    mLoops.sort(sCompareStartTimes<CLoop>);
}

void CMediaFileMetadata::sortMarkers()
{
    mMarkers.sort(sCompareMarkerTimes);
}

void CMediaFileMetadata::sortRegions()
{
    // Durations play no part: regions that start at 100 with lengths 50 and 80 compare as equal,
    // and either may come first.
    mRegions.sort(sCompareStartTimes<CRegion>);
}
