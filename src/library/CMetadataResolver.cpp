/*
 * Answers value queries for a metadata item by searching two providers in a fixed order. The
 * settings may first redirect the item to another source item or exclude it; then the settings,
 * the fallback provider and finally the registry's equivalents of the source item are tried. Most
 * getters go through locateValue, which reports the provider, the ID to read there and, for an
 * equivalent, its registry entry. getUInt32 and getString use that entry to apply a converter,
 * while getData walks the same steps itself because it has one more case.
 */
#include "library/CMetadataResolver.h"

// None of the three is owned, since the destructor frees only this struct. Each may be null, so
// every use tests it first.
struct CMetadataResolver::SInternals
{
    const CMetadataSource* mSettings;
    const CMetadataRegistry* mRegistry;
    const CMetadataValueProvider* mFallbackProvider;
};

CMetadataResolver::CMetadataResolver(const CMetadataSource* settings, const CMetadataRegistry* registry,
                                     const CMetadataValueProvider* fallbackProvider)
    : mInternals(new SInternals{settings, registry, fallbackProvider})
{
}

// The copy gets its own SInternals but points to the same settings, registry and fallback
// provider, which must outlive both resolvers.
CMetadataResolver::CMetadataResolver(const CMetadataResolver& other)
    : CMetadataValueProvider(other), mInternals(new SInternals(*other.mInternals))
{
}

CMetadataResolver::~CMetadataResolver()
{
    delete mInternals;
}

// Without settings an item is its own source. The result can also be the excluded ID, which
// callers must test before looking anything up.
UInt32 CMetadataResolver::getSourceItemID(UInt32 itemID) const
{
    return (mInternals->mSettings != nullptr) ? mInternals->mSettings->getSourceMetadataItemID(itemID, itemID)
                                              : itemID;
}

// If the settings redirect item A to B, only B and B's equivalents are searched, not A. A null
// mEquivalent in the result marks a direct hit that needs no converter.
CMetadataResolver::SValueLocation CMetadataResolver::locateValue(UInt32 itemID) const
{
    UInt32 sourceItemID = getSourceItemID(itemID);
    // Tested before any lookup, so that neither a provider nor an equivalent can supply a value
    // for an excluded item.
    if (sourceItemID == CMetadataSource::kExcludedSourceMetadataItemID)
        return SValueLocation{nullptr, 0, nullptr};
    if ((mInternals->mSettings != nullptr) && mInternals->mSettings->hasValue(sourceItemID))
        return SValueLocation{mInternals->mSettings, sourceItemID, nullptr};
    if ((mInternals->mFallbackProvider != nullptr) && mInternals->mFallbackProvider->hasValue(sourceItemID))
        return SValueLocation{mInternals->mFallbackProvider, sourceItemID, nullptr};
    return locateEquivalentValue(sourceItemID);
}

CMetadataResolver::SValueLocation CMetadataResolver::locateEquivalentValue(UInt32 sourceItemID) const
{
    if (mInternals->mRegistry == nullptr)
        return SValueLocation{nullptr, 0, nullptr};
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents =
        mInternals->mRegistry->getEquivalents(sourceItemID);
    // Registration order outranks the provider: if the first equivalent is only in the fallback
    // provider and the second is in the settings, the first one wins.
    for (UInt32 i = 0; i < equivalents.getCount(); i++) {
        const SEquivalentMetadataItemInfo* equivalent = equivalents[i];
        UInt32 equivalentItemID = equivalent->mItem->getItemID();
        // The item decides whether a provider has its value: a picture read from a file is held as a
        // reference under an ID of its own ('APIs', 'MsCv'), which the converter reads through the item.
        if ((mInternals->mSettings != nullptr) && equivalent->mItem->hasValue(*mInternals->mSettings))
            return SValueLocation{mInternals->mSettings, equivalentItemID, equivalent};
        if ((mInternals->mFallbackProvider != nullptr) &&
            equivalent->mItem->hasValue(*mInternals->mFallbackProvider))
            return SValueLocation{mInternals->mFallbackProvider, equivalentItemID, equivalent};
    }
    return SValueLocation{nullptr, 0, nullptr};
}

// Reads the located value with the given getter and applies no converter, as entries carry
// converters only for data, UInt32 and string. When nothing is found the result is T(), which is
// zero for the numeric types.
template <typename T>
T CMetadataResolver::getResolved(UInt32 itemID, T (CMetadataValueProvider::*getter)(UInt32) const) const
{
    SValueLocation location = locateValue(itemID);
    return (location.mProvider != nullptr) ? (location.mProvider->*getter)(location.mItemID) : T();
}

bool CMetadataResolver::hasValue(UInt32 itemID) const
{
    // Also true when only an equivalent of the source item has a value.
    return locateValue(itemID).mProvider != nullptr;
}

