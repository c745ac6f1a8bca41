// The keyboard order of the search and convert windows, walked with Tab and Shift+Tab as a person does:
// top to bottom and left to right, the tab bar and the page it shows before the bottom bar, and so it
// stays when the process panel makes controls again (a new destination folder, another output type) or a
// page is taken out and put back.
#include "../KeyboardWalk.h"
#include "AudioConvertWindowTestSupport.h"
#include "SearchWindowTestSupport.h"

#include "app/AudioConvertWindowController.h"
#include "framework/CFolderX.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/HYConstrainedViews.h"
#include "views/InterfaceAdditions.h"
#include "views/MenuAdditions.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Panel = MediaAssetProcessSettingsViewController;

Names sJoined(std::initializer_list<Names> parts)
{
    Names names;
    for (const Names& part : parts)
        names.insert(names.end(), part.begin(), part.end());
    return names;
}

// The process panel above its pages, then its pages' controls as they stand in the tests below.
const Names kPanelTop{"mMainPresetPopUpButton", "mMainPresetActionPopUpButton", "qt_tabwidget_tabbar"};
const Names kGeneralPage{"mGeneralDestinationSameRadioButton",
                         "mGeneralDestinationFolderRadioButton",
                         "pathComponent",
                         "choosePathButton",
                         "mGeneralDestinationSetPathButton",
                         "mGeneralRetainOriginalFolderStructureCheckBox",
                         "mGeneralNamingOptionPopUpButton",
                         "mGeneralLimitFilenameLengthCheckBox"};
const Names kWaveAudioPage{
    "mAudioProFileTypePopUpButton", "mAudioProFileTypeSettingsButton", "mAudioProCodecPopUpButton",
    "mAudioProBitDepthPopUpButton", "mAudioProSampleRatePopUpButton",  "mAudioProChannelsPopUpButton",
    "mAudioProFormatPopUpButton",   "mAudioProNormalizeCheckBox",      "mAudioProForceSampleRateCheckBox"};
// FLAC has codec settings and no forced sample rate.
const Names kFlacAudioPage{
    "mAudioProFileTypePopUpButton", "mAudioProFileTypeSettingsButton", "mAudioProCodecPopUpButton",
    "mAudioProCodecSettingsButton", "mAudioProBitDepthPopUpButton",    "mAudioProSampleRatePopUpButton",
    "mAudioProChannelsPopUpButton", "mAudioProFormatPopUpButton",      "mAudioProNormalizeCheckBox"};
const Names kMetadataPage{"mMetadataProduceMetadataCheckBox", "metadataOutlineView",
                          "mMetadataCopyFromSelectionButton"};
const Names kTransport{"mRewButton",  "mPlayPauseButton",    "mFwdButton",
                       "mLoopButton", "mPlaybackSliderView", "mPlaybackVolumeView"};

// The window's page of the tab (named by its identifier).
void sShowWindowPage(QTabWidget* tabs, const char* identifier)
{
    for (int index = 0; index < tabs->count(); index++)
        if (tabs->widget(index)->objectName() == identifier)
            tabs->setCurrentIndex(index);
    ASSERT_EQ(tabs->currentWidget()->objectName().toStdString(), identifier);
    uitest::pumpFor(0.02);
}

void sShowPanelPage(Panel* panel, const char* identifier)
{
    panel->mMainTabView->setCurrentWidget(
        InterfaceAdditions::tabViewItemForIdentifier(panel->mMainTabView, identifier));
    uitest::pumpFor(0.02);
}

// Chooses the output type in the file-type pop-up, as a person does.
void sChooseFileType(Panel* panel, const QString& name)
{
    HYPopUpButton* popUp = panel->mAudioProMediaFileFormatUIHelper->mFileTypePopUpButton;
    for (QAction* item : popUp->itemArray())
        if (item->text() == name) {
            item->trigger();
            uitest::pumpFor(0.02);
            return;
        }
    ADD_FAILURE() << "no file type " << name.toStdString();
}

