// What the audio converter tests share: input procedures over packets and PCM in memory, a converter run
// to the end, the peer tools that make and read the fixtures, and small readers and writers of the
// containers the fixtures travel in (WAVE, CAF, ADTS, MPEG audio frames), written from the formats' rules
// without the code under test.
#pragma once

#include "../FileBytes.h"
#include "platform/AudioConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

using namespace platform;

// Built from single bytes, so neither the alignment of p nor the host's byte order matters. Each
// byte is widened before its shift, because a UInt8 would promote to a signed int that cannot hold
// 0x80 << 24. Four bytes must be readable at p.
inline UInt32 readBE32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
inline UInt32 readLE32(const UInt8* p)
{
    return (UInt32(p[3]) << 24) | (UInt32(p[2]) << 16) | (UInt32(p[1]) << 8) | p[0];
}
inline UInt64 readBE64(const UInt8* p)
{
    return (UInt64(readBE32(p)) << 32) | readBE32(p + 4);
}
inline void appendBE32(std::vector<UInt8>& bytes, UInt32 value)
{
    // The highest byte goes first: 0x01020304 is appended as 1, 2, 3, 4. The counter has to be
    // signed, since the loop ends when it reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}
inline void appendBE64(std::vector<UInt8>& bytes, UInt64 value)
{
    appendBE32(bytes, UInt32(value >> 32));
    appendBE32(bytes, UInt32(value));
}

inline std::vector<UInt8> readFileBytes(const std::string& path)
{
    return testfiles::sFileBytes<std::vector<UInt8>>(path);
}
inline void writeFileBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a peer tool; a tool that is missing or fails fails the test.
inline bool runTool(const std::string& command)
{
    int result = std::system((command + " >/dev/null 2>&1").c_str());
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // caller learns of the failure from the result.
    EXPECT_EQ(result, 0) << command;
    return result == 0;
}

// What a peer tool writes to its standard output; a tool that is missing or fails fails the test.
inline std::string outputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t count;
    // The pipe is drained before pclose(), as a tool still writing to a closed pipe could die of
    // it and report a failure. Appending by count keeps zero bytes in the output.
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

// ffmpeg's own decode of a file, as interleaved 32-bit floats.
inline std::vector<float> decodeWithFFmpeg(const std::string& path, const std::string& extra = "")
{
    std::string raw = path + ".f32";
    // The extra arguments stand before -i, so ffmpeg applies them to the input. The path is in
    // single quotes and may hold spaces, but not a single quote. The raw file stays beside the
    // input, and -y lets a later run replace it.
    if (!runTool("ffmpeg -v error -y " + extra + " -i '" + path + "' -f f32le -c:a pcm_f32le '" + raw + "'"))
        return {};
    std::vector<UInt8> bytes = readFileBytes(raw);
    std::vector<float> samples(bytes.size() / 4);
    // The bytes are little-endian floats copied as they are, which relies on a little-endian host.
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Packets in memory, handed over `perCall` at a time with their descriptions (or without, when
// `describe` is false). `depleteEvery` > 0 answers 'depl' before every that many calls with data.
struct SPacketFeed
{
    // The packets end to end. proc hands out pointers into this memory, and add() may reallocate
    // it, so packets are added before the conversion starts.
    std::vector<UInt8> mBytes;
    std::vector<SAudioPacketDescription> mPackets;
    UInt32 mChannels = 1;
    size_t mNext = 0;
    size_t mPerCall = 1;
    bool mDescribe = true;
    // The descriptions handed out by the latest call. They live in the feed because the converter
    // reads them after proc has returned, and the next call that has data overwrites them.
    std::vector<SAudioPacketDescription> mGiven;
    UInt32 mCalls = 0;

    void add(const UInt8* bytes, size_t size)
    {
        // Recorded before the bytes are inserted, while the size of mBytes is still this packet's
        // start: packets of 100 and 50 bytes get the offsets 0 and 100.
        mPackets.push_back(SAudioPacketDescription{SInt64(mBytes.size()), 0, UInt32(size)});
        mBytes.insert(mBytes.end(), bytes, bytes + size);
    }

    static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData,
                       const SAudioPacketDescription** descriptions, void* context)
    {
        auto& feed = *static_cast<SPacketFeed*>(context);
        feed.mCalls++;
        // The number of packets comes from mPerCall and what is left, not from the request in
        // ioPackets.
        size_t count = std::min<size_t>({feed.mPerCall, feed.mPackets.size() - feed.mNext});
        // No packets with status 0 marks the end of the input, and each later call answers the
        // same.
        if (count == 0) {
            ioPackets = 0;
            return 0;
        }
        // The packets handed over lie together; their offsets are made relative to the first.
        const SAudioPacketDescription& first = feed.mPackets[feed.mNext];
        const SAudioPacketDescription& last = feed.mPackets[feed.mNext + count - 1];
        feed.mGiven.assign(feed.mPackets.begin() + SInt64(feed.mNext),
                           feed.mPackets.begin() + SInt64(feed.mNext + count));
        // Packets at 100 (50 bytes) and 150 (30 bytes) become 0 and 50, in a buffer that starts at
        // 100 and holds 80 bytes. `first` refers to mPackets, not to these copies, so its offset
        // stays fixed while the loop subtracts it.
        for (SAudioPacketDescription& given : feed.mGiven)
            given.mStartOffset -= first.mStartOffset;
        ioData.mBuffers[0].mData = feed.mBytes.data() + first.mStartOffset;
        ioData.mBuffers[0].mDataByteSize =
            UInt32(last.mStartOffset + last.mDataByteSize - first.mStartOffset);
        ioData.mBuffers[0].mChannels = feed.mChannels;
        if (descriptions != nullptr)
            *descriptions = feed.mDescribe ? feed.mGiven.data() : nullptr;
        ioPackets = UInt32(count);
        feed.mNext += count;
        return 0;
    }
};

// Interleaved (or per-channel, when `mPlanes` is used) PCM in memory, `mSlice` frames per call at most.
struct SPCMFeed
{
    std::vector<UInt8> mBytes;
    // Must be set before frameCount() or proc runs, as the frame count is a division by it.
    UInt32 mBytesPerFrame = 0;
    size_t mNext = 0;
    size_t mSlice = 4096;
    UInt32 mCalls = 0;
    // 'depl' after this many frames, once (0: never).
    size_t mDepleteAt = 0;
    bool mDepleted = false;

    size_t frameCount() const { return mBytes.size() / mBytesPerFrame; }

    static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData, const SAudioPacketDescription**,
                       void* context)
    {
        auto& feed = *static_cast<SPCMFeed*>(context);
        feed.mCalls++;
        // With mDepleteAt at 5000 and large requests, the calls give 4096 frames, then 904, then
        // the depleted status once, and then go on from frame 5000. A mark beyond the end of the
        // data is never reached, so the feed just ends.
        if ((feed.mDepleteAt > 0) && !feed.mDepleted && (feed.mNext >= feed.mDepleteAt)) {
            feed.mDepleted = true;
            ioPackets = 0;
            return kAudioConverterInputDepleted;
        }
        size_t end = feed.frameCount();
        // Stops a call exactly at the mark instead of running past it. The branch above has
        // already dealt with mNext at or beyond the mark, so end - mNext cannot wrap below zero.
        if ((feed.mDepleteAt > 0) && !feed.mDepleted)
            end = std::min(end, feed.mDepleteAt);
        size_t count = std::min({size_t(ioPackets), feed.mSlice, end - feed.mNext});
        ioData.mBuffers[0].mData = feed.mBytes.data() + feed.mNext * feed.mBytesPerFrame;
        ioData.mBuffers[0].mDataByteSize = UInt32(count * feed.mBytesPerFrame);
        // At the end of the data this is 0 with status 0, the same end of input that SPacketFeed
        // gives.
        ioPackets = UInt32(count);
        feed.mNext += count;
        return 0;
    }
};

template <typename T> std::vector<UInt8> bytesOf(const std::vector<T>& values)
{
    std::vector<UInt8> bytes(values.size() * sizeof(T));
    // Keeps the host's byte order, so the format given to the converter has to state that same
    // order.
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline SAudioStreamFormat pcmFormat(Float64 rate, UInt32 channels, UInt32 bits, bool isFloat,
                                    bool bigEndian = false, bool interleaved = true)
{
    UInt32 flags = (isFloat ? kAudioFlagFloat : kAudioFlagSignedInteger) | kAudioFlagPacked |
                   (bigEndian ? kAudioFlagBigEndian : 0) | (interleaved ? 0 : kAudioFlagNonInterleaved);
    // For 16-bit stereo this is 4 interleaved and 2 with a buffer per channel. A PCM packet is one
    // frame, so the same number serves for packet and frame.
    UInt32 bytes = (bits / 8) * (interleaved ? channels : 1);
    return SAudioStreamFormat{rate, kAudioFormatLinearPCM, flags, bytes, 1, bytes, channels, bits, 0};
}

// Decodes (or converts) everything the feed gives into interleaved floats, `slice` frames per fill.
template <typename Feed>
SInt32 convertToFloats(CAudioConverter& converter, Feed& feed, std::vector<float>& out, UInt32 slice = 1000)
{
    // The converter's output must be interleaved 32-bit float, as the buffer is sized and read
    // that way.
    UInt32 channels = converter.getOutputFormat().mChannelsPerFrame;
    std::vector<float> buffer(size_t(slice) * channels);
    // The bound turns a converter that never reports its end into a -1 instead of a hung test.
    for (int guard = 0; guard < 1000000; guard++) {
        // Set up anew for each fill, since the fill overwrites the byte size with what it
        // produced, just as `packets` goes in as room and comes back as frames written.
        SAudioBuffer audio{channels, UInt32(buffer.size() * 4), buffer.data()};
        SAudioBufferList list{1, &audio};
        UInt32 packets = slice;
        SInt32 status = converter.fill(&Feed::proc, &feed, packets, list, nullptr);
        EXPECT_EQ(audio.mDataByteSize, packets * channels * 4);
        // Appended before the status is looked at, so frames that arrive along with a depleted
        // status are kept. The caller can then call again with the same feed and `out` to
        // continue.
        out.insert(out.end(), buffer.begin(), buffer.begin() + SInt64(packets) * channels);
        if (status != 0)
            return status;
        if (packets == 0)
            return 0;
    }
    return -1;
}

inline SAudioStreamFormat floatOutput(Float64 rate, UInt32 channels)
{
    return pcmFormat(rate, channels, 32, true);
}

// The lag (ours later by lag frames when positive) within ±maxLag at which the two interleaved signals
// agree best, by the sum of squared differences over the first `span` frames of theirs.
inline int bestLag(const std::vector<float>& ours, const std::vector<float>& theirs, UInt32 channels,
                   int maxLag, size_t span)
{
    int best = 0;
    double bestError = INFINITY;
    for (int lag = -maxLag; lag <= maxLag; lag++) {
        double error = 0;
        size_t counted = 0;
        for (size_t f = 0; f < span; f++) {
            // With a lag of 3, frame 0 of theirs is compared with frame 3 of ours. The index is
            // signed so that a negative one is caught before it is cast to size_t.
            SInt64 o = SInt64(f) + lag;
            if ((o < 0) || (size_t(o) * channels + channels > ours.size()) ||
                ((f + 1) * channels > theirs.size()))
                continue;
            for (UInt32 c = 0; c < channels; c++) {
                double d = double(ours[size_t(o) * channels + c]) - theirs[f * channels + c];
                error += d * d;
            }
            counted++;
        }
        // The error is a plain sum, so a lag with little overlap would win just by having few
        // terms; more than half the span must be compared, 501 frames of 1000. On a tie the
        // earliest, most negative lag is kept, and 0 is returned if no lag qualifies.
        if ((counted > span / 2) && (error < bestError)) {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

// Largest absolute difference over the frames both hold, ours shifted by lag.
inline double maxDifference(const std::vector<float>& ours, const std::vector<float>& theirs, UInt32 channels,
                            int lag, size_t& compared)
{
    double most = 0;
    // Tells the caller how much the result rests on: without any overlap the difference is 0 as
    // well, so a test should check this count too.
    compared = 0;
    for (size_t f = 0; (f + 1) * channels <= theirs.size(); f++) {
        SInt64 o = SInt64(f) + lag;
        if ((o < 0) || (size_t(o + 1) * channels > ours.size()))
            continue;
        for (UInt32 c = 0; c < channels; c++)
            most =
                std::max(most, std::fabs(double(ours[size_t(o) * channels + c]) - theirs[f * channels + c]));
        compared++;
    }
    return most;
}

// Frequency of a channel by its rising zero crossings.
inline double zeroCrossingFrequency(const std::vector<float>& samples, UInt32 channels, UInt32 channel,
                                    double rate, size_t skip)
{
    size_t first = 0, last = 0, count = 0;
    size_t frames = samples.size() / channels;
    // Leaves out `skip` frames at both ends, where a codec's edges would disturb the count. It
    // starts one later because the frame before is read, and adds skip on the left side because
    // frames - skip could wrap.
    for (size_t f = skip + 1; f + skip < frames; f++) {
        if ((samples[(f - 1) * channels + channel] < 0) && (samples[f * channels + channel] >= 0)) {
            if (count == 0)
                first = f;
            last = f;
            count++;
        }
    }
    // n crossings enclose n - 1 periods: 11 crossings from frame 48 to frame 528 at 48 kHz give 10
    // * 48000 / 480 = 1000 Hz. Fewer than two crossings, as in silence, give 0.
    return (count > 1) ? (count - 1) * rate / double(last - first) : 0;
}

// ---- Containers

// The 'data' chunk of a RIFF WAVE file, and its format tag and channels.
inline bool readWaveData(const std::vector<UInt8>& file, std::vector<UInt8>& data, UInt32& formatTag,
                         UInt32& channels)
{
    if ((file.size() < 12) || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4))
        return false;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        UInt32 size = readLE32(file.data() + at + 4);
        // A chunk that claims more than the file holds is cut to what is there, which keeps the
        // copy below within the file.
        if (size > file.size() - at - 8)
            size = UInt32(file.size() - at - 8);
        if (!std::memcmp(file.data() + at, "fmt ", 4) && (size >= 4)) {
            formatTag = UInt32(file[at + 8]) | (UInt32(file[at + 9]) << 8);
            channels = UInt32(file[at + 10]) | (UInt32(file[at + 11]) << 8);
        }
        // The walk ends here, so 'fmt ' has to come before 'data'; otherwise formatTag and
        // channels keep the values the caller gave them.
        if (!std::memcmp(file.data() + at, "data", 4)) {
            data.assign(file.begin() + SInt64(at + 8), file.begin() + SInt64(at + 8 + size));
            return true;
        }
        // RIFF chunks are padded to an even length that their size does not count: a body of 5
        // bytes moves on by 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

// A Core Audio Format file: the description, cookie, packet sizes (variable-size formats) and data.
struct SCAFFile
{
    SAudioStreamFormat mFormat;
    std::vector<UInt8> mCookie;
    // One byte count per packet of mData, in order. makeCAF writes them only when the format's
    // bytes per packet is 0.
    std::vector<UInt32> mPacketSizes;
    UInt32 mPrimingFrames = 0;
    UInt32 mRemainderFrames = 0;
    UInt64 mValidFrames = 0;
    std::vector<UInt8> mData;
};

inline UInt64 takeVarint(const std::vector<UInt8>& bytes, size_t& at)
{
    // Seven bits per byte, highest group first, with the top bit set on all but the last: 0x82
    // 0x2C is 2 * 128 + 44 = 300. `at` is left on the byte after the number, or at the end if the
    // bytes run out.
    UInt64 value = 0;
    while (at < bytes.size()) {
        UInt8 byte = bytes[at++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

inline bool readCAF(const std::vector<UInt8>& file, SCAFFile& caf)
{
    if ((file.size() < 8) || std::memcmp(file.data(), "caff", 4))
        return false;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        UInt32 type = readBE32(file.data() + at);
        UInt64 size = readBE64(file.data() + at + 4);
        size_t body = at + 12;
        // A size of -1 means the chunk runs to the end of the file. Cutting larger sizes as well
        // keeps each body, and the step to the next chunk, within the file.
        if ((size == UInt64(-1)) || (size > file.size() - body))
            size = file.size() - body;
        const UInt8* p = file.data() + body;
        if ((type == 'desc') && (size >= 32)) {
            // The rate is a big-endian double, so its bits are put in order as an integer and then
            // copied over.
            UInt64 rateBits = readBE64(p);
            double rate;
            std::memcpy(&rate, &rateBits, 8);
            // The description in the file has no bytes per frame, so that field is set to 0 even
            // for PCM.
            caf.mFormat = SAudioStreamFormat{rate,
                                             readBE32(p + 8),
                                             readBE32(p + 12),
                                             readBE32(p + 16),
                                             readBE32(p + 20),
                                             0,
                                             readBE32(p + 24),
                                             readBE32(p + 28),
                                             0};
        } else if (type == 'kuki') {
            caf.mCookie.assign(p, p + size);
        } else if ((type == 'pakt') && (size >= 24)) {
            UInt64 packets = readBE64(p);
            caf.mValidFrames = readBE64(p + 8);
            caf.mPrimingFrames = readBE32(p + 16);
            caf.mRemainderFrames = readBE32(p + 20);
            std::vector<UInt8> table(p + 24, p + size);
            size_t position = 0;
            // Stops at the end of the table, however many packets the header claims. The sizes are
            // appended, so the caller passes a fresh SCAFFile.
            for (UInt64 i = 0; i < packets && position < table.size(); i++)
                caf.mPacketSizes.push_back(UInt32(takeVarint(table, position)));
        } else if ((type == 'data') && (size >= 4)) {
            // The first four bytes are the chunk's edit count, not audio.
            caf.mData.assign(p + 4, p + size);
        }
        at = body + size;
    }
    // Success only means that a description with a format was found; the cookie, the packet table
    // and the data may each be absent.
    return caf.mFormat.mFormatID != 0;
}

inline void appendVarint(std::vector<UInt8>& bytes, UInt64 value)
{
    UInt8 groups[10];
    int count = 0;
    // Splits off the low groups first and writes them in reverse: 300 gives the groups 44 and 2,
    // written as 0x82 0x2C. Zero still takes one pass and so one byte, and 64 bits need at most
    // the ten groups there is room for.
    do {
        groups[count++] = UInt8(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 0) {
        count--;
        bytes.push_back(UInt8(groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

inline void appendChunk(std::vector<UInt8>& file, OSType type, const std::vector<UInt8>& body)
{
    appendBE32(file, type);
    // The size covers the body alone, not the 12 bytes of type and size before it.
    appendBE64(file, body.size());
    file.insert(file.end(), body.begin(), body.end());
}

inline std::vector<UInt8> makeCAF(const SCAFFile& caf)
{
    std::vector<UInt8> file = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
    std::vector<UInt8> desc;
    UInt64 rateBits;
    std::memcpy(&rateBits, &caf.mFormat.mSampleRate, 8);
    appendBE64(desc, rateBits);
    // The order has to match what readCAF takes apart: bytes per packet, then frames per packet,
    // channels and bits.
    for (UInt32 value :
         {caf.mFormat.mFormatID, caf.mFormat.mFormatFlags, caf.mFormat.mBytesPerPacket,
          caf.mFormat.mFramesPerPacket, caf.mFormat.mChannelsPerFrame, caf.mFormat.mBitsPerChannel})
        appendBE32(desc, value);
    appendChunk(file, 'desc', desc);
    if (!caf.mCookie.empty())
        appendChunk(file, 'kuki', caf.mCookie);
    // Zero bytes per packet marks a variable packet size, and then a reader needs the table to
    // find where each packet starts.
    if (caf.mFormat.mBytesPerPacket == 0) {
        std::vector<UInt8> pakt;
        appendBE64(pakt, caf.mPacketSizes.size());
        appendBE64(pakt, caf.mValidFrames);
        appendBE32(pakt, caf.mPrimingFrames);
        appendBE32(pakt, caf.mRemainderFrames);
        for (UInt32 size : caf.mPacketSizes)
            appendVarint(pakt, size);
        appendChunk(file, 'pakt', pakt);
    }
    // The edit count that precedes the audio; readCAF skips these four bytes.
    std::vector<UInt8> data = {0, 0, 0, 1};
    data.insert(data.end(), caf.mData.begin(), caf.mData.end());
    appendChunk(file, 'data', data);
    return file;
}

// The frames of an ADTS stream: offset and length of each, header included.
inline std::vector<SAudioPacketDescription> splitADTS(const std::vector<UInt8>& stream)
{
    std::vector<SAudioPacketDescription> frames;
    size_t at = 0;
    while (at + 7 <= stream.size() && stream[at] == 0xFF && (stream[at + 1] & 0xF0) == 0xF0) {
        // The length is 13 bits over three bytes: the low 2 of the first, all 8 of the second and
        // the top 3 of the third. With 0x80, 0x20 and 0x9F it is 0 + 256 + 4 = 260.
        UInt32 length =
            ((UInt32(stream[at + 3]) & 3) << 11) | (UInt32(stream[at + 4]) << 3) | (stream[at + 5] >> 5);
        // A length below the 7-byte header cannot be a frame, and 0 would keep the loop in place
        // for good. A last frame that is cut short is left out.
        if ((length < 7) || (at + length > stream.size()))
            break;
        frames.push_back(SAudioPacketDescription{SInt64(at), 0, length});
        at += length;
    }
    return frames;
}

// The frames of an MPEG audio Layer III stream (MPEG-1, 2 and 2.5), after any ID3v2 tag.
inline std::vector<SAudioPacketDescription> splitMPEGAudio(const std::vector<UInt8>& stream)
{
    static const UInt32 kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const UInt32 kBitRates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    std::vector<SAudioPacketDescription> frames;
    size_t at = 0;
    // The tag's size has 7 bits per byte and leaves out the tag's own 10 header bytes: sizes bytes
    // of 0, 0, 2, 1 mean 257, so the audio starts at 267.
    if ((stream.size() > 10) && !std::memcmp(stream.data(), "ID3", 3))
        at = 10 +
             ((UInt32(stream[6]) << 21) | (UInt32(stream[7]) << 14) | (UInt32(stream[8]) << 7) | stream[9]);
    while (at + 4 <= stream.size()) {
        const UInt8* h = stream.data() + at;
        // Wants the 11 sync bits and the layer bits 01, which stand for Layer III. Anything else,
        // such as a tag at the end of the file, ends the list with the frames found so far.
        if ((h[0] != 0xFF) || ((h[1] & 0xE0) != 0xE0) || (((h[1] >> 1) & 3) != 1))
            break;
        UInt32 version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        UInt32 rateIndex = (h[2] >> 2) & 3;
        UInt32 bitRate = kBitRates[version == 3 ? 0 : 1][h[2] >> 4] * 1000;
        // Both ends of the bit rate table are 0, so a free-format or invalid index stops here, as
        // do the reserved sample rate and version. Without this the rate lookup could read outside
        // its table.
        if ((rateIndex == 3) || (bitRate == 0) || (version == 1))
            break;
        UInt32 rate = kRates[version == 3 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
        // A frame holds 1152 samples in MPEG-1 and 576 in the others, and an eighth of that gives
        // 144 and 72. At 128 kbit/s and 44.1 kHz, 144 * 128000 / 44100 is cut to 417, or 418 with
        // the padding byte.
        UInt32 length = (version == 3 ? 144 : 72) * bitRate / rate + ((h[2] >> 1) & 1);
        if (at + length > stream.size())
            break;
        frames.push_back(SAudioPacketDescription{SInt64(at), 0, length});
        at += length;
    }
    return frames;
}

inline std::vector<int16_t> sineInt16(size_t frames, UInt32 channels, double frequency, double rate,
                                      double level)
{
    std::vector<int16_t> samples(frames * channels);
    for (size_t f = 0; f < frames; f++)
        for (UInt32 c = 0; c < channels; c++)
            samples[f * channels + c] = int16_t(
                std::lrint(level * 32767 * std::sin(2 * M_PI * frequency * (c + 1) * double(f) / rate)));
    return samples;
}

// A 16-bit PCM WAVE file of interleaved samples.
inline std::vector<UInt8> makeWave16(const std::vector<int16_t>& samples, UInt32 channels, UInt32 rate)
{
    auto le32 = [](std::vector<UInt8>& b, UInt32 v) {
        for (int i = 0; i < 4; i++)
            b.push_back(UInt8(v >> (8 * i)));
    };
    auto le16 = [](std::vector<UInt8>& b, UInt32 v) {
        b.push_back(UInt8(v));
        b.push_back(UInt8(v >> 8));
    };
    UInt32 dataSize = UInt32(samples.size() * 2);
    std::vector<UInt8> file = {'R', 'I', 'F', 'F'};
    // Counts all that follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header, and the samples. 1000 stereo frames are 4000 bytes of data, giving
    // 4036.
    le32(file, 36 + dataSize);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(file, 16);
    le16(file, 1);
    le16(file, channels);
    le32(file, rate);
    // Bytes per second, then bytes per frame: 48 kHz stereo gives 192000 and 4.
    le32(file, rate * channels * 2);
    le16(file, channels * 2);
    le16(file, 16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le32(file, dataSize);
    // The samples go in as the host stores them, which matches WAVE's little-endian order only on
    // a little-endian host. Their size is always even, so no padding byte is needed.
    std::vector<UInt8> data = bytesOf(samples);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace audiotest
