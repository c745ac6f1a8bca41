// Hand-made MPEG-4 bytes for the reader's tests: atoms as size, type and contents, and a small audio file
// whose every table a test can replace, written from the file format's rules without the code under test.
#pragma once

#include "toolbox/Types.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace mp4test {

using Bytes = std::vector<UInt8>;

inline void put16(Bytes& bytes, UInt32 value)
{
    bytes.push_back(UInt8(value >> 8));
    bytes.push_back(UInt8(value));
}
inline void put32(Bytes& bytes, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}
inline void put64(Bytes& bytes, UInt64 value)
{
    put32(bytes, UInt32(value >> 32));
    put32(bytes, UInt32(value));
}
inline void putType(Bytes& bytes, const std::string& type)
{
    bytes.insert(bytes.end(), type.begin(), type.end());
}
inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// An atom of the type (four bytes; "\xA9nam" for '©nam') around the contents.
inline Bytes atom(const std::string& type, const Bytes& contents)
{
    Bytes bytes;
    put32(bytes, UInt32(contents.size() + 8));
    putType(bytes, type);
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    return bytes;
}
inline Bytes atom(const std::string& type, std::initializer_list<Bytes> children)
{
    return atom(type, concat(children));
}
// A full-box's version and flags, then the fields as 32-bit words.
inline Bytes fullBox(UInt8 version, UInt32 flags, std::initializer_list<UInt32> words)
{
    Bytes bytes{version, UInt8(flags >> 16), UInt8(flags >> 8), UInt8(flags)};
    for (UInt32 word : words)
        put32(bytes, word);
    return bytes;
}

inline Bytes mvhd(UInt32 timescale, UInt32 duration)
{
    Bytes contents = fullBox(0, 0, {0, 0, timescale, duration, 0x00010000});
    put16(contents, 0x0100);
    contents.resize(100, 0);
    return atom("mvhd", contents);
}
inline Bytes tkhd(UInt32 duration)
{
    Bytes contents = fullBox(0, 7, {0, 0, 1, 0, duration});
    contents.resize(84, 0);
    return atom("tkhd", contents);
}
inline Bytes hdlr(const std::string& handler)
{
    Bytes contents = fullBox(0, 0, {0});
    putType(contents, handler);
    contents.resize(24, 0);
    return atom("hdlr", contents);
}
inline Bytes mdhd(UInt32 timescale, UInt32 duration)
{
    Bytes contents = fullBox(0, 0, {0, 0, timescale, duration});
    put32(contents, 0);
    return atom("mdhd", contents);
}

// A version 0 sound sample entry of the format with its extension atom ('esds' or 'alac').
inline Bytes soundEntry(const std::string& format, UInt16 channels, UInt16 bits, UInt32 rate,
                        const Bytes& extension)
{
    Bytes entry(6, 0);
    put16(entry, 1); // data reference index
    put16(entry, 0); // version
    put16(entry, 0); // revision
    put32(entry, 0); // vendor
    put16(entry, channels);
    put16(entry, bits);
    put16(entry, 0);          // compression ID
    put16(entry, 0);          // packet size
    put32(entry, rate << 16); // 16.16
    entry.insert(entry.end(), extension.begin(), extension.end());
    return atom(format, entry);
}
inline Bytes stsd(const Bytes& entry)
{
    return atom("stsd", concat({fullBox(0, 0, {1}), entry}));
}

// An ES descriptor of AAC with the audio-specific configuration's object type, frequency index and channel
// configuration; `extended` writes the four-byte length forms.
inline Bytes esDescriptor(UInt32 objectType, UInt32 frequencyIndex, UInt32 channels, UInt32 maxBitRate,
                          UInt32 averageBitRate, bool extended = false)
{
    auto descriptor = [extended](UInt8 tag, const Bytes& contents) {
        Bytes bytes{tag};
        if (extended)
            bytes.insert(bytes.end(), {0x80, 0x80, 0x80});
        bytes.push_back(UInt8(contents.size()));
        bytes.insert(bytes.end(), contents.begin(), contents.end());
        return bytes;
    };
    UInt16 config = UInt16((objectType << 11) | (frequencyIndex << 7) | (channels << 3));
    Bytes specific = descriptor(5, Bytes{UInt8(config >> 8), UInt8(config)});
    Bytes decoderConfig{0x40, 0x15, 0, 0x18, 0};
    put32(decoderConfig, maxBitRate);
    put32(decoderConfig, averageBitRate);
    decoderConfig.insert(decoderConfig.end(), specific.begin(), specific.end());
    Bytes es{0, 1, 0};
    Bytes dc = descriptor(4, decoderConfig);
    es.insert(es.end(), dc.begin(), dc.end());
    Bytes sl = descriptor(6, Bytes{2});
    es.insert(es.end(), sl.begin(), sl.end());
    return descriptor(3, es);
}
inline Bytes esds(const Bytes& descriptor)
{
    return atom("esds", concat({fullBox(0, 0, {}), descriptor}));
}

