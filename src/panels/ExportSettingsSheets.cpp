/*
 * Builds the three export sheets of the process settings (specified portion, regions, loops) and
 * installs them in the settings panel with three processing sheets. Each sheet makes its controls
 * in its constructor, fills them in setupUIWithSettings() and writes them back in
 * collectUIToSettings(); in between, edits live in the controls, so the settings stay untouched
 * until they are collected. Radio rows stand for numbers packed into each sheet's option word, so
 * the order of the rows and the arithmetic in setup and collect must change together. The regions
 * and loops sheets share the naming controls and their helpers.
 */
#include "panels/ExportSettingsSheets.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/PanelTexts.h"
#include "panels/ProcessingSettingsSheets.h"
#include "views/MenuAdditions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace processsheets;

namespace {

constexpr char kTable[] = "ProcessSettingsSheets";
// The upper end of both fade sliders, in seconds, and also the time shown in their maximum labels.
constexpr double kMaximumFadeSeconds = 5.0;

QString sText(const char* key)
{
    return text(kTable, key);
}

// The naming controls both output-naming sheets share: the original name and its delimiter, the text.
struct SNamingControls
{
    // The sheets rebuild this struct from their members with a braced list, so the order of the
    // fields matters: the delimiter and the text have the same type, and swapping them would
    // compile and silently exchange the two values.
    QCheckBox* mInclude;
    QLineEdit* mDelimiter;
    QLineEdit* mText;
};

SNamingControls sAddNamingControls(QWidget* parent, QFormLayout* form)
{
    // The widgets are children of the given parent, which owns them; the struct returned only
    // carries pointers for the caller to keep in its members.
    SNamingControls controls;
    controls.mInclude = named(new QCheckBox(sText("exportIncludeOriginalFilename"), parent),
                              "mIncludeOriginalFilenameCheckBox");
    controls.mDelimiter = makeField(parent, "mIncludeOriginalFilenameDelimiterTextField", 60);
    auto* includeRow = new QHBoxLayout();
    includeRow->addWidget(controls.mInclude);
    includeRow->addWidget(new QLabel(sText("exportDelimiterTitle"), parent));
    includeRow->addWidget(controls.mDelimiter);
    includeRow->addStretch(1);
    form->addRow(includeRow);
    controls.mText = makeField(parent, "mTextTextField", 160);
    form->addRow(sText("exportTextTitle"), controls.mText);
    return controls;
}

void sSetUpNaming(const SNamingControls& controls, bool include, const CString& delimiter,
                  const CString& text)
{
    // Setting the check box from code doesn't emit clicked, so the caller has to bring the
    // delimiter's enabled state up to date afterwards.
    controls.mInclude->setChecked(include);
    controls.mDelimiter->setText(toQString(delimiter));
    controls.mText->setText(toQString(text));
}

void sCollectNaming(const SNamingControls& controls, bool& include, CString& delimiter, CString& text)
{
    // The counterpart of sSetUpNaming(). The delimiter is stored even when the name isn't
    // included, so it is there again when the box is next checked.
    include = controls.mInclude->isChecked();
    delimiter = toCString(controls.mDelimiter->text());
    text = toCString(controls.mText->text());
}

} // namespace

// ---- Specified portion ----

