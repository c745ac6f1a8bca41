/*
 * Puts the source's format and the refused destination format side by side as read-only text,
 * above a set of editable format controls. The constructor makes the widgets and hands the
 * editable ones to a MediaFileFormatUIHelper, whose menus stay empty until updateUIWithSourceAsset
 * binds them to a destination. From then on the helper writes each edit straight into the caller's
 * CFileMediaInfo, so ok() and skip() have nothing to commit and just end the window with their
 * result code.
 */
#include "panels/MediaAssetProcessorFormatNotSupportedWindow.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "panels/MediaFileFormatUIHelper.h"
#include "views/CStringsTable.h"
#include "views/MenuAdditions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("MediaAssetProcessorUI"), QString::fromLatin1(key));
}

// Goes through UTF-8 so that names with characters outside Latin-1 survive the conversion.
QString sQ(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// The depth as the output's codec names it: a coded format has no sample depth of its own, and says so
// ("n/a") as the output-format pop-ups do.
QString sDestinationBitsText(UInt32 fileType, const CAudioTrackMediaInfo& track)
{
    // A type without a writer gives null here, which leaves the codec null too and falls through
    // to the track's own text.
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(fileType);
    const CAudioCodecEncodingSettings* codec =
        writeInfo != nullptr ? writeInfo->getAudioCodecEncodingSettingsForID(track.getCodecTypeID())
                             : nullptr;
    if (codec != nullptr) {
        // getBitsAtIndex returns the depth and fills in its display name, so one pass finds the
        // match and its text. An exact match wins over the single-depth rule below.
        for (UInt32 i = 0; i < codec->getBitsCount(); ++i) {
            CString name;
            if (codec->getBitsAtIndex(i, &name) == track.getBits())
                return sQ(name);
        }
        // A codec of one depth writes at that depth whatever the track asked for.
        if (codec->getBitsCount() == 1) {
            // For example, a track asking for 24 bits with a codec that lists 16 alone is shown
            // with the codec's name for 16.
            CString name;
            codec->getBitsAtIndex(0, &name);
            return sQ(name);
        }
    }
    // Reached when there is no writer or codec, or when the codec lists no depth or several and
    // none of them is the track's.
    return sQ(track.getBitsAsString(false));
}

// Makes one value label, blank until updateUIWithSourceAsset fills it. The parent owns it, and the
// object name lets it be found among the window's children.
QLabel* sField(QWidget* parent, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

} // namespace

MediaAssetProcessorFormatNotSupportedWindow::MediaAssetProcessorFormatNotSupportedWindow(QWidget* parent)
    : HYWindow(parent)
{
    setObjectName(QStringLiteral("MediaAssetProcessorFormatNotSupportedWindow"));
    setWindowTitle(sText("formatNotSupportedWindowTitle"));

    auto* message = new QLabel(sText("formatNotSupportedMessageText"), this);
    message->setWordWrap(true);
    // font() gives a read-only reference, so the weight is changed on a copy and set back; family
    // and size stay as they were.
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);

    mSourceFileTypeTextField = sField(this, "mSourceFileTypeTextField");
    mSourceCodecTypeTextField = sField(this, "mSourceCodecTypeTextField");
    mSourceBitDepthTextField = sField(this, "mSourceBitDepthTextField");
    mSourceSampleRateTextField = sField(this, "mSourceSampleRateTextField");
    mSourceChannelsTextField = sField(this, "mSourceChannelsTextField");
    mUnsupportedFileTypeTextField = sField(this, "mUnsupportedFileTypeTextField");
    mUnsupportedCodecTypeTextField = sField(this, "mUnsupportedCodecTypeTextField");
    mUnsupportedBitDepthTextField = sField(this, "mUnsupportedBitDepthTextField");
    mUnsupportedSampleRateTextField = sField(this, "mUnsupportedSampleRateTextField");
    mUnsupportedChannelsTextField = sField(this, "mUnsupportedChannelsTextField");

    // Row 0 holds the column titles and column 0 the row titles, so the field with index n sits in
    // grid row n + 1. The grid has no parent until addLayout below hands it to the window's
    // layout.
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(sText("formatSourceColumnTitle"), this), 0, 1);
    grid->addWidget(new QLabel(sText("formatDestinationColumnTitle"), this), 0, 2);
    // This array and the two after it run in parallel: index 2 is the bit depth in all three and
    // lands in grid row 3. A new row needs an entry in each, and the loop bound raised to match.
    const char* rowTitles[] = {"formatFileTypeLabel", "formatCodecLabel", "formatBitDepthLabel",
                               "formatSampleRateLabel", "formatChannelsLabel"};
    QLabel* sources[] = {mSourceFileTypeTextField, mSourceCodecTypeTextField, mSourceBitDepthTextField,
                         mSourceSampleRateTextField, mSourceChannelsTextField};
    QLabel* destinations[] = {mUnsupportedFileTypeTextField, mUnsupportedCodecTypeTextField,
                              mUnsupportedBitDepthTextField, mUnsupportedSampleRateTextField,
                              mUnsupportedChannelsTextField};
    for (int row = 0; row < 5; row++) {
        grid->addWidget(new QLabel(sText(rowTitles[row]), this), row + 1, 0, Qt::AlignRight);
        grid->addWidget(sources[row], row + 1, 1);
        grid->addWidget(destinations[row], row + 1, 2);
    }
    // Both value columns share the spare width equally, while the titles keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // The output-format pop-ups, bound to the destination in updateUIWithSourceAsset.
    mMediaFileFormatUIHelper = new MediaFileFormatUIHelper(this);
    MediaFileFormatUIHelper& helper = *mMediaFileFormatUIHelper;
    helper.mFileTypePopUpButton = new HYPopUpButton(this);
    // Neither settings button is connected here. The helper connects them once, on its first
    // setup, so they must be assigned before updateUIWithSourceAsset is first called.
    helper.mFileTypeSettingsButton = new QPushButton(sText("formatSettingsButtonTitle"), this);
    helper.mCodecPopUpButton = new HYPopUpButton(this);
    helper.mCodecSettingsButton = new QPushButton(sText("formatSettingsButtonTitle"), this);
    helper.mBitDepthPopUpButton = new HYPopUpButton(this);
    helper.mSampleRatePopUpButton = new HYPopUpButton(this);
    helper.mSampleRateTextField = new QLineEdit(this);
    // Only a note beside the rate (an exact pulled or other rate), no box to type into.
    helper.mSampleRateTextField->setReadOnly(true);
    helper.mSampleRateTextField->setFrame(false);
    QPalette notePalette = helper.mSampleRateTextField->palette();
    notePalette.setColor(QPalette::Base, Qt::transparent);
    helper.mSampleRateTextField->setPalette(notePalette);
    // Without focus the note also stays out of the tab chain, which goes from the rate pop-up
    // straight to the channels.
    helper.mSampleRateTextField->setFocusPolicy(Qt::NoFocus);
    helper.mChannelsPopUpButton = new HYPopUpButton(this);
    helper.mFileTypePopUpButton->setObjectName(QStringLiteral("mFileTypePopUpButton"));
    helper.mFileTypeSettingsButton->setObjectName(QStringLiteral("mFileTypeSettingsButton"));
    helper.mCodecPopUpButton->setObjectName(QStringLiteral("mCodecPopUpButton"));
    helper.mCodecSettingsButton->setObjectName(QStringLiteral("mCodecSettingsButton"));
    helper.mBitDepthPopUpButton->setObjectName(QStringLiteral("mBitDepthPopUpButton"));
    helper.mSampleRatePopUpButton->setObjectName(QStringLiteral("mSampleRatePopUpButton"));
    helper.mSampleRateTextField->setObjectName(QStringLiteral("mSampleRateTextField"));
    helper.mChannelsPopUpButton->setObjectName(QStringLiteral("mChannelsPopUpButton"));

    auto* formatGrid = new QGridLayout();
    // Captures by reference, which holds because it is called within this constructor alone. The
    // buddy lets a mnemonic in the title move the focus to the control, and a null extra leaves
    // column 2 empty.
    auto addRow = [&](int row, const char* title, QWidget* control, QWidget* extra) {
        auto* label = new QLabel(sText(title), this);
        label->setBuddy(control);
        formatGrid->addWidget(label, row, 0, Qt::AlignRight);
        formatGrid->addWidget(control, row, 1);
        if (extra != nullptr)
            formatGrid->addWidget(extra, row, 2);
    };
    addRow(0, "formatFileTypeLabel", helper.mFileTypePopUpButton, helper.mFileTypeSettingsButton);
    addRow(1, "formatCodecLabel", helper.mCodecPopUpButton, helper.mCodecSettingsButton);
    addRow(2, "formatBitDepthLabel", helper.mBitDepthPopUpButton, nullptr);
    addRow(3, "formatSampleRateLabel", helper.mSampleRatePopUpButton, helper.mSampleRateTextField);
    addRow(4, "formatChannelsLabel", helper.mChannelsPopUpButton, nullptr);
    formatGrid->setColumnStretch(1, 1);

    mSkipButton = new QPushButton(sText("formatSkipButtonTitle"), this);
    mSkipButton->setObjectName(QStringLiteral("skipButton"));
    mOKButton = new QPushButton(sText("formatOKButtonTitle"), this);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    // Return presses the default button, so it means OK.
    mOKButton->setDefault(true);
    connect(mOKButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(mSkipButton, &QPushButton::clicked, this, [this] { skip(); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mSkipButton);
    buttons->addWidget(mOKButton);

    // Passing the window installs this as its layout; the grids and the button row become its
    // children as they are added.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(grid);
    auto* editLabel = new QLabel(sText("formatEditInfoText"), this);
    editLabel->setWordWrap(true);
    layout->addWidget(editLabel);
    layout->addLayout(formatGrid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Each call links one pair, and each pair starts where the last one ended. A control put in
    // between needs both neighbouring calls changed.
    setTabOrder(helper.mFileTypePopUpButton, helper.mFileTypeSettingsButton);
    setTabOrder(helper.mFileTypeSettingsButton, helper.mCodecPopUpButton);
    setTabOrder(helper.mCodecPopUpButton, helper.mCodecSettingsButton);
    setTabOrder(helper.mCodecSettingsButton, helper.mBitDepthPopUpButton);
    setTabOrder(helper.mBitDepthPopUpButton, helper.mSampleRatePopUpButton);
    setTabOrder(helper.mSampleRatePopUpButton, helper.mChannelsPopUpButton);
    setTabOrder(helper.mChannelsPopUpButton, mSkipButton);
    setTabOrder(mSkipButton, mOKButton);
    // The height comes from the size hint, so this must follow the filling of the layouts.
    resize(520, sizeHint().height());
}

MediaAssetProcessorFormatNotSupportedWindow::~MediaAssetProcessorFormatNotSupportedWindow() = default;

// Writes the labels first and binds the pop-ups last. Binding can alter the destination, for
// instance by swapping a depth the codec does not list for its first one, so labels read
// afterwards could show a format other than the one refused.
void MediaAssetProcessorFormatNotSupportedWindow::updateUIWithSourceAsset(CMediaAsset* asset,
                                                                          CFileMediaInfo* destFileMediaInfo)
{
    // These start blank, so a null asset or one with no file infos clears whatever an earlier call
    // left in the labels.
    QString sourceType, sourceCodec, sourceBits, sourceRate, sourceChannels;
    if ((asset != nullptr) && (asset->getNumFileMediaInfos() > 0)) {
        CFileMediaInfo* first = asset->getFileMediaInfoAtIndex(0);
        sourceType = sQ(CMediaFileRegistry::getFileTypeNameForID(first->getFileTypeID()));
        // Without an audio track the codec stays blank while the file type is still shown.
        if (first->getNumAudioTrackMediaInfos() > 0)
            sourceCodec = sQ(CAudioCodecRegistry::getEncoderNameForID(
                first->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()));
        sourceBits = sQ(asset->getAudioBitsAsString(0));
        sourceRate = sQ(asset->getAudioSampleRateAsString(0));
        sourceChannels = sQ(asset->getAudioChannelsAsString(0));
    }
    mSourceFileTypeTextField->setText(sourceType);
    mSourceCodecTypeTextField->setText(sourceCodec);
    mSourceBitDepthTextField->setText(sourceBits);
    mSourceSampleRateTextField->setText(sourceRate);
    mSourceChannelsTextField->setText(sourceChannels);

    // Same rule as for the source: a null destination blanks the whole column, and one without
    // audio tracks shows its file type alone.
    QString type, codec, bits, rate, channels;
    if (destFileMediaInfo != nullptr) {
        type = sQ(CMediaFileRegistry::getFileTypeNameForID(destFileMediaInfo->getFileTypeID()));
        if (destFileMediaInfo->getNumAudioTrackMediaInfos() > 0) {
            const CAudioTrackMediaInfo* track = destFileMediaInfo->getAudioTrackMediaInfoAtIndex(0);
            codec = sQ(CAudioCodecRegistry::getEncoderNameForID(track->getCodecTypeID()));
            // The file type goes along because the depth names belong to the codec as that type's
            // writer lists it.
            bits = sDestinationBitsText(destFileMediaInfo->getFileTypeID(), *track);
            rate = sQ(track->getSampleRateAsString(true));
            channels = sQ(track->getChannelsAsString(true));
        }
    }
    mUnsupportedFileTypeTextField->setText(type);
    mUnsupportedCodecTypeTextField->setText(codec);
    mUnsupportedBitDepthTextField->setText(bits);
    mUnsupportedSampleRateTextField->setText(rate);
    mUnsupportedChannelsTextField->setText(channels);

    // The flags switch off the unchanged items for depth, rate and channels and switch on the
    // pulled rates. With no destination, the pop-ups keep whatever binding they had.
    if (destFileMediaInfo != nullptr)
        mMediaFileFormatUIHelper->setupWithFileMediaInfo(destFileMediaInfo, false, false, true, false);
}

// The destination already holds the edits, since the helper writes them as they are made.
void MediaAssetProcessorFormatNotSupportedWindow::ok()
{
    done(kOKReturnCode);
}

// Does not undo edits: what the user changed before skipping stays in the destination info.
void MediaAssetProcessorFormatNotSupportedWindow::skip()
{
    done(kSkipReturnCode);
}
