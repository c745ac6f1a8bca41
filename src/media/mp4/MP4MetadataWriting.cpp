#include "media/mp4/MP4MetadataWriting.h"

#include "framework/CImageX.h"
#include "framework/CMacOSApplication.h"
#include "library/CMetadataValueStorage.h"
#include "media/CMP4MetadataItems.h"
#include "media/mp4/CMetadataAtomContainer.h"

namespace {

enum EItemKind {
    kText,
    // One byte 1 for exactly "Yes"; any other text writes nothing.
    kYes,
    kCoverArt,
    kDisc,
    kEncoder,
    // The UTF-8 bytes with the binary flags.
    kBinaryText,
    kTrack,
};

struct SItemRow
{
    UInt32 mItemID;
    UInt32 mAtomType;
    EItemKind mKind;
};

// In writing order.
const SItemRow kItemRows[] = {
    {'M4Al', 0xA9616C62 /* ©alb */, kText},
    {'M4AA', 'aART', kText},
    {'M4Ar', 0xA9415254 /* ©ART */, kText},
    {'M4Ca', 'catg', kText},
    {'M4Co', 0xA9636D74 /* ©cmt */, kText},
    {'M4Cp', 'cpil', kYes},
    {'M4Cs', 0xA9636F6D /* ©com */, kText},
    {'M4Cy', 'cprt', kText},
    {kMP4CoverArtItemID, 'covr', kCoverArt},
    {'M4De', 'desc', kText},
    {'M4Di', 'disk', kDisc},
    {'M4En', 0xA9746F6F /* ©too */, kEncoder},
    {'M4Ep', 'egid', kBinaryText},
    {'M4Ga', 'pgap', kYes},
    {'M4Ge', 0xA967656E /* ©gen */, kText},
    {'M4Gr', 0xA9677270 /* ©grp */, kText},
    {'M4Ky', 'keyw', kText},
    {'M4Ly', 0xA96C7972 /* ©lyr */, kText},
    {'M4Po', 'pcst', kYes},
    {'M4PU', 'purl', kText},
    {'M4Pu', 'purd', kText},
    {'M4Ti', 0xA96E616D /* ©nam */, kText},
    {'M4Tr', 0xA974726B /* ©trk */, kTrack},
    {'M4T2', 'tven', kText},
    {'M4T3', 'tvnn', kText},
    {'M4T4', 'tvsn', kText},
    {'M4T5', 'tvsh', kText},
    {'M4Wr', 0xA9777274 /* ©wrt */, kText},
    {'M4Yr', 0xA9646179 /* ©day */, kText},
};

// Decimal digits only, of a number that fits the 16-bit fields.
bool sIsDecimal(const CString& text)
{
    CData bytes = text.getData(CString::kEncodingUTF8);
    if ((bytes.getLength() == 0) || (bytes.getLength() > 5))
        return false;
    const UInt8* digits = static_cast<const UInt8*>(bytes.getBytePtr());
    for (UInt32 index = 0; index < bytes.getLength(); index++)
        if ((digits[index] < '0') || (digits[index] > '9'))
            return false;
    return text.getUInt32() <= 0xFFFF;
}

// Two padding bytes, then 16-bit big-endian numbers.
CData sNumberPair(UInt32 number, UInt32 total, UInt32 length)
{
    UInt8 bytes[8] = {0, 0, UInt8(number >> 8), UInt8(number), UInt8(total >> 8), UInt8(total), 0, 0};
    return CData(bytes, length);
}

void sAddCoverArt(CMetadataAtomContainer& ilst, const CMetadataValueProvider& values)
{
    SMP4CoverArt* coverArt = CMP4CoverArtMetadataItem::getCoverArt(values);
    // A reference that no longer resolves has its type but no bytes: an empty picture is no picture.
    if ((coverArt->mImageType != 0) && (coverArt->mImage.getLength() != 0))
        ilst.addDataItem('covr',
                         (coverArt->mImageType == CImageX::kImageTypeJPEG)
                             ? CMetadataAtomContainer::kDataFlagsJPEG
                             : CMetadataAtomContainer::kDataFlagsPNG,
                         coverArt->mImage);
    SMP4CoverArt::destroy(coverArt);
}

} // namespace

void addMP4MetadataItems(CMetadataAtomContainer& ilst, const CMetadataValueProvider& values)
{
    static const CString sSeparator(" of ");
    static const CString sYes("Yes");
    static const UInt8 sOne = 1;

    for (const SItemRow& row : kItemRows) {
        if (row.mKind == kCoverArt) {
            sAddCoverArt(ilst, values);
            continue;
        }
        if (row.mKind == kEncoder) {
            ilst.addStringItem(row.mAtomType, CMacOSApplication::getNameAndVersion());
            continue;
        }
        CString value = values.getString(row.mItemID);
        if (value.isEmpty())
            continue;
        switch (row.mKind) {
        case kText:
            ilst.addStringItem(row.mAtomType, value);
            break;
        case kYes:
            if (value == sYes)
                ilst.addDataItem(row.mAtomType, CMetadataAtomContainer::kDataFlagsInteger, CData(&sOne, 1));
            break;
        case kBinaryText:
            ilst.addDataItem(row.mAtomType, CMetadataAtomContainer::kDataFlagsBinary,
                             value.getData(CString::kEncodingUTF8));
            break;
        case kDisc: {
            TArray<CString> parts = value.components(sSeparator, true);
            if ((parts.getCount() == 2) && sIsDecimal(parts[0]) && sIsDecimal(parts[1]))
                ilst.addDataItem('disk', CMetadataAtomContainer::kDataFlagsBinary,
                                 sNumberPair(parts[0].getUInt32(), parts[1].getUInt32(), 6));
            break;
        }
        case kTrack: {
            // The text as it stands, then the numbers players sort by when it holds them; a track text
            // that isn't a number ("Side A") keeps only the text, which 'trkn' would otherwise replace.
            ilst.addStringItem(row.mAtomType, value);
            TArray<CString> parts = value.components(sSeparator, true);
            bool hasTotal = (parts.getCount() == 2) && sIsDecimal(parts[1]);
            if (sIsDecimal(parts[0]) && ((parts.getCount() == 1) || hasTotal))
                ilst.addDataItem('trkn', CMetadataAtomContainer::kDataFlagsBinary,
                                 sNumberPair(parts[0].getUInt32(), hasTotal ? parts[1].getUInt32() : 0, 8));
            break;
        }
        default:
            break;
        }
    }
}
