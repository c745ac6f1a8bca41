// The time-based annotations of a piece of media: fades applied when it is processed, loops, markers and
// regions. Media files read them from and write them into their files, the waveform view shows and edits
// them, the processor exports regions and applies fades. Positions and lengths are time values, usually
// sample counts at the media's sample rate.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CTimeInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"
#include "toolbox/T2DPath.h"

struct SDictionaryStorage;

// An array that owns its elements: removing an element, or the end of the last array that holds it,
// deletes it. Copies share the table until one of them changes; the one that changes then holds copies
// of the elements, so no element is ever deleted while another array still holds it.
template <typename T> class TOwningPtrArray : public CArray
{
public:
    TOwningPtrArray() : CArray(0, sCopy, sDispose) {}
    TOwningPtrArray(const TOwningPtrArray<T>& other) : CArray(other) {}
    TOwningPtrArray<T>& operator=(const TOwningPtrArray<T>& other)
    {
        CArray::operator=(other);
        return *this;
    }

    // Takes the element over.
    TOwningPtrArray<T>& add(T* item)
    {
        CArray::add(item);
        return *this;
    }
    void insertAtIndex(T* item, UInt32 index) { CArray::insertAtIndex(item, index); }
    T* getAt(UInt32 index) const { return static_cast<T*>(getItemAt(index)); }
    T* operator[](UInt32 index) const { return getAt(index); }
    bool contains(const T* item) const { return CArray::contains(const_cast<T*>(item)); }
    TOptional<UInt32> getIndexOf(const T* item) const { return CArray::getIndexOf(const_cast<T*>(item)); }
    // Deletes the element.
    void remove(T* item) { CArray::remove(item); }
    // Gives the element up to the caller.
    void detach(T* item) { CArray::detach(item); }

    TIteratorD<T> getIterator() const { return CArray::getIterator(); }

    void sort(int (*compareProc)(T* item1, T* item2, void* userData), void* userData = nullptr)
    {
        // Called through a procedure of the array's own type: a call of the typed one through the untyped
        // pointer type is undefined.
        SCompareInfo info{compareProc, userData};
        CArray::sort(sCompare, &info);
    }

private:
    struct SCompareInfo
    {
        int (*mProc)(T*, T*, void*);
        void* mUserData;
    };
    static int sCompare(ItemRef item1, ItemRef item2, void* userData)
    {
        SCompareInfo* info = static_cast<SCompareInfo*>(userData);
        return info->mProc(static_cast<T*>(item1), static_cast<T*>(item2), info->mUserData);
    }
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// A change of level along one of three curves, as a fade-in or a fade-out. Bit 16 of the type is set for
// fade-outs; the low bits choose the curve.
class CFade
{
public:
    enum Type : UInt32 {
        kTypeLogarithmic1 = 0x00000, // fast start
        kTypeLinear = 0x00001,
        kTypeLogarithmic2 = 0x00002, // slow start
        kTypeFadeOut = 0x10000,
        kTypeOutLogarithmic1 = kTypeFadeOut | kTypeLogarithmic1,
        kTypeOutLinear = kTypeFadeOut | kTypeLinear,
        kTypeOutLogarithmic2 = kTypeFadeOut | kTypeLogarithmic2,
    };

    // A "Logarithmic 1" fade-in of no length.
    CFade() = default;
    // Without "type" a linear fade-in.
    explicit CFade(const CDictionaryX& dictionary);
    CFade(const CFade& other) = default;
    CFade& operator=(const CFade& other) = default;
    ~CFade() = default;

    CFade* clone() const { return new CFade(*this); }
    // Bound to the write archive when the storage has one.
    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr) const;

    bool isFadeIn() const { return (mType & kTypeFadeOut) == 0; }
    // The full name, " (Start: ", the start, ", Dur: ", the duration, ")"; times in the format word.
    CString getDescription(UInt32 timeFormatWord) const;

    // Multiplies, in place, the samples of a buffer whose first frame is frame firstFrame of the media by
    // the fade's gain; each frame holds channels consecutive samples. Frames outside the fade are left.
    void applyGain(Float32* samples, UInt64 frameCount, SInt64 firstFrame, UInt16 channels) const;
    // The curve in the unit square, x over the fade and y = 1 − gain: 101 points for the logarithmic
    // curves, 2 for the linear ones.
    T2DPath<float> getCurvePath() const;

    UInt32 mType = kTypeLogarithmic1;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    // Bit n selects channel n.
    UInt64 mChannelBitmap = 0;
    UInt16 mChannelCount = 0;
};

class CLoop
{
public:
    enum Type : UInt32 {
        kTypeNone = 0,
        kTypeForward = 1,
        kTypeBackward = 2,
        kTypeForwardBackward = 3,
    };

