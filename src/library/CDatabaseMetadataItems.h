// The metadata items the media database adds to the metadata model (family 'DBse', "Database"): thirty
// free text items that the user can title, the CD name, track and index of assets still to be ripped,
// and the date an asset was added.
#pragma once

#include "library/CMetadataItem.h"
#include "library/CNumericMetadataItems.h"

#include <string>

constexpr UInt32 kDatabaseMetadataFamilyID = 'DBse';
constexpr UInt32 kDatabaseUserItemCount = 30;

// The ID of user item number 1 to 30: 'DBu1'…'DBu9', then 'DBuA'…'DBuU'.
constexpr UInt32 getDatabaseUserItemID(UInt32 number)
{
    return ('DBu1' & 0xFFFFFF00) | ((number <= 9) ? ('0' + number) : ('A' + number - 10));
}

// A user text item. Its names are the title the user gave it, kept in its preference
// ("databaseUser1Title" to "databaseUser30Title"), else the item's default name; renaming it stores the
// new title there, so that it lasts across launches.
class CDatabaseUserStringMetadataItem : public CStringMetadataItem
{
public:
    CDatabaseUserStringMetadataItem(UInt32 itemID, const std::string& preferenceKey);
    CDatabaseUserStringMetadataItem(const CDatabaseUserStringMetadataItem& other) = default;
    ~CDatabaseUserStringMetadataItem() override;

    void setName(const CString& name) override;
    CMetadataItem* clone() const override;

    const std::string& getPreferenceKey() const { return mPreferenceKey; }
    // "databaseUser<number>Title".
    static std::string getPreferenceKey(UInt32 number);

protected:
    bool showsStoredText() const override { return true; }

private:
    std::string mPreferenceKey;
};

// The CD name ('DBdi') and CD name/track/index ('DBdt') texts of an asset.
class CMediaAssetStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CMediaAssetStringMetadataItem(UInt32 itemID);
    CMediaAssetStringMetadataItem(const CMediaAssetStringMetadataItem& other) = default;
    ~CMediaAssetStringMetadataItem() override;

    CMetadataItem* clone() const override;

protected:
    bool showsStoredText() const override { return true; }
};

// The CD track ('DBtr') and CD index ('DBin') numbers of an asset.
class CMediaAssetUInt16MetadataItem : public TIntegerMetadataItem<UInt16>
{
public:
    explicit CMediaAssetUInt16MetadataItem(UInt32 itemID);
    CMediaAssetUInt16MetadataItem(const CMediaAssetUInt16MetadataItem& other) = default;
    ~CMediaAssetUInt16MetadataItem() override;

    CMetadataItem* clone() const override;
};
