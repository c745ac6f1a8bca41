// The search window between its two lists: searching, the source list's and the asset list's requests,
// the buttons, the status line and the menus, and the commands on the selected assets (bins, sets,
// reveal, open with, rename, comma-separated export) and on files dropped on the window.
#include "app/SearchWindowController.h"

#include "app/SearchWindowCommandRules.h"
#include "app/SoftwareUpdate.h"
#include "framework/CEventRegistry.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "library/CMASESearchEngine.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataItemViewInfos.h"
#include "toolbox/CLogFile.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYSearchField.h"
#include "views/HYTransportButtons.h"
#include "views/MediaAssetAudioWaveformViewController.h"
#include "views/OutlineViewDataSource.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace Rules = SearchWindowCommandRules;

namespace {

// The text travels as UTF-8, so letters outside Latin-1 survive. The byte array from toUtf8 lives
// until the end of this return statement, so its pointer must not be kept beyond it.
CString sCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

// Whether the widget is the list or one of its parts (the viewport a drag starts from).
bool sIsWithin(const QObject* object, const QWidget* list)
{
    // The walk goes from the object up through its parents: a drag begun in the list's viewport
    // reaches the list at the second step. A null source, as with a drag from another application,
    // skips the loop and answers false.
    for (; object != nullptr; object = object->parent())
        if (object == list)
            return true;
    return false;
}

} // namespace

