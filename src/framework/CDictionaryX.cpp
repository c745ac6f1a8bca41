/*
 * Gives the program one dictionary interface and forwards its work to an exchangeable back end,
 * which each dictionary owns through a single pointer. Reads go straight to that back end. The
 * typed setters first make sure it can be changed, swapping an immutable one for a platform-backed
 * copy, and only then write through the pointer. Entries move between different back ends by
 * asking the source for a value's kind and then pairing the getter and setter of that kind.
 * Equality walks the keys in the same way, kind by kind.
 */
#include "framework/CDictionaryX.h"

#include "framework/CArchive.h"

#include "framework/CDictionaryCFImplementation.h"
#include "toolbox/Assertion.h"

// Built by the default constructor with capacity 0. It is constructed while the program starts, so
// the static initialisers of other source files can run before it exists and must not depend on
// it.
const CDictionaryX CDictionaryX::mEmpty;

// Deletes the strings of a key list when it goes.
namespace {
class CKeyList
{
public:
    // Takes over the strings as well as the pointers: after this call nobody else may delete them.
    // It fits the result of getKeys(), whose strings belong to the caller.
    explicit CKeyList(const TPtrArray<CString*>& keys) : mKeys(keys) {}
    ~CKeyList()
    {
        for (UInt32 i = 0; i < mKeys.getCount(); i++)
            delete mKeys[i];
    }
    // A copy would hold the same pointers, and both destructors would then delete each string.
    CKeyList(const CKeyList&) = delete;
    CKeyList& operator=(const CKeyList&) = delete;

    UInt32 getCount() const { return mKeys.getCount(); }
    // The reference is good only as long as this list lives, since the list's destructor deletes
    // the string behind it.
    const CString& operator[](UInt32 index) const { return *mKeys[index]; }

private:
    TPtrArray<CString*> mKeys;
};
} // namespace

// Copying by kind

void CDictionaryImplementation::copyValueByKind(const CString& key, const CDictionaryImplementation& other)
{
    // The kind is read once and steers the rest. An absent key gives kDictionaryValueTypeAbsent
    // (6), which matches no case below, so the target is left as it was, including a value it
    // already has under the key.
    SInt32 kind = other.getValueType(key);
    // A container a copy into platform containers met before is left out (see copyPlatformDictionary).
    if (((kind == kDictionaryValueTypeArray) || (kind == kDictionaryValueTypeDictionary)) &&
        CDictionaryCFImplementation::isRepeatInStoredCopy(other.getStoredIdentity(key)))
        return;
    // Each case reads and writes with the accessors of one kind, so the value passes through a
    // neutral type (CData, CString and so on) and the two back ends need not know each other's
    // storage. The kind is already known here, so the defaults given to the getters are only there
    // to fill the parameter.
    switch (kind) {
    case kDictionaryValueTypeBool:
        setBool(key, other.getBool(key, false));
        break;
    case kDictionaryValueTypeArray:
        setArray(key, other.getArray(key));
        break;
    case kDictionaryValueTypeData:
        setData(key, other.getData(key));
        break;
    case kDictionaryValueTypeDictionary:
        setDictionary(key, other.getDictionary(key));
        break;
    case kDictionaryValueTypeNumber:
        setNumber(key, other.getNumber(key, CNumber::mZero));
        break;
    case kDictionaryValueTypeString:
        setString(key, other.getString(key, CString::mEmpty));
        break;
    case kDictionaryValueTypeDate:
        setDate(key, other.getDate(key, 0));
        break;
    // Raw values of an unlisted kind end here too. They have no neutral type to travel in, so a
    // copy by kind has fewer entries than its source when the source holds such values.
    default:
        break;
    }
}

void CDictionaryImplementation::copyEntriesByKind(const CDictionaryImplementation& other)
{
    // The key strings are the caller's own, so they stay valid while the loop writes, and the list
    // frees them on the way out.
    CKeyList keys(other.getKeys());
    for (UInt32 i = 0; i < keys.getCount(); i++)
        copyValueByKind(keys[i], other);
}

// CDictionaryX

