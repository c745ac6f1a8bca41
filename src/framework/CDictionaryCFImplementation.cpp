/*
 * Implements the framework's dictionaries and arrays on top of the platform's property-list
 * containers. A container is either retaining, holding reference-counted platform values, or raw,
 * holding bare pointers; typed setters switch a raw one to retaining, which discards its entries.
 * Typed getters check the value's kind and fall back to a default or an empty result, and nested
 * containers are handed out as copies. Containers of another back end are converted item by item
 * on the way in, with a scope per thread that keeps one stored container from being copied
 * repeatedly. Each implementation owns one reference to its platform container.
 */
#include "framework/CDictionaryCFImplementation.h"

#include "framework/CArchiveImplementation.h"
#include "platform/PropertyListData.h"
#include "toolbox/BinaryPropertyListValues.h"
#include "toolbox/CLogFile.h"

#include <string_view>
#include <unordered_set>

using platform::CPLArray;
using platform::CPLBoolean;
using platform::CPLData;
using platform::CPLDate;
using platform::CPLDictionary;
using platform::CPLNumber;
using platform::CPLString;
using platform::CPLValue;
using platform::EPLType;

// The domain given to error numbers from reading a property list when they are made into result
// codes.
static constexpr OSType kCoreFoundationErrorDomain = 'CoFo';

// A view of the string's own characters, without a copy. It is good only while the CString exists
// unchanged, so the callers use it within one call or keep the string alive.
static std::u16string_view sTextOf(const CString& string)
{
    return std::u16string_view(string.getUnicodeChars(), string.getLength());
}

