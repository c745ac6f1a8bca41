/*
 * Runs the window of a conversion session: an asset list above a tabbed lower pane, with
 * transport, status and the convert button in a bar below. The constructor builds the widgets,
 * fills them from the session and the dictionary stored with it, and registers for events last;
 * saveAndReturnSuccess gathers the same view state back into that dictionary before the file is
 * written. The lower pane's height takes another route, through preferences, and is recorded only
 * after finalizeSubviewSetup has set mRecordsPanes. Keys and drags reach the controller through
 * the event filter it puts on the window. On teardown the lists are emptied while the session
 * still exists.
 */
#include "app/AudioConvertWindowController.h"

#include "app/AudioConvertWindowState.h"
#include "framework/CArrayX.h"
#include "framework/CEventRegistry.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/FocusChainOrder.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPlaybackSliderView.h"
#include "views/HYPlaybackVolumeView.h"
#include "views/HYSplitView.h"
#include "views/HYTransportButtons.h"
#include "views/InterfaceAdditions.h"
#include "views/MediaInfosViewController.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace State = AudioConvertWindowState;

namespace {

CString sKey(const char* key)
{
    return CString(key);
}

QString sText(const char* key)
{
    return CStringsTable::getString(AudioConvertWindowController::kStringsTable, key);
}

// The status line's background.
const QColor sStatusBackgroundColor = QColor::fromRgbF(0.664f, 0.664f, 0.664f, 1.0f);

// The tab with the identifier (its object name), or −1.
int sTabIndex(QTabWidget* tabs, const QString& identifier)
{
    // Going by object name keeps callers independent of tab positions: the process tab is built at
    // index 2 and moves to 1 once the preview tab is removed. QTabWidget takes −1 without harm:
    // widget(−1) is null and setCurrentIndex(−1) changes nothing.
    for (int index = 0; index < tabs->count(); index++)
        if (tabs->widget(index)->objectName() == identifier)
            return index;
    return -1;
}

// Returns the widget with its concrete type, so one expression can create and name it and the
// result still fits the helper's typed setters.
template <class TWidget> TWidget* sNamed(TWidget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

AudioConvertWindowController::AudioConvertWindowController(std::unique_ptr<CAudioConvertSession> session,
                                                           ResultCode* outReadSessionFromFileError)
    : SessionWindowController(std::move(session), outReadSessionFromFileError, kWindowXPref, kWindowYPref,
                              kWindowWidthPref, kWindowHeightPref)
{
    // Must exist before buildWindow, which hands it to the status view.
    mStatus = new Status(this);
    // The base class has taken the session over and the parameter of the same name is empty by
    // now, hence the explicit this->.
    CDictionaryX state = this->session()->getExtraSettings();
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    buildWindow();

    mMediaAssetsOutlineView->setOptions(HYMediaAssetsOutlineView::kOptionTracksAsChildRows);
    // Both the session's own dictionary and the saved preference go in, so a session can carry its
    // own sort while the preference supplies a value for the call.
    UInt32 sortType = State::sortType(state, UInt32(CPreferences::getSInt32(kSortTypePref)));
    UInt32 sortOrder = State::sortOrder(state, UInt32(CPreferences::getSInt32(kSortOrderPref)));
    mMediaAssetsOutlineView->setSortTypePref(kSortTypePref);
    mMediaAssetsOutlineView->setSortOrderPref(kSortOrderPref);
    mMediaAssetsOutlineView->setup(&CMetadataItemViewInfos::getConvertColumnSettings(), &registry,
                                   kDisplayedColumnsPref, sortType, sortOrder);
    const TPtrArray<CMediaAssetLibrary*>& libraries = convertSession()->getLibraries();
    // The rows go in before restoreState, which opens and selects entries among them.
    for (UInt32 index = 0; index < libraries.getCount(); index++)
        mMediaAssetsOutlineView->addMediaAssets(libraries[index]->getAllMediaAssets());
    restoreState(state);
    mMediaAssetsOutlineView->setContextualMenu(mMediaAssetsOutlineViewNormalContextualMenu);
    mMediaAssetsOutlineView->setFocus();
    mOpenInWaveformEditorButton->hide();

    mMediaInfosViewController->setupWithHYMetadataRegistry(
        &registry, registry.getFamilies(1, CMetadataRegistry::kListFlagSortByName), 1);
    mMediaInfosViewController->setUISettings(state.getDictionary(sKey(State::kMediaInfoViewSettingsKey)));
    // The panel and the playback helper below both get the address of the settings object the
    // session returns, so they work on the same one rather than on separate values.
    mMediaAssetProcessSettingsViewController->setup(&convertSession()->getProcessSettings(), &registry, 1);
    mMediaAssetProcessSettingsViewController->setUISettings(
        state.getDictionary(sKey(State::kProcessSettingsViewSettingsKey)));

    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(&convertSession()->getProcessSettings());
    mPlaybackControlsUIHelper->awakeFromNib();
    mPlaybackControlsUIHelper->attachToWindow(sessionWindow());
    // The lambda is asked when needed, so the answer follows the playback state of that moment and
    // not the one at set-up.
    mMediaAssetsOutlineView->setArrowKeysGoToTransport(
        [this] { return mPlaybackControlsUIHelper->isPlaying(); });

    loadJobSheets();

    // Tab order: the list, the tabs and the page they show, the transport, Convert. The panel makes
    // controls after the window is built (the metadata list at set-up, path components when the folder
    // changes): the keeper holds them in their place.
    new FocusChainOrder(sessionWindow(),
                        {mMediaAssetsOutlineView, mMiddleSplitSubview, mInfoProcessingTabView, mBottomBar});

    // The panes are laid out before the lower one is measured: this height is what an Alt double
    // click returns to, and what a reopened pane gets when no usable height is stored.
    mSplitView->layOutPanes(false);
    mBottomSplitSubviewInitialDimension = mBottomSplitSubview->height();

    // Filters installed later are asked first: the controller sees keys before the transport.
    sessionWindow()->installEventFilter(this);

    // Drops any modified mark left by the set-up above, so that needToSaveSession reflects changes
    // made after opening.
    this->session()->setModified(false);
    updateUI();
    updateStatus();

    // Registration comes after every view has been set up, so a handler never meets a half-built
    // window.
    for (OSType kind : {kMediaAssetsUpdatedEventKind, kConvertSessionSettingsChangedEventKind}) {
        UInt64 code = CEvent(kEventClassCustom, kind).getClassAndKind();
        CEventRegistry::addHandler(code, bridge());
        mRegisteredEventCodes.push_back(code);
    }
    // Without this Qt delivers no drag or drop events to the window, and the drag cases in
    // eventFilter would not be reached.
    sessionWindow()->setAcceptDrops(true);
}

AudioConvertWindowController::~AudioConvertWindowController()
{
    // Incoming events are cut off first, so nothing calls into the controller while its parts are
    // being emptied.
    CEventRegistry::removeHandlerFromAll(bridge());
    sessionWindow()->removeEventFilter(this);
    // The lists hold the session's assets: they let them go before the base deletes the session.
    mMediaAssetsOutlineView->setMediaAssets(CMediaAssetArray());
    mPlaybackControlsUIHelper->setMediaAssets(CMediaAssetArray());
    // buildWindow took this pane out of the split view and left it without a parent, so Qt's
    // parent-child clean-up does not reach it.
    delete mMiddleSplitSubview;
}

CAudioConvertSession* AudioConvertWindowController::convertSession() const
{
    // The cast holds because the constructor accepts no other kind of session.
    return static_cast<CAudioConvertSession*>(session());
}

QWidget* AudioConvertWindowController::makeWaveformView()
{
    // The overview's controller takes this place once it exists.
    auto* view = new QWidget;
    view->setObjectName("mMediaAssetAudioWaveformView");
    return view;
}

// Creates and connects the widgets without touching the session; the constructor fills them
// afterwards. The pane indices depend on the order of the steps here, because the middle pane is
// added first and taken out later.
void AudioConvertWindowController::buildWindow()
{
    SessionWindow* window = sessionWindow();
    window->setObjectName("AudioConvertWindow");
    window->resize(760, 560);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mSplitView = new HYSplitView(Qt::Vertical);
    mSplitView->setObjectName("mSplitView");
    mSplitView->setChildrenCollapsible(true);
    mMediaAssetsOutlineView = new HYMediaAssetsOutlineView;
    mMediaAssetsOutlineView->setObjectName("mMediaAssetsOutlineView");
    mMediaAssetsOutlineView->setListener(this);
    mMediaAssetsOutlineView->resize(760, 300);
    mWaveformView = makeWaveformView();
    mWaveformView->resize(760, 80);
    mInfoProcessingTabView = new HYTabView;
    mInfoProcessingTabView->setObjectName("mInfoProcessingTabView");
    // The page is kept because its layout receives the controller's view further down. The preview
    // page's result is not kept, as that page is removed again below.
    mMediaInfosParentView = InterfaceAdditions::addScrollingTabPage(
        mInfoProcessingTabView, State::kAssetInfoTab, sText("assetInfoTabTitle"));
    InterfaceAdditions::addScrollingTabPage(mInfoProcessingTabView, State::kVideoPreviewTab,
                                            sText("videoPreviewTabTitle"));
    mMediaAssetProcessSettingsParentView = InterfaceAdditions::addScrollingTabPage(
        mInfoProcessingTabView, State::kProcessTab, sText("processTabTitle"));
    mInfoProcessingTabView->resize(760, 220);

    mTopSplitSubview = mSplitView->addSubview(mMediaAssetsOutlineView);
    mTopSplitSubview->setObjectName("mTopSplitSubview");
    mMiddleSplitSubview = mSplitView->addSubview(mWaveformView);
    mMiddleSplitSubview->setObjectName("mMiddleSplitSubview");
    mBottomSplitSubview = mSplitView->addSubview(mInfoProcessingTabView);
    mBottomSplitSubview->setObjectName("mBottomSplitSubview");
    // This minimum also limits the lower pane: setBottomPaneHeight leaves at least this much for
    // the list.
    mTopSplitSubview->setMinimumHeight(145);
    mMiddleSplitSubview->setMinimumHeight(50);
    // These indices count all three panes. QSplitter keeps the flag with the pane, so the lower
    // one stays collapsible after it moves from index 2 to 1.
    mSplitView->setCollapsible(0, false);
    mSplitView->setCollapsible(1, true);
    mSplitView->setCollapsible(2, true);
    // The window shows the list and the tabs only.
    mMiddleSplitSubview->hide();
    mMiddleSplitSubview->setParent(nullptr);
    // The lower pane keeps its height when the window is resized: the list takes the whole change.
    mSplitView->setStretchFactor(0, 1);
    // Index 1 is the lower pane here, since the middle one has just left the splitter.
    mSplitView->setStretchFactor(1, 0);
    layout->addWidget(mSplitView, 1);

    // The lower pane's pages.
    mMediaInfosViewController = new MediaInfosViewController(this);
    mMediaInfosParentView->layout()->addWidget(mMediaInfosViewController->view());
    mMediaAssetProcessSettingsViewController = new MediaAssetProcessSettingsViewController(this);
    mMediaAssetProcessSettingsParentView->layout()->addWidget(
        mMediaAssetProcessSettingsViewController->view());
    mInfoProcessingTabView->constrainToCurrentFrame();
    // removeTab takes the page out of the tabs but does not destroy it, so it is deleted
    // separately. If no tab has the identifier, widget(−1) gives null and the block is skipped.
    if (QWidget* preview =
            mInfoProcessingTabView->widget(sTabIndex(mInfoProcessingTabView, State::kVideoPreviewTab))) {
        mInfoProcessingTabView->removeTab(mInfoProcessingTabView->indexOf(preview));
        delete preview;
    }
    // Only the visible title changes. The object name stays, so a tab identifier stored with a
    // session still finds this page.
    mInfoProcessingTabView->setTabText(sTabIndex(mInfoProcessingTabView, State::kProcessTab),
                                       sText("convertTabTitle"));

    // The bottom bar: transport, status, Process.
    auto* bar = new QWidget;
    bar->setObjectName("mBottomBar");
    // A plain child widget does not paint its palette's window colour unless this is set.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, sStatusBackgroundColor);
    bar->setPalette(palette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    mPlaybackControlsUIHelper = new PlaybackControlsUIHelper(this);
    auto* rew = sNamed(new HYRewButton, "mRewButton");
    auto* playPause = sNamed(new HYPlayPauseButton, "mPlayPauseButton");
    auto* fwd = sNamed(new HYFwdButton, "mFwdButton");
    auto* loop = sNamed(new HYLoopButton, "mLoopButton");
    auto* slider = sNamed(new HYPlaybackSliderView, "mPlaybackSliderView");
    auto* volume = sNamed(new HYPlaybackVolumeView, "mPlaybackVolumeView");
    // The element type is spelled out because the controls are pointers to different classes, from
    // which no common type can be deduced. StrongFocus lets each take focus by Tab as well as by
    // click.
    for (QWidget* control : std::initializer_list<QWidget*>{rew, playPause, fwd, loop, slider, volume}) {
        control->setFocusPolicy(Qt::StrongFocus);
        barLayout->addWidget(control);
    }
    mPlaybackControlsUIHelper->setRewButton(rew);
    mPlaybackControlsUIHelper->setPlayPauseButton(playPause);
    mPlaybackControlsUIHelper->setFwdButton(fwd);
    mPlaybackControlsUIHelper->setLoopButton(loop);
    mPlaybackControlsUIHelper->setPlaybackSliderView(slider);
    mPlaybackControlsUIHelper->setPlaybackVolumeView(volume);
    mStatusView = new StatusView;
    mStatusView->setObjectName("mStatusView");
    // Room for a readable text beside the bar while a job reports its progress.
    mStatusView->setMinimumWidth(300);
    mStatusView->setStatus(mStatus);
    barLayout->addWidget(mStatusView, 1);
    mOpenInWaveformEditorButton = new QPushButton;
    mOpenInWaveformEditorButton->setObjectName("mOpenInWaveformEditorButton");
    barLayout->addWidget(mOpenInWaveformEditorButton);
    mProcessButton = new QPushButton(sText("convertButtonTitle"));
    mProcessButton->setObjectName("mProcessButton");
    barLayout->addWidget(mProcessButton);
    layout->addWidget(bar);

    mMediaAssetsOutlineViewNormalContextualMenu = new QMenu(window);
    mMediaAssetsOutlineViewNormalContextualMenu->setObjectName("mMediaAssetsOutlineViewNormalContextualMenu");
    mMediaAssetsOutlineViewProContextualMenu = new QMenu(window);
    mMediaAssetsOutlineViewProContextualMenu->setObjectName("mMediaAssetsOutlineViewProContextualMenu");

    // mOpenInWaveformEditorButton is left out of the chain; the constructor hides it.
    FocusChain::chain({rew, playPause, fwd, loop, slider, volume, mProcessButton});
    mBottomBar = bar;

    SSplitViewDelegate delegate;
    delegate.mPaneFrameChanged = [this](HYSplitView*, HYSplitSubview*, const QRect&, const QRect&) {
        panesLaidOut();
    };
    delegate.mDividerDoubleClicked = [this](HYSplitView*, int dividerIndex) {
        // The Alt key is read at the moment of the double click, as the callback itself brings
        // only the divider's index.
        dividerDoubleClicked(dividerIndex, QApplication::keyboardModifiers().testFlag(Qt::AltModifier));
    };
    mSplitView->setDelegate(delegate);
    // The split view's own connection (made first) lays the panes out and reports them before this one.
    connect(mSplitView, &QSplitter::splitterMoved, this, [this] {
        // panesLaidOut ignores a height of zero, so a drag to the bottom is stored here. The
        // opened height is left alone: after a drag down from 220 it still holds the last non-zero
        // height recorded, to which a double click can return.
        if (mRecordsPanes && mBottomSplitSubview->isCollapsed())
            CPreferences::set(kHSeparatorPosPref, Float32(0));
    });
}

void AudioConvertWindowController::restoreState(const CDictionaryX& state)
{
    // Each call only adds: the older keys extend what the newer ones opened or selected.
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(
        state.getArray(sKey(State::kExpandedItemsKey)));
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(
        state.getArray(sKey(State::kOlderExpandedItemsKey)));
    mMediaAssetsOutlineView->setSelectedMediaInfosArray(state.getArray(sKey(State::kSelectedKey)));
    mMediaAssetsOutlineView->setSelectedMediaInfosArray(state.getArray(sKey(State::kOlderSelectedKey)));
    // An identifier that matches no tab gives −1, which leaves the current tab as it is.
    mInfoProcessingTabView->setCurrentIndex(sTabIndex(mInfoProcessingTabView, State::startingTab(state)));
}

QString AudioConvertWindowController::selectedTabIdentifier() const
{
    QWidget* page = mInfoProcessingTabView->currentWidget();
    // With no current page the identifier is empty, so callers need no null test.
    return (page != nullptr) ? page->objectName() : QString();
}

bool AudioConvertWindowController::needToSaveSession()
{
    // A modified session counts only while the preference is exactly 1; with any other value the
    // answer is false however much has changed.
    return session()->isModified() && (CPreferences::getSInt32(kConvertDisplaySaveAlertPref) == 1);
}

bool AudioConvertWindowController::saveAndReturnSuccess()
{
    // The file's root entries that are neither the session's nor the window's stay; the window's own keys
    // are written anew, and its older keys, translated when the session was opened, go.
    CDictionaryX state = session()->getExtraSettings();
    // Clearing first matters for the keys written conditionally below: if three rows were selected
    // at the last save and none are now, the old selection would otherwise survive.
    for (const char* key : State::allKeys())
        state.removeKey(sKey(key));
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    mMediaAssetsOutlineView->currentSortType(&sortType, &sortOrder);
    state.setUInt32(sKey(State::kSortPropertyKey), sortType);
    state.setUInt32(sKey(State::kSortOrderKey), sortOrder);
    CArrayX opened;
    mMediaAssetsOutlineView->mediaAssetsOpenedAsContainers(opened);
    if (opened.getCount() > 0)
        state.setArray(sKey(State::kExpandedItemsKey), opened);
    CArrayX selected;
    mMediaAssetsOutlineView->selectedMediaInfos(selected);
    if (selected.getCount() > 0)
        state.setArray(sKey(State::kSelectedKey), selected);
    // The page's identifier goes through storedTab on the way out, as restoreState goes through
    // startingTab on the way in.
    state.setString(sKey(State::kTabSelectedKey),
                    CString(State::storedTab(selectedTabIdentifier()).toStdString()));
    state.setDictionary(sKey(State::kMediaInfoViewSettingsKey), mMediaInfosViewController->UISettings());
    state.setDictionary(sKey(State::kProcessSettingsViewSettingsKey),
                        mMediaAssetProcessSettingsViewController->UISettings());
    // writeToFile takes no state of its own, so the dictionary has to be on the session first. It
    // stays there even if writing fails, which is reported as false.
    session()->setExtraSettings(state);
    return session()->writeToFile() == 0;
}

void AudioConvertWindowController::finalizeSubviewSetup()
{
    // The restored frame reaches the split view first: before the window is laid out its panes have no
    // sizes, and a stored height would be cut down to nothing.
    if (QLayout* layout = sessionWindow()->layout())
        layout->activate();
    Float32 opened = CPreferences::getFloat(kHSeparatorOpenedPosPref);
    // NaN, zero and negative values all count as no usable height, and the pane then keeps the
    // size from the layout.
    if (!std::isnan(opened) && (opened > 0))
        setBottomPaneHeight(int(std::lround(opened)));
    // The opened height is applied first and the collapse second. A NaN here compares unequal to
    // zero, so an absent position leaves the pane open.
    if (CPreferences::getFloat(kHSeparatorPosPref) == 0)
        collapseBottomPane();
    // Set last, so that the two restoring calls above do not write their own sizes back to the
    // preferences.
    mRecordsPanes = true;
}

void AudioConvertWindowController::setBottomPaneHeight(int height)
{
    if (mSplitView->count() < 2)
        return;
    // The split view's own size: its panes have none yet while the window is being restored.
    int total = mSplitView->availableSize();
    // With 500 available and a list minimum of 145, a request for 400 becomes 355. With only 100
    // available the limit would be −45; the inner max raises it to 0, because std::clamp is
    // undefined when its upper bound lies below its lower one.
    height = std::clamp(height, 0, std::max(0, total - mTopSplitSubview->minimumHeight()));
    mSplitView->setSizes({total - height, height});
    mSplitView->layOutPanes(true);
    // Records the height the splitter really settled on, which may differ from the requested one,
    // provided recording has begun.
    panesLaidOut();
}

void AudioConvertWindowController::collapseBottomPane()
{
    // This alone stores nothing, since panesLaidOut skips zero; a caller that wants the collapse
    // remembered writes the position preference itself.
    setBottomPaneHeight(0);
}

void AudioConvertWindowController::panesLaidOut()
{
    if (!mRecordsPanes)
        return;
    QList<int> sizes = mSplitView->sizes();
    // With fewer than two panes there is no lower one, and the zero ends the method below.
    int height = (sizes.size() > 1) ? sizes[1] : 0;
    // A collapse is stored only where the user makes it (a double click on the divider, or the divider
    // dragged down to the bottom): a layout that squeezes the pane to nothing, while the window is built,
    // shown, made small or closed, must not hide the tabs from every later window.
    if (height == 0)
        return;
    // The first value is the present position, where zero means collapsed; the second is the
    // height to reopen to. At 220 both hold 220; after a double click the first becomes 0 and the
    // second stays 220.
    CPreferences::set(kHSeparatorPosPref, Float32(height));
    CPreferences::set(kHSeparatorOpenedPosPref, Float32(height));
}

void AudioConvertWindowController::dividerDoubleClicked(int dividerIndex, bool alternate)
{
    // The divider above the lower pane: the middle pane is not in the split view.
    if (mSplitView->widget(dividerIndex + 1) != mBottomSplitSubview)
        return;
    if (alternate) {
        setBottomPaneHeight(mBottomSplitSubviewInitialDimension);
        // Written after setBottomPaneHeight, so the full initial height replaces a clamped one
        // that panesLaidOut may have stored. A height too large for a later window is clamped
        // again when it is restored.
        CPreferences::set(kHSeparatorPosPref, Float32(mBottomSplitSubviewInitialDimension));
        CPreferences::set(kHSeparatorOpenedPosPref, Float32(mBottomSplitSubviewInitialDimension));
        return;
    }
    if (mBottomSplitSubview->isCollapsed()) {
        Float32 opened = CPreferences::getFloat(kHSeparatorOpenedPosPref);
        // Falls back to the initial height under the same test as finalizeSubviewSetup: a NaN,
        // zero or negative preference cannot reopen the pane.
        int height = std::isnan(opened) || (opened <= 0) ? mBottomSplitSubviewInitialDimension
                                                         : int(std::lround(opened));
        setBottomPaneHeight(height);
        // The size is read back from the splitter, so a clamped height is stored as it came out
        // and not as it was asked for.
        CPreferences::set(kHSeparatorPosPref, Float32(mSplitView->sizes().value(1)));
    } else {
        collapseBottomPane();
        // The opened height is not touched, which lets the next double click bring the pane back
        // to it.
        CPreferences::set(kHSeparatorPosPref, Float32(0));
    }
}

bool AudioConvertWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sessionWindow()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // The result decides the key's fate: true stops it here, false lets it go on to the
            // other filters and the window. The base class filter is not asked about the window's
            // key presses.
            return keyDown(static_cast<QKeyEvent*>(event));
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            Qt::DropAction action = draggingEntered(drag->mimeData(), drag->source());
            if (action == Qt::IgnoreAction)
                drag->ignore();
            else {
                // The action is set before accept, which keeps it; acceptProposedAction would put
                // the source's proposal back.
                drag->setDropAction(action);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The data is tested again at the drop, since what was acceptable during the last move
            // need not be so any more.
            if (draggingEntered(drop->mimeData(), drop->source()) == Qt::IgnoreAction) {
                drop->ignore();
                return true;
            }
            // Always reported as a copy, so a source that offered a move is not told to remove its
            // originals.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            performDragOperation(drop->mimeData());
            return true;
        }
        default:
            break;
        }
    }
    return SessionWindowController::eventFilter(watched, event);
}

