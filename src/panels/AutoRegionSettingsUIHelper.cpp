#include "panels/AutoRegionSettingsUIHelper.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/settings/CProcessSubSettings.h"
#include "panels/CodecSettingsWindowSupport.h"
#include "panels/PanelTexts.h"
#include "views/CPresenter.h"
#include "views/MenuAdditions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace processsheets;

namespace {

constexpr char kTable[] = "AutoRegionSettingsUIHelper";
constexpr double kMaximumPreRoll = 3.0;
constexpr double kMaximumFade = 5.0;
constexpr double kMaximumPostRoll = 3.0;
constexpr double kMaximumSilence = 20.0;

QString sText(const char* key)
{
    return text(kTable, key);
}

// A part of an automatic name: its matrix (row 1 uses the field) with the field beside it.
void sAddNamePart(QGridLayout* grid, int row, QLabel* title, RadioMatrix* matrix, QLineEdit* field)
{
    grid->addWidget(title, row, 0, Qt::AlignTop);
    grid->addWidget(matrix, row, 1);
    grid->addWidget(field, row, 2, Qt::AlignBottom);
}

} // namespace

AutoRegionSettingsUIHelper::AutoRegionSettingsUIHelper(QObject* parent) : QObject(parent)
{
    setObjectName("mAutoRegionSettingsUIHelper");
}