// The window's drops: files and addresses from elsewhere are taken; rows of its own asset list are not.
class SearchWindowDropFilter : public QObject
{
public:
    // The controller is also the filter's parent and deletes it, so the plain mController pointer
    // does not outlive what it points to.
    explicit SearchWindowDropFilter(SearchWindowController* controller)
        : QObject(controller), mController(controller)
    {
    }

protected:
    // Answering true ends the event here, so the window's own handlers see no drag or drop,
    // whether taken or refused. Other events pass on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (mController->acceptsDrag(drag->source(), drag->mimeData())) {
                // The action is set before accept(), which reports whatever action is current. A
                // source that proposed a move is told that a copy took place, and so has no cause
                // to delete its originals.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The drop is an event of its own and is judged again by the same test as the drag, so
            // the two cannot disagree about what the window takes.
            if (!mController->acceptsDrag(drop->source(), drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The data belongs to the drag, not to the window, so performDrop has to read the
            // addresses before this call returns.
            mController->performDrop(drop->mimeData());
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    SearchWindowController* mController;
};

// To be called once, when the session window and its widgets exist. A second call would connect
// each button again, so that one click ran its command twice, and would install a second drop
// filter.
void SearchWindowController::connectCommands()
{
    // Return belongs to the search field: no button of the window presses with it.
    for (QPushButton* button : {mSearchInDisplayedAssetsButton, mTheCopyButton, mProcessButton}) {
        // Both flags are cleared because in a dialog an auto-default button becomes the default
        // one as it takes the focus, even when setDefault was false.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(mSearchField, &QLineEdit::returnPressed, this, [this] { newSearch(); });
    connect(mSearchField, &HYSearchField::recentSearchChosen, this, [this] { newSearch(); });
    connect(mSearchInDisplayedAssetsButton, &QPushButton::clicked, this,
            [this] { searchInDisplayedAssets(); });
    connect(mAddToCurrentBinButton, &QAbstractButton::clicked, this,
            [this] { addMediaAssetsToCurrentBin(); });
    connect(mRemoveFromCurrentBinButton, &QAbstractButton::clicked, this,
            [this] { removeMediaAssetsFromCurrentBin(); });
    connect(mTheNewSetButton, &QAbstractButton::clicked, this, [this] { addMediaAssetsToNewSet(); });
    connect(mWaveformEditButton, &QAbstractButton::clicked, this,
            [this] { openMediaAssetsInWaveformEditor(); });
    connectRelays();
    // Without this Qt sends the window no drag events, and the filter installed next would have
    // nothing to answer.
    sessionWindow()->setAcceptDrops(true);
    sessionWindow()->installEventFilter(new SearchWindowDropFilter(this));
    // A window deleted before its controller (the application deletes its windows as it ends) takes the
    // menus and lists the broadcasts and the session's events would update: the controller stops
    // listening then.
    connect(sessionWindow(), &QObject::destroyed, this, [this] {
        // Gone already when the controller itself is being deleted.
        if (CEventHandlerBridge* events = bridge()) {
            // The window is already being torn down when destroyed is emitted, so this handler
            // touches the bridge and the session but none of the window's widgets.
            CEventRegistry::removeHandlerFromAll(events);
            session()->setListener(nullptr);
        }
    });
}

// Searching.

void SearchWindowController::newSearch()
{
    // The scope is what the source list offers, whatever the asset list shows at the moment.
    searchAndRecord(mSearchMasterOutlineView->searchedMediaAssets());
}

void SearchWindowController::searchInDisplayedAssets()
{
    // The scope is the asset list's present content, so searches narrow step by step: if the first
    // left 40 assets of 1000, this one looks at those 40 only.
    searchAndRecord(mMediaAssetsOutlineView->allMediaAssets());
}

void SearchWindowController::searchAndRecord(const CMediaAssetArray& assets)
{
    const QString text = mSearchField->text();
    // An empty field changes nothing: no recent search is recorded and the lists stay as they are.
    // A field holding only spaces is not empty and is searched for.
    if (text.isEmpty())
        return;
    // The text was copied above, so the field's history, the engine and the source list all get
    // the same string, whatever the field does with its own.
    mSearchField->addRecentSearch(text);
    CMediaAssetArray matches;
    {
        // The engine's workers hold the main thread until they are done.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        matches = performSearchWithSearchString(sCString(text), assets);
        // Qt keeps override cursors on a stack, so every set needs its restore. A return added
        // between the two would leave the busy cursor over the whole application.
        QApplication::restoreOverrideCursor();
    }
    // The source list takes the new recent search up ('SS03') and shows its assets.
    searchSession()->addRecentSearch(sCString(text), matches);
    updateUI();
}

CMediaAssetArray SearchWindowController::performSearchWithSearchString(const CString& searchString,
                                                                       const CMediaAssetArray& assets)
{
    CMediaAssetArray matches(assets.getCount());
    auto engine = std::make_unique<CMASESearchEngine>();
    // The search runs on the main thread's time and a long one would look like a hang, so the
    // tracking rests meanwhile. It has to be resumed on every way out, so keep returns out of the
    // lines between.
    CrashReportSupport::pauseAppHangTracking();
    // The metadata items to look in are fetched anew for each search, so a change to the search
    // columns counts from the next search on. The matches come back through the last argument.
    engine->search(searchString, assets,
                   CMetadataItemViewInfos::getSearchColumnSettings().getSearchedMetadataItems(), matches);
    CrashReportSupport::resumeAppHangTracking();
    return matches;
}

// The source list's requests.

void SearchWindowController::hySearchMasterOutlineViewShowMediaAssets(HYSearchMasterOutlineView*,
                                                                      const CMediaAssetArray& assets)
{
    // The list is filled first because the three calls after it read the selection, the action
    // assets and the counts back from it. Run earlier, they would describe the list shown before.
    mMediaAssetsOutlineView->setMediaAssets(assets);
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
    // Its scroll bar appears or goes in the window's next paint rather than in a second one.
    mMediaAssetsOutlineView->layOutRowsNow();
}

void SearchWindowController::hySearchMasterOutlineViewUpdateShownMediaAssets(HYSearchMasterOutlineView*)
{
    // The rows take up the new values before the sort below, which would otherwise order them by
    // the old ones.
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    // From no sort back to the current one, which sorts again: the updated values may belong elsewhere now.
    mMediaAssetsOutlineView->dataSource()->outlineViewSortDescriptorsDidChange(OutlineViewSortDescriptors());
    updateUI();
}

CMediaAssetArray
SearchWindowController::hySearchMasterOutlineViewGetSelectedMediaAssets(HYSearchMasterOutlineView*)
{
    return mMediaAssetsOutlineView->selectedMediaAssets();
}

void SearchWindowController::hySearchMasterOutlineViewUpdateMediaAssetLibraries(
    HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    CDatabase::updateMediaAssetLibraries(libraries);
}

void SearchWindowController::hySearchMasterOutlineViewReconnectMediaAssetLibrary(HYSearchMasterOutlineView*,
                                                                                 CMediaAssetLibrary* library)
{
    (void)CDatabase::reconnectMediaAssetLibrary(library);
}

void SearchWindowController::hySearchMasterOutlineViewRemoveMediaAssetLibraries(
    HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    // The question comes before the removal, and without a yes the database is left untouched.
    if (CDatabaseUI::confirmRemoveMediaAssetLibraries(libraries))
        CDatabase::removeMediaAssetLibraries(libraries);
}

void SearchWindowController::hySearchMasterOutlineViewNewMediaAssetSet(HYSearchMasterOutlineView*)
{
    (void)CDatabase::newMediaAssetSetFromUser(CMediaAssetArray());
}

void SearchWindowController::hySearchMasterOutlineViewNewMediaAssetSmartSet(HYSearchMasterOutlineView*)
{
    (void)CDatabase::newSmartMediaAssetSet();
}

void SearchWindowController::hySearchMasterOutlineViewEditMediaAssetSmartSet(HYSearchMasterOutlineView*,
                                                                             CMediaAssetSet* smartSet)
{
    (void)CDatabase::editSmartMediaAssetSet(smartSet);
}

void SearchWindowController::hySearchMasterOutlineViewRemoveMediaAssetSets(
    HYSearchMasterOutlineView*, const TPtrArray<CMediaAssetSet*>& sets)
{
    if (CDatabaseUI::confirmRemoveMediaAssetSets(sets))
        CDatabase::removeMediaAssetSets(sets);
}

void SearchWindowController::hySearchMasterOutlineViewUIChanged(HYSearchMasterOutlineView*)
{
    session()->setModified(true);
}

// The asset list's requests.

void SearchWindowController::hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView*)
{
    // Sorting changes the order of the assets but not their number. The panels and the playback
    // get their arrays again in the new order, while the buttons and the status line, which rest
    // on counts and flags, need no update.
    mediaAssetsOutlineViewDidUpdate();
}

void SearchWindowController::hyMediaAssetsOutlineViewContainerOpenedOrClosed(HYMediaAssetsOutlineView*)
{
    session()->setModified(true);
}

void SearchWindowController::hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView*)
{
    // A new selection counts as a change to the session, just as opening a container or editing
    // metadata does.
    session()->setModified(true);
    // The playback helper receives the new assets here, before updateUI asks it whether it is
    // active, so the buttons reflect whatever the change of assets did to the playback.
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void SearchWindowController::hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView*)
{
    session()->setModified(true);
}

void SearchWindowController::hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*)
{
    mPlaybackControlsUIHelper->play();
}

