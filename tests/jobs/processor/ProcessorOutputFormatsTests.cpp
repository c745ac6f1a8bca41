// Every output the format pop-ups offer, from sources of every common shape: each file type with each of
// its codecs, as the pop-ups leave the track (unchanged bits, rate and channels where the codec allows
// them, else the first choice of each list), from 1, 2, 6 and 8 channels at 16 and 24 bits and 44.1 and
// 96 kHz. Each conversion either writes a file that an independent reader finds with the codec, rate,
// channels and length asked for, or is refused before anything is written, with the not-supported
// question; none stops the process or fails halfway.
#include "../../WaitUntil.h"
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/wave/WAVEFormatChunk.h"
#include "platform/MainLoop.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace processortest;

namespace {

constexpr Float64 kSourceSeconds = 0.25;
constexpr UInt32 kAppleIMA = 'ima4';
constexpr UInt32 kWAVEIMA = kWAVEIMAADPCMCodecID;

struct SFormatSource
{
    std::string mName; // without extension
    UInt16 mChannels;
    UInt8 mBits;
    Float32 mRate;
};

// What a reader found in a file. The codec is named as ffmpeg names it.
struct SProbed
{
    std::string mCodec;
    int mRate = 0;
    int mChannels = 0;
    Float64 mSeconds = -1;
};

// What ffmpeg calls the streams each codec writes; uncompressed audio is "pcm_" and its sample form.
std::string sCodecName(UInt32 codecID)
{
    static const std::map<UInt32, std::string> names = {{'NONE', "pcm_"},
                                                        {'alaw', "pcm_alaw"},
                                                        {'ulaw', "pcm_mulaw"},
                                                        {kAppleIMA, "adpcm_ima_qt"},
                                                        {kWAVEIMA, "adpcm_ima_wav"},
                                                        {'LAME', "mp3"},
                                                        {'Vorb', "vorbis"},
                                                        {'FLAC', "flac"},
                                                        {'mp4a', "aac"},
                                                        {'alac', "alac"}};
    auto found = names.find(codecID);
    return (found != names.end()) ? found->second : "?";
}

// How far a decoded length may stray from the source's: lossy codecs add their encoder's delay and pad
// their last frame, block codecs pad their last block, and the rest must be exact to what their reader
// reports (ffmpeg's frame counts are exact; the ADPCM readers count whole blocks).
Float64 sLengthTolerance(UInt32 codecID)
{
    switch (codecID) {
    case 'LAME':
    case 'Vorb':
    case 'mp4a':
        return 0.08;
    case kAppleIMA:
    case kWAVEIMA:
        return 0.03;
    default:
        return 0.0001;
    }
}

std::string sAfter(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    if (at == std::string::npos)
        return std::string();
    size_t from = at + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

// ffmpeg's channel layout names, by their channel count.
int sChannelsOfLayout(const std::string& layout)
{
    static const std::map<std::string, int> counts = {
        {"mono", 1},       {"stereo", 2},     {"2.1", 3}, {"3.0", 3},       {"3.0(back)", 3},
        {"quad", 4},       {"quad(side)", 4}, {"4.0", 4}, {"3.1", 4},       {"4.1", 5},
        {"5.0", 5},        {"5.0(side)", 5},  {"5.1", 6}, {"5.1(side)", 6}, {"6.0", 6},
        {"6.0(front)", 6}, {"hexagonal", 6},  {"6.1", 7}, {"6.1(back)", 7}, {"6.1(front)", 7},
        {"7.0", 7},        {"7.0(front)", 7}, {"7.1", 8}, {"7.1(wide)", 8}, {"7.1(wide-side)", 8},
        {"7.1(top)", 8},   {"octagonal", 8},  {"cube", 8}};
    auto found = counts.find(layout);
    if (found != counts.end())
        return found->second;
    int channels = 0;
    return (std::sscanf(layout.c_str(), "%d channels", &channels) == 1) ? channels : 0;
}

// ffmpeg's account of many files in one run, each decoded to its end: ffprobe reads one file a run, and
// starting it costs far more than reading a small file.
std::map<std::string, SProbed> sProbeWithFFmpeg(const std::vector<std::string>& paths)
{
    std::map<std::string, SProbed> probed;
    if (paths.empty())
        return probed;
    std::string inputs;
    std::string maps;
    for (size_t i = 0; i < paths.size(); i++) {
        inputs += " -i " + sQuoted(paths[i]);
        maps += " -map " + std::to_string(i) + ":a";
    }
    std::istringstream lines(sRun("ffmpeg -hide_banner -nostdin -v verbose" + inputs + maps + " -f null -"));
    std::string line;
    std::string path;
    bool inInputs = true;
    while (std::getline(lines, line)) {
        if (line.rfind("Input #", 0) == 0) {
            path = line.substr(line.find(" from '") + 7);
            path = path.substr(0, path.rfind("':"));
            inInputs = true;
        } else if (line.rfind("Output #", 0) == 0) {
            inInputs = false;
        } else if (line.rfind("Input file #", 0) == 0) {
            path = line.substr(line.find(" (") + 2);
            path = path.substr(0, path.rfind("):"));
        } else if (inInputs && (line.find("Stream #") != std::string::npos) &&
                   (line.find(": Audio: ") != std::string::npos)) {
            // "Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, 5.1, fltp, 806 kb/s"
            std::string audio = line.substr(line.find(": Audio: ") + 9);
            SProbed& file = probed[path];
            file.mCodec = audio.substr(0, audio.find_first_of(" ,"));
            size_t hz = audio.find(" Hz, ");
            file.mRate = std::stoi(audio.substr(audio.rfind(", ", hz) + 2));
            std::string layout = audio.substr(hz + 5);
            file.mChannels = sChannelsOfLayout(layout.substr(0, layout.find(',')));
        } else if (line.find("Input stream #") != std::string::npos) {
            // "Input stream #0:0 (audio): 13 packets read (25215 bytes); 13 frames decoded (13312 samples);"
            std::string samples = line.substr(line.rfind(" (") + 2);
            SProbed& file = probed[path];
            if (file.mRate > 0)
                file.mSeconds = std::stod(samples) / file.mRate;
        }
    }
    return probed;
}

// libsndfile's reading: Sound Designer II keeps its format in the resource fork (the AppleDouble file
// beside), which only it reads, and ffmpeg decodes Apple IMA ADPCM of two channels at most.
SProbed sProbeWithSndfile(const std::string& path)
{
    std::string info = sRun("sndfile-info " + sQuoted(path));
    // The summary of what it decodes follows the chunks it walked, whose own fields it also prints.
    info = info.substr(info.rfind("----------"));
    SProbed probed;
    unsigned format = 0;
    std::sscanf(sAfter(info, "Format      : ").c_str(), "%x", &format);
    switch (format & 0xFFFF) {
    case 0x0002:
        probed.mCodec = "pcm_s16";
        break;
    case 0x0003:
        probed.mCodec = "pcm_s24";
        break;
    case 0x0012:
        probed.mCodec = "adpcm_ima_qt";
        break;
    default:
        probed.mCodec = "format " + std::to_string(format);
        break;
    }
    probed.mRate = std::atoi(sAfter(info, "Sample Rate : ").c_str());
    probed.mChannels = std::atoi(sAfter(info, "Channels    : ").c_str());
    if (probed.mRate > 0)
        probed.mSeconds = std::atof(sAfter(info, "Frames      : ").c_str()) / probed.mRate;
    return probed;
}

// sox's reading of WAVE IMA ADPCM of more than two channels, which neither ffmpeg nor libsndfile decode.
SProbed sProbeWithSox(const std::string& path)
{
    std::string info = sRun("sox --i " + sQuoted(path));
    SProbed probed;
    if (sAfter(info, "Sample Encoding: ") == "4-bit IMA ADPCM")
        probed.mCodec = "adpcm_ima_wav";
    probed.mRate = std::atoi(sAfter(info, "Sample Rate    : ").c_str());
    probed.mChannels = std::atoi(sAfter(info, "Channels       : ").c_str());
    std::string duration = sAfter(info, "Duration       : ");
    if ((probed.mRate > 0) && (duration.find(" = ") != std::string::npos))
        probed.mSeconds = std::atof(duration.substr(duration.find(" = ") + 3).c_str()) / probed.mRate;
    return probed;
}

class ProcessorOutputFormats : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        // The questions are asked: a refusal must reach the user.
        setPreference(kConverterSilentPref, 0);
        mUI.answer("formatNotSupported", [](CMediaAssetProcessor* p) {
            p->continueAfterUnsupportedFormat(kProcessorFileExistsSkip);
        });
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
    }

