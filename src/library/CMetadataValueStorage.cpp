/*
 * Stores and reads metadata values in a dictionary whose keys are item IDs turned into short texts
 * by getMetadataItemKey. CMetadataMap works on that dictionary directly, and its numeric getters
 * also accept numbers stored as text. CMetadataObject forwards to a map that its setters make on
 * demand and that goes away with the last value removed; without a map its getters answer with
 * empty values. Strings can also be read as views of 16-bit units, in place where the dictionary's
 * implementation allows it and otherwise from a text kept in the caller's holder.
 */
#include "library/CMetadataValueStorage.h"

#include "framework/CDictionaryCFImplementation.h"
#include "framework/SDictionaryStorage.h"
#include "platform/PropertyList.h"

#include <array>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

const CString sMetadataMapInfoKey("metadataMapInfo");


// A number stored as text is read by the C conversion routines in base 10; any other kind reads as 0.
template <typename T> T sGetNumber(const CDictionaryX& dictionary, UInt32 itemID)
{
    CString key = getMetadataItemKey(itemID);
    switch (dictionary.getValueType(key)) {
        case kDictionaryValueTypeNumber: {
            T value = 0;
            dictionary.getValue(key, &value, T(0));
            return value;
        }
        // Parsing stops at the first character that does not belong to a number and gives 0 when
        // there is no number at the start: "12/20" reads as 12, and "3.7" as 3 for an integer
        // type. The result is then converted to T, so "300" read as UInt8 keeps its low eight
        // bits, 44.
        case kDictionaryValueTypeString: {
            std::string text(*dictionary.getString(key).getCString());
            if constexpr (std::is_floating_point_v<T>)
                return T(std::strtod(text.c_str(), nullptr));
            else if constexpr (std::is_signed_v<T>)
                return T(std::strtoll(text.c_str(), nullptr, 10));
            else
                return T(std::strtoull(text.c_str(), nullptr, 10));
        }
        default:
            return 0;
    }
}

} // namespace

// A shorter ID has its zero bytes at the end: 0x54543200 gives "TT2". ID 0 gives an empty key,
// made anew on each call because 0 also marks an unfilled entry.
CString getMetadataItemKey(UInt32 itemID)
{
    // Made for every value read, by the hundred thousand in a search or a sort: each thread keeps the keys
    // it made last rather than making a new text every time. The keys stay with their thread, so no count
    // of their references is shared between processors.
    struct SKept
    {
        UInt32 mItemID = 0;
        CString mKey;
    };
    thread_local std::array<SKept, 16> tKept;
    // The product wraps at 32 bits and the shift keeps its top four, which gives an index from 0
    // to 15; the array's size and the shift must change together. IDs with the same index displace
    // each other's key. That costs a new text but cannot give a wrong one, since the entry's ID is
    // compared before its key is used.
    SKept& kept = tKept[(itemID * 2654435761u) >> 28];
    // An entry not filled yet holds 0, which is no item's ID.
    if ((itemID != 0) && (kept.mItemID == itemID))
        return kept.mKey;
    char characters[4] = {char(itemID >> 24), char(itemID >> 16), char(itemID >> 8), char(itemID)};
    UInt32 length = 0;
    while (length < 4 && characters[length] != 0)
        length++;
    // The length is passed because an ID of four characters leaves no room for a closing zero. The
    // ID is written after the key, so an entry does not name an ID before the key for it is there.
    kept.mKey = CString(characters, length, CString::kEncodingMacRoman);
    kept.mItemID = itemID;
    // Returned by value, so the caller's key outlasts a later reuse of the entry.
    return kept.mKey;
}

// CMetadataMap

CMetadataMap::CMetadataMap() {}

CMetadataMap::CMetadataMap(const CDictionaryX& dictionary)
{
    mDictionary.addEntriesFrom(dictionary);
}

CMetadataMap::~CMetadataMap() {}

