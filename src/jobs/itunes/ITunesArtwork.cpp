/*
 * Picks the largest image out of an artwork file's bytes, works out the folder and file names a
 * track's artwork is kept under, and puts image data on an asset. The functions share no state and
 * can be chained: the names lead to a file, its contents give the image data, and that data goes
 * onto the asset. Each step reports failure by an empty result or false, and the last one refuses
 * empty data.
 */
#include "jobs/itunes/ITunesArtwork.h"

#include "framework/CImageX.h"
#include "library/CMediaAsset.h"
#include "media/CMP4MetadataItems.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

namespace {

constexpr UInt32 kBlockHeadLength = 12;
constexpr UInt32 kImageOffsetPosition = 8;
constexpr UInt32 kFrontCoverPictureType = 3;

UInt32 sReadBigEndian32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// The value of a hexadecimal digit, upper or lower case; -1 for any other character.
int sHexDigitValue(UInt32 character)
{
    if ((character >= '0') && (character <= '9'))
        return int(character - '0');
    if ((character >= 'A') && (character <= 'F'))
        return int(character - 'A' + 10);
    if ((character >= 'a') && (character <= 'f'))
        return int(character - 'a' + 10);
    return -1;
}

bool sIsLettersAndDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!(((c >= '0') && (c <= '9')) || ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z'))))
            return false;
    return true;
}

} // namespace

CData getITunesArtworkImageData(const CData& fileContents)
{
    const UInt64 size = fileContents.getLength();
    const UInt8* bytes = static_cast<const UInt8*>(fileContents.getBytePtr());
    if ((bytes == nullptr) || (size < 4))
        return CData();

    // The largest image is the one with the most bytes; pixel sizes aren't looked at.
    UInt64 bestStart = 0, bestLength = 0;
    for (UInt64 blockStart = sReadBigEndian32(bytes); blockStart < size;) {
        // The loop condition keeps blockStart below size, so this subtraction can't wrap around.
        // Adding to blockStart isn't needed for the check.
        if (size - blockStart < kBlockHeadLength)
            break;
        UInt64 blockLength = sReadBigEndian32(bytes + blockStart);
        // A length of 0 would never move on; one past the end would read outside the file.
        if ((blockLength < kBlockHeadLength) || (blockLength > size - blockStart))
            break;
        UInt64 imageOffset = sReadBigEndian32(bytes + blockStart + kImageOffsetPosition);
        // A block of 100 bytes with an image offset of 40 gives 60 bytes of image data. An offset
        // of 100 is let through but gives length 0, which can't beat bestLength.
        if ((imageOffset >= kBlockHeadLength) && (imageOffset <= blockLength)) {
            UInt64 imageLength = blockLength - imageOffset;
            if (imageLength > bestLength) {
                bestStart = blockStart + imageOffset;
                bestLength = imageLength;
            }
        }
        blockStart += blockLength;
    }
    if (bestLength == 0)
        return CData();
    // The length comes from a 32-bit block length, so the cast loses nothing.
    return CData(bytes + bestStart, UInt32(bestLength));
}

bool getITunesArtworkPathComponents(const CString& libraryPersistentID, const CString& persistentID,
                                    TArray<CString>& components)
{
    components.removeAll();
    std::string library = libraryPersistentID.getUTF8String();
    std::string track = persistentID.getUTF8String();
    // Both IDs become parts of a path. Letters and digits alone keep a separator or ".." from
    // leading out of the artwork folders.
    if (!sIsLettersAndDigits(library) || !sIsLettersAndDigits(track) || (track.size() < 3))
        return false;

    components.add(libraryPersistentID);
    // The last digit names the outermost folder.
    for (size_t fromEnd = 1; fromEnd <= 3; fromEnd++) {
        // An ID ending in "3AF" gives "15", "10" and "03", in that order.
        int value = sHexDigitValue(UInt32(UInt8(track[track.size() - fromEnd])));
        if (value < 0) {
            // The library ID and perhaps some digits are already in the list; a failed call leaves
            // it empty.
            components.removeAll();
            return false;
        }
        components.add(CString(UInt32(value), 2, true));
    }
    components.add(libraryPersistentID + CString("-") + persistentID + CString(".itc"));
    return true;
}

bool setITunesArtworkOnAsset(CMediaAsset& asset, const CData& imageData)
{
    if ((asset.getNumFileMediaInfos() == 0) || imageData.isEmpty())
        return false;
    UInt32 imageType = CImageX::getImageTypeFromData(imageData);
    if (imageType == 0)
        return false;

    TPtrArray<CMetadataValueStorage*> storages(&asset, false);
    switch (asset.getFileMediaInfoAtIndex(0)->getFileTypeID()) {
    case 'MP4 ': {
        SMP4CoverArt* coverArt = SMP4CoverArt::create(imageType, imageData);
        CMP4CoverArtMetadataItem::setCoverArt(*coverArt, storages);
        // The record made above serves this one call and is freed here on the same path.
        SMP4CoverArt::destroy(coverArt);
        return true;
    }
    case 'MP3 ': {
        SID3TagAttachedPicture* picture = nullptr;
        SID3TagAttachedPicture::create(picture, imageType, imageData, kFrontCoverPictureType, CString());
        CID3TagAttachedPictureMetadataItem::setPicture(*picture, storages);
        SID3TagAttachedPicture::destroy(picture);
        return true;
    }
    default:
        return false;
    }
}
