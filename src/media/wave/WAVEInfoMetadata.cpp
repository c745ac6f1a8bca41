/*
 * Defines the WAVE Info family of metadata items from a single table of identifiers and names. The
 * identifier list, the lookups and the registration all run over that table, so a new row reaches
 * each of them without further changes. An item takes its plain and qualified names from the table
 * when it is constructed.
 */
#include "media/wave/WAVEInfoMetadata.h"

#include "library/CMetadataRegistry.h"

#include <array>

namespace {

struct SItemRow
{
    UInt32 mItemID;
    const char* mName;
};

// Each identifier may stand here once: the search stops at the first match, so a second row's name
// would never be found.
constexpr SItemRow kItemRows[] = {
    {'IARL', "Archival Location"}, {'IART', "Artist"},     {'ICMS', "Commissioned By"},
    {'ICMT', "Comments"},          {'ICOP', "Copyright"},  {'ICRD', "Creation Date"},
    {'ICRP', "Cropped"},           {'IDIM', "Dimensions"}, {'IDPI', "Dots Per Inch"},
    {'IENG', "Engineer"},          {'IGNR', "Genre"},      {'IKEY', "Keywords"},
    {'ILGT', "Lightness"},         {'IMED', "Medium"},     {'INAM', "Name"},
    {'IPLT', "Palette Setting"},   {'IPRD', "Product"},    {'ISBJ', "Subject"},
    {'ISFT', "Software"},          {'ISHP', "Sharpness"},  {'ISRC', "Source"},
    {'ISRF', "Source Form"},       {'ITCH', "Technician"},
};

// Runs at compile time and sizes the array from the table, so the two can't differ in length or
// order.
constexpr auto sMakeIDs()
{
    std::array<UInt32, std::size(kItemRows)> ids{};
    for (size_t i = 0; i < ids.size(); i++)
        ids[i] = kItemRows[i].mItemID;
    return ids;
}

constexpr auto kItemIDs = sMakeIDs();

const SItemRow* sFindRow(UInt32 itemID)
{
    for (const SItemRow& row : kItemRows)
        if (row.mItemID == itemID)
            return &row;
    return nullptr;
}

} // namespace

std::span<const UInt32> getWAVEInfoItemIDs()
{
    // The span points into a constant array that lives as long as the program, so callers may keep
    // it.
    return kItemIDs;
}

bool isWAVEInfoItemID(UInt32 itemID)
{
    return sFindRow(itemID) != nullptr;
}

CString getWAVEInfoFamilyName()
{
    return CString("WAVE Info");
}

// 'IART' gives "Artist", or "Artist (WAVE Info)" when qualified; an identifier without a row gives
// an empty string.
CString getWAVEInfoItemName(UInt32 itemID, bool qualified)
{
    const SItemRow* row = sFindRow(itemID);
    if (row == nullptr)
        return CString();
    CString name(row->mName);
    return qualified ? name + CString(" (") + getWAVEInfoFamilyName() + CString(")") : name;
}

CWAVEINFOStringMetadataItem::CWAVEINFOStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getWAVEInfoItemName(itemID, false), getWAVEInfoItemName(itemID, true),
                          kFlagDisplayable | kFlagEditable)
{
}

CWAVEINFOStringMetadataItem::~CWAVEINFOStringMetadataItem() = default;

void registerWAVEInfoFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kWAVEInfoFamilyID, getWAVEInfoFamilyName(), 1);
    for (const SItemRow& row : kItemRows)
        registry.registerMetadataItem(kWAVEInfoFamilyID, CWAVEINFOStringMetadataItem(row.mItemID));
}
