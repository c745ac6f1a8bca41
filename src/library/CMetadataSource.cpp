/*
 * Keeps, beside the typed values held by the base class, a dictionary that maps an item's key to
 * the ID of the item read in its place. The typed setters store through the base class and then
 * drop the item's mapping, so a typed value replaces it. The getters are inherited and take no
 * account of mappings; a caller has to ask getSourceMetadataItemID for them. Copying, comparing
 * and writing handle the base class's values first and the map second.
 */
#include "library/CMetadataSource.h"

#include "framework/SDictionaryStorage.h"
#include "library/StoredDictionaries.h"

namespace {

const CString sSourceMetadataItemIDsMapKey("sourceMetadataItemIDsMap");
// Older documents: the values under "specified" → "metaData", the map as an array of
// {"item", "source"} records under "sources".
const CString sLegacyValuesKey("specified");
const CString sLegacyValuesSubKey("metaData");
const CString sLegacySourcesKey("sources");
const CString sLegacyItemKey("item");
const CString sLegacySourceKey("source");

// A platform-backed copy, independent of the document it was read from.
CDictionaryX sCopyDictionary(const CDictionaryX& dictionary)
{
    CDictionaryX copy;
    copy.addEntriesFrom(dictionary);
    return copy;
}

} // namespace

CMetadataSource::CMetadataSource() {}

CMetadataSource::CMetadataSource(const CMetadataSource& other)
    : CMetadataObject(other), mSourceMetadataItemIDs(sCopyDictionary(other.mSourceMetadataItemIDs))
{
}

CMetadataSource::CMetadataSource(const CDictionaryX& dictionary)
    : CMetadataObject(dictionary, sLegacyValuesKey, sLegacyValuesSubKey),
      mSourceMetadataItemIDs(sCopyDictionary(dictionary.getDictionary(sSourceMetadataItemIDsMapKey)))
{
    // The older records count only when the map is absent or empty. They are applied in array
    // order, so for a repeated item the last record holds, and a record with source 0 removes a
    // mapping made before it.
    if (mSourceMetadataItemIDs.getCount() > 0)
        return;

    // The array comes from a file: anything but records is passed over.
    for (const CDictionaryX& source : CStoredDictionaries(dictionary, sLegacySourcesKey))
        setSourceMetadataItemID(source.getUInt32(sLegacyItemKey), source.getUInt32(sLegacySourceKey));
}

CMetadataSource::~CMetadataSource() {}

CMetadataSource& CMetadataSource::operator=(const CMetadataSource& other)
{
    if (this == &other)
        return *this;
    // This qualified call replaces only the values, so the map needs its own copy below.
    CMetadataObject::operator=(other);
    mSourceMetadataItemIDs = sCopyDictionary(other.mSourceMetadataItemIDs);
    return *this;
}

bool CMetadataSource::isEqual(const CMetadataSource& other) const
{
    return CMetadataObject::isEqual(other) && (mSourceMetadataItemIDs == other.mSourceMetadataItemIDs);
}

// Mapping an item leaves its typed value in the base class: the clearing goes one way only, from
// the typed setters to the map.
void CMetadataSource::setSourceMetadataItemID(UInt32 itemID, UInt32 sourceItemID)
{
    // Item 0 is no item: a record naming it maps nothing.
    if (itemID == 0)
        return;
    if (sourceItemID != 0)
        mSourceMetadataItemIDs.setUInt32(getMetadataItemKey(itemID), sourceItemID);
    else
        mSourceMetadataItemIDs.removeKey(getMetadataItemKey(itemID));
}

// The marker 1 is returned like a mapped ID, so a caller must compare the result with
// kExcludedSourceMetadataItemID before reading it as an item.
UInt32 CMetadataSource::getSourceMetadataItemID(UInt32 itemID, UInt32 defaultSourceItemID) const
{
    UInt32 sourceItemID = mSourceMetadataItemIDs.getUInt32(getMetadataItemKey(itemID), 0);
    return (sourceItemID != 0) ? sourceItemID : defaultSourceItemID;
}

void CMetadataSource::removeAllSourceMetadataItemIDs()
{
    mSourceMetadataItemIDs.removeAllKeys();
}

CMetadataValueProvider* CMetadataSource::clone() const
{
    return new CMetadataSource(*this);
}

// The base call is qualified because these functions override it; unqualified, it would call
// itself without end. With 'TIT2' mapped to 'TPE1', setString('TIT2', text) stores the text and
// then removes the key "TIT2" from the map.
#define SET_AND_UNMAP(type, name)                                                                            \
    void CMetadataSource::name(UInt32 itemID, type value)                                                    \
    {                                                                                                        \
        CMetadataObject::name(itemID, value);                                                                \
        setSourceMetadataItemID(itemID, 0);                                                                  \
    }
SET_AND_UNMAP(const CArrayX&, setArray)
SET_AND_UNMAP(const CData&, setData)
SET_AND_UNMAP(const CDictionaryX&, setDictionary)
SET_AND_UNMAP(Float32, setFloat32)
SET_AND_UNMAP(Float64, setFloat64)
SET_AND_UNMAP(SInt8, setSInt8)
SET_AND_UNMAP(SInt16, setSInt16)
SET_AND_UNMAP(SInt32, setSInt32)
SET_AND_UNMAP(SInt64, setSInt64)
SET_AND_UNMAP(UInt8, setUInt8)
SET_AND_UNMAP(UInt16, setUInt16)
SET_AND_UNMAP(UInt32, setUInt32)
SET_AND_UNMAP(UInt64, setUInt64)
SET_AND_UNMAP(const CString&, setString)
#undef SET_AND_UNMAP

CDictionaryX CMetadataSource::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMetadataObject::writeToDictionary(storage);
    dictionary.setDictionary(sSourceMetadataItemIDsMapKey, mSourceMetadataItemIDs);
    return dictionary;
}
