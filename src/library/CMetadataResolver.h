// The values a file writer sees when it writes an asset's metadata into an output file: what the run's
// settings give for an item (a typed value, another item as the source, or the item left out), else the
// asset's own value, else the value of an equivalent item of another family, converted where the
// registry names a converter. The resolver reads the three sources anew on every query and owns none of
// them; they must outlive it.
#pragma once

#include "library/CMetadataRegistry.h"
#include "library/CMetadataSource.h"

class CMetadataResolver : public CMetadataValueProvider
{
public:
    // Any of the three may be null: no settings, no equivalents or no asset values.
    CMetadataResolver(const CMetadataSource* settings, const CMetadataRegistry* registry,
                      const CMetadataValueProvider* fallbackProvider);
    CMetadataResolver(const CMetadataResolver& other);
    CMetadataResolver& operator=(const CMetadataResolver&) = delete;
    ~CMetadataResolver() override;

    UInt32 getTypeID() const override { return 'MVPr'; }
    bool hasValue(UInt32 itemID) const override;
    CArrayX getArray(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    // False for an item the settings leave out of export.
    bool isItemEnabled(UInt32 itemID) const override;
    CMetadataValueProvider* clone() const override;
    // The fall-back provider's file bytes.
    CData getFileData(UInt64 offset, UInt32 length) const override;

private:
    // Where a value comes from: the provider and the item to read from it, and the equivalent entry when
    // it was found through one. No provider when there is no value.
    struct SValueLocation
    {
        const CMetadataValueProvider* mProvider;
        UInt32 mItemID;
        const SEquivalentMetadataItemInfo* mEquivalent;
    };

    // The item whose value is used for the item: the settings' choice, else the item itself.
    UInt32 getSourceItemID(UInt32 itemID) const;
    SValueLocation locateValue(UInt32 itemID) const;
    // The first equivalent of the source item that the settings or the fall-back have a value for.
    SValueLocation locateEquivalentValue(UInt32 sourceItemID) const;
    template <typename T>
    T getResolved(UInt32 itemID, T (CMetadataValueProvider::*getter)(UInt32) const) const;

    struct SInternals;
    SInternals* mInternals;
};