void SearchWindowController::hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView*)
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
}

bool SearchWindowController::hyMediaAssetsOutlineViewIsMediaAssetInBin(HYMediaAssetsOutlineView*,
                                                                       CMediaAsset* asset)
{
    CMediaAssetBin* bin = searchSession()->getCurrentMediaAssetBin();
    // The test is hasValue and not the index itself, since an asset at index 0 is in the bin too.
    // Without a current bin no asset counts as being in one.
    return (bin != nullptr) && bin->getIndexOfMediaAsset(asset).hasValue();
}

void SearchWindowController::hyMediaAssetsOutlineViewMediaAssetsAddedToCurrentBin(
    HYMediaAssetsOutlineView*, const CMediaAssetArray& assets)
{
    // The assets are those named in the list's request, whereas the command
    // addMediaAssetsToCurrentBin takes the selection.
    searchSession()->addMediaAssetsToCurrentBin(assets);
}

void SearchWindowController::hyMediaAssetsOutlineViewMediaAssetsRemovedFromCurrentBin(
    HYMediaAssetsOutlineView*, const CMediaAssetArray& assets)
{
    searchSession()->removeMediaAssetsFromCurrentBin(assets);
}

// The media-info panes' reveal button.

bool SearchWindowController::mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController*)
{
    // With no menu item to retitle, null is passed, and the call only answers whether some
    // selected asset is usable.
    return isActionEnabled(Rules::kRevealInFinderAction, nullptr);
}

void SearchWindowController::mediaInfosViewControllerRevealInFinder(MediaInfosViewController*)
{
    revealInFinder();
}

// Display upkeep.