// Both types are 16-bit units, so the text is passed on unconverted. The length counts units, and
// a character above U+FFFF counts as two.
static CString sStringOf(const std::u16string& text)
{
    return CString(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
}

// Null stands for a missing value, and also for a value in a raw container, because getValueOf and
// getValueAt answer null for those.
static SInt32 sValueTypeOf(const CPLValue* value)
{
    if (value == nullptr)
        return kDictionaryValueTypeAbsent;
    switch (value->getType()) {
    case EPLType::kBoolean:
        return kDictionaryValueTypeBool;
    case EPLType::kArray:
        return kDictionaryValueTypeArray;
    case EPLType::kData:
        return kDictionaryValueTypeData;
    case EPLType::kDictionary:
        return kDictionaryValueTypeDictionary;
    case EPLType::kNumber:
        return kDictionaryValueTypeNumber;
    case EPLType::kDate:
        return kDictionaryValueTypeDate;
    default:
        return kDictionaryValueTypeString;
    }
}

// A string value's text; a date (which only property-list files bring in) reads as its ISO 8601 text.
static bool sGetText(const CPLValue* value, CString& text)
{
    if ((value != nullptr) && (value->getType() == EPLType::kString)) {
        text = sStringOf(static_cast<const CPLString*>(value)->getText());
        return true;
    }
    if ((value != nullptr) && (value->getType() == EPLType::kDate)) {
        text = CString(static_cast<const CPLDate*>(value)->getISO8601Text());
        return true;
    }
    return false;
}

// The result works on a mutable copy of the stored array, so adding to it does not change the
// container it came from; a caller has to set it again. Null or a value of another kind gives a
// default array.
static CArrayX sArrayOf(const CPLValue* value)
{
    if ((value == nullptr) || (value->getType() != EPLType::kArray))
        return CArrayX();
    SInt32 itemType;
    // The implementation is created in a statement of its own because its constructor fills in
    // itemType. Inside the argument list below, itemType might be read before it was set.
    CArrayImplementation* implementation =
        new CArrayCFImplementation(static_cast<const CPLArray*>(value), 2, itemType);
    return CArrayX(implementation, itemType);
}

// As with arrays, the result holds a mutable copy, so changes to it do not reach the stored
// dictionary.
static CDictionaryX sDictionaryOf(const CPLValue* value)
{
    if ((value == nullptr) || (value->getType() != EPLType::kDictionary))
        return CDictionaryX();
    return CDictionaryX(new CDictionaryCFImplementation(static_cast<const CPLDictionary*>(value)));
}

static CData sDataOf(const CPLValue* value)
{
    if ((value == nullptr) || (value->getType() != EPLType::kData))
        return CData();
    const CPLData* data = static_cast<const CPLData*>(value);
    return CData(data->getBytes(), UInt32(data->getLength()));
}

// A new platform array holding an array's items: a platform-backed array's own container (switched to
// retaining), any other rebuilt from its typed items. The caller releases it.
// One copy of a container read from a file into platform containers, with everything nested in it: the
// stored containers it met. A file may name one container many times (a chain of n shared containers
// stands for 2^n paths); the copy takes each once and leaves the later names of it out, so that it costs
// what the file holds. Our own files never share containers.
static thread_local std::unordered_set<const void*>* tStoredCopyMet = nullptr;
// Whether the copy under way on this thread has left a container out; the outermost scope resets
// it and reads it at the end.
static thread_local bool tStoredCopyRefused = false;

// Marks the extent of one copy. The first scope on a thread installs its set, and scopes opened
// for nested arrays and dictionaries find it in place and join it, so one set covers the whole
// tree. When that first scope ends, the copy is over and the next one starts with an empty set.
class CStoredCopyScope
{
public:
    CStoredCopyScope() : mOuter(tStoredCopyMet == nullptr)
    {
        if (mOuter) {
            tStoredCopyMet = &mMet;
            tStoredCopyRefused = false;
        }
    }
    ~CStoredCopyScope()
    {
        if (!mOuter)
            return;
        // The warning comes once for a whole copy, however many containers were left out.
        if (tStoredCopyRefused)
            LogWarning(CString("Leaving out the containers the file names again"),
                       CString("copying stored data"));
        // The set dies with this scope, so the pointer has to go too. From here on isRepeat
        // answers false.
        tStoredCopyMet = nullptr;
    }
    CStoredCopyScope(const CStoredCopyScope&) = delete;
    CStoredCopyScope& operator=(const CStoredCopyScope&) = delete;

    // Whether the container (by its stored identity; null for one made in memory) is met for the first
    // time in this copy.
    static bool isFirst(const void* identity)
    {
        // insert reports through second whether the identity was new. The set is used without a
        // null check, so a scope must be open whenever the identity is not null.
        if ((identity == nullptr) || tStoredCopyMet->insert(identity).second)
            return true;
        tStoredCopyRefused = true;
        return false;
    }
    // Whether a copy is under way and met the container before; then it is left out.
    static bool isRepeat(const void* identity)
    {
        // This only looks and does not record the identity. The copy that follows calls isFirst
        // for the same container, which would then take it for a repeat and yield an empty one.
        if ((identity == nullptr) || (tStoredCopyMet == nullptr) || (tStoredCopyMet->count(identity) == 0))
            return false;
        tStoredCopyRefused = true;
        return true;
    }

private:
    // True for the scope that installed the set and has to remove it.
    bool mOuter;
    // Filled only in the outermost scope; in a nested one it stays empty.
    std::unordered_set<const void*> mMet;
};

static CPLArray* sCopyPlatformArray(const CArrayX& array)
{
    CArrayImplementation* implementation = array.getImplementation();
    // An array of this back end is not copied: the caller gets one more reference to the same
    // container. Later changes to the array therefore show wherever the result was stored.
    if (implementation->getTypeTag() == kArrayCFImplementationTag) {
        CPLArray* platformArray = static_cast<CArrayCFImplementation*>(implementation)->getPlatformArray();
        platformArray->retain();
        return platformArray;
    }
    CStoredCopyScope scope;
    // A repeated container gives an empty array, not null, so callers can store and release the
    // result without a check.
    if (!CStoredCopyScope::isFirst(implementation->getStoredIdentity()))
        return CPLArray::create(true);

    // Each item is copied by its own kind: an array read from a file may hold items of mixed kinds, or
    // booleans, which the array's one item type (its first item's) does not describe.
    CArrayCFImplementation copy(array.getCount());
    // Items that are left out leave no gap. If a stored array names nested arrays A, B and A
    // again, the third is skipped and the copy has 2 items, so indices may differ from the source.
    for (UInt32 i = 0; i < array.getCount(); i++) {
        switch (array.getValueTypeAtIndex(i)) {
        case kDictionaryValueTypeArray: {
            // The nested array is tested before it is copied, so that a repeat leaves no item at
            // all instead of an empty array.
            CArrayX item = implementation->getArrayAtIndex(i);
            if (CStoredCopyScope::isRepeat(item.getImplementation()->getStoredIdentity()))
                break;
            CPLArray* nested = sCopyPlatformArray(item);
            copy.switchToRetaining();
            copy.getPlatformArray()->append(nested);
            // The array keeps a reference of its own to what is appended; this drops the one that
            // came with the copy.
            nested->release();
            break;
        }
        case kDictionaryValueTypeBool:
            copy.switchToRetaining();
            // No release follows, unlike for the other kinds, because get hands out a shared
            // boolean without adding a reference.
            copy.getPlatformArray()->append(CPLBoolean::get(getArrayBoolAtIndex(*implementation, i)));
            break;
        case kDictionaryValueTypeData:
            copy.addData(implementation->getDataAtIndex(i));
            break;
        case kDictionaryValueTypeDictionary: {
            CDictionaryX item = implementation->getDictionaryAtIndex(i);
            // addDictionary converts the item through copyPlatformDictionary, which joins the
            // scope opened above and so shares its set.
            if (!CStoredCopyScope::isRepeat(item.getStoredIdentity()))
                copy.addDictionary(item);
            break;
        }
        case kDictionaryValueTypeNumber:
            copy.addNumber(implementation->getNumberAtIndex(i));
            break;
        case kDictionaryValueTypeString:
            copy.addString(implementation->getStringAtIndex(i));
            break;
        case kDictionaryValueTypeDate: {
            Float64 absoluteTime = 0;
            (void)getArrayDateAtIndex(*implementation, i, absoluteTime);
            CPLDate* date = CPLDate::create(absoluteTime);
            copy.switchToRetaining();
            copy.getPlatformArray()->append(date);
            date->release();
            break;
        }
        // An item without a recognised kind is left out.
        default:
            break;
        }
    }
    // getPlatformArray also makes the container retaining when nothing was added, so even an empty
    // result can take platform values.
    CPLArray* platformArray = copy.getPlatformArray();
    // The local copy releases its container on return; the extra reference keeps it alive for the
    // caller, who has to release it.
    platformArray->retain();
    return platformArray;
}

// Dictionaries

CDictionaryCFImplementation::CDictionaryCFImplementation(UInt32 capacity)
    : mDictionary(CPLDictionary::create(true, capacity))
{
}

// Works on a mutable copy, so source is neither changed nor taken over. A null source gives an
// empty retaining dictionary.
CDictionaryCFImplementation::CDictionaryCFImplementation(const CPLDictionary* source)
    : mDictionary((source != nullptr) ? source->createMutableCopy() : CPLDictionary::create(true))
{
}

// Reads a property list from the data. Whatever happens, mDictionary is set by the end, since the
// other methods and the destructor use it without a null check; a failure shows only in the log
// and in an empty dictionary.
CDictionaryCFImplementation::CDictionaryCFImplementation(const CData& data) : mDictionary(nullptr)
{
    SInt64 errorCode = 0;
    CPLValue* value = createPropertyListFromAnyData(data.getBytePtr(), data.getLength(), errorCode);
    if ((value != nullptr) && (value->getType() == EPLType::kDictionary)) {
        // The reader's reference is taken over as it is, without a further retain; the destructor
        // gives it back.
        mDictionary = static_cast<CPLDictionary*>(value);
        return;
    }

    // A list whose top value is not a dictionary is as unusable here as one that can't be read.
    if (value != nullptr) {
        // The value was read successfully but is of the wrong kind, so its reference has to be
        // dropped here.
        value->release();
        logErrorCode(kParamError, "creating CFDictionaryRef from XML data", __FILE__,
                     "CDictionaryCFImplementation", __LINE__);
    } else
        logErrorCode(makeResultCodeSigned(kCoreFoundationErrorDomain, SInt32(errorCode)),
                     "creating CFDictionaryRef from XML data", __FILE__, "CDictionaryCFImplementation",
                     __LINE__);
    // Reached only after a failure: an empty retaining dictionary keeps the object usable.
    mDictionary = CPLDictionary::create(true);
}

CDictionaryCFImplementation::~CDictionaryCFImplementation()
{
    mDictionary->release();
}

// CStoredCopyScope is local to this source file; this gives other code access to its test while a
// copy is under way.
bool CDictionaryCFImplementation::isRepeatInStoredCopy(const void* identity)
{
    return CStoredCopyScope::isRepeat(identity);
}

// Answers a reference that the caller must release. A dictionary of this back end yields its own
// container, shared and not copied; one of another back end is rebuilt entry by entry.
platform::CPLDictionary* CDictionaryCFImplementation::copyPlatformDictionary(const CDictionaryX& dictionary)
{
    CDictionaryImplementation* implementation = dictionary.getImplementation();
    if (implementation->getTypeTag() == kDictionaryCFImplementationTag) {
        CPLDictionary* platformDictionary =
            static_cast<CDictionaryCFImplementation*>(implementation)->mDictionary;
        platformDictionary->retain();
        return platformDictionary;
    }
    // Opened before the nested values are copied, so that they and this dictionary are recorded in
    // the same set.
    CStoredCopyScope scope;
    if (!CStoredCopyScope::isFirst(implementation->getStoredIdentity()))
        return CPLDictionary::create(true);
    CDictionaryCFImplementation copy(implementation->getCount());
    copy.copyEntriesByKind(*implementation);
    // Without this reference the container would go away with the local copy.
    copy.mDictionary->retain();
    return copy.mDictionary;
}

const CPLValue* CDictionaryCFImplementation::getValueOf(const CString& key) const
{
    // Raw values are no platform values: they are never read as typed values.
    if (!mDictionary->isRetaining())
        return nullptr;
    // The pointer is borrowed: it stays good only while the entry does, so callers convert or copy
    // the value at once.
    return static_cast<const CPLValue*>(mDictionary->getValue(sTextOf(key)));
}

// Null for a missing key, a raw dictionary or a value of another kind. Booleans are a kind of
// their own, so the numeric getters answer their default for one.
const CPLNumber* CDictionaryCFImplementation::getNumberOf(const CString& key) const
{
    const CPLValue* value = getValueOf(key);
    return ((value != nullptr) && (value->getType() == EPLType::kNumber))
               ? static_cast<const CPLNumber*>(value)
               : nullptr;
}

// Takes over the caller's reference to value, which is why the setters pass a new object or retain
// a shared one first.
void CDictionaryCFImplementation::setAndRelease(const CString& key, CPLValue* value)
{
    // Platform values need a retaining dictionary; a raw one goes back to being one.
    if (!mDictionary->isRetaining()) {
        // A raw dictionary loses all its entries here; the two kinds can't be mixed, because
        // getValueOf would then read bare pointers as platform values.
        mDictionary->release();
        mDictionary = CPLDictionary::create(true);
    }
    mDictionary->setValue(sTextOf(key), value);
    // Released only after the dictionary has taken its own reference; the other way round the
    // value could be destroyed before it was stored.
    value->release();
}

UInt32 CDictionaryCFImplementation::getCount() const
{
    return mDictionary->getCount();
}

bool CDictionaryCFImplementation::containsKey(const CString& key) const
{
    return mDictionary->containsKey(sTextOf(key));
}

// Each key is a new CString with its own copy of the text, so the list does not depend on later
// changes to the dictionary.
TPtrArray<CString*> CDictionaryCFImplementation::getKeys() const
{
    TPtrArray<CString*> keys(mDictionary->getCount());
    for (const CPLDictionary::SEntry& entry : mDictionary->getEntries())
        keys.add(new CString(sStringOf(entry.mKey->getText())));
    return keys;
}

void CDictionaryCFImplementation::removeAllKeys()
{
    mDictionary->removeAll();
}

// The pointers are passed out as stored, without being retained, so they must not be used after
// their entries are removed or replaced.
TPtrArray<void*> CDictionaryCFImplementation::getValues() const
{
    TPtrArray<void*> values(mDictionary->getCount());
    for (const CPLDictionary::SEntry& entry : mDictionary->getEntries())
        values.add(entry.mValue);
    return values;
}

// In a raw dictionary a key can be present for containsKey and still be reported as absent here.
SInt32 CDictionaryCFImplementation::getValueType(const CString& key) const
{
    return sValueTypeOf(getValueOf(key));
}

// The default applies only to a missing key. A value of another kind reads as false: with a
// default of true, a key holding the number 1 gives false.
bool CDictionaryCFImplementation::getBool(const CString& key, bool defaultValue) const
{
    if (!containsKey(key))
        return defaultValue;
    // Comparing pointers is enough because true is one shared object.
    return getValueOf(key) == CPLBoolean::getTrue();
}

CArrayX CDictionaryCFImplementation::getArray(const CString& key) const
{
    return sArrayOf(getValueOf(key));
}

CData CDictionaryCFImplementation::getData(const CString& key) const
{
    return sDataOf(getValueOf(key));
}

CDictionaryX CDictionaryCFImplementation::getDictionary(const CString& key) const
{
    return sDictionaryOf(getValueOf(key));
}

CNumber CDictionaryCFImplementation::getNumber(const CString& key, const CNumber& defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? CNumber(*number) : defaultValue;
}

// A date also counts as text here and reads as its ISO 8601 form.
CString CDictionaryCFImplementation::getString(const CString& key, const CString& defaultValue) const
{
    CString text;
    return sGetText(getValueOf(key), text) ? text : defaultValue;
}

Float32 CDictionaryCFImplementation::getFloat32(const CString& key, Float32 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getFloat32() : defaultValue;
}

Float64 CDictionaryCFImplementation::getFloat64(const CString& key, Float64 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getFloat64() : defaultValue;
}

// Only a date value will do; a string that spells out a date gives the default.
Float64 CDictionaryCFImplementation::getDate(const CString& key, Float64 defaultValue) const
{
    const CPLValue* value = getValueOf(key);
    return ((value != nullptr) && (value->getType() == EPLType::kDate))
               ? static_cast<const CPLDate*>(value)->getAbsoluteTime()
               : defaultValue;
}

SInt8 CDictionaryCFImplementation::getSInt8(const CString& key, SInt8 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getSInt8() : defaultValue;
}

SInt16 CDictionaryCFImplementation::getSInt16(const CString& key, SInt16 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getSInt16() : defaultValue;
}

SInt32 CDictionaryCFImplementation::getSInt32(const CString& key, SInt32 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getSInt32() : defaultValue;
}

SInt64 CDictionaryCFImplementation::getSInt64(const CString& key, SInt64 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? number->getSInt64() : defaultValue;
}

// The number is read as a signed 64-bit value and cut to 8 bits, not limited to the range: 300
// gives 44 and -1 gives 255. The 16- and 32-bit forms cut in the same way.
UInt8 CDictionaryCFImplementation::getUInt8(const CString& key, UInt8 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? UInt8(number->getSInt64()) : defaultValue;
}

UInt16 CDictionaryCFImplementation::getUInt16(const CString& key, UInt16 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? UInt16(number->getSInt64()) : defaultValue;
}

UInt32 CDictionaryCFImplementation::getUInt32(const CString& key, UInt32 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? UInt32(number->getSInt64()) : defaultValue;
}

// Reverses the cast in setUInt64, so values from 2^63 upward, held as negative numbers, come back
// unchanged.
UInt64 CDictionaryCFImplementation::getUInt64(const CString& key, UInt64 defaultValue) const
{
    const CPLNumber* number = getNumberOf(key);
    return (number != nullptr) ? UInt64(number->getSInt64()) : defaultValue;
}

// Answers the stored pointer whatever the dictionary's kind: the bare pointer of a raw one, or a
// borrowed platform value of a retaining one.
void* CDictionaryCFImplementation::getRawValue(const CString& key) const
{
    return mDictionary->getValue(sTextOf(key));
}

void CDictionaryCFImplementation::removeKey(const CString& key)
{
    mDictionary->removeValue(sTextOf(key));
}

void CDictionaryCFImplementation::setBool(const CString& key, bool value)
{
    // The shared boolean is retained first to balance the release in setAndRelease.
    setAndRelease(key, CPLBoolean::get(value)->retain());
}

// An array of this back end is stored as the same container, so later changes to it show in the
// dictionary, whereas getArray answers a copy.
void CDictionaryCFImplementation::setArray(const CString& key, const CArrayX& value)
{
    setAndRelease(key, sCopyPlatformArray(value));
}

void CDictionaryCFImplementation::setData(const CString& key, const CData& value)
{
    setAndRelease(key, CPLData::create(value.getBytePtr(), value.getLength()));
}

void CDictionaryCFImplementation::setDictionary(const CString& key, const CDictionaryX& value)
{
    setAndRelease(key, copyPlatformDictionary(value));
}

void CDictionaryCFImplementation::setNumber(const CString& key, const CNumber& value)
{
    // A number without a platform object is ignored, and an existing value under the key stays.
    if (value.getNumberRef() != nullptr)
        setAndRelease(key, value.getNumberRef()->retain());
}

void CDictionaryCFImplementation::setString(const CString& key, const CString& value)
{
    setAndRelease(key, CPLString::create(sTextOf(value)));
}

void CDictionaryCFImplementation::setFloat32(const CString& key, Float32 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

void CDictionaryCFImplementation::setFloat64(const CString& key, Float64 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

void CDictionaryCFImplementation::setDate(const CString& key, Float64 absoluteTime)
{
    setAndRelease(key, CPLDate::create(absoluteTime));
}

void CDictionaryCFImplementation::setSInt8(const CString& key, SInt8 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

void CDictionaryCFImplementation::setSInt16(const CString& key, SInt16 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

void CDictionaryCFImplementation::setSInt32(const CString& key, SInt32 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

void CDictionaryCFImplementation::setSInt64(const CString& key, SInt64 value)
{
    setAndRelease(key, CPLNumber::create(value));
}

// Widened to 64 bits before it is stored, so that 200 stays 200 and does not turn negative as it
// would in a signed byte.
void CDictionaryCFImplementation::setUInt8(const CString& key, UInt8 value)
{
    setAndRelease(key, CPLNumber::create(SInt64(value)));
}

void CDictionaryCFImplementation::setUInt16(const CString& key, UInt16 value)
{
    setAndRelease(key, CPLNumber::create(SInt64(value)));
}

void CDictionaryCFImplementation::setUInt32(const CString& key, UInt32 value)
{
    setAndRelease(key, CPLNumber::create(SInt64(value)));
}

// Values from 2^63 upward do not fit a signed number and are held as negative ones: the largest,
// 2^64 - 1, is stored as -1. Only getUInt64 restores them.
void CDictionaryCFImplementation::setUInt64(const CString& key, UInt64 value)
{
    setAndRelease(key, CPLNumber::create(SInt64(value)));
}

// Stores a bare pointer that is not retained, so the caller has to keep its target alive. The
// first raw value put into a retaining dictionary discards all the typed entries, the reverse of
// what setAndRelease does.
void CDictionaryCFImplementation::setRawValue(const CString& key, void* value)
{
    if (mDictionary->isRetaining()) {
        mDictionary->release();
        mDictionary = CPLDictionary::create(false);
    }
    mDictionary->setValue(sTextOf(key), value);
}

void CDictionaryCFImplementation::addEntries(CDictionaryImplementation* other)
{
    // The cast is unchecked: other must be of this back end.
    CPLDictionary* otherDictionary = static_cast<CDictionaryCFImplementation*>(other)->mDictionary;
    // Adding a dictionary to itself would change the entries while they are being walked. An empty
    // one is turned away before the kinds are compared, since it would otherwise wipe this
    // dictionary's entries and bring nothing in return.
    if ((otherDictionary == mDictionary) || (otherDictionary->getCount() == 0))
        return;
    // The entries keep their nature: raw values go in as raw values, platform values as platform values.
    if (otherDictionary->isRetaining() != mDictionary->isRetaining()) {
        // With different kinds the entries already here are dropped, and only those of the other
        // dictionary remain.
        mDictionary->release();
        mDictionary = CPLDictionary::create(otherDictionary->isRetaining());
    }
    for (const CPLDictionary::SEntry& entry : otherDictionary->getEntries())
        mDictionary->setValue(entry.mKey, entry.mValue);
}

CDictionaryImplementation* CDictionaryCFImplementation::clone() const
{
    return new CDictionaryCFImplementation(mDictionary);
}

// Null tells the caller that the dictionary has another back end and no platform container to
// offer.
platform::CPLDictionary* getPlatformDictionary(const CDictionaryX& dictionary)
{
    CDictionaryImplementation* implementation = dictionary.getImplementation();
    if (implementation->getTypeTag() != kDictionaryCFImplementationTag)
        return nullptr;
    return static_cast<CDictionaryCFImplementation*>(implementation)->getPlatformDictionary();
}

// Arrays

CArrayCFImplementation::CArrayCFImplementation(UInt32 capacity) : mArray(CPLArray::create(false, capacity)) {}

// Mode 1 copies the source as it stands, even when empty, and reports raw items. Other modes take
// the item type from the first item and turn an empty source into a raw array. The result goes out
// through itemType.
CArrayCFImplementation::CArrayCFImplementation(const CPLArray* source, SInt32 mode, SInt32& itemType)
    : mArray(nullptr)
{
    // Set first, so that the early return leaves a defined type too.
    itemType = CArrayX::kItemTypeRaw;
    if ((source == nullptr) || ((mode != 1) && (source->getCount() == 0))) {
        mArray = CPLArray::create(false);
        return;
    }
    // The copy holds the same kind of items as its source: raw pointers stay unretained, platform values
    // stay retained even when their kind gives no item type.
    mArray = source->createMutableCopy();
    if (mode != 1)
        itemType = getItemTypeOf(*mArray);
}

CArrayCFImplementation::~CArrayCFImplementation()
{
    mArray->release();
}

CPLArray* CArrayCFImplementation::copyPlatformArray(const CArrayX& array)
{
    return sCopyPlatformArray(array);
}

// The first item speaks for the whole array: a string followed by a number gives the string type.
// Booleans and dates have no item type and count as raw, although the array retains them.
SInt32 CArrayCFImplementation::getItemTypeOf(const CPLArray& array)
{
    if (!array.isRetaining() || (array.getCount() == 0))
        return CArrayX::kItemTypeRaw;
    switch (static_cast<const CPLValue*>(array.getValueAtIndex(0))->getType()) {
    case EPLType::kArray:
        return CArrayX::kItemTypeArray;
    case EPLType::kData:
        return CArrayX::kItemTypeData;
    case EPLType::kDictionary:
        return CArrayX::kItemTypeDictionary;
    case EPLType::kNumber:
        return CArrayX::kItemTypeNumber;
    case EPLType::kString:
        return CArrayX::kItemTypeString;
    default:
        return CArrayX::kItemTypeRaw;
    }
}

// Drops the raw items, because bare pointers can't be kept as platform values. The container is
// replaced by a new one, so a pointer to the old one must not be used afterwards.
void CArrayCFImplementation::switchToRetaining()
{
    if (mArray->isRetaining())
        return;
    mArray->release();
    mArray = CPLArray::create(true);
}

// Not a plain getter: calling it on a raw array empties the array. The pointer comes without a
// reference of its own, so a caller that keeps it has to retain it.
platform::CPLArray* CArrayCFImplementation::getPlatformArray()
{
    switchToRetaining();
    return mArray;
}

// Takes over the caller's reference; the array holds its own after the append.
void CArrayCFImplementation::appendAndRelease(CPLValue* value)
{
    switchToRetaining();
    mArray->append(value);
    value->release();
}

void CArrayCFImplementation::setAndRelease(CPLValue* value, UInt32 index)
{
    // Typed items only ever replace typed items.
    if (mArray->isRetaining())
        mArray->setAtIndex(index, value);
    // Released even when nothing was set, as the reference was handed over in either case.
    value->release();
}

// Null for raw arrays, which makes the typed getters answer empty or zero values instead of
// misreading bare pointers.
const CPLValue* CArrayCFImplementation::getValueAt(UInt32 index) const
{
    return mArray->isRetaining() ? static_cast<const CPLValue*>(mArray->getValueAtIndex(index)) : nullptr;
}

// Goes into the array as it is, without a change of kind. In a retaining array the item therefore
// has to be a platform value, because the typed getters will treat it as one.
void CArrayCFImplementation::add(void* item)
{
    mArray->append(item);
}

void CArrayCFImplementation::addData(const CData& data)
{
    appendAndRelease(CPLData::create(data.getBytePtr(), data.getLength()));
}

void CArrayCFImplementation::addDictionary(const CDictionaryX& dictionary)
{
    appendAndRelease(CDictionaryCFImplementation::copyPlatformDictionary(dictionary));
}

void CArrayCFImplementation::addNumber(const CNumber& number)
{
    // A number without a platform object adds nothing, so the count may stay the same after this
    // call.
    if (number.getNumberRef() != nullptr)
        appendAndRelease(number.getNumberRef()->retain());
}

void CArrayCFImplementation::addString(const CString& string)
{
    appendAndRelease(CPLString::create(sTextOf(string)));
}

bool CArrayCFImplementation::contains(void* item) const
{
    return mArray->contains(item);
}

CArrayX CArrayCFImplementation::getArrayAtIndex(UInt32 index) const
{
    return sArrayOf(getValueAt(index));
}

CData CArrayCFImplementation::getDataAtIndex(UInt32 index) const
{
    return sDataOf(getValueAt(index));
}

CDictionaryX CArrayCFImplementation::getDictionaryAtIndex(UInt32 index) const
{
    return sDictionaryOf(getValueAt(index));
}

// An item of another kind reads as zero, which can't be told from a stored zero;
// getValueTypeAtIndex makes the difference visible.
CNumber CArrayCFImplementation::getNumberAtIndex(UInt32 index) const
{
    const CPLValue* value = getValueAt(index);
    if ((value == nullptr) || (value->getType() != EPLType::kNumber))
        return CNumber::mZero;
    return CNumber(*static_cast<const CPLNumber*>(value));
}

CString CArrayCFImplementation::getStringAtIndex(UInt32 index) const
{
    CString text;
    return sGetText(getValueAt(index), text) ? text : CString::mEmpty;
}

SInt32 CArrayCFImplementation::getValueTypeAtIndex(UInt32 index) const
{
    return sValueTypeOf(getValueAt(index));
}

UInt32 CArrayCFImplementation::getIndexOf(void* item) const
{
    return mArray->getFirstIndexOf(item);
}

void* CArrayCFImplementation::getItemAt(UInt32 index) const
{
    return mArray->getValueAtIndex(index);
}

UInt32 CArrayCFImplementation::getCount() const
{
    return mArray->getCount();
}

void CArrayCFImplementation::insertAtIndex(void* item, UInt32 index)
{
    mArray->insertAtIndex(index, item);
}

void CArrayCFImplementation::setAtIndex(void* item, UInt32 index)
{
    mArray->setAtIndex(index, item);
}

void CArrayCFImplementation::setAtIndex(const CData& data, UInt32 index)
{
    setAndRelease(CPLData::create(data.getBytePtr(), data.getLength()), index);
}

void CArrayCFImplementation::setAtIndex(const CDictionaryX& dictionary, UInt32 index)
{
    // A dictionary of another back end is converted, as it is when appended.
    setAndRelease(CDictionaryCFImplementation::copyPlatformDictionary(dictionary), index);
}

void CArrayCFImplementation::setAtIndex(const CNumber& number, UInt32 index)
{
    if (number.getNumberRef() != nullptr)
        setAndRelease(number.getNumberRef()->retain(), index);
}

void CArrayCFImplementation::setAtIndex(const CString& string, UInt32 index)
{
    setAndRelease(CPLString::create(sTextOf(string)), index);
}

void CArrayCFImplementation::removeAtIndex(UInt32 index)
{
    mArray->removeAtIndex(index);
}

void CArrayCFImplementation::removeAll()
{
    mArray->removeAll();
}

void CArrayCFImplementation::apply(ApplyProc proc, void* context) const
{
    mArray->apply(proc, context);
}

void CArrayCFImplementation::sort(CompareProc proc, void* context)
{
    mArray->sort(proc, context);
}

// Orders two texts by Unicode code point: UTF-16 units compare by value except that surrogates (the
// code points above U+FFFF) must follow every unit from U+E000 on.
static int sCompareByCodePoint(std::u16string_view text1, std::u16string_view text2)
{
    size_t count = (text1.size() < text2.size()) ? text1.size() : text2.size();
    for (size_t i = 0; i < count; i++) {
        UInt32 unit1 = text1[i], unit2 = text2[i];
        if (unit1 == unit2)
            continue;
        // Needed only when both units are 0xD800 or above. U+FF5E against U+1F600 compares 0xFF5E
        // with 0xD83D, which would put the larger code point first; moved to 0xF75E and 0xF83D
        // they come out in the right order.
        if ((unit1 >= 0xD800) && (unit2 >= 0xD800)) {
            unit1 += (unit1 >= 0xE000) ? -0x800 : 0x2000;
            unit2 += (unit2 >= 0xE000) ? -0x800 : 0x2000;
        }
        return (unit1 < unit2) ? -1 : 1;
    }
    // One text is the beginning of the other, or they are equal: the shorter comes first.
    return (text1.size() < text2.size()) ? -1 : ((text1.size() > text2.size()) ? 1 : 0);
}

// An item that is no dictionary, or has no string under the key, counts as empty text and so sorts
// ahead of those with text.
static std::u16string_view sSortTextOf(void* item, std::u16string_view key)
{
    const CPLValue* value = static_cast<const CPLValue*>(item);
    if ((value == nullptr) || (value->getType() != EPLType::kDictionary))
        return std::u16string_view();
    const CPLValue* text =
        static_cast<const CPLValue*>(static_cast<const CPLDictionary*>(value)->getValue(key));
    if ((text == nullptr) || (text->getType() != EPLType::kString))
        return std::u16string_view();
    return static_cast<const CPLString*>(text)->getText();
}

// Sorts dictionaries by the string each holds under the key. A raw array is left as it is, since
// its pointers can't be examined.
void CArrayCFImplementation::sortCDictionaryArray(const CString& key)
{
    if (!mArray->isRetaining())
        return;
    // The comparison captures nothing and gets the key through the context pointer, so this view
    // and the string behind it have to outlast the sort.
    std::u16string_view keyText = sTextOf(key);
    mArray->sort(
        [](void* item1, void* item2, void* context) {
            std::u16string_view key = *static_cast<std::u16string_view*>(context);
            return sCompareByCodePoint(sSortTextOf(item1, key), sSortTextOf(item2, key));
        },
        &keyText);
}

CArrayImplementation* CArrayCFImplementation::clone() const
{
    SInt32 itemType;
    // Mode 1 keeps a raw array raw, and the item type is not needed here. An empty retaining array
    // clones to an empty raw one, which turns retaining with its first typed item.
    return new CArrayCFImplementation(mArray, mArray->isRetaining() ? 0 : 1, itemType);
}

void CArrayCFImplementation::addArray(CArrayImplementation* other)
{
    // The nested array is the other's own container, made retaining first so that what is added to it
    // later shows here.
    CPLArray* nested = static_cast<CArrayCFImplementation*>(other)->getPlatformArray();
    // appendAndRelease gives up one reference; this one makes up for it, so that the other array
    // keeps its own.
    nested->retain();
    appendAndRelease(nested);
}

// Shares the other's container as addArray does. When this array is raw nothing is set, and
// setAndRelease merely drops the added reference.
void CArrayCFImplementation::setArrayAtIndex(CArrayImplementation* other, UInt32 index)
{
    CPLArray* nested = static_cast<CArrayCFImplementation*>(other)->getPlatformArray();
    nested->retain();
    setAndRelease(nested, index);
}

void CArrayCFImplementation::appendAll(CArrayImplementation* other)
{
    // Reads the member directly, because getPlatformArray would switch a raw array to retaining
    // and lose the very items to be appended.
    CPLArray* otherArray = static_cast<CArrayCFImplementation*>(other)->mArray;
    // An empty array takes on the kind of items it receives, so platform values are retained here.
    if ((mArray->getCount() == 0) && (mArray->isRetaining() != otherArray->isRetaining())) {
        mArray->release();
        mArray = CPLArray::create(otherArray->isRetaining(), otherArray->getCount());
    }
    mArray->appendArray(*otherArray);
}

// Starts raw, like any array made with a capacity, and becomes retaining when the first typed item
// is added.
CArrayImplementation* CArrayCFImplementation::newArray() const
{
    return new CArrayCFImplementation(0);
}

// Null for an array of another back end. Otherwise the array's own container, without an added
// reference; a raw array is switched to retaining and loses its items on the way.
platform::CPLArray* getPlatformArray(CArrayX& array)
{
    CArrayImplementation* implementation = array.getImplementation();
    if (implementation->getTypeTag() != kArrayCFImplementationTag)
        return nullptr;
    return static_cast<CArrayCFImplementation*>(implementation)->getPlatformArray();
}
