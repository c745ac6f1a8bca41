// The iTunes family 'iTun': the fields of an iTunes music library's track records, set by the library
// importer on the assets it makes and then shown, sorted and matched like any other item. No file format
// reads or writes them; the registry's equivalences carry several of them to the file tag families.
#pragma once

#include "library/CNumericMetadataItems.h"

inline constexpr UInt32 kITunesFamilyID = 'iTun';

// A text field. A clone is a plain string item.
class CITunesStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CITunesStringMetadataItem(UInt32 itemID);
    ~CITunesStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// A number field. A clone is a plain unsigned integer item.
class CITunesUInt32MetadataItem : public TIntegerMetadataItem<UInt32>
{
public:
    explicit CITunesUInt32MetadataItem(UInt32 itemID);
    ~CITunesUInt32MetadataItem() override;
};

// "iTunes".
CString getITunesMetadataFamilyName();
// The item's column title ("Album Artist"), qualified "Album Artist (iTunes)"; empty for an ID outside
// the family. 'iTAR' (the album's rating) and 'iTRa' are both "Rating".
CString getITunesMetadataItemName(UInt32 itemID, bool qualified);

// Registers the family (category 128) and its 31 items in the shared metadata registry. Called once from
// the media start-up list, before the registry's equivalences are set up.
void registerITunesFamily();
