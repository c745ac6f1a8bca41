// The analyser against sox: a stereo float WAVE made by sox, read through the file reader, measures the
// peak and RMS levels that `sox … stat` reports, for each channel and for both together.
#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "processing/units/CFileReaderInputUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using testcommand::sRun;

namespace {

class AudioAnalyzerPeer : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    std::string quoted(const std::string& name) const { return "'" + pathOf(name) + "'"; }

    // A value of sox's stat report, by its label.
    static double statValue(const std::string& report, const std::string& label)
    {
        size_t at = report.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no \"" << label << "\" in\n" << report;
            return NAN;
        }
        return std::strtod(report.c_str() + at + label.size(), nullptr);
    }

    // sox's peak (the larger of the extremes) and RMS of the file, after the remix effect when given.
    std::pair<double, double> soxLevels(const std::string& name, const std::string& remix) const
    {
        std::string report = sRun("sox " + quoted(name) + " -n " + remix + " stat");
        double peak = std::max(statValue(report, "Maximum amplitude:"),
                               std::fabs(statValue(report, "Minimum amplitude:")));
        return {peak, statValue(report, "RMS     amplitude:")};
    }
};

} // namespace

TEST_F(AudioAnalyzerPeer, PeakAndRMSAgreeWithSoxStat)
{
    // Two tones at different levels, long enough to take many slices.
    sRun("sox -n -r 48000 -e floating-point -b 32 -c 2 " + quoted("tones.wav") +
         " synth 4 sine 440 sine 1250 remix 1v0.5 2v0.8");
    CFileX file(CURLX(CString(pathOf("tones.wav")), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));

    auto* reader = new CFileReaderInputUnit(&info);
    CAudioAnalyzerOutputUnit analyzer;
    analyzer.setAudioTrackInSource(0, reader, 0);
    ASSERT_EQ(reader->setup(file), kNoError);

    // The reader's first offer that the analyser takes.
    TPtrArray<CAudioTrackMediaInfo*> offered = reader->getAudioTrackOutFormats(0);
    const CAudioTrackMediaInfo& accepted = *analyzer.getAudioTrackInFormats(0).getAt(0);
    CAudioTrackMediaInfo format(nullptr);
    bool found = false;
    for (UInt32 i = 0; (i < offered.getCount()) && !found; i++) {
        if (offered[i]->isSameDataFormat(accepted)) {
            format = *offered[i];
            found = true;
        }
    }
    ASSERT_TRUE(found) << "the reader offers no interleaved float";
    ASSERT_EQ(format.getChannels(), 2);
    reader->setAudioTrackOutFormat(0, format);
    analyzer.setAudioTrackInFormat(0, format);

    STimeInfoAndCount amount;
    SInt64 frames = 0;
    UInt32 slices = 0;
    ResultCode result;
    while ((result = analyzer.processAudioSlice(&amount)) == kNoError) {
        frames += amount.mTimeInfo.getSampleCount();
        slices++;
    }
    ASSERT_EQ(result, kEndOfDataError);
    EXPECT_EQ(frames, 4 * 48000);
    EXPECT_GT(slices, 10u);

    struct SCase
    {
        UInt16 mChannel;
        const char* mRemix;
    };
    for (const SCase& c :
         {SCase{CAudioAnalyzerOutputUnit::kAllChannels, ""}, SCase{0, "remix 1"}, SCase{1, "remix 2"}}) {
        SCOPED_TRACE(c.mChannel);
        auto [soxPeak, soxRMS] = soxLevels("tones.wav", c.mRemix);
        Float32 peak = 0;
        Float32 rms = 0;
        analyzer.getPeakRMSValues(c.mChannel, &peak, &rms);
        EXPECT_NEAR(peak, soxPeak, 1e-4);
        EXPECT_NEAR(rms, soxRMS, 1e-4);
    }
    // The two channels really differ, so a mix-up of channels would show.
    Float32 left = 0;
    Float32 right = 0;
    analyzer.getPeakRMSValues(0, &left, nullptr);
    analyzer.getPeakRMSValues(1, &right, nullptr);
    EXPECT_NEAR(left, 0.5f, 1e-3);
    EXPECT_NEAR(right, 0.8f, 1e-3);
}
