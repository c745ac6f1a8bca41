// ID3v2 frame records and MPEG-4 cover art: the first byte of the input picks the parser, the rest is the
// frame body or item data. A record read is written back and read again, which must give the same
// record: a value the program writes differently from what it read is changed in the user's files.
//   0, 1, 2  attached picture in the ID3v2.2, v2.3 and v2.4 layouts
//   3        comment   4  user-defined text   5  user-defined URL
//   6        MPEG-4 cover art item data
#include "FuzzSupport.h"

#include "media/CMP4MetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void sCheck(bool same, const char* what)
{
    if (!same) {
        std::fprintf(stderr, "tagsFuzzer.cpp: sCheck: %s written and read again is not the record read\n",
                     what);
        std::abort();
    }
}

bool sSameData(const CData& data1, const CData& data2)
{
    return (data1.getLength() == data2.getLength()) &&
           ((data1.getLength() == 0) ||
            (std::memcmp(data1.getBytePtr(), data2.getBytePtr(), data1.getLength()) == 0));
}

// Reads a record from the body, writes it, reads that, and compares.
template <typename TRecord, typename TRead, typename TWrite, typename TSame>
void sRoundTrip(const CData& body, TRead read, TWrite write, TSame same, const char* what)
{
    TRecord* first = nullptr;
    read(first, body);
    TRecord* second = nullptr;
    read(second, write(*first));
    sCheck(same(*first, *second), what);
    TRecord::destroy(first);
    TRecord::destroy(second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 selector = input.takeByte();
    CData body = input.takeRest();
    switch (selector % 7) {
    case 0:
    case 1:
    case 2: {
        UInt32 versionIndex = selector % 7;
        sRoundTrip<SID3TagAttachedPicture>(
            body,
            [versionIndex](SID3TagAttachedPicture*& holder, const CData& bytes) {
                SID3TagAttachedPicture::createFromFrameData(holder, bytes, versionIndex);
            },
            [versionIndex](const SID3TagAttachedPicture& record) {
                return SID3TagAttachedPicture::getFrameData(record, versionIndex);
            },
            [](const SID3TagAttachedPicture& a, const SID3TagAttachedPicture& b) {
                return (a.mImageType == b.mImageType) && sSameData(a.mImageData, b.mImageData) &&
                       (a.mPictureType == b.mPictureType) && (a.mDescription == b.mDescription);
            },
            "an attached picture");
        break;
    }
    case 3:
        sRoundTrip<SID3TagComments>(
            body, SID3TagComments::createFromFrameData, SID3TagComments::getFrameData,
            [](const SID3TagComments& a, const SID3TagComments& b) {
                return (a.mLanguage == b.mLanguage) && (a.mDescription == b.mDescription) &&
                       (a.mText == b.mText);
            },
            "a comment");
        break;
    case 4:
        sRoundTrip<SID3TagUserDefinedText>(
            body, SID3TagUserDefinedText::createFromFrameData, SID3TagUserDefinedText::getFrameData,
            [](const SID3TagUserDefinedText& a, const SID3TagUserDefinedText& b) {
                return (a.mDescription == b.mDescription) && (a.mText == b.mText);
            },
            "a user-defined text");
        break;
    case 5:
        sRoundTrip<SID3TagUserDefinedURL>(
            body, SID3TagUserDefinedURL::createFromFrameData, SID3TagUserDefinedURL::getFrameData,
            [](const SID3TagUserDefinedURL& a, const SID3TagUserDefinedURL& b) {
                return (a.mDescription == b.mDescription) && (a.mURL == b.mURL);
            },
            "a user-defined URL");
        break;
    default: {
        SMP4CoverArt* first = SMP4CoverArt::createFromItemData(body);
        SMP4CoverArt* second = SMP4CoverArt::createFromItemData(SMP4CoverArt::getItemData(*first));
        // A record of no known type is no cover art: what it keeps is not written.
        sCheck((first->mImageType == second->mImageType) &&
                   (first->isEmpty() || sSameData(first->mImage, second->mImage)),
               "MPEG-4 cover art");
        SMP4CoverArt::destroy(first);
        SMP4CoverArt::destroy(second);
        break;
    }
    }
    return 0;
}
