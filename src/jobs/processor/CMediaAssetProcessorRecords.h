// The processor's records of one run: one per accepted asset (what its outputs will be made from and
// where they go) and one per output item (the time range it covers, its fades and the files it writes).
#pragma once

#include "framework/CFolderX.h"
#include "framework/CTimeInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/HeldMetadataValueStorages.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/IdentifiedSources.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

#include <memory>
#include <vector>

class CAudioTrackMediaInfo;
class CFade;
class CHYGainAudioPlugin;
class CMPU;
class CMediaAsset;
class CMetadataValueProvider;
class CSplitAudioFileExtensionSet;

class CMediaAssetProcessorAsset
{
public:
    // The asset exists now.
    explicit CMediaAssetProcessorAsset(CMediaAsset* asset);
    CMediaAssetProcessorAsset(const CMediaAssetProcessorAsset&) = delete;
    CMediaAssetProcessorAsset& operator=(const CMediaAssetProcessorAsset&) = delete;
    ~CMediaAssetProcessorAsset();

    // The asset left the database since the record was made (another window removed it, an update or a
    // replaced library deleted it): nothing of it may be read any more.
    bool isGone() const { return mHeldAsset.get() == nullptr; }

    // The output carries a video track format.
    bool mHasVideo = false;
    // Normalisation must measure this asset.
    bool mNeedsAnalysis = false;
    // The first audio track of the output format (owned by it); null until the format is adapted.
    CAudioTrackMediaInfo* mOutputTrack = nullptr;
    CMediaAsset* mAsset;
    // The asset by its life, and its duration when the record was made: the work of a record whose asset
    // went is still counted without reading it.
    CHeldMediaAsset mHeldAsset;
    CTimeInfo mAssetDuration;
    // The settings' output format adapted to this asset.
    CFileMediaInfo mOutputFormat{nullptr};
    CFolderX mDestination;
    // The registry's extension set of a split output; null for an interleaved one.
    CSplitAudioFileExtensionSet* mExtensionSet = nullptr;
    // The first source file's name without extension and channel suffix.
    CString mBaseName;
    // Where the output format puts the source's channels (OutputSpeakers): when set, the source's channel
    // each output channel takes, every channel of the source read.
    bool mHasSpeakerPick = false;
    SurroundChannelOrders::SourceChannels mSpeakerPick{};
    // Why the output format has no place for some of the source's speakers; empty when it has.
    CString mSpeakerRefusal;
    // What the chosen channel layout gives up of the source's speakers, told as each of its outputs is set
    // up; empty when it gives up none.
    CString mSpeakersLeftOutWarning;
    // The output rate before any forced rate stamped after conversion, in Hz.
    Float32 mProcessingRate = 0.0f;
    // The asset's files in its library's folder, owned.
    TPtrArray<CFileX*> mSourceFiles;
    // What the check of the sources against their records found of them, for the readers.
    CIdentifiedSources mIdentifiedSources;
};

class CMediaAssetProcessorItem
{
public:
    // The file sets go to the asset record's destination.
    explicit CMediaAssetProcessorItem(CMediaAssetProcessorAsset* assetRecord);
    CMediaAssetProcessorItem(const CMediaAssetProcessorItem&) = delete;
    CMediaAssetProcessorItem& operator=(const CMediaAssetProcessorItem&) = delete;
    // Releases the chains first.
    ~CMediaAssetProcessorItem();

    // Deletes the analysis chain, the writer (and the units upstream of it), the gain plug-in and what the
    // writer was given. The fades stay: they describe the range, and a chain works on copies of them.
    void releaseChains();
    // Removes what the item's writer wrote and did not put in place (after releaseChains): each such
    // set's media file goes with its partial file, and the existing files of the set's names stay as they
    // were. The paths of the partial files removed, joined by ", ", are answered. failure: why the item
    // was dropped, when its writing failed (see CFileWriterFileInfo::deleteMediaFile).
    CString removeWrittenFiles(ResultCode failure = kNoError);

    bool mNeedsAnalysis = false;
    bool mProcess = true;
    // The analyser sink of the analysis chain, owned.
    CMPU* mAnalysisChain = nullptr;
    // One set per output channel file.
    CFileWriterFileInfos mFileSets;
    CMediaAssetProcessorAsset* mAssetRecord;
    // The normalise gain of the processing chain, owned.
    CHYGainAudioPlugin* mGainPlugin = nullptr;
    // The sink of the processing chain, owned.
    CMPU* mWriter = nullptr;
    // The writer's own copy of the output format (a split writer makes its track mono), and the metadata
    // it writes; both live as long as the writer.
    std::unique_ptr<CFileMediaInfo> mWriterFormat;
    std::unique_ptr<CMetadataValueProvider> mWriterMetadata;
    CString mDescription;
    CString mOutputNames;
    // Why the item failed in words of its own, where its result code's are not enough (a source replaced
    // while a question of the run was up); empty otherwise.
    CString mFailureReason;
    CTimeInfo mDuration;
    CTimeInfo mStart;
    Float32 mGain = 1.0f;
    Float32 mPeak = -1.0f;
    Float32 mRMS = -1.0f;
    std::vector<std::unique_ptr<CFade>> mFades;
};
