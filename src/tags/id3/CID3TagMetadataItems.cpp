/*
 * Moves ID3 frame records between metadata values and the record types an editor works with. The
 * picture, comment, user-defined text and user-defined URL parts run alike: a getter parses one
 * provider's stored value into a new record, a common getter folds several providers' records into
 * one, a setter turns a record back into a frame body for several storages, and a remover drops
 * the value. The folding, storing and removing loops are mostly shared helpers; the picture has
 * its own reading and storing code because it can be held under three different IDs.
 */
#include "tags/id3/CID3TagMetadataItems.h"

#include "library/CMetadataValueStorage.h"

namespace {

// A field of the common record: kept while every provider agrees, else the placeholder.
void sMergeField(CString& held, const CString& other, const CString& placeholder)
{
    // A replaced field can't come back. With the values "Live", "Demo", "Live" and the placeholder
    // "Mixed", the second value turns the field into "Mixed", and the third differs from "Mixed"
    // and sets it again.
    if (!(held == other))
        held = placeholder;
}

// The record of each provider in turn, the first taken whole and each later one merged into it.
template <typename TRecord, typename TGet, typename TMerge>
TRecord* sGetCommonRecord(const TPtrArray<const CMetadataValueProvider*>& providers, TGet get, TMerge merge)
{
    // The get function must return a record of its own, never null: it is dereferenced unchecked
    // and destroyed here. The merge function changes only its first argument.
    TRecord* common = nullptr;
    TRecord::createEmpty(common);
    for (UInt32 index = 0; index < providers.getCount(); index++) {
        TRecord* record = get(*providers[index]);
        // The first record replaces the empty one instead of being merged into it. Merged, each
        // field it fills would differ from the empty record's and turn into the placeholder, even
        // with a single provider.
        if (index == 0)
            common->assign(*record);
        else
            merge(*common, *record);
        // Each provider's record lives for one pass only, so assign and merge have to copy what
        // they keep. Only the common record leaves the function, for the caller to destroy.
        TRecord::destroy(record);
    }
    return common;
}

// A missing value gives an empty record rather than null, so callers and the merge need no special
// case for it.
template <typename TRecord> TRecord* sParseStoredBody(const CMetadataValueProvider& provider, UInt32 itemID)
{
    TRecord* record = nullptr;
    if (provider.hasValue(itemID))
        TRecord::createFromFrameData(record, provider.getData(itemID));
    else
        TRecord::createEmpty(record);
    return record;
}

// One body, built once, shared by every storage.
void sSetBody(UInt32 itemID, const CData& body, const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (UInt32 index = 0; index < storages.getCount(); index++)
        storages[index]->setData(itemID, body);
}

void sRemove(UInt32 itemID, const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (UInt32 index = 0; index < storages.getCount(); index++)
        storages[index]->removeValue(itemID);
}

} // namespace

// MARK: Attached picture

