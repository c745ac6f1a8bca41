/*
 * Builds and drives the window of one search session: a source list beside an asset list with a
 * tab pane under it, and a playback and status bar at the bottom. The constructor creates the
 * views, fills them from the extra settings saved in the session, then registers for events. Pane
 * sizes live in the preferences instead: finalizeSubviewSetup() applies them, and from then on the
 * layout callbacks record them. saveAndReturnSuccess() gathers the state of the views back into
 * the session and writes it to its file. handleEvent() passes asset changes to the views and job
 * events to the progress windows.
 */
#include "app/SearchWindowController.h"

#include "app/SearchWindowState.h"
#include "framework/CArrayX.h"
#include "framework/CEventRegistry.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "panels/PanelTexts.h"
#include "views/CStringsTable.h"
#include "views/FocusChainOrder.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPlaybackSliderView.h"
#include "views/HYPlaybackVolumeView.h"
#include "views/HYSearchField.h"
#include "views/HYSplitView.h"
#include "views/HYTransportButtons.h"
#include "views/InterfaceAdditions.h"
#include "views/MediaAssetAudioWaveformViewController.h"
#include "views/MenuAdditions.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace State = SearchWindowState;

namespace {

CString sKey(const char* key)
{
    return CString(key);
}

QString sText(const char* key)
{
    return CStringsTable::getString(SearchWindowController::kStringsTable, key);
}

// The status line's background, one colour for the program.
const QColor sStatusBackgroundColor = QColor::fromRgbF(0.664f, 0.664f, 0.664f, 1.0f);

// Returns the widget it names, so that creation, naming and assignment fit in one expression and
// the member keeps its exact type.
template <class TWidget> TWidget* sNamed(TWidget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Finds a tab by the object name of its page, not by position, so the result stays right after a
// tab is removed. Gives -1 when no page has that name; QTabWidget::widget() answers null for it.
int sTabIndex(QTabWidget* tabs, const QString& identifier)
{
    for (int index = 0; index < tabs->count(); index++)
        if (tabs->widget(index)->objectName() == identifier)
            return index;
    return -1;
}

// A view controller's view placed to fill its parent.
void sFill(QWidget* parent, QWidget* view)
{
    // The layout is made only if the parent has none, because a QWidget accepts just one. Adding
    // the view to it also makes the view a child of the parent.
    if (parent->layout() == nullptr) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(view);
}

// The text of a job's start event ('Cpy1', 'Pro1').
constexpr OSType kStartTextParameter = 'InSt';

// Null means the event carries no asset array, and callers must test for it. The cast is
// unchecked: a sender has to put a CMediaAssetArray, and nothing else, under this parameter.
const CMediaAssetArray* sAssetsOf(const CEvent& event)
{
    return event.hasParameter(kMediaAssetArrayEventParameter)
               ? static_cast<const CMediaAssetArray*>(
                     event.getObjectParameter(kMediaAssetArrayEventParameter))
               : nullptr;
}

} // namespace

// The base class takes the session over before the body runs, so the body reaches it through the
// accessors. The order matters: buildWindow() creates the views, the saved state then goes into
// them, the panes are laid out, and event handlers are registered near the end.
SearchWindowController::SearchWindowController(std::unique_ptr<CSearchSession> session,
                                               ResultCode* outReadSessionFromFileError)
    : SessionWindowController(std::move(session), outReadSessionFromFileError, kWindowXPref, kWindowYPref,
                              kWindowWidthPref, kWindowHeightPref)
{
    mStatus = new Status(this);
    // The parameter named session hides the method of that name and is empty after the move above,
    // hence the explicit this.
    const CDictionaryX state = this->session()->getExtraSettings();
    CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    buildWindow();

    // The source list on the left, everything else on the right.
    mVerticalLeftSubview->setMinimumWidth(215);
    mVerticalRightSubview->setMinimumWidth(555);
    mSearchMasterOutlineView->setupWithSearchSession(
        searchSession(), state.getDictionary(sKey(State::kMasterListSettingsKey)));

    // The asset list above the tab pane; the middle pane is built and taken out.
    mHorizontalTopSplitSubview->setMinimumHeight(176);
    mHorizontalMiddleSplitSubview->setMinimumHeight(50);
    // These indices still count three panes: 0 is the asset list, 1 the waveform pane, 2 the tab
    // pane. Only the asset list may not be collapsed. Once the middle pane is taken out below, the
    // tab pane becomes index 1, which is the numbering used in the rest of the code.
    mHorizontalSplitView->setCollapsible(0, false);
    mHorizontalSplitView->setCollapsible(1, true);
    mHorizontalSplitView->setCollapsible(2, true);
    mHorizontalMiddleSplitSubview->hide();
    // Without a parent the pane leaves the splitter, and no Qt parent will delete it any more; the
    // destructor does that.
    mHorizontalMiddleSplitSubview->setParent(nullptr);
    // The tab pane keeps its height when the window is resized: the asset list takes the whole change.
    mHorizontalSplitView->setStretchFactor(0, 1);
    mHorizontalSplitView->setStretchFactor(1, 0);

    auto* searchMenu = new QMenu;
    searchMenu->setObjectName("searchFieldMenuTemplate");
    QAction* clear = searchMenu->addAction(sText("searchFieldClearText"));
    MenuAdditions::setTag(clear, HYSearchField::kClearRecentsMenuItemTag);
    // The separator carries the same tag as the title item after it, so the search field treats
    // the two alike.
    MenuAdditions::setTag(searchMenu->addSeparator(), HYSearchField::kRecentsTitleMenuItemTag);
    MenuAdditions::setTag(searchMenu->addAction(sText("searchFieldRecentSearchesText")),
                          HYSearchField::kRecentsTitleMenuItemTag);
    MenuAdditions::setTag(searchMenu->addAction(sText("recentsMenuItemTitle")),
                          HYSearchField::kRecentsMenuItemTag);
    mSearchField->setSearchMenuTemplate(searchMenu);
    mSearchField->setText(
        QString::fromStdString(state.getString(sKey(State::kSearchTextKey), CString()).getUTF8String()));

    mMediaAssetsOutlineView->setOptions(kMediaAssetsOutlineViewOptions);
    const UInt32 sortType = State::sortType(state, UInt32(CPreferences::getSInt32(kSortTypePref)));
    const UInt32 sortOrder = State::sortOrder(state, UInt32(CPreferences::getSInt32(kSortOrderPref)));
    mMediaAssetsOutlineView->setSortTypePref(kSortTypePref);
    mMediaAssetsOutlineView->setSortOrderPref(kSortOrderPref);
    mMediaAssetsOutlineView->setup(&CMetadataItemViewInfos::getSearchColumnSettings(), &registry,
                                   kDisplayedColumnsPref, sortType, sortOrder);
    restoreLists(state);
    mMediaAssetsOutlineView->setContextualMenu(mMediaAssetsOutlineViewNormalContextualMenu);
    mMediaAssetsOutlineView->setFocus();

    mAddToCurrentBinButton->setIsAddingToBin(true);
    mRemoveFromCurrentBinButton->setIsAddingToBin(false);
    mWaveformEditButton->hide();

    mTabView->constrainToCurrentFrame();
    // removeTab() only takes the page out of the tab widget and does not delete it, so the page is
    // deleted separately. The lookup also covers a preview page that is not there: index -1 gives
    // a null widget and the block is skipped.
    if (QWidget* preview = mTabView->widget(sTabIndex(mTabView, State::kVideoPreviewTab))) {
        mTabView->removeTab(mTabView->indexOf(preview));
        delete preview;
    }
    // Looked up after the preview page has gone, since its removal shifts the later tabs: the copy
    // page, added third, moves from index 2 to 1.
    mTabView->setCurrentIndex(sTabIndex(mTabView, State::startingTab(state)));

    mMediaInfosViewController->setupWithHYMetadataRegistry(
        &registry, registry.getFamilies(kMediaInfoCategoryMask, CMetadataRegistry::kListFlagSortByName), 0);
    sFill(mMediaInfosParentView, mMediaInfosViewController->view());
    mMediaInfosViewController->setUISettings(state.getDictionary(sKey(State::kMediaInfoViewSettingsKey)));

    // The pane gets the address of the session's own copy settings, not of a copy. The process
    // settings below are handed over in the same way, and the playback helper gets the same object
    // as the process pane.
    mMediaAssetCopierSettingsViewController->setup(&searchSession()->getCopySettings(),
                                                   kLastCopyDestinationPref, kLegacyLastCopyDestinationPref);
    sFill(mMediaAssetCopierSettingsParentView, mMediaAssetCopierSettingsViewController->view());

    mMediaAssetProcessSettingsViewController->setup(&searchSession()->getProcessSettings(), &registry,
                                                    kProcessSettingsOptions);
    sFill(mMediaAssetProcessSettingsParentView, mMediaAssetProcessSettingsViewController->view());
    mMediaAssetProcessSettingsViewController->setUISettings(
        state.getDictionary(sKey(State::kProcessSettingsViewSettingsKey)));

    mStatusBGView->setColor(sStatusBackgroundColor);
    mStatusView->setStatus(mStatus);

    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(&searchSession()->getProcessSettings());
    // Comes after buildBottomBar() has given the helper its buttons and after the process settings
    // are set, so it wakes up with its parts in place.
    mPlaybackControlsUIHelper->awakeFromNib();
    mPlaybackControlsUIHelper->attachToWindow(sessionWindow());
    // The question is asked anew at each call, so the arrow keys follow the playback state of that
    // moment. The lambda holds a bare pointer to this controller.
    mMediaAssetsOutlineView->setArrowKeysGoToTransport(
        [this] { return mPlaybackControlsUIHelper->isPlaying(); });

    reloadOpenWithApplicationMenu();
    // Both splitters are laid out now so that the height read next is a real one. That height is
    // what an Alt double click on the divider returns to, and the fallback when no opened height
    // is stored.
    mVerticalSplitView->layOutPanes(false);
    mHorizontalSplitView->layOutPanes(false);
    mHorizontalBottomSplitSubviewInitialDimension =
        (mHorizontalBottomSplitSubview != nullptr) ? mHorizontalBottomSplitSubview->height() : 0;

    // Keyboard order, top to bottom and left to right: the search bar, the source list, the asset list,
    // the tabs and the page they show, then the bottom bar. The pages are filled above and their views make
    // controls later on (path components, the metadata list): the keeper holds them in their place.
    new FocusChainOrder(sessionWindow(),
                        {mSearchField, mSearchInDisplayedAssetsButton, mSearchMasterOutlineView,
                         mMediaAssetsOutlineView, mHorizontalMiddleSplitSubview, mTabView, mStatusBGView});
    // Overrides the focus given to the asset list earlier: the last call decides where the
    // keyboard starts.
    mSearchMasterOutlineView->setFocus();
    sessionWindow()->addKeyboardInputHandler(this);
    // Filling the views may have marked the session as changed. Clearing the flag here makes
    // needToSaveSession() report only what changes after the window is set up.
    this->session()->setModified(false);
    updateUI();
    updateStatus();

    // Registered only after the views exist, because handleEvent() uses the asset list and the
    // info pane without a null check. The copier and processor events it also handles are not in
    // this list.
    for (OSType kind : {kMediaAssetsUpdatedEventKind, kMediaAssetsRemovedEventKind,
                        kOpenWithApplicationAddedEventKind, kSearchSessionSettingsChangedEventKind})
        CEventRegistry::addHandler(CEvent(kEventClassCustom, kind).getClassAndKind(), bridge());
    connectCommands();
}

// Takes the controller out of everything that could still call it before it lets go of data. Event
// handlers go first, then the keyboard handler, then the listeners of the lists.
SearchWindowController::~SearchWindowController()
{
    CEventRegistry::removeHandlerFromAll(bridge());
    // The window can be gone already, so it is tested before the handler added in the constructor
    // is removed.
    if (QWidget* window = sessionWindow())
        static_cast<HYWindow*>(window)->removeKeyboardInputHandler(this);
    mSearchMasterOutlineView->setListener(nullptr);
    // The lists hold the database's assets and the session's bins: they let them go before the base
    // deletes the session.
    mMediaAssetsOutlineView->setListener(nullptr);
    // The listener was cleared just before, so emptying the list cannot call back into a
    // controller that is being destroyed.
    mMediaAssetsOutlineView->setMediaAssets(CMediaAssetArray());
    mPlaybackControlsUIHelper->setMediaAssets(CMediaAssetArray());
    // The constructor took this pane out of the splitter and left it without a parent, so no other
    // widget deletes it.
    delete mHorizontalMiddleSplitSubview;
}

// The cast needs no check because the constructor accepts nothing but a CSearchSession.
CSearchSession* SearchWindowController::searchSession() const
{
    return static_cast<CSearchSession*>(session());
}

// Creates the widgets and view controllers and wires them to this controller, but puts no session
// data in them; the constructor does that afterwards. Must run once, before any member view is
// used. Object names matter beyond debugging, as tabs are found and saved by the names of their
// pages.
void SearchWindowController::buildWindow()
{
    SessionWindow* window = sessionWindow();
    window->setObjectName("SearchWindow");
    window->resize(980, 680);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mVerticalSplitView = sNamed(new HYSplitView(Qt::Horizontal), "verticalSplitView");
    mSearchMasterOutlineView = sNamed(new HYSearchMasterOutlineView, "searchMasterOutlineView");
    mSearchMasterOutlineView->setListener(this);
    mSearchMasterOutlineView->installStandardContextualMenus(window);
    mSearchMasterOutlineView->resize(240, 600);
    mVerticalLeftSubview =
        sNamed(mVerticalSplitView->addSubview(mSearchMasterOutlineView), "mVerticalLeftSubview");

    // The right side: the search bar, then the asset list above the tab pane.
    auto* right = new QWidget;
    right->resize(740, 600);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* searchBar = new QWidget;
    auto* searchBarLayout = new QHBoxLayout(searchBar);
    searchBarLayout->setContentsMargins(6, 4, 6, 4);
    mSearchField = sNamed(new HYSearchField, "searchField");
    mSearchField->setPlaceholderText(sText("searchFieldPlaceholder"));
    mSearchInDisplayedAssetsButton =
        sNamed(new QPushButton(sText("searchInDisplayedAssetsButtonTitle")), "searchInDisplayedAssetsButton");
    searchBarLayout->addWidget(mSearchField, 1);
    searchBarLayout->addWidget(mSearchInDisplayedAssetsButton);
    rightLayout->addWidget(searchBar);

    mHorizontalSplitView = sNamed(new HYSplitView(Qt::Vertical), "horizontalSplitView");
    mHorizontalSplitView->setChildrenCollapsible(true);
    mMediaAssetsOutlineView = sNamed(new HYMediaAssetsOutlineView, "mediaAssetsOutlineView");
    mMediaAssetsOutlineView->setListener(this);
    mMediaAssetsOutlineView->resize(740, 330);
    mMediaAssetAudioWaveformParentView = sNamed(new QWidget, "mediaAssetAudioWaveformParentView");
    mMediaAssetAudioWaveformParentView->resize(740, 80);
    mTabView = sNamed(new HYTabView, "tabView");
    mMediaInfosParentView =
        InterfaceAdditions::addScrollingTabPage(mTabView, State::kAssetInfoTab, sText("assetInfoTabTitle"));
    InterfaceAdditions::addScrollingTabPage(mTabView, State::kVideoPreviewTab, sText("videoPreviewTabTitle"));
    mMediaAssetCopierSettingsParentView =
        InterfaceAdditions::addScrollingTabPage(mTabView, State::kCopyTab, sText("copyTabTitle"));
    mMediaAssetProcessSettingsParentView =
        InterfaceAdditions::addScrollingTabPage(mTabView, State::kProcessTab, sText("processTabTitle"));
    mTabView->resize(740, 240);
    // The order of these addSubview() calls fixes the pane indices: asset list, waveform, tabs.
    mHorizontalTopSplitSubview =
        sNamed(mHorizontalSplitView->addSubview(mMediaAssetsOutlineView), "mHorizontalTopSplitSubview");
    mHorizontalMiddleSplitSubview =
        sNamed(mHorizontalSplitView->addSubview(mMediaAssetAudioWaveformParentView),
               "mHorizontalMiddleSplitSubview");
    mHorizontalBottomSplitSubview =
        sNamed(mHorizontalSplitView->addSubview(mTabView), "mHorizontalBottomSplitSubview");
    rightLayout->addWidget(mHorizontalSplitView, 1);
    mVerticalRightSubview = sNamed(mVerticalSplitView->addSubview(right), "mVerticalRightSubview");
    mVerticalSplitView->setCollapsible(0, false);
    mVerticalSplitView->setCollapsible(1, false);
    layout->addWidget(mVerticalSplitView, 1);

    mMediaInfosViewController = new MediaInfosViewController(this);
    mMediaInfosViewController->setListener(this);
    mMediaAssetAudioWaveformViewController = new MediaAssetAudioWaveformViewController(this);
    mMediaAssetAudioWaveformViewController->loadView();
    sFill(mMediaAssetAudioWaveformParentView, mMediaAssetAudioWaveformViewController->view());
    mMediaAssetCopierSettingsViewController = new MediaAssetCopierSettingsViewController(this);
    mMediaAssetCopierSettingsViewController->setListener(this);
    mMediaAssetProcessSettingsViewController = new MediaAssetProcessSettingsViewController(this);
    mMediaAssetProcessSettingsViewController->setListener(this);

    buildBottomBar(window);

    mMediaAssetsOutlineViewNormalContextualMenu =
        sNamed(new QMenu(window), "mediaAssetsOutlineViewNormalContextualMenu");
    mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu =
        sNamed(new QMenu(sText("openWithMenuTitle"), mMediaAssetsOutlineViewNormalContextualMenu),
               "mediaAssetsOutlineViewNormalContextualMenuOpenWithMenu");
    buildAssetContextualMenu(mMediaAssetsOutlineViewNormalContextualMenu,
                             mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu);
    mMediaAssetsOutlineViewProContextualMenu =
        sNamed(new QMenu(window), "mediaAssetsOutlineViewProContextualMenu");
    // Giving the submenu a parent menu settles who deletes it but does not make it appear there;
    // addMenu() does that. For the normal menu, the submenu is passed to
    // buildAssetContextualMenu() instead.
    mMediaAssetsOutlineViewProContextualMenuOpenWithMenu =
        sNamed(new QMenu(sText("openWithMenuTitle"), mMediaAssetsOutlineViewProContextualMenu),
               "mediaAssetsOutlineViewProContextualMenuOpenWithMenu");
    mMediaAssetsOutlineViewProContextualMenu->addMenu(mMediaAssetsOutlineViewProContextualMenuOpenWithMenu);

    // The window is the Qt parent of the progress windows and deletes them with itself, which is
    // why handleEvent() tests these pointers before each use.
    mMediaAssetCopierProgressWindow = new MediaAssetCopierProgressWindow(window);
    mMediaAssetProcessorProgressWindow = new MediaAssetProcessorProgressWindow(window);
    mMediaAssetPlayerAnalysisProgressWindow = new MediaAssetPlayerAnalysisProgressWindow(window);

    // The callbacks are connected last, when the panes they measure have been added. Until
    // finalizeSubviewSetup() has run, the frame callbacks return without recording anything.
    SSplitViewDelegate horizontal;
    horizontal.mPaneFrameChanged = [this](HYSplitView*, HYSplitSubview*, const QRect&, const QRect&) {
        horizontalPanesLaidOut();
    };
    // The Alt key is read at the moment of the double click, since the callback is told only which
    // divider was hit.
    horizontal.mDividerDoubleClicked = [this](HYSplitView*, int dividerIndex) {
        dividerDoubleClicked(dividerIndex, QApplication::keyboardModifiers().testFlag(Qt::AltModifier));
    };
    mHorizontalSplitView->setDelegate(horizontal);
    SSplitViewDelegate vertical;
    vertical.mPaneFrameChanged = [this](HYSplitView*, HYSplitSubview*, const QRect&, const QRect&) {
        verticalPanesLaidOut();
    };
    mVerticalSplitView->setDelegate(vertical);
}

// Needs the window's layout to exist, because the bar is appended to it; called after the split
// view was added, it ends up at the bottom. The order of the controls here is both their order on
// screen and their keyboard order.
void SearchWindowController::buildBottomBar(QWidget* window)
{
    mStatusBGView = sNamed(new ColorView, "statusBGView");
    auto* barLayout = new QHBoxLayout(mStatusBGView);
    barLayout->setContentsMargins(8, 4, 8, 4);
    mPlaybackControlsUIHelper = new PlaybackControlsUIHelper(this);
    auto* rew = sNamed(new HYRewButton, "mRewButton");
    auto* playPause = sNamed(new HYPlayPauseButton, "mPlayPauseButton");
    auto* fwd = sNamed(new HYFwdButton, "mFwdButton");
    auto* loop = sNamed(new HYLoopButton, "mLoopButton");
    auto* slider = sNamed(new HYPlaybackSliderView, "mPlaybackSliderView");
    auto* volume = sNamed(new HYPlaybackVolumeView, "mPlaybackVolumeView");
    mAddToCurrentBinButton = sNamed(new HYBinToggleButton, "addToCurrentBinButton");
    mRemoveFromCurrentBinButton = sNamed(new HYBinToggleButton, "removeFromCurrentBinButton");
    mTheNewSetButton = sNamed(new HYNewSetButton, "theNewSetButton");
    mWaveformEditButton = sNamed(new HYWaveformEditButton, "waveformEditButton");
    mStatusView = sNamed(new StatusView, "statusView");
    mTheCopyButton = sNamed(new QPushButton(sText("copyButtonTitle")), "theCopyButton");
    mProcessButton = sNamed(new QPushButton(sText("processButtonTitle")), "processButton");
    mAddToCurrentBinButton->setToolTip(sText("addToCurrentBinToolTip"));
    mRemoveFromCurrentBinButton->setToolTip(sText("removeFromCurrentBinToolTip"));
    mTheNewSetButton->setToolTip(sText("newSetToolTip"));

    // A named list keeps its elements alive to the end of the method, so it can serve the loop
    // here and the focus chain at the end.
    std::initializer_list<QWidget*> controls = {rew,
                                                playPause,
                                                fwd,
                                                loop,
                                                slider,
                                                volume,
                                                mAddToCurrentBinButton,
                                                mRemoveFromCurrentBinButton,
                                                mTheNewSetButton,
                                                mWaveformEditButton};
    for (QWidget* control : controls) {
        // Strong focus lets a control be reached by Tab as well as by click; without it, custom
        // views like the slider could drop out of the keyboard order.
        control->setFocusPolicy(Qt::StrongFocus);
        barLayout->addWidget(control);
    }
    // The status text is the only item with a stretch factor, so it takes the spare width and
    // pushes the copy and process buttons to the right edge.
    barLayout->addWidget(mStatusView, 1);
    barLayout->addWidget(mTheCopyButton);
    barLayout->addWidget(mProcessButton);
    window->layout()->addWidget(mStatusBGView);

    mPlaybackControlsUIHelper->setRewButton(rew);
    mPlaybackControlsUIHelper->setPlayPauseButton(playPause);
    mPlaybackControlsUIHelper->setFwdButton(fwd);
    mPlaybackControlsUIHelper->setLoopButton(loop);
    mPlaybackControlsUIHelper->setPlaybackSliderView(slider);
    mPlaybackControlsUIHelper->setPlaybackVolumeView(volume);

    // The focus chain runs over the controls and then the two buttons. The status view is left out
    // of it.
    QList<QWidget*> barOrder(controls);
    barOrder << mTheCopyButton << mProcessButton;
    FocusChain::chain(barOrder);
}

// Reads back the opened items and the selection that saveAndReturnSuccess() stores, and also an
// older key which that method does not write.
void SearchWindowController::restoreLists(const CDictionaryX& state)
{
    // Each call only adds: the older key extends what the newer one opened.
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(
        state.getArray(sKey(State::kExpandedItemsKey)));
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(
        state.getArray(sKey(State::kOlderExpandedItemsKey)));
    mMediaAssetsOutlineView->setSelectedMediaInfosArray(state.getArray(sKey(State::kSelectedKey)));
}

// The name of the page rather than its index, so a saved session finds the same tab even if the
// tabs are numbered differently. Empty when no page is shown.
QString SearchWindowController::selectedTabIdentifier() const
{
    QWidget* page = mTabView->currentWidget();
    return (page != nullptr) ? page->objectName() : QString();
}

bool SearchWindowController::needToSaveSession()
{
    return session()->isModified();
}

// Collects the state of each view in a dictionary, hands it to the session and writes the session.
// True only when writeToFile() returns 0. The keys have to match those the constructor reads, or a
// setting is saved and never restored.
bool SearchWindowController::saveAndReturnSuccess()
{
    // A new dictionary: the window's keys alone, the older ones read at set-up are gone.
    CDictionaryX state;
    state.setDictionary(sKey(State::kMasterListSettingsKey), mSearchMasterOutlineView->UISettings());
    state.setString(sKey(State::kSearchTextKey), toCString(mSearchField->text()));
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    mMediaAssetsOutlineView->currentSortType(&sortType, &sortOrder);
    state.setUInt32(sKey(State::kSortPropertyKey), sortType);
    state.setUInt32(sKey(State::kSortOrderKey), sortOrder);
    CArrayX opened;
    mMediaAssetsOutlineView->mediaAssetsOpenedAsContainers(opened);
    // An empty list leaves its key out of the dictionary altogether; the selection below is
    // treated the same way.
    if (opened.getCount() > 0)
        state.setArray(sKey(State::kExpandedItemsKey), opened);
    CArrayX selected;
    mMediaAssetsOutlineView->selectedMediaInfos(selected);
    if (selected.getCount() > 0)
        state.setArray(sKey(State::kSelectedKey), selected);
    state.setString(sKey(State::kTabSelectedKey), toCString(selectedTabIdentifier()));
    state.setDictionary(sKey(State::kMediaInfoViewSettingsKey), mMediaInfosViewController->UISettings());
    state.setDictionary(sKey(State::kWaveformViewSettingsKey),
                        mMediaAssetAudioWaveformViewController->UISettings());
    state.setDictionary(sKey(State::kProcessSettingsViewSettingsKey),
                        mMediaAssetProcessSettingsViewController->UISettings());
    // The session must have the new state before it is written, or the file would get the previous
    // one.
    session()->setExtraSettings(state);
    return session()->writeToFile() == 0;
}

// Applies the stored pane sizes once the window has its final frame. It works in three steps: the
// source list's width, the last opened height of the tab pane, then the closed state if the pane
// was left closed.
void SearchWindowController::finalizeSubviewSetup()
{
    // The restored frame reaches the split views first, so that the widths and heights below are taken
    // out of the sizes the window will show.
    if (QLayout* layout = sessionWindow()->layout())
        layout->activate();
    // On the first launch the source list is as wide as its name and search columns want.
    const Float32 width = CPreferences::hasValue(kHBarPosPref)
                              ? CPreferences::getFloat(kHBarPosPref)
                              : Float32(mSearchMasterOutlineView->sizeHint().width());
    // NaN stands for no usable width and leaves the split as it was laid out. It has to be caught
    // before lround(), whose result for NaN is unspecified.
    if (!std::isnan(width)) {
        if (mVerticalSplitView->count() == 2) {
            const int total = mVerticalSplitView->availableSize();
            // Keeps both sides at or above their minimum widths of 215 and 555 where there is
            // room. With 800 available, a stored 300 is cut to 800 - 555 = 245. With 700 available
            // that limit would be 145, below the lower bound, and std::clamp is undefined for
            // crossed bounds; the inner max raises it to 215, and the right side gets 485.
            const int left = std::clamp(int(std::lround(width)), mVerticalLeftSubview->minimumWidth(),
                                        std::max(mVerticalLeftSubview->minimumWidth(),
                                                 total - mVerticalRightSubview->minimumWidth()));
            mVerticalSplitView->setSizes({left, total - left});
            mVerticalSplitView->layOutPanes(true);
        }
    }
    // The opened height is applied first and a stored position of 0 then closes the pane. If the
    // position is NaN the comparison is false and the pane stays open.
    const Float32 opened = CPreferences::getFloat(kVBarOpenedPosPref);
    if (!std::isnan(opened))
        setTabPaneHeight(int(std::lround(opened)));
    if (CPreferences::getFloat(kVBarPosPref) == 0)
        setTabPaneHeight(0);
    // Set last, so that the sizes applied above are not written back as if the user had chosen
    // them. From here on each layout of the panes updates the preferences.
    mRecordsPanes = true;
}

// Gives the tab pane the wanted height and the asset list the rest. 0 closes the pane. The caller
// may pass any height, as it is brought into range here.
void SearchWindowController::setTabPaneHeight(int height)
{
    if (mHorizontalSplitView->count() < 2)
        return;
    // The split view's own size: its panes have none yet while the window is being restored.
    const int total = mHorizontalSplitView->availableSize();
    // The asset list keeps its minimum of 176 and the tab pane gets at most what is left: with 500
    // available, a request for 400 becomes 324 and the sizes are 176 and 324. When less than 176
    // is available the upper bound is 0, not negative, and the pane closes.
    height = std::clamp(height, 0, std::max(0, total - mHorizontalTopSplitSubview->minimumHeight()));
    mHorizontalSplitView->setSizes({total - height, height});
    mHorizontalSplitView->layOutPanes(true);
    // Called directly, so the height is recorded even if the split view reports no frame change.
    horizontalPanesLaidOut();
}

// Keeps two values: the current height, which may be 0, and the last height above 0. Dragging the
// pane to 180 and then closing it leaves 0 in the first and 180 in the second, which is how a
// double click can bring back 180.
void SearchWindowController::horizontalPanesLaidOut()
{
    if (!mRecordsPanes)
        return;
    // Index 1 is the tab pane, as the middle pane is out of the splitter. value() gives 0 rather
    // than failing if there is no such pane.
    const int height = mHorizontalSplitView->sizes().value(1);
    CPreferences::set(kVBarPosPref, Float32(height));
    if (height > 0)
        CPreferences::set(kVBarOpenedPosPref, Float32(height));
}

// Records the width of the source list, the value finalizeSubviewSetup() reads at the next start.
void SearchWindowController::verticalPanesLaidOut()
{
    if (!mRecordsPanes)
        return;
    CPreferences::set(kHBarPosPref, Float32(mVerticalSplitView->sizes().value(0)));
}

// A plain double click toggles the tab pane between closed and its last opened height. With Alt it
// goes back to the height it had when the window was built.
void SearchWindowController::dividerDoubleClicked(int dividerIndex, bool alternate)
{
    // The divider above the tab pane: the middle pane is not in the split view.
    if (mHorizontalSplitView->widget(dividerIndex + 1) != mHorizontalBottomSplitSubview)
        return;
    if (alternate) {
        setTabPaneHeight(mHorizontalBottomSplitSubviewInitialDimension);
        // Both preferences take the initial height itself, also when setTabPaneHeight() had to
        // settle for less in a small window.
        CPreferences::set(kVBarPosPref, Float32(mHorizontalBottomSplitSubviewInitialDimension));
        CPreferences::set(kVBarOpenedPosPref, Float32(mHorizontalBottomSplitSubviewInitialDimension));
        return;
    }
    if (mHorizontalBottomSplitSubview->isCollapsed()) {
        const Float32 opened = CPreferences::getFloat(kVBarOpenedPosPref);
        // Without a usable opened height, NaN or not above 0, the initial one is used; otherwise
        // the double click would reopen the pane at no height.
        setTabPaneHeight((std::isnan(opened) || (opened <= 0)) ? mHorizontalBottomSplitSubviewInitialDimension
                                                               : int(std::lround(opened)));
        // Reads the height back from the splitter, because the requested one may have been
        // reduced.
        CPreferences::set(kVBarPosPref, Float32(mHorizontalSplitView->sizes().value(1)));
    } else {
        // Closing leaves the opened height preference alone, so the next double click can return
        // to it.
        setTabPaneHeight(0);
        CPreferences::set(kVBarPosPref, Float32(0));
    }
}

bool SearchWindowController::handleKeyPress(QKeyEvent* event)
{
    // Delete in the asset list removes its selected assets from what the source list shows, as the
    // Remove item does (the database asks first when the assets are to leave it); in the other controls
    // the key is theirs.
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a child of the list, such as its viewport, so descendants count as
    // well.
    const bool inAssetList = (focus != nullptr) && ((focus == mMediaAssetsOutlineView) ||
                                                    mMediaAssetsOutlineView->isAncestorOf(focus));
    if (!isDeleteKey(event) || !inAssetList)
        return false;
    // The source list decides whether removal is allowed for what it shows now. If it is not, the
    // key is still reported as handled and goes no further.
    if (mSearchMasterOutlineView->isActionEnabled(SearchWindowCommandRules::kRemoveAssetAction, nullptr))
        performAction(SearchWindowCommandRules::kRemoveAssetAction);
    return true;
}

void SearchWindowController::pauseActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->pause();
}

