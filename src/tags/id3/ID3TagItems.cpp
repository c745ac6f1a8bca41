// The item classes of the ID3 family and its registration.
#include "tags/id3/CID3TagMetadataItems.h"

#include "library/CMetadataRegistry.h"

#include <iterator>

namespace {

constexpr UInt32 kShownAndEdited = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;
// Without kFlagEditable: the picture and the two user-defined items use this set, and none of them
// defines setValueFromString here. Comments can also be set from plain text and so use the set
// below.
constexpr UInt32 kShownWithOwnEditor = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagCustomEditor;
constexpr UInt32 kShownEditedWithOwnEditor = kShownAndEdited | CMetadataItem::kFlagCustomEditor;

CString sShortName(UInt32 itemID)
{
    return getID3TagMetadataItemName(itemID, false);
}

CString sFullName(UInt32 itemID)
{
    return getID3TagMetadataItemName(itemID, true);
}

// Wraps a single storage for setPicture and setComments, which take a list. The list holds the
// storage's address, so the storage must outlive it.
TPtrArray<CMetadataValueStorage*> sOneStorage(CMetadataValueStorage& storage)
{
    TPtrArray<CMetadataValueStorage*> storages;
    storages.add(&storage);
    return storages;
}

// Makes the sort key from the item's display text (forEditing is false), because the stored value
// of these items is a frame body or a reference whose bytes wouldn't sort in a readable order. The
// record is allocated with new and handed to the caller, and it is given the provider's address,
// not a copy.
SMetadataValueProviderInfo* sTextSortRecord(const CMetadataItem& item, const CMetadataValueProvider& provider)
{
    return new TMetadataValueProviderInfo<CString>(&provider, item.getValueAsString(provider, false));
}

// The first four classes each serve any identifier they are given; the other seven have their
// identifier fixed in the constructor.
enum EItemClass {
    kString,
    kSInt32,
    kUInt32,
    kData,
    kPicture,
    kComments,
    kCopyright,
    kContentType,
    kMediaType,
    kUserDefinedText,
    kUserDefinedURL,
};

struct SRegistrationRow
{
    // Reaches the item only for the first four classes. For the others sRegister doesn't look at
    // it, so it must agree with the identifier in the class's constructor: a row {'TIT2',
    // kPicture} would still register 'APIC'.
    UInt32 mItemID;
    EItemClass mClass;
};

// In registration order.
const SRegistrationRow kRegistrationRows[] = {
    {'TALB', kString},         {'APIC', kPicture},
    {'AENC', kData},           {'TPE2', kString},
    {'TBPM', kSInt32},         {'TCMP', kSInt32},
    {'COMM', kComments},       {'COMR', kData},
    {'WCOM', kString},         {'TCOM', kString},
    {'TPE3', kString},         {'TCON', kContentType},
    {'TIT1', kString},         {'WCOP', kString},
    {'TCOP', kCopyright},      {'TDAT', kSInt32},
    {'TENC', kString},         {'CRM ', kData},
    {'ENCR', kData},           {'EQUA', kData},
    {'ETCO', kData},           {'TOWN', kString},
    {'TFLT', kString},         {'GEOB', kData},
    {'GRID', kData},           {'TKEY', kString},
    {'TRSN', kString},         {'TRSO', kString},
    {'TPE4', kString},         {'IPLS', kData},
    {'TSRC', kString},         {'TLAN', kString},
    {'TPE1', kString},         {'TLEN', kSInt32},
    {'LINK', kData},           {'TEXT', kString},
    {'TMED', kMediaType},      {'MLLT', kData},
    {'MCDI', kData},           {'WOAR', kString},
    {'WOAF', kString},         {'WOAS', kString},
    {'WORS', kString},         {'TOAL', kString},
    {'TOPE', kString},         {'TOFN', kString},
    {'TOLY', kString},         {'TORY', kSInt32},
    {'OWNE', kData},           {'TPOS', kString},
    {'WPAY', kString},         {'PCNT', kData},
    {'TDLY', kSInt32},         {'POPM', kData},
    {'POSS', kData},           {'PRIV', kData},
    {'TPUB', kString},         {'WPUB', kString},
    {'RBUF', kData},           {'TRDA', kString},
    {'RVAD', kData},           {'RVRB', kData},
    {'TSIZ', kSInt32},         {'TSSE', kString},
    {'TIT3', kString},         {'SYLT', kData},
    {'SYTC', kData},           {'USER', kData},
    {'TIME', kSInt32},         {'TIT2', kString},
    {'TRCK', kString},         {'UFID', kData},
    {'USLT', kData},           {'TXXX', kUserDefinedText},
    {'WXXX', kUserDefinedURL}, {'TYER', kUInt32},
};
// The 76 rows are the 78 of kFrameKinds less the two ignored ones. The classes have to follow the
// kinds there, because an item must read a value in the type it was stored in: 'TBPM' is a signed
// number and kSInt32, while 'TYER' is stored as UInt32 and is the one kUInt32 row.
static_assert(std::size(kRegistrationRows) == 76);

// Each item is a temporary that ends with its statement, so nothing may hold on to its address
// after the call. The switch has no default: a new EItemClass value needs a case here, or its rows
// register nothing.
void sRegister(CMetadataRegistry& registry, const SRegistrationRow& row)
{
    switch (row.mClass) {
    case kString:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagStringMetadataItem(row.mItemID));
        break;
    case kSInt32:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagSInt32MetadataItem(row.mItemID));
        break;
    case kUInt32:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagUInt32MetadataItem(row.mItemID));
        break;
    case kData:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagDataMetadataItem(row.mItemID));
        break;
    case kPicture:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagAttachedPictureMetadataItem());
        break;
    case kComments:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagCommentsMetadataItem());
        break;
    case kCopyright:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagCopyrightMessageMetadataItem());
        break;
    case kContentType:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagContentTypeMetadataItem());
        break;
    case kMediaType:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagMediaTypeMetadataItem());
        break;
    case kUserDefinedText:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagUserDefinedTextMetadataItem());
        break;
    case kUserDefinedURL:
        registry.registerMetadataItem(kID3TagFamilyID, CID3TagUserDefinedURLMetadataItem());
        break;
    }
}

} // namespace