    // Description parts: bits of the parts word.
    enum DescriptionPart : UInt32 {
        kDescriptionName = 0x02,
        kDescriptionTimes = 0x04,
        kDescriptionType = 0x08,
        kDescriptionPlayCount = 0x10,
    };

    CLoop() = default;
    explicit CLoop(const CDictionaryX& dictionary);
    CLoop(const CLoop& other) = default;
    CLoop& operator=(const CLoop& other) = default;
    ~CLoop() = default;

    CLoop* clone() const { return new CLoop(*this); }
    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr) const;

    // The chosen parts joined by ", ": name, "(Start: …, Dur: …)", the type's name, "Play count: n".
    CString getDescription(UInt32 parts, UInt32 timeFormatWord) const;

    UInt32 mType = kTypeNone;
    CString mName;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    UInt32 mPlayCount = 0;
};

class CMarker
{
public:
    CMarker() = default;
    explicit CMarker(const CDictionaryX& dictionary);
    CMarker(const CMarker& other) = default;
    CMarker& operator=(const CMarker& other) = default;
    ~CMarker() = default;

    CMarker* clone() const { return new CMarker(*this); }
    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr) const;

    // The name, " (", the time, ")".
    CString getDescription(UInt32 timeFormatWord) const;

    CString mName;
    CTimeInfo mTime;
};

class CRegion
{
public:
    enum DescriptionPart : UInt32 {
        kDescriptionName = 0x02,
        kDescriptionTimes = 0x04,
        kDescriptionIncludeInExport = 0x08,
    };

    CRegion() = default;
    // Included in export when the key "includeInExport" is present, whatever its value.
    explicit CRegion(const CDictionaryX& dictionary);
    CRegion(const CRegion& other) = default;
    CRegion& operator=(const CRegion& other) = default;
    ~CRegion() = default;

    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr) const;
    // A new region with this one's name, start and duration only; the media files write these.
    CRegion* cloneRange() const;

    // The chosen parts joined by ", ": name, "(Start: …, Dur: …)", "include in export".
    CString getDescription(UInt32 parts, UInt32 timeFormatWord) const;

    bool mIncludeInExport = true;
    CString mName;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    CTimeInfo mSynchPoint;
    CTimeInfo mUserTimeStamp;
    CTimeInfo mOrigTimeStamp;
};

class CMediaFileMetadata
{
public:
    CMediaFileMetadata() = default;
    // The arrays "fades", "loops", "markers" and "regions" of element dictionaries; a missing one is empty.
    explicit CMediaFileMetadata(const CDictionaryX& dictionary);
    // Shares the other's arrays.
    CMediaFileMetadata(const CMediaFileMetadata& other) = default;
    CMediaFileMetadata& operator=(const CMediaFileMetadata& other) = default;
    ~CMediaFileMetadata() = default;

    // Each array only when it is not empty; bound to the write archive when the storage has one.
    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr) const;

    // By start time (markers by time); elements at equal times keep no defined order.
    void sortFades();
    void sortLoops();
    void sortMarkers();
    void sortRegions();

    // The fade types in menu order: fade-ins "Logarithmic 1", "Linear", "Logarithmic 2", then the same
    // fade-outs.
    static UInt32 getFadeInfoCount();
    // Fills the outputs that are given. An index above 5 is a broken precondition.
    [[nodiscard]] static ResultCode getFadeInfoAtIndex(UInt32 index, bool* isFadeIn, UInt32* type,
                                                       CString* name, CString* fullName);
    // The menu tag ('FaI0' … 'FaO2'), key equivalent ("[" or "]") and modifier mask of a fade type;
    // 'Core' 'Parm' and nothing filled for an unknown type.
    [[nodiscard]] static ResultCode getFadeMenuInfo(UInt32 type, UInt32* menuTag, CString* keyEquivalent,
                                                    UInt32* modifierMask);
    [[nodiscard]] static ResultCode getFadeTypeForMenuTag(UInt32 menuTag, bool* isFadeIn, UInt32* type);
    // The names of a fade type ("Linear", "Fade In - Linear"); 'Core' 'Parm' for an unknown type.
    [[nodiscard]] static ResultCode sGetFadeTypeNames(UInt32 type, bool* isFadeIn, CString* name,
                                                      CString* fullName);

    // The title of the broadcast-extension items ("Broadcast Extension") and the name of one of them; the
    // full name adds " (Broadcast Extension)". Another item ID gives an empty name.
    static CString getBroadcastExtensionGroupName();
    static CString getBroadcastExtensionItemName(UInt32 itemID, bool fullName);

    TOwningPtrArray<CFade> mFades;
    TOwningPtrArray<CLoop> mLoops;
    TOwningPtrArray<CMarker> mMarkers;
    TOwningPtrArray<CRegion> mRegions;
};
