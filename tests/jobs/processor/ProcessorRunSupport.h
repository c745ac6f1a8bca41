// What the processor tests that write real audio share: assets of files made by sox and identified by the
// registry, the output folder's paths, sox's reading of a written file's level and a pass-through plug-in
// that can be told to break down.
#pragma once

#include "ProcessorTestSupport.h"

#include "../../OutputTrackSettings.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CMediaFileMetadata.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/plugins/CAudioPlugin.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace processortest {

inline std::string sQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// The frames of a file's first audio stream as ffmpeg decodes them.
inline SInt64 sDecodedFrames(const std::string& path)
{
    std::string text =
        sRun("ffmpeg -nostdin -v error -i " + sQuoted(path) + " -map 0:a:0 -f s16le -ac 1 - | wc -c");
    return std::stoll(text) / 2;
}

// sox's "Maximum amplitude" of a file.
inline Float32 sMaximumAmplitude(const std::string& path)
{
    std::string stat = sRun("sox " + sQuoted(path) + " -n stat");
    size_t at = stat.find("Maximum amplitude:");
    if (at == std::string::npos) {
        ADD_FAILURE() << stat;
        return -1.0f;
    }
    return std::stof(stat.substr(at + std::string("Maximum amplitude:").size()));
}

// The samples of a 16-bit WAVE file by Python's reader, interleaved.
inline std::vector<int> sSamples(const std::string& path)
{
    std::string text = sRun("/usr/bin/python3 -c \"import wave,array,sys; w=wave.open(sys.argv[1]); "
                            "a=array.array('h', w.readframes(w.getnframes())); "
                            "print('\\n'.join(map(str,a)))\" " +
                            sQuoted(path));
    std::istringstream lines(text);
    std::vector<int> samples;
    int value;
    while (lines >> value)
        samples.push_back(value);
    return samples;
}

// The output track the pop-ups leave after the codec was chosen: unchanged where the codec allows it,
// else the first entry of the list.
inline void sSetTrackAsThePopUpsDo(CAudioTrackMediaInfo& track, const CAudioCodecEncodingSettings& codec)
{
    track.setCodecTypeID(codec.mCodecID);
    track.setBits(codec.mAllowUnchangedBits ? 0 : codec.getBitsAtIndex(0));
    track.setSampleRate(codec.mAllowUnchangedSampleRate ? 0.0f : codec.getSampleRateAtIndex(0));
    track.setChannelMap(codec.mAllowUnchangedChannels ? 0 : codec.getChannelMapAtIndex(0));
}

// A plug-in that passes its audio on; when told, it breaks down at the given slice it is pulled for:
// once, counted over every chain it serves, or, keeping on failing, at that slice of every chain and after.
class CPassThroughPlugin : public CAudioPlugin
{
public:
    explicit CPassThroughPlugin(int failAtSlice = 0, bool keepsFailing = false)
        : CAudioPlugin(CDictionaryX()), mFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr)),
          mFailAtSlice(failAtSlice), mKeepsFailing(keepsFailing)
    {
        mFormat->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        mFormat->setBits(32);
        mFormat->setSampleRate(CAudioTrackMediaInfo::kSampleRateAny);
        mFormat->setChannelMap(CAudioTrackMediaInfo::kChannelMapAny);
        mFormat->setDataIsInterleaved(false);
    }
    OSType getFamilyType() const override { return 'Test'; }
    CString getName() const override { return CString("Pass"); }
    const CImageX* getImage() const override { return nullptr; }
    void reset() override
    {
        if (mKeepsFailing)
            mSlices = 0;
    }
    UInt32 getQuery2() const override { return 0; }
    CPlugin* createNewInstance() const override
    {
        return new CPassThroughPlugin(mFailAtSlice, mKeepsFailing);
    }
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
        ++mSlices;
        if ((mSlices == mFailAtSlice) || (mKeepsFailing && (mSlices >= mFailAtSlice)))
            return makeResultCode('Test', 1);
        return pullProc(pullArgument, buffers, request, result);
    }

private:
    std::unique_ptr<CAudioTrackMediaInfo> mFormat;
    int mFailAtSlice;
    bool mKeepsFailing;
    int mSlices = 0;
};

// Records the 'Pro4' events: the names of the media files each carries.
class CWrittenFilesListener : public CProcessorRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kProcessorItemWrittenEventKind) {
            const auto* files = static_cast<const TPtrArray<CMediaFile*>*>(
                event.getObjectParameter(kProcessorMediaFilesParameter));
            std::vector<std::string> names;
            for (UInt32 i = 0; (files != nullptr) && (i < files->getCount()); i++)
                names.push_back(sUTF8((*files)[i]->getName()));
            mWritten.push_back(names);
        }
        return CProcessorRecordingListener::handleEvent(event);
    }
    // Every event's names, one after the other.
    std::vector<std::string> allNames() const
    {
        std::vector<std::string> names;
        for (const std::vector<std::string>& event : mWritten)
            names.insert(names.end(), event.begin(), event.end());
        return names;
    }
    std::vector<std::vector<std::string>> mWritten;
};

// Runs that write real files, without the converter's questions.
class ProcessorRunFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setPreference(kConverterSilentPref, 1);
    }

    // The file lib/<name>, as the registry identifies it.
    CFileMediaInfo* identifyLibraryFile(const std::string& name)
    {
        CFileX file(CURLX(CString(pathOf("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
        info->setFilename(CString(name));
        return info;
    }

    // An asset of the one file lib/<name>, identified by the registry.
    CMediaAsset* addIdentifiedAsset(const std::string& name)
    {
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        asset->addFileMediaInfo(identifyLibraryFile(name));
        mAssets.add(asset);
        return asset;
    }

    std::string out(const std::string& name) const { return pathOf("out/" + name); }

    // The settings write the file type with the codec, its track as the pop-ups leave it; answers that
    // track.
    CAudioTrackMediaInfo& setOutputAsThePopUpsDo(UInt32 fileType, UInt32 codecID)
    {
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        mSettings.mFileMediaInfo.setFileTypeID(fileType);
        CAudioTrackMediaInfo& track = *mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoForType(fileType);
        CAudioCodecEncodingSettings* codec =
            (type != nullptr) ? type->getAudioCodecEncodingSettingsForID(codecID) : nullptr;
        if (codec != nullptr)
            sSetTrackAsThePopUpsDo(track, *codec);
        else
            ADD_FAILURE() << "no codec " << codecID << " for file type " << fileType;
        return track;
    }

    // Output settings: the file type, its codec, bits, rate and channel map (rate 0 and map 0: the
    // source's).
    void setOutput(UInt32 fileType, UInt32 codec, UInt8 bits = 16, Float32 rate = 0, UInt16 channelMap = 0)
    {
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        setOutputTrack(mSettings.mFileMediaInfo, fileType, codec, bits, rate, channelMap);
    }
};

} // namespace processortest