QWidget* AutoRegionSettingsUIHelper::makeView(QWidget* parent)
{
    if (mView != nullptr)
        return mView;
    mView = new QWidget(parent);
    mView->setObjectName("mAutoRegionSettingsView");
    auto* layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);

    mCreateRegionsCheckBox = named(new QCheckBox(sText("createRegions"), mView), "mCreateRegionsCheckBox");
    mReplaceCurrentRegionsCheckBox =
        named(new QCheckBox(sText("replaceRegions"), mView), "mReplaceCurrentRegionsCheckBox");
    layout->addWidget(mCreateRegionsCheckBox);
    layout->addWidget(mReplaceCurrentRegionsCheckBox);

    // Detection and the region ends: title, minimum label, slider, maximum label, text field(s).
    auto* grid = new QGridLayout();
    // Each row's four controls into the outlets.
    auto row = [this](const char* prefix, double maximum, const char* fieldName, QSlider*& slider,
                      QLabel*& minimum, QLabel*& maximumLabel, QLineEdit*& field) {
        SliderRow controls = makeSliderRow(mView, prefix, maximum, fieldName);
        slider = controls.mSlider;
        minimum = controls.mMinimum;
        maximumLabel = controls.mMaximum;
        field = controls.mField;
        return controls;
    };
    mThresholdTitleTextField = makeLabel(mView, "mThresholdTitleTextField", sText("thresholdTitle"));
    mThresholdPercentTextField = makeField(mView, "mThresholdPercentTextField");
    addSliderRow(grid, 0, mThresholdTitleTextField,
                 row("mThreshold", 1.0, "mThresholdDBTextField", mThresholdSlider,
                     mThresholdSliderMinTextField, mThresholdSliderMaxTextField, mThresholdDBTextField),
                 {mThresholdPercentTextField});
    mMinimumSilenceDurationTitleTextField =
        makeLabel(mView, "mMinimumSilenceDurationTitleTextField", sText("minimumSilenceTitle"));
    addSliderRow(grid, 1, mMinimumSilenceDurationTitleTextField,
                 row("mMinimumSilenceDuration", kMaximumSilence, "mMinimumSilenceDurationTextField",
                     mMinimumSilenceDurationSlider, mMinimumSilenceDurationSliderMinTextField,
                     mMinimumSilenceDurationSliderMaxTextField, mMinimumSilenceDurationTextField));
    mPreRollTitleTextField = makeLabel(mView, "mPreRollTitleTextField", sText("preRollTitle"));
    addSliderRow(grid, 2, mPreRollTitleTextField,
                 row("mPreRoll", kMaximumPreRoll, "mPreRollTextField", mPreRollSlider,
                     mPreRollSliderMinTextField, mPreRollSliderMaxTextField, mPreRollTextField));
    mPostRollTitleTextField = makeLabel(mView, "mPostRollTitleTextField", sText("postRollTitle"));
    addSliderRow(grid, 3, mPostRollTitleTextField,
                 row("mPostRoll", kMaximumPostRoll, "mPostRollTextField", mPostRollSlider,
                     mPostRollSliderMinTextField, mPostRollSliderMaxTextField, mPostRollTextField));
    mFadeInCheckBox = named(new QCheckBox(sText("fadeInTitle"), mView), "mFadeInCheckBox");
    mFadeInPopUpButton = named(new HYPopUpButton(mView), "mFadeInPopUpButton");
    addSliderRow(grid, 4, mFadeInCheckBox,
                 row("mFadeIn", kMaximumFade, "mFadeInTextField", mFadeInSlider, mFadeInSliderMinTextField,
                     mFadeInSliderMaxTextField, mFadeInTextField),
                 {mFadeInPopUpButton});
    mFadeOutCheckBox = named(new QCheckBox(sText("fadeOutTitle"), mView), "mFadeOutCheckBox");
    mFadeOutPopUpButton = named(new HYPopUpButton(mView), "mFadeOutPopUpButton");
    addSliderRow(grid, 5, mFadeOutCheckBox,
                 row("mFadeOut", kMaximumFade, "mFadeOutTextField", mFadeOutSlider,
                     mFadeOutSliderMinTextField, mFadeOutSliderMaxTextField, mFadeOutTextField),
                 {mFadeOutPopUpButton});
    layout->addLayout(grid);

    // Naming.
    auto* namingBox = new QGroupBox(sText("namingTitle"), mView);
    auto* naming = new QVBoxLayout(namingBox);
    mRegionNamingMatrix = new RadioMatrix(namingBox, "mRegionNamingMatrix",
                                          {sText("namingImported"), sText("namingAutomatic")});
    mRegionNamingImportChooseFileButton =
        named(new QPushButton(sText("chooseFileButton"), namingBox), "mRegionNamingImportChooseFileButton");
    mRegionNamingImportTextField = makeValueLabel(namingBox, "mRegionNamingImportTextField", 160);
    auto* importRow = new QHBoxLayout();
    importRow->addWidget(mRegionNamingMatrix->button(0));
    importRow->addWidget(mRegionNamingImportChooseFileButton);
    importRow->addWidget(mRegionNamingImportTextField);
    importRow->addStretch(1);
    naming->addLayout(importRow);
    naming->addWidget(mRegionNamingMatrix->button(1));
    // Its rows sit among the naming controls; the matrix keeps only their choice.
    mRegionNamingMatrix->hide();
    auto* parts = new QGridLayout();
    parts->setContentsMargins(20, 0, 0, 0);
    mRegionNamingAutoNamePrefixTitleTextField =
        makeLabel(namingBox, "mRegionNamingAutoNamePrefixTitleTextField", sText("prefixTitle"));
    mRegionNamingAutoNamePrefixMatrix = new RadioMatrix(namingBox, "mRegionNamingAutoNamePrefixMatrix",
                                                        {sText("prefixNone"), sText("partText")});
    mRegionNamingAutoNamePrefixTextField = makeField(namingBox, "mRegionNamingAutoNamePrefixTextField", 120);
    sAddNamePart(parts, 0, mRegionNamingAutoNamePrefixTitleTextField, mRegionNamingAutoNamePrefixMatrix,
                 mRegionNamingAutoNamePrefixTextField);
    mRegionNamingAutoNameContentTitleTextField =
        makeLabel(namingBox, "mRegionNamingAutoNameContentTitleTextField", sText("contentTitle"));
    mRegionNamingAutoNameContentMatrix = new RadioMatrix(namingBox, "mRegionNamingAutoNameContentMatrix",
                                                         {sText("contentNumber"), sText("partText")});
    mRegionNamingAutoNameContentTextField =
        makeField(namingBox, "mRegionNamingAutoNameContentTextField", 120);
    sAddNamePart(parts, 1, mRegionNamingAutoNameContentTitleTextField, mRegionNamingAutoNameContentMatrix,
                 mRegionNamingAutoNameContentTextField);
    mRegionNamingAutoNameSuffixTitleTextField =
        makeLabel(namingBox, "mRegionNamingAutoNameSuffixTitleTextField", sText("suffixTitle"));
    mRegionNamingAutoNameSuffixMatrix = new RadioMatrix(namingBox, "mRegionNamingAutoNameSuffixMatrix",
                                                        {sText("suffixNone"), sText("partText")});
    mRegionNamingAutoNameSuffixTextField = makeField(namingBox, "mRegionNamingAutoNameSuffixTextField", 120);
    sAddNamePart(parts, 2, mRegionNamingAutoNameSuffixTitleTextField, mRegionNamingAutoNameSuffixMatrix,
                 mRegionNamingAutoNameSuffixTextField);
    parts->setColumnStretch(3, 1);
    naming->addLayout(parts);
    layout->addWidget(namingBox);

    // Every slider, check box, matrix and pop-up refreshes the block.
    for (QSlider* slider : {mThresholdSlider, mMinimumSilenceDurationSlider, mPreRollSlider, mPostRollSlider,
                            mFadeInSlider, mFadeOutSlider})
        connect(slider, &QSlider::valueChanged, this, [this] { updateUI(); });
    for (QCheckBox* box :
         {mCreateRegionsCheckBox, mReplaceCurrentRegionsCheckBox, mFadeInCheckBox, mFadeOutCheckBox})
        connect(box, &QCheckBox::clicked, this, [this] { updateUI(); });
    for (RadioMatrix* matrix : {mRegionNamingMatrix, mRegionNamingAutoNamePrefixMatrix,
                                mRegionNamingAutoNameContentMatrix, mRegionNamingAutoNameSuffixMatrix})
        matrix->setChangeProc([this] { updateUI(); });
    connect(mPreRollTextField, &QLineEdit::editingFinished, this, [this] { preRollTextFieldChanged(); });
    connect(mFadeInTextField, &QLineEdit::editingFinished, this, [this] { fadeInTextFieldChanged(); });
    connect(mPostRollTextField, &QLineEdit::editingFinished, this, [this] { postRollTextFieldChanged(); });
    connect(mFadeOutTextField, &QLineEdit::editingFinished, this, [this] { fadeOutTextFieldChanged(); });
    connect(mMinimumSilenceDurationTextField, &QLineEdit::editingFinished, this,
            [this] { minimumSilenceDurationTextFieldChanged(); });
    connect(mThresholdDBTextField, &QLineEdit::editingFinished, this,
            [this] { thresholdDBTextFieldChanged(); });
    connect(mThresholdPercentTextField, &QLineEdit::editingFinished, this,
            [this] { thresholdPercentTextFieldChanged(); });
    connect(mRegionNamingImportChooseFileButton, &QPushButton::clicked, this, [this] { chooseFile(); });

    codecsettings::setTabOrder({mCreateRegionsCheckBox,
                                mReplaceCurrentRegionsCheckBox,
                                mThresholdSlider,
                                mThresholdDBTextField,
                                mThresholdPercentTextField,
                                mMinimumSilenceDurationSlider,
                                mMinimumSilenceDurationTextField,
                                mPreRollSlider,
                                mPreRollTextField,
                                mPostRollSlider,
                                mPostRollTextField,
                                mFadeInCheckBox,
                                mFadeInSlider,
                                mFadeInTextField,
                                mFadeInPopUpButton,
                                mFadeOutCheckBox,
                                mFadeOutSlider,
                                mFadeOutTextField,
                                mFadeOutPopUpButton,
                                mRegionNamingMatrix->button(0),
                                mRegionNamingImportChooseFileButton,
                                mRegionNamingMatrix->button(1),
                                mRegionNamingAutoNamePrefixMatrix->button(0),
                                mRegionNamingAutoNamePrefixMatrix->button(1),
                                mRegionNamingAutoNamePrefixTextField,
                                mRegionNamingAutoNameContentMatrix->button(0),
                                mRegionNamingAutoNameContentMatrix->button(1),
                                mRegionNamingAutoNameContentTextField,
                                mRegionNamingAutoNameSuffixMatrix->button(0),
                                mRegionNamingAutoNameSuffixMatrix->button(1),
                                mRegionNamingAutoNameSuffixTextField});
    return mView;
}

