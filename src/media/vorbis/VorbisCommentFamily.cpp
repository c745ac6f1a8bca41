/*
 * Hands the Vorbis field table and family name to the shared comment-field code, which does the
 * lookups, the storing and the registration. Since one table serves all three, a row added to it
 * is registered, named and recognised in comments together.
 */
#include "media/vorbis/VorbisCommentFamily.h"

namespace {

// Item IDs and field names each have to be unique, because a lookup stops at the first row that
// matches.
constexpr SVorbisCommentField kFields[] = {
    {'VoAl', "ALBUM", "Album"},
    {'VoAr', "ARTIST", "Artist"},
    {'VoCo', "COMMENT", "Comment"},
    {'VoCn', "CONTACT", "Contact"},
    {'VoCp', "COPYRIGHT", "Copyright"},
    {'VoDa', "DATE", "Date"},
    {'VoDe', "DESCRIPTION", "Description"},
    {'VoEn', "ENCODER", "Encoder"},
    {'VoGe', "GENRE", "Genre"},
    {'VoIS', "ISRC", "ISRC"},
    {'VoLi', "LICENSE", "License"},
    {'VoLo', "LOCATION", "Location"},
    {'VoOr', "ORGANIZATION", "Organization"},
    {'VoPe', "PERFORMER", "Performer"},
    {'VoTi', "TITLE", "Title"},
    {'VoTr', "TRACKNUMBER", "Track Number"},
    {'VoVe', "VERSION", "Version"},
};

} // namespace

std::span<const SVorbisCommentField> getVorbisCommentFields()
{
    // The span refers to the constant table itself, so it stays valid for as long as the program
    // runs.
    return kFields;
}

// Both names come from the table by ID, so an ID without a row makes an item with empty names.
CVorbisCommentStringMetadataItem::CVorbisCommentStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getVorbisCommentMetadataItemName(itemID, false),
                          getVorbisCommentMetadataItemName(itemID, true), kFlagDisplayable | kFlagEditable)
{
}

CVorbisCommentStringMetadataItem::~CVorbisCommentStringMetadataItem() = default;

CString getVorbisCommentMetadataFamilyName()
{
    return CString("Vorbis Comment");
}

CString getVorbisCommentMetadataItemName(UInt32 itemID, bool qualified)
{
    return getCommentFieldItemName(kFields, itemID, getVorbisCommentMetadataFamilyName(), qualified);
}

void storeVorbisComment(const char* comment, UInt32 length, CMetadataValueStorage& storage,
                        std::vector<UInt32>& storedItems)
{
    storeCommentField(kFields, comment, length, "Vorbis Audio Codec", storage, storedItems);
}

void registerVorbisCommentFamily()
{
    // Each row's ID is passed to the item's constructor, which finds its names in the same table.
    registerCommentFieldFamily<CVorbisCommentStringMetadataItem>(
        kVorbisCommentFamilyID, getVorbisCommentMetadataFamilyName(), kFields);
}
