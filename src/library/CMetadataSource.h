// The metadata choices of a convert or process run: values the user typed for items (the object's own
// values), and for other items the item whose value is used instead, or the marker 1 of an item left out
// of export. An item with neither uses the asset's own value.
#pragma once

#include "library/CMetadataValueStorage.h"

class CMetadataSource : public CMetadataObject
{
public:
    // The source item ID of an item left out of export.
    static constexpr UInt32 kExcludedSourceMetadataItemID = 1;

    CMetadataSource();
    CMetadataSource(const CMetadataSource& other);
    // Reads the values and the source map written by writeToDictionary, or their older forms.
    explicit CMetadataSource(const CDictionaryX& dictionary);
    ~CMetadataSource() override;

    // Values and source map. Assigning through the CMetadataObject interface copies the values only.
    CMetadataSource& operator=(const CMetadataSource& other);
    using CMetadataObject::operator=;
    // Values and source map. Comparing through the CMetadataObject interface compares the values only.
    bool isEqual(const CMetadataSource& other) const;
    using CMetadataObject::isEqual;

    // A source ID of 0 removes the item's mapping.
    void setSourceMetadataItemID(UInt32 itemID, UInt32 sourceItemID);
    // The mapped source item ID, or defaultSourceItemID when the item has none.
    UInt32 getSourceMetadataItemID(UInt32 itemID, UInt32 defaultSourceItemID = 0) const;
    void removeAllSourceMetadataItemIDs();
    const CDictionaryX& getSourceMetadataItemIDs() const { return mSourceMetadataItemIDs; }

    UInt32 getTypeID() const override { return 'MSrc'; }
    CMetadataValueProvider* clone() const override;

    // A value typed for an item replaces the item's mapping. Removing values keeps the mappings.
    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, Float32 value) override;
    void setFloat64(UInt32 itemID, Float64 value) override;
    void setSInt8(UInt32 itemID, SInt8 value) override;
    void setSInt16(UInt32 itemID, SInt16 value) override;
    void setSInt32(UInt32 itemID, SInt32 value) override;
    void setSInt64(UInt32 itemID, SInt64 value) override;
    void setUInt8(UInt32 itemID, UInt8 value) override;
    void setUInt16(UInt32 itemID, UInt16 value) override;
    void setUInt32(UInt32 itemID, UInt32 value) override;
    void setUInt64(UInt32 itemID, UInt64 value) override;
    void setString(UInt32 itemID, const CString& value) override;

    // The values as CMetadataObject writes them, and the source map under "sourceMetadataItemIDsMap"
    // (always, even when empty).
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

private:
    // Item ID text → UInt32 source item ID.
    CDictionaryX mSourceMetadataItemIDs;
};
