// An asset read from a damaged database or session: its stored track values (channel map and mask, rate,
// bit depth, length) may be anything. Converted with everything unchanged to every type and codec, it
// never brings the program down (the sanitizers end the test at the first report), and what is written
// holds the file's own channels in their own order: nothing is put on a speaker the stored values
// made up.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "framework/SDictionaryStorage.h"
#include "media/aiff/AIFFMediaFileRegistration.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

using namespace processortest;

namespace {

// Each channel of the source its own tone, far enough apart for sox's rough reading.
constexpr int kTones[] = {300, 500, 700, 900, 1100, 1300};
constexpr int kChannels = 6;

// sox's "Rough frequency" of one channel of a file.
int sToneOfChannel(const std::string& path, int channel)
{
    std::string stat =
        sRun("sox " + sQuoted(path) + " -n remix " + std::to_string(channel + 1) + " stat 2>&1");
    const std::string label = "Rough   frequency:";
    size_t at = stat.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << stat;
        return -1;
    }
    return std::stoi(stat.substr(at + label.size()));
}

int sChannelsOf(const std::string& path)
{
    return std::stoi(sRun("sox --i -c " + sQuoted(path)));
}

class ProcessorDamagedStoredTrack : public ProcessorRunFixture
{
protected:
    // The file written into the folder, or empty.
    static std::string sOnlyFileIn(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind('.', 0) != 0)
                return entry.path().string();
        return std::string();
    }
};

} // namespace

TEST_F(ProcessorDamagedStoredTrack, ConvertsToEveryTypeWithTheFilesOwnChannelsInOrder)
{
    std::string synth;
    for (int tone : kTones)
        synth += " sine " + std::to_string(tone);
    sRun("sox -R -n -r 44100 -e signed -b 16 -c " + std::to_string(kChannels) + " " +
         sQuoted(pathOf("lib/tones.wav")) + " synth 0.2" + synth + " vol 0.5");
    std::unique_ptr<CFileMediaInfo> identified(identifyLibraryFile("tones.wav"));
    ASSERT_EQ(identified->getNumAudioTrackMediaInfos(), 1u);

    SDictionaryStorage* storage = SDictionaryStorage::create();
    const CDictionaryX storedTrack =
        identified->getAudioTrackMediaInfoAtIndex(0)->writeToDictionary(*storage);
    const CDictionaryX storedFile = identified->writeToDictionary(*storage);

    // Whether the file's audio can still be placed by what is left: a track of no channels, of no rate or
    // of PCM of no depth is set aside whole, as a reader gives no track for a format without them.
    struct SCase
    {
        const char* mName;
        bool mConverted;
        std::function<void(CDictionaryX&)> mDamage;
    };
    const SCase cases[] = {
        {"the unnamed map of no channels", false,
         [](CDictionaryX& track) { track.setUInt16(CString("channels"), 0xF000); }},
        {"a wildcard map", false, [](CDictionaryX& track) { track.setUInt16(CString("channels"), 0xFFFF); }},
        {"a rate of no number", false,
         [](CDictionaryX& track) {
             track.setFloat32(CString("sampleRate"), std::numeric_limits<Float32>::quiet_NaN());
         }},
        {"a rate beyond any file's", false,
         [](CDictionaryX& track) { track.setFloat32(CString("sampleRate"), 1.0e30f); }},
        {"an unnamed map whose mask names three speakers", true,
         [](CDictionaryX& track) {
             track.setUInt16(CString("channels"), 0xF006);
             track.setUInt32(CString("channelMask"), 0x13);
         }},
        {"a 5.1 with another layout's mask", true,
         [](CDictionaryX& track) {
             track.setUInt16(CString("channels"), 0x0106);
             track.setUInt32(CString("channelMask"), 0x63F);
         }},
        {"a depth of 200", false, [](CDictionaryX& track) { track.setUInt8(CString("bitDepth"), 200); }},
        {"a layout variant of no layout and a negative length", true,
         [](CDictionaryX& track) {
             track.setUInt16(CString("channels"), 0x0F06);
             CDictionaryX duration;
             duration.setUInt8(CString("usingType"), 2);
             duration.setFloat32(CString("secondCount"), -5.0f);
             track.setDictionary(CString("duration"), duration);
         }},
    };

    int folders = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CDictionaryX track = storedTrack;
        c.mDamage(track);
        CArrayX tracks = storage->newArray();
        tracks += track;
        CDictionaryX file = storedFile;
        file.setArray(CString("audioTracks"), tracks);
        CArrayX files = storage->newArray();
        files += file;
        CDictionaryX stored;
        stored.setArray(CString("fileInfos"), files);

        for (UInt32 t = 0; t < CMediaFileRegistry::getWriteFileInfoCount(); t++) {
            CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoAtIndex(t);
            for (UInt32 k = 0; k < type->getAudioCodecEncodingSettingsCount(); k++) {
                CAudioCodecEncodingSettings* codec = type->getAudioCodecEncodingSettingsAtIndex(k);
                SCOPED_TRACE(sUTF8(type->mName) + " / " + sUTF8(codec->mName));
                mProcessor.reset();
                mAssets = CMediaAssetArray();
                // As the database's read makes it.
                CLogCapture readLog;
                mAssets.add(new CMediaAsset(*mLibrary, stored, 0));
                std::string log = readLog.take();
                EXPECT_NE(log.find("is set aside"), std::string::npos) << log;
                const std::string folder = "out/" + std::to_string(++folders);
                makeFolder(folder);
                mSettings.mDestFolder = folderAt(folder);
                mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
                mSettings.mFileMediaInfo.setFileTypeID(type->mFileType);
                sSetTrackAsThePopUpsDo(*mSettings.mFileMediaInfo.addAudioTrackMediaInfo(), *codec);
                CLogCapture runLog;
                run();
                log = runLog.take();

                // Refused or not (six channels into MP3), what is written holds the file's channels as
                // they are. The lossless types sox reads are looked at tone by tone.
                const std::string output = sOnlyFileIn(pathOf(folder));
                if (!c.mConverted) {
                    EXPECT_EQ(output, "") << log;
                    continue;
                }
                if ((type->mFileType == 'WAVE') &&
                    (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM)) {
                    EXPECT_NE(output, "") << log;
                }
                const bool lossless = (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
                                      (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeFloatPCM) ||
                                      ((codec->mCodecID == 'FLAC') && (type->mFileType == 'FLAC'));
                const bool soxReads = (type->mFileType == 'WAVE') || (type->mFileType == kAIFFFileType) ||
                                      (type->mFileType == 'FLAC');
                if (output.empty() || !lossless || !soxReads)
                    continue;
                ASSERT_EQ(sChannelsOf(output), kChannels) << log;
                for (int channel = 0; channel < kChannels; channel++)
                    EXPECT_NEAR(sToneOfChannel(output, channel), kTones[channel], 15)
                        << "channel " << channel;
            }
        }
    }
    storage->dispose();
}
