/*
 * Drives the inspector's controller through its public interface and checks what it then displays:
 * the installed view, the pop-up's panes, the field texts, and where an edit ends up. Tests make
 * their assets in libraries under the fixture's temporary folder and hand them over with
 * setMediaInfos, then read texts, parents and visibility from the widgets. The controller comes
 * from the fixture, which builds it on the first controller() call and returns the same object
 * afterwards. Families and display options therefore count only on that first call, and a test
 * that needs other ones must reset mController.
 */
#include "MediaInfoTestSupport.h"

#include "../LogCapture.h"

#include "tags/id3/CID3TagMetadataItems.h"
#include "views/HYPathControl.h"
#include "views/MenuAdditions.h"

using namespace mediainfotest;

namespace {

// Stands in for the window that owns the inspector: it answers the validation with mAllow and
// counts the reveal requests, so a test can steer the button and see whether a click got through.
class RevealListener : public MediaInfosViewControllerListener
{
public:
    bool mAllow = false;
    int mReveals = 0;
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController*) override { return mAllow; }
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController*) override { mReveals++; }
};

// Adds nothing to InspectorTest; it only gives these tests a suite name of their own.
class MediaInfosViewControllerTests : public InspectorTest
{
};

} // namespace

// One controller goes through all the cases in order, so every step also checks that the view of
// the step before was taken out. The asset case comes back at the end to show that a detached view
// can be installed again.
TEST_F(MediaInfosViewControllerTests, TheInstalledViewFollowsTheKindsOfTheSelection)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* asset = handMadeAsset(library, "a.wav", {44100, 48000});
    // With no sample rates the file gets no audio track, just the one video track. The name is
    // only a label: the helper sets the same file type whatever the extension.
    CMediaAsset* videoAsset = handMadeAsset(library, "v.mov", {}, 1);
    CAudioTrackMediaInfo* track = asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    CVideoTrackMediaInfo* videoTrack =
        videoAsset->getFileMediaInfoAtIndex(0)->getVideoTrackMediaInfoAtIndex(0);
    MediaInfosViewController& inspector = controller();
    // The expected views are fetched once, before any selection, so the comparisons also require
    // the controller to keep its view objects rather than make new ones for a selection.
    const struct
    {
        const char* mName;
        TPtrArray<CMediaInfo*> mInfos;
        MediaInfoView* mExpected;
    } cases[] = {
        {"assets", infos({asset, videoAsset}), inspector.mediaInfoMediaAssetsView()},
        {"empty", infos({}), inspector.mediaInfoNoSelectionView()},
        {"audio-track", infos({track}), inspector.mediaInfoAudioTracksView()},
        {"track-and-asset", infos({track, asset}), inspector.mediaInfoVariedSelectionView()},
        {"video-track", infos({videoTrack}), inspector.mediaInfoVideoTracksView()},
        {"assets-again", infos({asset}), inspector.mediaInfoMediaAssetsView()},
    };
    // Checked before the first setMediaInfos: a fresh controller must already have the
    // no-selection view in place.
    EXPECT_EQ(inspector.currentMediaInfoView(), inspector.mediaInfoNoSelectionView());
    for (const auto& each : cases) {
        SCOPED_TRACE(each.mName);
        inspector.setMediaInfos(each.mInfos);
        EXPECT_EQ(inspector.currentMediaInfoView(), each.mExpected);
        // Exactly one view in the controller's view; the others detached.
        MediaInfoView* views[] = {inspector.mediaInfoNoSelectionView(),
                                  inspector.mediaInfoVariedSelectionView(),
                                  inspector.mediaInfoAudioTracksView(), inspector.mediaInfoVideoTracksView(),
                                  inspector.mediaInfoMediaAssetsView()};
        for (MediaInfoView* view : views)
            EXPECT_EQ(view->parentWidget(), view == each.mExpected ? inspector.view() : nullptr);
        inspector.view()->show();
        uitest::saveGrab(inspector.view(), each.mName);
    }
}