void SearchWindowController::mediaAssetsOutlineViewDidUpdate()
{
    mMediaInfosViewController->setMediaInfos(mMediaAssetsOutlineView->selectedMediaInfos());
    // These two members are assigned in place, so the addresses the settings panel holds stay good
    // and lead to the new content. Local arrays in their stead would leave it with dangling
    // pointers.
    mPanelSelectedMediaAssets = mMediaAssetsOutlineView->selectedMediaAssets();
    mPanelActionMediaAssets = mMediaAssetsOutlineView->actionMediaAssets();
    mMediaAssetAudioWaveformViewController->setMediaAssets(mPanelSelectedMediaAssets);
    // The panel keeps the arrays' addresses: they are the controller's own.
    mMediaAssetProcessSettingsViewController->setSelectedMediaAssets(&mPanelSelectedMediaAssets,
                                                                     &mPanelActionMediaAssets);
    // Playback gets the action assets, while the waveform view above gets the selected ones. The
    // two arrays are asked for separately and need not be equal.
    mPlaybackControlsUIHelper->setMediaAssets(mPanelActionMediaAssets);
}

void SearchWindowController::updateUI()
{
    // One copy of the selection serves the count, the editable test and the bin test, so the
    // inputs agree with each other. This method only collects inputs and applies results; the
    // decisions belong in Rules::buttonStates, and it has to run again after a change to anything
    // read here.
    const CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    Rules::SButtonInputs inputs;
    inputs.mListedCount = mMediaAssetsOutlineView->allMediaAssets().getCount();
    inputs.mSelectedCount = selected.getCount();
    // The count is asked of the list itself and not taken from mPanelActionMediaAssets, so it is
    // right even when mediaAssetsOutlineViewDidUpdate has not run yet.
    inputs.mActionCount = mMediaAssetsOutlineView->actionMediaAssetsCount();
    inputs.mEditable = Rules::anyEditable(selected);
    // The bin may be null, which gives false. With three assets selected and two of them in the
    // bin the answer is false as well.
    inputs.mAllInBin = Rules::allInBin(selected, searchSession()->getCurrentMediaAssetBin());
    inputs.mBusy = searchSession()->isCopying() || searchSession()->isProcessing();
    inputs.mPlaybackActive = mPlaybackControlsUIHelper->isActive();
    // The folder is asked for at each update, so one that was deleted or has come back is noticed
    // at the next call, not at the moment it happens.
    inputs.mCopyDestinationExists = searchSession()->getCopySettings().mDestination.exists();
    const CMediaAssetProcessSettings& processSettings = searchSession()->getProcessSettings();
    inputs.mProcessDestinationOption = processSettings.mDestFolderOption;
    inputs.mProcessDestinationExists = processSettings.mDestFolder.exists();
    const Rules::SButtonStates states = Rules::buttonStates(inputs);

    mSearchInDisplayedAssetsButton->setEnabled(states.mSearchInDisplayedAssetsEnabled);
    mAddToCurrentBinButton->setHidden(states.mAddToBinHidden);
    mAddToCurrentBinButton->setEnabled(states.mAddToBinEnabled);
    // The remove button has no enabled state among the results: it is either shown or hidden.
    mRemoveFromCurrentBinButton->setHidden(states.mRemoveFromBinHidden);
    mWaveformEditButton->setEnabled(states.mWaveformEditEnabled);
    mTheNewSetButton->setEnabled(states.mNewSetEnabled);
    mPlaybackControlsUIHelper->setEnabled(states.mPlaybackEnabled);
    mTheCopyButton->setEnabled(states.mCopyEnabled);
    mProcessButton->setEnabled(states.mProcessEnabled);
    // The tool tips are set at every update and not only when a folder is missing, so that a tip
    // about a missing folder goes away again once the folder is there.
    mTheCopyButton->setToolTip(
        destinationToolTip(states.mCopyDestinationMissing, searchSession()->getCopySettings().mDestination,
                           CStringsTable::getString(Rules::kStringsTable, "copyTabTitle")));
    mProcessButton->setToolTip(
        destinationToolTip(states.mProcessDestinationMissing, processSettings.mDestFolder,
                           CStringsTable::getString(Rules::kStringsTable, "processTabTitle")));
}

void SearchWindowController::updateStatus()
{
    setStatusToText(Rules::statusText(mMediaAssetsOutlineView->selectedMediaAssets().getCount(),
                                      mMediaAssetsOutlineView->actionMediaAssetsCount()));
}