ExportSpecifiedPortionSettingsWindow::ExportSpecifiedPortionSettingsWindow()
    : SettingsSheetWindow("ExportSpecifiedPortionSettingsWindow", sText("portionTitle"))
{
    auto* layout = new QVBoxLayout(this);
    auto* durationRow = new QFormLayout();
    mDurationTextField = makeField(this, "mDurationTextField", 100);
    durationRow->addRow(sText("portionDurationTitle"), mDurationTextField);
    layout->addLayout(durationRow);
    // The stored portion mode is the row number plus one: 1 is from the beginning, 2 from a start
    // time, 3 at the end. A new row in the middle would change the meaning of stored settings.
    mPortionMatrix =
        new RadioMatrix(this, "mPortionMatrix",
                        {sText("portionFromBeginning"), sText("portionFromStart"), sText("portionAtEnd")});
    layout->addWidget(mPortionMatrix);
    auto* startRow = new QHBoxLayout();
    startRow->setContentsMargins(20, 0, 0, 0);
    mPortionMiddleStartTitleTextField =
        named(new QLabel(sText("portionStartTitle"), this), "mPortionMiddleStartTitleTextField");
    mPortionMiddleStartTextField = makeField(this, "mPortionMiddleStartTextField", 100);
    startRow->addWidget(mPortionMiddleStartTitleTextField);
    startRow->addWidget(mPortionMiddleStartTextField);
    startRow->addStretch(1);
    layout->addLayout(startRow);

    auto* fades = new QGroupBox(sText("portionFadesTitle"), this);
    auto* grid = new QGridLayout(fades);
    // The pointers come in by reference because they are the sheet's members: one call makes a
    // whole row and fills them in. The prefix yields the object names, so "mFadeIn" gives
    // "mFadeInCheckBox", "mFadeInPopUpButton" and "mFadeInTextField".
    auto addFadeRow = [&](int row, const char* titleKey, const char* prefix, QCheckBox*& box,
                          QSlider*& slider, QLabel*& minimum, QLabel*& maximum, QLineEdit*& field,
                          HYPopUpButton*& popUp) {
        const QByteArray name(prefix);
        box = named(new QCheckBox(sText(titleKey), fades), (name + "CheckBox").constData());
        popUp = named(new HYPopUpButton(fades), (name + "PopUpButton").constData());
        SliderRow controls =
            makeSliderRow(fades, prefix, kMaximumFadeSeconds, (name + "TextField").constData());
        slider = controls.mSlider;
        minimum = controls.mMinimum;
        maximum = controls.mMaximum;
        field = controls.mField;
        addSliderRow(grid, row, box, controls, {popUp});
    };
    addFadeRow(0, "portionFadeIn", "mFadeIn", mFadeInCheckBox, mFadeInSlider, mFadeInSliderMinTextField,
               mFadeInSliderMaxTextField, mFadeInTextField, mFadeInPopUpButton);
    addFadeRow(1, "portionFadeOut", "mFadeOut", mFadeOutCheckBox, mFadeOutSlider, mFadeOutSliderMinTextField,
               mFadeOutSliderMaxTextField, mFadeOutTextField, mFadeOutPopUpButton);
    layout->addWidget(fades);
    layout->addStretch(1);
    addButtons(layout);

    mPortionMatrix->setChangeProc([this] { updateUI(); });
    // clicked is emitted for the user's clicks but not for setChecked(), so setupUIWithSettings()
    // has to call updateUI() itself.
    for (QCheckBox* box : {mFadeInCheckBox, mFadeOutCheckBox})
        connect(box, &QCheckBox::clicked, this, [this] { updateUI(); });
    // valueChanged, unlike clicked, also comes from changes made in code, so updateUI() can
    // already run in the middle of a setup.
    for (QSlider* slider : {mFadeInSlider, mFadeOutSlider})
        connect(slider, &QSlider::valueChanged, this, [this] { updateUI(); });
    // editingFinished comes on Return or when the field loses focus, so a half-typed time isn't
    // rewritten under the user's fingers.
    connect(mDurationTextField, &QLineEdit::editingFinished, this, [this] { durationTimeChanged(); });
    connect(mPortionMiddleStartTextField, &QLineEdit::editingFinished, this,
            [this] { portionStartTimeChanged(); });
    connect(mFadeInTextField, &QLineEdit::editingFinished, this, [this] { fadeInTimeChanged(); });
    connect(mFadeOutTextField, &QLineEdit::editingFinished, this, [this] { fadeOutTimeChanged(); });
    // Stays at the end of the constructor, since every widget in the list must exist by then.
    codecsettings::setTabOrder(
        {mDurationTextField, mPortionMatrix->button(0), mPortionMatrix->button(1), mPortionMatrix->button(2),
         mPortionMiddleStartTextField, mFadeInCheckBox, mFadeInSlider, mFadeInTextField, mFadeInPopUpButton,
         mFadeOutCheckBox, mFadeOutSlider, mFadeOutTextField, mFadeOutPopUpButton, mOKButton, mCancelButton});
}

