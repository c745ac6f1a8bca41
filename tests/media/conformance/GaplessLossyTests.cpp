// Lossy files keep their length: the encoder's priming and padding that the file records (an MPEG-4 edit
// list or 'iTunSMPB' item, an MP3 LAME header) are dropped, so that a decode holds the frames that were
// encoded and no more, positions count from the first of them and the listed duration says as much. Files
// of lame, of ffmpeg and of our own writers, each against ffmpeg's decode of it, whole and from the
// positions the positioned-read test reads from.
#include "ConformanceSupport.h"

#include "../../AACFirstPacketFixtures.h"
#include "../../CodecSourceFiles.h"

#include <functional>
#include <optional>

using namespace conformance;
using namespace codecsources;
using namespace aacpackets;

namespace {

// Neither a whole number of MPEG audio frames, AAC packets nor milliseconds.
constexpr UInt32 kSourceFrames = 132301;

// What our writers are fed: a slow sweep of one tone a channel, below the bands where our AAC encoder codes
// noise-like content as noise substitution, whose noise a decode started at a packet makes anew (the
// peers' AAC files are made without it). It never repeats, so that audio read from the wrong place can't
// match by chance.
std::vector<int16_t> sToneSweep(UInt32 frames)
{
    std::vector<int16_t> samples(size_t(frames) * 2);
    double phase[2] = {0, 0};
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < 2; channel++) {
            double frequency = (100.0 + 50.0 * channel) * std::pow(16.0, double(frame) / frames);
            phase[channel] += 2 * M_PI * frequency / 44100.0;
            samples[size_t(frame) * 2 + channel] =
                int16_t(std::lround(0.45 * std::sin(phase[channel]) * 32767));
        }
    return samples;
}

