#include "media/vorbis/VorbisCommentFamily.h"

#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"
#include "toolbox/CLogFile.h"

namespace {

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

const SVorbisCommentField* sFindField(UInt32 itemID)
{
    for (const SVorbisCommentField& field : kFields)
        if (field.mItemID == itemID)
            return &field;
    return nullptr;
}

} // namespace

std::span<const SVorbisCommentField> getVorbisCommentFields()
{
    return kFields;
}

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
    const SVorbisCommentField* field = sFindField(itemID);
    if (field == nullptr)
        return CString();
    CString name(field->mShortName);
    return qualified ? name + CString(" (") + getVorbisCommentMetadataFamilyName() + CString(")") : name;
}

void storeVorbisComment(const char* comment, UInt32 length, CMetadataValueStorage& storage)
{
    // Text that is not UTF-8 becomes the converter's message, which holds no "=" and is skipped below.
    CString text(comment, length, CString::kEncodingUTF8);
    CString::Range equals = text.find(CString("="));
    if (equals.mLength == 0)
        return;
    CString name = text.getSubString(0, equals.mStart).uppercased();
    CString value = text.getSubString(equals.mStart + 1);
    if (value.isEmpty())
        return;

    for (const SVorbisCommentField& field : kFields)
        if (name == CString(field.mFieldName)) {
            storage.setString(field.mItemID, value);
            return;
        }
    logMessage(CString("Vorbis Audio Codec - Unknown metadata: \"") + name + CString("\": \"") + value +
               CString("\""));
}

void registerVorbisCommentFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kVorbisCommentFamilyID, getVorbisCommentMetadataFamilyName(), 1);
    for (const SVorbisCommentField& field : kFields)
        registry.registerMetadataItem(kVorbisCommentFamilyID,
                                      CVorbisCommentStringMetadataItem(field.mItemID));
}
