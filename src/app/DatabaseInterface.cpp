/*
 * Puts the database's questions to the user and hands the answers back as plain values. The
 * functions build a file dialog, show an alert or forward to another window or controller, and
 * getHooks() gathers them, with entry points of other interface classes, into one table.
 * installHooks() passes that table to CDatabaseUI, so the library can ask without knowing the
 * dialogs. Alerts answer with a button index, which the functions turn into a bool or an action.
 * The file panels share sRunPanel(), which runs the dialog and deletes it.
 */
#include "app/DatabaseInterface.h"

#include "app/DatabaseUIController.h"
#include "app/ITunesLibraryImporterUI.h"
#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "app/LibraryNameForImportWindowController.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "library/CDatabase.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "panels/PanelTexts.h"
#include "panels/SmartSetSettingsWindowController.h"
#include "toolbox/ResultCodes.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QGridLayout>
#include <QLabel>

namespace {

const QString kTable = QStringLiteral("DatabaseUI");

QString sText(const QString& key)
{
    return CStringsTable::getString(kTable, key);
}

// Passing a place for the suppression state is what makes fromStem() prepare the suppression keys
// too. The result is a button index; which index means yes depends on the stem, so each caller
// does its own comparison.
UInt32 sAlert(UInt32 style, const QString& stem, const AlertReplacements& replacements, bool* suppression)
{
    return HYAlert::showAppModal(style, SAlertKeys::fromStem(kTable, stem, suppression != nullptr),
                                 replacements, suppression);
}

// A question of the database: what the user chooses, with nothing gone wrong.
UInt32 sAsk(const QString& stem, const AlertReplacements& replacements = {}, bool* suppression = nullptr)
{
    return sAlert(HYAlert::kStyleWarning, stem, replacements, suppression);
}

// What went wrong, also when the user is then asked what to do about it.
UInt32 sReportFailure(const QString& stem, const AlertReplacements& replacements)
{
    return sAlert(HYAlert::kStyleCritical, stem, replacements, nullptr);
}

// Qt's own dialog has no message line: it goes below the dialog's controls.
void sAddMessage(QFileDialog* panel, const QString& message)
{
    // A dialog without a grid layout gets no message, and the panel still runs.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        auto* label = new QLabel(message, panel);
        label->setObjectName("message");
        label->setWordWrap(true);
        // rowCount() is the first free row: with rows 0 to 3 in use it is 4. The column span of -1
        // stretches the label to the right edge of the grid.
        grid->addWidget(label, grid->rowCount(), 0, 1, -1);
    }
}

// Runs the panel and answers the path chosen, empty when cancelled.
QString sRunPanel(QFileDialog* panel, const QString& message, const QString& prompt)
{
    // Takes over the panel and deletes it below, so a caller must finish setting it up before the
    // call and must not touch it afterwards.
    panel->setLabelText(QFileDialog::Accept, prompt);
    sAddMessage(panel, message);
    int result = CPresenter::runModal(panel);
    panel->hide();
    // Read before the delete, while the dialog still exists. The list can name a file even after a
    // cancel, for instance a preselected one, so the result code is checked as well.
    QStringList chosen = panel->selectedFiles();
    delete panel;
    if ((result != QDialog::Accepted) || chosen.isEmpty())
        return {};
    return chosen.first();
}

// Supplies the dot itself, so the extension must come without one: "abc" would give "*.abc".
QString sDatabaseFilter()
{
    return QStringLiteral("*.") + toQString(CDatabase::getFileExtension());
}

} // namespace