void AudioConvertWindowController::pauseActivity()
{
    // The guard asks isActive and not isPlaying. resumeActivity uses the same test, so playback
    // starts again only if the helper still counts as active after the pause.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->pause();
}

void AudioConvertWindowController::resumeActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->play();
}

void AudioConvertWindowController::doClose()
{
    // The list lets go of the session's assets before the base class goes on with closing.
    mMediaAssetsOutlineView->setMediaAssets(CMediaAssetArray());
    SessionWindowController::doClose();
}

// The first matching action settles the answer; actions not named here are left to the base class.
bool AudioConvertWindowController::isActionEnabled(const QString& action, QAction* item)
{
    if (action == kImportFilesFoldersAction)
        return !CPresenter::hasSheet(sessionWindow());
    if (action == kImportMetadataAction)
        return convertSession()->getLibraries().getCount() > 0;
    if (action == kRemoveAssetsFromSessionAction)
        return mMediaAssetsOutlineView->selectedMediaAssets().getCount() > 0;
    if (action == kRevealInFinderAction) {
        CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
        for (UInt32 index = 0; index < selected.getCount(); index++) {
            CMediaAsset* asset = selected[index];
            TIArray<CFileX> files;
            asset->getFiles(files);
            // One asset that is available and has at least one file is enough: with two
            // unavailable assets and one such asset selected, the action is enabled. An empty
            // selection falls through to false.
            if ((asset->getAvailability() == CMediaAsset::kAvailabilityAvailable) && (files.getCount() > 0))
                return true;
        }
        return false;
    }
    return SessionWindowController::isActionEnabled(action, item);
}

bool AudioConvertWindowController::validateMenuItem(QAction* item)
{
    // Counts every asset in the list, not just the selected ones. The item's state is set as well
    // as returned, and a null item goes on to the base class.
    if ((item != nullptr) && (item->objectName() == kExportAssetListAsCSVAction)) {
        bool enabled = mMediaAssetsOutlineView->allMediaAssets().getCount() > 0;
        item->setEnabled(enabled);
        return enabled;
    }
    return SessionWindowController::validateMenuItem(item);
}