// The length of the file's first audio stream as ffprobe states it, in frames: its duration less its start
// time, at its rate.
SInt64 sFFprobeLength(const std::string& path)
{
    SPeerRun run = runPeer({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=sample_rate,start_time,duration", "-of", "default=nw=1", path});
    EXPECT_EQ(run.mStatus, 0) << run.mOutput;
    std::map<std::string, double> values;
    std::istringstream lines(run.mOutput);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::atof(line.substr(equals + 1).c_str());
    }
    return SInt64(std::llround((values["duration"] - values["start_time"]) * values["sample_rate"]));
}

// Appends an 'iTunSMPB' item, as iTunes writes it, in a 'udta' of its own at the end of the 'moov' atom,
// which must be the file's last (as ffmpeg lays files out without faststart): no chunk offset moves.
bool sAddITunSMPB(const std::string& path, UInt32 priming, UInt32 padding, UInt64 frames)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    auto be32 = [](std::vector<UInt8>& out, UInt32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(UInt8(value >> shift));
    };
    auto atom = [&](const char* type, const std::vector<UInt8>& contents) {
        std::vector<UInt8> out;
        be32(out, UInt32(contents.size() + 8));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), contents.begin(), contents.end());
        return out;
    };
    auto join = [](std::initializer_list<std::vector<UInt8>> parts) {
        std::vector<UInt8> out;
        for (const std::vector<UInt8>& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    auto text = [](const std::string& value) { return std::vector<UInt8>(value.begin(), value.end()); };
    char words[160];
    std::snprintf(words, sizeof(words),
                  " 00000000 %08X %08X %016llX 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
                  " 00000000",
                  unsigned(priming), unsigned(padding), static_cast<unsigned long long>(frames));
    std::vector<UInt8> item =
        atom("----", join({atom("mean", join({{0, 0, 0, 0}, text("com.apple.iTunes")})),
                           atom("name", join({{0, 0, 0, 0}, text("iTunSMPB")})),
                           atom("data", join({{0, 0, 0, 1, 0, 0, 0, 0}, text(words)}))}));
    std::vector<UInt8> handler = join({std::vector<UInt8>(8, 0), text("mdirappl"), std::vector<UInt8>(9, 0)});
    std::vector<UInt8> udta =
        atom("udta", atom("meta", join({{0, 0, 0, 0}, atom("hdlr", handler), atom("ilst", item)})));

    size_t at = 0, moov = std::string::npos;
    while (at + 8 <= bytes.size()) {
        UInt32 size = (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) |
                      (UInt32(bytes[at + 2]) << 8) | bytes[at + 3];
        if (size < 8)
            return false;
        if (std::memcmp(bytes.data() + at + 4, "moov", 4) == 0)
            moov = at;
        at += size;
    }
    if ((moov == std::string::npos) || (at != bytes.size()))
        return false;
    UInt32 size = UInt32(bytes.size() - moov + udta.size());
    for (int b = 0; b < 4; b++)
        bytes[moov + size_t(b)] = UInt8(size >> (24 - 8 * b));
    bytes.insert(bytes.end(), udta.begin(), udta.end());
    writeFileBytes(path, bytes);
    return true;
}

// Gives a fragmented file of ffmpeg's (a movie whose tables hold the first fragment's samples, fragments
// after it) what a streaming recorder writes and ffmpeg doesn't: an edit list in the track that skips the
// priming and lasts as long as the movie's own samples (rounded to the movie's timescale), and an 'mehd'
// stating the whole duration. The 'moov' must come before every media byte, as ffmpeg lays fragmented
// files out; the random-access index at the end names fragments by offsets that move, so it goes, as many
// files are without one.
bool sAddMovieEditListToFragments(const std::string& path, UInt32 priming, UInt32 wholeDurationTicks)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    for (const auto& [at, type] : boxesIn(bytes, 0, bytes.size()))
        if (type == "mfra") {
            bytes.resize(at);
            break;
        }
    size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    if (moov == std::string::npos)
        return false;
    size_t moovEnd = moov + be32At(bytes, moov);
    size_t trak = findBox(bytes, moov + 8, moovEnd, "trak");
    size_t tkhd = findBox(bytes, moov + 8, moovEnd, "trak/tkhd");
    size_t mvhd = findBox(bytes, moov + 8, moovEnd, "mvhd");
    size_t mdhd = findBox(bytes, moov + 8, moovEnd, "trak/mdia/mdhd");
    size_t stts = findBox(bytes, moov + 8, moovEnd, "trak/mdia/minf/stbl/stts");
    size_t stco = findBox(bytes, moov + 8, moovEnd, "trak/mdia/minf/stbl/stco");
    size_t mvex = findBox(bytes, moov + 8, moovEnd, "mvex");
    if ((trak == std::string::npos) || (tkhd == std::string::npos) || (mvhd == std::string::npos) ||
        (mdhd == std::string::npos) || (stts == std::string::npos) || (stco == std::string::npos) ||
        (mvex == std::string::npos) || (bytes[mvhd + 8] != 0) || (bytes[mdhd + 8] != 0))
        return false;
    UInt32 movieTimescale = be32At(bytes, mvhd + 20);
    UInt32 mediaTimescale = be32At(bytes, mdhd + 20);
    UInt64 movieTicks = 0;
    for (UInt32 entry = 0; entry < be32At(bytes, stts + 12); entry++)
        movieTicks += UInt64(be32At(bytes, stts + 16 + 8 * entry)) * be32At(bytes, stts + 20 + 8 * entry);
    UInt32 editDuration = UInt32((movieTicks * movieTimescale + mediaTimescale / 2) / mediaTimescale);

    std::vector<UInt8> edts(36, 0), mehd(16, 0);
    putBE32At(edts, 0, 36);
    std::memcpy(edts.data() + 4, "edts", 4);
    putBE32At(edts, 8, 28);
    std::memcpy(edts.data() + 12, "elst", 4);
    putBE32At(edts, 20, 1);
    putBE32At(edts, 24, editDuration);
    putBE32At(edts, 28, priming);
    putBE32At(edts, 32, 0x00010000);
    putBE32At(mehd, 0, 16);
    std::memcpy(mehd.data() + 4, "mehd", 4);
    putBE32At(mehd, 12, wholeDurationTicks);
    UInt32 moved = UInt32(edts.size() + mehd.size());

    // Every media byte lies after the 'moov': the chunk offsets and the fragments' base offsets move.
    for (UInt32 chunk = 0; chunk < be32At(bytes, stco + 12); chunk++)
        putBE32At(bytes, stco + 16 + 4 * chunk, be32At(bytes, stco + 16 + 4 * chunk) + moved);
    for (const auto& [moof, type] : boxesIn(bytes, moovEnd, bytes.size())) {
        if (type != "moof")
            continue;
        size_t moofEnd = moof + be32At(bytes, moof);
        for (const auto& [traf, trafType] : boxesIn(bytes, moof + 8, moofEnd)) {
            size_t tfhd = (trafType == "traf") ? findBox(bytes, traf + 8, traf + be32At(bytes, traf), "tfhd")
                                               : std::string::npos;
            if ((tfhd == std::string::npos) || ((be32At(bytes, tfhd + 8) & 1) == 0))
                continue;
            UInt64 base = (UInt64(be32At(bytes, tfhd + 16)) << 32) | be32At(bytes, tfhd + 20);
            base += moved;
            putBE32At(bytes, tfhd + 16, UInt32(base >> 32));
            putBE32At(bytes, tfhd + 20, UInt32(base));
        }
    }
    putBE32At(bytes, moov, be32At(bytes, moov) + moved);
    putBE32At(bytes, trak, be32At(bytes, trak) + UInt32(edts.size()));
    putBE32At(bytes, mvex, be32At(bytes, mvex) + UInt32(mehd.size()));
    // The later place first, so that the earlier stays where it was found.
    size_t edtsAt = tkhd + be32At(bytes, tkhd), mehdAt = mvex + 8;
    for (auto [at, box] : {std::make_pair(std::max(edtsAt, mehdAt), (edtsAt > mehdAt) ? &edts : &mehd),
                           std::make_pair(std::min(edtsAt, mehdAt), (edtsAt > mehdAt) ? &mehd : &edts)})
        bytes.insert(bytes.begin() + long(at), box->begin(), box->end());
    writeFileBytes(path, bytes);
    return true;
}