SID3TagAttachedPicture* CID3TagAttachedPictureMetadataItem::getPicture(const CMetadataValueProvider& provider)
{
    SID3TagAttachedPicture* picture = nullptr;
    // The order decides which picture counts when a provider holds several forms: 'APIC' hides
    // 'API2', which hides 'APIs'. The layout version passed along has to match the form, as the
    // two stored bodies are laid out differently.
    if (provider.hasValue('APIC'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('APIC'),
                                                    kID3TagVersionIndexID3v23);
    else if (provider.hasValue('API2'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('API2'),
                                                    kID3TagVersionIndexID3v22);
    else if (provider.hasValue('APIs')) {
        static const CString sVersionKey("id3TagVersion");
        static const CString sStartKey("start");
        static const CString sCountKey("count");
        CDictionaryX reference = provider.getDictionary('APIs');
        // The body in the file keeps the layout of the tag it lies in, so the version comes from
        // the reference; without that entry it is read as ID3v2.3.
        UInt8 versionIndex = reference.getUInt8(sVersionKey, kID3TagVersionIndexID3v23);
        CData body = provider.getFileData(reference.getUInt64(sStartKey), reference.getUInt32(sCountKey));
        SID3TagAttachedPicture::createFromFrameData(picture, body, versionIndex);
    } else
        SID3TagAttachedPicture::createEmpty(picture);
    return picture;
}

SID3TagAttachedPicture* CID3TagAttachedPictureMetadataItem::getCommonPicture(
    const TPtrArray<const CMetadataValueProvider*>& providers, const CImageX& noValueImage,
    const CImageX& multipleValuesImage, const CString& multipleValuesDescription)
{
    SID3TagAttachedPicture* common = sGetCommonRecord<SID3TagAttachedPicture>(
        providers, [](const CMetadataValueProvider& provider) { return getPicture(provider); },
        [&](SID3TagAttachedPicture& held, const SID3TagAttachedPicture& other) {
            // A provider without a picture takes part too: beside one that has a picture, its
            // image type differs and the multiple-values image results.
            if ((held.mImageType != other.mImageType) || !(held.mImageData == other.mImageData)) {
                // Type and data change together, since the type tells how the data is to be read.
                held.mImageType = multipleValuesImage.getImageType();
                held.mImageData = multipleValuesImage.getData();
            }
            // Merged apart from the image, so equal images with different descriptions keep the
            // image and lose only the description.
            sMergeField(held.mDescription, other.mDescription, multipleValuesDescription);
        });
    // Tested after the merge, so it holds when no provider had an image, not when just some lacked
    // one. Any description merged so far is dropped with the record.
    if (common->mImageType == 0) {
        // The old record goes first because create puts a new one into the same pointer.
        SID3TagAttachedPicture::destroy(common);
        SID3TagAttachedPicture::create(common, noValueImage.getImageType(), noValueImage.getData(), 0,
                                       CString());
    }
    return common;
}

void CID3TagAttachedPictureMetadataItem::setPicture(const SID3TagAttachedPicture& picture,
                                                    const TPtrArray<CMetadataValueStorage*>& storages)
{
    if (storages.getCount() == 0)
        return;
    CData body = SID3TagAttachedPicture::getFrameData(picture, kID3TagVersionIndexID3v23);
    for (UInt32 index = 0; index < storages.getCount(); index++) {
        CMetadataValueStorage* storage = storages[index];
        // With 'APIC' set, getPicture would pass over an old 'API2' or 'APIs', but the old picture
        // would reappear as soon as 'APIC' alone was removed.
        storage->removeValue('API2');
        storage->setData('APIC', body);
        storage->removeValue('APIs');
    }
}

void CID3TagAttachedPictureMetadataItem::removePictures(const TPtrArray<CMetadataValueStorage*>& storages)
{
    // All three forms have to go: with 'APIC' alone removed, getPicture would fall back to 'API2'
    // or 'APIs'.
    sRemove('API2', storages);
    sRemove('APIC', storages);
    sRemove('APIs', storages);
}

// MARK: Comments

SID3TagComments* CID3TagCommentsMetadataItem::getComments(const CMetadataValueProvider& provider)
{
    return sParseStoredBody<SID3TagComments>(provider, 'COMM');
}

SID3TagComments*
CID3TagCommentsMetadataItem::getCommonComments(const TPtrArray<const CMetadataValueProvider*>& providers,
                                               const CString& placeholder)
{
    return sGetCommonRecord<SID3TagComments>(
        providers, getComments, [&](SID3TagComments& held, const SID3TagComments& other) {
            // Description and text are merged separately, so comments that share a description but
            // not a text still show the description.
            sMergeField(held.mDescription, other.mDescription, placeholder);
            sMergeField(held.mText, other.mText, placeholder);
        });
}

void CID3TagCommentsMetadataItem::setComments(const SID3TagComments& comments,
                                              const TPtrArray<CMetadataValueStorage*>& storages)
{
    // The test spares building a frame body that no storage would take.
    if (storages.getCount() > 0)
        sSetBody('COMM', SID3TagComments::getFrameData(comments), storages);
}

void CID3TagCommentsMetadataItem::removeComments(const TPtrArray<CMetadataValueStorage*>& storages)
{
    sRemove('COMM', storages);
}

// MARK: User-defined text

SID3TagUserDefinedText*
CID3TagUserDefinedTextMetadataItem::getUserDefinedText(const CMetadataValueProvider& provider)
{
    return sParseStoredBody<SID3TagUserDefinedText>(provider, 'TXXX');
}

SID3TagUserDefinedText*
CID3TagUserDefinedTextMetadataItem::getCommonText(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                  const CString& placeholder)
{
    return sGetCommonRecord<SID3TagUserDefinedText>(
        providers, getUserDefinedText,
        [&](SID3TagUserDefinedText& held, const SID3TagUserDefinedText& other) {
            sMergeField(held.mDescription, other.mDescription, placeholder);
            sMergeField(held.mText, other.mText, placeholder);
        });
}

// The record is stored as given. A placeholder left in it by getCommonText would be written like
// any other text, so callers replace it first.
void CID3TagUserDefinedTextMetadataItem::setText(const SID3TagUserDefinedText& text,
                                                 const TPtrArray<CMetadataValueStorage*>& storages)
{
    if (storages.getCount() > 0)
        sSetBody('TXXX', SID3TagUserDefinedText::getFrameData(text), storages);
}

void CID3TagUserDefinedTextMetadataItem::removeText(const TPtrArray<CMetadataValueStorage*>& storages)
{
    sRemove('TXXX', storages);
}

// MARK: User-defined URL

SID3TagUserDefinedURL*
CID3TagUserDefinedURLMetadataItem::getUserDefinedURL(const CMetadataValueProvider& provider)
{
    return sParseStoredBody<SID3TagUserDefinedURL>(provider, 'WXXX');
}

SID3TagUserDefinedURL*
CID3TagUserDefinedURLMetadataItem::getCommonURL(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                const CString& placeholder)
{
    return sGetCommonRecord<SID3TagUserDefinedURL>(
        providers, getUserDefinedURL, [&](SID3TagUserDefinedURL& held, const SID3TagUserDefinedURL& other) {
            // As with the other records, one field can become the placeholder while the other
            // keeps the common value.
            sMergeField(held.mDescription, other.mDescription, placeholder);
            sMergeField(held.mURL, other.mURL, placeholder);
        });
}

void CID3TagUserDefinedURLMetadataItem::setURL(const SID3TagUserDefinedURL& url,
                                               const TPtrArray<CMetadataValueStorage*>& storages)
{
    if (storages.getCount() > 0)
        sSetBody('WXXX', SID3TagUserDefinedURL::getFrameData(url), storages);
}

void CID3TagUserDefinedURLMetadataItem::removeURL(const TPtrArray<CMetadataValueStorage*>& storages)
{
    sRemove('WXXX', storages);
}