double ExportSpecifiedPortionSettingsWindow::secondsOf(const QLineEdit* field) const
{
    // Reads with the same sample rate and time format that the fields are written with; with
    // others a shown time would be read back as a different one.
    return secondsFromTimeText(field->text(), mSampleRate, mCurrentTimeInfoFlags);
}

void ExportSpecifiedPortionSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    const CExportSpecifiedPortionSettings& portion = settings->mExportSpecifiedPortionSettings;
    // The rate and the format are set before any control, because moving a slider can call
    // updateUI(), which formats times with both.
    mSampleRate = outputSampleRate(settings);
    mCurrentTimeInfoFlags = preferredTimeFormatWord();
    // Takes the time by value: the rate is set on a copy and the caller's settings stay as they
    // are.
    auto atRate = [this](CTimeInfo time) {
        time.setSampleRate(mSampleRate);
        return time;
    };
    mDurationTextField->setText(toQString(atRate(portion.mDuration).getString(mCurrentTimeInfoFlags)));
    // Turns the stored mode into a row: 2 gives row 1, from a start time. A mode of 0 gives -1,
    // which is no row.
    mPortionMatrix->selectRow(int(portion.mOptions & CExportSpecifiedPortionSettings::kPortionMask) - 1);
    mPortionMiddleStartTextField->setText(toQString(atRate(portion.mStart).getString(mCurrentTimeInfoFlags)));
    const QString zero = timeText(0, mSampleRate, mCurrentTimeInfoFlags);
    const QString maximum = timeText(kMaximumFadeSeconds, mSampleRate, mCurrentTimeInfoFlags);

    mFadeInCheckBox->setChecked(portion.mDoFadeIn);
    // The fade's text field isn't set here: updateUI() writes it from the slider's position.
    setRealSliderValue(mFadeInSlider, atRate(portion.mFadeInDur).getSecondCount());
    mFadeInSliderMinTextField->setText(zero);
    mFadeInSliderMaxTextField->setText(maximum);
    fillFadePopUp(mFadeInPopUpButton, true, portion.mFadeInType);

    mFadeOutCheckBox->setChecked(portion.mDoFadeOut);
    setRealSliderValue(mFadeOutSlider, atRate(portion.mFadeOutDur).getSecondCount());
    mFadeOutSliderMinTextField->setText(zero);
    mFadeOutSliderMaxTextField->setText(maximum);
    fillFadePopUp(mFadeOutPopUpButton, false, portion.mFadeOutType);
    // Needed even if the sliders have already triggered it, since check boxes set from code don't,
    // and a slider that keeps its value sends no signal.
    updateUI();
}

void ExportSpecifiedPortionSettingsWindow::updateUI()
{
    // The start time matters only for the middle row, the portion from a given start.
    enableAll({mPortionMiddleStartTitleTextField, mPortionMiddleStartTextField},
              mPortionMatrix->selectedRow() == 1);
    const bool fadeIn = mFadeInCheckBox->isChecked();
    enableAll({mFadeInSlider, mFadeInSliderMinTextField, mFadeInSliderMaxTextField, mFadeInTextField,
               mFadeInPopUpButton},
              fadeIn);
    // The slider holds the fade time and the field merely shows it. Text typed there survives only
    // if fadeInTimeChanged() has moved the slider first.
    mFadeInTextField->setText(timeText(realSliderValue(mFadeInSlider), mSampleRate, mCurrentTimeInfoFlags));
    const bool fadeOut = mFadeOutCheckBox->isChecked();
    enableAll({mFadeOutSlider, mFadeOutSliderMinTextField, mFadeOutSliderMaxTextField, mFadeOutTextField,
               mFadeOutPopUpButton},
              fadeOut);
    mFadeOutTextField->setText(timeText(realSliderValue(mFadeOutSlider), mSampleRate, mCurrentTimeInfoFlags));
}