    // The sixteen sources, made once: a quarter of a second of a tone in every channel.
    void makeSources()
    {
        for (UInt16 channels : {1, 2, 6, 8})
            for (UInt8 bits : {16, 24})
                for (Float32 rate : {44100.0f, 96000.0f}) {
                    SFormatSource source{"c" + std::to_string(channels) + "_b" + std::to_string(bits) + "_r" +
                                             std::to_string(int(rate)),
                                         channels, bits, rate};
                    sRun("sox -D -n -r " + std::to_string(int(rate)) + " -e signed -b " +
                         std::to_string(bits) + " -c " + std::to_string(channels) + " " +
                         sQuoted(pathOf("lib/" + source.mName + ".wav")) + " synth " +
                         std::to_string(kSourceSeconds) + " sine 440 gain -6");
                    addIdentifiedAsset(source.mName + ".wav");
                    mSources.push_back(source);
                }
    }

    // Converts every source with the settings into the folder, answering the questions; the sources whose
    // conversion was refused. The run's log is kept.
    std::set<std::string> convertAll(const std::string& folder)
    {
        mSettings.mDestFolder = folderAt(folder);
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &mListener, &mSettings, mAssets, nullptr);
        CLogCapture capture;
        EXPECT_EQ(mProcessor->start(), kNoError);
        // The bound only ends a run that went wrong.
        EXPECT_TRUE(platform::runMainLoopUntil(
            [&] { return mProcessor->getState() == CMediaAssetProcessor::kStateFinished; },
            testwait::kDefaultTimeoutSeconds))
            << "state " << mProcessor->getState();
        mLog = capture.take();
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        std::set<std::string> refused;
        for (const SHookCall& call : mUI.mCalls) {
            // Speakers a format has no place for are told by the failure alert, before anything is written.
            if ((call.mHook == "conversionFailed") &&
                (call.mText.find(" has no place for ") != std::string::npos)) {
                const std::string file = call.mText.substr(0, call.mText.find(" | "));
                refused.insert(file.substr(0, file.rfind('.')));
                continue;
            }
            EXPECT_NE(call.mHook, "conversionFailed") << call.mText << "\n" << mLog;
            if (call.mHook == "formatNotSupported")
                refused.insert(call.mText.substr(0, call.mText.rfind('.')));
        }
        return refused;
    }

    // The file written for the source into the folder, whichever its extension; empty when there is none.
    static std::string sOutputOf(const std::string& folder, const std::string& base)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if ((entry.path().stem().string() == base) && (name.rfind("._", 0) != 0))
                return entry.path().string();
        }
        return std::string();
    }

    std::vector<SFormatSource> mSources;
    std::string mLog;
};

} // namespace

