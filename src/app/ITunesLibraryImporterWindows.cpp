/*
 * Builds the windows of the iTunes library import and keeps their contents current. User actions
 * travel outward: each button click, and closing a visible window, becomes a call on the owning
 * interface object, which the windows hold as a plain pointer and which must outlive their use of
 * it. Progress travels inward: the phase windows for tracks, playlists and assets unpack an
 * event's parameters into labels and the progress bar. The phase windows share one base, which
 * lays out message, grid, bar and buttons before a derived constructor fills the grid.
 */
#include "app/ITunesLibraryImporterWindows.h"

#include "app/ITunesLibraryImporterUI.h"
#include "app/ImportedAssetFields.h"
#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CMacOSApplication.h"
#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/itunes/CITunesLibraryImporter.h"
#include "panels/PanelTexts.h"
#include "views/CStringsTable.h"
#include "views/HYPathControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("ITunesLibraryImporterUI");

// Auto-default is turned off so that a button does not become the dialog's default merely by
// taking focus; Return stays with the button that is explicitly made default.
QPushButton* sButton(QWidget* window, const char* titleKey, const char* name)
{
    QPushButton* button = new QPushButton(CStringsTable::getString(kTable, titleKey), window);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A missing parameter and a null object both give an empty string, so a label is cleared instead
// of keeping the text of the previous event.
QString sTextParameter(const CEvent& event, OSType key)
{
    if (!event.hasParameter(key))
        return QString();
    auto* text = static_cast<const CString*>(event.getObjectParameter(key));
    return (text != nullptr) ? toQString(*text) : QString();
}

int sCountParameter(const CEvent& event, OSType key)
{
    if (!event.hasParameter(key))
        return 0;
    // The unsigned 32-bit count is clamped before the cast because the progress bar takes an int:
    // 3000000000 becomes 2147483647, where a bare cast would turn it negative.
    return int(std::min<UInt64>(event.getParameter(key, kEventParameterTypeUInt32, 4), UInt64(INT32_MAX)));
}

} // namespace

// MARK: Choose window

