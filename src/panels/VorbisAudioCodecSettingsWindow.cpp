/*
 * Lets a person choose how a track's Vorbis audio is encoded, by average bit rate with optional
 * limits or by quality, and stores the choice in the track. The constructor builds the controls
 * and fills three pop-ups from one list of rates, so an index stands for the same rate in each.
 * The handlers keep minimum <= average <= maximum by comparing those indices, which needs the list
 * in ascending order of rate. The show function reads the track's settings, sets the controls,
 * runs the window and copies the controls back when it is accepted. It sets rows and checkboxes
 * before calling the handlers that derive the enabled states from them.
 */
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/vorbis/VorbisAudioCodecSettings.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/FileSettingsWindows.h"
#include "panels/PanelTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using codecsettings::text;

VorbisAudioCodecSettingsWindow::VorbisAudioCodecSettingsWindow(
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> items)
    : CodecSettingsWindow("VorbisAudioCodecUI"), mItems(std::move(items))
{
    setWindowTitle(text("vorbisWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);

    // The order of the labels fixes the row numbers used below: row 0 is the average bit rate, row
    // 1 the quality.
    mEncodeBasedOnMatrix =
        new FileExtensionMatrix({text("vorbisEncodeByAverageBitRate"), text("vorbisEncodeByQuality")}, this);
    mEncodeBasedOnMatrix->setObjectName("mEncodeBasedOnMatrix");
    // Each row sits beside the controls it chooses: the cells leave the matrix's column for the grid and
    // stay in its group, and the emptied column stays hidden.
    QRadioButton* averageRow = mEncodeBasedOnMatrix->cellAtRow(0);
    QRadioButton* qualityRow = mEncodeBasedOnMatrix->cellAtRow(1);
    mEncodeBasedOnMatrix->hide();
    // Adding a cell to the grid makes the window its parent, so hiding the matrix doesn't hide the
    // cell. For this the grid must already belong to the window's layout.
    grid->addWidget(averageRow, 0, 0);
    grid->addWidget(qualityRow, 3, 0);

    mAverageBitratePopUpButton = new QComboBox(this);
    mAverageBitratePopUpButton->setObjectName("mAverageBitratePopUpButton");
    grid->addWidget(mAverageBitratePopUpButton, 0, 1);

    // The limits' checkboxes and pop-ups are children of this one widget, so that hiding it takes
    // all four away when there are no rates to list.
    mAverageBitrateMinMaxView = new QWidget(this);
    mAverageBitrateMinMaxView->setObjectName("mAverageBitrateMinMaxView");
    auto* minMax = new QGridLayout(mAverageBitrateMinMaxView);
    minMax->setContentsMargins(0, 0, 0, 0);
    mAverageBitrateMinimumEnabledCheckBox =
        new QCheckBox(text("vorbisMinimumCheckBox"), mAverageBitrateMinMaxView);
    mAverageBitrateMinimumEnabledCheckBox->setObjectName("mAverageBitrateMinimumEnabledCheckBox");
    mAverageBitrateMinimumPopUpButton = new QComboBox(mAverageBitrateMinMaxView);
    mAverageBitrateMinimumPopUpButton->setObjectName("mAverageBitrateMinimumPopUpButton");
    mAverageBitrateMaximumEnabledCheckBox =
        new QCheckBox(text("vorbisMaximumCheckBox"), mAverageBitrateMinMaxView);
    mAverageBitrateMaximumEnabledCheckBox->setObjectName("mAverageBitrateMaximumEnabledCheckBox");
    mAverageBitrateMaximumPopUpButton = new QComboBox(mAverageBitrateMinMaxView);
    mAverageBitrateMaximumPopUpButton->setObjectName("mAverageBitrateMaximumPopUpButton");
    minMax->addWidget(mAverageBitrateMinimumEnabledCheckBox, 0, 0);
    minMax->addWidget(mAverageBitrateMinimumPopUpButton, 0, 1);
    minMax->addWidget(mAverageBitrateMaximumEnabledCheckBox, 1, 0);
    minMax->addWidget(mAverageBitrateMaximumPopUpButton, 1, 1);
    minMax->setColumnStretch(1, 1);
    grid->addWidget(mAverageBitrateMinMaxView, 1, 1);

    mAverageBitrateNotAvailableView = new QLabel(text("vorbisBitRateNotAvailable"), this);
    mAverageBitrateNotAvailableView->setObjectName("mAverageBitrateNotAvailableView");
    mAverageBitrateNotAvailableView->setWordWrap(true);
    grid->addWidget(mAverageBitrateNotAvailableView, 2, 1);

    // Whole steps of a tenth of the stored quality: position 4 stands for 0.4.
    mQualitySlider = codecsettings::makeSlider(this, "mQualitySlider", 0, 10);
    mQualitySliderLowestTextField = new QLabel(text("vorbisQualityLowest"), this);
    mQualitySliderLowestTextField->setObjectName("mQualitySliderLowestTextField");
    mQualitySliderHighestTextField = new QLabel(text("vorbisQualityHighest"), this);
    mQualitySliderHighestTextField->setObjectName("mQualitySliderHighestTextField");
    auto* qualityRowControls = new QHBoxLayout();
    qualityRowControls->addWidget(mQualitySliderLowestTextField);
    // The value beside the slider, as the FLAC window shows its sliders': on the encoder's usual scale of 0
    // to 10.
    QHBoxLayout* sliderAndValue = codecsettings::sliderWithValue(mQualitySlider);
    // Inserted after the layout's first item, since appending would put the label behind the
    // value.
    sliderAndValue->insertWidget(1, mQualitySliderHighestTextField);
    qualityRowControls->addLayout(sliderAndValue, 1);
    grid->addLayout(qualityRowControls, 3, 1);
    grid->setColumnStretch(1, 1);

    // The pop-ups must be filled alike and in the list's order: the handlers carry an index from
    // one to another, and the accepted index is looked up in the same list.
    for (QComboBox* popUp :
         {mAverageBitratePopUpButton, mAverageBitrateMinimumPopUpButton, mAverageBitrateMaximumPopUpButton})
        for (UInt32 index = 0; index < mItems.getCount(); ++index)
            popUp->addItem(toQString(mItems[index]->mName));

    layout->addStretch(1);
    addButtons(layout);
    // Qt's default order is that of creation, in which both radio buttons, made with the matrix,
    // would come before the controls of the first row.
    codecsettings::setTabOrder({averageRow, mAverageBitratePopUpButton, mAverageBitrateMinimumEnabledCheckBox,
                                mAverageBitrateMinimumPopUpButton, mAverageBitrateMaximumEnabledCheckBox,
                                mAverageBitrateMaximumPopUpButton, qualityRow, mQualitySlider, mOKButton,
                                mCancelButton});

    // The actions follow what a person chooses (activated, clicked), not the procedure setting the controls.
    connect(mEncodeBasedOnMatrix, &FileExtensionMatrix::selectionChanged, this,
            [this] { encodeBasedOnChanged(); });
    // setCurrentIndex doesn't emit activated, so a handler that moves another pop-up doesn't set
    // off that pop-up's handler.
    connect(mAverageBitratePopUpButton, &QComboBox::activated, this, [this] { averageBitrateChanged(); });
    connect(mAverageBitrateMinimumEnabledCheckBox, &QCheckBox::clicked, this,
            [this] { averageBitrateMinimumEnabledChanged(); });
    connect(mAverageBitrateMinimumPopUpButton, &QComboBox::activated, this,
            [this] { averageBitrateMinimumChanged(); });
    connect(mAverageBitrateMaximumEnabledCheckBox, &QCheckBox::clicked, this,
            [this] { averageBitrateMaximumEnabledChanged(); });
    connect(mAverageBitrateMaximumPopUpButton, &QComboBox::activated, this,
            [this] { averageBitrateMaximumChanged(); });
}

// Enables the controls of the chosen row and disables the other's. Values and ticks stay as they
// are, so going back to a row finds its earlier choices.
void VorbisAudioCodecSettingsWindow::encodeBasedOnChanged()
{
    const bool average = mEncodeBasedOnMatrix->selectedRow() == 0;
    mAverageBitratePopUpButton->setEnabled(average);
    mAverageBitrateMinimumEnabledCheckBox->setEnabled(average);
    mAverageBitrateMaximumEnabledCheckBox->setEnabled(average);
    // A limit's pop-up needs both the average row and its own tick.
    mAverageBitrateMinimumPopUpButton->setEnabled(average &&
                                                  mAverageBitrateMinimumEnabledCheckBox->isChecked());
    mAverageBitrateMaximumPopUpButton->setEnabled(average &&
                                                  mAverageBitrateMaximumEnabledCheckBox->isChecked());
    mQualitySlider->setEnabled(!average);
    mQualitySliderLowestTextField->setEnabled(!average);
    mQualitySliderHighestTextField->setEnabled(!average);
}

// The average wins over the limits: a limit on the wrong side of it is moved to it. With minimum,
// average and maximum at 3, 5 and 7, choosing average 2 gives 2, 2 and 7. Limits whose checkbox is
// off move too, so they are in order when switched on.
void VorbisAudioCodecSettingsWindow::averageBitrateChanged()
{
    const int average = mAverageBitratePopUpButton->currentIndex();
    if (mAverageBitrateMinimumPopUpButton->currentIndex() > average)
        mAverageBitrateMinimumPopUpButton->setCurrentIndex(average);
    if (mAverageBitrateMaximumPopUpButton->currentIndex() < average)
        mAverageBitrateMaximumPopUpButton->setCurrentIndex(average);
}

// Unticking keeps the rate chosen in the pop-up, and it is still stored on acceptance beside the
// cleared flag.
void VorbisAudioCodecSettingsWindow::averageBitrateMinimumEnabledChanged()
{
    mAverageBitrateMinimumPopUpButton->setEnabled(mAverageBitrateMinimumEnabledCheckBox->isChecked());
}

// A new minimum pushes the other two up where needed: from 3, 5 and 7, choosing minimum 8 gives 8,
// 8 and 8, while choosing 6 gives 6, 6 and 7.
void VorbisAudioCodecSettingsWindow::averageBitrateMinimumChanged()
{
    const int minimum = mAverageBitrateMinimumPopUpButton->currentIndex();
    if (mAverageBitratePopUpButton->currentIndex() < minimum)
        mAverageBitratePopUpButton->setCurrentIndex(minimum);
    // Checked here because moving the average in code doesn't run averageBitrateChanged, which
    // would otherwise raise the maximum.
    if (mAverageBitrateMaximumPopUpButton->currentIndex() < minimum)
        mAverageBitrateMaximumPopUpButton->setCurrentIndex(minimum);
}

void VorbisAudioCodecSettingsWindow::averageBitrateMaximumEnabledChanged()
{
    mAverageBitrateMaximumPopUpButton->setEnabled(mAverageBitrateMaximumEnabledCheckBox->isChecked());
}

// The mirror of the minimum's handler: from 3, 5 and 7, choosing maximum 4 gives 3, 4 and 4.
void VorbisAudioCodecSettingsWindow::averageBitrateMaximumChanged()
{
    const int maximum = mAverageBitrateMaximumPopUpButton->currentIndex();
    if (mAverageBitratePopUpButton->currentIndex() > maximum)
        mAverageBitratePopUpButton->setCurrentIndex(maximum);
    if (mAverageBitrateMinimumPopUpButton->currentIndex() > maximum)
        mAverageBitrateMinimumPopUpButton->setCurrentIndex(maximum);
}

void showVorbisAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    // Mode 1 leaves the track untouched, whereas the other modes reach the write at the end.
    if (mode == 1)
        return;
    CAudioTrackMediaInfo* track = codecsettings::audioTrack(context);
    if (track == nullptr)
        return;
    SVorbisAudioCodecSettings settings(track->getCodecSettings());
    if (mode == kShowSettingsWindowModal) {
        VorbisAudioCodecSettingsWindow window(CVorbisAudioCodec::getBitRangeMenuItems(*track));
        const TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>& items = window.bitRateItems();
        const bool hasItems = items.getCount() > 0;
        if (hasItems) {
            window.mEncodeBasedOnMatrix->selectCellAtRow(settings.mUseQuality != 0 ? 1 : 0);
        } else {
            // With no rates to list, quality is the only way left to encode, whatever the settings
            // say. Accepting the window then stores it as the choice.
            window.mEncodeBasedOnMatrix->selectCellAtRow(1);
            window.mEncodeBasedOnMatrix->cellAtRow(0)->setEnabled(false);
        }
        // Every stored rate shows as the listed rate nearest to it; one outside the list is thereby
        // clamped to its ends.
        std::vector<SInt64> rates;
        // Built in the order of the items, so that an index into the rates is also the pop-ups'
        // index.
        for (UInt32 index = 0; index < items.getCount(); ++index)
            rates.push_back(items[index]->mBitRate);
        window.mAverageBitratePopUpButton->setCurrentIndex(
            nearestBitRateIndex(rates, settings.mNominalBitRate));
        window.mAverageBitrateMinimumPopUpButton->setCurrentIndex(
            nearestBitRateIndex(rates, settings.mMinBitRate));
        window.mAverageBitrateMaximumPopUpButton->setCurrentIndex(
            nearestBitRateIndex(rates, settings.mMaxBitRate));
        window.mAverageBitrateNotAvailableView->setHidden(hasItems);
        window.mAverageBitrateMinMaxView->setHidden(!hasItems);
        window.mAverageBitrateMinimumEnabledCheckBox->setChecked(settings.mUseMinBitRate);
        window.mAverageBitrateMaximumEnabledCheckBox->setChecked(settings.mUseMaxBitRate);
        // The conversion drops the fraction: a stored 0.45 gives 4, and accepting the window then
        // stores 0.4.
        window.mQualitySlider->setValue(int(settings.mQuality * 10.0f));
        // setCurrentIndex and setChecked emit neither activated nor clicked, so the enabled states
        // have to be brought up to date by direct calls.
        window.encodeBasedOnChanged();
        window.averageBitrateMinimumEnabledChanged();
        window.averageBitrateMaximumEnabledChanged();
        if (codecsettings::runModal(&window)) {
            settings.mUseQuality = window.mEncodeBasedOnMatrix->selectedRow() != 0 ? 1 : 0;
            // Empty pop-ups have the current index -1, which as an unsigned number lies far
            // outside the list. The stored rates and limit flags are then kept as they were read.
            if (hasItems) {
                settings.mUseMinBitRate = window.mAverageBitrateMinimumEnabledCheckBox->isChecked();
                settings.mUseMaxBitRate = window.mAverageBitrateMaximumEnabledCheckBox->isChecked();
                // The rates are stored even when quality is chosen, so they are there when the
                // window is next opened. A stored rate that wasn't in the list is replaced by the
                // listed one shown for it.
                settings.mNominalBitRate =
                    items[UInt32(window.mAverageBitratePopUpButton->currentIndex())]->mBitRate;
                settings.mMinBitRate =
                    items[UInt32(window.mAverageBitrateMinimumPopUpButton->currentIndex())]->mBitRate;
                settings.mMaxBitRate =
                    items[UInt32(window.mAverageBitrateMaximumPopUpButton->currentIndex())]->mBitRate;
            }
            settings.mQuality = Float32(window.mQualitySlider->value()) / 10.0f;
        }
    }
    // Also reached after a cancel and in modes that show no window: the settings then go back with
    // the values read from the track.
    track->setCodecSettings(settings.getData());
}