// Puts a VBR header frame as the Fraunhofer encoder writes it before the frames of an MP3 stream that has
// none (lame's with -t): a frame of the first frame's kind whose side information is empty and whose
// "VBRI" header, 32 bytes after the frame header, counts the stream's bytes and audio frames.
bool sInsertVBRIFrame(const std::string& path)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    if ((bytes.size() < 4) || (bytes[0] != 0xFF) || ((bytes[1] & 0xFE) != 0xFA))
        return false;
    // MPEG-1 Layer III: 144 × bit rate / sample rate bytes a frame, one more with the padding bit.
    static const UInt32 kBitRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const UInt32 kRates[4] = {44100, 48000, 32000, 0};
    auto frameLength = [&](size_t at) -> size_t {
        UInt32 rate = kRates[(bytes[at + 2] >> 2) & 3], bitRate = kBitRates[bytes[at + 2] >> 4] * 1000;
        if ((bytes[at] != 0xFF) || ((bytes[at + 1] & 0xFE) != 0xFA) || (rate == 0) || (bitRate == 0))
            return 0;
        return 144 * bitRate / rate + ((bytes[at + 2] >> 1) & 1);
    };
    UInt32 frames = 0;
    for (size_t at = 0; (at + 4 <= bytes.size()) && (frameLength(at) != 0); at += frameLength(at))
        frames++;
    // The first frame's header without its padding slot.
    size_t length = frameLength(0) - ((bytes[2] >> 1) & 1);
    if ((frames == 0) || (length < 36 + 26))
        return false;
    std::vector<UInt8> frame(length, 0);
    std::copy(bytes.begin(), bytes.begin() + 4, frame.begin());
    frame[2] &= 0xFD;
    std::memcpy(frame.data() + 36, "VBRI", 4);
    frame[41] = 1;  // version
    frame[45] = 75; // quality; the delay before it left at 0
    putBE32At(frame, 46, UInt32(bytes.size() + frame.size()));
    putBE32At(frame, 50, frames);
    // No table of contents: 0 entries, scale 1, 2-byte entries.
    frame[57] = 1;
    frame[59] = 2;
    bytes.insert(bytes.begin(), frame.begin(), frame.end());
    writeFileBytes(path, bytes);
    return true;
}

// Rewrites the encoder delay and padding of the LAME header in the stream's first frame (its Info or Xing
// frame, at the start of the file) and the header's checksum (CRC-16 of the frame's bytes before it), as an
// encoder that miscounted would have written them.
bool sSetLAMEDelayAndPadding(const std::string& path, UInt32 delay, UInt32 padding)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    size_t lame = 0;
    for (size_t at = 0; (at + 4 <= bytes.size()) && (at < 600); at++)
        if (std::memcmp(bytes.data() + at, "LAME", 4) == 0) {
            lame = at;
            break;
        }
    if ((lame == 0) || (lame + 36 > bytes.size()))
        return false;
    bytes[lame + 21] = UInt8(delay >> 4);
    bytes[lame + 22] = UInt8(((delay & 0x0F) << 4) | (padding >> 8));
    bytes[lame + 23] = UInt8(padding);
    UInt32 crc = 0;
    for (size_t at = 0; at < lame + 34; at++) {
        crc ^= bytes[at];
        for (int bit = 0; bit < 8; bit++)
            crc = ((crc & 1) != 0) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    bytes[lame + 34] = UInt8(crc >> 8);
    bytes[lame + 35] = UInt8(crc);
    writeFileBytes(path, bytes);
    return true;
}

