/*
 * Leads a metadata import from setup to the report to its delegate. A begin method builds a new
 * job in beginImporter and shows a setup window; the step windows then call back, and each
 * callback ends the current window before the next window, panel or alert comes up. Once started,
 * the job reports through the event bridge to handleEvent, whose last counts decide in
 * importerFinished which closing alert is shown, if any. Completion, cancelling and stopping all
 * meet in finish. mParentWindow chooses between sheets and modal sessions throughout, so it must
 * be set before the first showStepWindow.
 */
#include "app/MetadataImporterController.h"

#include "app/MetadataImporterIdentifyFieldsWindow.h"
#include "app/MetadataImporterStepWindows.h"
#include "framework/CURLX.h"
#include "jobs/metadataimport/CMetadataImporter.h"
#include "jobs/metadataimport/DelimitedText.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QFileDialog>
#include <QTimer>

namespace {

// MetadataImporterIdentifyFieldsWindow reads the preference under this same key, so the two
// definitions must stay equal or saved choices are no longer restored.
constexpr SPref kColumnSelectionsPref = {"importMetadataIdentifyFieldsColumnSelections"};

QString sText(const char* key)
{
    return CStringsTable::getString(kMetadataImporterUITable, key);
}

// Qt's file dialogs return paths with forward slashes on every platform, which is why the POSIX
// path style fits here.
CFileX sFileAt(const QString& path)
{
    return CFileX(CURLX(CString(path.toUtf8().constData()), false, CURLX::kPathStylePOSIX));
}

} // namespace

MetadataImporterController::MetadataImporterController() = default;

MetadataImporterController::~MetadataImporterController()
{
    // The job goes first: it must not report to windows or a bridge that are gone.
    mMetadataImporter.reset();
    mEventHandlerBridge.reset();
}

// Puts the controller back to a fresh state, so the same one can run several imports. The importer
// holds plain pointers to the bridge and to mModifiedMediaAssets; both belong to the controller
// and must outlive it.
void MetadataImporterController::beginImporter(const CMetadataRegistry* registry)
{
    mModifiedMediaAssets.removeAll();
    if (!mEventHandlerBridge)
        mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(this);
    // Without this reset, make_unique would build the new importer before the assignment destroyed
    // the old one, and for a moment two jobs would share the bridge and the asset list.
    mMetadataImporter.reset();
    mMetadataImporter =
        std::make_unique<CMetadataImporter>(registry, mEventHandlerBridge.get(), &mModifiedMediaAssets);
    // Lets finish() report again; it stays blocked after the previous flow ended.
    mFinishing = false;
    loadWindows();
}

void MetadataImporterController::loadWindows()
{
    // The progress window is made last, so its presence shows that all four exist. They are kept
    // for later imports and given the current importer just before they are shown.
    if (mMetadataImporterProgressWindow)
        return;
    mMetadataImporterSetupForDatabaseWindow = std::make_unique<MetadataImporterSetupForDatabaseWindow>();
    mMetadataImporterSetupForAudioConvertSessionWindow =
        std::make_unique<MetadataImporterSetupForAudioConvertSessionWindow>();
    mMetadataImporterIdentifyFieldsWindow = std::make_unique<MetadataImporterIdentifyFieldsWindow>();
    mMetadataImporterProgressWindow = std::make_unique<MetadataImporterProgressWindow>();
    for (MetadataImporterStepWindow* window : std::initializer_list<MetadataImporterStepWindow*>{
             mMetadataImporterSetupForDatabaseWindow.get(),
             mMetadataImporterSetupForAudioConvertSessionWindow.get(),
             mMetadataImporterIdentifyFieldsWindow.get(), mMetadataImporterProgressWindow.get()})
        window->setMetadataImporterController(this);
}

void MetadataImporterController::beginForDatabaseWithHYMetadataRegistry(const CMetadataRegistry* registry)
{
    // Clearing the parent selects the modal flow, even if the previous import ran as sheets.
    mParentWindow = nullptr;
    beginImporter(registry);
    mMetadataImporterSetupForDatabaseWindow->setMetadataImporter(mMetadataImporter.get());
    showStepWindow(mMetadataImporterSetupForDatabaseWindow.get());
}