// The family is registered first, then its items under the same family identifier, in table order.
void registerID3TagFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kID3TagFamilyID, getID3TagMetadataFamilyName(), 1);
    for (const SRegistrationRow& row : kRegistrationRows)
        sRegister(registry, row);
}

// MARK: Plain kinds

CID3TagStringMetadataItem::CID3TagStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, sShortName(itemID), sFullName(itemID), kShownAndEdited)
{
}

CID3TagSInt32MetadataItem::CID3TagSInt32MetadataItem(UInt32 itemID)
    : TIntegerMetadataItem<SInt32>(itemID, sShortName(itemID), sFullName(itemID), kShownAndEdited)
{
}

CID3TagUInt32MetadataItem::CID3TagUInt32MetadataItem(UInt32 itemID)
    : TIntegerMetadataItem<UInt32>(itemID, sShortName(itemID), sFullName(itemID), kShownAndEdited)
{
}

// The flags are 0, so these frames are neither displayed nor editable: they are frame bodies with
// no text form here.
CID3TagDataMetadataItem::CID3TagDataMetadataItem(UInt32 itemID)
    : CDataMetadataItem(itemID, sShortName(itemID), sFullName(itemID), 0)
{
}

// Builds a new item from the identifier, the one thing that differs between objects of this class;
// names and flags follow from it. The caller gets a heap object.
CMetadataItem* CID3TagDataMetadataItem::clone() const
{
    return new CID3TagDataMetadataItem(getItemID());
}

// MARK: Attached picture

CID3TagAttachedPictureMetadataItem::CID3TagAttachedPictureMetadataItem()
    : CMetadataItem('APIC', sShortName('APIC'), sFullName('APIC'), kShownWithOwnEditor)
{
}

// No identifier is passed on, since the constructor fixes it as 'APIC'.
CMetadataItem* CID3TagAttachedPictureMetadataItem::clone() const
{
    return new CID3TagAttachedPictureMetadataItem;
}