void AutoRegionSettingsUIHelper::setupUIWithSettings(CAutoRegionSettings* settings, Float32 sampleRate,
                                                     UInt32 timeInfoFlags)
{
    mEnabled = true;
    mSampleRate = sampleRate;
    mCurrentTimeInfoFlags = timeInfoFlags;
    mRegionNamesArray = settings->mRegionNamesArray;
    settings->setSampleRate(sampleRate);

    struct SCheck
    {
        QCheckBox* mBox;
        bool mValue;
    };
    for (SCheck check :
         {SCheck{mCreateRegionsCheckBox, settings->mCreateRegions},
          SCheck{mReplaceCurrentRegionsCheckBox, settings->mReplaceRegions},
          SCheck{mFadeInCheckBox, settings->mDoFadeIn}, SCheck{mFadeOutCheckBox, settings->mDoFadeOut}})
        if (check.mBox != nullptr)
            check.mBox->setChecked(check.mValue);

    struct SDuration
    {
        QSlider* mSlider;
        QLabel* mMinimum;
        QLabel* mMaximum;
        const CTimeInfo& mValue;
        double mMaximumSeconds;
    };
    for (const SDuration& duration :
         {SDuration{mPreRollSlider, mPreRollSliderMinTextField, mPreRollSliderMaxTextField,
                    settings->mPreRollDur, kMaximumPreRoll},
          SDuration{mFadeInSlider, mFadeInSliderMinTextField, mFadeInSliderMaxTextField, settings->mFadeInDur,
                    kMaximumFade},
          SDuration{mPostRollSlider, mPostRollSliderMinTextField, mPostRollSliderMaxTextField,
                    settings->mPostRollDur, kMaximumPostRoll},
          SDuration{mFadeOutSlider, mFadeOutSliderMinTextField, mFadeOutSliderMaxTextField,
                    settings->mFadeOutDur, kMaximumFade},
          SDuration{mMinimumSilenceDurationSlider, mMinimumSilenceDurationSliderMinTextField,
                    mMinimumSilenceDurationSliderMaxTextField, settings->mMinSilenceDur, kMaximumSilence}}) {
        if (duration.mSlider != nullptr) {
            setRealSliderMaximum(duration.mSlider, duration.mMaximumSeconds);
            setRealSliderValue(duration.mSlider, duration.mValue.getSecondCount());
        }
        if (duration.mMinimum != nullptr)
            duration.mMinimum->setText(timeText(0, mSampleRate, mCurrentTimeInfoFlags));
        if (duration.mMaximum != nullptr)
            duration.mMaximum->setText(
                timeText(duration.mMaximumSeconds, mSampleRate, mCurrentTimeInfoFlags));
    }

    if (mThresholdSlider != nullptr)
        setRealSliderValue(mThresholdSlider, settings->mThreshold);
    if (mThresholdSliderMinTextField != nullptr)
        mThresholdSliderMinTextField->setText(decibelText(0) + " / " + percentText(0));
    if (mThresholdSliderMaxTextField != nullptr)
        mThresholdSliderMaxTextField->setText(decibelText(1.0) + " / " + percentText(1.0));

    if (mFadeInPopUpButton != nullptr)
        fillFadePopUp(mFadeInPopUpButton, true, settings->mFadeInType);
    if (mFadeOutPopUpButton != nullptr)
        fillFadePopUp(mFadeOutPopUpButton, false, settings->mFadeOutType);

    struct SRow
    {
        RadioMatrix* mMatrix;
        SInt32 mRow;
    };
    for (SRow row : {SRow{mRegionNamingMatrix, settings->mRegionNamingMethod},
                     SRow{mRegionNamingAutoNamePrefixMatrix, settings->mPrefixType},
                     SRow{mRegionNamingAutoNameContentMatrix, settings->mContentType},
                     SRow{mRegionNamingAutoNameSuffixMatrix, settings->mSuffixType}})
        if (row.mMatrix != nullptr)
            row.mMatrix->selectRow(row.mRow);
    struct SText
    {
        QLineEdit* mField;
        const CString& mValue;
    };
    for (const SText& field : {SText{mRegionNamingAutoNamePrefixTextField, settings->mPrefixString},
                               SText{mRegionNamingAutoNameContentTextField, settings->mContentString},
                               SText{mRegionNamingAutoNameSuffixTextField, settings->mSuffixString}})
        if (field.mField != nullptr)
            field.mField->setText(toQString(field.mValue));
    updateUI();
}

