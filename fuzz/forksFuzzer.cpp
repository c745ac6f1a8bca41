// The outside data of Sound Designer II and AU files: the first byte of the input picks the parser, the rest
// is its input.
//   0  sidecar, AppleDouble or the bare fork libsndfile writes: the fork found in it is read as a resource
//      fork (as 1)
//   1  resource fork: every resource looked up, the track format and metadata an SD2 file would take from
//      it, and the fork written and read again, which must hold the same resources
//   2  AU header: the header and the format of its encoding
//   3  the settings records of SD2/AU/AMR-NB and movie files, and an SD2 comment
#include "FuzzSupport.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/amr/CAMR_NBMediaFile.h"
#include "media/au/CAUMediaFile.h"
#include "media/rsrc/CAppleResourceFork.h"
#include "media/sd2/CSD2MediaFile.h"
#include "platform/ResourceForkSidecar.h"

namespace {

constexpr const char* kFile = "forksFuzzer.cpp";

void sFork(const UInt8* bytes, size_t size)
{
    CAppleResourceFork fork(bytes, UInt32(std::min<size_t>(size, 0xFFFFFFFF)));
    for (OSType type : fork.getTypes())
        for (const CAppleResource& resource : *fork.getResources(type)) {
            (void)fork.getStringResource(type, resource.mID);
            (void)readSD2Comment(resource.mData);
        }

    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    if (readSD2TrackFormat(fork, *track)) {
        track->getDuration().setSampleRate(track->getSampleRate());
        track->getDuration().setSampleCount(48000);
        readSD2Metadata(fork, info, *track, &metadata);
    }

    CData written;
    if (fork.getForkData(written) != 0)
        return;
    CAppleResourceFork again(written.getBytePtr(), written.getLength());
    fuzz::sCheck(again.getTypes().size() <= fork.getTypes().size(), kFile, "a written fork gained types");
    for (OSType type : again.getTypes()) {
        const auto& before = *fork.getResources(type);
        const auto& after = *again.getResources(type);
        fuzz::sCheck(before.size() == after.size(), kFile, "a written fork lost resources");
        for (size_t index = 0; index < std::min(before.size(), after.size()); index++)
            fuzz::sCheck((before[index].mID == after[index].mID) &&
                             (before[index].mData == after[index].mData),
                         kFile, "a written fork changed a resource");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 selector = input.takeByte();
    const UInt8* rest = input.getRemainingBytes();
    size_t restSize = input.getRemainingSize();
    switch (selector % 4) {
    case 0: {
        std::vector<std::uint8_t> fork;
        if (platform::extractResourceFork(std::vector<std::uint8_t>(rest, rest + restSize), fork))
            sFork(fork.data(), fork.size());
        break;
    }
    case 1:
        sFork(rest, restSize);
        break;
    case 2: {
        SAUHeader header;
        UInt32 codecID = 0;
        UInt8 bits = 0;
        if (parseAUHeader(rest, UInt32(std::min<size_t>(restSize, 0xFFFFFFFF)), header) &&
            getAUEncodingFormat(header.mEncoding, codecID, bits))
            fuzz::sCheck((bits > 0) && (bits <= 32), kFile, "an AU encoding gave no sample size");
        break;
    }
    default: {
        CData bytes = input.takeRest();
        SSD2MediaFileSettings settings(bytes);
        SSD2MediaFileSettings again(settings.getData());
        fuzz::sCheck(again.mExtensionChoice == settings.mExtensionChoice, kFile, "a settings record changed");
        SQuicktimeMediaFileSettings movie(bytes);
        (void)SQuicktimeMediaFileSettings(movie.getData());
        (void)readSD2Comment(bytes);
        break;
    }
    }
    return 0;
}