struct STableEntry
{
    UInt32 mCount;
    UInt32 mValue;
};
inline Bytes stts(std::initializer_list<STableEntry> entries)
{
    Bytes contents = fullBox(0, 0, {UInt32(entries.size())});
    for (const auto& entry : entries) {
        put32(contents, entry.mCount);
        put32(contents, entry.mValue);
    }
    return atom("stts", contents);
}
struct SChunkRun
{
    UInt32 mFirstChunk;
    UInt32 mSamplesPerChunk;
};
inline Bytes stsc(std::initializer_list<SChunkRun> runs)
{
    Bytes contents = fullBox(0, 0, {UInt32(runs.size())});
    for (const auto& run : runs) {
        put32(contents, run.mFirstChunk);
        put32(contents, run.mSamplesPerChunk);
        put32(contents, 1);
    }
    return atom("stsc", contents);
}
inline Bytes stsz(UInt32 constantSize, const std::vector<UInt32>& sizes, UInt32 count)
{
    Bytes contents = fullBox(0, 0, {constantSize, count});
    for (UInt32 size : sizes)
        put32(contents, size);
    return atom("stsz", contents);
}
inline Bytes stco(const std::vector<UInt32>& offsets)
{
    Bytes contents = fullBox(0, 0, {UInt32(offsets.size())});
    for (UInt32 offset : offsets)
        put32(contents, offset);
    return atom("stco", contents);
}
inline Bytes co64(const std::vector<UInt64>& offsets)
{
    Bytes contents = fullBox(0, 0, {UInt32(offsets.size())});
    for (UInt64 offset : offsets)
        put64(contents, offset);
    return atom("co64", contents);
}

// A movie fragment of the track (ID 1) as a segmenter writes it: 'moof' with one run of the samples' stated
// durations and sizes, its data counted from the 'moof', then the 'mdat' of the samples, each the packet.
struct SFragmentSample
{
    UInt32 mDuration;
    UInt32 mSize;
};
inline Bytes fragment(UInt32 sequence, const std::vector<SFragmentSample>& samples, const Bytes& packet)
{
    auto moofWith = [&](UInt32 dataOffset) {
        // Sample durations and sizes present, and the data offset.
        Bytes run = fullBox(0, 0x000301, {UInt32(samples.size()), dataOffset});
        for (const SFragmentSample& sample : samples) {
            put32(run, sample.mDuration);
            put32(run, sample.mSize);
        }
        // The data's base is the 'moof'.
        Bytes tfhd = atom("tfhd", fullBox(0, 0x020000, {1}));
        return atom("moof",
                    {atom("mfhd", fullBox(0, 0, {sequence})), atom("traf", {tfhd, atom("trun", run)})});
    };
    Bytes data;
    for (const SFragmentSample& sample : samples) {
        Bytes bytes = packet;
        bytes.resize(sample.mSize, 0);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return concat({moofWith(UInt32(moofWith(0).size() + 8)), atom("mdat", data)});
}

// An 'ilst' item atom holding one 'data' atom of the flags and value.
inline Bytes item(const std::string& type, UInt32 flags, const Bytes& value)
{
    return atom(type, {atom("data", concat({fullBox(0, flags, {0}), value}))});
}
inline Bytes textItem(const std::string& type, const std::string& text)
{
    return item(type, 1, Bytes(text.begin(), text.end()));
}
inline Bytes hdlrOfMetadata()
{
    Bytes contents = fullBox(0, 0, {0});
    putType(contents, "mdir");
    putType(contents, "appl");
    contents.resize(25, 0);
    return atom("hdlr", contents);
}
// 'udta' with 'meta' and the items' 'ilst'.
inline Bytes ilst(std::initializer_list<Bytes> items)
{
    return atom("udta", {atom("meta", concat({fullBox(0, 0, {}), hdlrOfMetadata(), atom("ilst", items)}))});
}

inline Bytes ftyp()
{
    Bytes contents;
    putType(contents, "M4A ");
    put32(contents, 0x200);
    putType(contents, "isomM4A mp42");
    return atom("ftyp", contents);
}

// The parts of a file of one sound track; each can be replaced before build.
struct SSoundFile
{
    UInt32 mMovieTimescale = 44100;
    UInt32 mMovieDuration = 4096;
    UInt32 mTrackDuration = 4096;
    std::string mHandler = "soun";
    Bytes mMdhd = mdhd(44100, 4096);
    Bytes mStsd = stsd(soundEntry("mp4a", 2, 16, 44100, esds(esDescriptor(2, 4, 2, 160000, 128000))));
    Bytes mStts = stts({{4, 1024}});
    Bytes mStsc = stsc({{1, 4}});
    Bytes mStsz = stsz(0, {10, 11, 12, 13}, 4);
    // None: a 'stco' pointing at the start of 'mdat''s contents.
    Bytes mChunkOffsets;
    Bytes mUdta;
    Bytes mMdat = Bytes(46, 0x5A);
    bool mMoovFirst = true;

    Bytes build() const
    {
        auto moovWith = [&](const Bytes& chunkOffsets) {
            Bytes stbl = atom("stbl", {mStsd, mStts, mStsc, mStsz, chunkOffsets});
            Bytes trak = atom(
                "trak", {tkhd(mTrackDuration), atom("mdia", {mMdhd, hdlr(mHandler), atom("minf", {stbl})})});
            return atom("moov", {mvhd(mMovieTimescale, mMovieDuration), trak, mUdta});
        };
        Bytes head = ftyp();
        // The moov's length doesn't depend on the offset's value.
        size_t moovLength = moovWith(mChunkOffsets.empty() ? stco({0}) : mChunkOffsets).size();
        UInt32 audio = UInt32(head.size() + 8 + (mMoovFirst ? moovLength : 0));
        Bytes moov = moovWith(mChunkOffsets.empty() ? stco({audio}) : mChunkOffsets);
        Bytes mdat = atom("mdat", mMdat);
        return mMoovFirst ? concat({head, moov, mdat}) : concat({head, mdat, moov});
    }
};

} // namespace mp4test