void AutoRegionSettingsUIHelper::setEnabled(bool enabled)
{
    mEnabled = enabled;
    updateUI();
}

void AutoRegionSettingsUIHelper::updateUI()
{
    const bool enabled = mEnabled;
    const bool create = mCreateRegionsCheckBox == nullptr || mCreateRegionsCheckBox->isChecked();
    const bool fadeIn = mFadeInCheckBox == nullptr || mFadeInCheckBox->isChecked();
    const bool fadeOut = mFadeOutCheckBox == nullptr || mFadeOutCheckBox->isChecked();
    const bool import = mRegionNamingMatrix != nullptr && mRegionNamingMatrix->selectedRow() == 0;

    enableAll({mCreateRegionsCheckBox}, enabled);
    enableAll({mReplaceCurrentRegionsCheckBox,
               mPreRollTitleTextField,
               mPreRollSlider,
               mPreRollSliderMinTextField,
               mPreRollSliderMaxTextField,
               mPreRollTextField,
               mThresholdTitleTextField,
               mThresholdSlider,
               mThresholdSliderMinTextField,
               mThresholdSliderMaxTextField,
               mThresholdDBTextField,
               mThresholdPercentTextField,
               mPostRollTitleTextField,
               mPostRollSlider,
               mPostRollSliderMinTextField,
               mPostRollSliderMaxTextField,
               mPostRollTextField,
               mMinimumSilenceDurationTitleTextField,
               mMinimumSilenceDurationSlider,
               mMinimumSilenceDurationSliderMinTextField,
               mMinimumSilenceDurationSliderMaxTextField,
               mMinimumSilenceDurationTextField,
               mFadeInCheckBox,
               mFadeOutCheckBox},
              enabled && create);
    enableAll({mFadeInSlider, mFadeInSliderMinTextField, mFadeInSliderMaxTextField, mFadeInTextField,
               mFadeInPopUpButton},
              enabled && create && fadeIn);
    enableAll({mFadeOutSlider, mFadeOutSliderMinTextField, mFadeOutSliderMaxTextField, mFadeOutTextField,
               mFadeOutPopUpButton},
              enabled && create && fadeOut);

    struct SDuration
    {
        QSlider* mSlider;
        QLineEdit* mField;
    };
    for (SDuration duration :
         {SDuration{mPreRollSlider, mPreRollTextField}, SDuration{mFadeInSlider, mFadeInTextField},
          SDuration{mPostRollSlider, mPostRollTextField}, SDuration{mFadeOutSlider, mFadeOutTextField},
          SDuration{mMinimumSilenceDurationSlider, mMinimumSilenceDurationTextField}})
        if (duration.mSlider != nullptr && duration.mField != nullptr)
            duration.mField->setText(
                timeText(realSliderValue(duration.mSlider), mSampleRate, mCurrentTimeInfoFlags));
    if (mThresholdSlider != nullptr) {
        const double threshold = realSliderValue(mThresholdSlider);
        if (mThresholdDBTextField != nullptr)
            mThresholdDBTextField->setText(decibelText(threshold));
        if (mThresholdPercentTextField != nullptr)
            mThresholdPercentTextField->setText(percentText(threshold));
    }

    enableAll({mRegionNamingImportChooseFileButton, mRegionNamingImportTextField}, enabled && import);
    if (mRegionNamingImportTextField != nullptr)
        mRegionNamingImportTextField->setText(
            sText("regionNamingImportTextFieldStringFormat").arg(mRegionNamesArray.getCount()));

    struct SPart
    {
        QLabel* mTitle;
        RadioMatrix* mMatrix;
        QLineEdit* mField;
    };
    for (SPart part : {SPart{mRegionNamingAutoNamePrefixTitleTextField, mRegionNamingAutoNamePrefixMatrix,
                             mRegionNamingAutoNamePrefixTextField},
                       SPart{mRegionNamingAutoNameContentTitleTextField, mRegionNamingAutoNameContentMatrix,
                             mRegionNamingAutoNameContentTextField},
                       SPart{mRegionNamingAutoNameSuffixTitleTextField, mRegionNamingAutoNameSuffixMatrix,
                             mRegionNamingAutoNameSuffixTextField}}) {
        enableAll({part.mTitle, part.mMatrix}, enabled && !import);
        enableAll({part.mField},
                  enabled && !import && part.mMatrix != nullptr && part.mMatrix->selectedRow() == 1);
    }
}

