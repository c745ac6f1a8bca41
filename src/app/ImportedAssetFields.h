// The block of fields that the import windows share: what the importer is looking at (its file names,
// type, duration, the format of its first audio and video track, its library, the disc, track and index
// decoded from its name and its file comment) and how many files it has handled. A window lays the
// block out once; every progress event of the importer then only changes texts, so that an import of
// tens of thousands of files stays bound by the importer and not by its window.
#pragma once

#include "toolbox/Types.h"

#include <QString>

#include <functional>

class CEvent;
class CMediaAsset;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

// A row of the grid: the title from the table's key, right-aligned, and the value field of that name. A
// long value is cut at the window's edge: the window never grows with the files it shows.
QLabel* addImportFieldRow(QWidget* window, QGridLayout* grid, const QString& table, const char* titleKey,
                          const char* name, QLabel** titleOut = nullptr);

// The Pause, Resume (hidden) and Stop buttons at the end of the layout, titled from the table's keys
// "pauseButtonTitle", "resumeButtonTitle" and "stopButtonTitle"; none is the default, so that Return never
// pauses or stops an import by chance.
struct SImportButtons
{
    QPushButton* mPause;
    QPushButton* mResume;
    QPushButton* mStop;
};
SImportButtons addImportButtons(QWidget* window, QBoxLayout* layout, const QString& table,
                                std::function<void()> pause, std::function<void()> resume,
                                std::function<void()> stop);

// The importer's library event ('Imp2' added, 'Imp3' updated, 'Imp4' about to be removed) broadcast as the
// database's ('LiAD', 'LiUp', 'LiRm') with the library as 'MALi', from the sender.
void broadcastImporterLibraryEvent(const CEvent& event, const void* sender);

struct SImportedAssetFieldTitles
{
    QString mTable; // the strings table of the window
    bool mWithDiscTrackIndex = true;
};

class ImportedAssetFields
{
public:
    // Adds the title and value rows to the grid of the window, from row 0, with the titles of the table's
    // keys "fileFilenameTitle" … "totalAssetsProcessedTitle". The value fields are named as the window's
    // outlets (mFileFilenameTextField …).
    ImportedAssetFields(QWidget* window, QGridLayout* grid, const SImportedAssetFieldTitles& titles);

    // From the importer's progress event: with an asset ('Imp4') its values, else the text 'Imp2' as
    // the file name and every other value empty; the count is 'Imp6' in decimal.
    void updateFromEvent(const CEvent& event);
    void updateFromAsset(const CMediaAsset* asset, const QString& text, quint32 count);

    // Hides the rows of the disc, track and index or of the file comment (title and value).
    void setDiscTrackIndexHidden(bool hidden);
    void setSpotlightCommentsHidden(bool hidden);

    QLabel* mFileFilenameTextField = nullptr;
    QLabel* mFileFileTypeTextField = nullptr;
    QLabel* mFileDurationTextField = nullptr;
    QLabel* mAudioCodecTypeTextField = nullptr;
    QLabel* mAudioBitDepthTextField = nullptr;
    QLabel* mAudioSampleRateTextField = nullptr;
    QLabel* mAudioChannelsTextField = nullptr;
    QLabel* mVideoCodecTypeTextField = nullptr;
    QLabel* mVideoFrameSizeTextField = nullptr;
    QLabel* mVideoFramerateTextField = nullptr;
    QLabel* mDatabaseLibraryTextField = nullptr;
    QLabel* mDatabaseDiscTrackIndexTitleTextField = nullptr;
    QLabel* mDatabaseDiscTrackIndexTextField = nullptr;
    QLabel* mDatabaseSpotlightCommentsTitleTextField = nullptr;
    QLabel* mDatabaseSpotlightCommentsTextField = nullptr;
    QLabel* mTotalAssetsProcessedTextField = nullptr;
};
