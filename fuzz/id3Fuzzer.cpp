// The ID3 tag reader over a file of the input's bytes: both locators, the ID3v1 block and the ID3v2 tag
// as an MP3 reader parses them, and the input taken whole as the tag of a WAVE or AIFF ID3 chunk at an
// offset in the file (where the locator's size check doesn't hold it back). Every picture reference
// stored must name bytes inside the file, and every picture stored must read back.
#include "FuzzSupport.h"

#include "library/CMetadataValueStorage.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagReader.h"

namespace {

// A value map over the input as its media file.
class CInputFileMetadataMap : public CMetadataMap
{
public:
    explicit CInputFileMetadataMap(const CData& file) : mFile(file) {}

    CData getFileData(UInt64 offset, UInt32 length) const override
    {
        if ((offset > mFile.getLength()) || (length > mFile.getLength() - offset))
            return CData();
        return CData(static_cast<const UInt8*>(mFile.getBytePtr()) + offset, length);
    }

private:
    CData mFile;
};

void sCheckValues(const CInputFileMetadataMap& map, UInt64 fileLength)
{
    if (map.hasValue('APIs')) {
        CDictionaryX reference = map.getDictionary('APIs');
        UInt64 start = reference.getUInt64(CString("start"));
        UInt64 count = reference.getUInt32(CString("count"));
        fuzz::sCheck((start <= fileLength) && (count <= fileLength - start), "id3Fuzzer.cpp",
                     "a picture reference names bytes outside the file");
    }
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(map);
    fuzz::sUse(picture->getImageData().getLength());
    SID3TagAttachedPicture::destroy(picture);
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(map);
    fuzz::sUse(comments->getText().getLength());
    SID3TagComments::destroy(comments);
    fuzz::sWalk(map.getDictionary());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CData file = fuzz::sDataOf(data, size);

    CInputFileMetadataMap mp3(file);
    CID3TagMemorySource source(file);
    parseID3v1Tag(readID3v1TagData(source), mp3);
    parseID3v2Tag(readID3v2TagData(source), mp3, 0);
    sCheckValues(mp3, file.getLength());

    // As the body of an ID3 chunk behind 12 bytes of container header.
    CData container = CData("RIFF....WAVE", 12) + file;
    CInputFileMetadataMap chunk(container);
    parseID3v2Tag(file, chunk, 12);
    sCheckValues(chunk, container.getLength());
    return 0;
}