void AutoRegionSettingsUIHelper::durationTextChanged(QSlider* slider, QLineEdit* field)
{
    if (slider == nullptr || field == nullptr)
        return;
    setRealSliderValue(slider, secondsFromTimeText(field->text(), mSampleRate, mCurrentTimeInfoFlags));
    updateUI();
}

void AutoRegionSettingsUIHelper::preRollTextFieldChanged()
{
    durationTextChanged(mPreRollSlider, mPreRollTextField);
}

void AutoRegionSettingsUIHelper::fadeInTextFieldChanged()
{
    durationTextChanged(mFadeInSlider, mFadeInTextField);
}

void AutoRegionSettingsUIHelper::postRollTextFieldChanged()
{
    durationTextChanged(mPostRollSlider, mPostRollTextField);
}

void AutoRegionSettingsUIHelper::fadeOutTextFieldChanged()
{
    durationTextChanged(mFadeOutSlider, mFadeOutTextField);
}

void AutoRegionSettingsUIHelper::minimumSilenceDurationTextFieldChanged()
{
    durationTextChanged(mMinimumSilenceDurationSlider, mMinimumSilenceDurationTextField);
}

void AutoRegionSettingsUIHelper::thresholdDBTextFieldChanged()
{
    if (mThresholdSlider == nullptr || mThresholdDBTextField == nullptr)
        return;
    setRealSliderValue(mThresholdSlider, levelFromText(mThresholdDBTextField->text()));
    updateUI();
}