// A file's info is a CMediaInfo as well, so it fits in the array, but the inspector has no view
// for its type. The call must then leave the earlier selection as it was, not clear it.
TEST_F(MediaInfosViewControllerTests, AnUnknownMediaTypeIsLoggedAndChangesNothing)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* asset = handMadeAsset(library, "a.wav", {44100});
    MediaInfosViewController& inspector = controller();
    inspector.setMediaInfos(infos({asset}));
    // A copy taken before the rejected call, to compare with the panes after it.
    std::vector<UInt64> panes = inspector.mediaInfoMediaAssetsView()->paneViewInfos();

    // Capturing starts after the valid selection, so the log text holds only what the rejected
    // call writes.
    CLogCapture capture;
    inspector.setMediaInfos(infos({asset->getFileMediaInfoAtIndex(0)}));
    std::string log = capture.take();

    EXPECT_NE(log.find("Unknown media type 'CFMI'"), std::string::npos) << log;
    EXPECT_NE(log.find("MediaInfosViewController"), std::string::npos) << log;
    EXPECT_EQ(inspector.currentMediaInfoView(), inspector.mediaInfoMediaAssetsView());
    EXPECT_EQ(inspector.mediaInfoMediaAssetsView()->mediaAssetInfos().size(), 1u);
    EXPECT_EQ(inspector.mediaInfoMediaAssetsView()->paneViewInfos(), panes);
}

TEST_F(MediaInfosViewControllerTests, KeepsTheTableTextAndPostsThePreferencesNotification)
{
    // Called for its effect alone: the static text below is read once a controller has been set
    // up, with the placeholder that SetUp had already put in the registry.
    controller();
    EXPECT_EQ(MediaInfosViewController::multipleValuesText().toStdString(), "<multiple values>");

    int posts = 0;
    HYViewController observer;
    observer.addNotificationObserverForName(
        CString("mediaInfosViewControllerPreferencesWereUpdatedNotification"), nullptr,
        [&](const CString&, const void* sender, void*) {
            // preferencesWereUpdated is static, so there is no controller to name as the sender.
            EXPECT_EQ(sender, nullptr);
            posts++;
        });
    MediaInfosViewController::preferencesWereUpdated();
    EXPECT_EQ(posts, 1);
}

TEST_F(MediaInfosViewControllerTests, TrackSummariesShowTitlesAndCommonValues)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    // The rates are chosen for the pairs below: tracks 1 and 2 (counted from 0) agree at 48000,
    // tracks 0 and 1 differ at 44100 and 48000.
    CMediaAsset* asset = handMadeAsset(library, "a.wav", {44100, 48000, 48000});
    CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(0);
    MediaInfosViewController& inspector = controller();
    MediaInfoAudioTracksView* view = inspector.mediaInfoAudioTracksView();

    inspector.setMediaInfos(infos({file->getAudioTrackMediaInfoAtIndex(1)}));
    EXPECT_EQ(view->titleTextField()->text().toStdString(), "Audio Track");
    // Kept so that the pair with equal rates can be compared with the text of a single track; only
    // the digits 48 are assumed about its format.
    std::string rate = view->sampleRateTextField()->text().toStdString();
    EXPECT_NE(rate.find("48"), std::string::npos) << rate;

    inspector.setMediaInfos(
        infos({file->getAudioTrackMediaInfoAtIndex(1), file->getAudioTrackMediaInfoAtIndex(2)}));
    EXPECT_EQ(view->titleTextField()->text().toStdString(), "Audio Tracks");
    EXPECT_EQ(view->sampleRateTextField()->text().toStdString(), rate);

    inspector.setMediaInfos(
        infos({file->getAudioTrackMediaInfoAtIndex(0), file->getAudioTrackMediaInfoAtIndex(1)}));
    // Common values are worked out field by field: the rates differ and give the placeholder,
    // while both tracks have 16 bits and still show the number.
    EXPECT_EQ(view->sampleRateTextField()->text().toStdString(), "<multiple values>");
    EXPECT_EQ(view->bitDepthTextField()->text().toStdString(), "16");

    CMediaAsset* movie = handMadeAsset(library, "m.mov", {}, 2);
    CFileMediaInfo* movieFile = movie->getFileMediaInfoAtIndex(0);
    // The helper leaves video tracks without a bit rate, so two different ones are set here: the
    // single track shows its own, the pair the placeholder.
    movieFile->getVideoTrackMediaInfoAtIndex(0)->setBitRate(1000000);
    movieFile->getVideoTrackMediaInfoAtIndex(1)->setBitRate(2000000);
    MediaInfoVideoTracksView* videoView = inspector.mediaInfoVideoTracksView();
    inspector.setMediaInfos(infos({movieFile->getVideoTrackMediaInfoAtIndex(0)}));
    EXPECT_EQ(videoView->titleTextField()->text().toStdString(), "Video Track");
    EXPECT_EQ(videoView->bitrateTextField()->text().toStdString(),
              sUTF8(CMediaInfo::sBitRateToString(1000000, true)));
    inspector.setMediaInfos(
        infos({movieFile->getVideoTrackMediaInfoAtIndex(0), movieFile->getVideoTrackMediaInfoAtIndex(1)}));
    EXPECT_EQ(videoView->titleTextField()->text().toStdString(), "Video Tracks");
    EXPECT_EQ(videoView->bitrateTextField()->text().toStdString(), "<multiple values>");
}