void ExportSpecifiedPortionSettingsWindow::durationTimeChanged()
{
    // Reads the typed time and writes it back in the current format, so the user sees how the
    // entry was understood. There is no slider behind this field; its text is what gets collected.
    mDurationTextField->setText(timeText(secondsOf(mDurationTextField), mSampleRate, mCurrentTimeInfoFlags));
}

void ExportSpecifiedPortionSettingsWindow::portionStartTimeChanged()
{
    mPortionMiddleStartTextField->setText(
        timeText(secondsOf(mPortionMiddleStartTextField), mSampleRate, mCurrentTimeInfoFlags));
}

void ExportSpecifiedPortionSettingsWindow::fadeInTimeChanged()
{
    setRealSliderValue(mFadeInSlider, secondsOf(mFadeInTextField));
    // Called explicitly because a slider that ends up where it was emits no valueChanged, and the
    // typed text would then stay unformatted.
    updateUI();
}

void ExportSpecifiedPortionSettingsWindow::fadeOutTimeChanged()
{
    setRealSliderValue(mFadeOutSlider, secondsOf(mFadeOutTextField));
    updateUI();
}

void ExportSpecifiedPortionSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    CExportSpecifiedPortionSettings& portion = settings->mExportSpecifiedPortionSettings;
    // Durations, types and the start time are stored whether or not their controls are enabled, so
    // switching a fade off and on again doesn't lose its values.
    portion.mDoFadeIn = mFadeInCheckBox->isChecked();
    portion.mDoFadeOut = mFadeOutCheckBox->isChecked();
    portion.mFadeInType = selectedFadeType(mFadeInPopUpButton, portion.mFadeInType);
    portion.mFadeOutType = selectedFadeType(mFadeOutPopUpButton, portion.mFadeOutType);
    // The duration and the start time are parsed from their fields, while the fade times below
    // come from the sliders, which hold those values.
    portion.mDuration = timeFromText(mDurationTextField->text(), mSampleRate, mCurrentTimeInfoFlags);
    portion.mFadeInDur = CTimeInfo(Float32(realSliderValue(mFadeInSlider)));
    portion.mFadeOutDur = CTimeInfo(Float32(realSliderValue(mFadeOutSlider)));
    portion.mStart = timeFromText(mPortionMiddleStartTextField->text(), mSampleRate, mCurrentTimeInfoFlags);
    // With no row selected the stored mode is left alone. Otherwise the row is turned back into
    // the mode: row 1 is stored as 2.
    if (mPortionMatrix->selectedRow() >= 0)
        portion.mOptions = UInt32(mPortionMatrix->selectedRow() + 1);
}

// ---- Regions ----