void AutoRegionSettingsUIHelper::thresholdPercentTextFieldChanged()
{
    if (mThresholdSlider == nullptr || mThresholdPercentTextField == nullptr)
        return;
    setRealSliderValue(mThresholdSlider, levelFromText(mThresholdPercentTextField->text() + "%"));
    updateUI();
}

void AutoRegionSettingsUIHelper::collectUIToSettings(CAutoRegionSettings* settings)
{
    struct SCheck
    {
        QCheckBox* mBox;
        bool& mValue;
    };
    for (const SCheck& check :
         {SCheck{mCreateRegionsCheckBox, settings->mCreateRegions},
          SCheck{mReplaceCurrentRegionsCheckBox, settings->mReplaceRegions},
          SCheck{mFadeInCheckBox, settings->mDoFadeIn}, SCheck{mFadeOutCheckBox, settings->mDoFadeOut}})
        if (check.mBox != nullptr)
            check.mValue = check.mBox->isChecked();
    struct SDuration
    {
        QSlider* mSlider;
        CTimeInfo& mValue;
    };
    for (const SDuration& duration :
         {SDuration{mPreRollSlider, settings->mPreRollDur}, SDuration{mFadeInSlider, settings->mFadeInDur},
          SDuration{mPostRollSlider, settings->mPostRollDur},
          SDuration{mFadeOutSlider, settings->mFadeOutDur},
          SDuration{mMinimumSilenceDurationSlider, settings->mMinSilenceDur}})
        if (duration.mSlider != nullptr)
            duration.mValue = CTimeInfo(Float32(realSliderValue(duration.mSlider)));
    if (mThresholdSlider != nullptr)
        settings->mThreshold = Float32(realSliderValue(mThresholdSlider));
    if (mFadeInPopUpButton != nullptr)
        settings->mFadeInType = selectedFadeType(mFadeInPopUpButton, settings->mFadeInType);
    if (mFadeOutPopUpButton != nullptr)
        settings->mFadeOutType = selectedFadeType(mFadeOutPopUpButton, settings->mFadeOutType);
    struct SRow
    {
        RadioMatrix* mMatrix;
        SInt32& mValue;
    };
    for (const SRow& row : {SRow{mRegionNamingMatrix, settings->mRegionNamingMethod},
                            SRow{mRegionNamingAutoNamePrefixMatrix, settings->mPrefixType},
                            SRow{mRegionNamingAutoNameContentMatrix, settings->mContentType},
                            SRow{mRegionNamingAutoNameSuffixMatrix, settings->mSuffixType}})
        if (row.mMatrix != nullptr && row.mMatrix->selectedRow() >= 0)
            row.mValue = row.mMatrix->selectedRow();
    struct SText
    {
        QLineEdit* mField;
        CString& mValue;
    };
    for (const SText& field : {SText{mRegionNamingAutoNamePrefixTextField, settings->mPrefixString},
                               SText{mRegionNamingAutoNameContentTextField, settings->mContentString},
                               SText{mRegionNamingAutoNameSuffixTextField, settings->mSuffixString}})
        if (field.mField != nullptr)
            field.mValue = toCString(field.mField->text());
    settings->mRegionNamesArray = mRegionNamesArray;
}

