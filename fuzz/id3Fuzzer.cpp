// The ID3 tag reader over a file of the input's bytes: both locators, the ID3v1 block and the ID3v2 tag
// as an MP3 reader parses them, and the input taken whole as the tag of a WAVE or AIFF ID3 chunk at an
// offset in the file (where the locator's size check doesn't hold it back). Every picture reference
// stored must name bytes inside the file, and every picture stored must read back. What was read is then
// written again as an ID3v1 block and ID3v2.2 and ID3v2.3 tags, which must be well formed, hold no text
// encoding their versions lack, and read back.
#include "FuzzSupport.h"

#include "library/CMetadataValueStorage.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagReader.h"
#include "tags/id3/ID3TagWriter.h"

#include <cstring>
#include <string>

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

UInt32 sBigEndian(const UInt8* bytes, UInt32 count)
{
    UInt32 value = 0;
    for (UInt32 index = 0; index < count; index++)
        value = (value << 8) | bytes[index];
    return value;
}

// The frames fill the tag exactly, and every frame whose body starts with a text encoding has one that
// ID3v2.2 and ID3v2.3 know.
void sCheckWrittenTag(const CData& tag, UInt8 majorVersion)
{
    const UInt8* bytes = static_cast<const UInt8*>(tag.getBytePtr());
    UInt32 length = tag.getLength();
    fuzz::sCheck((length >= 10) && (bytes[3] == majorVersion), "id3Fuzzer.cpp",
                 "a written tag has no header");
    UInt32 size = (UInt32(bytes[6]) << 21) | (UInt32(bytes[7]) << 14) | (UInt32(bytes[8]) << 7) | bytes[9];
    fuzz::sCheck(size == length - 10, "id3Fuzzer.cpp", "a written tag's size is not its length");
    const UInt32 headerLength = (majorVersion == 2) ? 6 : 10;
    for (UInt32 position = 10; position < length;) {
        fuzz::sCheck(length - position >= headerLength, "id3Fuzzer.cpp",
                     "a written frame header is cut short");
        const UInt8* header = bytes + position;
        UInt32 bodyLength = (majorVersion == 2) ? sBigEndian(header + 3, 3) : sBigEndian(header + 4, 4);
        fuzz::sCheck(bodyLength > 0 && bodyLength <= length - position - headerLength, "id3Fuzzer.cpp",
                     "a written frame's size is not its body");
        const UInt8* body = header + headerLength;
        std::string identifier(reinterpret_cast<const char*>(header), (majorVersion == 2) ? 3 : 4);
        for (const char* encoded : {"COMM", "TXXX", "WXXX", "USLT", "SYLT", "USER", "GEOB", "COMR", "OWNE",
                                    "COM", "TXX", "WXX", "ULT", "SLT", "GEO"})
            if (identifier == encoded)
                fuzz::sCheck(body[0] <= 1, "id3Fuzzer.cpp",
                             "a written frame has a text encoding its version lacks");
        if (identifier[0] == 'T')
            fuzz::sCheck(body[0] <= 1, "id3Fuzzer.cpp",
                         "a written text frame has an encoding its version lacks");
        position += headerLength + bodyLength;
    }
}

void sCheckWriting(const CMetadataMap& read)
{
    CData block = buildID3v1Tag(read);
    const UInt8* blockBytes = static_cast<const UInt8*>(block.getBytePtr());
    fuzz::sCheck((block.getLength() == 128) && (std::memcmp(blockBytes, "TAG", 3) == 0) &&
                     (blockBytes[125] == 0),
                 "id3Fuzzer.cpp", "a written ID3v1 block is not one");
    CMetadataMap again;
    parseID3v1Tag(block, again);

    for (UInt8 majorVersion : {UInt8(2), UInt8(3)}) {
        CData tag = (majorVersion == 2) ? buildID3v22Tag(read) : buildID3v23Tag(read);
        sCheckWrittenTag(tag, majorVersion);
        CMetadataMap written;
        parseID3v2Tag(tag, written, 0);
        // A title ISO Latin 1 holds comes back as it was.
        CString title = read.getString('TIT2');
        if (!title.isEmpty() && (title.getByteCount(CString::kEncodingISOLatin, 0) == title.getLength()))
            fuzz::sCheck(written.getString('TIT2') == title, "id3Fuzzer.cpp",
                         "a written title reads back otherwise");
        fuzz::sWalk(written.getDictionary());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sRegistered = [] {
        registerID3TagFamily();
        return true;
    }();
    fuzz::sUse(sRegistered);
    CData file = fuzz::sDataOf(data, size);

    CInputFileMetadataMap mp3(file);
    CID3TagMemorySource source(file);
    parseID3v2Tag(readID3v2TagData(source), mp3, 0);
    parseID3v1Tag(readID3v1TagData(source), mp3);
    sCheckValues(mp3, file.getLength());
    sCheckWriting(mp3);

    // As the body of an ID3 chunk behind 12 bytes of container header.
    CData container = CData("RIFF....WAVE", 12) + file;
    CInputFileMetadataMap chunk(container);
    parseID3v2Tag(file, chunk, 12);
    sCheckValues(chunk, container.getLength());
    return 0;
}
