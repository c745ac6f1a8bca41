// An item that fails while it is being written, or while its chain is being built, leaves none of its
// files behind and is left out of 'Pro4', while the next item is written; the progress ends with
// everything done.
#include "ProcessorTestSupport.h"

#include "../../LogCapture.h"

#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/plugins/CAudioPlugin.h"

#include <cstdio>
#include <filesystem>

using namespace processortest;

namespace {

size_t sCount(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// A plug-in that passes its audio on and breaks down once, at the given slice it is pulled for (counted
// over every chain it serves).
class CBreakingPlugin : public CAudioPlugin
{
public:
    explicit CBreakingPlugin(int failAtSlice)
        : CAudioPlugin(CDictionaryX()), mFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr)),
          mFailAtSlice(failAtSlice)
    {
        mFormat->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        mFormat->setBits(32);
        mFormat->setSampleRate(CAudioTrackMediaInfo::kSampleRateAny);
        mFormat->setChannelMap(CAudioTrackMediaInfo::kChannelMapAny);
        mFormat->setDataIsInterleaved(false);
    }
    OSType getFamilyType() const override { return 'Test'; }
    CString getName() const override { return CString("Breaking"); }
    const CImageX* getImage() const override { return nullptr; }
    void reset() override {}
    UInt32 getQuery2() const override { return 0; }
    CPlugin* createNewInstance() const override { return new CBreakingPlugin(mFailAtSlice); }
    [[nodiscard]] ResultCode open(void*) override { return kNoError; }
    CDictionaryX retrieveSettings() override { return CDictionaryX(); }
    [[nodiscard]] ResultCode installSettings(const CDictionaryX&) override { return kNoError; }
    [[nodiscard]] ResultCode openEditor(void*) override { return kUnimplementedError; }
    void closeEditor(void*) override {}
    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override
    {
        formats.add(mFormat.get());
    }
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override
    {
        formats.add(mFormat.get());
    }
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override { *mFormat = format; }
    [[nodiscard]] ResultCode readAndProcessAudioData(const CAudioTrackMediaInfo&, const CAudioTrackMediaInfo&,
                                                     CAudioDataArray* buffers,
                                                     const SAudioReadPosition& request,
                                                     STimeInfoAndCount* result, PullProc pullProc,
                                                     void* pullArgument) override
    {
        if (++mSlices == mFailAtSlice)
            return makeResultCode('Test', 1);
        return pullProc(pullArgument, buffers, request, result);
    }

private:
    std::unique_ptr<CAudioTrackMediaInfo> mFormat;
    int mFailAtSlice;
    int mSlices = 0;
};

class ProcessorFailedItem : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setPreference(kConverterSilentPref, 1);
    }

    // lib/<name>: two seconds of 16-bit 44.1 kHz stereo made by sox, added as an identified asset.
    void addStereo(const std::string& name)
    {
        sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 '" + pathOf("lib/" + name) +
             "' synth 2 sine 300 sine 500 vol 0.5");
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        CFileX file(CURLX(CString(pathOf("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
        info->setFilename(CString(name));
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
    }

    std::string out(const std::string& name) const { return pathOf("out/" + name); }
};

// Records the names of the files each 'Pro4' carries.
class CWrittenNames : public CRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kProcessorItemWrittenEventKind) {
            const auto* files = static_cast<const TPtrArray<CMediaFile*>*>(
                event.getObjectParameter(kProcessorMediaFilesParameter));
            for (UInt32 i = 0; (files != nullptr) && (i < files->getCount()); i++)
                mNames.push_back(sUTF8((*files)[i]->getName()));
        }
        return CRecordingListener::handleEvent(event);
    }
    std::vector<std::string> mNames;
};

} // namespace

TEST_F(ProcessorFailedItem, NothingOfAFailedItemStaysAndTheNextIsWritten)
{
    struct SCase
    {
        const char* mName;
        bool mSplit;
        bool mRemoveSource; // the first source goes after the outputs were checked
        std::vector<std::string> mFailed;
        std::vector<std::string> mWritten;
    } cases[] = {
        {"a split output breaking down midway", true, false, {"a.L.wav", "a.R.wav"}, {"b.L.wav", "b.R.wav"}},
        {"an interleaved output breaking down midway", false, false, {"a.wav"}, {"b.wav"}},
        {"a source gone when its chain is built", false, true, {"a.wav"}, {"b.wav"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addStereo("a.wav");
        addStereo("b.wav");
        if (c.mSplit) {
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            setPreference(kConverterSplitNamingSchemePref, 1);
        }
        if (!c.mRemoveSource)
            mSettings.mAudioPipeline.add(new CBreakingPlugin(4));
        CWrittenNames listener;
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &listener, &mSettings, mAssets, nullptr);
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
        if (c.mRemoveSource)
            std::filesystem::remove(pathOf("lib/a.wav"));
        CLogCapture capture;
        mProcessor->resume();
        runOn();
        std::string log = capture.take();

        EXPECT_EQ(listener.countOf(kProcessorFinishedEventKind), 1);
        for (const std::string& name : c.mFailed)
            EXPECT_FALSE(std::filesystem::exists(out(name))) << name << "\n" << log;
        for (const std::string& name : c.mWritten)
            EXPECT_TRUE(std::filesystem::exists(out(name))) << name << "\n" << log;
        EXPECT_EQ(listener.mNames, c.mWritten);
        // Whatever was begun is named in one line.
        EXPECT_LE(sCount(log, "removed the partly written file(s)"), 1u) << log;
        if (!c.mRemoveSource) {
            std::string names;
            for (const std::string& name : c.mFailed)
                names += (names.empty() ? "" : ", ") + out(name);
            EXPECT_EQ(sCount(log, "removed the partly written file(s) " + names), 1u) << log;
        }
        const CMediaAssetProcessorInternals& internals = mProcessor->getInternals();
        EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
        EXPECT_NEAR(internals.mTotal.getSecondCount(), 4.0, 0.001);
    }
}