CDictionaryX::CDictionaryX(UInt32 capacity) : mImplementation(new CDictionaryCFImplementation(capacity)) {}

CDictionaryX::CDictionaryX(const CData& data) : mImplementation(new CDictionaryCFImplementation(data)) {}

// The pointer must not be null, because the methods use it unchecked, and it must come from new
// and belong to no other dictionary, because the destructor deletes it.
CDictionaryX::CDictionaryX(CDictionaryImplementation* implementation) : mImplementation(implementation) {}

// The virtual clone() lets the other dictionary's back end decide what the copy is made of, so
// this class need not know its type.
CDictionaryX::CDictionaryX(const CDictionaryX& other) : mImplementation(other.mImplementation->clone()) {}

CDictionaryX& CDictionaryX::operator=(const CDictionaryX& other)
{
    if (this != &other) {
        // The clone is made before the old back end is deleted. If cloning throws, this dictionary
        // still has its old contents rather than a dangling pointer.
        CDictionaryImplementation* implementation = other.mImplementation->clone();
        delete mImplementation;
        mImplementation = implementation;
    }
    return *this;
}

CDictionaryX::~CDictionaryX()
{
    delete mImplementation;
}

// Does nothing for a back end that is already mutable, so calling it before each write costs one
// check. Otherwise the whole contents are copied once. Any pointer taken earlier from
// getImplementation() is then dangling.
void CDictionaryX::makeMutable()
{
    if (mImplementation->isMutable())
        return;
    // The cast makes the argument an exact match for the capacity constructor.
    CDictionaryImplementation* implementation = new CDictionaryCFImplementation(UInt32(0));
    // The old back end is the source here, so it can be deleted only after this. Copying by kind
    // drops values of unlisted kinds: from a bool, a string and a raw value of kind 6, the new
    // back end receives two entries.
    implementation->copyEntriesByKind(*mImplementation);
    delete mImplementation;
    mImplementation = implementation;
}

UInt32 CDictionaryX::getCount() const
{
    return mImplementation->getCount();
}

bool CDictionaryX::containsKey(const CString& key) const
{
    return mImplementation->containsKey(key);
}

TPtrArray<CString*> CDictionaryX::getKeys() const
{
    return mImplementation->getKeys();
}

TPtrArray<void*> CDictionaryX::getValues() const
{
    return mImplementation->getValues();
}

// A missing key and a value of an unlisted kind give the same answer, 6. Only containsKey() tells
// them apart.
SInt32 CDictionaryX::getValueType(const CString& key) const
{
    return mImplementation->getValueType(key);
}

bool CDictionaryX::getBool(const CString& key, bool defaultValue) const
{
    return mImplementation->getBool(key, defaultValue);
}

CArrayX CDictionaryX::getArray(const CString& key) const
{
    return mImplementation->getArray(key);
}

CData CDictionaryX::getData(const CString& key) const
{
    return mImplementation->getData(key);
}

CDictionaryX CDictionaryX::getDictionary(const CString& key) const
{
    return mImplementation->getDictionary(key);
}

CNumber CDictionaryX::getNumber(const CString& key, const CNumber& defaultValue) const
{
    return mImplementation->getNumber(key, defaultValue);
}

CString CDictionaryX::getString(const CString& key, const CString& defaultValue) const
{
    return mImplementation->getString(key, defaultValue);
}

// The sized numeric getters ask the back end directly instead of going through getNumber(), so how
// a stored number is converted to the requested width is up to the back end.
Float32 CDictionaryX::getFloat32(const CString& key, Float32 defaultValue) const
{
    return mImplementation->getFloat32(key, defaultValue);
}

Float64 CDictionaryX::getFloat64(const CString& key, Float64 defaultValue) const
{
    return mImplementation->getFloat64(key, defaultValue);
}

SInt8 CDictionaryX::getSInt8(const CString& key, SInt8 defaultValue) const
{
    return mImplementation->getSInt8(key, defaultValue);
}

SInt16 CDictionaryX::getSInt16(const CString& key, SInt16 defaultValue) const
{
    return mImplementation->getSInt16(key, defaultValue);
}