ChooseITunesDatabaseWindow::ChooseITunesDatabaseWindow(ITunesLibraryImporterUI* owner) : mOwner(owner)
{
    setObjectName("ChooseITunesDatabaseWindow");
    setWindowTitle(CStringsTable::getString(kTable, "chooseWindowTitle"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    mMessage1TextField = new QLabel(CStringsTable::getString(kTable, "chooseMessage1Text"), this);
    mMessage1TextField->setObjectName("mMessage1TextField");
    mMessage1TextField->setWordWrap(true);
    // Plain text keeps the label from detecting markup, so a "<" in the message, as in its
    // placeholder, is shown literally.
    mMessage1TextField->setTextFormat(Qt::PlainText);
    layout->addWidget(mMessage1TextField);
    mPathControl = new HYPathControl(this);
    mPathControl->setObjectName("mPathControl");
    // Another file is chosen with "Choose Other…": the control's own chooser picks folders.
    mPathControl->chooseButton()->hide();
    layout->addWidget(mPathControl);
    QHBoxLayout* buttons = new QHBoxLayout();
    mSelectOtherButton = sButton(this, "selectOtherButtonTitle", "mSelectOtherButton");
    mCancelButton = sButton(this, "cancelButtonTitle", "mCancelButton");
    mUseFoundButton = sButton(this, "useFoundButtonTitle", "mUseFoundButton");
    mUseFoundButton->setDefault(true);
    buttons->addWidget(mSelectOtherButton);
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mUseFoundButton);
    layout->addLayout(buttons);
    // The Tab key goes from the default button to the other choice and then to Cancel, which
    // differs from their left-to-right order on screen.
    setTabOrder(mUseFoundButton, mSelectOtherButton);
    setTabOrder(mSelectOtherButton, mCancelButton);
    connect(mUseFoundButton, &QPushButton::clicked, this, [this] { mOwner->chooseDatabaseUseFound(); });
    connect(mSelectOtherButton, &QPushButton::clicked, this, [this] { mOwner->chooseDatabaseSelectOther(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { mOwner->chooseDatabaseCancel(); });
    // The presenter sizes the window to its content when it shows it: the message wraps at this width.
    setMinimumWidth(520);
}

// The placeholder is replaced in the label's own text, so after the first call none is left; a
// later call changes only the path shown.
void ChooseITunesDatabaseWindow::setProposedFile(const CFileX& file)
{
    QString message = mMessage1TextField->text();
    message.replace(QStringLiteral("<APPNAME>"), toQString(CMacOSApplication::getDisplayName()));
    mMessage1TextField->setText(message);
    mPathControl->setURL(QUrl::fromLocalFile(toQString(file.getURL().getFilesystemPath())));
}

// The base class's handling is not invoked: the owner decides what becomes of the window. The
// visibility test keeps a close request on a hidden window from cancelling anything.
void ChooseITunesDatabaseWindow::reject()
{
    if (isVisible())
        mOwner->chooseDatabaseCancel();
}

// MARK: Status windows

ITunesLibraryImporterStatusWindow::ITunesLibraryImporterStatusWindow(ITunesLibraryImporterUI* owner,
                                                                     const char* name, const char* titleKey,
                                                                     const char* messageKey)
    : mOwner(owner)
{
    setObjectName(name);
    setWindowTitle(CStringsTable::getString(kTable, titleKey));
    QVBoxLayout* layout = new QVBoxLayout(this);
    mMessageTextField = new QLabel(CStringsTable::getString(kTable, messageKey), this);
    mMessageTextField->setObjectName("mMessageTextField");
    layout->addWidget(mMessageTextField);
    // The grid takes its place above the bar while still empty, so rows added later by a derived
    // constructor appear between message and bar.
    mContentGrid = new QGridLayout();
    layout->addLayout(mContentGrid);
    mProgressIndicator = new QProgressBar(this);
    mProgressIndicator->setObjectName("mProgressIndicator");
    mProgressIndicator->setTextVisible(false);
    mProgressIndicator->setMinimumWidth(420);
    layout->addWidget(mProgressIndicator);
    SImportButtons buttons = addImportButtons(
        this, layout, kTable, [this] { mOwner->importerPause(); }, [this] { mOwner->importerResume(); },
        [this] { mOwner->importerStop(); });
    mPauseButton = buttons.mPause;
    mResumeButton = buttons.mResume;
    mStopButton = buttons.mStop;
}

ITunesLibraryImporterStatusWindow::~ITunesLibraryImporterStatusWindow() = default;

void ITunesLibraryImporterStatusWindow::startProgressAnimation()
{
    // With minimum and maximum both 0, Qt shows a busy indicator instead of a fraction.
    mProgressIndicator->setRange(0, 0);
}

void ITunesLibraryImporterStatusWindow::reject()
{
    if (isVisible())
        mOwner->importerStop();
}

ReadingITunesLibraryTracksWindow::ReadingITunesLibraryTracksWindow(ITunesLibraryImporterUI* owner)
    : ITunesLibraryImporterStatusWindow(owner, "ReadingITunesLibraryTracksWindow", "readingTracksTitle",
                                        "readingTracksMessage")
{
    mTrackNameTextField =
        addImportFieldRow(this, contentGrid(), kTable, "trackNameTitle", "mTrackNameTextField");
}

void ReadingITunesLibraryTracksWindow::updateUIFromEvent(const CEvent& event)
{
    mTrackNameTextField->setText(sTextParameter(event, kITunesImportTrackNameParameter));
    // The maximum goes first because QProgressBar ignores a value outside its range: on a new bar
    // of 0 to 100, 150 of 400 would be dropped if the value were set before the maximum. A missing
    // count gives 0, which turns the bar into a busy indicator.
    mProgressIndicator->setMaximum(sCountParameter(event, kITunesImportTrackCountParameter));
    mProgressIndicator->setValue(sCountParameter(event, kITunesImportTracksDoneParameter));
}

ReadingITunesLibraryPlaylistsWindow::ReadingITunesLibraryPlaylistsWindow(ITunesLibraryImporterUI* owner)
    : ITunesLibraryImporterStatusWindow(owner, "ReadingITunesLibraryPlaylistsWindow", "readingPlaylistsTitle",
                                        "readingPlaylistsMessage")
{
    mPlaylistNameTextField =
        addImportFieldRow(this, contentGrid(), kTable, "playlistNameTitle", "mPlaylistNameTextField");
}

void ReadingITunesLibraryPlaylistsWindow::updateUIFromEvent(const CEvent& event)
{
    mPlaylistNameTextField->setText(sTextParameter(event, kITunesImportPlaylistNameParameter));
    // The order matters here too: the range must already admit the new value.
    mProgressIndicator->setMaximum(sCountParameter(event, kITunesImportPlaylistCountParameter));
    mProgressIndicator->setValue(sCountParameter(event, kITunesImportPlaylistsDoneParameter));
}

ImportingAssetsIntoDatabaseWindow::ImportingAssetsIntoDatabaseWindow(ITunesLibraryImporterUI* owner)
    : ITunesLibraryImporterStatusWindow(owner, "ImportingAssetsIntoDatabaseWindow", "importingAssetsTitle",
                                        "importingAssetsMessage")
{
    mFields =
        std::make_unique<ImportedAssetFields>(this, contentGrid(), SImportedAssetFieldTitles{kTable, false});
    // The preference is read once, at construction; changing it later does not affect a window
    // that already exists.
    mFields->setSpotlightCommentsHidden(CPreferences::getSInt32(kImporterImportFinderCommentFlagPref) == 0);
    // Puts the rows into their empty state until the first progress event arrives.
    mFields->updateFromAsset(nullptr, QString(), 0);
    // How many files the import holds is not known ahead.
    startProgressAnimation();
}

// Defined here because the header only forward-declares ImportedAssetFields, and the unique_ptr
// needs the complete type to delete it.
ImportingAssetsIntoDatabaseWindow::~ImportingAssetsIntoDatabaseWindow() = default;

void ImportingAssetsIntoDatabaseWindow::updateUIFromEvent(const CEvent& event)
{
    mFields->updateFromEvent(event);
}
