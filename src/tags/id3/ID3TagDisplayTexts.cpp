// How the picture, comment, user-defined text and URL and the copyright message are shown as text.
#include "tags/id3/CID3TagMetadataItems.h"

namespace {

const CString& sCopyrightPrefix()
{
    static const CString sPrefix("Copyright (c) ");
    return sPrefix;
}

// What an editor shows for an empty description or text.
const CString& sDescriptionPlaceholder()
{
    // Ends with the same ": " that follows a real description, so getTextFromEditedString can cut
    // off placeholder and separator in one step.
    static const CString sPlaceholder("<DESCRIPTION>: ");
    return sPlaceholder;
}

const CString& sTextPlaceholder()
{
    static const CString sPlaceholder("<TEXT>");
    return sPlaceholder;
}

// "<description>: <text>"; for an editor, placeholders stand for the empty parts.
CString sDescribedText(const CString& description, const CString& text, bool forEditing)
{
    // "Mood" and "Calm" give "Mood: Calm". With both empty, an editor gets "<DESCRIPTION>: <TEXT>"
    // and a plain display gets the empty text.
    CString result;
    if (!description.isEmpty())
        result = description + CString(": ");
    else if (forEditing)
        result = sDescriptionPlaceholder();
    if (!text.isEmpty())
        result += text;
    else if (forEditing)
        result += sTextPlaceholder();
    return result;
}

} // namespace

CString CID3TagAttachedPictureMetadataItem::getPictureAsString(const SID3TagAttachedPicture& picture)
{
    if (picture.mImageType == 0)
        return CString();
    CString result;
    if (!picture.mDescription.isEmpty())
        result = picture.mDescription + CString(" ");
    if (picture.mImageType == CImageX::kImageTypeJPEG)
        result += CString("(JPEG - ");
    else if (picture.mImageType == CImageX::kImageTypePNG)
        result += CString("(PNG - ");
    const TPtrArray<CString*>& names = getPictureTypeNames();
    // A picture type beyond the table takes the name at index 0, so the lookup stays in range as
    // long as the table has an entry.
    UInt32 index = (picture.mPictureType < names.getCount()) ? picture.mPictureType : 0;
    return result + *names[index] + CString("): View/Edit by clicking icon");
}

CString CID3TagCommentsMetadataItem::getCommentsAsString(const SID3TagComments& comments, bool forEditing)
{
    return sDescribedText(comments.mDescription, comments.mText, forEditing);
}

// Undoes the placeholders of sDescribedText: "<DESCRIPTION>: <TEXT>" loses its prefix, and the
// "<TEXT>" left over becomes the empty text. A real description is not split off, so "Mood: Calm"
// comes back whole.
CString CID3TagCommentsMetadataItem::getTextFromEditedString(const CString& edited)
{
    const CString& description = sDescriptionPlaceholder();
    CString text = edited.hasPrefix(description) ? edited.getSubString(description.getLength()) : edited;
    return (text == sTextPlaceholder()) ? CString() : text;
}

CString CID3TagUserDefinedTextMetadataItem::getTextAsString(const SID3TagUserDefinedText& text,
                                                            bool forEditing)
{
    return sDescribedText(text.mDescription, text.mText, forEditing);
}

CString CID3TagUserDefinedURLMetadataItem::getURLAsString(const SID3TagUserDefinedURL& url, bool forEditing)
{
    return sDescribedText(url.mDescription, url.mURL, forEditing);
}

CString CID3TagCopyrightMessageMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                              bool forEditing) const
{
    CString stored = provider.getString('TCOP');
    // An editor works on the bare stored text, and an empty message shows nothing instead of a
    // prefix standing alone.
    if (stored.isEmpty() || forEditing)
        return stored;
    return sCopyrightPrefix() + stored;
}

void CID3TagCopyrightMessageMetadataItem::setValueFromString(const CString& text,
                                                             CMetadataValueStorage& storage) const
{
    storage.setString('TCOP', text.replacingSubStrings(sCopyrightPrefix(), CString()));
}
