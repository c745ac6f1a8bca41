/*
 * Lets the user edit an AAC track's bit-rate mode, bit rate and quality in a modal window. setup
 * loads a settings record into the controls, and updateUI rebuilds the rate list and the states
 * that depend on the mode. The record stays untouched while the window is open;
 * retrieveSettingsFromUI writes it after the window is accepted. The two subclasses differ from
 * the base only in the name and the bit-rate list function they pass to it.
 * showAACAudioCodecSettings chooses between them by codec and stores the record back in the track.
 */
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/PanelTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <memory>

using codecsettings::text;

// Builds the controls without any data. setup must follow before the window is used, because the
// handlers connected here need the track and the record.
AACAudioCodecSettingsWindow::AACAudioCodecSettingsWindow(const QString& nibName, BitRateList list)
    : CodecSettingsWindow(nibName), mList(list)
{
    setWindowTitle(text("aacWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);

    bitrateControlModePopUpButton = new QComboBox(this);
    bitrateControlModePopUpButton->setObjectName("bitrateControlModePopUpButton");
    // In the converter's order of its bit-rate control modes.
    bitrateControlModePopUpButton->addItems({text("aacModeConstant"), text("aacModeLongTermAverage"),
                                             text("aacModeVariableConstrained"), text("aacModeVariable")});
    auto* modeLabel = new QLabel(text("aacModeLabel"), this);
    modeLabel->setBuddy(bitrateControlModePopUpButton);
    grid->addWidget(modeLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(bitrateControlModePopUpButton, 0, 1, 1, 3);

    averageBitRateNoteTextField = new QLabel(text("aacAverageBitRateNote"), this);
    averageBitRateNoteTextField->setObjectName("averageBitRateNoteTextField");
    averageBitRateNoteTextField->setWordWrap(true);
    // The window keeps one size in every mode: the note's room stays while it is hidden. A window's
    // smallest size knows nothing of wrapped lines, so the note asks for the height it needs at its
    // narrowest.
    QSizePolicy notePolicy = averageBitRateNoteTextField->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    averageBitRateNoteTextField->setSizePolicy(notePolicy);
    // Forty average characters is the narrowest the note may get. A wider window needs no more
    // lines than that, so the height measured here is enough at any width.
    const int noteWidth = averageBitRateNoteTextField->fontMetrics().averageCharWidth() * 40;
    averageBitRateNoteTextField->setMinimumWidth(noteWidth);
    averageBitRateNoteTextField->setMinimumHeight(averageBitRateNoteTextField->heightForWidth(noteWidth));
    grid->addWidget(averageBitRateNoteTextField, 1, 1, 1, 3);

    // Left without text here, as the title depends on the mode and updateUI sets it.
    bitrateTitleTextField = new QLabel(this);
    bitrateTitleTextField->setObjectName("bitrateTitleTextField");
    bitratePopUpButton = new QComboBox(this);
    bitratePopUpButton->setObjectName("bitratePopUpButton");
    bitrateTitleTextField->setBuddy(bitratePopUpButton);
    grid->addWidget(bitrateTitleTextField, 2, 0, Qt::AlignRight);
    grid->addWidget(bitratePopUpButton, 2, 1, 1, 3);

    // The upper end, 127, is also the limit setup puts on the stored quality; the two have to
    // change together.
    qualitySlider = codecsettings::makeSlider(this, "qualitySlider", 0, 127);
    qualitySlider->setTickInterval(32);
    qualitySlider->setPageStep(16);
    auto* qualityLabel = new QLabel(text("aacQualityLabel"), this);
    qualityLabel->setBuddy(qualitySlider);
    qualitySliderLowestTextField = new QLabel(text("aacQualityLowest"), this);
    qualitySliderLowestTextField->setObjectName("qualitySliderLowestTextField");
    qualitySliderHighestTextField = new QLabel(text("aacQualityHighest"), this);
    qualitySliderHighestTextField->setObjectName("qualitySliderHighestTextField");
    grid->addWidget(qualityLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(qualitySliderLowestTextField, 3, 1);
    grid->addWidget(qualitySlider, 3, 2);
    grid->addWidget(qualitySliderHighestTextField, 3, 3);
    grid->setColumnStretch(2, 1);

    layout->addStretch(1);
    addButtons(layout);
    // Qt emits activated when the user picks a row, not when code sets the index. setup and
    // updateUI can therefore fill the boxes without setting off these handlers, and must refresh
    // the dependent controls themselves.
    connect(bitrateControlModePopUpButton, &QComboBox::activated, this,
            [this] { bitrateControlModeChanged(); });
    connect(bitratePopUpButton, &QComboBox::activated, this, [this] { bitrateChanged(); });
}

// Keeps both pointers without taking ownership, so record and track must stay alive while the
// window is in use. Mode and quality go into their controls first, since updateUI reads the mode
// back from the pop-up.
void AACAudioCodecSettingsWindow::setup(CAACAudioCodecEncodingSettings* settings,
                                        const CAudioTrackMediaInfo* audioTrackMediaInfo)
{
    mSettings = settings;
    mAudioTrackMediaInfo = audioTrackMediaInfo;
    // The row number is the mode's value, so the rows must keep the order of the mode constants. A
    // value without a row leaves nothing selected, index -1, which the other methods check for.
    bitrateControlModePopUpButton->setCurrentIndex(int(settings->mBitRateControlMode));
    // Limited while still unsigned: a stored 0xFFFFFFFF becomes 127, where a cast first would make
    // it -1.
    qualitySlider->setValue(int(std::min<UInt32>(settings->mQuality, 127)));
    updateUI();
}

// Rebuilds what depends on the mode. The rate list must be filled and a row selected before the
// quality controls are updated, because their state depends on the selected rate.
void AACAudioCodecSettingsWindow::updateUI()
{
    const int mode = bitrateControlModePopUpButton->currentIndex();
    bitrateTitleTextField->setText(mode == CAACAudioCodecEncodingSettings::kModeVariableConstrained
                                       ? text("aacBitRateRangeTitle")
                                       : text("aacBitRateTitle"));
    // A mode outside the list (an unreadable stored mode) lists nothing.
    mItems =
        mode >= 0 ? mList(*mAudioTrackMediaInfo, UInt32(mode)) : TPtrArray<const CMediaInfoBitrateInfo*>();
    // mItems, the pop-up's rows and rates all share one order, so an index into one is valid for
    // the others.
    bitratePopUpButton->clear();
    std::vector<SInt64> rates;
    for (UInt32 index = 0; index < mItems.getCount(); ++index) {
        bitratePopUpButton->addItem(toQString(mItems[index]->mLabel));
        // "Recommended" is carried as all bits set: -1 as the record's signed rate.
        rates.push_back(SInt32(mItems[index]->mBitsPerSecond));
    }
    // The record keeps its rate until OK, so switching modes finds it again wherever it is listed; where it
    // isn't, the nearest listed rate stands in for it.
    bitratePopUpButton->setCurrentIndex(nearestBitRateIndex(rates, mSettings->mBitRate));
    averageBitRateNoteTextField->setVisible(mode == CAACAudioCodecEncodingSettings::kModeConstant ||
                                            mode == CAACAudioCodecEncodingSettings::kModeLongTermAverage);
    // Called directly because selecting a row in code doesn't run bitrateChanged.
    updateQualityEnabled();
}

// The quality controls are enabled when the encoder would use the quality at the shown mode and
// rate. Both are read from the pop-ups, not from the record, which still holds the old values.
void AACAudioCodecSettingsWindow::updateQualityEnabled()
{
    const int mode = bitrateControlModePopUpButton->currentIndex();
    const int index = bitratePopUpButton->currentIndex();
    // With no row selected the rate counts as recommended, so an empty list still gives a defined
    // answer.
    const SInt32 rate = index >= 0 && UInt32(index) < mItems.getCount()
                            ? SInt32(mItems[UInt32(index)]->mBitsPerSecond)
                            : CAACAudioCodecEncodingSettings::kBitRateRecommended;
    // The mode test comes first so that -1 is not passed on as a mode; without a mode the controls
    // are disabled.
    const bool enabled = mode >= 0 && CAACAudioCodecEncodingSettings::sEncodesAtQuality(mode, rate);
    for (QWidget* control : std::initializer_list<QWidget*>{qualitySlider, qualitySliderLowestTextField,
                                                            qualitySliderHighestTextField})
        control->setEnabled(enabled);
}

// Copies the controls into the record. A pop-up without a selection leaves its stored value alone.
// The quality is written even when its slider is disabled, so a stored 200, shown as 127, is saved
// as 127.
void AACAudioCodecSettingsWindow::retrieveSettingsFromUI()
{
    const int mode = bitrateControlModePopUpButton->currentIndex();
    if (mode >= 0)
        mSettings->mBitRateControlMode = mode;
    // Fetches the list again with the same function, track and mode that filled the pop-up, so the
    // selected row still points at the rate the user saw.
    const TPtrArray<const CMediaInfoBitrateInfo*> items =
        mode >= 0 ? mList(*mAudioTrackMediaInfo, UInt32(mode)) : TPtrArray<const CMediaInfoBitrateInfo*>();
    const int index = bitratePopUpButton->currentIndex();
    if (index >= 0 && UInt32(index) < items.getCount())
        mSettings->mBitRate = SInt32(items[UInt32(index)]->mBitsPerSecond);
    mSettings->mQuality = UInt32(qualitySlider->value());
}

// The new mode can change the title, the rates, the note and the quality controls, so everything
// is rebuilt. The rate reselected is the nearest to the record's, not to the one last picked in
// the window.
void AACAudioCodecSettingsWindow::bitrateControlModeChanged()
{
    updateUI();
}

void AACAudioCodecSettingsWindow::bitrateChanged()
{
    // In the constrained mode the recommended rate hands the encoder over to the quality.
    updateQualityEnabled();
}

// The list function is handed over as a pointer, which lets the base class call it again for each
// mode.
AACLCAudioCodecSettingsWindow::AACLCAudioCodecSettingsWindow()
    : AACAudioCodecSettingsWindow("AACLCAudioCodecUI", CAACLCAudioCodecEncodingSettings::getBitRateInfos)
{
}

AACLDAudioCodecSettingsWindow::AACLDAudioCodecSettingsWindow()
    : AACAudioCodecSettingsWindow("AACLDAudioCodecUI", CAACLDAudioCodecEncodingSettings::getBitRateInfos)
{
}

// Returns without touching the track when mode is 1, when there is no audio track or when the
// codec is neither of the two. Otherwise the track's settings are parsed into a local record,
// edited in the modal case and written back at the end.
void showAACAudioCodecSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    if (mode == 1)
        return;
    CAudioTrackMediaInfo* track = codecsettings::audioTrack(context);
    if (track == nullptr)
        return;
    const UInt32 codec = track->getCodecTypeID();
    if (codec != 'mp4a' && codec != 'aacl')
        return;
    // Both records have one layout; the codec decides the window and its lists.
    CAACAudioCodecEncodingSettings settings(track->getCodecSettings());
    if (mode == kShowSettingsWindowModal) {
        // The window lives in this inner block and is destroyed before the record it points to.
        std::unique_ptr<AACAudioCodecSettingsWindow> window;
        if (codec == 'mp4a')
            window = std::make_unique<AACLCAudioCodecSettingsWindow>();
        else
            window = std::make_unique<AACLDAudioCodecSettingsWindow>();
        window->setup(&settings, track);
        // The controls must be read while the window still exists. If it isn't accepted, the
        // record keeps the values it was parsed with.
        if (codecsettings::runModal(window.get()))
            window->retrieveSettingsFromUI();
    }
    // Also reached after a cancelled window and in modes that show none; the track then gets its
    // own settings back, serialised again from the record.
    track->setCodecSettings(settings.getData());
}