bool CMetadataMap::hasValue(UInt32 itemID) const { return mDictionary.containsKey(getMetadataItemKey(itemID)); }
CArrayX CMetadataMap::getArray(UInt32 itemID) const { return mDictionary.getArray(getMetadataItemKey(itemID)); }
CData CMetadataMap::getData(UInt32 itemID) const { return mDictionary.getData(getMetadataItemKey(itemID)); }
CDictionaryX CMetadataMap::getDictionary(UInt32 itemID) const
{
    return mDictionary.getDictionary(getMetadataItemKey(itemID));
}
// The numeric getters go through sGetNumber so that a number stored as text is still found. The
// getter's type picks the parser: strtod for the two float types, strtoll for the signed and
// strtoull for the unsigned ones.
Float32 CMetadataMap::getFloat32(UInt32 itemID) const { return sGetNumber<Float32>(mDictionary, itemID); }
Float64 CMetadataMap::getFloat64(UInt32 itemID) const { return sGetNumber<Float64>(mDictionary, itemID); }
SInt8 CMetadataMap::getSInt8(UInt32 itemID) const { return sGetNumber<SInt8>(mDictionary, itemID); }
SInt16 CMetadataMap::getSInt16(UInt32 itemID) const { return sGetNumber<SInt16>(mDictionary, itemID); }
SInt32 CMetadataMap::getSInt32(UInt32 itemID) const { return sGetNumber<SInt32>(mDictionary, itemID); }
SInt64 CMetadataMap::getSInt64(UInt32 itemID) const { return sGetNumber<SInt64>(mDictionary, itemID); }
UInt8 CMetadataMap::getUInt8(UInt32 itemID) const { return sGetNumber<UInt8>(mDictionary, itemID); }
UInt16 CMetadataMap::getUInt16(UInt32 itemID) const { return sGetNumber<UInt16>(mDictionary, itemID); }
UInt32 CMetadataMap::getUInt32(UInt32 itemID) const { return sGetNumber<UInt32>(mDictionary, itemID); }
UInt64 CMetadataMap::getUInt64(UInt32 itemID) const { return sGetNumber<UInt64>(mDictionary, itemID); }
CString CMetadataMap::getString(UInt32 itemID) const { return mDictionary.getString(getMetadataItemKey(itemID)); }

// The view points at the characters of holder, so the text has to be kept there: a local CString
// would end with this call and leave the view without its text.
std::u16string_view CMetadataValueProvider::getStringUnits(UInt32 itemID, CString& holder) const
{
    holder = getString(itemID);
    return std::u16string_view(reinterpret_cast<const char16_t*>(holder.getUnicodeChars()), holder.getLength());
}

std::u16string_view CMetadataMap::getStringUnits(UInt32 itemID, CString& holder) const
{
    // A loaded database's values are platform values, whose strings hold their units already. Raw values
    // are no platform values; a date's text (which getString gives too) is made.
    CDictionaryImplementation* implementation = mDictionary.getImplementation();
    // The tag is what makes the static_cast below valid. A dictionary with another implementation,
    // or with none, takes the base class's way through getString.
    if ((implementation != nullptr) && (implementation->getTypeTag() == kDictionaryCFImplementationTag)) {
        const platform::CPLDictionary* dictionary =
            static_cast<const CDictionaryCFImplementation*>(implementation)->getPlatformDictionary();
        // The key's units as getMetadataItemKey makes them, for IDs of ASCII characters (all there are).
        char16_t key[4];
        size_t length = 0;
        bool ascii = true;
        for (; length < 4; length++) {
            UInt8 character = UInt8(itemID >> (24 - 8 * length));
            if (character == 0)
                break;
            // For ASCII, the MacRoman byte and the 16-bit unit are the same number. Above that
            // they can differ: MacRoman 0x80 is U+00C4, so a key built here would not match the
            // one getMetadataItemKey made. Such an ID is left to getString.
            ascii = ascii && (character < 0x80);
            key[length] = character;
        }
        if ((dictionary != nullptr) && dictionary->isRetaining() && ascii) {
            const auto* value =
                static_cast<const platform::CPLValue*>(dictionary->getValue(std::u16string_view(key, length)));
            // An absent item reads as empty text, with holder left alone.
            if (value == nullptr)
                return std::u16string_view();
            if (value->getType() == platform::EPLType::kString)
                return static_cast<const platform::CPLString*>(value)->getText();
        }
    }
    return CMetadataValueProvider::getStringUnits(itemID, holder);
}
// The constructor copies the entries, so setting or removing values in the clone leaves this map's
// entries as they are.
CMetadataValueProvider* CMetadataMap::clone() const { return new CMetadataMap(mDictionary); }