void MetadataImporterController::beginForAudioConvertSession(CAudioConvertSession* session,
                                                             QWidget* parentWindow)
{
    beginImporter(&CDatabase::getMetadataRegistry());
    if (session != nullptr)
        mMetadataImporter->setLibraries(session->getLibraries());
    mMetadataImporter->setLibraryMatchMethod(CMetadataImporter::kLibraryMatchFolderPath);
    mMetadataImporter->setTreePathSeparator(CString("/"));
    // Sheets are attached to the top-level window, so a caller may pass any widget inside it.
    mParentWindow = (parentWindow != nullptr) ? parentWindow->window() : nullptr;
    mMetadataImporterSetupForAudioConvertSessionWindow->setMetadataImporter(mMetadataImporter.get());
    showStepWindow(mMetadataImporterSetupForAudioConvertSessionWindow.get());
}

// Null until the first begin method has run loadWindows, as are the three getters that follow.
MetadataImporterSetupForDatabaseWindow*
MetadataImporterController::metadataImporterSetupForDatabaseWindow() const
{
    return mMetadataImporterSetupForDatabaseWindow.get();
}

MetadataImporterSetupForAudioConvertSessionWindow*
MetadataImporterController::metadataImporterSetupForAudioConvertSessionWindow() const
{
    return mMetadataImporterSetupForAudioConvertSessionWindow.get();
}

MetadataImporterIdentifyFieldsWindow* MetadataImporterController::metadataImporterIdentifyFieldsWindow() const
{
    return mMetadataImporterIdentifyFieldsWindow.get();
}

MetadataImporterProgressWindow* MetadataImporterController::metadataImporterProgressWindow() const
{
    return mMetadataImporterProgressWindow.get();
}

// The window to return to after a template was written or a file panel was cancelled.
QDialog* MetadataImporterController::setupWindow() const
{
    if (!mParentWindow.isNull())
        return mMetadataImporterSetupForAudioConvertSessionWindow.get();
    return mMetadataImporterSetupForDatabaseWindow.get();
}

void MetadataImporterController::showStepWindow(QDialog* window)
{
    if (!mParentWindow.isNull())
        CPresenter::showSheet(mParentWindow, window, nullptr);
    else
        CPresenter::beginModalSession(window);
}

// Must run before the next step is shown, since one window is up at a time. A sheet is closed with
// done() only while it is the parent's current sheet; otherwise it is merely hidden, so that a
// different sheet is not disturbed. A null window is ignored.
void MetadataImporterController::endStepWindow(QDialog* window)
{
    if (window == nullptr)
        return;
    if (!mParentWindow.isNull()) {
        // Ending the sheet frees the convert window for the next one.
        if (CPresenter::getSheet(mParentWindow) == window)
            window->done(QDialog::Rejected);
        else
            window->hide();
    } else
        CPresenter::endModalSession(window);
}

// Takes over the panel and deletes it on each path. As a sheet it returns at once and the
// completion runs later; in the modal flow the completion has run before this returns. If the
// sheet cannot be shown, the completion is not called.
void MetadataImporterController::runPanel(QDialog* panel, const std::function<void(int)>& completion)
{
    if (!mParentWindow.isNull()) {
        // The completion is captured by value, because the caller's function object is gone by the
        // time the sheet closes. The panel is deleted after the completion, which still reads the
        // selected files from it.
        if (!CPresenter::showSheet(mParentWindow, panel, [panel, completion](int result) {
                completion(result);
                panel->deleteLater();
            }))
            panel->deleteLater();
        return;
    }
    int result = CPresenter::runModal(panel);
    // Hidden first, because the completion usually brings up the next step window.
    panel->hide();
    completion(result);
    panel->deleteLater();
}

void MetadataImporterController::metadataImporterControllerStepWindowGenerateTemplateFile(QDialog* window,
                                                                                          UInt32 fileType)
{
    endStepWindow(window);
    // Kept in a member because writeTemplate runs from the completion, after this call may have
    // returned.
    mGenerateTemplateFileType = fileType;
    QFileDialog* panel = CPresenter::makeFileDialog(mParentWindow, sText("generateTemplateFilePrompt"),
                                                    QFileDialog::AnyFile, QFileDialog::AcceptSave);
    panel->setObjectName("generateTemplateFilePanel");
    panel->setLabelText(QFileDialog::Accept, sText("generateTemplateFilePrompt"));
    panel->selectFile(sText((fileType == 1) ? "generateTemplateFileCSVTextFileDefaultFilename"
                                            : "generateTemplateFileTabDelimitedTextFileDefaultFilename"));
    // The controller may be deleted while the panel is open, so the completion checks a guarded
    // pointer before it touches any member.
    QPointer<MetadataImporterController> self(this);
    runPanel(panel, [self, panel](int result) {
        if (self.isNull())
            return;
        if ((result == QDialog::Accepted) && !panel->selectedFiles().isEmpty())
            self->writeTemplate(panel->selectedFiles().first());
        // The setup window returns whether a file was written or the panel was cancelled, so the
        // user can go on to choose an input file.
        self->showStepWindow(self->setupWindow());
    });
}