CArrayX CMetadataResolver::getArray(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getArray);
}

CData CMetadataResolver::getData(UInt32 itemID) const
{
    UInt32 sourceItemID = getSourceItemID(itemID);
    if (sourceItemID == CMetadataSource::kExcludedSourceMetadataItemID)
        return CData();
    const CMetadataSource* settings = mInternals->mSettings;
    if ((settings != nullptr) && settings->hasValue(sourceItemID))
        return settings->getData(sourceItemID);

    const CMetadataValueProvider* fallbackProvider = mInternals->mFallbackProvider;
    if ((fallbackProvider != nullptr) && fallbackProvider->hasValue(sourceItemID)) {
        if (sourceItemID == itemID)
            return fallbackProvider->getData(sourceItemID);

        // Another item chosen as the source: an editable item takes the text of a displayable one (a
        // comment frame filled from a text item, say). Otherwise the source's equivalents answer.
        const CMetadataItem* item =
            (mInternals->mRegistry != nullptr) ? mInternals->mRegistry->getItem(itemID) : nullptr;
        const CMetadataItem* sourceItem =
            (mInternals->mRegistry != nullptr) ? mInternals->mRegistry->getItem(sourceItemID) : nullptr;
        // Without a registry both items are null, and the equivalent search below finds nothing
        // either, so the result is then empty data.
        if ((item != nullptr) && (sourceItem != nullptr) && item->isEditable() &&
            sourceItem->isDisplayable()) {
            // The map is a scratch store: the item encodes the text in its own form under its own
            // ID, and the bytes are read back from there.
            CMetadataMap map;
            item->setValueFromString(sourceItem->getValueAsString(*fallbackProvider, false), map);
            return map.getData(itemID);
        }
    }

    // Also reached when the fallback provider has the source item but its text could not be taken
    // over.
    SValueLocation location = locateEquivalentValue(sourceItemID);
    if (location.mProvider == nullptr)
        return CData();
    // No null test of mEquivalent is needed, because locateEquivalentValue sets it whenever it
    // sets a provider.
    if (location.mEquivalent->mDataConverterProc != nullptr)
        return location.mEquivalent->mDataConverterProc(location.mItemID, *location.mProvider);
    return location.mProvider->getData(location.mItemID);
}

CDictionaryX CMetadataResolver::getDictionary(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getDictionary);
}

Float32 CMetadataResolver::getFloat32(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getFloat32);
}

Float64 CMetadataResolver::getFloat64(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getFloat64);
}

SInt8 CMetadataResolver::getSInt8(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getSInt8);
}

SInt16 CMetadataResolver::getSInt16(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getSInt16);
}

SInt32 CMetadataResolver::getSInt32(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getSInt32);
}

SInt64 CMetadataResolver::getSInt64(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getSInt64);
}

UInt8 CMetadataResolver::getUInt8(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getUInt8);
}

UInt16 CMetadataResolver::getUInt16(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getUInt16);
}

UInt32 CMetadataResolver::getUInt32(UInt32 itemID) const
{
    SValueLocation location = locateValue(itemID);
    if (location.mProvider == nullptr)
        return 0;
    // mEquivalent is null for a direct hit, so it is tested before its converter. The converter
    // receives the ID the value was found under, not the one asked for.
    if ((location.mEquivalent != nullptr) && (location.mEquivalent->mUInt32ConverterProc != nullptr))
        return location.mEquivalent->mUInt32ConverterProc(location.mItemID, *location.mProvider);
    return location.mProvider->getUInt32(location.mItemID);
}

UInt64 CMetadataResolver::getUInt64(UInt32 itemID) const
{
    return getResolved(itemID, &CMetadataValueProvider::getUInt64);
}

CString CMetadataResolver::getString(UInt32 itemID) const
{
    SValueLocation location = locateValue(itemID);
    if (location.mProvider == nullptr)
        return CString();
    if ((location.mEquivalent != nullptr) && (location.mEquivalent->mStringConverterProc != nullptr))
        return location.mEquivalent->mStringConverterProc(location.mItemID, *location.mProvider);
    return location.mProvider->getString(location.mItemID);
}

bool CMetadataResolver::isItemEnabled(UInt32 itemID) const
{
    // Tells only whether the item is excluded; an enabled item may still have no value.
    return getSourceItemID(itemID) != CMetadataSource::kExcludedSourceMetadataItemID;
}

CMetadataValueProvider* CMetadataResolver::clone() const
{
    return new CMetadataResolver(*this);
}

CData CMetadataResolver::getFileData(UInt64 offset, UInt32 length) const
{
    // File bytes come from the fallback provider alone; the settings are not asked.
    return (mInternals->mFallbackProvider != nullptr)
               ? mInternals->mFallbackProvider->getFileData(offset, length)
               : CData();
}