void SearchWindowController::setStatusToText(const QString& text)
{
    mStatus->setText(text);
    // A text without progress also ends the progress display, so a selection change during a job
    // hides the indicator until the next text that comes with a progress value.
    mStatusView->setShowProgressIndicator(false);
}

void SearchWindowController::setStatusToText(const QString& text, float progress)
{
    mStatus->setText(text);
    // The value is set before the indicator is shown, so it does not appear with the value of an
    // earlier job.
    mStatus->setProgress(progress);
    mStatusView->setShowProgressIndicator(true);
}

void SearchWindowController::reloadOpenWithApplicationMenu()
{
    Rules::reloadOpenWithApplicationMenus({mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu,
                                           mMediaAssetsOutlineViewProContextualMenuOpenWithMenu});
    // Refilling makes new items, which have no connections yet, so this loop has to follow every
    // refill. The object name passes over items that do not stand for an application. Capturing
    // the item is sound because the connection ends with it, and its index is read when it is
    // chosen.
    for (QMenu* menu : {mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu,
                        mMediaAssetsOutlineViewProContextualMenuOpenWithMenu})
        for (QAction* item : menu->actions())
            if (item->objectName() == Rules::kOpenWithApplicationAction)
                connect(item, &QAction::triggered, this,
                        [this, item] { openSelectedMediaAssetsWithApplication(item->data().toUInt()); });
}

// Commands.

void SearchWindowController::addMediaAssetsToCurrentBin()
{
    // The bin changes first, then the list takes the change up, then the buttons are computed from
    // it. With two assets selected and neither in the bin, allInBin turns from false to true
    // across this call.
    searchSession()->addMediaAssetsToCurrentBin(mMediaAssetsOutlineView->selectedMediaAssets());
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    updateUI();
}

void SearchWindowController::removeMediaAssetsFromCurrentBin()
{
    searchSession()->removeMediaAssetsFromCurrentBin(mMediaAssetsOutlineView->selectedMediaAssets());
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    updateUI();
}

void SearchWindowController::addMediaAssetsToNewSet()
{
    (void)CDatabase::newMediaAssetSetFromUser(mMediaAssetsOutlineView->selectedMediaAssets());
}

void SearchWindowController::renameAsset()
{
    // Chosen from a menu, the editor opens once the menu has gone: a menu still closing takes the focus
    // back, and the editor closes as it loses it, before a letter is typed.
    QPointer<HYMediaAssetsOutlineView> list = mMediaAssetsOutlineView;
    // The list is the timer's context, so Qt drops the call if the list is deleted first. Whether
    // renaming is possible is asked when the timer fires, since the selection may have changed by
    // then.
    QTimer::singleShot(0, list, [list]() {
        if (list.isNull() || !list->isRenameSelectedMediaAssetAvailable())
            return;
        // The focus goes to the list before the editor opens. In the other order the editor would
        // lose the focus to the list and close.
        list->setFocus();
        list->renameSelectedMediaAsset();
    });
}

void SearchWindowController::revealInFinder()
{
    Rules::revealInFinder(mMediaAssetsOutlineView->selectedMediaAssets());
}

void SearchWindowController::openSelectedMediaAssetsWithApplication(UInt32 applicationIndex)
{
    (void)Rules::openWithApplication(mMediaAssetsOutlineView->selectedMediaAssets(), applicationIndex);
}

void SearchWindowController::exportAssetListAsCSV()
{
    QFileDialog* panel =
        CPresenter::makeFileDialog(sessionWindow(), QString(), QFileDialog::AnyFile, QFileDialog::AcceptSave);
    panel->setObjectName("exportAssetListAsCSVPanel");
    panel->setOption(QFileDialog::ShowDirsOnly, false);
    panel->selectFile(Rules::proposedCSVFileName());
    // The sheet does not block: this method returns at once, and the rest runs when the user has
    // answered.
    CPresenter::showSheet(sessionWindow(), panel, [this, panel](int result) {
        const QStringList chosen = panel->selectedFiles();
        // The panel is released on both ways out, accepted or cancelled. Deletion waits for the
        // event loop because the dialog may still be running the code that called this.
        panel->deleteLater();
        if ((result != QDialog::Accepted) || chosen.isEmpty())
            return;
        const QString path = Rules::csvExportPath(chosen.first());
        CFileX file(CURLX(sCString(path), false, CURLX::kPathStylePOSIX));
        // The export covers all assets of the list, not the selection, as they stand when the
        // panel is accepted.
        ResultCode exported = mMediaAssetsOutlineView->exportAllMediaAssetsAsCSVToFile(file);
        if (exported != kNoError)
            LogErrorCode(exported, CString("exporting CSV"));
    });
}