namespace DatabaseInterface {

// Writes file only when a path was chosen; after a cancel it keeps its old value and the answer is
// false.
bool getImportDatabaseFile(CFileX& file)
{
    QFileDialog* panel = CPresenter::makeFileDialog(nullptr, sText("importDatabaseTitle"),
                                                    QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    panel->setObjectName("importDatabasePanel");
    panel->setNameFilter(sDatabaseFilter());
    QString path = sRunPanel(panel, sText("importDatabaseMessage"), sText("importDatabasePrompt"));
    if (path.isEmpty())
        return false;
    // The flag is false for a file path; the folder chooser below passes true.
    file = CFileX(CURLX(toCString(path), false, CURLX::kPathStylePOSIX));
    return true;
}

// Button 0 adds and button 1 replaces. Any other result counts as a cancel, so existing data is
// replaced only on that one explicit answer.
UInt32 askImportDatabaseAction()
{
    switch (sAsk("importDatabaseAction")) {
    case 0:
        return kImportDatabaseActionAdd;
    case 1:
        return kImportDatabaseActionReplace;
    default:
        return kImportDatabaseActionCancel;
    }
}

bool getExportDatabaseFile(CFileX& file)
{
    QFileDialog* panel = CPresenter::makeFileDialog(nullptr, sText("exportDatabaseTitle"),
                                                    QFileDialog::AnyFile, QFileDialog::AcceptSave);
    panel->setObjectName("exportDatabasePanel");
    panel->setNameFilter(sDatabaseFilter());
    // Qt appends this suffix to a typed name that has none: with the extension "abc", "backup"
    // becomes "backup.abc".
    panel->setDefaultSuffix(toQString(CDatabase::getFileExtension()));
    panel->selectFile(sText("exportDatabaseInitialFilename"));
    QString path = sRunPanel(panel, sText("exportDatabaseMessage"), sText("exportDatabasePrompt"));
    if (path.isEmpty())
        return false;
    file = CFileX(CURLX(toCString(path), false, CURLX::kPathStylePOSIX));
    return true;
}

// The shared controller is made here if it does not exist yet, and it holds the import after this
// call has returned.
void startMetadataImporter()
{
    DatabaseUIController::sharedDatabaseUIController()->startMetadataImporterController();
}

UInt32 askLibraryNameForImport(CString& name, bool mergeAllowed)
{
    return LibraryNameForImportWindowController::runModalAndReturnUserChoiceWithLibraryName(name,
                                                                                            mergeAllowed);
}

bool getReconnectMediaAssetLibraryFolder(CMediaAssetLibrary* library, CFolderX& folder)
{
    // A null library is accepted: the title is then formatted with an empty name.
    QString libraryName = (library != nullptr) ? toQString(library->getDisplayName(false, false)) : QString();
    QFileDialog* panel =
        CPresenter::makeFileDialog(nullptr, sText("reconnectMediaAssetLibraryTitleFormat").arg(libraryName),
                                   QFileDialog::Directory, QFileDialog::AcceptOpen);
    panel->setObjectName("reconnectMediaAssetLibraryPanel");
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    QString path = sRunPanel(panel, sText("reconnectMediaAssetLibraryMessage"),
                             sText("reconnectMediaAssetLibraryPrompt"));
    if (path.isEmpty())
        return false;
    folder = CFolderX(CURLX(toCString(path), true, CURLX::kPathStylePOSIX));
    return true;
}

// Only informs, so the button index is dropped. A null library leaves the name in the text empty.
void reportReconnectFolderWithoutLibraryFiles(CMediaAssetLibrary* library, const CFolderX& folder)
{
    QString libraryName = (library != nullptr) ? toQString(library->getDisplayName(false, false)) : QString();
    (void)HYAlert::showAppModal(HYAlert::kStyleWarning,
                                SAlertKeys::fromStem(kTable, "reconnectFolderWithoutLibraryFiles"),
                                {{"<FOLDER>", toQString(folder.getPath())}, {"<LIBRARYNAME>", libraryName}});
}

bool confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    // The first element is read only when the count is exactly 1. An empty array takes the plural
    // text and is never indexed.
    if (libraries.getCount() == 1)
        // The placeholder is spelt so in the texts of every language.
        return sAsk("removeMediaAssetLibrary",
                    {{"<MEDIASSETLIBRARYNAME>", toQString(libraries[0]->getDisplayName(false, false))}}) == 0;
    return sAsk("removeMediaAssetLibraries") == 0;
}

// The answer and the suppression are separate results: suppress is handed to the alert whichever
// button ends it, so a caller has to look at the return value before acting on the removal.
bool confirmRemoveMediaAssets(const CMediaAssetArray& assets, bool& suppress)
{
    // Cleared first, so that a true left over from an earlier question cannot carry into this one.
    suppress = false;
    return sAsk(assets.getCount() == 1 ? "removeMediaAsset" : "removeMediaAssets", {}, &suppress) == 0;
}

bool confirmMoveMediaAssetFilesToTrash(const CMediaAssetArray& assets, bool& moveToTrash)
{
    UInt32 answer = sAsk(assets.getCount() == 1 ? "removeMediaAssetMoveFilesToTrash"
                                                : "removeMediaAssetsMoveFilesToTrash");
    // Three outcomes come from one index: 0 goes on and leaves the files, 1 goes on and moves them
    // to the trash, and 2 or more cancels, with moveToTrash false and the answer false.
    moveToTrash = (answer == 1);
    return answer <= 1;
}

bool confirmRemoveMediaAssetFilesNow(UInt32)
{
    // Here button 1 confirms, unlike the other removal questions, where it is button 0. The
    // comparison has to stay in step with the button order in this stem's texts.
    return sReportFailure("removeMediaAssetRemoveFilesNow", {}) == 1;
}

bool getNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent)
{
    // Name and parent are overwritten even when the user cancels, so they count only when the
    // answer is true.
    return DatabaseUIController::sharedDatabaseUIController()->databaseNewMediaAssetSetGetName(name, parent);
}