void MetadataImporterController::writeTemplate(const QString& path)
{
    // The job reports its own failures; the flow goes on.
    ResultCode result = mMetadataImporter->writeTemplateFile(sFileAt(path), mGenerateTemplateFileType);
    if (result != kNoError)
        LogErrorCode(result, CString(path.toUtf8().constData()));
}

// Reached from a setup window and, through the Back button, from the identify-fields window.
// Cancelling the panel leads to the setup window in both cases.
void MetadataImporterController::metadataImporterControllerStepWindowSelectFile(QDialog* window)
{
    endStepWindow(window);
    QFileDialog* panel = CPresenter::makeFileDialog(mParentWindow, sText("selectFileMessage"),
                                                    QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    panel->setObjectName("selectFilePanel");
    panel->setLabelText(QFileDialog::Accept, sText("selectFilePrompt"));
    QPointer<MetadataImporterController> self(this);
    runPanel(panel, [self, panel](int result) {
        if (self.isNull())
            return;
        if ((result == QDialog::Accepted) && !panel->selectedFiles().isEmpty()) {
            // The input file has to be set before the identify-fields window gets the importer,
            // because that window reads the first lines of the file at once.
            self->mMetadataImporter->setInputFile(sFileAt(panel->selectedFiles().first()),
                                                  kDelimiterKindDetect);
            self->mMetadataImporterIdentifyFieldsWindow->setMetadataImporter(self->mMetadataImporter.get());
            self->showStepWindow(self->mMetadataImporterIdentifyFieldsWindow.get());
        } else
            self->showStepWindow(self->setupWindow());
    });
}

void MetadataImporterController::metadataImporterControllerStepWindowBack(QDialog* window)
{
    // The identify-fields window is the one step with a way back; a call from any other window
    // does nothing.
    if (window == mMetadataImporterIdentifyFieldsWindow.get())
        metadataImporterControllerStepWindowSelectFile(window);
}

void MetadataImporterController::metadataImporterControllerStepWindowImport(QDialog* window)
{
    endStepWindow(window);
    // Saved before the confirmation, so the choices are remembered even when the user then
    // cancels.
    CPreferences::setUInt32Array(kColumnSelectionsPref, mMetadataImporter->getColumnKinds());
    SAlertKeys keys = SAlertKeys::fromStem(kMetadataImporterUITable, "confirmation");
    if (!mParentWindow.isNull()) {
        QPointer<MetadataImporterController> self(this);
        HYAlert::showWindowModal(HYAlert::kStyleWarning, keys, {}, mParentWindow,
                                 [self](UInt32 response, bool) {
                                     if (!self.isNull())
                                         self->confirmationAlertDidEnd(response);
                                 });
        return;
    }
    // The modal alert's result is an offset from the first button's code: 0 becomes 1000 and
    // starts the import, 1 becomes 1001 and goes back to the fields. The sheet version above
    // passes its response on unchanged.
    confirmationAlertDidEnd(HYAlert::kFirstButtonResponse +
                            HYAlert::showAppModal(HYAlert::kStyleWarning, keys, {}));
}

void MetadataImporterController::confirmationAlertDidEnd(UInt32 returnCode)
{
    if (returnCode == HYAlert::kFirstButtonResponse) {
        mMetadataImporterProgressWindow->setMetadataImporter(mMetadataImporter.get());
        mMetadataImporterProgressWindow->resetUI();
        showStepWindow(mMetadataImporterProgressWindow.get());
        // Cleared before start(), so that counts from the last import cannot decide this one's
        // closing alert and nothing the new job reports is wiped.
        mTotalAssetsUpdated = 0;
        mRowsMatchingNoAsset = 0;
        ResultCode result = mMetadataImporter->start();
        if (result != kNoError)
            LogErrorCode(result, CString("metadata import"));
    } else if (returnCode == HYAlert::kFirstButtonResponse + 1)
        showStepWindow(mMetadataImporterIdentifyFieldsWindow.get());
    else
        finish();
}

void MetadataImporterController::metadataImporterControllerStepWindowCancel(QDialog* window)
{
    // A null window is accepted here and in endStepWindow; the flow then simply ends.
    if (window != nullptr)
        window->hide();
    endStepWindow(window);
    finish();
}

void MetadataImporterController::metadataImporterControllerStepWindowStop(QDialog* window)
{
    // Paused, the job stays parked until the controller deletes it.
    mMetadataImporter->pause();
    endStepWindow(window);
    // The delegate still receives the asset list, with whatever the job had put into it before the
    // pause.
    finish();
}

UInt64 MetadataImporterController::handleEvent(const CEvent& event)
{
    if (event.getKind() == kMetadataImporterProgressEventKind) {
        // Each progress event replaces the counts instead of adding to them, so importerFinished
        // judges by the most recent one.
        mTotalAssetsUpdated =
            UInt32(event.getParameter(kMetadataImporterMatchedCountParameter, kEventParameterTypeUInt32, 4));
        mRowsMatchingNoAsset = UInt32(
            event.getParameter(kMetadataImporterUnmatchedCountParameter, kEventParameterTypeUInt32, 4));
        mMetadataImporterProgressWindow->updateUIFromEvent(event);
        return kNoError;
    }
    if (event.getKind() == kMetadataImporterFinishedEventKind) {
        // The event comes from inside the job's step: the alert's loop and the delegate, which may delete
        // the controller and with it the job, wait for the next turn of the loop.
        QTimer::singleShot(0, this, [this] { importerFinished(); });
        return kNoError;
    }
    return kEventNotHandledResult;
}

// Chooses how the flow ends from the two counts. With 5 assets updated and 0 rows unmatched it
// ends silently. With 5 and 1 it shows the singular notice, with 5 and 3 the plural one with 3 in
// place of the row count. With 0 updated it shows the critical alert, whatever the number of rows.
void MetadataImporterController::importerFinished()
{
    mMetadataImporterProgressWindow->hide();
    endStepWindow(mMetadataImporterProgressWindow.get());
    if ((mTotalAssetsUpdated != 0) && (mRowsMatchingNoAsset == 0)) {
        finish();
        return;
    }
    // An import that updated some assets but passed over rows says how many: the rows' metadata went
    // nowhere, and a mistyped name or library would otherwise go unnoticed.
    SAlertKeys keys = SAlertKeys::fromStem(kMetadataImporterUITable, "noMediaAssetsMatched");
    UInt32 style = HYAlert::kStyleCritical;
    AlertReplacements replacements;
    if (mTotalAssetsUpdated != 0) {
        style = HYAlert::kStyleInformational;
        keys = SAlertKeys::fromStem(kMetadataImporterUITable,
                                    (mRowsMatchingNoAsset == 1) ? "rowMatchedNoAsset" : "rowsMatchedNoAsset");
        replacements = {{QStringLiteral("<ROWCOUNT>"), QString::number(mRowsMatchingNoAsset)}};
    }
    if (!mParentWindow.isNull()) {
        // The sheet alert returns at once, so finish() waits for its answer; the modal branch
        // below calls it directly.
        QPointer<MetadataImporterController> self(this);
        HYAlert::showWindowModal(style, keys, replacements, mParentWindow, [self](UInt32, bool) {
            if (!self.isNull())
                self->finish();
        });
        return;
    }
    (void)HYAlert::showAppModal(style, keys, replacements);
    finish();
}

void MetadataImporterController::finish()
{
    // Several paths can end the same flow, but the delegate must hear of it once. The flag holds
    // until beginImporter clears it.
    if (mFinishing)
        return;
    mFinishing = true;
    // With this as its context, the call is dropped if the controller is deleted first. The
    // delegate may delete the controller inside the call, so nothing may touch a member after it.
    // The list it gets is the controller's own: it goes with the controller and is emptied by the
    // next begin.
    QTimer::singleShot(0, this, [this] {
        if (mDelegate != nullptr)
            mDelegate->metadataImporterControllerFinishedWithModifiedMediaAssets(this, &mModifiedMediaAssets);
    });
}