SInt32 CDictionaryX::getSInt32(const CString& key, SInt32 defaultValue) const
{
    return mImplementation->getSInt32(key, defaultValue);
}

SInt64 CDictionaryX::getSInt64(const CString& key, SInt64 defaultValue) const
{
    return mImplementation->getSInt64(key, defaultValue);
}

UInt8 CDictionaryX::getUInt8(const CString& key, UInt8 defaultValue) const
{
    return mImplementation->getUInt8(key, defaultValue);
}

UInt16 CDictionaryX::getUInt16(const CString& key, UInt16 defaultValue) const
{
    return mImplementation->getUInt16(key, defaultValue);
}

UInt32 CDictionaryX::getUInt32(const CString& key, UInt32 defaultValue) const
{
    return mImplementation->getUInt32(key, defaultValue);
}

UInt64 CDictionaryX::getUInt64(const CString& key, UInt64 defaultValue) const
{
    return mImplementation->getUInt64(key, defaultValue);
}

Float64 CDictionaryX::getDate(const CString& key, Float64 defaultValue) const
{
    return mImplementation->getDate(key, defaultValue);
}

// The type of the pointer selects the overload, here and in the ones below. AssertFailIfNil is
// true for a null pointer, and then nothing is written. Otherwise the target is always assigned:
// with an absent key and a default of 7 it becomes 7, whatever it held before.
void CDictionaryX::getValue(const CString& key, Float32* value, Float32 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getFloat32(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, Float64* value, Float64 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getFloat64(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, SInt8* value, SInt8 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getSInt8(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, SInt16* value, SInt16 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getSInt16(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, SInt32* value, SInt32 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getSInt32(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, SInt64* value, SInt64 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getSInt64(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, UInt8* value, UInt8 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getUInt8(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, UInt16* value, UInt16 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getUInt16(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, UInt32* value, UInt32 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getUInt32(key, defaultValue);
}

void CDictionaryX::getValue(const CString& key, UInt64* value, UInt64 defaultValue) const
{
    if (!AssertFailIfNil(value))
        *value = getUInt64(key, defaultValue);
}

void* CDictionaryX::getRawValue(const CString& key) const
{
    return mImplementation->getRawValue(key);
}

void CDictionaryX::setBool(const CString& key, bool value)
{
    // This must come before mImplementation is used, as it may delete that object and put another
    // in its place. The same order holds in the setters below.
    makeMutable();
    mImplementation->setBool(key, value);
}

void CDictionaryX::setArray(const CString& key, const CArrayX& value)
{
    makeMutable();
    mImplementation->setArray(key, value);
}

void CDictionaryX::setData(const CString& key, const CData& value)
{
    makeMutable();
    mImplementation->setData(key, value);
}

void CDictionaryX::setDictionary(const CString& key, const CDictionaryX& value)
{
    makeMutable();
    mImplementation->setDictionary(key, value);
}

void CDictionaryX::setNumber(const CString& key, const CNumber& value)
{
    makeMutable();
    mImplementation->setNumber(key, value);
}

void CDictionaryX::setString(const CString& key, const CString& value)
{
    makeMutable();
    mImplementation->setString(key, value);
}

void CDictionaryX::setFloat32(const CString& key, Float32 value)
{
    makeMutable();
    mImplementation->setFloat32(key, value);
}

void CDictionaryX::setFloat64(const CString& key, Float64 value)
{
    makeMutable();
    mImplementation->setFloat64(key, value);
}

void CDictionaryX::setSInt8(const CString& key, SInt8 value)
{
    makeMutable();
    mImplementation->setSInt8(key, value);
}

void CDictionaryX::setSInt16(const CString& key, SInt16 value)
{
    makeMutable();
    mImplementation->setSInt16(key, value);
}

void CDictionaryX::setSInt32(const CString& key, SInt32 value)
{
    makeMutable();
    mImplementation->setSInt32(key, value);
}

void CDictionaryX::setSInt64(const CString& key, SInt64 value)
{
    makeMutable();
    mImplementation->setSInt64(key, value);
}

void CDictionaryX::setUInt8(const CString& key, UInt8 value)
{
    makeMutable();
    mImplementation->setUInt8(key, value);
}

void CDictionaryX::setUInt16(const CString& key, UInt16 value)
{
    makeMutable();
    mImplementation->setUInt16(key, value);
}

void CDictionaryX::setUInt32(const CString& key, UInt32 value)
{
    makeMutable();
    mImplementation->setUInt32(key, value);
}

void CDictionaryX::setUInt64(const CString& key, UInt64 value)
{
    makeMutable();
    mImplementation->setUInt64(key, value);
}

void CDictionaryX::setDate(const CString& key, Float64 absoluteTime)
{
    makeMutable();
    mImplementation->setDate(key, absoluteTime);
}

void CDictionaryX::setRawValue(const CString& key, void* value)
{
    makeMutable();
    mImplementation->setRawValue(key, value);
}

void CDictionaryX::copyValueFrom(const CString& key, const CDictionaryX& other)
{
    // Done before other.mImplementation is read, so that when both are the same dictionary the
    // next line sees the new back end and not the deleted one.
    makeMutable();
    mImplementation->copyValueByKind(key, *other.mImplementation);
}

void CDictionaryX::addEntriesFrom(const CDictionaryX& other)
{
    // Equal tags mean both back ends are of one type, so one can merge the other directly. With
    // different tags the entries go one at a time by kind, and values of unlisted kinds are left
    // out.
    if (other.mImplementation->getTypeTag() == mImplementation->getTypeTag())
        mImplementation->addEntries(other.mImplementation);
    else
        mImplementation->copyEntriesByKind(*other.mImplementation);
}

void CDictionaryX::removeKey(const CString& key)
{
    // An immutable back end is copied in full even when the key turns out to be absent.
    makeMutable();
    mImplementation->removeKey(key);
}

void CDictionaryX::removeAllKeys()
{
    mImplementation->removeAllKeys();
}

CData CDictionaryX::getPropertyListData(SInt32 format) const
{
    if (format != 0)
        return CData();
    return CArchive::getPropertyListData(*this);
}

bool CDictionaryX::operator==(const CDictionaryX& other) const
{
    // With equal counts it is enough to look up this dictionary's keys in the other one. For {a,
    // b} and {a, c} both counts are 2, and the missing b settles it, so c need not be looked for.
    if (getCount() != other.getCount())
        return false;
    CKeyList keys(getKeys());
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        const CString& key = keys[i];
        SInt32 valueType = getValueType(key);
        // Comparing kinds alone would let a raw value here match a missing key there, since both
        // report 6. Kinds must agree exactly: a bool never equals a number, whatever their values.
        if (!other.containsKey(key) || (other.getValueType(key) != valueType))
            return false;
        bool equal = true;
        switch (valueType) {
        case kDictionaryValueTypeBool:
            equal = getBool(key, false) == other.getBool(key, false);
            break;
        case kDictionaryValueTypeArray:
            equal = getArray(key) == other.getArray(key);
            break;
        case kDictionaryValueTypeData:
            equal = getData(key) == other.getData(key);
            break;
        case kDictionaryValueTypeDictionary:
            // Calls this same operator on the nested dictionaries, so the depth of the recursion
            // follows the depth of nesting.
            equal = getDictionary(key) == other.getDictionary(key);
            break;
        case kDictionaryValueTypeNumber:
            equal = getNumber(key, CNumber::mZero) == other.getNumber(key, CNumber::mZero);
            break;
        case kDictionaryValueTypeString:
            equal = getString(key, CString::mEmpty) == other.getString(key, CString::mEmpty);
            break;
        case kDictionaryValueTypeDate:
            // An exact Float64 comparison with no tolerance: dates that differ by a fraction of a
            // second are unequal.
            equal = getDate(key, 0) == other.getDate(key, 0);
            break;
        default:
            // Values of no listed kind (raw values) compare by identity.
            equal = getRawValue(key) == other.getRawValue(key);
            break;
        }
        if (!equal)
            return false;
    }
    // Two empty dictionaries arrive here without entering the loop and are equal, even if their
    // back ends differ in type.
    return true;
}
