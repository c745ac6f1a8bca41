/*
 * Runs the modal windows that set a media file's extension and, for some types, its ID3 and WAVE
 * options. One window class serves all the types, and its options decide which controls it builds.
 * Each show function reads the type's record from the file info, turns it into an SWindowValues,
 * lets sRunWindow show and read the window, and stores the record again. The last extension row is
 * the custom one throughout, and row numbers double as stored choices except in the plain WAVE
 * window. installFileSettingsWindowHooks makes the show functions reachable through the shared
 * hooks.
 */
#include "panels/FileSettingsWindows.h"

#include "library/CFileMediaInfo.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/au/CAUMediaFile.h"
#include "media/flac/FLACMediaFileSettings.h"
#include "media/mp3/SMP3MediaFileSettings.h"
#include "media/mp4/SMP4MediaFileSettings.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/wave/WAVEMediaFileSettings.h"
#include "panels/PanelTexts.h"
#include "toolbox/Assertion.h"
#include "views/CStringsTable.h"
#include "views/HYWindowController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kTable = QStringLiteral("MediaFileSettingsWindows");

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString::fromLatin1(key));
}

} // namespace

// A column of radio buttons whose ids in the group are their row numbers, which lets the other
// methods translate between rows and buttons through the group alone.
FileExtensionMatrix::FileExtensionMatrix(const QStringList& rowTitles, QWidget* parent)
    : QWidget(parent), mGroup(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < rowTitles.size(); ++row) {
        auto* cell = new QRadioButton(rowTitles[row], this);
        mGroup->addButton(cell, row);
        layout->addWidget(cell);
    }
    // idClicked comes from a click and not from setChecked, so selectCellAtRow emits no
    // selectionChanged. Code that selects a row itself has to refresh the window afterwards.
    connect(mGroup, &QButtonGroup::idClicked, this, [this] { emit selectionChanged(); });
}

int FileExtensionMatrix::numberOfRows() const
{
    return int(mGroup->buttons().size());
}

// Gives -1 while no row is selected; the show functions check the range before they store a row.
int FileExtensionMatrix::selectedRow() const
{
    return mGroup->checkedId();
}

// A row that doesn't exist is ignored and the selection stays as it was. The group is exclusive,
// so checking one button clears the one before.
void FileExtensionMatrix::selectCellAtRow(int row)
{
    if (QAbstractButton* cell = mGroup->button(row))
        cell->setChecked(true);
}

QRadioButton* FileExtensionMatrix::cellAtRow(int row) const
{
    return qobject_cast<QRadioButton*>(mGroup->button(row));
}