void CMetadataMap::setArray(UInt32 itemID, const CArrayX& value)
{
    mDictionary.setArray(getMetadataItemKey(itemID), value);
}
void CMetadataMap::setData(UInt32 itemID, const CData& value)
{
    mDictionary.setData(getMetadataItemKey(itemID), value);
}
void CMetadataMap::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    mDictionary.setDictionary(getMetadataItemKey(itemID), value);
}
void CMetadataMap::setFloat32(UInt32 itemID, Float32 value) { mDictionary.setFloat32(getMetadataItemKey(itemID), value); }
void CMetadataMap::setFloat64(UInt32 itemID, Float64 value) { mDictionary.setFloat64(getMetadataItemKey(itemID), value); }
void CMetadataMap::setSInt8(UInt32 itemID, SInt8 value) { mDictionary.setSInt8(getMetadataItemKey(itemID), value); }
void CMetadataMap::setSInt16(UInt32 itemID, SInt16 value) { mDictionary.setSInt16(getMetadataItemKey(itemID), value); }
void CMetadataMap::setSInt32(UInt32 itemID, SInt32 value) { mDictionary.setSInt32(getMetadataItemKey(itemID), value); }
void CMetadataMap::setSInt64(UInt32 itemID, SInt64 value) { mDictionary.setSInt64(getMetadataItemKey(itemID), value); }
void CMetadataMap::setUInt8(UInt32 itemID, UInt8 value) { mDictionary.setUInt8(getMetadataItemKey(itemID), value); }
void CMetadataMap::setUInt16(UInt32 itemID, UInt16 value) { mDictionary.setUInt16(getMetadataItemKey(itemID), value); }
void CMetadataMap::setUInt32(UInt32 itemID, UInt32 value) { mDictionary.setUInt32(getMetadataItemKey(itemID), value); }
void CMetadataMap::setUInt64(UInt32 itemID, UInt64 value) { mDictionary.setUInt64(getMetadataItemKey(itemID), value); }
void CMetadataMap::setString(UInt32 itemID, const CString& value)
{
    mDictionary.setString(getMetadataItemKey(itemID), value);
}
void CMetadataMap::removeValue(UInt32 itemID) { mDictionary.removeKey(getMetadataItemKey(itemID)); }
void CMetadataMap::removeAllValues() { mDictionary.removeAllKeys(); }

UInt32 CMetadataMap::getCount() const { return mDictionary.getCount(); }

// CMetadataObject

CMetadataObject::CMetadataObject() : mMetadataMapHolder(new CMetadataMap*(nullptr)) {}

// The copy gets a cell and a map of its own, since each object deletes both in its destructor. An
// object without values is copied without making a map.
CMetadataObject::CMetadataObject(const CMetadataObject& other)
    : CMetadataValueStorage(other), mMetadataMapHolder(new CMetadataMap*(nullptr))
{
    if (other.hasMap())
        *mMetadataMapHolder = new CMetadataMap((*other.mMetadataMapHolder)->getDictionary());
}

CMetadataObject::CMetadataObject(const CDictionaryX& dictionary, const CString& legacyKey,
                                 const CString& legacySubKey)
    : mMetadataMapHolder(new CMetadataMap*(nullptr))
{
    // The older place is looked at only when "metadataMapInfo" is missing or empty.
    // CMetadataSource passes "specified" and "metaData", so the values come from the inner
    // dictionary; with an empty sub-key, the dictionary under the legacy key holds the values
    // itself.
    CDictionaryX values = dictionary.getDictionary(sMetadataMapInfoKey);
    if (values.getCount() == 0) {
        values = dictionary.getDictionary(legacyKey);
        if (!legacySubKey.isEmpty())
            values = values.getDictionary(legacySubKey);
    }
    // An empty dictionary makes no map, because hasMap stands for having values.
    if (values.getCount() > 0)
        *mMetadataMapHolder = new CMetadataMap(values);
}

CMetadataObject::~CMetadataObject()
{
    // The map is deleted before the cell that points to it. Without values this deletes null,
    // which does nothing; the cell itself is made by every constructor.
    delete *mMetadataMapHolder;
    delete mMetadataMapHolder;
}

// The reference holds only until the map is deleted, by removeAllValues or by a removeValue that
// takes the last value, so it must not be kept across those calls.
CMetadataMap& CMetadataObject::getOrCreateMap()
{
    if (*mMetadataMapHolder == nullptr)
        *mMetadataMapHolder = new CMetadataMap();
    return **mMetadataMapHolder;
}

