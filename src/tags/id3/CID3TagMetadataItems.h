// The metadata items of the ID3 family 'ID3 ': one item per ID3v2.3 frame identifier, the display texts
// of their values, and the operations that read a frame record from a value provider, find the record
// common to several providers, and store a record into (or remove it from) several storages.
//
// Values are stored as the tag reader leaves them: text frames as strings, a fixed set of numeric frames
// as integers, the other frames as raw frame bodies. The comment, user-defined text and user-defined URL
// are stored as frame bodies in ID3v2.3 layout under 'COMM', 'TXXX' and 'WXXX'. The attached picture is
// stored in one of three forms:
// - 'APIC': a picture frame body in ID3v2.3 layout (what every setter writes);
// - 'API2': a picture frame body in ID3v2.2 layout (read, never written, removed by every setter);
// - 'APIs': a picture reference dictionary naming the frame body's place in the provider's file
//   ("id3TagVersion", "start", "count", with "imageType", "attachedPictureType" and "description").
//
// Every record these operations make is new and owned by the caller, who frees it with its destroy. A
// setter builds one body and stores it in every storage of the array; an empty array does nothing.
#pragma once

#include "library/CMetadataItem.h"
#include "library/CNumericMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

class CMetadataValueProvider;

inline constexpr UInt32 kID3TagFamilyID = 'ID3 ';

// "ID3 Tag".
CString getID3TagMetadataFamilyName();
// The frame's display name ("Content Type"), qualified "Content Type (ID3 Tag)"; empty in both forms for
// an ID outside the family's 76 frames.
CString getID3TagMetadataItemName(UInt32 itemID, bool qualified);

// Registers the family (category 1) and its 76 items in the shared metadata registry. Called once from the
// media start-up list, before the registry's equivalences are set up.
void registerID3TagFamily();

// A text frame (and the URL frames). A clone is a plain string item.
class CID3TagStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CID3TagStringMetadataItem(UInt32 itemID);
protected:
    bool showsStoredText() const override { return true; }
};

// A numeric frame stored as SInt32 ('TBPM', 'TLEN', …). A clone is a plain integer item.
class CID3TagSInt32MetadataItem : public TIntegerMetadataItem<SInt32>
{
public:
    explicit CID3TagSInt32MetadataItem(UInt32 itemID);
};

// 'TYER', stored as UInt32. A clone is a plain integer item.
class CID3TagUInt32MetadataItem : public TIntegerMetadataItem<UInt32>
{
public:
    explicit CID3TagUInt32MetadataItem(UInt32 itemID);
};

// A frame kept as its raw body: neither shown nor edited, copied byte for byte.
class CID3TagDataMetadataItem : public CDataMetadataItem
{
public:
    explicit CID3TagDataMetadataItem(UInt32 itemID);

    UInt32 getDataTypeID() const override { return 'ID3D'; }
    CMetadataItem* clone() const override;
};

// 'APIC': shown as a text naming the picture, edited through its own sheet.
class CID3TagAttachedPictureMetadataItem : public CMetadataItem
{
public:
    CID3TagAttachedPictureMetadataItem();

    UInt32 getDataTypeID() const override { return 'ID3P'; }
    CMetadataItem* clone() const override;
    // Any of the three forms.
    bool hasValue(const CMetadataValueProvider& provider) const override;
    // Reads the source's picture (a reference reads the source's file) and stores it as 'APIC'.
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override;
    // A reference is shown from what it records, without reading the file.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;

    // The 21 picture-type names, indexed by the picture type byte; built once, never freed or changed.
    static const TPtrArray<CString*>& getPictureTypeNames();
    // "<description> (JPEG - <picture type name>): View/Edit by clicking icon"; a type past the names
    // shows "Other"; a record without an image type gives the empty string.
    static CString getPictureAsString(const SID3TagAttachedPicture& picture);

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

// 'COMM': shown and typed as its text; a typed text becomes {"eng", empty description, text}, without the
// editor's placeholders.
class CID3TagCommentsMetadataItem : public CDataMetadataItem
{
public:
    CID3TagCommentsMetadataItem();
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'ID3C'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;

