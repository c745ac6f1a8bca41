/*
 * Builds the named controls of the settings sheets and converts between the values the settings
 * hold and what the controls show. A slider works in whole steps, while its real maximum and the
 * last value set by code travel with it as properties, so its maximum has to be set before its
 * value means anything. Level and time texts pass through the library's own formatting and reading
 * functions. Fade types are carried as menu tags, written when a pop-up is filled and translated
 * back when its selection is read.
 */
#include "panels/ProcessSettingsSheetSupport.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "panels/PanelTexts.h"
#include "views/CStringsTable.h"
#include "views/MenuAdditions.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cmath>

namespace processsheets {

namespace {

// Steps of a real slider: one ten-thousandth of its range.
constexpr int kSliderSteps = 10000;
// Names of dynamic properties on the slider: its real maximum, the value last set by code and the
// step that value landed on. Kept there, they let a plain QSlider serve without a subclass.
constexpr char kMaximumProperty[] = "realMaximum";
constexpr char kExactValueProperty[] = "realExactValue";
constexpr char kExactStepProperty[] = "realExactStep";
constexpr Float32 kDefaultSampleRate = 44100.0f;

} // namespace

QString text(const char* table, const char* key)
{
    return CStringsTable::getString(QString::fromLatin1(table), QString::fromLatin1(key));
}

QLineEdit* makeField(QWidget* parent, const char* objectName, int width)
{
    auto* field = named(new QLineEdit(parent), objectName);
    field->setFixedWidth(width);
    return field;
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& title)
{
    return named(new QLabel(title, parent), objectName);
}

QLabel* makeValueLabel(QWidget* parent, const char* objectName, int width)
{
    QLabel* label = makeLabel(parent, objectName);
    label->setFixedWidth(width);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

RadioMatrix::RadioMatrix(QWidget* parent, const char* objectName, const QStringList& titles) : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Not exclusive through the group: a matrix may show no row chosen until a person or the set-up
    // chooses one.
    for (int row = 0; row < titles.size(); ++row) {
        auto* button = new QRadioButton(titles[row], this);
        // The row number completes the name: the first button of "mMethodMatrix" is
        // "mMethodMatrix0".
        button->setObjectName(QString::fromLatin1(objectName) + QString::number(row));
        button->setAutoExclusive(false);
        layout->addWidget(button);
        mButtons.push_back(button);
        // Qt sends clicked for a person's click but not for setChecked, so selectRow can be used
        // in set-up without running the change procedure. Because the buttons are not exclusive,
        // clicking the chosen one would switch it off; selectRow checks it again. The change
        // procedure runs after such a click as well.
        connect(button, &QRadioButton::clicked, this, [this, row] {
            selectRow(row);
            if (mChangeProc)
                mChangeProc();
        });
    }
}

// The first checked row, or -1 when none is; callers that store the row have to deal with -1.
int RadioMatrix::selectedRow() const
{
    for (size_t row = 0; row < mButtons.size(); ++row)
        if (mButtons[row]->isChecked())
            return int(row);
    return -1;
}

// Touches each button, which is what keeps the choice to a single row now that Qt does not enforce
// it.
void RadioMatrix::selectRow(int row)
{
    for (size_t index = 0; index < mButtons.size(); ++index)
        mButtons[index]->setChecked(int(index) == row);
}

QSlider* makeRealSlider(QWidget* parent, const char* objectName, double maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(objectName);
    slider->setRange(0, kSliderSteps);
    // The arrow keys move by a hundredth, page keys by a tenth of the range.
    slider->setSingleStep(kSliderSteps / 100);
    slider->setPageStep(kSliderSteps / 10);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setMinimumWidth(160);
    // Comes after the range is set, because it places the slider at a step between 0 and
    // kSliderSteps. With no maximum recorded yet, the value starts at 0.
    setRealSliderMaximum(slider, maximum);
    return slider;
}

void setRealSliderMaximum(QSlider* slider, double maximum)
{
    // The value stays where it was in real terms.
    const double value = slider->property(kMaximumProperty).isValid() ? realSliderValue(slider) : 0.0;
    slider->setProperty(kMaximumProperty, maximum);
    setRealSliderValue(slider, value);
}

double realSliderMaximum(const QSlider* slider)
{
    return slider->property(kMaximumProperty).toDouble();
}

double realSliderValue(const QSlider* slider)
{
    // A value set here reads back exactly until the slider moves: a sheet opened and confirmed leaves
    // every value it did not change as it was.
    const QVariant step = slider->property(kExactStepProperty);
    // The exact value counts as long as the slider stands on the step recorded with it. With a
    // maximum of 1, setting 0.50119 gives step 5012, which alone would read back as 0.5012; the
    // stored value keeps 0.50119. After a move to another step the value follows from the
    // position.
    if (step.isValid() && step.toInt() == slider->value())
        return slider->property(kExactValueProperty).toDouble();
    return double(slider->value()) * realSliderMaximum(slider) / kSliderSteps;
}

void setRealSliderValue(QSlider* slider, double value)
{
    const double maximum = realSliderMaximum(slider);
    // A maximum of 0 would divide by zero, so the fraction is then 0.
    double fraction = maximum > 0 ? value / maximum : 0.0;
    // Out of range and unreadable values (a text that gave no number) land on the nearer end.
    if (std::isnan(fraction) || fraction < 0)
        fraction = 0;
    if (fraction > 1)
        fraction = 1;
    const int step = int(std::lround(fraction * kSliderSteps));
    // Both properties are stored before setValue, since that call sends valueChanged at once and
    // handlers read the slider through realSliderValue; stored later, they would be missed. The
    // stored value is the clamped one. When the step does not change Qt sends no signal, even if
    // the exact value did change, so callers refresh dependent texts themselves.
    slider->setProperty(kExactValueProperty, fraction * maximum);
    slider->setProperty(kExactStepProperty, step);
    slider->setValue(step);
}

SliderRow makeSliderRow(QWidget* parent, const char* prefix, double maximum, const char* fieldName)
{
    // The joined names are temporaries that live until the end of the return statement, long
    // enough because setObjectName makes its own string. The braces follow the member order of
    // SliderRow: slider, minimum, maximum, field.
    const QByteArray name(prefix);
    return {makeRealSlider(parent, (name + "Slider").constData(), maximum),
            makeLabel(parent, (name + "SliderMinTextField").constData()),
            makeLabel(parent, (name + "SliderMaxTextField").constData()), makeField(parent, fieldName)};
}

void addSliderRow(QGridLayout* grid, int row, QWidget* title, const SliderRow& controls,
                  std::initializer_list<QWidget*> extras)
{
    int column = 0;
    // The title, minimum, slider, maximum and field take columns 0 to 4 and extras continue from
    // 5. The casts give the list one element type. Column 2 holds the slider and takes the spare
    // width.
    for (QWidget* widget :
         {title, static_cast<QWidget*>(controls.mMinimum), static_cast<QWidget*>(controls.mSlider),
          static_cast<QWidget*>(controls.mMaximum), static_cast<QWidget*>(controls.mField)})
        grid->addWidget(widget, row, column++);
    for (QWidget* widget : extras)
        grid->addWidget(widget, row, column++);
    grid->setColumnStretch(2, 1);
}

QString decibelText(double level)
{
    return toQString(CAudioTrackMediaInfo::sGetDecibelString(Float32(level), 1.0f));
}

QString percentText(double level)
{
    return toQString(CAudioTrackMediaInfo::sGetPercentString(Float32(level), 1.0f));
}

double levelFromText(const QString& text)
{
    return CAudioTrackMediaInfo::sGetPeakValueFromString(toCString(text), 1.0f);
}

UInt32 preferredTimeFormatWord()
{
    return CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
}

Float32 outputSampleRate(const CMediaAssetProcessSettings* settings)
{
    const CFileMediaInfo& info = settings->mFileMediaInfo;
    if (info.getNumAudioTrackMediaInfos() == 0)
        return kDefaultSampleRate;
    const Float32 rate = info.getAudioTrackMediaInfoAtIndex(0)->getSampleRate();
    return rate > 0 ? rate : kDefaultSampleRate;
}

// The rate is set before the text is made because getString receives only the format word. The
// seconds are narrowed to Float32 first.
QString timeText(double seconds, Float32 sampleRate, UInt32 formatWord)
{
    CTimeInfo time{Float32(seconds)};
    time.setSampleRate(sampleRate);
    return toQString(time.getString(formatWord));
}

// Takes the same rate and format word as timeText, so a field has to be read with the pair it was
// written with.
CTimeInfo timeFromText(const QString& text, Float32 sampleRate, UInt32 formatWord)
{
    CTimeInfo time{0.0f};
    time.setSampleRate(sampleRate);
    time.setTimeFromString(toCString(text), formatWord);
    return time;
}

double secondsFromTimeText(const QString& text, Float32 sampleRate, UInt32 formatWord)
{
    return timeFromText(text, sampleRate, formatWord).getSecondCount();
}

void fillFadePopUp(HYPopUpButton* popUp, bool fadeIns, UInt32 selectedType)
{
    popUp->popUpMenu()->clear();
    const UInt32 count = CMediaFileMetadata::getFadeInfoCount();
    for (UInt32 index = 0; index < count; ++index) {
        bool isFadeIn = false;
        UInt32 type = 0;
        CString name;
        // A nonzero result marks a failed lookup; such an entry is passed over, as is a fade of
        // the other direction or one without menu information.
        if (CMediaFileMetadata::getFadeInfoAtIndex(index, &isFadeIn, &type, &name, nullptr) != 0 ||
            isFadeIn != fadeIns)
            continue;
        UInt32 menuTag = 0;
        if (CMediaFileMetadata::getFadeMenuInfo(type, &menuTag, nullptr, nullptr) != 0)
            continue;
        auto* item = new QAction(toQString(name), popUp->popUpMenu());
        // The tag, not the position, identifies the fade, since skipped entries make positions
        // differ from indices. selectedFadeType turns it back into a type.
        MenuAdditions::setTag(item, qint64(menuTag));
        popUp->addItem(item);
    }
    // Runs after the items exist, because the selection is found by tag among them. If the type
    // has no tag or no item carries it, the selection is cleared, and selectedFadeType then
    // returns its fallback.
    UInt32 selectedTag = 0;
    if (CMediaFileMetadata::getFadeMenuInfo(selectedType, &selectedTag, nullptr, nullptr) != 0 ||
        !popUp->selectItemDeepWithTag(qint64(selectedTag)))
        popUp->selectItem(nullptr);
}

UInt32 selectedFadeType(const HYPopUpButton* popUp, UInt32 fallback)
{
    if (popUp->selectedItem() == nullptr)
        return fallback;
    bool isFadeIn = false;
    UInt32 type = 0;
    if (CMediaFileMetadata::getFadeTypeForMenuTag(UInt32(MenuAdditions::tag(popUp->selectedItem())),
                                                  &isFadeIn, &type) != 0)
        return fallback;
    return type;
}

void enableAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        if (widget != nullptr)
            widget->setEnabled(enabled);
}

SheetWindow::SheetWindow(const char* objectName, const QString& title)
{
    setObjectName(objectName);
    setWindowTitle(title);
}

// Both button members are null until this has run, so a constructor calls it before naming them in
// a tab order, and after adding its other content so that the row ends up at the bottom. The
// buttons only end the dialog; writing the settings back is left to whoever opened the sheet.
void SheetWindow::addButtons(QBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(this);
    mOKButton =
        buttons->addButton(text("ProcessSettingsSheets", "okButtonTitle"), QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName("mOKButton");
    mOKButton->setDefault(true);
    mCancelButton =
        buttons->addButton(text("ProcessSettingsSheets", "cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName("mCancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace processsheets