ExportRegionsSettingsWindow::ExportRegionsSettingsWindow()
    : SettingsSheetWindow("ExportRegionsSettingsWindow", sText("regionsTitle"))
{
    auto* layout = new QVBoxLayout(this);
    // Here the row number is stored as it is, without the offset of the portion sheet: 0 exports
    // existing regions, 1 creates them automatically.
    mExportOptionsMatrix = new RadioMatrix(this, "mExportOptionsMatrix",
                                           {sText("regionsExportExisting"), sText("regionsExportAutomatic")});
    layout->addWidget(mExportOptionsMatrix);
    mAutoRegionSettingsTitleTextField =
        named(new QLabel(sText("regionsAutoRegionTitle"), this), "mAutoRegionSettingsTitleTextField");
    layout->addWidget(mAutoRegionSettingsTitleTextField);
    mAutoRegionSettingsUIHelper = new AutoRegionSettingsUIHelper(this);
    QWidget* block = mAutoRegionSettingsUIHelper->makeView(this);
    block->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(block);

    auto* namingBox = new QGroupBox(sText("regionsOutputNamingTitle"), this);
    auto* form = new QFormLayout(namingBox);
    SNamingControls naming = sAddNamingControls(namingBox, form);
    mIncludeOriginalFilenameCheckBox = naming.mInclude;
    mIncludeOriginalFilenameDelimiterTextField = naming.mDelimiter;
    mTextTextField = naming.mText;
    mRegionNamingMatrix = new RadioMatrix(namingBox, "mRegionNamingMatrix",
                                          {sText("identifierByName"), sText("identifierByNumber")});
    form->addRow(sText("identifierTitle"), mRegionNamingMatrix);
    layout->addWidget(namingBox);
    layout->addStretch(1);
    addButtons(layout);

    mExportOptionsMatrix->setChangeProc([this] { exportOptionsChanged(); });
    connect(mIncludeOriginalFilenameCheckBox, &QCheckBox::clicked, this,
            [this] { includeOriginalFilenameChanged(); });
    // The block's controls come between the export choice and the naming.
    QWidget::setTabOrder(mExportOptionsMatrix->button(0), mExportOptionsMatrix->button(1));
    // Each call places its second widget right after its first. The block is thus joined at its
    // first and last control, and the order inside it isn't touched here; a control added at
    // either end of the block needs these calls changed.
    QWidget::setTabOrder(mExportOptionsMatrix->button(1),
                         mAutoRegionSettingsUIHelper->mCreateRegionsCheckBox);
    QWidget::setTabOrder(mAutoRegionSettingsUIHelper->mRegionNamingAutoNameSuffixTextField,
                         mIncludeOriginalFilenameCheckBox);
    codecsettings::setTabOrder({mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField,
                                mTextTextField, mRegionNamingMatrix->button(0),
                                mRegionNamingMatrix->button(1), mOKButton, mCancelButton});
}

void ExportRegionsSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    const CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    const Float32 sampleRate = outputSampleRate(settings);
    // The sheet works on its own copy, which goes back into the settings only in
    // collectUIToSettings(), so a sheet that isn't collected changes nothing.
    mAutoRegionSettings = regions.mAutoRegionSettings;
    mAutoRegionSettings.setSampleRate(sampleRate);
    // The option word holds two numbers: the export choice in the lowest four bits and the naming
    // from kNamingShift upwards. The shift must be at least 4, or the naming would be read as part
    // of the choice.
    mExportOptionsMatrix->selectRow(int(regions.mOptions & 0xF));
    sSetUpNaming(
        {mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField, mTextTextField},
        regions.mIncludeOriginalFilename, regions.mOriginalFilenameDelimiter, regions.mText);
    mRegionNamingMatrix->selectRow(int((regions.mOptions >> CExportRegionsSettings::kNamingShift) & 0xF));
    mAutoRegionSettingsUIHelper->setupUIWithSettings(&mAutoRegionSettings, sampleRate,
                                                     preferredTimeFormatWord());
    // Both are called by hand, as setting a check box from code sends no clicked. They come after
    // the block has been filled, so the export choice decides last whether it is enabled.
    exportOptionsChanged();
    includeOriginalFilenameChanged();
}

void ExportRegionsSettingsWindow::exportOptionsChanged()
{
    // Row 0 exports the regions that exist already, for which the settings of the automatic ones
    // have no use.
    const bool automatic = mExportOptionsMatrix->selectedRow() != 0;
    mAutoRegionSettingsTitleTextField->setEnabled(automatic);
    mAutoRegionSettingsUIHelper->setEnabled(automatic);
}

void ExportRegionsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}

void ExportRegionsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    sCollectNaming(
        {mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField, mTextTextField},
        regions.mIncludeOriginalFilename, regions.mOriginalFilenameDelimiter, regions.mText);
    // No selected row is -1, which as an unsigned number would set every bit of the word; it is
    // stored as row 0 instead.
    const UInt32 option = UInt32(std::max(mExportOptionsMatrix->selectedRow(), 0));
    const UInt32 naming = UInt32(std::max(mRegionNamingMatrix->selectedRow(), 0));
    // The reverse of the reading in setupUIWithSettings(): choice 1 with naming 1 gives 1 | (1 <<
    // kNamingShift). The word is built anew and keeps no earlier bits.
    regions.mOptions = option | (naming << CExportRegionsSettings::kNamingShift);
    // The block first writes its controls into the sheet's copy, and only then is the copy stored;
    // the other way round, the settings would get the values from before the edit.
    mAutoRegionSettingsUIHelper->collectUIToSettings(&mAutoRegionSettings);
    regions.mAutoRegionSettings = mAutoRegionSettings;
}

