// The sheet that asks what to do with an asset whose output format cannot be written: the source's format
// beside the destination format that failed, and the output-format pop-ups bound to the processor's own
// destination format, which the user edits in place. OK goes on with the format as it now stands (the
// processor checks it again), Skip leaves the asset out whatever was edited.
#pragma once

#include "views/HYWindow.h"

#include "panels/MediaFileFormatUIHelper.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>

class CFileMediaInfo;
class CMediaAsset;
class CMediaAssetProcessor;
struct SMediaAssetProcessorUIInfo;

class MediaAssetProcessorFormatNotSupportedWindow : public HYWindow
{
public:
    // The sheet's results: OK, and Skip (Escape skips too: any result but OK does).
    static constexpr int kOKReturnCode = 1;
    static constexpr int kSkipReturnCode = 100;

    explicit MediaAssetProcessorFormatNotSupportedWindow(QWidget* parent = nullptr);
    ~MediaAssetProcessorFormatNotSupportedWindow() override;

    // Not owned.
    void setMediaAssetProcessor(CMediaAssetProcessor* processor) { mMediaAssetProcessor = processor; }
    CMediaAssetProcessor* mediaAssetProcessor() const { return mMediaAssetProcessor; }
    void setUiInfo(SMediaAssetProcessorUIInfo* info) { mUIInfo = info; }
    SMediaAssetProcessorUIInfo* uiInfo() const { return mUIInfo; }

    // Fills both formats and binds the pop-ups to the destination, which must outlive the sheet: a
    // concrete bit depth, rate and channel layout must be picked; pulled rates may be.
    void updateUIWithSourceAsset(CMediaAsset* asset, CFileMediaInfo* destFileMediaInfo);

    void ok();
    void skip();

    QLabel* sourceFileTypeTextField() const { return mSourceFileTypeTextField; }
    QLabel* sourceCodecTypeTextField() const { return mSourceCodecTypeTextField; }
    QLabel* sourceBitDepthTextField() const { return mSourceBitDepthTextField; }
    QLabel* sourceSampleRateTextField() const { return mSourceSampleRateTextField; }
    QLabel* sourceChannelsTextField() const { return mSourceChannelsTextField; }
    QLabel* unsupportedFileTypeTextField() const { return mUnsupportedFileTypeTextField; }
    QLabel* unsupportedCodecTypeTextField() const { return mUnsupportedCodecTypeTextField; }
    QLabel* unsupportedBitDepthTextField() const { return mUnsupportedBitDepthTextField; }
    QLabel* unsupportedSampleRateTextField() const { return mUnsupportedSampleRateTextField; }
    QLabel* unsupportedChannelsTextField() const { return mUnsupportedChannelsTextField; }
    MediaFileFormatUIHelper* mediaFileFormatUIHelper() const { return mMediaFileFormatUIHelper; }

private:
    CMediaAssetProcessor* mMediaAssetProcessor = nullptr;
    SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    QPointer<QLabel> mSourceFileTypeTextField;
    QPointer<QLabel> mSourceCodecTypeTextField;
    QPointer<QLabel> mSourceBitDepthTextField;
    QPointer<QLabel> mSourceSampleRateTextField;
    QPointer<QLabel> mSourceChannelsTextField;
    QPointer<QLabel> mUnsupportedFileTypeTextField;
    QPointer<QLabel> mUnsupportedCodecTypeTextField;
    QPointer<QLabel> mUnsupportedBitDepthTextField;
    QPointer<QLabel> mUnsupportedSampleRateTextField;
    QPointer<QLabel> mUnsupportedChannelsTextField;
    QPointer<MediaFileFormatUIHelper> mMediaFileFormatUIHelper;
    QPushButton* mOKButton = nullptr;
    QPushButton* mSkipButton = nullptr;
};