TEST_F(MediaInfosViewControllerTests, PanesFollowTheTracksAndFamiliesAndTheChoiceSurvivesUpdates)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* two = handMadeAsset(library, "two.wav", {8000, 11025});
    CMediaAsset* three = handMadeAsset(library, "three.wav", {22050, 32000, 96000});
    MediaInfosViewController& inspector = controller({kID3TagFamilyID});
    MediaInfoMediaAssetsView* view = inspector.mediaInfoMediaAssetsView();
    std::string id3Name = sUTF8(CHYMetadataRegistry::getSharedRegistry().getFamilyOfItem('TIT2')->mName);

    // The audio items run up to the largest track count in the selection: one asset has 2 tracks
    // and the other 3, which gives 3 items, not 5. The metadata family comes after them.
    inspector.setMediaInfos(infos({two, three}));
    EXPECT_EQ(popUpTitles(view), (std::vector<std::string>{"General", "Audio Track 1", "Audio Track 2",
                                                           "Audio Track 3", id3Name}));
    EXPECT_EQ(view->paneViewInfos().back(), MediaInfoMediaAssetsView::paneCode('Meta', 0));

    choosePane(view, "Audio Track 3");
    MediaInfoMediaAssetsAudioTrackPaneView* pane = view->mediaInfoMediaAssetsAudioTrackPaneView();
    EXPECT_EQ(pane->parentWidget(), view->paneParentView());
    EXPECT_EQ(view->mediaInfoMediaAssetsGeneralPaneView()->parentWidget(), nullptr);
    // The message shows because not every selected asset has the track: the first asset stops at
    // its second one.
    EXPECT_TRUE(pane->messageTextField()->isVisibleTo(pane));
    EXPECT_NE(pane->messageTextField()->text().toStdString().find("audio track 3"), std::string::npos);
    // The values are the third track of the asset that has one.
    TPtrArray<const CMetadataValueProvider*> third;
    // Indexes count from 0 and the titles from 1, so index 2 is Audio Track 3, the one at 96000.
    third.add(three->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(2));
    EXPECT_EQ(pane->sampleRateTextField()->text(),
              mediaInfoCommonValueText(&CHYMetadataRegistry::getSharedRegistry(), 'ARte', third));
    EXPECT_NE(pane->sampleRateTextField()->text().toStdString().find("96"), std::string::npos);
    view->show();
    uitest::saveGrab(view, "audio-track-3");

    // Tracks in between, then the assets again: the chosen pane is kept.
    inspector.setMediaInfos(infos({two->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)}));
    inspector.setMediaInfos(infos({two, three}));
    EXPECT_EQ(view->popUpButton()->selectedItem()->text().toStdString(), "Audio Track 3");
    EXPECT_EQ(view->mediaInfoMediaAssetsAudioTrackPaneView()->parentWidget(), view->paneParentView());

    // Audio Track 1: both assets have it; different rates.
    choosePane(view, "Audio Track 1");
    // The same pane object serves both audio items, so the message that was visible for track 3
    // has to be hidden again here. The rates are now 8000 and 22050, and the bits are 16 in both.
    EXPECT_FALSE(pane->messageTextField()->isVisibleTo(pane));
    EXPECT_EQ(pane->sampleRateTextField()->text().toStdString(), "<multiple values>");
    EXPECT_EQ(pane->bitDepthTextField()->text().toStdString(), "16");

    // Track 3 goes away: General is shown.
    choosePane(view, "Audio Track 3");
    inspector.setMediaInfos(infos({two}));
    EXPECT_EQ(popUpTitles(view),
              (std::vector<std::string>{"General", "Audio Track 1", "Audio Track 2", id3Name}));
    EXPECT_EQ(view->popUpButton()->indexOfSelectedItem(), 0);
    EXPECT_EQ(view->mediaInfoMediaAssetsGeneralPaneView()->parentWidget(), view->paneParentView());
    EXPECT_EQ(pane->parentWidget(), nullptr);

    // A file with video adds its items after the audio ones.
    CMediaAsset* movie = handMadeAsset(library, "movie.mov", {44100}, 2);
    // The audio and video counts are taken separately: 2 audio tracks from one asset and 2 video
    // tracks from the other, though neither file has both.
    inspector.setMediaInfos(infos({two, movie}));
    EXPECT_EQ(popUpTitles(view), (std::vector<std::string>{"General", "Audio Track 1", "Audio Track 2",
                                                           "Video Track 1", "Video Track 2", id3Name}));
    choosePane(view, "Video Track 2");
    MediaInfoMediaAssetsVideoTrackPaneView* videoPane = view->mediaInfoMediaAssetsVideoTrackPaneView();
    EXPECT_EQ(videoPane->parentWidget(), view->paneParentView());
    // The first asset has no video at all, so the message must show for this track as well.
    EXPECT_TRUE(videoPane->messageTextField()->isVisibleTo(videoPane));
    EXPECT_NE(videoPane->messageTextField()->text().toStdString().find("video track 2"), std::string::npos);
}