void AutoRegionSettingsUIHelper::chooseFile()
{
    QWidget* parent = mView != nullptr ? mView->window() : nullptr;
    QFileDialog* panel = CPresenter::makeFileDialog(parent, sText("selectFileMessage"),
                                                    QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, sText("selectFilePrompt"));
    const int result = CPresenter::runModal(panel);
    const QList<QUrl> urls = panel->selectedUrls();
    delete panel;
    if (result != QDialog::Accepted || urls.isEmpty() || !urls.first().isLocalFile())
        return;
    CFileX file(CURLX(toCString(urls.first().toLocalFile()), false, CURLX::kPathStylePOSIX));
    importRegionNamesFromFile(file);
}

void AutoRegionSettingsUIHelper::importRegionNamesFromFile(CFileX& file)
{
    CRegionNameRows rows;
    if (!readRegionNameRows(file, rows))
        return;
    ARSUIHRegionNamingImportQueryWindow query;
    query.setupWithItemsArray(rows);
    if (CPresenter::runModal(&query) != QDialog::Accepted)
        return;
    mRegionNamesArray = regionNamesAtPosition(rows, query.selectedPosition());
    updateUI();
}

// ---- The query window ----

ARSUIHRegionNamingImportQueryWindow::ARSUIHRegionNamingImportQueryWindow()
    : SheetWindow("ARSUIHRegionNamingImportQueryWindow", sText("importQueryTitle"))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sText("importQueryMessage"), this));
    QStringList positions;
    for (int position = 0; position < kShownRowCount; ++position)
        positions << sText("importQueryFieldFormat").arg(position + 1);
    mMatrix = new RadioMatrix(this, "mMatrix", positions);
    mTableView = named(new QTableWidget(kShownRowCount, 0, this), "mTableView");
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    mTableView->horizontalHeader()->hide();
    mTableView->verticalHeader()->hide();
    mTableView->setFocusPolicy(Qt::TabFocus);
    // Each table row beside its matrix row.
    const int rowHeight = mMatrix->button(0)->sizeHint().height();
    static_cast<QVBoxLayout*>(mMatrix->layout())->setSpacing(0);
    mTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mTableView->verticalHeader()->setDefaultSectionSize(rowHeight);
    QFont small = mTableView->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mTableView->setFont(small);
    auto* body = new QHBoxLayout();
    body->addWidget(mMatrix, 0, Qt::AlignTop);
    body->addWidget(mTableView, 1);
    layout->addLayout(body, 1);
    addButtons(layout);
    resize(760, rowHeight * kShownRowCount + 120);
    QList<QWidget*> order;
    for (int position = 0; position < kShownRowCount; ++position)
        order << mMatrix->button(position);
    order << mTableView << mOKButton << mCancelButton;
    for (int index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order[index - 1], order[index]);
}

void ARSUIHRegionNamingImportQueryWindow::setupWithItemsArray(const CRegionNameRows& rows)
{
    mItemsArray = rows;
    const int columns = int(std::min<UInt32>(rows.getCount(), kShownColumnCount));
    mTableView->clear();
    mTableView->setColumnCount(columns);
    for (int column = 0; column < columns; ++column) {
        mTableView->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        mTableView->setColumnWidth(column, kColumnWidth);
        const TNArray<CString>& fields = rows.getAt(UInt32(column));
        for (int row = 0; row < kShownRowCount; ++row) {
            const QString cell =
                UInt32(row) < fields.getCount() ? toQString(fields.getAt(UInt32(row))) : QString();
            mTableView->setItem(row, column, new QTableWidgetItem(cell));
        }
    }
}

int ARSUIHRegionNamingImportQueryWindow::selectedPosition() const
{
    return mMatrix->selectedRow();
}
