// Files that hold no audio are identified as nothing, whatever their names say: text, a picture, random
// bytes, and every format's file cut short inside its header (the sanitizers of the test build watch every
// read these make; a reader that loops on a cut header runs into the test's time limit).
#include "ConformanceSupport.h"

#include <random>

using namespace conformance;

namespace {

// A 1×1 PNG picture.
const UInt8 kNonAudioPNG[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                              0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                              0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                              0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                              0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
                              0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class NonAudioFiles : public CConformanceFolderTest
{
protected:
    // Identification of the bytes under the name must answer nothing.
    void expectNothing(const std::string& name, const std::vector<UInt8>& bytes, const std::string& what)
    {
        std::string path = mFolder + "/" + name;
        writeFileBytes(path, bytes);
        CFileMediaInfo info(nullptr);
        bool identified;
        {
            CLogCapture log;
            identified = identify(path, info);
        }
        EXPECT_FALSE(identified) << what << " named " << name << " was identified as "
                                 << std::string(info.getFileTypeID() ? "a file of type " : "something")
                                 << char(info.getFileTypeID() >> 24) << char(info.getFileTypeID() >> 16)
                                 << char(info.getFileTypeID() >> 8) << char(info.getFileTypeID());
        std::filesystem::remove(path);
    }
};

const char* const kNames[] = {"file",     "file.wav", "file.aif", "file.au",  "file.flac",
                              "file.mp3", "file.m4a", "file.ogg", "file.sd2", "file.amr"};

TEST_F(NonAudioFiles, TextPicturesAndNoiseAreNothing)
{
    std::string text = "Brindlewood field notes\nRain on the roof, take 3.\n";
    std::vector<UInt8> textBytes(text.begin(), text.end());
    std::vector<UInt8> png(std::begin(kNonAudioPNG), std::end(kNonAudioPNG));
    std::mt19937 generator(7);
    std::vector<UInt8> noise(64 * 1024);
    for (UInt8& byte : noise)
        byte = UInt8(generator());
    for (const char* name : kNames) {
        expectNothing(name, {}, "an empty file");
        expectNothing(name, textBytes, "text");
        expectNothing(name, png, "a PNG picture");
        expectNothing(name, noise, "random bytes");
    }
}

// Each format's file, made by us, cut inside its header: no length short of the header may be taken for
// audio, under its own name or another's.
TEST_F(NonAudioFiles, EveryFormatCutInsideItsHeaderIsNothing)
{
    struct SFormat
    {
        const char* mWriteInfo;
        UInt32 mCodecID;
        const char* mExtension;
        UInt8 mBits;
        // Bytes before the first audio byte in our file.
        size_t mHeader;
    };
    const SFormat formats[] = {
        {"AIFF", 'NONE', "aif", 16, 54},         {"AU", 'NONE', "au", 16, 24},
        {"FLAC", 'FLAC', "flac", 16, 42},        {"MP3", 'LAME', "mp3", 16, 4},
        {"Ogg", 'Vorb', "ogg", 32, 58},          {"WAVE", 'NONE', "wav", 16, 44},
        {"MPEG 4 Audio", 'alac', "m4a", 16, 40},
    };
    for (const SFormat& format : formats) {
        SCOPED_TRACE(std::string("format ") + format.mWriteInfo);
        std::string path = mFolder + "/whole." + format.mExtension;
        SWriteRequest request;
        request.mWriteInfoName = format.mWriteInfo;
        request.mCodecID = format.mCodecID;
        request.mBits = format.mBits;
        request.mFrames = 4410;
        std::string step;
        ResultCode result;
        {
            CLogCapture log;
            result = writeThroughRegistry(path, request, quantize(makeSignal(4410, 2, 44100), 16), step);
        }
        ASSERT_EQ(result, kNoError) << step;
        std::vector<UInt8> whole = readFileBytes(path);
        std::filesystem::remove(path);
        ASSERT_GT(whole.size(), format.mHeader);
        for (size_t length = 1; length < format.mHeader; length++) {
            std::vector<UInt8> cut(whole.begin(), whole.begin() + SInt64(length));
            expectNothing(std::string("cut.") + format.mExtension, cut,
                          "the first " + std::to_string(length) + " bytes");
            expectNothing("cut", cut, "the first " + std::to_string(length) + " bytes");
        }
    }
}

} // namespace
