// The catalogue the media layer's start-up leaves: the log of the media file registry lists the
// by-extension records and the write infos in registration order, the write infos come by index in name
// order, and the codec registry holds the codecs in the system's table order. The start-up runs in a
// fresh copy of the program (a death-test child), so that its log is the first and only one.
#include "ConformanceSupport.h"

#include "media/codecs/CAudioCodecRegistry.h"

#include <cstdio>

using namespace conformance;

namespace {

// The log without the time stamp in front of each line.
std::string withoutTimeStamps(const std::string& log)
{
    std::istringstream stream(log);
    std::string line, text;
    while (std::getline(stream, line)) {
        size_t colon = line.find(": ");
        if ((colon != std::string::npos) && (line.find('\t') > colon))
            line.erase(0, colon + 2);
        text += line + "\n";
    }
    return text;
}

// The lines after the header line, as long as they start with `prefix` but not with `prefix` + a tab.
std::vector<std::string> linesAfter(const std::string& log, const std::string& header,
                                    const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t at = log.find(header + "\n");
    if (at == std::string::npos)
        return lines;
    std::istringstream stream(log.substr(at + header.size() + 1));
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind(prefix, 0) != 0)
            break;
        if (line.rfind(prefix + "\t", 0) == 0)
            continue;
        lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "[" + line + "]";
    return text;
}

void sCheckStartup()
{
    std::string problems;
    std::string log;
    {
        CLogCapture capture;
        startupMediaLayer();
        log = withoutTimeStamps(capture.take());
    }
    auto expect = [&](const std::string& what, const std::vector<std::string>& found,
                      const std::vector<std::string>& expected) {
        if (found != expected)
            problems += what + ": " + joined(found) + "\n  expected " + joined(expected) + "\n";
    };
    expect("by-extension records",
           linesAfter(log, "\tThere are 15 registered ID by extension records:", "\t\t."),
           {"AIF", "AIFF", "AMR", "AU", "FLAC", "MP3", "M4A", "MP4", "OGG", "SD2", "WAV", "WAVE", "BWAVE",
            "BWF", "W64"});
    expect(
        "write infos", linesAfter(log, "\tThere are 9 registered Write Media Files:", "\t\t"),
        {"AIFF", "AU", "FLAC", "MP3", "MPEG 4 Audio", "Ogg", "Sound Designer II", "WAVE", "Broadcast WAVE"});

    std::vector<std::string> byIndex;
    for (UInt32 i = 0; i < CMediaFileRegistry::getWriteFileInfoCount(); i++)
        byIndex.push_back(CMediaFileRegistry::getWriteFileInfoAtIndex(i)->mName.getUTF8String());
    expect(
        "write infos by index", byIndex,
        {"AIFF", "AU", "Broadcast WAVE", "FLAC", "MP3", "MPEG 4 Audio", "Ogg", "Sound Designer II", "WAVE"});

    std::vector<std::string> codecs;
    for (UInt32 codecID : CAudioCodecRegistry::getCodecIDs()) {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", codecID);
        codecs.push_back(text);
    }
    std::vector<std::string> expectedCodecs;
    for (UInt32 codecID :
         {0x6D730011u, UInt32('Vorb'), UInt32('mp4a'), UInt32('aacl'), UInt32('alaw'), UInt32('ima4'),
          UInt32('alac'), 0x6D730055u, UInt32('.mp3'), UInt32('QDM2'), UInt32('Qclp'), UInt32('ulaw'),
          UInt32('FLAC'), UInt32('NONE'), UInt32('fl32'), UInt32('fPCM'), UInt32('LAME')}) {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", codecID);
        expectedCodecs.push_back(text);
    }
    expect("codec registry", codecs, expectedCodecs);

    if (!problems.empty())
        std::fprintf(stderr, "%s\n--- start-up log ---\n%s", problems.c_str(), log.c_str());
    std::fflush(stderr);
    std::_Exit(problems.empty() ? 0 : 1);
}

TEST(Catalogue, StartupListsTheRecordsInRegistrationOrderAndTheCodecsInTableOrder)
{
    EXPECT_EXIT(sCheckStartup(), testing::ExitedWithCode(0), "");
}

} // namespace