// Builds the controls common to all types and then those the options ask for. The code that fills
// and reads the window tests the optional pointers for null, so a control added under an option
// needs the same test there.
MediaFileSettingsWindow::MediaFileSettingsWindow(const SOptions& options) : mWAVELayout(options.mWAVELayout)
{
    setObjectName(options.mNibName);
    setWindowTitle(sText("windowTitle"));
    auto* layout = new QVBoxLayout(this);

    auto* extensionRow = new QHBoxLayout();
    auto* extensionLabel = new QLabel(sText("fileExtensionLabel"), this);
    extensionLabel->setAlignment(Qt::AlignTop);
    mFileExtensionMatrix = new FileExtensionMatrix(options.mRowTitles, this);
    mFileExtensionMatrix->setObjectName("mFileExtensionMatrix");
    mFileExtensionTextField = new QLineEdit(this);
    mFileExtensionTextField->setObjectName("mFileExtensionTextField");
    mFileExtensionTextField->setPlaceholderText(sText("customExtensionPlaceholder"));
    // Lets eventFilter below see the clicks and focus changes of the custom field.
    mFileExtensionTextField->installEventFilter(this);
    auto* matrixColumn = new QVBoxLayout();
    matrixColumn->addWidget(mFileExtensionMatrix);
    matrixColumn->addWidget(mFileExtensionTextField);
    extensionRow->addWidget(extensionLabel);
    extensionRow->addLayout(matrixColumn, 1);
    layout->addLayout(extensionRow);
    connect(mFileExtensionMatrix, &FileExtensionMatrix::selectionChanged, this,
            [this] { fileExtensionSelectionChanged(); });
    // textEdited reports typing but not setText, so filling in a stored custom extension doesn't
    // select the custom row. Typing does, and since selecting a row from code emits nothing,
    // updateUI is called here.
    connect(mFileExtensionTextField, &QLineEdit::textEdited, this, [this] {
        const int custom = mFileExtensionMatrix->numberOfRows() - 1;
        if (mFileExtensionMatrix->selectedRow() != custom) {
            mFileExtensionMatrix->selectCellAtRow(custom);
            updateUI();
        }
    });

    auto* form = new QFormLayout();
    // The two check boxes are made together, so a test of one pointer for null answers for both.
    if (options.mID3Tags) {
        mExportID3TagsV11CheckBox = new QCheckBox(sText("exportID3v11CheckBox"), this);
        mExportID3TagsV11CheckBox->setObjectName("mExportID3TagsV11CheckBox");
        mExportID3TagsV2CheckBox = new QCheckBox(sText("exportID3v2CheckBox"), this);
        mExportID3TagsV2CheckBox->setObjectName("mExportID3TagsV2CheckBox");
        form->addRow(mExportID3TagsV11CheckBox);
        form->addRow(mExportID3TagsV2CheckBox);
        connect(mExportID3TagsV2CheckBox, &QCheckBox::toggled, this, [this] { exportID3TagsV2Changed(); });
    }
    if (options.mID3v2Version) {
        mID3v2TagsVersionPopUpButton = new QComboBox(this);
        mID3v2TagsVersionPopUpButton->setObjectName("mID3v2TagsVersionPopUpButton");
        // The item's index is what the records store as the version, 0 for the first item and 1
        // for the second. Changing the order would change the meaning of stored settings.
        mID3v2TagsVersionPopUpButton->addItems({sText("id3v22Item"), sText("id3v23Item")});
        form->addRow(sText("id3v2VersionLabel"), mID3v2TagsVersionPopUpButton);
    }
    if (options.mWAVELayout) {
        mIncludeChannelMaskCheckBox = new QCheckBox(sText("includeChannelMaskCheckBox"), this);
        mIncludeChannelMaskCheckBox->setObjectName("mIncludeChannelMaskCheckBox");
        // The mask is the only word on which speakers a surround file's channels are: the setting can't
        // take it away, and the window says so.
        mChannelMaskNoteTextField = new QLabel(sText("channelMaskNote"), this);
        mChannelMaskNoteTextField->setObjectName("mChannelMaskNoteTextField");
        mChannelMaskNoteTextField->setWordWrap(true);
        mLargeFileTypePopUpButton = new QComboBox(this);
        mLargeFileTypePopUpButton->setObjectName("mLargeFileTypePopUpButton");
        // updateUI and sShowWAVEFamily count on this order: index 0 is RF64 and index 1 is Wave64.
        mLargeFileTypePopUpButton->addItems({sText("largeFileRF64Item"), sText("largeFileWave64Item")});
        mLargeFileWAVE64MessageTextField = new QLabel(sText("wave64Note"), this);
        mLargeFileWAVE64MessageTextField->setObjectName("mLargeFileWAVE64MessageTextField");
        mLargeFileWAVE64MessageTextField->setWordWrap(true);
        form->addRow(mIncludeChannelMaskCheckBox);
        form->addRow(mChannelMaskNoteTextField);
        form->addRow(sText("largeFileLabel"), mLargeFileTypePopUpButton);
        form->addRow(mLargeFileWAVE64MessageTextField);
        // activated reports a person's choice and not setCurrentIndex, so sRunWindow calls the
        // handler itself after it has set the item.
        connect(mLargeFileTypePopUpButton, &QComboBox::activated, this, [this] { largeFileTypeChanged(); });
    }
    layout->addLayout(form);
    layout->addStretch(1);

    // The buttons aren't connected here: sRunWindow hands them to the window controller, which
    // ends the modal run.
    auto* buttons = new QDialogButtonBox(this);
    mOKButton = buttons->addButton(sText("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName("mOKButton");
    mCancelButton = buttons->addButton(sText("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName("mCancelButton");
    layout->addWidget(buttons);
}

// Moves the focus to the given control, or away from the custom field for null, and returns
// whether it did so. The answer tells fileExtensionSelectionChanged whether to select the field's
// text. It works differently before the window is up, when the selected row decides, and
// afterwards, when the focus decides the row.
bool MediaFileSettingsWindow::makeFirstResponder(QWidget* responder)
{
    const bool customSelected =
        mFileExtensionMatrix->selectedRow() == mFileExtensionMatrix->numberOfRows() - 1;
    // Before the window shows, a standard row refuses the focus, so the window doesn't open with
    // the cursor in the custom field. With the custom row, setFocus on a hidden control makes it
    // the one that has the focus once the window is active.
    if (!isVisible()) {
        if (!customSelected)
            return false;
        if (responder != nullptr)
            responder->setFocus(Qt::OtherFocusReason);
        else if (QWidget* focused = focusWidget())
            focused->clearFocus();
        return true;
    }
    if (responder != nullptr) {
        responder->setFocus(Qt::OtherFocusReason);
        // The row is selected here as well as in eventFilter, because a window that isn't active
        // delivers no focus event to the filter.
        if (responder == mFileExtensionTextField)
            mFileExtensionMatrix->selectCellAtRow(mFileExtensionMatrix->numberOfRows() - 1);
    } else if (QWidget* focused = focusWidget()) {
        // Ends editing of the custom field without giving the focus to anything in particular.
        if (focused == mFileExtensionTextField)
            mFileExtensionMatrix->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

bool MediaFileSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the custom field while the window is up is a choice of the custom row. (The press is
    // watched as well: a window that is not the active one gets no focus events.) Tabbing through the
    // field on the way to the buttons is not: it would leave the outputs without an extension unasked;
    // typing into it is, below.
    const bool tabbing = event->type() == QEvent::FocusIn &&
                         (static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason ||
                          static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason);
    const bool entering =
        (event->type() == QEvent::FocusIn && !tabbing) || event->type() == QEvent::MouseButtonPress;
    // Focus changes made while the window is still being filled are left out by the isVisible
    // test; otherwise they could replace the stored row with the custom one.
    if (watched == mFileExtensionTextField && entering && isVisible()) {
        const int custom = mFileExtensionMatrix->numberOfRows() - 1;
        if (mFileExtensionMatrix->selectedRow() != custom) {
            mFileExtensionMatrix->selectCellAtRow(custom);
            updateUI();
        }
    }
    // The event is passed on and not consumed here, so a click still places the cursor in the
    // field.
    return HYWindow::eventFilter(watched, event);
}

// Runs after a click on a row and once from sRunWindow before the window shows. The custom row
// puts the cursor in its field with the whole text selected, so that typing replaces it; a
// standard row takes the focus out of the field.
void MediaFileSettingsWindow::fileExtensionSelectionChanged()
{
    if (mFileExtensionMatrix->selectedRow() == mFileExtensionMatrix->numberOfRows() - 1) {
        if (makeFirstResponder(mFileExtensionTextField))
            mFileExtensionTextField->selectAll();
    } else {
        makeFirstResponder(nullptr);
    }
    updateUI();
}

void MediaFileSettingsWindow::largeFileTypeChanged()
{
    updateUI();
}

// The version matters only if an ID3v2 tag is written. Windows with the version pop-up but no
// check boxes, such as AIFF and WAVE, leave here with the pop-up enabled.
void MediaFileSettingsWindow::exportID3TagsV2Changed()
{
    if (mID3v2TagsVersionPopUpButton != nullptr && mExportID3TagsV2CheckBox != nullptr)
        mID3v2TagsVersionPopUpButton->setEnabled(mExportID3TagsV2CheckBox->isChecked());
}

void MediaFileSettingsWindow::updateUI()
{
    // The other windows have neither the note nor the large-file pop-up, so this return has to
    // come before they are used.
    if (!mWAVELayout)
        return;
    // Wave64 files keep their own extension only when a standard one is chosen; the note says so.
    const bool custom = mFileExtensionMatrix->selectedRow() == mFileExtensionMatrix->numberOfRows() - 1;
    // The note shows for a standard row together with Wave64, index 1. With RF64, index 0, or with
    // the custom row it is hidden.
    mLargeFileWAVE64MessageTextField->setHidden(custom || mLargeFileTypePopUpButton->currentIndex() == 0);
}

namespace {

// What a window shows and gives back, in one shape for the whole family; each type converts its record
// to and from it.
struct SWindowValues
{
    // A row of the extension matrix, counted from 0. It can come back as -1 if nothing is
    // selected.
    int mRow = 0;
    QString mCustomExtension;
    // The index of the version pop-up's item, not a version number; it is used only if the window
    // has that pop-up.
    int mID3v2Version = 1;
    bool mWriteID3v1 = false;
    bool mWriteID3v2 = false;
    int mLargeFileIndex = -1; // -1: leave the window's initial item
    bool mIncludeChannelMask = false;
};

// Shows the window with the values and, on OK, reads them back; false on Cancel.
bool sRunWindow(const MediaFileSettingsWindow::SOptions& options, SWindowValues& values)
{
    MediaFileSettingsWindow window(options);
    HYWindowController controller(&window);
    controller.setOKButton(window.mOKButton);
    controller.setCancelButton(window.mCancelButton);

    // The row and the text go in first, because the change handlers called further down work from
    // the selected row.
    window.mFileExtensionMatrix->selectCellAtRow(values.mRow);
    window.mFileExtensionTextField->setText(values.mCustomExtension);
    if (window.mID3v2TagsVersionPopUpButton != nullptr)
        window.mID3v2TagsVersionPopUpButton->setCurrentIndex(values.mID3v2Version);
    if (window.mExportID3TagsV11CheckBox != nullptr) {
        window.mExportID3TagsV11CheckBox->setChecked(values.mWriteID3v1);
        window.mExportID3TagsV2CheckBox->setChecked(values.mWriteID3v2);
        // Needed in addition to the signal: a new check box is already unchecked, so setting it to
        // false emits no toggled and the version pop-up would stay enabled.
        window.exportID3TagsV2Changed();
    }
    if (window.mLargeFileTypePopUpButton != nullptr) {
        // A pop-up filled with items stands at its first one. For -1 that item stays, so after OK
        // the caller gets 0 back unless the person chose the other.
        if (values.mLargeFileIndex >= 0)
            window.mLargeFileTypePopUpButton->setCurrentIndex(values.mLargeFileIndex);
        window.mIncludeChannelMaskCheckBox->setChecked(values.mIncludeChannelMask);
    }
    // Called by hand because selecting a row from code emits no signal. It comes before the modal
    // run, so that a window with the custom row opens ready for typing.
    window.fileExtensionSelectionChanged();
    window.largeFileTypeChanged();
    // The tab order follows the layout: extension rows, custom field, options, buttons.
    if (controller.runModalAndReturnClickedButtonTag() != HYWindowController::kModalOK)
        return false;

    // The values are written only past this point, so after Cancel the caller still has what it
    // passed in.
    values.mRow = window.mFileExtensionMatrix->selectedRow();
    values.mCustomExtension = window.mFileExtensionTextField->text();
    if (window.mID3v2TagsVersionPopUpButton != nullptr)
        values.mID3v2Version = window.mID3v2TagsVersionPopUpButton->currentIndex();
    if (window.mExportID3TagsV11CheckBox != nullptr) {
        values.mWriteID3v1 = window.mExportID3TagsV11CheckBox->isChecked();
        values.mWriteID3v2 = window.mExportID3TagsV2CheckBox->isChecked();
    }
    if (window.mLargeFileTypePopUpButton != nullptr) {
        values.mLargeFileIndex = window.mLargeFileTypePopUpButton->currentIndex();
        values.mIncludeChannelMask = window.mIncludeChannelMaskCheckBox->isChecked();
    }
    return true;
}

// Turns the bare extensions into row titles and puts the custom row last, where the window looks
// for it: {"aif", "aiff"} gives .aif, .aiff and the custom row, three in all.
QStringList sRows(std::initializer_list<const char*> extensions)
{
    QStringList rows;
    for (const char* extension : extensions)
        rows << QStringLiteral(".") + QString::fromLatin1(extension);
    rows << sText("customExtensionRow");
    return rows;
}

// The row of a choice in a window whose rows are the choices themselves, the last being the custom one.
int sRowOfChoice(SInt64 choice, int rows)
{
    // The number of rows includes the custom one. With 3 rows, choices 0 and 1 keep their row,
    // while 2, 7 and -1 all give row 2. The 64-bit parameter takes signed and unsigned 32-bit
    // choices without changing their value.
    return choice >= 0 && choice < rows - 1 ? int(choice) : rows - 1;
}

CFileMediaInfo* sFileMediaInfo(const SFileSettingsWindowContext& context)
{
    // The assertion reports a missing file info; the callers also test the result for null and
    // then return without storing anything.
    AssertFailIfNil(context.mFileMediaInfo);
    return context.mFileMediaInfo;
}

// The types whose record holds only the extension choice and the custom extension.
template <typename Record, typename Choice>
void sShowExtensionOnly(const SFileSettingsWindowContext& context, UInt32 mode, const char* nib,
                        const char* extension, Choice Record::*choice)
{
    // The pointer to member lets one body serve records that name or type their choice field
    // differently. A record needs a constructor from the stored settings, mCustomExtension and
    // getData.
    CFileMediaInfo* info = sFileMediaInfo(context);
    if (info == nullptr)
        return;
    Record record(info->getFileSettings());
    if (mode == kShowSettingsWindowModal) {
        MediaFileSettingsWindow::SOptions options{QString::fromLatin1(nib), sRows({extension})};
        SWindowValues values;
        // There are two rows, the type's own extension and the custom one, so a stored 0 gives row
        // 0 and any other value the custom row.
        values.mRow = sRowOfChoice(SInt64(record.*choice), 2);
        values.mCustomExtension = toQString(record.mCustomExtension);
        if (sRunWindow(options, values)) {
            // Without a selected row the stored choice stays. The custom text is stored whichever
            // row is selected, so it is there again the next time.
            if (values.mRow >= 0 && values.mRow <= 1)
                record.*choice = Choice(values.mRow);
            record.mCustomExtension = toCString(values.mCustomExtension);
        }
    }
    // Reached in every mode and after Cancel too; the record then goes back as it was read.
    info->setFileSettings(record.getData());
}

// Serves both WAVE windows, which share one record and one numbering of choices: 0 to 3 for wav,
// wave, bwf and bwave, and 4 for custom. The Broadcast window has a row for each, so row and
// choice are equal; the plain window has three rows and has to translate in both directions.
void sShowWAVEFamily(const SFileSettingsWindowContext& context, UInt32 mode, bool broadcast)
{
    CFileMediaInfo* info = sFileMediaInfo(context);
    if (info == nullptr)
        return;
    SWAVEMediaFileSettings record(info->getFileSettings());
    if (mode == kShowSettingsWindowModal) {
        MediaFileSettingsWindow::SOptions options;
        options.mNibName = broadcast ? "BroadcastWAVEMediaFileUI" : "WAVEMediaFileUI";
        options.mRowTitles = broadcast ? sRows({"wav", "wave", "bwf", "bwave"}) : sRows({"wav", "wave"});
        options.mID3v2Version = true;
        options.mWAVELayout = true;
        // The WAVE window has no rows for the Broadcast WAVE extensions: it shows their choices as the
        // first row, and the custom row stands for choice 4.
        static constexpr SInt32 kWAVEChoices[] = {kWAVEFileExtensionWav, kWAVEFileExtensionWave,
                                                  kWAVEFileExtensionCustom};
        SWindowValues values;
        // With a stored choice of 2, the Broadcast window selects .bwf, while the plain one
        // selects row 0, .wav. A stored 4 gives row 4 in the first and row 2 in the second.
        if (broadcast)
            values.mRow = sRowOfChoice(record.mFileExtensionChoice, 5);
        else
            values.mRow = record.mFileExtensionChoice == 1 ? 1 : record.mFileExtensionChoice == 4 ? 2 : 0;
        values.mCustomExtension = toQString(record.mCustomExtension);
        values.mID3v2Version = record.mID3v2TagsVersion;
        // A kind that is neither of the two gives -1, which leaves the pop-up at its first item.
        values.mLargeFileIndex = record.mLargeFileKind == 'RF64'   ? 0
                                 : record.mLargeFileKind == 'WV64' ? 1
                                                                   : -1;
        values.mIncludeChannelMask = record.mIncludeChannelMask;
        if (sRunWindow(options, values)) {
            // The plain window's rows go through kWAVEChoices, so its custom row 2 is stored as
            // the custom choice and not as 2, which stands for bwf. A plain window opened on a bwf
            // choice stores wav after OK unless another row is chosen.
            if (broadcast && values.mRow >= 0 && values.mRow <= 4)
                record.mFileExtensionChoice = values.mRow;
            else if (!broadcast && values.mRow >= 0 && values.mRow <= 2)
                record.mFileExtensionChoice = kWAVEChoices[values.mRow];
            record.mCustomExtension = toCString(values.mCustomExtension);
            record.mID3v2TagsVersion = values.mID3v2Version;
            if (values.mLargeFileIndex == 0)
                record.mLargeFileKind = 'RF64';
            else if (values.mLargeFileIndex == 1)
                record.mLargeFileKind = 'WV64';
            record.mIncludeChannelMask = values.mIncludeChannelMask;
        }
    }
    info->setFileSettings(record.getData());
}

} // namespace

void showAIFFMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    CFileMediaInfo* info = sFileMediaInfo(context);
    if (info == nullptr)
        return;
    SAIFFMediaFileSettings record(info->getFileSettings());
    if (mode == kShowSettingsWindowModal) {
        MediaFileSettingsWindow::SOptions options{"AIFFMediaFileUI", sRows({"aif", "aiff"})};
        options.mID3v2Version = true;
        SWindowValues values;
        // Three rows, with the stored choice as the row number: 0 for .aif, 1 for .aiff and 2 for
        // custom. A choice out of range also shows as custom.
        values.mRow = sRowOfChoice(record.mFileExtensionChoice, 3);
        values.mCustomExtension = toQString(record.mCustomExtension);
        values.mID3v2Version = record.mID3v2TagsVersion;
        if (sRunWindow(options, values)) {
            if (values.mRow >= 0 && values.mRow <= 2)
                record.mFileExtensionChoice = values.mRow;
            record.mCustomExtension = toCString(values.mCustomExtension);
            record.mID3v2TagsVersion = values.mID3v2Version;
        }
    }
    info->setFileSettings(record.getData());
}

void showMP3MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    CFileMediaInfo* info = sFileMediaInfo(context);
    if (info == nullptr)
        return;
    SMP3MediaFileSettings record(info->getFileSettings());
    if (mode == kShowSettingsWindowModal) {
        MediaFileSettingsWindow::SOptions options{"MP3MediaFileUI", sRows({"mp3"})};
        options.mID3v2Version = true;
        // Adds the check boxes for the two tag kinds; the version pop-up is then enabled only
        // while the ID3v2 one is checked.
        options.mID3Tags = true;
        SWindowValues values;
        values.mRow = sRowOfChoice(record.mExtensionChoice, 2);
        values.mCustomExtension = toQString(record.mCustomExtension);
        values.mID3v2Version = int(record.mID3v2Version);
        values.mWriteID3v1 = record.mWriteID3v1;
        values.mWriteID3v2 = record.mWriteID3v2;
        if (sRunWindow(options, values)) {
            if (values.mRow >= 0 && values.mRow <= 1)
                record.mExtensionChoice = UInt32(values.mRow);
            record.mCustomExtension = toCString(values.mCustomExtension);
            // The version is stored even if ID3v2 is switched off, since a disabled pop-up keeps
            // its item.
            record.mID3v2Version = UInt32(values.mID3v2Version);
            record.mWriteID3v1 = values.mWriteID3v1;
            record.mWriteID3v2 = values.mWriteID3v2;
        }
    }
    info->setFileSettings(record.getData());
}

void showAUMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sShowExtensionOnly(context, mode, "AUMediaFileUI", "au", &SAUMediaFileSettings::mExtensionChoice);
}

void showFLACMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    // Row 0 or 1 is converted to this field's own type, so the custom row is stored as 1, or as
    // true in a bool.
    sShowExtensionOnly(context, mode, "FLACMediaFileUI", "flac",
                       &SFLACMediaFileSettings::mUseCustomExtension);
}

void showMP4MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sShowExtensionOnly(context, mode, "MP4MediaFileUI", "m4a", &SMP4MediaFileSettings::mExtensionChoice);
}

void showOggMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sShowExtensionOnly(context, mode, "OggMediaFileUI", "ogg", &SOggMediaFileSettings::mUseCustomExtension);
}

