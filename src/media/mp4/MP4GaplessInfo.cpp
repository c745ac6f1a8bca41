#include "media/mp4/MP4GaplessInfo.h"

#include "media/mp4/MP4Fragments.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

UInt32 sBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

UInt64 sBE64(const UInt8* bytes)
{
    return (UInt64(sBE32(bytes)) << 32) | sBE32(bytes + 4);
}

// The rate field of an edit that plays the media as it is: 1.0 in 16.16 fixed point.
constexpr UInt32 kNormalRate = 0x00010000;

// The child's contents after its 4 bytes of version and flags, as text; empty when there are none.
std::string sTextAfterFullBoxHeader(CAtomContainer& container, UInt32 type, UInt32 header)
{
    CAtom* atom = container.getAtomOfType(type);
    const UInt8* bytes = (atom != nullptr) ? atom->getData() : nullptr;
    UInt32 length = (atom != nullptr) ? atom->getContentsLength() : 0;
    if ((bytes == nullptr) || (length <= header))
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes + header), length - header);
}

// A word of hexadecimal digits (at most 16); false for anything else.
bool sParseHexWord(const std::string& word, UInt64& value)
{
    if (word.empty() || (word.size() > 16))
        return false;
    value = 0;
    for (char c : word) {
        UInt32 digit;
        if ((c >= '0') && (c <= '9'))
            digit = UInt32(c - '0');
        else if ((c >= 'A') && (c <= 'F'))
            digit = UInt32(c - 'A' + 10);
        else if ((c >= 'a') && (c <= 'f'))
            digit = UInt32(c - 'a' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    return true;
}

} // namespace

std::optional<SMP4Edit> readMP4Edit(CAtom* edts)
{
    if ((edts == nullptr) || !edts->isContainer())
        return std::nullopt;
    CAtom* elst = static_cast<CAtomContainer*>(edts)->getAtomOfType('elst');
    const UInt8* bytes = (elst != nullptr) ? elst->getData() : nullptr;
    UInt32 length = (elst != nullptr) ? elst->getContentsLength() : 0;
    if ((bytes == nullptr) || (length < 8))
        return std::nullopt;
    bool wide = (bytes[0] == 1);
    if (bytes[0] > 1)
        return std::nullopt;
    UInt32 entrySize = wide ? 20 : 12;
    UInt32 count = sBE32(bytes + 4);
    if (UInt64(count) * entrySize > length - 8)
        return std::nullopt;
    std::optional<SMP4Edit> found;
    for (UInt32 index = 0; index < count; index++) {
        const UInt8* entry = bytes + 8 + UInt64(index) * entrySize;
        UInt64 duration = wide ? sBE64(entry) : sBE32(entry);
        SInt64 mediaTime = wide ? SInt64(sBE64(entry + 8)) : SInt64(SInt32(sBE32(entry + 4)));
        UInt32 rate = sBE32(entry + (wide ? 16 : 8));
        if (mediaTime == -1)
            continue;
        // A second stretch of media, a media time before the media, or another speed: an edit list made
        // for editing, not for the encoder's priming.
        if (found || (mediaTime < 0) || (rate != kNormalRate))
            return std::nullopt;
        found = SMP4Edit{UInt64(mediaTime), duration};
    }
    return found;
}

std::optional<SAudioStreamTrim> readMP4ITunSMPB(CAtomContainer* ilst)
{
    if (ilst == nullptr)
        return std::nullopt;
    for (UInt32 index = 0; index < ilst->getNumAtoms(); index++) {
        CAtom* item = ilst->getAtomAtIndex(index);
        if ((item->getType() != '----') || !item->isContainer())
            continue;
        auto& freeform = static_cast<CAtomContainer&>(*item);
        if (sTextAfterFullBoxHeader(freeform, 'name', 4) != "iTunSMPB")
            continue;
        // Version, flags and locale come before the text.
        std::string text = sTextAfterFullBoxHeader(freeform, 'data', 8);
        UInt64 words[4] = {};
        size_t at = 0, found = 0;
        while (found < 4) {
            at = text.find_first_not_of(' ', at);
            if (at == std::string::npos)
                break;
            size_t end = std::min(text.find(' ', at), text.size());
            if (!sParseHexWord(text.substr(at, end - at), words[found]))
                break;
            found++;
            at = end;
        }
        if (found < 4)
            return std::nullopt;
        SAudioStreamTrim trim;
        trim.mLeadingFrames = words[1];
        if (words[3] != 0)
            trim.mFrameCount = words[3];
        return trim;
    }
    return std::nullopt;
}

SAudioStreamTrim getMP4Trim(const std::optional<SMP4Edit>& edit, const std::optional<SAudioStreamTrim>& item,
                            const CMP4PacketDurations& durations, UInt64 skippedFrames, UInt32 sampleRate,
                            UInt32 mediaTimescale, UInt32 movieTimescale)
{
    UInt64 decodedFrames = durations.getDecodedFrames() - skippedFrames;
    // A stated position among the decoder's frames: those it skips of the first packet are not there, and
    // the packets before the position count what the decoder makes of them. None when it passes the
    // decoded frames.
    auto decoderLeading = [&](UInt64 stated) -> std::optional<UInt64> {
        UInt64 position = durations.getDecodedPosition(stated);
        UInt64 leading = (position > skippedFrames) ? position - skippedFrames : 0;
        if (leading > decodedFrames)
            return std::nullopt;
        return leading;
    };
    // A stated count of frames from a stated position, as the decoder makes the packets within them.
    auto decoderCount = [&](UInt64 from, UInt64 count) {
        UInt64 to = (count > std::numeric_limits<UInt64>::max() - from) ? std::numeric_limits<UInt64>::max()
                                                                        : from + count;
        return durations.getDecodedPosition(to) - durations.getDecodedPosition(from);
    };
    SAudioStreamTrim trim;
    if (edit) {
        UInt64 start = getMP4FramesOfDelta(edit->mMediaTime, mediaTimescale, sampleRate);
        std::optional<UInt64> leading = decoderLeading(start);
        if (!leading)
            return SAudioStreamTrim();
        trim.mLeadingFrames = *leading;
        UInt64 available = decodedFrames - trim.mLeadingFrames;
        // An edit without an end plays the media to its end: the last packet decodes whole.
        if (edit->mDuration == 0)
            return trim;
        trim.mFrameCount = available;
        // The edit's end counts the stated durations, and is compared with their end.
        UInt64 from = std::max(start, skippedFrames);
        UInt64 statedAvailable =
            (durations.getStatedFrames() > from) ? durations.getStatedFrames() - from : 0;
        if ((movieTimescale != 0) && (sampleRate != 0)) {
            auto wide = (unsigned __int128)(edit->mDuration) * sampleRate + movieTimescale / 2;
            auto frames = wide / movieTimescale;
            UInt64 tick = (UInt64(sampleRate) + movieTimescale - 1) / movieTimescale;
            if (frames + tick < statedAvailable)
                trim.mFrameCount = std::min(decoderCount(start, UInt64(frames)), available);
        }
        return trim;
    }
    if (item) {
        std::optional<UInt64> leading = decoderLeading(item->mLeadingFrames);
        if (!leading)
            return SAudioStreamTrim();
        trim.mLeadingFrames = *leading;
        trim.mFrameCount = std::min(decoderCount(item->mLeadingFrames, item->mFrameCount),
                                    decodedFrames - trim.mLeadingFrames);
    }
    return trim;
}

UInt64 getMP4TrimmedFrames(const SAudioStreamTrim& trim, UInt64 decodedFrames)
{
    if (trim.mLeadingFrames >= decodedFrames)
        return 0;
    return std::min(decodedFrames - trim.mLeadingFrames, trim.mFrameCount);
}