TEST_F(ProcessorOutputFormats, EveryOfferedOutputConvertsOrIsRefusedBeforeWriting)
{
    ASSERT_GT(CMediaFileRegistry::getWriteFileInfoCount(), 0u);
    makeSources();
    // MP3 holds mono or stereo: "unchanged" channels of a surround source can't be coded. Apple Lossless's
    // layout of 8 channels has a front-centre pair where sox's 7.1 has a side pair.
    const std::set<std::tuple<UInt32, UInt32, UInt16>> refusals = {{CMP3MediaFile::kFileType, 'LAME', 6},
                                                                   {CMP3MediaFile::kFileType, 'LAME', 8},
                                                                   {kMP4FileType, 'alac', 8}};

    int rows = 0;
    for (UInt32 t = 0; t < CMediaFileRegistry::getWriteFileInfoCount(); t++) {
        CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoAtIndex(t);
        for (UInt32 c = 0; c < type->getAudioCodecEncodingSettingsCount(); c++) {
            CAudioCodecEncodingSettings* codec = type->getAudioCodecEncodingSettingsAtIndex(c);
            SCOPED_TRACE(sUTF8(type->mName) + " / " + sUTF8(codec->mName));
            std::string folder = "out/" + std::to_string(++rows);
            makeFolder(folder);
            mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
            mSettings.mFileMediaInfo.setFileTypeID(type->mFileType);
            CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
            sSetTrackAsThePopUpsDo(*track, *codec);
            std::set<std::string> refused = convertAll(folder);

            // What the settings ask of each source, bent to what the codec allows, and who reads it.
            std::map<std::string, CAudioTrackMediaInfo> expected;
            std::map<std::string, std::string> written;
            std::vector<std::string> forFFmpeg;
            for (const SFormatSource& source : mSources) {
                SCOPED_TRACE(source.mName);
                std::string path = sOutputOf(pathOf(folder), source.mName);
                bool refusal = refusals.count({type->mFileType, codec->mCodecID, source.mChannels}) > 0;
                EXPECT_EQ(refused.count(source.mName) > 0, refusal);
                if (refusal) {
                    EXPECT_TRUE(path.empty()) << path;
                    continue;
                }
                if (path.empty()) {
                    ADD_FAILURE() << "nothing written";
                    continue;
                }
                CAudioTrackMediaInfo& format = expected.emplace(source.mName, nullptr).first->second;
                format = *track;
                if (format.getBits() == 0)
                    format.setBits(source.mBits);
                if (format.getSampleRate() == 0)
                    format.setSampleRate(source.mRate);
                if (format.getChannelMap() == 0)
                    format.setChannelMap(source.mChannels);
                codec->makeLegal(format);
                written[source.mName] = path;
                bool imaBeyondStereo = ((codec->mCodecID == kAppleIMA) || (codec->mCodecID == kWAVEIMA)) &&
                                       (source.mChannels > 2);
                if ((type->mFileType != kSD2FileType) && !imaBeyondStereo)
                    forFFmpeg.push_back(path);
            }

            std::map<std::string, SProbed> byFFmpeg = sProbeWithFFmpeg(forFFmpeg);
            for (const auto& [name, path] : written) {
                SCOPED_TRACE(name);
                const CAudioTrackMediaInfo& format = expected.at(name);
                SProbed probed;
                if (byFFmpeg.count(path) > 0)
                    probed = byFFmpeg[path];
                else if ((type->mFileType == kSD2FileType) || (codec->mCodecID == kAppleIMA))
                    probed = sProbeWithSndfile(path);
                else
                    probed = sProbeWithSox(path);
                EXPECT_EQ(probed.mCodec.rfind(sCodecName(codec->mCodecID), 0), 0u) << probed.mCodec;
                EXPECT_EQ(probed.mRate, int(format.getSampleRate()));
                EXPECT_EQ(probed.mChannels, int(format.getChannels()));
                EXPECT_NEAR(probed.mSeconds, kSourceSeconds, sLengthTolerance(codec->mCodecID));
            }
        }
    }
}

