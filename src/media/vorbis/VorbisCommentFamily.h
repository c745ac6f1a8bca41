// The metadata family 'Vorb' ("Vorbis Comment"): the comment fields of an Ogg Vorbis stream that the
// program shows and edits, each a string item named by its field ("ALBUM" carries 'VoAl', "Album (Vorbis
// Comment)"). The Vorbis codec reads the fields into a file's media info and writes them from the write's
// metadata.
#pragma once

#include "library/CMetadataItem.h"
#include "media/vorbis/CommentFieldFamily.h"

#include <span>

class CMetadataValueStorage;

inline constexpr UInt32 kVorbisCommentFamilyID = 'Vorb';
// The encoder field, always written with the application's name and version.
inline constexpr UInt32 kVorbisCommentEncoderItemID = 'VoEn';

// One field of the family, in registration order.
using SVorbisCommentField = SCommentField;

// The 17 fields in registration order.
std::span<const SVorbisCommentField> getVorbisCommentFields();

// A string item of the family; a clone is a plain string item.
class CVorbisCommentStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CVorbisCommentStringMetadataItem(UInt32 itemID);
    ~CVorbisCommentStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// "Vorbis Comment".
CString getVorbisCommentMetadataFamilyName();
// "Album", qualified "Album (Vorbis Comment)"; empty for an ID outside the family.
CString getVorbisCommentMetadataItemName(UInt32 itemID, bool qualified);

// Stores one comment ("NAME=value", UTF-8, length bytes) in the storage. The name is everything before the
// first "=" (values such as URLs or equations hold more), compared without regard to case. A comment
// without "=", with an empty value or that is not UTF-8 is skipped; an unknown name is logged with its
// value. A field that comes again adds its value after "; " (storedItems, empty before a stream's first
// comment, lists the items stored so far).
void storeVorbisComment(const char* comment, UInt32 length, CMetadataValueStorage& storage,
                        std::vector<UInt32>& storedItems);

// Registers the family (category 1) and its items in the shared metadata registry.
void registerVorbisCommentFamily();