// Chooses the folder with the general page's Set Folder button, as a person does in the folder chooser.
void sChooseDestination(Panel* panel, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    CPresenter::setScriptedAnswerer([folder](QDialog* dialog) {
        if (auto* chooser = qobject_cast<QFileDialog*>(dialog)) {
            chooser->setDirectory(QString::fromStdString(folder));
            chooser->selectFile(QString::fromStdString(folder));
            static_cast<QDialog*>(chooser)->accept();
        }
    });
    // Set Folder works once the outputs go to a folder.
    panel->mGeneralDestinationFolderRadioButton->click();
    uitest::pumpFor(0.02);
    auto chosen = [&] { return panel->settings()->mDestFolder.getPath() == CString(folder); };
    if (!chosen())
        panel->mGeneralDestinationSetPathButton->click();
    EXPECT_TRUE(uitest::pumpUntil(chosen)) << folder;
    CPresenter::setScriptedAnswerer(nullptr);
    uitest::pumpFor(0.02);
}

// Both walks from the start: Tab gives the names, Shift+Tab the same backwards; a picture of the window.
void sExpectWalks(QWidget* start, const Names& expected, const std::string& step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(uitest::keyboardWalk(start, Qt::Key_Tab), expected);
    EXPECT_EQ(uitest::keyboardWalk(start, Qt::Key_Backtab), uitest::backwards(expected));
    uitest::saveGrab(start->window(), step);
}

// A change made to the process panel, the page of the panel then shown and the controls Tab reaches on it.
struct SPanelChange
{
    const char* mName;
    std::function<void()> mChange;
    const char* mPanelPage;
    Names mPage;
};

class SearchWindowKeyboardOrderTests : public searchwindowtest::SearchWindowTest
{
protected:
    // A window listing one asset, selected; copying and converting write into folders that exist, so
    // that Copy and Convert take the focus.
    SearchWindowController& makeWindowWithASelection()
    {
        CMediaAsset* kick = addAsset("Kick.wav");
        SearchWindowController& controller = makeWindow();
        std::filesystem::create_directories(mFolder + "/copies");
        controller.searchSession()->getCopySettings().mDestination =
            CFolderX(CURLX(CString(mFolder + "/copies"), true, 0));
        CMediaAssetArray listed;
        listed.add(kick);
        controller.hySearchMasterOutlineViewShowMediaAssets(controller.searchMasterOutlineView(), listed);
        select(controller, {kick});
        controller.sessionWindow()->activateWindow();
        return controller;
    }

    const Names kTop{"searchField", "searchInDisplayedAssetsButton", "searchMasterOutlineView",
                     "mediaAssetsOutlineView", "qt_tabwidget_tabbar"};
    const Names kBottom =
        sJoined({kTransport, {"addToCurrentBinButton", "theNewSetButton", "theCopyButton", "processButton"}});
};

TEST_F(SearchWindowKeyboardOrderTests, TabGoesDownTheWindowThroughTheShownPageToTheBottomBarAndBack)
{
    SearchWindowController& controller = makeWindowWithASelection();
    Panel* panel = controller.mediaAssetProcessSettingsViewController();
    sChooseDestination(panel, mFolder + "/converted");

    struct SPageCase
    {
        const char* mTab;
        const char* mPanelPage;
        Names mPage;
    };
    const SPageCase pages[] = {
        {"assetInfo",
         nullptr,
         {"popUpButton", "libraryTextField", "pathComponent", "choosePathButton", "filenamesTextField",
          "fileTypeTextField", "durationTextField", "bitrateTextField", "dataForkSizeTextField",
          "resourceForkSizeTextField", "creationDateTextField", "modificationDateTextField",
          "spotlightCommentsTextField", "revealInFinderButton"}},
        {"copy",
         nullptr,
         {"pathComponent", "mSetDestinationButton", "mRetainOriginalFolderStructureCheckBox",
          "mNamingOptionPopUpButton", "mLimitFilenameLengthCheckBox"}},
        {"process", "general", sJoined({kPanelTop, kGeneralPage})},
        {"process", "audioPro", sJoined({kPanelTop, kWaveAudioPage})},
        {"process", "metadata", sJoined({kPanelTop, kMetadataPage})},
    };
    for (const SPageCase& page : pages) {
        sShowWindowPage(controller.tabView(), page.mTab);
        if (page.mPanelPage != nullptr)
            sShowPanelPage(panel, page.mPanelPage);
        uitest::pumpFor(0.02);
        sExpectWalks(controller.searchField(), sJoined({kTop, page.mPage, kBottom}),
                     std::string(page.mTab) + "-" + (page.mPanelPage != nullptr ? page.mPanelPage : "page"));
    }
}