// ---- Loops ----

ExportLoopsSettingsWindow::ExportLoopsSettingsWindow()
    : SettingsSheetWindow("ExportLoopsSettingsWindow", sText("loopsTitle"))
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    SNamingControls naming = sAddNamingControls(this, form);
    mIncludeOriginalFilenameCheckBox = naming.mInclude;
    mIncludeOriginalFilenameDelimiterTextField = naming.mDelimiter;
    mTextTextField = naming.mText;
    // Row 0 identifies a loop by name, row 1 by number, and the row number is what gets stored.
    mLoopIdentifierMatrix = new RadioMatrix(this, "mLoopIdentifierMatrix",
                                            {sText("identifierByName"), sText("identifierByNumber")});
    form->addRow(sText("identifierTitle"), mLoopIdentifierMatrix);
    layout->addLayout(form);
    layout->addStretch(1);
    addButtons(layout);
    connect(mIncludeOriginalFilenameCheckBox, &QCheckBox::clicked, this,
            [this] { includeOriginalFilenameChanged(); });
    codecsettings::setTabOrder({mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField,
                                mTextTextField, mLoopIdentifierMatrix->button(0),
                                mLoopIdentifierMatrix->button(1), mOKButton, mCancelButton});
}

void ExportLoopsSettingsWindow::setupUIWithSettings(const CMediaAssetProcessSettings* settings)
{
    const CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    sSetUpNaming(
        {mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField, mTextTextField},
        loops.mIncludeOriginalFilename, loops.mOriginalFilenameDelimiter, loops.mText);
    // Unlike in the regions sheet, the naming sits in the lowest bits and needs no shift, as the
    // loops have no second choice to store.
    mLoopIdentifierMatrix->selectRow(int(loops.mOptions & CExportLoopsSettings::kNamingMask));
    // Brings the delimiter field in line with the check box, which was set from code and so sent
    // no clicked.
    includeOriginalFilenameChanged();
}

void ExportLoopsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}

void ExportLoopsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings)
{
    CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    sCollectNaming(
        {mIncludeOriginalFilenameCheckBox, mIncludeOriginalFilenameDelimiterTextField, mTextTextField},
        loops.mIncludeOriginalFilename, loops.mOriginalFilenameDelimiter, loops.mText);
    // No selection counts as row 0, by name; without the limit, -1 would turn into a word with all
    // bits set.
    loops.mOptions = UInt32(std::max(mLoopIdentifierMatrix->selectedRow(), 0));
}

// ---- In the panel ----

void installProcessSettingsSheets(MediaAssetProcessSettingsViewController* panel)
{
    using Panel = MediaAssetProcessSettingsViewController;
    // Each sheet is made here and handed over as a unique_ptr, so nothing in this function keeps
    // or deletes it. The identifier must match the sheet's class, because the pairing is stated
    // only in these calls.
    panel->setSettingsSheet(Panel::kExportSpecifiedPortionSheet,
                            std::make_unique<ExportSpecifiedPortionSettingsWindow>());
    panel->setSettingsSheet(Panel::kExportRegionsSheet, std::make_unique<ExportRegionsSettingsWindow>());
    panel->setSettingsSheet(Panel::kExportLoopsSheet, std::make_unique<ExportLoopsSettingsWindow>());
    panel->setSettingsSheet(Panel::kNormalizeSheet, std::make_unique<NormalizeSettingsWindow>());
    panel->setSettingsSheet(Panel::kForceSampleRateSheet, std::make_unique<ForceSampleRateSettingsWindow>());
    panel->setSettingsSheet(Panel::kExtendAudioToKeepTailsSheet,
                            std::make_unique<ExtendAudioToKeepTailsSettingsWindow>());
}
