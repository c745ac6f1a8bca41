/*
 * One table of fields drives the whole family: item names, the storing of comment entries and the
 * registration all hand it to the shared comment-field functions. A field added to the table
 * therefore reaches all three together.
 */
#include "media/flac/FLACCommentFamily.h"

namespace {

// IDs differ by case alone in places: 'FLCo' is the comment and 'FLCO' the composer, 'FLCN' the
// conductor and 'FLCn' the contact.
constexpr SFLACCommentField kFields[] = {
    {'FLAl', "ALBUM", "Album"},
    {'FLAr', "ARTIST", "Artist"},
    {'FLCo', "COMMENT", "Comment"},
    {'FLCO', "COMPOSER", "Composer"},
    {'FLCN', "CONDUCTOR", "Conductor"},
    {'FLCn', "CONTACT", "Contact"},
    {'FLCp', "COPYRIGHT", "Copyright"},
    {'FLDa', "DATE", "Date"},
    {'FLDe', "DESCRIPTION", "Description"},
    {'FLEn', "ENCODER", "Encoder"},
    {'FLGe', "GENRE", "Genre"},
    {'FLIS', "ISRC", "ISRC"},
    {'FLLi', "LICENSE", "License"},
    {'FLLo', "LOCATION", "Location"},
    {'FLOr', "ORGANIZATION", "Organization"},
    {'FLPe', "PERFORMER", "Performer"},
    {'FLTi', "TITLE", "Title"},
    {'FLTr', "TRACKNUMBER", "Track Number"},
    {'FLVe', "VERSION", "Version"},
    {'FLYe', "YEAR", "Year"},
};

} // namespace

std::span<const SFLACCommentField> getFLACCommentFields()
{
    // The span views a table that lasts as long as the program, so callers may keep it.
    return kFields;
}

// Both names are worked out from the ID here, the short one first, then the one with the family's
// name.
CFLACStringMetadataItem::CFLACStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getFLACCommentMetadataItemName(itemID, false),
                          getFLACCommentMetadataItemName(itemID, true), kFlagDisplayable | kFlagEditable)
{
}

CFLACStringMetadataItem::~CFLACStringMetadataItem() = default;

CString getFLACCommentMetadataFamilyName()
{
    return CString("FLAC Comment");
}

CString getFLACCommentMetadataItemName(UInt32 itemID, bool qualified)
{
    return getCommentFieldItemName(kFields, itemID, getFLACCommentMetadataFamilyName(), qualified);
}

void storeFLACComment(const char* entry, UInt32 length, CMetadataValueStorage& storage,
                      std::vector<UInt32>& storedItems)
{
    // The caller must pass the same storedItems for every entry of a block, or a repeated field is
    // not known as one.
    storeCommentField(kFields, entry, length, "FLAC Audio Codec", storage, storedItems);
}

void registerFLACCommentFamily()
{
    registerCommentFieldFamily<CFLACStringMetadataItem>(kFLACCommentFamilyID,
                                                        getFLACCommentMetadataFamilyName(), kFields);
}
