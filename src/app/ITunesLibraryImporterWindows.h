// The windows of the iTunes library import: the window that proposes the library file found in the user's
// music folder, and the status windows of its phases (reading the file, looking at its tracks, handling
// its playlists, importing the tracks' files). Each status window has a progress bar and Pause, Resume
// and Stop buttons (exactly one of Pause and Resume shows); Escape stops, as Stop does. The buttons act on
// the import's interface object.
#pragma once

#include "views/HYWindow.h"

#include <memory>

class CEvent;
class CFileX;
class HYPathControl;
class ImportedAssetFields;
class ITunesLibraryImporterUI;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

class ChooseITunesDatabaseWindow : public HYWindow
{
public:
    explicit ChooseITunesDatabaseWindow(ITunesLibraryImporterUI* owner);

    // The message names the application in place of "<APPNAME>"; the path control shows the file.
    void setProposedFile(const CFileX& file);

    QLabel* mMessage1TextField;
    HYPathControl* mPathControl;
    QPushButton* mUseFoundButton;
    QPushButton* mSelectOtherButton;
    QPushButton* mCancelButton;

protected:
    // Escape and the close button cancel the import.
    void reject() override;

private:
    ITunesLibraryImporterUI* mOwner;
};

class ITunesLibraryImporterStatusWindow : public HYWindow
{
public:
    // The status while the library file is read: its title and message from the table's keys.
    ITunesLibraryImporterStatusWindow(ITunesLibraryImporterUI* owner,
                                      const char* name = "ITunesLibraryImporterStatusWindow",
                                      const char* titleKey = "readingLibraryTitle",
                                      const char* messageKey = "readingLibraryMessage");
    ~ITunesLibraryImporterStatusWindow() override;

    // The progress bar runs without a known end.
    void startProgressAnimation();

    QLabel* mMessageTextField;
    QProgressBar* mProgressIndicator;
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
    QPushButton* mStopButton;

protected:
    // The rows a phase adds between the message and the progress bar.
    QGridLayout* contentGrid() const { return mContentGrid; }
    // Escape and the close button stop the import.
    void reject() override;

private:
    ITunesLibraryImporterUI* mOwner;
    QGridLayout* mContentGrid;
};

class ReadingITunesLibraryTracksWindow : public ITunesLibraryImporterStatusWindow
{
public:
    explicit ReadingITunesLibraryTracksWindow(ITunesLibraryImporterUI* owner);
    // The track's name ('iTu1'); the bar at 'iTu2' of 'iTu3'.
    void updateUIFromEvent(const CEvent& event);

    QLabel* mTrackNameTextField;
};

class ReadingITunesLibraryPlaylistsWindow : public ITunesLibraryImporterStatusWindow
{
public:
    explicit ReadingITunesLibraryPlaylistsWindow(ITunesLibraryImporterUI* owner);
    // The playlist's name ('iTu4'); the bar at 'iTu5' of 'iTu6'.
    void updateUIFromEvent(const CEvent& event);

    QLabel* mPlaylistNameTextField;
};

class ImportingAssetsIntoDatabaseWindow : public ITunesLibraryImporterStatusWindow
{
public:
    // The file comment's row is hidden when "importerImportFinderCommentFlag" is 0.
    explicit ImportingAssetsIntoDatabaseWindow(ITunesLibraryImporterUI* owner);
    ~ImportingAssetsIntoDatabaseWindow() override;

    // The importer's progress event: the asset it made, or its text, and the count.
    void updateUIFromEvent(const CEvent& event);

    ImportedAssetFields& fields() const { return *mFields; }

private:
    std::unique_ptr<ImportedAssetFields> mFields;
};
