/*
 * Reads and writes typed settings through the platform's preferences functions. A getter fetches
 * the raw value with sCopyValue, and the typed ones then check its kind with sValueOfType before
 * converting it. A setter builds a new platform value and passes its reference to sStoreValue,
 * which stores it and synchronises unless a batch is open. Two pieces of state are shared by all
 * callers: the count of open batches and the fallback application's ID. Each beginChanges needs
 * its endChanges, since writes stay unsynchronised while the count is above zero.
 */
#include "toolbox/CPreferences.h"

#include "platform/PreferencesDomain.h"
#include "toolbox/Assertion.h"
#include "toolbox/CCoreFoundation.h"
#include "toolbox/CLogFile.h"

#include <atomic>
#include <cmath>

using platform::CPLArray;
using platform::CPLData;
using platform::CPLDictionary;
using platform::CPLNumber;
using platform::CPLString;
using platform::CPLValue;
using platform::EPLType;
using platform::TPLRef;

// The number of open batches.
static std::atomic<SInt32> sChangesCount(0);

// The application whose values stand in for missing ones. Never destroyed, so that it outlives every
// static text it may share storage with.
static CString& sFallbackApplicationID()
{
    // Made on the first call, so code that runs during static initialisation can use it in any
    // order.
    static CString* sApplicationID = new CString();
    return *sApplicationID;
}

// The platform functions take keys as UTF-16. Callers rule out a null key first.
static std::u16string sKeyText(const char* keyString)
{
    CString key(keyString);
    return std::u16string(key.getUnicodeChars(), key.getLength());
}

// Synchronises a domain and reports a failure, naming the domain's file.
static void sSynchronize(const std::string& applicationID)
{
    ResultCode result = platform::synchronizePreferences(applicationID);
    if (result != kNoError) {
        // A failure is only logged, not returned: a read still looks its key up afterwards, and a
        // setter returns as usual.
        LogErrorCode(result, "synchronizing preferences");
        logError(CString("    File: ") + CString(platform::getPreferencesFilePath(applicationID)));
    }
}

// Reading a value: the shared first steps of every getter.
static TPLRef<CPLValue> sCopyValue(const SPref& pref, const CString& applicationID)
{
    if (pref.mKeyString == nullptr)
        return TPLRef<CPLValue>();
    std::u16string key = sKeyText(pref.mKeyString);
    TPLRef<CPLValue> value;
    if (applicationID.isEmpty())
        value = TPLRef<CPLValue>::adopt(platform::copyPreferencesValue(key, std::string()));
    else {
        std::string domain = applicationID.getUTF8String();
        // This runs for every single read, so fetching ten keys of another application
        // synchronises its domain ten times.
        sSynchronize(domain);
        value = TPLRef<CPLValue>::adopt(platform::copyPreferencesValue(key, domain));
    }
    // Only a missing key leads to the fallback. A value of the wrong kind counts as found here, so
    // the getter then answers the default and not the fallback's value. The fallback domain is
    // read without being synchronised.
    if (!value && !sFallbackApplicationID().isEmpty())
        value = TPLRef<CPLValue>::adopt(
            platform::copyPreferencesValue(key, sFallbackApplicationID().getUTF8String()));
    return value;
}

// The value when it is of the type, else null; valid while the caller holds the value.
template <typename T> static const T* sValueOfType(const TPLRef<CPLValue>& value, EPLType type)
{
    // The kind tag is what makes the static_cast valid, so T and type must name the same kind.
    return (value && (value->getType() == type)) ? static_cast<const T*>(value.get()) : nullptr;
}
// A temporary reference would be released at the end of the statement and leave the returned
// pointer dangling. With this overload deleted, passing sCopyValue's result directly does not
// compile.
template <typename T> static const T* sValueOfType(TPLRef<CPLValue>&& value, EPLType type) = delete;

// Writing a value: stores a new reference (null removes the key) and synchronises outside a batch.
static void sStoreValue(const SPref& pref, CPLValue* value)
{
    // Ownership is taken before the first return, so the new value is released on every path.
    TPLRef<CPLValue> held = TPLRef<CPLValue>::adopt(value);
    if (pref.mKeyString == nullptr)
        return;
    if (!platform::setPreferencesValue(sKeyText(pref.mKeyString), held.get(), std::string())) {
        LogError(CString("Could not store the value of ") + CString(pref.mKeyString), "setting preference");
        return;
    }
    // Inside a batch the value is already set in memory, and endChanges does the synchronising.
    if (sChangesCount.load() == 0)
        sSynchronize(std::string());
}