bool confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    if (sets.getCount() == 1)
        return sAsk("removeMediaAssetSet", {{"<MEDIAASSETSETNAME>", toQString(sets[0]->getName())}}) == 0;
    return sAsk("removeMediaAssetSets") == 0;
}

bool confirmReplaceUnreadableDatabase(const CFileX& file)
{
    // Shown in the critical style because a failure led to the question; button 0 agrees to the
    // replacement.
    return sReportFailure("replaceUnreadableDatabase", {{"<FILENAME>", toQString(file.getName())}}) == 0;
}

void reportDatabaseFolderNotMade(const CString& folder, ResultCode error)
{
    (void)sReportFailure("databaseFolderNotMade", {{"<FOLDER>", toQString(folder)},
                                                   {"<REASON>", toQString(getErrorDescription(error))}});
}

void reportDatabaseFileNotWritten(const CString& file, ResultCode error)
{
    // Must come before the alert: the writing panel runs modally, and the alert would otherwise
    // open while that panel is still up. Nothing happens here when no shared controller exists.
    DatabaseUIController::endWritingProgress();
    (void)sReportFailure("databaseFileNotWritten",
                         {{"<FILE>", toQString(file)}, {"<REASON>", toQString(getErrorDescription(error))}});
}

SDatabaseInterfaceHooks getHooks()
{
    // Each function reaches the database only through its assignment here; one added to this
    // namespace without an entry is not called by way of the table.
    SDatabaseInterfaceHooks hooks;
    hooks.mGetImportDatabaseFile = getImportDatabaseFile;
    hooks.mAskImportDatabaseAction = askImportDatabaseAction;
    hooks.mGetExportDatabaseFile = getExportDatabaseFile;
    hooks.mStartMetadataImporter = startMetadataImporter;
    // The iTunes and folder imports, like the smart-set editor further down, are entered directly
    // in their own classes, with no wrapper in this namespace.
    hooks.mStartITunesLibraryImport = ITunesLibraryImporterUI::beginImport;
    hooks.mCancelFoldersFilesImport = ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset;
    hooks.mAddFoldersFilesImportLibrary = ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary;
    hooks.mStartFoldersFilesImport = ImportUpdateFoldersFilesToDatabaseUI::start;
    hooks.mAskLibraryNameForImport = askLibraryNameForImport;
    hooks.mGetReconnectMediaAssetLibraryFolder = getReconnectMediaAssetLibraryFolder;
    hooks.mReportReconnectFolderWithoutLibraryFiles = reportReconnectFolderWithoutLibraryFiles;
    hooks.mConfirmRemoveMediaAssetLibraries = confirmRemoveMediaAssetLibraries;
    hooks.mConfirmRemoveMediaAssets = confirmRemoveMediaAssets;
    hooks.mConfirmMoveMediaAssetFilesToTrash = confirmMoveMediaAssetFilesToTrash;
    hooks.mConfirmRemoveMediaAssetFilesNow = confirmRemoveMediaAssetFilesNow;
    hooks.mGetNewMediaAssetSetName = getNewMediaAssetSetName;
    hooks.mEditSmartMediaAssetSet =
        SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified;
    hooks.mConfirmRemoveMediaAssetSets = confirmRemoveMediaAssetSets;
    hooks.mConfirmReplaceUnreadableDatabase = confirmReplaceUnreadableDatabase;
    hooks.mReportDatabaseFolderNotMade = reportDatabaseFolderNotMade;
    hooks.mReportDatabaseFileNotWritten = reportDatabaseFileNotWritten;
    return hooks;
}

void installHooks()
{
    CDatabaseUI::setInterfaceHooks(getHooks());
}

} // namespace DatabaseInterface