TEST_F(MediaInfosViewControllerTests, LibraryFieldsFollowTheModeAndTheLibraries)
{
    CMediaAssetLibrary* first = makeLibrary("First");
    CMediaAssetLibrary* second = makeLibrary("Second");
    CDictionaryX child;
    // The name and the folder name differ on purpose: library mode shows the names from the top
    // library down, folder mode only the folder's name, and equal strings would hide a mix-up.
    child.setString(CString("name"), CString("Takes"));
    child.setString(CString("folderName"), CString("takes-folder"));
    std::filesystem::create_directories(pathOf("First/takes-folder"));
    CMediaAssetLibrary* takes = first->newChildMediaAssetLibrary(child, 0);
    // Stops the test here, since the assets below are made by dereferencing this library.
    ASSERT_NE(takes, nullptr);
    CMediaAsset* a = handMadeAsset(takes, "a.wav", {44100});
    CMediaAsset* b = handMadeAsset(takes, "b.wav", {44100});
    CMediaAsset* c = handMadeAsset(second, "c.wav", {44100});

    const struct
    {
        const char* mName;
        UInt32 mOptions;
        const char* mLibraryTitle;
        const char* mPathTitle;
        const char* mLibraryText;
    } modes[] = {
        {"library-mode", 0, "Library:", "Location:", "First/Takes"},
        {"folder-mode", 1, "Folder:", "Path:", "takes-folder"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mName);
        // controller() ignores its arguments while a controller exists. Without the reset the
        // second round would still run with options 0 and find "Library:" where "Folder:" is
        // expected.
        mController.reset();
        MediaInfosViewController& inspector = controller({}, mode.mOptions);
        MediaInfoMediaAssetsGeneralPaneView* pane =
            inspector.mediaInfoMediaAssetsView()->mediaInfoMediaAssetsGeneralPaneView();
        EXPECT_EQ(pane->libraryTitleTextField()->text().toStdString(), mode.mLibraryTitle);
        EXPECT_EQ(pane->libraryPathTitleTextField()->text().toStdString(), mode.mPathTitle);

        inspector.setMediaInfos(infos({a, b}));
        EXPECT_EQ(pane->libraryTextField()->text().toStdString(), mode.mLibraryText);
        EXPECT_TRUE(pane->libraryPathControl()->isVisibleTo(pane));
        EXPECT_FALSE(pane->libraryPathTextField()->isVisibleTo(pane));
        // The location is the folder on disk in both modes; only the titles and the library text
        // depend on the mode.
        EXPECT_EQ(pane->libraryPathControl()->url(),
                  QUrl::fromLocalFile(QString::fromStdString(pathOf("First/takes-folder"))));
        inspector.view()->show();
        uitest::saveGrab(inspector.view(), std::string(mode.mName) + "-one-library");

        // The two assets lie in different libraries, so there is no single location to show and
        // the path control gives way to a plain text field.
        inspector.setMediaInfos(infos({a, c}));
        EXPECT_EQ(pane->libraryTextField()->text().toStdString(), "<multiple values>");
        EXPECT_EQ(pane->libraryPathTextField()->text().toStdString(), "<multiple values>");
        EXPECT_FALSE(pane->libraryPathControl()->isVisibleTo(pane));
        EXPECT_TRUE(pane->libraryPathTextField()->isVisibleTo(pane));
        uitest::saveGrab(inspector.view(), std::string(mode.mName) + "-two-libraries");
    }
}

TEST_F(MediaInfosViewControllerTests, RevealIsEnabledAndSentAsTheListenerSays)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* asset = handMadeAsset(library, "a.wav", {44100});
    RevealListener listener;
    MediaInfosViewController& inspector = controller();
    inspector.setListener(&listener);
    QPushButton* reveal =
        inspector.mediaInfoMediaAssetsView()->mediaInfoMediaAssetsGeneralPaneView()->revealInFinderButton();
    // The selection is set again after each change of mAllow, since that is when the button's
    // state is checked. The order matters too: ending with true leaves the button enabled for the
    // click, and a disabled one would ignore it.
    for (bool allow : {false, true}) {
        listener.mAllow = allow;
        inspector.setMediaInfos(infos({asset}));
        EXPECT_EQ(reveal->isEnabled(), allow);
    }
    inspector.view()->show();
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(listener.mReveals, 1);
}