// Menus.

void SearchWindowController::buildAssetContextualMenu(QMenu* menu, QMenu* openWithMenu)
{
    // The object name ties an item to its command: validateMenuItem and performAction know the
    // item by nothing else, so it has to be one of the names in Rules. The title is for display
    // only.
    auto add = [menu](const char* action, const char* titleKey) {
        QAction* item = menu->addAction(CStringsTable::getString(QString::fromLatin1(Rules::kStringsTable),
                                                                 QString::fromLatin1(titleKey)));
        item->setObjectName(QString::fromLatin1(action));
    };
    add(Rules::kRevealInFinderAction, "revealMediaAssetInFinder");
    // The entry for the submenu is the one whose menu() is not null, which is how the two handlers
    // below tell it from the commands.
    menu->addMenu(openWithMenu);
    menu->addSeparator();
    add(Rules::kRenameAssetAction, "renameAssetMenuItemTitle");
    add(Rules::kRemoveAssetAction, "removeAssetMenuItemTitle");
    menu->addSeparator();
    add(Rules::kAddToCurrentBinAction, "addToCurrentBinMenuItemTitle");
    add(Rules::kRemoveFromCurrentBinAction, "removeFromCurrentBinMenuItemTitle");
    add(Rules::kAddToNewSetAction, "addToNewSetMenuItemTitle");
    menu->addSeparator();
    add(Rules::kExportAssetListAsCSVAction, "exportAssetListAsCSVMenuItemTitle");
    // Validated as the menu bar's items are, for the selection the right click left.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && (item->menu() == nullptr))
                validateMenuItem(item);
    });
    // QMenu emits triggered for the items of its submenus too, hence the test that the item is the
    // menu's own. The item is validated once more because the selection or the bin may have
    // changed while the menu stood open.
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* item) {
        // The open-with submenu's items run their own command.
        if ((item->menu() == nullptr) && menu->actions().contains(item) && validateMenuItem(item))
            performAction(item->objectName());
    });
}

bool SearchWindowController::isActionEnabled(const QString& action, QAction* item)
{
    if (action == Rules::kRenameAssetAction)
        return mMediaAssetsOutlineView->isRenameSelectedMediaAssetAvailable();
    if ((action == Rules::kAddToCurrentBinAction) || (action == Rules::kRemoveFromCurrentBinAction) ||
        (action == Rules::kAddToNewSetAction)) {
        // As the buttons beside the list: adding while some selected asset is not in the current bin,
        // removing while all are.
        const CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
        // With three assets selected and two in the bin, adding is on and removing off; with all
        // three in it, the reverse. With nothing selected all three actions are off. Without a
        // current bin allInBin is false, so adding needs its own test for the bin.
        const bool allInBin = Rules::allInBin(selected, searchSession()->getCurrentMediaAssetBin());
        if (action == Rules::kAddToCurrentBinAction)
            return (selected.getCount() > 0) && !allInBin &&
                   (searchSession()->getCurrentMediaAssetBin() != nullptr);
        if (action == Rules::kRemoveFromCurrentBinAction)
            return allInBin;
        return selected.getCount() > 0;
    }
    if (action == Rules::kRevealInFinderAction) {
        const CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
        // Asking also retitles the item, even when the answer is no, so the title follows the
        // selection at each validation.
        if (item != nullptr)
            item->setText(Rules::revealItemTitle(selected.getCount()));
        return Rules::anyUsable(selected);
    }
    if (action == Rules::kOpenWithApplicationAction)
        return Rules::anyUsable(mMediaAssetsOutlineView->selectedMediaAssets());
    return SessionWindowController::isActionEnabled(action, item);
}

bool SearchWindowController::validateMenuItem(QAction* item)
{
    if (item == nullptr)
        return false;
    // The source list answers for its commands first.
    if (mSearchMasterOutlineView->isActionEnabled(item->objectName(), item)) {
        // The source list's yes is final. Its no is not: the item then goes on to the tests below.
        item->setEnabled(true);
        return true;
    }
    // The export writes the whole list, so it needs listed assets but no selection. This is
    // decided here and not in isActionEnabled, which passes the name on to the base class.
    if (item->objectName() == Rules::kExportAssetListAsCSVAction) {
        const bool enabled = mMediaAssetsOutlineView->allMediaAssets().getCount() > 0;
        item->setEnabled(enabled);
        return enabled;
    }
    return SessionWindowController::validateMenuItem(item);
}