    // "<description>: <text>", without the description's part when it is empty; for editing, the
    // placeholders "<DESCRIPTION>: " and "<TEXT>" stand for what is empty. The language is not shown.
    static CString getCommentsAsString(const SID3TagComments& comments, bool forEditing);
    // The comment's text from what was typed into an editor filled with the text for editing: the
    // placeholders the editor showed for an empty description or text are not part of it.
    static CString getTextFromEditedString(const CString& edited);

    // The parsed 'COMM' value, or the empty record {"eng", empty, empty}.
    static SID3TagComments* getComments(const CMetadataValueProvider& provider);
    static SID3TagComments* getCommonComments(const TPtrArray<const CMetadataValueProvider*>& providers,
                                              const CString& placeholder);
    static void setComments(const SID3TagComments& comments,
                            const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeComments(const TPtrArray<CMetadataValueStorage*>& storages);
};

// 'TXXX': shown like a comment, edited through its own sheet.
class CID3TagUserDefinedTextMetadataItem : public CDataMetadataItem
{
public:
    CID3TagUserDefinedTextMetadataItem();

    UInt32 getDataTypeID() const override { return 'ID3T'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;

    static CString getTextAsString(const SID3TagUserDefinedText& text, bool forEditing);

    static SID3TagUserDefinedText* getUserDefinedText(const CMetadataValueProvider& provider);
    static SID3TagUserDefinedText* getCommonText(const TPtrArray<const CMetadataValueProvider*>& providers,
                                                 const CString& placeholder);
    static void setText(const SID3TagUserDefinedText& text,
                        const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeText(const TPtrArray<CMetadataValueStorage*>& storages);
};

// 'WXXX': shown like a comment, edited through its own sheet.
class CID3TagUserDefinedURLMetadataItem : public CDataMetadataItem
{
public:
    CID3TagUserDefinedURLMetadataItem();

    UInt32 getDataTypeID() const override { return 'ID3U'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;

    static CString getURLAsString(const SID3TagUserDefinedURL& url, bool forEditing);

    static SID3TagUserDefinedURL* getUserDefinedURL(const CMetadataValueProvider& provider);
    static SID3TagUserDefinedURL* getCommonURL(const TPtrArray<const CMetadataValueProvider*>& providers,
                                               const CString& placeholder);
    static void setURL(const SID3TagUserDefinedURL& url, const TPtrArray<CMetadataValueStorage*>& storages);
    static void removeURL(const TPtrArray<CMetadataValueStorage*>& storages);
};

// 'TCOP': shown after "Copyright (c) " (not when editing); the prefix is taken out of a typed text.
class CID3TagCopyrightMessageMetadataItem : public CStringMetadataItem
{
public:
    CID3TagCopyrightMessageMetadataItem();
    using CMetadataItem::setValueFromString;

    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};

// 'TCON': genre references such as "(17)" are shown as genre names; a typed name is stored as its
// reference, "(255)" when it names no genre.
class CID3TagContentTypeMetadataItem : public CStringMetadataItem
{
public:
    CID3TagContentTypeMetadataItem();
    using CMetadataItem::setValueFromString;

    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

    // "((" shows as "(", every reference (0) to (125) as its genre name, (255) as "Unknown", (RX) as
    // "Remix" and (CR) as "Cover", a blank after every ")", and the result trimmed.
    static CString getDisplayTextFromTagText(const CString& tagText);
    // "Remix" → "(RX)", "Cover" → "(CR)", a genre name → its reference, anything else "(255)".
    static CString getTagTextFromDisplayText(const CString& displayText);
    // The number 0 to 125 of the genre named exactly so, or 255.
    static UInt8 getGenreNumberFromName(const CString& name);
};

// 'TMED': media-type codes such as "(CD/DD)" are shown as their texts; typed texts become codes.
class CID3TagMediaTypeMetadataItem : public CStringMetadataItem
{
public:
    CID3TagMediaTypeMetadataItem();
    using CMetadataItem::setValueFromString;

    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

    // Every code of the table replaced by its text, then every "((" by "(".
    static CString getDisplayTextFromTagText(const CString& tagText);
    // Every "(" doubled, then the table's texts replaced by their codes, earlier rows first.
    static CString getTagTextFromDisplayText(const CString& displayText);
};
