// The views of the media-info inspector that show one kind of selection: the plain view (the static
// no-selection and varied-selection texts) and the summaries of a set of audio tracks or of video tracks.
// Each field shows one metadata item's value over all shown objects: the common text when they agree,
// otherwise the program's multiple-values text. The texts are computed when the selection or its values
// change, never while painting, so a large selection repaints as fast as a single object.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaInfo.h"
#include "library/CVideoTrackMediaInfo.h"
#include "toolbox/CArray.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

class CHYMetadataRegistry;
class CMetadataRegistry;
class QFormLayout;

// The texts of the inspector's strings table; a missing key shows the key itself.
QString mediaInfoViewText(const char* key);
// The item's value text over the providers (CMetadataValueProvider pointers), or the empty text for an
// item the registry does not know or without providers.
QString mediaInfoCommonValueText(const CMetadataRegistry* registry, UInt32 itemID, const CArray& providers);
// A read-only field for one value: selectable and reachable by Tab, drawn without a frame.
QLineEdit* newMediaInfoValueField(const char* objectName, QWidget* parent);
// Adds "label: field" as a row of the form, the label from the strings table.
void addMediaInfoFieldRow(QFormLayout* form, const char* labelKey, QLineEdit* field);

// The value fields of an audio track, in their form rows with their items: the same in the audio-track
// summary and in the media-assets view's audio-track pane.
struct MediaInfoAudioTrackFields
{
    // Makes the fields in the owner and adds their rows to the form.
    void setUp(QWidget* owner, QFormLayout* form);
    // Each field = its item's common value text over the providers.
    void update(const CMetadataRegistry* registry, const CArray& providers) const;

    QLineEdit* mCodecType = nullptr;
    QLineEdit* mBitDepth = nullptr;
    QLineEdit* mSampleRate = nullptr;
    QLineEdit* mChannels = nullptr;
    QLineEdit* mBitrate = nullptr;
    QLineEdit* mDuration = nullptr;
    QLineEdit* mPeakValue = nullptr;
    QLineEdit* mRMSValue = nullptr;
};

// The same for a video track.
struct MediaInfoVideoTrackFields
{
    void setUp(QWidget* owner, QFormLayout* form);
    void update(const CMetadataRegistry* registry, const CArray& providers) const;

    QLineEdit* mCodecType = nullptr;
    QLineEdit* mFramerate = nullptr;
    QLineEdit* mSize = nullptr;
    QLineEdit* mBitrate = nullptr;
    QLineEdit* mDuration = nullptr;
};

class MediaInfoView : public QWidget
{
public:
    explicit MediaInfoView(QWidget* parent = nullptr);
    // A plain view with one centred text (the no-selection and varied-selection views).
    MediaInfoView(const QString& text, QWidget* parent);

    // The objects to show, shared; the plain view ignores them.
    virtual void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos);
    // Shows the current values of the objects.
    virtual void currentMediaInfosUpdated();
};

// The summary of one or more audio tracks.
class MediaInfoAudioTracksView : public MediaInfoView
{
public:
    explicit MediaInfoAudioTracksView(QWidget* parent = nullptr);

    void setupWithHYMetadataRegistry(CHYMetadataRegistry* registry) { mHYMetadataRegistry = registry; }
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;
    void currentMediaInfosUpdated() override;

    QLabel* titleTextField() const { return mTitleTextField; }
    QLineEdit* codecTypeTextField() const { return mFields.mCodecType; }
    QLineEdit* bitDepthTextField() const { return mFields.mBitDepth; }
    QLineEdit* sampleRateTextField() const { return mFields.mSampleRate; }
    QLineEdit* channelsTextField() const { return mFields.mChannels; }
    QLineEdit* bitrateTextField() const { return mFields.mBitrate; }
    QLineEdit* durationTextField() const { return mFields.mDuration; }
    QLineEdit* peakValueTextField() const { return mFields.mPeakValue; }
    QLineEdit* rmsValueTextField() const { return mFields.mRMSValue; }

private:
    CHYMetadataRegistry* mHYMetadataRegistry = nullptr;
    TPtrArray<CAudioTrackMediaInfo*> mAudioTrackMediaInfos;
    QLabel* mTitleTextField;
    MediaInfoAudioTrackFields mFields;
};

// The summary of one or more video tracks.
class MediaInfoVideoTracksView : public MediaInfoView
{
public:
    explicit MediaInfoVideoTracksView(QWidget* parent = nullptr);

    void setupWithHYMetadataRegistry(CHYMetadataRegistry* registry) { mHYMetadataRegistry = registry; }
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;
    void currentMediaInfosUpdated() override;

    QLabel* titleTextField() const { return mTitleTextField; }
    QLineEdit* codecTypeTextField() const { return mFields.mCodecType; }
    QLineEdit* framerateTextField() const { return mFields.mFramerate; }
    QLineEdit* sizeTextField() const { return mFields.mSize; }
    QLineEdit* bitrateTextField() const { return mFields.mBitrate; }
    QLineEdit* durationTextField() const { return mFields.mDuration; }

private:
    CHYMetadataRegistry* mHYMetadataRegistry = nullptr;
    TPtrArray<CVideoTrackMediaInfo*> mVideoTrackMediaInfos;
    QLabel* mTitleTextField;
    MediaInfoVideoTrackFields mFields;
};
