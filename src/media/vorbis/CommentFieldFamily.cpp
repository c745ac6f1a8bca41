#include "media/vorbis/CommentFieldFamily.h"

#include "library/CMetadataValueStorage.h"
#include "toolbox/CLogFile.h"

CString getCommentFieldItemName(std::span<const SCommentField> fields, UInt32 itemID,
                                const CString& familyName, bool qualified)
{
    for (const SCommentField& field : fields)
        if (field.mItemID == itemID) {
            CString name(field.mShortName);
            return qualified ? name + CString(" (") + familyName + CString(")") : name;
        }
    return CString();
}

void storeCommentField(std::span<const SCommentField> fields, const char* comment, UInt32 length,
                       const char* logPrefix, CMetadataValueStorage& storage)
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

    for (const SCommentField& field : fields)
        if (name == CString(field.mFieldName)) {
            storage.setString(field.mItemID, value);
            return;
        }
    logMessage(CString(logPrefix) + CString(" - Unknown metadata: \"") + name + CString("\": \"") + value +
               CString("\""));
}