// Every bit depth a codec offers: a stereo 24-bit source converts to it, or is refused before anything is
// written; none fails once its file is begun.
TEST_F(ProcessorOutputFormats, EveryOfferedBitDepthConvertsOrIsRefusedBeforeWriting)
{
    sRun("sox -D -n -r 44100 -e signed -b 24 -c 2 " + sQuoted(pathOf("lib/depth.wav")) + " synth " +
         std::to_string(kSourceSeconds) + " sine 440 gain -6");
    addIdentifiedAsset("depth.wav");
    int rows = 0;
    for (UInt32 t = 0; t < CMediaFileRegistry::getWriteFileInfoCount(); t++) {
        CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoAtIndex(t);
        for (UInt32 c = 0; c < type->getAudioCodecEncodingSettingsCount(); c++) {
            CAudioCodecEncodingSettings* codec = type->getAudioCodecEncodingSettingsAtIndex(c);
            for (UInt32 b = 0; b < codec->getBitsCount(); b++) {
                const UInt8 bits = codec->getBitsAtIndex(b);
                SCOPED_TRACE(sUTF8(type->mName) + " / " + sUTF8(codec->mName) + " / " + std::to_string(bits));
                const std::string folder = "out/depth" + std::to_string(++rows);
                makeFolder(folder);
                mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
                mSettings.mFileMediaInfo.setFileTypeID(type->mFileType);
                CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
                sSetTrackAsThePopUpsDo(*track, *codec);
                track->setBits(bits);
                const bool refused = convertAll(folder).count("depth") > 0;
                EXPECT_EQ(sOutputOf(pathOf(folder), "depth").empty(), refused);
            }
        }
    }
}

