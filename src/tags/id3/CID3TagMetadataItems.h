// The metadata items of the ID3 family, and the operations that read a frame record from a value provider,
// find the record common to several providers, and store a record into (or remove it from) several
// storages.
//
// The comment, user-defined text and user-defined URL are stored as frame bodies in ID3v2.3 layout under
// 'COMM', 'TXXX' and 'WXXX'. The attached picture is stored in one of three forms:
// - 'APIC': a picture frame body in ID3v2.3 layout (what every setter writes);
// - 'API2': a picture frame body in ID3v2.2 layout (read, never written, removed by every setter);
// - 'APIs': a picture reference dictionary naming the frame body's place in the provider's file
//   ("id3TagVersion", "start", "count", with "imageType", "attachedPictureType" and "description").
//
// Every record these operations make is new and owned by the caller, who frees it with its destroy. A
// setter builds one body and stores it in every storage of the array; an empty array does nothing.
#pragma once

#include "library/CMetadataItem.h"
#include "tags/id3/ID3TagFrameRecords.h"

class CMetadataValueProvider;

class CID3TagAttachedPictureMetadataItem : public CMetadataItem
{
public:
    // From 'APIC', else 'API2', else the frame body that 'APIs' points at, read through the provider's
    // getFileData; the empty record when the provider has none of them.
    static SID3TagAttachedPicture* getPicture(const CMetadataValueProvider& provider);
    // The first provider's picture where every later one has the same image (else the multiple-values
    // image) and the same description (else the multiple-values description), with the first provider's
    // picture type. When no image is held at the end, the no-value image with picture type 0 and no
    // description.
    static SID3TagAttachedPicture* getCommonPicture(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                    const CImageX& noValueImage,
                                                    const CImageX& multipleValuesImage,
                                                    const CString& multipleValuesDescription);
    // Stores the record as 'APIC' and drops the other two forms, so that no older form is read instead.
    static void setPicture(const SID3TagAttachedPicture& picture,
                           const TPtrArray<CMetadataValueStorage*>& storages);
    static void removePictures(const TPtrArray<CMetadataValueStorage*>& storages);
};

// The common record operations of the comment, user-defined text and user-defined URL share one rule:
// the first provider's record whole, and each text field that a later provider holds differently becomes
// the placeholder (it stays so unless a later value equals the placeholder). The comment's language is
// never compared and stays the first provider's. No providers give the empty record.

class CID3TagCommentsMetadataItem : public CMetadataItem
{
public:
    // The parsed 'COMM' value, or the empty record {"eng", empty, empty}.
    static SID3TagComments* getComments(const CMetadataValueProvider& provider);
    static SID3TagComments* getCommonComments(const TPtrArray<const CMetadataValueProvider*>& providers,
                                              const CString& placeholder);
    static void setComments(const SID3TagComments& comments,
                            const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeComments(const TPtrArray<CMetadataValueStorage*>& storages);
};

class CID3TagUserDefinedTextMetadataItem : public CMetadataItem
{
public:
    static SID3TagUserDefinedText* getUserDefinedText(const CMetadataValueProvider& provider);
    static SID3TagUserDefinedText* getCommonText(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                 const CString& placeholder);
    static void setText(const SID3TagUserDefinedText& text,
                        const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeText(const TPtrArray<CMetadataValueStorage*>& storages);
};

class CID3TagUserDefinedURLMetadataItem : public CMetadataItem
{
public:
    static SID3TagUserDefinedURL* getUserDefinedURL(const CMetadataValueProvider& provider);
    static SID3TagUserDefinedURL* getCommonURL(const TPtrArray<const CMetadataValueProvider*>& providers,
                                               const CString& placeholder);
    static void setURL(const SID3TagUserDefinedURL& url, const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeURL(const TPtrArray<CMetadataValueStorage*>& storages);
};
