// The settings windows of the writable file types: a small modal window per type in which a person picks
// the file-name extension (a standard one or a custom one) and, for some types, tag and layout options.
// Each type's procedure reads the type's settings record from the file media info (empty or unreadable:
// the defaults), shows the window when asked (kShowSettingsWindowModal) and stores the record back in its
// newest version in every mode, after Cancel too, so that an old record always ends up current.
//
// The panels install the procedures into the engine's settings-window table at launch
// (installFileSettingsWindowHooks); AMR-NB and movie files are only read, so their entries stay empty.
#pragma once

#include "media/settings/SettingsWindowHooks.h"
#include "views/HYWindow.h"

#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One column of radio buttons, one per standard extension and the last for the custom extension.
class FileExtensionMatrix : public QWidget
{
    Q_OBJECT
public:
    FileExtensionMatrix(const QStringList& rowTitles, QWidget* parent);

    int numberOfRows() const;
    // -1 when none is selected.
    int selectedRow() const;
    void selectCellAtRow(int row);
    QRadioButton* cellAtRow(int row) const;

signals:
    // A person chose a row.
    void selectionChanged();

private:
    QButtonGroup* mGroup;
};

// The window of the family. Which of the optional controls it has depends on the type; absent ones are
// null.
class MediaFileSettingsWindow : public HYWindow
{
public:
    struct SOptions
    {
        QString mNibName;
        QStringList mRowTitles; // the standard extensions, then the custom row
        bool mID3v2Version = false;
        bool mID3Tags = false;    // MP3's ID3v1.1 and ID3v2 boxes
        bool mWAVELayout = false; // channel mask, large-file kind and its note
    };

    explicit MediaFileSettingsWindow(const SOptions& options);

    FileExtensionMatrix* mFileExtensionMatrix = nullptr;
    QLineEdit* mFileExtensionTextField = nullptr;
    QComboBox* mID3v2TagsVersionPopUpButton = nullptr;
    QCheckBox* mExportID3TagsV11CheckBox = nullptr;
    QCheckBox* mExportID3TagsV2CheckBox = nullptr;
    QComboBox* mLargeFileTypePopUpButton = nullptr;
    QLabel* mLargeFileWAVE64MessageTextField = nullptr;
    QCheckBox* mIncludeChannelMaskCheckBox = nullptr;
    // Under the check box: what it leaves alone.
    QLabel* mChannelMaskNoteTextField = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;

    // Before the window shows, the custom field takes the focus only while the custom row is selected;
    // once shown, focusing the field selects the custom row.
    bool makeFirstResponder(QWidget* responder);
    void fileExtensionSelectionChanged();
    void largeFileTypeChanged();
    void exportID3TagsV2Changed();
    void updateUI();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mWAVELayout;
};

// The procedures of the nine writable types.
void showAIFFMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showAUMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showBroadcastWAVEMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showFLACMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showMP3MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showMP4MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showOggMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showSD2MediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);
void showWAVEMediaFileSettings(const SFileSettingsWindowContext& context, UInt32 mode);

// Puts the nine procedures into the engine's table, keeping its codec entries.
void installFileSettingsWindowHooks();