// 5.1 to MP3 with the channels left unchanged: the question's answer decides. Skip writes nothing; OK with
// the format edited to stereo (as the sheet's pop-ups do) writes a stereo MP3 of the source's front pair;
// a silent run logs the refusal and writes nothing.
TEST_F(ProcessorOutputFormats, SurroundToMP3IsAskedAboutAndGoesOnAsAnswered)
{
    struct SCase
    {
        const char* mName;
        bool mSilent;
        bool mEditToStereo;
        int mChannelsWritten; // 0: nothing
    } cases[] = {
        {"skipped", false, false, 0},
        {"edited to stereo", false, true, 2},
        {"silent", true, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, c.mSilent ? 1 : 0);
        if (c.mEditToStereo)
            mUI.answer("formatNotSupported", [](CMediaAssetProcessor* p) {
                CFileMediaInfo& format = p->getInternals().mCurrentAsset->mOutputFormat;
                format.getAudioTrackMediaInfoAtIndex(0)->setChannelMap(
                    CAudioTrackMediaInfo::kChannelMapStereo);
                p->continueAfterUnsupportedFormat(0);
            });
        sRun("sox -D -n -r 48000 -e signed -b 24 -c 6 " + sQuoted(pathOf("lib/surround.wav")) + " synth " +
             std::to_string(kSourceSeconds) + " sine 440 gain -6");
        addIdentifiedAsset("surround.wav");
        setOutputAsThePopUpsDo(CMP3MediaFile::kFileType, 'LAME');
        std::set<std::string> refused = convertAll("out");
        const std::string& log = mLog;

        EXPECT_EQ(refused.count("surround"), c.mSilent ? 0u : 1u);
        EXPECT_EQ(sCount(log, "Output format not supported for surround.wav, Skipping"), c.mSilent ? 1u : 0u)
            << log;
        std::string written = sOutputOf(pathOf("out"), "surround");
        if (c.mChannelsWritten == 0) {
            EXPECT_TRUE(written.empty()) << written;
            continue;
        }
        ASSERT_FALSE(written.empty()) << log;
        SProbed probed = sProbeWithFFmpeg({written})[written];
        EXPECT_EQ(probed.mCodec, "mp3");
        EXPECT_EQ(probed.mChannels, c.mChannelsWritten);
        EXPECT_NEAR(probed.mSeconds, kSourceSeconds, sLengthTolerance('LAME'));
    }
}
