// What the comment-field metadata families share (Vorbis streams and FLAC streams both carry "NAME=value"
// comments): a table of fields, each a string item of the family, looked up by item ID for its names and
// by field name when a comment is stored. Each family keeps its own table, IDs and texts.
#pragma once

#include "library/CMetadataItem.h"
#include "library/CMetadataRegistry.h"

#include <span>
#include <vector>

class CMetadataValueStorage;

// One field of a family, in registration order.
struct SCommentField
{
    UInt32 mItemID;
    // Upper case, as written.
    const char* mFieldName;
    const char* mShortName;
};

// The field's short name ("Album"), qualified with the family's name ("Album (Vorbis Comment)"); empty
// for an ID outside the table.
CString getCommentFieldItemName(std::span<const SCommentField> fields, UInt32 itemID,
                                const CString& familyName, bool qualified);

// Stores one comment ("NAME=value", UTF-8, length bytes) under the field it names. The name is everything
// before the first "=", compared without regard to case. A comment without "=", with an empty value or
// that is not UTF-8 is skipped; an unknown name is logged with its value, the line starting with
// logPrefix. storedItems lists the items the stream's comments gave so far: a field that comes again adds
// its value to the item's, after "; ", so that writing the tags again loses none of them.
void storeCommentField(std::span<const SCommentField> fields, const char* comment, UInt32 length,
                       const char* logPrefix, CMetadataValueStorage& storage,
                       std::vector<UInt32>& storedItems);

// Registers the family (category 1) and one TItem(itemID) for each field in the shared metadata registry.
template <class TItem>
void registerCommentFieldFamily(UInt32 familyID, const CString& familyName,
                                std::span<const SCommentField> fields)
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(familyID, familyName, 1);
    for (const SCommentField& field : fields)
        registry.registerMetadataItem(familyID, TItem(field.mItemID));
}
