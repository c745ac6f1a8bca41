// What the settings sheets of the process-settings panel and the automatic-region block share: their
// texts, a matrix of radio rows, sliders over real values, level and time texts, the fade pop-ups and the
// window with its OK and Cancel buttons.
#pragma once

#include "framework/CTimeInfo.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "toolbox/Types.h"
#include "views/HYWindow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CMediaAssetProcessSettings;
class HYPopUpButton;
class QAbstractButton;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace processsheets {

// A text of the strings table.
QString text(const char* table, const char* key);

// The widget with its outlet name.
template <typename T> T* named(T* widget, const char* objectName)
{
    widget->setObjectName(objectName);
    return widget;
}
// A text field of a fixed width and a label, named.
QLineEdit* makeField(QWidget* parent, const char* objectName, int width = 80);
QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& title = QString());
// A value that is shown but not typed, in a field's place and width: plain text, selectable with the mouse
// for copying, passed over by Tab.
QLabel* makeValueLabel(QWidget* parent, const char* objectName, int width = 80);

// Rows of radio buttons, one chosen (or none before the first choice); the change procedure runs after a
// person chose a row.
class RadioMatrix : public QWidget
{
public:
    RadioMatrix(QWidget* parent, const char* objectName, const QStringList& titles);

    int selectedRow() const;
    // Another row (out of range: none) without the change procedure.
    void selectRow(int row);
    QRadioButton* button(int row) const { return mButtons[size_t(row)]; }
    int rowCount() const { return int(mButtons.size()); }
    void setChangeProc(std::function<void()> proc) { mChangeProc = std::move(proc); }

private:
    std::vector<QRadioButton*> mButtons;
    std::function<void()> mChangeProc;
};

// A horizontal slider over 0 … maximum in steps of one ten-thousandth of the range, so that level and time
// texts read back from it unchanged. A value set through setRealSliderValue reads back exactly until the
// slider is moved.
QSlider* makeRealSlider(QWidget* parent, const char* objectName, double maximum);
void setRealSliderMaximum(QSlider* slider, double maximum);
double realSliderMaximum(const QSlider* slider);
double realSliderValue(const QSlider* slider);
// Clamped to the range; the nearest step.
void setRealSliderValue(QSlider* slider, double value);

// A slider between its end labels with the text field that shows its value, named after the outlets:
// the prefix "mPreRoll" names mPreRollSlider, mPreRollSliderMinTextField and mPreRollSliderMaxTextField.
struct SliderRow
{
    QSlider* mSlider;
    QLabel* mMinimum;
    QLabel* mMaximum;
    QLineEdit* mField;
};
SliderRow makeSliderRow(QWidget* parent, const char* prefix, double maximum, const char* fieldName);
// A grid row: the title, the minimum label, the slider, the maximum label, the field, then the extras.
void addSliderRow(QGridLayout* grid, int row, QWidget* title, const SliderRow& controls,
                  std::initializer_list<QWidget*> extras = {});

// Level texts against full scale: "-6.0dB", "50.1%", and the value of a typed text (a percentage when it
// holds "%", decibels otherwise).
QString decibelText(double level);
QString percentText(double level);
double levelFromText(const QString& text);

// The time format word of the preferred time units, without unit letters.
UInt32 preferredTimeFormatWord();
// The sample rate of the output's first audio track; 44100 when it has none or no rate.
Float32 outputSampleRate(const CMediaAssetProcessSettings* settings);
QString timeText(double seconds, Float32 sampleRate, UInt32 formatWord);
// The time of a typed text at the rate; what the time reader makes of a text it cannot read.
CTimeInfo timeFromText(const QString& text, Float32 sampleRate, UInt32 formatWord);
// The seconds of a typed time; what the time reader makes of a text it cannot read.
double secondsFromTimeText(const QString& text, Float32 sampleRate, UInt32 formatWord);

// Fills the pop-up with the fade-in (or fade-out) types: bare names, the types' menu tags; selects the
// item of the type (none when no item has it).
void fillFadePopUp(HYPopUpButton* popUp, bool fadeIns, UInt32 selectedType);
// The type of the selected item; the fallback when no item is selected or its tag is no fade's.
UInt32 selectedFadeType(const HYPopUpButton* popUp, UInt32 fallback);

// Enables or disables each widget that is there.
void enableAll(std::initializer_list<QWidget*> widgets, bool enabled);

// A window of the application with OK (the default, Return) and Cancel (Escape).
class SheetWindow : public HYWindow
{
public:
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;

protected:
    SheetWindow(const char* objectName, const QString& title);
    // The OK and Cancel row, at the bottom of the layout.
    void addButtons(QBoxLayout* layout);
};

// A sheet of the panel, filled from its settings and written back after OK.
class SettingsSheetWindow : public SheetWindow, public ProcessSettingsSheet
{
public:
    QDialog* window() override { return this; }

protected:
    using SheetWindow::SheetWindow;
};

} // namespace processsheets

// The panel's six sheets in their places: its buttons open them from now on.
void installProcessSettingsSheets(MediaAssetProcessSettingsViewController* panel);
