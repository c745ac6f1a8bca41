/*
 * Searches a family's field table both ways: from an item ID to its display name, and from the
 * name in a stream's comment to the item whose string is set. The table and the list of items
 * already stored come in with each call, so nothing is kept here between calls.
 */
#include "media/vorbis/CommentFieldFamily.h"

#include "library/CMetadataValueStorage.h"
#include "toolbox/CLogFile.h"

#include <algorithm>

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
                       const char* logPrefix, CMetadataValueStorage& storage,
                       std::vector<UInt32>& storedItems)
{
    // Text that is not UTF-8 becomes the converter's message, which holds no "=" and is skipped below.
    CString text(comment, length, CString::kEncodingUTF8);
    CString::Range equals = text.find(CString("="));
    if (equals.mLength == 0)
        return;
    // Upper-casing lets the exact comparison below match the table, whose names have to be upper
    // case for that.
    CString name = text.getSubString(0, equals.mStart).uppercased();
    CString value = text.getSubString(equals.mStart + 1);
    if (value.isEmpty())
        return;

    for (const SCommentField& field : fields)
        if (name == CString(field.mFieldName)) {
            // An item's first comment in the stream replaces what the storage held for it; later
            // ones are appended. "ARTIST=A" then "artist=B" stores "A", then "A; B".
            if (std::find(storedItems.begin(), storedItems.end(), field.mItemID) == storedItems.end())
                storedItems.push_back(field.mItemID);
            else if (CString earlier = storage.getString(field.mItemID); !earlier.isEmpty())
                value = earlier + CString("; ") + value;
            storage.setString(field.mItemID, value);
            return;
        }
    logMessage(CString(logPrefix) + CString(" - Unknown metadata: \"") + name + CString("\": \"") + value +
               CString("\""));
}
