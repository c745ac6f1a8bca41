// MPEG-4 files from outside through the atom tree and the MPEG-4 reader: identification with its metadata,
// then the packet table and cookie of prepareForRead, a few packets read through the decoder, and reads
// from positions as regions and portions make them, each held against the whole read.
// Input: an option byte, then the file, then optionally a trailer of the positions to read from
// (FuzzSupport.h; without it the middle and the end are read from). Options: 1 also prepares a reader,
// decodes a little and reads from the positions.
#include "AACNoisePackets.h"
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "media/MediaStartup.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/CMP4MediaFile.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

std::string sPath()
{
    static const std::string path = "/tmp/brindlewood-fuzz-mp4-" + std::to_string(::getpid()) + ".m4a";
    return path;
}

// Every atom of a tree, and the contents of the small ones.
void sVisit(CAtom& atom, UInt64 fileSize)
{
    fuzz::sCheck(atom.getOffset() + atom.getSize() <= fileSize || atom.isContainer(), __FILE__,
                 "atom beyond the file");
    if (atom.isContainer()) {
        auto& container = static_cast<CAtomContainer&>(atom);
        for (UInt32 index = 0; index < container.getNumAtoms(); index++)
            sVisit(*container.getAtomAtIndex(index), fileSize);
    } else if (atom.getSize() < 4096) {
        const UInt8* bytes = atom.getData();
        if (bytes != nullptr)
            fuzz::sUse(bytes[0] + atom.getContentsLength());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startupMediaLayer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::SPositionedInput positioned = fuzz::sTakePositions(data, size);
    fuzz::CInput input(positioned.mBytes, positioned.mSize);
    UInt8 options = input.takeByte();
    FILE* out = std::fopen(sPath().c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(input.getRemainingBytes(), 1, input.getRemainingSize(), out);
    std::fclose(out);
    const UInt64 fileSize = input.getRemainingSize();
    CFileX file(CURLX(CString(sPath()), false, 0));

    // The raw tree with every container the reader declares, and self-nesting ones.
    SAtomList* list = createAtomList();
    for (UInt32 type : {'moov', 'trak', 'mdia', 'minf', 'stbl', 'udta', 'ilst', 'free'})
        addContainerInfo(*list, '****', type, 0);
    addContainerInfo(*list, '****', 'meta', 4);
    addContainerInfo(*list, 'dinf', 'dref', 8);
    fuzz::sUse(readAtoms(*list, file, kAtomByteOrderBigEndian));
    for (UInt32 index = 0; index < getNumAtoms(*list); index++)
        sVisit(*getAtomAtIndex(*list, index), fileSize);
    destroyAtomList(list);
    (void)file.close();

    CFileMediaInfo info(nullptr);
    if (CMP4MediaFile::identify(&file, &info, nullptr) && (options & 1)) {
        CMP4MediaFile reader(file, info);
        if (reader.prepareForRead() == kNoError) {
            const TIArray<SAudioPacketLocationInfo>* packets = reader.getPacketTable();
            fuzz::sCheck(packets != nullptr, __FILE__, "no packet table after preparing");
            fuzz::sUse(packets->getCount() + reader.getMagicCookie().getLength());
            TPtrArray<CAudioTrackMediaInfo*> formats = reader.getDecodingAudioTrackMediaInfos(0);
            if (formats.getCount() > 0) {
                reader.setDecodingAudioTrackMediaInfo(0, *formats[0]);
                CAudioData audio(4096);
                SAudioReadPosition position{SAudioReadPosition::kModeContinue, CTimeInfo()};
                for (int calls = 0; calls < 8; calls++) {
                    if (reader.readAudioData(0, &audio, position) != kNoError)
                        break;
                }
                // Apple Lossless is held against the whole read sample for sample. An AAC decoder draws the
                // noise of noise-substituted bands from a generator that runs on from packet to packet, so a
                // read that starts decoding at a later packet than the whole read makes other noise there
                // (ffmpeg's too): its blocks are held to the whole read's samples, and where they differ and
                // come from packets that hold such bands, to its energy in every band.
                const CAudioTrackMediaInfo& format = *formats[0];
                const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
                fuzz::CAACNoisePackets noisePackets(input.getRemainingBytes(), input.getRemainingSize(),
                                                    track, reader.getMagicCookie(), *packets,
                                                    reader.getTrim());
                fuzz::SSameSamples same = fuzz::kExactSamples;
                if (track.getCodecTypeID() != 'alac') {
                    same = fuzz::sNoiseBandSamples(format);
                    same.mNoiseIn = [&](UInt64 first, UInt64 count) {
                        return noisePackets.noiseIn(first, count);
                    };
                }
                Float32 rate = format.getSampleRate();
                fuzz::sReadAtPositions(
                    [&](CAudioData* block, const SAudioReadPosition& at) {
                        return reader.readAudioData(0, block, at);
                    },
                    rate,
                    positioned.readPositions(
                        UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0))),
                    UInt32(format.getBits() / 8) * format.getChannels(), __FILE__, same);
            }
        }
    }
    std::remove(sPath().c_str());
    return 0;
}