static void sStoreNumber(const SPref& pref, CPLNumber* number)
{
    if (pref.mKeyString == nullptr)
        return;
    // sStoreValue takes null as a request to remove the key. Stopping here keeps the old setting
    // when the number could not be created.
    if (number == nullptr) {
        // Written without the LogErrorCode macro, whose __func__ would name this helper instead of
        // the setter.
        logErrorCode(kMemoryFailedError, "creating CFNumberRef", __FILE__, "set", __LINE__);
        return;
    }
    sStoreValue(pref, number);
}

bool CPreferences::hasValue(const SPref& pref, const CString& applicationID)
{
    // A value of any kind counts, as does one from the fallback application, so a typed getter may
    // still answer its default after true.
    return bool(sCopyValue(pref, applicationID));
}

CString CPreferences::getString(const SStringPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLString* string = sValueOfType<CPLString>(value, EPLType::kString);
    if (string == nullptr)
        return pref.mDefaultValue;
    const std::u16string& text = string->getText();
    return CString(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
}

Float32 CPreferences::getFloat(const SFloat32Pref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLNumber* number = sValueOfType<CPLNumber>(value, EPLType::kNumber);
    if (number == nullptr)
        return pref.mDefaultValue;
    Float32 result = number->getFloat32();
    // One finite end is enough to switch the check on. With minimum 0 and no maximum, -1 gives the
    // default, while positive infinity passes because it is not above the infinite maximum.
    bool ranged = std::isfinite(pref.mMinimum) || std::isfinite(pref.mMaximum);
    // Written so that NaN fails it.
    if (ranged && !((result >= pref.mMinimum) && (result <= pref.mMaximum)))
        return pref.mDefaultValue;
    return result;
}

Float64 CPreferences::getDouble(const SFloat64Pref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLNumber* number = sValueOfType<CPLNumber>(value, EPLType::kNumber);
    if (number == nullptr)
        return pref.mDefaultValue;
    Float64 result = number->getFloat64();
    // With both ends infinite the check is skipped, so a stored NaN is returned as it is.
    bool ranged = std::isfinite(pref.mMinimum) || std::isfinite(pref.mMaximum);
    // Written so that NaN fails it.
    if (ranged && !((result >= pref.mMinimum) && (result <= pref.mMaximum)))
        return pref.mDefaultValue;
    return result;
}

SInt32 CPreferences::getSInt32(const SUInt32Pref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLNumber* number = sValueOfType<CPLNumber>(value, EPLType::kNumber);
    if (number == nullptr)
        return SInt32(pref.mDefaultValue);
    SInt64 stored = number->getSInt64();
    // Compared before narrowing. With the range 0 to 1, a stored 4294967297 is refused although
    // its low 32 bits are 1.
    if ((stored < pref.mMinimum) || (stored > pref.mMaximum))
        return SInt32(pref.mDefaultValue);
    // Keeps the low 32 bits: a stored 4294967295 comes out as -1, and casting that to UInt32 gives
    // 4294967295 again.
    return SInt32(UInt32(UInt64(stored)));
}

SInt64 CPreferences::getSInt64(const SSInt64Pref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLNumber* number = sValueOfType<CPLNumber>(value, EPLType::kNumber);
    return (number != nullptr) ? number->getSInt64() : pref.mDefaultValue;
}

CData CPreferences::getData(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    // A missing value or one of another kind goes into the conversion as null. The dictionary and
    // array getters that follow use the same pattern.
    return CCoreFoundation::getData(sValueOfType<CPLData>(value, EPLType::kData));
}

CDictionary CPreferences::getDictionary(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    return CCoreFoundation::getDictionary(sValueOfType<CPLDictionary>(value, EPLType::kDictionary));
}

TNArray<CData> CPreferences::getDataArray(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    return CCoreFoundation::getDataArray(sValueOfType<CPLArray>(value, EPLType::kArray));
}

TNArray<CDictionary> CPreferences::getDictionaryArray(const SPref& pref, const CString& applicationID)
{
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    return CCoreFoundation::getDictionaryArray(sValueOfType<CPLArray>(value, EPLType::kArray));
}

TNumericArray<UInt32> CPreferences::getUInt32Array(const SPref& pref, const CString& applicationID)
{
    TNumericArray<UInt32> result;
    TPLRef<CPLValue> value = sCopyValue(pref, applicationID);
    const CPLArray* array = sValueOfType<CPLArray>(value, EPLType::kArray);
    for (UInt32 i = 0; (array != nullptr) && (i < array->getCount()); i++) {
        const CPLValue* item = static_cast<const CPLValue*>(array->getValueAtIndex(i));
        // Skipped items close the gap: a number 5, a string and a number 7 give {5, 7}, so
        // positions can differ from those in the stored array.
        if ((item != nullptr) && (item->getType() == EPLType::kNumber))
            result.add(UInt32(UInt64(static_cast<const CPLNumber*>(item)->getSInt64())));
    }
    return result;
}

void CPreferences::set(const SFloat32Pref& pref, Float32 value)
{
    sStoreNumber(pref, CPLNumber::create(value));
}

void CPreferences::set(const SFloat64Pref& pref, Float64 value)
{
    sStoreNumber(pref, CPLNumber::create(value));
}

void CPreferences::set(const SUInt32Pref& pref, SInt32 value)
{
    // Sign-extended, so -1 is stored as -1. A record's range must allow for the overload used: 0
    // to 4294967295 would refuse this value on reading.
    sStoreNumber(pref, CPLNumber::create(SInt64(value)));
}

void CPreferences::set(const SUInt32Pref& pref, UInt32 value)
{
    // Zero-extended, so 4294967295 is stored as that positive number and not as -1.
    sStoreNumber(pref, CPLNumber::create(SInt64(value)));
}

void CPreferences::set(const SSInt64Pref& pref, SInt64 value)
{
    sStoreNumber(pref, CPLNumber::create(value));
}

void CPreferences::setString(const SPref& pref, const CString& value)
{
    sStoreValue(pref, CCoreFoundation::createStringRef(value));
}

void CPreferences::setData(const SPref& pref, const CData& value)
{
    sStoreValue(pref, CCoreFoundation::createDataRef(value));
}

void CPreferences::setDictionary(const SPref& pref, const CDictionary& value)
{
    sStoreValue(pref, CCoreFoundation::createDictionaryRef(value));
}

void CPreferences::setDataArray(const SPref& pref, const TArray<CData>& value)
{
    CPLArray* array = CPLArray::create(true, value.getCount());
    for (UInt32 i = 0; i < value.getCount(); i++) {
        // The local reference ends with each round of the loop; from then on the array keeps the
        // element.
        TPLRef<CPLData> item = TPLRef<CPLData>::adopt(CCoreFoundation::createDataRef(value[i]));
        array->append(item.get());
    }
    sStoreValue(pref, array);
}

void CPreferences::setDictionaryArray(const SPref& pref, const TArray<CDictionary>& value)
{
    sStoreValue(pref, CCoreFoundation::createArrayRef(value));
}

void CPreferences::setUInt32Array(const SPref& pref, const TNumericArray<UInt32>& value)
{
    CPLArray* array = CPLArray::create(true, value.getCount());
    for (UInt32 i = 0; i < value.getCount(); i++) {
        // Widened without a sign, so getUInt32Array gets the same 32 bits back from the low half.
        TPLRef<CPLNumber> item = TPLRef<CPLNumber>::adopt(CPLNumber::create(SInt64(value[i])));
        array->append(item.get());
    }
    sStoreValue(pref, array);
}

void CPreferences::removeValue(const SPref& pref)
{
    // Null makes sStoreValue delete the key. If a fallback application is set, later reads try its
    // value before the default.
    sStoreValue(pref, nullptr);
}

void CPreferences::beginChanges()
{
    sChangesCount++;
}

void CPreferences::endChanges()
{
    // An end without a begin would leave the count below zero and stop every later write from being
    // made durable.
    if (AssertFailIf(sChangesCount.load() <= 0))
        return;
    // Decrement and test are one atomic step. With two nested batches the count goes from 2 to 1
    // without synchronising, then from 1 to 0 with it, even if nothing was written.
    if (--sChangesCount == 0)
        sSynchronize(std::string());
}

void CPreferences::setFallbackApplicationID(const CString& applicationID)
{
    // Takes effect from the next read; an empty ID turns the fallback off.
    sFallbackApplicationID() = applicationID;
}
