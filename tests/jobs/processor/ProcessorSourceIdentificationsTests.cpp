// A conversion identifies each source once: the check of the source against its record as the run is set
// up finds the file as it is, and the reader made for it takes what that check found, as long as the file
// is the one it identified. A file saved over between the two (its size, time or inode another) is
// identified again, and refused when it no longer holds the recorded audio. Identifications are counted by
// an identifier of the test's that the registry offers the files first by their extension, and that
// recognises none, so that the file's own identifier goes on to identify it.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include <filesystem>
#include <fstream>

using namespace processortest;

namespace {

int sIdentificationsOfCountedFiles = 0;

bool sCountIdentification(CFileX*, CFileMediaInfo*, CMediaFileMetadata*)
{
    sIdentificationsOfCountedFiles++;
    return false;
}

class ProcessorSourceIdentifications : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        // Registered once for the process: tried last in the priority pass, it recognises nothing, and files
        // of other extensions are identified as before.
        static const bool registered = [] {
            CMediaFileIDInfo* counting =
                CMediaFileRegistry::registerIDMediaFile(CString("Counted"), 1000, sCountIdentification);
            CMediaFileRegistry::addIDExtension(counting, CString("counted"));
            return true;
        }();
        (void)registered;
        sIdentificationsOfCountedFiles = 0;
    }

    void convertToWave()
    {
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        mSettings.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
    }
};

} // namespace

TEST_F(ProcessorSourceIdentifications, AConversionIdentifiesEachSourceOnce)
{
    struct SCase
    {
        const char* mName;
        const char* mEncode;
        bool mNormalise;
    };
    const SCase cases[] = {
        {"MP3", "lame --quiet -b 128 {in} {out}", false},
        {"Ogg Vorbis", "oggenc -Q -o {out} {in}", false},
        {"FLAC", "flac -s -f -o {out} {in}", false},
        // Normalising reads the source twice, to measure it and to convert it.
        {"FLAC normalised", "flac -s -f -o {out} {in}", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        const std::string source = pathOf("source.wav");
        sRun("sox -R -n -r 44100 -c 2 -b 16 " + sQuoted(source) + " synth 3 sine 440 gain -6");
        std::string encode = c.mEncode;
        encode.replace(encode.find("{in}"), 4, sQuoted(source));
        encode.replace(encode.find("{out}"), 5, sQuoted(pathOf("lib/tone.counted")));
        sRun(encode);
        addIdentifiedAsset("tone.counted");
        ASSERT_EQ(sIdentificationsOfCountedFiles, 1);
        convertToWave();
        mSettings.mNormalizeEnabled = c.mNormalise;
        sIdentificationsOfCountedFiles = 0;
        std::string log;
        {
            CLogCapture capture;
            run();
            log = capture.take();
        }
        ASSERT_TRUE(std::filesystem::exists(out("tone.wav"))) << log;
        EXPECT_EQ(sIdentificationsOfCountedFiles, 1) << log;
        EXPECT_EQ(sDecodedFrames(out("tone.wav")), 132300);
    }
}

// The source written over in place after the run's check, while a question of the run is up, by a file of
// the same size whose time is set back (a copy that keeps times): neither its size, its inode nor its
// modification time tell it, yet the reader identifies it again, and the run refuses it for the audio it
// holds now rather than read it by what the check found.
TEST_F(ProcessorSourceIdentifications, ASourceWrittenOverAfterTheCheckIsIdentifiedAgain)
{
    const std::string path = pathOf("lib/take.counted");
    sRun("sox -D -n -r 48000 -e signed -b 16 -c 2 -t wav " + sQuoted(path) + " synth 0.25 sine 440");
    const std::string other = pathOf("other.wav");
    sRun("sox -D -n -r 48000 -e signed -b 16 -c 1 " + sQuoted(other) + " synth 0.5 sine 660");
    ASSERT_EQ(std::filesystem::file_size(path), std::filesystem::file_size(other));
    addIdentifiedAsset("take.counted");
    convertToWave();
    setPreference(kConverterSilentPref, 0);
    makeFile("out/take.wav", "older");
    mUI.answer("fileAlreadyExists", [&](CMediaAssetProcessor* p) {
        const auto imported = std::filesystem::last_write_time(path);
        const std::string bytes = contentsOf("other.wav");
        {
            std::ofstream stream(path, std::ios::binary | std::ios::trunc);
            stream << bytes;
        }
        std::filesystem::last_write_time(path, imported);
        p->continueAfterFileExists(kProcessorFileExistsReplace, true);
    });
    mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
    sIdentificationsOfCountedFiles = 0;
    CLogCapture capture;
    run();
    const std::string log = capture.take();
    EXPECT_EQ(mUI.textsOf("conversionFailed").size(), 1u) << log;
    EXPECT_EQ(contentsOf("out/take.wav"), "older") << log;
    EXPECT_EQ(sIdentificationsOfCountedFiles, 2) << log;
}