bool SearchWindowController::performAction(const QString& action)
{
    // These names go to the source list before the table is looked at, so a name found in both
    // would not reach the window's own command. True means that the action was recognised, not
    // that it had an effect.
    if (Rules::sourceListActions().contains(action)) {
        mSearchMasterOutlineView->performAction(action);
        return true;
    }
    // Nothing here asks whether a command is enabled: callers validate first, as the contextual
    // menu does. A new command needs its entry here and its condition in isActionEnabled or
    // validateMenuItem. Opening with an application takes an index and so does not fit this table;
    // its items are connected in reloadOpenWithApplicationMenu.
    const std::pair<const char*, void (SearchWindowController::*)()> commands[] = {
        {Rules::kNewSearchAction, &SearchWindowController::newSearch},
        {Rules::kSearchInDisplayedAssetsAction, &SearchWindowController::searchInDisplayedAssets},
        {Rules::kRenameAssetAction, &SearchWindowController::renameAsset},
        {Rules::kAddToCurrentBinAction, &SearchWindowController::addMediaAssetsToCurrentBin},
        {Rules::kRemoveFromCurrentBinAction, &SearchWindowController::removeMediaAssetsFromCurrentBin},
        {Rules::kAddToNewSetAction, &SearchWindowController::addMediaAssetsToNewSet},
        {Rules::kRevealInFinderAction, &SearchWindowController::revealInFinder},
        {Rules::kExportAssetListAsCSVAction, &SearchWindowController::exportAssetListAsCSV},
        {Rules::kOpenInWaveformEditorAction, &SearchWindowController::openMediaAssetsInWaveformEditor},
        {Rules::kCopyAction, &SearchWindowController::copy},
        {Rules::kProcessAction, &SearchWindowController::process},
        {Rules::kPlaybackAnalysisPauseAction, &SearchWindowController::playbackAnalysisPause},
        {Rules::kPlaybackAnalysisResumeAction, &SearchWindowController::playbackAnalysisResume},
        {Rules::kPlaybackAnalysisStopAction, &SearchWindowController::playbackAnalysisStop},
        {Rules::kCopyPauseAction, &SearchWindowController::copyPause},
        {Rules::kCopyResumeAction, &SearchWindowController::copyResume},
        {Rules::kCopyStopAction, &SearchWindowController::copyStop},
        {Rules::kProcessPauseAction, &SearchWindowController::processPause},
        {Rules::kProcessResumeAction, &SearchWindowController::processResume},
        {Rules::kProcessStopAction, &SearchWindowController::processStop},
        {Rules::kSpotRegionPauseAction, &SearchWindowController::spotRegionPause},
        {Rules::kSpotRegionResumeAction, &SearchWindowController::spotRegionResume},
        {Rules::kSpotRegionStopAction, &SearchWindowController::spotRegionStop},
    };
    for (const auto& [name, command] : commands)
        if (action == QLatin1String(name)) {
            (this->*command)();
            return true;
        }
    return SessionWindowController::performAction(action);
}

// Drops.

bool SearchWindowController::acceptsDrag(const QObject* source, const QMimeData* data) const
{
    // The source is tested before the data, so rows dragged from the asset list are refused even
    // when they carry addresses.
    if (sIsWithin(source, mMediaAssetsOutlineView))
        return false;
    return (data != nullptr) && data->hasUrls();
}

void SearchWindowController::performDrop(const QMimeData* data)
{
    // The list can be empty, since acceptsDrag asks only for addresses while droppedURLs gives
    // none without file names. A delegate has to cope with that.
    const QList<QUrl> urls = Rules::droppedURLs(data);
    // The cast asks whether the session's delegate also takes drops. A null delegate, or one
    // without that interface, gives null, and the drop then has no effect.
    if (auto* searchDelegate = dynamic_cast<SearchWindowControllerDelegate*>(delegate()))
        searchDelegate->searchWindowControllerReceivedURLs(this, urls);
}
