#include "media/flac/FLACCommentFamily.h"

#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"
#include "toolbox/CLogFile.h"

namespace {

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

const SFLACCommentField* sFindField(UInt32 itemID)
{
    for (const SFLACCommentField& field : kFields)
        if (field.mItemID == itemID)
            return &field;
    return nullptr;
}

} // namespace

std::span<const SFLACCommentField> getFLACCommentFields()
{
    return kFields;
}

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
    const SFLACCommentField* field = sFindField(itemID);
    if (field == nullptr)
        return CString();
    CString name(field->mShortName);
    return qualified ? name + CString(" (") + getFLACCommentMetadataFamilyName() + CString(")") : name;
}

void storeFLACComment(const char* entry, UInt32 length, CMetadataValueStorage& storage)
{
    // Text that is not UTF-8 becomes the converter's message, which holds no "=" and is skipped below.
    CString text(entry, length, CString::kEncodingUTF8);
    CString::Range equals = text.find(CString("="));
    if (equals.mLength == 0)
        return;
    CString name = text.getSubString(0, equals.mStart).uppercased();
    CString value = text.getSubString(equals.mStart + 1);
    if (value.isEmpty())
        return;

    for (const SFLACCommentField& field : kFields)
        if (name == CString(field.mFieldName)) {
            storage.setString(field.mItemID, value);
            return;
        }
    logMessage(CString("FLAC Audio Codec - Unknown metadata: \"") + name + CString("\": \"") + value +
               CString("\""));
}

void registerFLACCommentFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kFLACCommentFamilyID, getFLACCommentMetadataFamilyName(), 1);
    for (const SFLACCommentField& field : kFields)
        registry.registerMetadataItem(kFLACCommentFamilyID, CFLACStringMetadataItem(field.mItemID));
}