// Reading an object without a map answers with the given empty value and does not make a map. Only
// setting does that, through getOrCreateMap.
#define FORWARD_GET(type, name, empty)                                                                       \
    type CMetadataObject::name(UInt32 itemID) const                                                          \
    {                                                                                                        \
        return hasMap() ? (*mMetadataMapHolder)->name(itemID) : empty;                                       \
    }
FORWARD_GET(bool, hasValue, false)
FORWARD_GET(CArrayX, getArray, CArrayX())
FORWARD_GET(CData, getData, CData())
FORWARD_GET(CDictionaryX, getDictionary, CDictionaryX())
FORWARD_GET(Float32, getFloat32, 0)
FORWARD_GET(Float64, getFloat64, 0)
FORWARD_GET(SInt8, getSInt8, 0)
FORWARD_GET(SInt16, getSInt16, 0)
FORWARD_GET(SInt32, getSInt32, 0)
FORWARD_GET(SInt64, getSInt64, 0)
FORWARD_GET(UInt8, getUInt8, 0)
FORWARD_GET(UInt16, getUInt16, 0)
FORWARD_GET(UInt32, getUInt32, 0)
FORWARD_GET(UInt64, getUInt64, 0)
FORWARD_GET(CString, getString, CString())
#undef FORWARD_GET

std::u16string_view CMetadataObject::getStringUnits(UInt32 itemID, CString& holder) const
{
    return hasMap() ? (*mMetadataMapHolder)->getStringUnits(itemID, holder) : std::u16string_view();
}

#define FORWARD_SET(type, name)                                                                              \
    void CMetadataObject::name(UInt32 itemID, type value) { getOrCreateMap().name(itemID, value); }
FORWARD_SET(const CArrayX&, setArray)
FORWARD_SET(const CData&, setData)
FORWARD_SET(const CDictionaryX&, setDictionary)
FORWARD_SET(Float32, setFloat32)
FORWARD_SET(Float64, setFloat64)
FORWARD_SET(SInt8, setSInt8)
FORWARD_SET(SInt16, setSInt16)
FORWARD_SET(SInt32, setSInt32)
FORWARD_SET(SInt64, setSInt64)
FORWARD_SET(UInt8, setUInt8)
FORWARD_SET(UInt16, setUInt16)
FORWARD_SET(UInt32, setUInt32)
FORWARD_SET(UInt64, setUInt64)
FORWARD_SET(const CString&, setString)
#undef FORWARD_SET

void CMetadataObject::removeValue(UInt32 itemID)
{
    if (!hasMap())
        return;
    (*mMetadataMapHolder)->removeValue(itemID);
    // An emptied map is dropped because isEqual and writeToDictionary go by hasMap. After 'TIT2'
    // is set and removed again, the object equals one that was never filled and writes no
    // "metadataMapInfo".
    if ((*mMetadataMapHolder)->getCount() == 0)
        removeAllValues();
}

void CMetadataObject::removeAllValues()
{
    // The cell stays in use after this, so its pointer must be cleared: hasMap, the next setter
    // and the destructor all read it again.
    delete *mMetadataMapHolder;
    *mMetadataMapHolder = nullptr;
}

CMetadataValueProvider* CMetadataObject::clone() const { return new CMetadataObject(*this); }

CDictionaryX CMetadataObject::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = storage.newDictionary();
    if (hasMap())
        dictionary.setDictionary(sMetadataMapInfoKey, (*mMetadataMapHolder)->getDictionary());
    return dictionary;
}

CMetadataObject& CMetadataObject::operator=(const CMetadataObject& other)
{
    // This must come before removeAllValues, which on self-assignment would delete the very map
    // that is to be copied.
    if (this == &other)
        return *this;
    removeAllValues();
    if (other.hasMap())
        *mMetadataMapHolder = new CMetadataMap((*other.mMetadataMapHolder)->getDictionary());
    return *this;
}

bool CMetadataObject::isEqual(const CMetadataObject& other) const
{
    // With a map missing on either side there are no dictionaries to compare: the objects are
    // equal only if both have none.
    if (!hasMap() || !other.hasMap())
        return hasMap() == other.hasMap();
    return (*mMetadataMapHolder)->getDictionary() == (*other.mMetadataMapHolder)->getDictionary();
}
