// The durations an MPEG-4 file's time-to-sample table ('stts') states for its sound track's packets: read,
// and one packet's set apart from the rest, as ffmpeg's concat writes it at a join of AAC files (the last
// packet of each part gets what is left of the part's length, though it decodes to a whole packet).
#pragma once

#include "AACFirstPacketFixtures.h"

namespace aacpackets {

// Where the first track's sample table of the type ("stts", "stsz") starts; npos when there is none.
inline size_t findSampleTable(const Bytes& bytes, const std::string& type)
{
    size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    if (moov == std::string::npos)
        return std::string::npos;
    return findBox(bytes, moov + 8, moov + be32At(bytes, moov), "trak/mdia/minf/stbl/" + type);
}

// Each packet's stated duration, in the media's timescale; empty when the file has no sound table to read.
inline std::vector<uint32_t> packetDurations(const Bytes& bytes)
{
    size_t stts = findSampleTable(bytes, "stts");
    if (stts == std::string::npos)
        return {};
    std::vector<uint32_t> durations;
    for (uint32_t entry = 0; entry < be32At(bytes, stts + 12); entry++)
        durations.insert(durations.end(), be32At(bytes, stts + 16 + 8 * entry),
                         be32At(bytes, stts + 20 + 8 * entry));
    return durations;
}

inline std::vector<uint32_t> packetDurations(const std::string& path)
{
    return packetDurations(fileBytes(path));
}

// Rewrites the file's 'stts' so that the packet (counted from 0) states the duration given and every other
// packet what it stated. The table grows, and the boxes around it with it: the 'moov' must come after every
// media byte (as ffmpeg lays files out without faststart), so that no chunk offset moves. False when it
// doesn't, or the file has no such packet.
inline bool setPacketDuration(const std::string& path, uint32_t packet, uint32_t duration)
{
    Bytes bytes = fileBytes(path);
    std::vector<uint32_t> durations = packetDurations(bytes);
    size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    if ((packet >= durations.size()) || (moov == std::string::npos) ||
        (moov + be32At(bytes, moov) != bytes.size()))
        return false;
    durations[packet] = duration;
    // The boxes from 'moov' down to the table, each found inside the one before.
    std::vector<size_t> chain = {moov};
    for (const char* type : {"trak", "mdia", "minf", "stbl", "stts"}) {
        size_t parent = chain.back();
        size_t at = findBox(bytes, parent + 8, parent + be32At(bytes, parent), type);
        if (at == std::string::npos)
            return false;
        chain.push_back(at);
    }
    size_t stts = chain.back();
    size_t stco = findBox(bytes, chain[4] + 8, chain[4] + be32At(bytes, chain[4]), "stco");
    if (stco == std::string::npos)
        return false;
    for (uint32_t chunk = 0; chunk < be32At(bytes, stco + 12); chunk++)
        if (be32At(bytes, stco + 16 + 4 * chunk) > moov)
            return false;

    Bytes table(16, 0);
    std::memcpy(table.data() + 4, "stts", 4);
    uint32_t entries = 0;
    for (size_t at = 0; at < durations.size();) {
        size_t run = at;
        while ((run < durations.size()) && (durations[run] == durations[at]))
            run++;
        table.resize(table.size() + 8);
        putBE32At(table, table.size() - 8, uint32_t(run - at));
        putBE32At(table, table.size() - 4, durations[at]);
        entries++;
        at = run;
    }
    putBE32At(table, 0, uint32_t(table.size()));
    putBE32At(table, 12, entries);
    uint32_t oldSize = be32At(bytes, stts);
    int64_t grown = int64_t(table.size()) - int64_t(oldSize);
    for (size_t i = 0; i + 1 < chain.size(); i++)
        putBE32At(bytes, chain[i], uint32_t(int64_t(be32At(bytes, chain[i])) + grown));
    bytes.erase(bytes.begin() + std::ptrdiff_t(stts), bytes.begin() + std::ptrdiff_t(stts + oldSize));
    bytes.insert(bytes.begin() + std::ptrdiff_t(stts), table.begin(), table.end());
    return rewriteFile(path, bytes);
}

// Sets the packet count of one 'stts' entry in place, as damage would: the table then claims packets that
// the other tables don't list. False when the file has no such entry.
inline bool setDurationRunCount(const std::string& path, uint32_t entry, uint32_t count)
{
    Bytes bytes = fileBytes(path);
    size_t stts = findSampleTable(bytes, "stts");
    if ((stts == std::string::npos) || (entry >= be32At(bytes, stts + 12)))
        return false;
    putBE32At(bytes, stts + 16 + 8 * size_t(entry), count);
    return rewriteFile(path, bytes);
}

// Sets the size the sample size table ('stsz') states for one packet in place, as damage would: the
// packet's bytes stay where they are, the table claims fewer or more of them. A table of one size for all
// its packets (ffmpeg writes one for a single packet) takes the size only when it holds that one packet.
// False when the file has no such packet.
inline bool setPacketSize(const std::string& path, uint32_t packet, uint32_t size)
{
    Bytes bytes = fileBytes(path);
    size_t stsz = findSampleTable(bytes, "stsz");
    if ((stsz == std::string::npos) || (packet >= be32At(bytes, stsz + 16)))
        return false;
    if (be32At(bytes, stsz + 12) != 0) {
        if (be32At(bytes, stsz + 16) != 1)
            return false;
        putBE32At(bytes, stsz + 12, size);
    } else {
        putBE32At(bytes, stsz + 20 + 4 * size_t(packet), size);
    }
    return rewriteFile(path, bytes);
}

// The list ffmpeg's concat demuxer reads (`ffmpeg -f concat -safe 0 -i list -c copy out`): the parts in
// order, by names without quotes in them.
inline bool writeConcatList(const std::string& listPath, const std::vector<std::string>& parts)
{
    std::ofstream out(listPath, std::ios::trunc);
    for (const std::string& part : parts) {
        if (part.find('\'') != std::string::npos)
            return false;
        out << "file '" << part << "'\n";
    }
    return bool(out);
}

} // namespace aacpackets