bool CID3TagAttachedPictureMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue('API2') || provider.hasValue('APIC') || provider.hasValue('APIs');
}

// Copies through a parsed record instead of key by key, so that a source holding only 'API2' or
// 'APIs' is copied too. The record from getPicture belongs to this method and is used without a
// null test, so getPicture must return one even when there is no picture.
void CID3TagAttachedPictureMetadataItem::copyValue(const CMetadataValueProvider& source,
                                                   CMetadataValueStorage& target) const
{
    SID3TagAttachedPicture* picture = getPicture(source);
    setPicture(*picture, sOneStorage(target));
    SID3TagAttachedPicture::destroy(picture);
}

// The text is the same for display and editing, so the flag has no name. When several forms are
// present 'APIC' wins, then 'API2', then 'APIs'.
CString CID3TagAttachedPictureMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                             bool) const
{
    SID3TagAttachedPicture* picture = nullptr;
    // The version index must fit the key, as the two layouts differ. A 'API2' body 00 "PNG" 03 00
    // and then the image has type 3 and an empty description; read as ID3v2.3, the MIME type would
    // run on to the next 00 and take in the 03, and the first image byte would become the picture
    // type.
    if (provider.hasValue('APIC'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('APIC'),
                                                    kID3TagVersionIndexID3v23);
    else if (provider.hasValue('API2'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('API2'),
                                                    kID3TagVersionIndexID3v22);
    else if (provider.hasValue('APIs')) {
        // What the reference records is enough for the text: the file is not read.
        CDictionaryX reference = provider.getDictionary('APIs');
        // Leaving out the data doesn't make the record count as empty: isEmpty looks at the image
        // type alone, which the reference supplies.
        SID3TagAttachedPicture::create(picture, reference.getUInt32(CString("imageType")), CData(),
                                       reference.getUInt8(CString("attachedPictureType")),
                                       reference.getString(CString("description")));
    } else
        SID3TagAttachedPicture::createEmpty(picture);
    // Each of the four branches above has stored a record, so the holder isn't null here. The text
    // has to be made before destroy frees the record.
    CString text = getPictureAsString(*picture);
    SID3TagAttachedPicture::destroy(picture);
    return text;
}

SMetadataValueProviderInfo*
CID3TagAttachedPictureMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    return sTextSortRecord(*this, provider);
}

// MARK: Comments

CID3TagCommentsMetadataItem::CID3TagCommentsMetadataItem()
    : CDataMetadataItem('COMM', sShortName('COMM'), sFullName('COMM'), kShownEditedWithOwnEditor)
{
}

CMetadataItem* CID3TagCommentsMetadataItem::clone() const
{
    return new CID3TagCommentsMetadataItem;
}

// The stored value is a whole COMM frame body, with encoding byte, language and description, so it
// is parsed into a record before a text is made. The record is owned here and freed once the text
// exists.
CString CID3TagCommentsMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                      bool forEditing) const
{
    SID3TagComments* comments = getComments(provider);
    CString text = getCommentsAsString(*comments, forEditing);
    SID3TagComments::destroy(comments);
    return text;
}

// Builds a whole new comment from the typed text: the record has the language "eng" and no
// description, whatever the stored comment had. If "Live" comes through getTextFromEditedString
// unchanged, SID3TagComments::getFrameData lays the record out as 00, 65 6E 67 ("eng"), 00 (empty
// description), 4C 69 76 65 00.
void CID3TagCommentsMetadataItem::setValueFromString(const CString& text,
                                                     CMetadataValueStorage& storage) const
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), CString(), getTextFromEditedString(text));
    setComments(*comments, sOneStorage(storage));
    SID3TagComments::destroy(comments);
}

// Comments sort by their display text; the frame body would sort by encoding byte and language
// first.
SMetadataValueProviderInfo*
CID3TagCommentsMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    return sTextSortRecord(*this, provider);
}

// MARK: User-defined text and URL

CID3TagUserDefinedTextMetadataItem::CID3TagUserDefinedTextMetadataItem()
    : CDataMetadataItem('TXXX', sShortName('TXXX'), sFullName('TXXX'), kShownWithOwnEditor)
{
}