void SearchWindowController::resumeActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->play();
}

// Returns 0 for the events it deals with itself; other classes and kinds go to the base class. Job
// events act on the progress windows, the remaining ones on the views.
UInt64 SearchWindowController::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return SessionWindowController::handleEvent(event);
    switch (event.getKind()) {
    case kMediaAssetsUpdatedEventKind:
        mMediaAssetsOutlineView->currentMediaAssetsUpdated();
        mMediaInfosViewController->currentMediaInfosUpdated();
        // The list and the info pane refresh what they already show, but the waveform controller
        // needs to know which assets changed, so it is told only when the event names them.
        if (const CMediaAssetArray* assets = sAssetsOf(event))
            mMediaAssetAudioWaveformViewController->notifyMediaAssetsUpdated(*assets);
        return 0;
    case kMediaAssetsRemovedEventKind:
        // Without an asset array there is nothing to identify what went away, and the list stays
        // as it is.
        if (const CMediaAssetArray* assets = sAssetsOf(event))
            mMediaAssetsOutlineView->removeMediaAssets(*assets);
        return 0;
    case kOpenWithApplicationAddedEventKind:
        reloadOpenWithApplicationMenu();
        return 0;
    case kSearchSessionSettingsChangedEventKind:
        // The assets are the same and only need painting again, so a repaint is scheduled instead
        // of a reload, which leaves the rows in place.
        mMediaAssetsOutlineView->viewport()->update();
        mPlaybackControlsUIHelper->updateUI();
        return 0;
    case kCopierStartedEventKind:
    case kProcessorStartedEventKind: {
        // The two windows have different types. Casting one branch to the common base gives the
        // conditional expression a single type; the finished case below does the same with
        // QDialog.
        JobProgressWindow* progress =
            (event.getKind() == kCopierStartedEventKind)
                ? static_cast<JobProgressWindow*>(mMediaAssetCopierProgressWindow.data())
                : mMediaAssetProcessorProgressWindow.data();
        if (progress != nullptr) {
            // The reset comes before the message, so that nothing from the previous run stands
            // beside the new text and the text is not lost to the reset.
            progress->resetUI();
            const auto* text = static_cast<const CString*>(event.getObjectParameter(kStartTextParameter));
            // A start event without text shows an empty message rather than dereferencing null.
            progress->updateUIProgressMessage((text != nullptr) ? toQString(*text) : QString());
        }
        return 0;
    }
    case kCopierProgressEventKind:
        if (mMediaAssetCopierProgressWindow != nullptr)
            mMediaAssetCopierProgressWindow->updateUIFromEvent(event);
        return 0;
    case kProcessorProgressEventKind:
        if (mMediaAssetProcessorProgressWindow != nullptr)
            mMediaAssetProcessorProgressWindow->updateUIFromEvent(event);
        return 0;
    case kCopierFinishedEventKind:
    case kProcessorFinishedEventKind: {
        QDialog* progress = (event.getKind() == kCopierFinishedEventKind)
                                ? static_cast<QDialog*>(mMediaAssetCopierProgressWindow.data())
                                : mMediaAssetProcessorProgressWindow.data();
        // Only hiding the sheet depends on the progress window. The controls and the status line
        // are refreshed in either case, because the end of the job can change both.
        if (progress != nullptr)
            JobInterface::hideProgressSheet(sessionWindow(), progress);
        updateUI();
        updateStatus();
        return 0;
    }
    default:
        return SessionWindowController::handleEvent(event);
    }
}