class GaplessLossy : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", makeSweepWithNoise(kSourceFrames)));
        mCleanSource = sToneSweep(kSourceFrames);
    }

    // What our writers are fed (sToneSweep).
    std::vector<int16_t> mCleanSource;
};

struct SCase
{
    const char* mName;
    const char* mFileName;
    // Makes the file at the path from the source WAVE file; false when it could not.
    std::function<bool(const std::string& source, const std::string& path)> mMake;
    // The frames the decode must hold: the source's, where the file records its priming and padding;
    // otherwise (a file that records nothing, or a source lame resampled) ffmpeg's.
    bool mSourceLength;
    // ffmpeg drops the padding too (MP3: it reads the LAME header whole), or there is none to drop: its
    // decode is as long as ours. ffmpeg leaves an AAC stream's padding in.
    bool mAsLongAsFFmpeg;
    // The listed duration is the decode's, also where the file records nothing and the decode holds the
    // padding of the last packet; otherwise within a packet of it.
    bool mListedIsDecoded;
    // The largest difference, in frames, of the listed duration from the length ffprobe states: its
    // stream's duration less its start time (an MP3's stream lasts from its first frame's start to its
    // last frame's end, the delay its start time, so the padding is left). -1: not compared.
    SInt64 mFFprobeSlack;
    // The encoder codes some bands as noise (our AAC encoder does, at its defaults), which the decoder makes
    // anew from a generator that runs on from packet to packet: a decode started at a packet differs there,
    // little (the rest of the audio holds, 60 dB above the difference; a read one frame off would hold 25
    // dB above it at the sweep's frequencies).
    bool mNoiseSubstitution = false;
    // What ffmpeg's decode is taken with: every frame its decoder makes (-flags2 skip_manual), none of the
    // priming the file states skipped. For a file that states as its priming the very packet the decoder
    // makes nothing of, whose audio starts with the next packet: ffmpeg's demuxer skips that much again,
    // from the audio.
    bool mEveryDecodedFrame = false;
};

using SMake = std::function<bool(const std::string& source, const std::string& path)>;

// The file of the maker, its first packet then replaced by the one given.
SMake sWithFirstPacket(SMake make, Bytes packet)
{
    return [make, packet](const std::string& source, const std::string& path) {
        return make(source, path) && replaceFirstPacket(path, packet);
    };
}

bool sRunPeer(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

SMake sPeer(std::vector<std::string> arguments)
{
    return [arguments](const std::string& source, const std::string& path) {
        SCodecSource codecSource{"", "", arguments, false};
        return sRunPeer(commandFor(codecSource, source, path));
    };
}

// Through our own writer, as a conversion writes: the source's samples, slice by slice.
SMake sOurs(const char* writeInfo, UInt32 codecID, const std::vector<int16_t>* source)
{
    return [=](const std::string&, const std::string& path) {
        std::vector<double> samples(source->size());
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = (*source)[i] / 32768.0;
        SWriteRequest request;
        request.mWriteInfoName = writeInfo;
        request.mCodecID = codecID;
        request.mFrames = kSourceFrames;
        std::string step;
        ResultCode result = writeThroughRegistry(path, request, samples, step);
        EXPECT_EQ(result, kNoError) << step;
        return result == kNoError;
    };
}

} // namespace

// The table's rows, a test each, so that the test runner deals them out over its processes: the cases are
// made by each test (their makers use the test's folder), and it runs the row of its index.
constexpr size_t kGaplessRows = 24;