CMetadataItem* CID3TagUserDefinedTextMetadataItem::clone() const
{
    return new CID3TagUserDefinedTextMetadataItem;
}

// Parses the TXXX body into a record that this method owns, and leaves it to getTextAsString how
// description and text are joined and what forEditing changes.
CString CID3TagUserDefinedTextMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                             bool forEditing) const
{
    SID3TagUserDefinedText* text = getUserDefinedText(provider);
    CString result = getTextAsString(*text, forEditing);
    SID3TagUserDefinedText::destroy(text);
    return result;
}

SMetadataValueProviderInfo*
CID3TagUserDefinedTextMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    return sTextSortRecord(*this, provider);
}

CID3TagUserDefinedURLMetadataItem::CID3TagUserDefinedURLMetadataItem()
    : CDataMetadataItem('WXXX', sShortName('WXXX'), sFullName('WXXX'), kShownWithOwnEditor)
{
}

CMetadataItem* CID3TagUserDefinedURLMetadataItem::clone() const
{
    return new CID3TagUserDefinedURLMetadataItem;
}

// Works as for TXXX but through the URL record, whose parser reads the second field as ISO Latin 1
// unless it is UTF-16 with a byte-order mark.
CString CID3TagUserDefinedURLMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                            bool forEditing) const
{
    SID3TagUserDefinedURL* url = getUserDefinedURL(provider);
    CString result = getURLAsString(*url, forEditing);
    SID3TagUserDefinedURL::destroy(url);
    return result;
}

SMetadataValueProviderInfo*
CID3TagUserDefinedURLMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    return sTextSortRecord(*this, provider);
}

// MARK: Copyright, content type, media type

CID3TagCopyrightMessageMetadataItem::CID3TagCopyrightMessageMetadataItem()
    : CStringMetadataItem('TCOP', sShortName('TCOP'), sFullName('TCOP'), kShownAndEdited)
{
}

// Must create this class and not a plain string item, or the copy would lose its own type.
CMetadataItem* CID3TagCopyrightMessageMetadataItem::clone() const
{
    return new CID3TagCopyrightMessageMetadataItem;
}

CID3TagContentTypeMetadataItem::CID3TagContentTypeMetadataItem()
    : CStringMetadataItem('TCON', sShortName('TCON'), sFullName('TCON'), kShownAndEdited)
{
}

CMetadataItem* CID3TagContentTypeMetadataItem::clone() const
{
    return new CID3TagContentTypeMetadataItem;
}

// The stored tag text is converted for editing as well as for display, so the user always edits
// the readable form. An empty or absent value is returned without conversion.
CString CID3TagContentTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    CString stored = provider.getString('TCON');
    return stored.isEmpty() ? stored : getDisplayTextFromTagText(stored);
}

// The reverse of getValueAsString: since the editor starts from display text, storing it
// unconverted would put the display form in the tag. The two conversions have to match, or editing
// without a change would alter the value.
void CID3TagContentTypeMetadataItem::setValueFromString(const CString& text,
                                                        CMetadataValueStorage& storage) const
{
    storage.setString('TCON', getTagTextFromDisplayText(text));
}

CID3TagMediaTypeMetadataItem::CID3TagMediaTypeMetadataItem()
    : CStringMetadataItem('TMED', sShortName('TMED'), sFullName('TMED'), kShownAndEdited)
{
}

CMetadataItem* CID3TagMediaTypeMetadataItem::clone() const
{
    return new CID3TagMediaTypeMetadataItem;
}

// Same scheme as the content type, with this class's own conversions: the display form is returned
// even for editing, and empty stays empty.
CString CID3TagMediaTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    CString stored = provider.getString('TMED');
    return stored.isEmpty() ? stored : getDisplayTextFromTagText(stored);
}

// Converts back to the tag form before storing. Empty text isn't treated apart here; it goes
// through the conversion too.
void CID3TagMediaTypeMetadataItem::setValueFromString(const CString& text,
                                                      CMetadataValueStorage& storage) const
{
    storage.setString('TMED', getTagTextFromDisplayText(text));
}