TEST_F(SearchWindowKeyboardOrderTests, TheProcessPagesKeepTheirPlaceWhenThePanelMakesControlsAgain)
{
    SearchWindowController& controller = makeWindowWithASelection();
    Panel* panel = controller.mediaAssetProcessSettingsViewController();
    sShowWindowPage(controller.tabView(), "process");

    const SPanelChange changes[] = {
        {"destination", [&] { sChooseDestination(panel, mFolder + "/converted"); }, "general", kGeneralPage},
        // The path's components are made again, one more of them.
        {"deeper-destination", [&] { sChooseDestination(panel, mFolder + "/converted/deeper"); }, "general",
         kGeneralPage},
        {"flac", [&] { sChooseFileType(panel, "FLAC"); }, "audioPro", kFlacAudioPage},
        {"wave-again", [&] { sChooseFileType(panel, "WAVE"); }, "audioPro", kWaveAudioPage},
        {"page-taken-out-and-back",
         [&] {
             QTabWidget* pages = panel->mMainTabView;
             QWidget* audio = InterfaceAdditions::tabViewItemForIdentifier(pages, "audioPro");
             const int index = pages->indexOf(audio);
             const QString title = pages->tabText(index);
             pages->removeTab(index);
             pages->insertTab(index, audio, title);
         },
         "audioPro", kWaveAudioPage},
    };
    for (const SPanelChange& change : changes) {
        change.mChange();
        sShowPanelPage(panel, change.mPanelPage);
        sExpectWalks(controller.searchField(), sJoined({kTop, kPanelTop, change.mPage, kBottom}),
                     change.mName);
    }
}

class ConvertWindowKeyboardOrderTests : public convertwindowtest::AudioConvertWindowTest
{
};

TEST_F(ConvertWindowKeyboardOrderTests, TabGoesFromTheListThroughTheShownPageToConvertAndBack)
{
    // Into the sources' folders: Convert can start, so Tab reaches it.
    auto session = sessionWithAssets(1);
    session->getProcessSettings().mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
    auto controller = makeWindow(std::move(session));
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    list->setCurrentIndex(list->indexForMediaAsset(list->displayedMediaAssets()[0]));
    controller->sessionWindow()->activateWindow();
    Panel* panel = controller->processSettingsViewController();
    sShowWindowPage(controller->infoProcessingTabView(), "process");
    const Names top{"mMediaAssetsOutlineView", "qt_tabwidget_tabbar"};
    const Names bottom = sJoined({kTransport, {"mProcessButton"}});

    const SPanelChange cases[] = {
        {"built", [] {}, "audioPro", kWaveAudioPage},
        // The metadata list is made when the panel is set up, after the window is built.
        {"metadata", [] {}, "metadata", kMetadataPage},
        {"destination", [&] { sChooseDestination(panel, mFolder + "/converted"); }, "general", kGeneralPage},
        {"flac", [&] { sChooseFileType(panel, "FLAC"); }, "audioPro", kFlacAudioPage},
    };
    for (const SPanelChange& test : cases) {
        test.mChange();
        sShowPanelPage(panel, test.mPanelPage);
        sExpectWalks(list, sJoined({top, kPanelTop, test.mPage, bottom}), test.mName);
    }
}

} // namespace