void showSD2MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sShowExtensionOnly(context, mode, "SD2MediaFileUI", "sd2", &SSD2MediaFileSettings::mExtensionChoice);
}

void showWAVEMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    // The flag picks the rows and how they are translated; the record type is the same as for
    // Broadcast WAVE.
    sShowWAVEFamily(context, mode, false);
}

void showBroadcastWAVEMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode)
{
    sShowWAVEFamily(context, mode, true);
}

void installFileSettingsWindowHooks()
{
    // Starts from the hooks already installed and replaces just the ones for file settings, so
    // that entries set elsewhere in the same structure survive setHooks.
    SSettingsWindowHooks hooks = CSettingsWindowHooks::getHooks();
    hooks.mShowAIFFSettings = showAIFFMediaFileSettings;
    hooks.mShowAUSettings = showAUMediaFileSettings;
    hooks.mShowBroadcastWAVESettings = showBroadcastWAVEMediaFileSettings;
    hooks.mShowFLACFileSettings = showFLACMediaFileSettings;
    hooks.mShowMP3Settings = showMP3MediaFileSettings;
    hooks.mShowMPEG4Settings = showMP4MediaFileSettings;
    hooks.mShowOggSettings = showOggMediaFileSettings;
    hooks.mShowSD2Settings = showSD2MediaFileSettings;
    hooks.mShowWAVESettings = showWAVEMediaFileSettings;
    CSettingsWindowHooks::setHooks(hooks);
}
