// Typed access to the user's settings in the application's preferences domain. Each preference is
// described once by a constant key record naming its key and default:
//     constexpr SUInt32Pref kConverterSilentPref = {"converterSilent", 0};
//     bool silent = CPreferences::getSInt32(kConverterSilentPref) != 0;
// A read answers the stored value or the record's default. A write is visible to reads at once and is made
// durable at once (the domain's file is rewritten) unless a batch of changes is open; open a batch around
// several writes so the file is written once, at the outermost endChanges.
//
// A setting that takes only some values names their range in its record. A stored value outside them (a
// hand-edited or damaged file) reads as the default, as a value of another kind does, so no caller ever sees
// a choice the program never offers.
//
// Integers are stored as 64-bit numbers (an unsigned 32-bit value zero-extended, a signed one
// sign-extended); 32-bit getters answer the low 32 bits of the stored number. Float32 and Float64 values
// are stored as numbers of their own kind.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CString.h"

#include <limits>

// A key without a default: data, dictionaries and arrays. The key is UTF-8; a null key reads nothing and
// writes nothing.
struct SPref
{
    const char* mKeyString;
};

// Also used for signed 32-bit settings. The range is compared with the stored 64-bit number, so a number
// whose low 32 bits happen to fall inside it is still refused; without a range any number reads as before.
struct SUInt32Pref : SPref
{
    UInt32 mDefaultValue;
    SInt64 mMinimum = std::numeric_limits<SInt64>::min();
    SInt64 mMaximum = std::numeric_limits<SInt64>::max();
};

struct SSInt64Pref : SPref
{
    SInt64 mDefaultValue;
};

// With a range (either end finite), NaN and numbers outside it read as the default.
struct SFloat32Pref : SPref
{
    Float32 mDefaultValue;
    Float32 mMinimum = -std::numeric_limits<Float32>::infinity();
    Float32 mMaximum = std::numeric_limits<Float32>::infinity();
};

// With a range (either end finite), NaN and numbers outside it read as the default.
struct SFloat64Pref : SPref
{
    Float64 mDefaultValue;
    Float64 mMinimum = -std::numeric_limits<Float64>::infinity();
    Float64 mMaximum = std::numeric_limits<Float64>::infinity();
};

struct SStringPref : SPref
{
    CString mDefaultValue;
};

class CPreferences
{
public:
    // Getters: an empty application ID reads the current application's values as they are in memory; any
    // other ID first synchronises that application's domain, then reads there. When the key has no value
    // and a fallback application ID is set, the fallback application's value is read. A missing value, or
    // one of another kind, gives the record's default (or an empty value).
    static bool hasValue(const SPref& pref, const CString& applicationID = CString::mEmpty);
    static CString getString(const SStringPref& pref, const CString& applicationID = CString::mEmpty);
    static Float32 getFloat(const SFloat32Pref& pref, const CString& applicationID = CString::mEmpty);
    static Float64 getDouble(const SFloat64Pref& pref, const CString& applicationID = CString::mEmpty);
    static SInt32 getSInt32(const SUInt32Pref& pref, const CString& applicationID = CString::mEmpty);
    static SInt64 getSInt64(const SSInt64Pref& pref, const CString& applicationID = CString::mEmpty);
    static CData getData(const SPref& pref, const CString& applicationID = CString::mEmpty);
    static CDictionary getDictionary(const SPref& pref, const CString& applicationID = CString::mEmpty);
    // Items of another kind are left out.
    static TNArray<CData> getDataArray(const SPref& pref, const CString& applicationID = CString::mEmpty);
    static TNArray<CDictionary> getDictionaryArray(const SPref& pref,
                                                   const CString& applicationID = CString::mEmpty);
    static TNumericArray<UInt32> getUInt32Array(const SPref& pref,
                                                const CString& applicationID = CString::mEmpty);

    // Setters write to the current application.
    static void set(const SFloat32Pref& pref, Float32 value);
    static void set(const SFloat64Pref& pref, Float64 value);
    static void set(const SUInt32Pref& pref, SInt32 value);
    static void set(const SUInt32Pref& pref, UInt32 value);
    static void set(const SSInt64Pref& pref, SInt64 value);
    static void setString(const SPref& pref, const CString& value);
    static void setData(const SPref& pref, const CData& value);
    static void setDictionary(const SPref& pref, const CDictionary& value);
    static void setDataArray(const SPref& pref, const TArray<CData>& value);
    static void setDictionaryArray(const SPref& pref, const TArray<CDictionary>& value);
    static void setUInt32Array(const SPref& pref, const TNumericArray<UInt32>& value);
    // Deletes the key: reads give the default again.
    static void removeValue(const SPref& pref);

    // A batch defers the synchronisation of writes to the end of the outermost batch. Main thread only.
    static void beginChanges();
    static void endChanges();

    // The application whose values stand in for missing ones (none while empty). Main thread only.
    static void setFallbackApplicationID(const CString& applicationID);
};
