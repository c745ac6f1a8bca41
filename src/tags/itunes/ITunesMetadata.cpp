/*
 * A single table holds the ID, kind and title of the family's items, and both registration and
 * name lookup run from it. Registration walks the table and makes a text or number item for each
 * row; the item constructors then look their own titles up in the same table by ID. A new field
 * therefore needs only a new row and the count below it changed.
 */
#include "tags/itunes/ITunesMetadata.h"

#include "library/CMetadataRegistry.h"

#include <iterator>

namespace {

// One item of the family. mIsNumber chooses the class it is registered with, and so whether its
// value is an unsigned integer or text.
struct SItemRow
{
    UInt32 mItemID;
    bool mIsNumber;
    const char* mName;
};

// In registration order.
const SItemRow kItemRows[] = {
    {'iTAl', false, "Album"},
    {'iTAA', false, "Album Artist"},
    {'iTAR', true, "Rating"},
    {'iTAr', false, "Artist"},
    {'iTBP', true, "BPM"},
    {'iTCo', false, "Comments"},
    {'iTCp', false, "Composer"},
    {'iTDA', false, "Date Added"},
    {'iTDM', false, "Date Modified"},
    {'iTDC', true, "Disc Count"},
    {'iTDN', true, "Disc Number"},
    {'iTEI', false, "Episode ID"},
    {'iTEN', true, "Episode Number"},
    {'iTEQ', false, "Equalizer Preset"},
    {'iTGe', false, "Genre"},
    {'iTGr', false, "Grouping"},
    {'iTNa', false, "Name"},
    {'iTNr', true, "Normalization"},
    {'iTGA', false, "Part of Gapless Album"},
    {'iTRa', true, "Rating"},
    {'iTSN', true, "Season Number"},
    {'iTSh', false, "Show"},
    {'iTS1', false, "Sort Album"},
    {'iTS2', false, "Sort Album Artist"},
    {'iTS3', false, "Sort Artist"},
    {'iTSC', false, "Sort Composer"},
    {'iTSn', false, "Sort Name"},
    {'iTSS', false, "Sort Show"},
    {'iTTC', true, "Track Count"},
    {'iTTN', true, "Track Number"},
    {'iTYr', true, "Year"},
};
// Stops the build when a row is added or lost without this count, which the header also states,
// being changed.
static_assert(std::size(kItemRows) == 31);

constexpr UInt32 kFlags = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;

} // namespace

// Any ID is accepted, but one without a row in the table gets empty titles.
CITunesStringMetadataItem::CITunesStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getITunesMetadataItemName(itemID, false),
                          getITunesMetadataItemName(itemID, true), kFlags)
{
}

CITunesStringMetadataItem::~CITunesStringMetadataItem() = default;

CITunesUInt32MetadataItem::CITunesUInt32MetadataItem(UInt32 itemID)
    : TIntegerMetadataItem<UInt32>(itemID, getITunesMetadataItemName(itemID, false),
                                   getITunesMetadataItemName(itemID, true), kFlags)
{
}

CITunesUInt32MetadataItem::~CITunesUInt32MetadataItem() = default;

CString getITunesMetadataFamilyName()
{
    return CString("iTunes");
}

// A linear search by ID. For 'iTAl' it gives "Album", or "Album (iTunes)" when qualified. Names
// aren't unique even when qualified, so an item can't be found again from its title.
CString getITunesMetadataItemName(UInt32 itemID, bool qualified)
{
    for (const SItemRow& row : kItemRows)
        if (row.mItemID == itemID) {
            CString name(row.mName);
            return qualified ? name + CString(" (") + getITunesMetadataFamilyName() + CString(")") : name;
        }
    return CString();
}

// The family is registered first, then its items in table order, so moving a row changes the order
// of registration.
void registerITunesFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kITunesFamilyID, getITunesMetadataFamilyName(), 128);
    for (const SItemRow& row : kItemRows) {
        if (row.mIsNumber)
            registry.registerMetadataItem(kITunesFamilyID, CITunesUInt32MetadataItem(row.mItemID));
        else
            registry.registerMetadataItem(kITunesFamilyID, CITunesStringMetadataItem(row.mItemID));
    }
}