TEST_F(MediaInfosViewControllerTests, TypingACommentWritesEveryKeystrokeToAllAssetsWithoutRebuilding)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* a = handMadeAsset(library, "a.wav", {44100});
    CMediaAsset* b = handMadeAsset(library, "b.wav", {44100});
    // Only one asset gets a comment, so the two differ from the start.
    a->setString('FlFC', CString("old a"));
    MediaInfosViewController& inspector = controller({kID3TagFamilyID});
    inspector.setMediaInfos(infos({a, b}));
    MediaInfoMediaAssetsView* view = inspector.mediaInfoMediaAssetsView();
    QLineEdit* comments = view->mediaInfoMediaAssetsGeneralPaneView()->spotlightCommentsTextField();
    // Differing comments: the multiple-values text is no text to type into.
    EXPECT_EQ(comments->text().toStdString(), "");
    EXPECT_EQ(comments->placeholderText().toStdString(), "<multiple values>");
    // Kept to compare by identity: a rebuilt pop-up has new actions even when their titles are the
    // same.
    QList<QAction*> items = view->popUpButton()->itemArray();

    // The window refreshes the inspector on every assets-updated event; the snapshot shows what each
    // keystroke had stored by then.
    CAssetsUpdatedListener window;
    std::vector<std::string> seen;
    // The stored comment is recorded before the refresh, so the list shows what the keystroke
    // itself wrote. The second asset is read because the edit has to reach beyond the first.
    window.mOnEvent = [&] {
        seen.push_back(sUTF8(b->getString('FlFC')));
        inspector.currentMediaInfosUpdated();
    };
    inspector.view()->show();
    QTest::keyClicks(comments, "Hi!");

    // Three entries for three keys mean one event per keystroke for both assets together; an event
    // per asset would list every step twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"H", "Hi", "Hi!"}));
    EXPECT_EQ(window.mLastAssetCount, 2u);
    EXPECT_EQ(sUTF8(a->getString('FlFC')), "Hi!");
    EXPECT_EQ(comments->text().toStdString(), "Hi!");
    EXPECT_EQ(view->popUpButton()->itemArray(), items);
    // What the database saves of the asset holds the comment.
    CDictionaryX saved =
        a->writeToDictionary(*std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)>(
            SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); }));
    // The comment is stored under its four-character code in a nested dictionary, not at the top
    // level.
    EXPECT_EQ(sUTF8(saved.getDictionary(CString("metadataMapInfo")).getString(CString("FlFC"))), "Hi!");

    // Once typing is over, an update rebuilds as usual.
    inspector.currentMediaInfosUpdated();
    // The same call that left the items alone from inside a keystroke now replaces them. The old
    // list may point to deleted actions by this time, so it may be compared but not dereferenced.
    EXPECT_NE(view->popUpButton()->itemArray(), items);
}

TEST_F(MediaInfosViewControllerTests, TabMovesFromThePopUpIntoTheFields)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* asset = handMadeAsset(library, "a.wav", {44100});
    MediaInfosViewController& inspector = controller({kID3TagFamilyID});
    inspector.setMediaInfos(infos({asset}));
    MediaInfoMediaAssetsView* view = inspector.mediaInfoMediaAssetsView();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout makes the inspector's view a child of the local window, which is undone at the
    // end of the test.
    layout->addWidget(inspector.view());
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() could be null in the loop
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Audio Track 1 goes first so that General is reached by switching back to it. The last title
    // is the metadata family's, as families follow the tracks.
    for (const std::string& title :
         {std::string("Audio Track 1"), std::string("General"), popUpTitles(view).back()}) {
        SCOPED_TRACE(title);
        choosePane(view, title);
        // The previous round left the focus inside a pane, so each round has to start from the
        // pop-up again.
        view->popUpButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A widget does not count as its own ancestor, so the focus must be on something inside
        // the pane area, not on the area itself.
        EXPECT_TRUE(view->paneParentView()->isAncestorOf(focus)) << focus->objectName().toStdString();
        // Out of a metadata pane's pop-up, Tab reaches its table.
        if (title == popUpTitles(view).back()) {
            EXPECT_EQ(focus, view->mediaInfoMediaAssetsMetadataPaneView()->tableView());
        }
        uitest::saveGrab(&window, "tab-" + title);
    }
    // The window is on the stack and deletes its children when it goes. The view is taken out
    // first because the controller still uses it.
    inspector.view()->setParent(nullptr);
}
