// The RIFF INFO list's text items: the 'INFO' metadata family "WAVE Info" with one string item per INFO
// identifier ('IART' Artist, 'INAM' Name, …). The WAVE reader stores the list's texts under these IDs and
// the writer builds the list from them.
#pragma once

#include "library/CMetadataItem.h"

#include <span>

inline constexpr UInt32 kWAVEInfoFamilyID = 'INFO';

// The 23 identifiers, in the family's order.
std::span<const UInt32> getWAVEInfoItemIDs();
bool isWAVEInfoItemID(UInt32 itemID);

// "WAVE Info".
CString getWAVEInfoFamilyName();
// The item's name ("Artist"), qualified "Artist (WAVE Info)"; empty for an ID outside the family.
CString getWAVEInfoItemName(UInt32 itemID, bool qualified);

// A string item of the family, displayable and editable. A clone is a plain string item.
class CWAVEINFOStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CWAVEINFOStringMetadataItem(UInt32 itemID);
    ~CWAVEINFOStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// Registers the family (category 1) and its items in the shared metadata registry. Run by the WAVE file
// type's start-up.
void registerWAVEInfoFamily();
