// The metadata family 'FLAC' ("FLAC Comment"): the Vorbis-comment fields of a FLAC stream that the program
// shows and edits, each a string item named by its field ("ALBUM" carries 'FLAl', "Album (FLAC Comment)").
// The FLAC codec reads the fields into a file's media info and writes them from the write's metadata.
#pragma once

#include "library/CMetadataItem.h"
#include "media/vorbis/CommentFieldFamily.h"

#include <span>

class CMetadataValueStorage;

inline constexpr UInt32 kFLACCommentFamilyID = 'FLAC';
// The encoder field, always written with the application's name and version.
inline constexpr UInt32 kFLACCommentEncoderItemID = 'FLEn';

// One field of the family, in registration order.
using SFLACCommentField = SCommentField;

// The 20 fields in registration order.
std::span<const SFLACCommentField> getFLACCommentFields();

// A string item of the family; a clone is a plain string item.
class CFLACStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CFLACStringMetadataItem(UInt32 itemID);
    ~CFLACStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// "FLAC Comment".
CString getFLACCommentMetadataFamilyName();
// "Album", qualified "Album (FLAC Comment)"; empty for an ID outside the family.
CString getFLACCommentMetadataItemName(UInt32 itemID, bool qualified);

// Stores one comment entry ("NAME=value", UTF-8, length bytes, ending early at a zero byte) in the
// storage. The name is everything before the first "=" (values such as URLs hold more), compared without
// regard to case. An entry without "=" or with an empty value is skipped silently; an unknown name is
// logged with its value. A field that comes again adds its value after "; " (storedItems, empty before
// the block's first entry, lists the items stored so far).
void storeFLACComment(const char* entry, UInt32 length, CMetadataValueStorage& storage,
                      std::vector<UInt32>& storedItems);

// Registers the family (category 1) and its items in the shared metadata registry.
void registerFLACCommentFamily();