class GaplessLossyRow : public GaplessLossy, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(GaplessLossyRow, DecodesHoldTheEncodedFramesWholeAndFromEveryPosition)
{
    std::vector<std::string> aac = {"ffmpeg", "-v",  "error", "-y",   "-i",       "{in}",
                                    "-c:a",   "aac", "-b:a",  "128k", "-aac_pns", "0"};
    auto withAAC = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = aac;
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back("{out}");
        return arguments;
    };
    // ffmpeg's fragmented AAC given what a recorder writes (sAddMovieEditListToFragments), its first packet
    // then replaced by the one given, if any.
    auto fragmentWithEditList = [&](std::optional<Bytes> firstPacket) {
        return [=](const std::string& source, const std::string& path) {
            SCodecSource made{"", "",
                              withAAC({"-ar", "22050", "-movflags", "frag_keyframe", "-frag_duration",
                                       "2000000", "-f", "mp4"}),
                              false};
            if (!sRunPeer(commandFor(made, source, path)))
                return false;
            double seconds = std::atof(peerOutput({"ffprobe", "-v", "error", "-show_entries",
                                                   "format=duration", "-of", "default=nw=1:nk=1", path})
                                           .c_str());
            return sAddMovieEditListToFragments(path, 1024, UInt32(std::lround(seconds * 1000))) &&
                   (!firstPacket || replaceFirstPacket(path, *firstPacket));
        };
    };
    // ffmpeg's AAC without an edit list, given an iTunSMPB item of the priming and padding (of the source's
    // frames): the item iTunes writes, or one that counts from the packet after the first.
    auto withITunSMPB = [&](UInt32 priming, UInt32 padding) {
        return [=](const std::string& source, const std::string& path) {
            return sPeer(withAAC({"-use_editlist", "0"}))(source, path) &&
                   sAddITunSMPB(path, priming, padding, kSourceFrames);
        };
    };
    // ffmpeg's padding of the source: its priming packet, the source's frames, the rest of the last packet.
    const UInt32 padding = (kSourceFrames + 2047) / 1024 * 1024 - 1024 - kSourceFrames;
    const SMake plain = sPeer(withAAC({"-use_editlist", "0"}));
    const SCase cases[] = {
        {"lame, constant bit rate", "cbr.mp3", sPeer({"lame", "--quiet", "-b", "128", "{in}", "{out}"}), true,
         true, true, 1152},
        {"lame, variable bit rate", "vbr.mp3", sPeer({"lame", "--quiet", "-V", "4", "{in}", "{out}"}), true,
         true, true, 1152},
        {"lame, MPEG-2 mono at 22050 Hz", "m2.mp3",
         sPeer({"lame", "--quiet", "-m", "m", "--resample", "22.05", "-V", "6", "{in}", "{out}"}), false,
         true, true, 576},
        // ffprobe estimates the length of a stream without a header from its bit rate.
        {"lame without its header: nothing to trim", "bare.mp3",
         sPeer({"lame", "--quiet", "-t", "-b", "128", "{in}", "{out}"}), false, true, true, 1152},
        {"ffmpeg's MP3", "ffmpeg.mp3",
         sPeer({"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "libmp3lame", "-q:a", "4", "{out}"}),
         true, true, true, 1152},
        // ffmpeg's movie timescale is the millisecond: its edit ends within one of the tables' end.
        {"ffmpeg's AAC with an edit list", "edit.m4a", sPeer(withAAC({})), true, false, true, 45},
        // ffprobe states the tables' duration, which leaves out the last packet's padding.
        {"ffmpeg's AAC at 22050 Hz in a movie and a fragment, no edit list", "fragment.3g2",
         sPeer(withAAC(
             {"-ar", "22050", "-movflags", "frag_keyframe", "-frag_duration", "2000000", "-f", "3g2"})),
         false, true, true, 1023},
        // A recorder's form: the edit list skips the priming and ends with the movie's own samples, which
        // says nothing of the audio the fragments add. ffmpeg plays the fragments on after the edit, their
        // last packet whole.
        {"ffmpeg's AAC at 22050 Hz in a movie and a fragment, an edit list of the movie's samples",
         "fragment-edit.m4a", fragmentWithEditList(std::nullopt), false, true, true, -1},
        // Its edit's start states the packet without audio as the priming: the audio starts with the
        // next packet, where ffmpeg skips the edit's start again.
        {"the same, its first packet without audio", "fragment-edit-empty-first.m4a",
         fragmentWithEditList(endOnlyPacket()), false, true, true, -1, false, true},
        // An older encoder's forms: nothing says where the audio lies, and the last packet decodes whole.
        {"AAC with neither an edit list nor an item", "plain.m4a", plain, false, true, true, -1},
        {"the same, its first packet without audio", "plain-empty-first.m4a",
         sWithFirstPacket(plain, endOnlyPacket()), false, true, true, -1},
        // No channel element, only a fill element longer than the first 256 bytes of the packet.
        {"the same, its first packet a 269-byte fill element and the end", "plain-fill-first.m4a",
         sWithFirstPacket(plain, fillAndEndPacket(269)), false, true, true, -1},
        // libfaac's files: their first packet holds a channel element after the fill element that names the
        // encoder, and the decoder makes nothing of it.
        {"the same, its first packet libfaac's with a CPE", "plain-libfaac-first.m4a",
         sWithFirstPacket(plain, libfaacFirstPacket(2)), false, true, true, -1},
        {"3GPP, mono, its first packet libfaac's with an SCE", "libfaac-first.3g2",
         sWithFirstPacket(sPeer(withAAC({"-ac", "1", "-use_editlist", "0", "-f", "3g2"})),
                          libfaacFirstPacket(1)),
         false, true, true, -1},
        {"ffmpeg's AAC at 22050 Hz in a movie and a fragment, its first packet libfaac's",
         "fragment-libfaac-first.3g2",
         sWithFirstPacket(sPeer(withAAC({"-ar", "22050", "-movflags", "frag_keyframe", "-frag_duration",
                                         "2000000", "-f", "3g2"})),
                          libfaacFirstPacket(2)),
         false, true, true, -1},
        {"the same in a recorder's form, an edit list of the movie's samples",
         "fragment-edit-libfaac-first.m4a", fragmentWithEditList(libfaacFirstPacket(2)), false, true, true,
         -1},
        // An edit list or an item that states the packet the decoder skips as the priming: the audio starts
        // with the next packet (ffmpeg skips the stated priming of a libfaac packet once, and again of one
        // without audio).
        {"ffmpeg's AAC with an edit list, its first packet libfaac's", "edit-libfaac-first.m4a",
         sWithFirstPacket(sPeer(withAAC({})), libfaacFirstPacket(2)), true, false, true, -1},
        {"ffmpeg's AAC with an edit list, its first packet without audio", "edit-empty-first.m4a",
         sWithFirstPacket(sPeer(withAAC({})), endOnlyPacket()), true, false, true, -1, false, true},
        {"AAC with an iTunSMPB item, its first packet without audio", "itunes-empty-first.m4a",
         sWithFirstPacket(withITunSMPB(1024, padding), endOnlyPacket()), true, false, true, -1, false, true},
        // An item that counts from the packet after the one without audio says the same.
        {"the same, the item counting from the next packet", "itunes-empty-first-counted-after.m4a",
         sWithFirstPacket(withITunSMPB(0, padding), endOnlyPacket()), true, false, true, -1},
        // The Fraunhofer encoder's VBR header frame carries no audio, as a Xing or Info frame doesn't.
        {"lame without its header, behind a VBRI frame", "vbri.mp3",
         [&](const std::string& source, const std::string& path) {
             return sRunPeer({"lame", "--quiet", "-t", "-b", "128", source, path}) && sInsertVBRIFrame(path);
         },
         false, true, true, 1152},
        // ffmpeg takes the priming of the item (as its start time), not the frame count.
        {"AAC with an iTunSMPB item", "itunes.m4a", withITunSMPB(1024, padding), true, false, true, 0},
        // What our writers record, the peers read: WAVE through MP3 or AAC back to WAVE keeps the source's
        // length exactly, and ffprobe states it within one frame of the codec.
        {"our AAC", "ours.m4a", sOurs("MPEG 4 Audio", 'mp4a', &mCleanSource), true, false, true, 0, true},
        {"our MP3", "ours.mp3", sOurs("MP3", 'LAME', &mCleanSource), true, true, true, 1152},
    };
    static_assert(std::size(cases) == kGaplessRows, "the instantiation takes every row");
    {
        const SCase& c = cases[GetParam()];
        SCOPED_TRACE(c.mName);
        std::string path = mFolder + "/" + c.mFileName;
        ASSERT_TRUE(c.mMake(mFolder + "/source.wav", path));

        CFileMediaInfo info(nullptr);
        std::unique_ptr<SRegistryReader> reader;
        std::vector<double> whole;
        ASSERT_NO_FATAL_FAILURE(decodeIntactFile(path, info, reader, whole));
        std::string step;
        UInt16 channels = reader->mOutput.getChannels();
        SInt64 length = SInt64(whole.size() / channels);

        std::vector<double> theirs =
            c.mEveryDecodedFrame ? peerDecodeFloat(path, {"-flags2", "skip_manual"}) : peerDecodeFloat(path);
        SInt64 theirLength = SInt64(theirs.size() / channels);
        if (c.mSourceLength) {
            EXPECT_EQ(length, SInt64(kSourceFrames));
        }
        if (c.mAsLongAsFFmpeg) {
            EXPECT_EQ(length, theirLength);
        } else {
            // No more than the last packet's padding.
            EXPECT_LT(length, theirLength);
            EXPECT_LT(theirLength - length, 1024);
        }
        ASSERT_LE(length, theirLength);
        size_t worst = 0;
        EXPECT_LE(worstDifference(whole.data(), theirs.data(), whole.size(), worst), kLossyTolerance)
            << "worst at frame " << worst / channels;

        SInt64 listed = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
        if (c.mListedIsDecoded) {
            EXPECT_EQ(listed, length);
        } else {
            EXPECT_LE(listed, length);
            EXPECT_GT(listed + 1024, length);
        }
        if (c.mFFprobeSlack >= 0) {
            EXPECT_LE(std::abs(sFFprobeLength(path) - listed), c.mFFprobeSlack);
        }

        for (SInt64 position : positionsToReadFrom(length)) {
            SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
            std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
            const double* expected = whole.data() + size_t(position) * channels;
            if (c.mNoiseSubstitution) {
                EXPECT_GE(
                    signalToNoise(std::vector<double>(expected, expected + read.size()), read, channels, 0),
                    60.0);
            } else {
                EXPECT_LE(worstDifference(read.data(), expected, read.size(), worst), kLossyTolerance)
                    << "worst at frame " << worst / channels << " after the position";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GaplessLossyRow, ::testing::Range(size_t(0), kGaplessRows));

// An MP3 whose LAME header states more delay and padding than its frames hold (3 MPEG-2 frames, 1,728
// samples; delay 576 and padding 1,452) states nothing that can be so: it reads whole, with a warning,
// rather than as no audio. The frames are ffmpeg's when it leaves the header's trim to its caller.
TEST_F(GaplessLossy, AnMP3WhoseTrimPassesItsFramesReadsWholeWithAWarning)
{
    std::string source = mFolder + "/short.wav", path = mFolder + "/overlong.mp3";
    ASSERT_TRUE(
        sRunPeer({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050",
                  "-af", "atrim=end_sample=200", "-ac", "1", source}));
    ASSERT_TRUE(sRunPeer({"lame", "--quiet", "-m", "m", "-b", "64", source, path}));
    ASSERT_TRUE(sSetLAMEDelayAndPadding(path, 576, 1452));
    std::vector<double> theirs = peerDecodeFloat(path);
    ASSERT_LT(theirs.size(), 1728u) << "ffmpeg no longer trims by the header";
    std::vector<double> untrimmed = peerDecodeFloat(path, {"-flags2", "skip_manual"});
    ASSERT_EQ(untrimmed.size(), 1728u);

    CLogCapture log;
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info)) << "not identified";
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 1728);
    std::string step;
    std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
    ASSERT_NE(reader, nullptr) << step;
    ASSERT_EQ(reader->mOutput.getChannels(), 1);
    std::vector<double> whole = readToEnd(*reader, step);
    ASSERT_EQ(whole.size(), 1728u) << step;
    size_t worst = 0;
    EXPECT_LE(worstDifference(whole.data(), untrimmed.data(), whole.size(), worst), kLossyTolerance)
        << "worst at frame " << worst;
    for (SInt64 position : positionsToReadFrom(1728)) {
        SCOPED_TRACE("at frame " + std::to_string(position));
        std::vector<double> read = readToEndFrom(*reader, position, step);
        ASSERT_EQ(SInt64(read.size()), 1728 - position) << step;
        EXPECT_LE(worstDifference(read.data(), whole.data() + position, read.size(), worst), kLossyTolerance)
            << "worst at frame " << worst << " after the position";
    }
    std::string logged = log.take();
    EXPECT_NE(logged.find("delay and padding"), std::string::npos) << logged;
}
