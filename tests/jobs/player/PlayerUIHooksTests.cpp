// The player's interface hooks: the copied record keeps its objects, questions hide the sheet first, the
// sheet shows at most once per 0.1 s, the movie call logs that video cannot play, and a table without
// hooks answers as a user who declines.
#include "PlayerJobTestSupport.h"

#include "toolbox/Date.h"

using namespace playerjobtest;

TEST(PlayerUIHooks, ACopiedRecordRetainsItsObjectsUntilDeleted)
{
    CScriptedPlayerUI ui;
    int controller = 0, window = 0, view = 0;
    SMediaAssetPlayerUIInfo info{&controller, &window, &view, 12.5};
    SMediaAssetPlayerUIInfo* copy = CMediaAssetPlayerUI::copyUIInfo(&info);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mController, &controller);
    EXPECT_EQ(copy->mMovieImageView, &view);
    EXPECT_EQ(copy->mLastSheetTime, 12.5);
    EXPECT_EQ(ui.mRetains[&controller], 1);
    EXPECT_EQ(ui.mRetains[&window], 1);
    EXPECT_EQ(ui.mRetains[&view], 1);
    CMediaAssetPlayerUI::deleteUIInfo(copy);
    EXPECT_EQ(ui.mRetains[&controller], 0);
    EXPECT_EQ(ui.mRetains[&window], 0);
    EXPECT_EQ(ui.mRetains[&view], 0);
    EXPECT_EQ(CMediaAssetPlayerUI::copyUIInfo(nullptr), nullptr);
}

TEST(PlayerUIHooks, TheSheetShowsAtMostOncePerTenthOfASecond)
{
    CScriptedPlayerUI ui;
    SMediaAssetPlayerUIInfo info;
    // Never shown: it shows, and the record keeps when.
    CMediaAssetPlayerUI::showSheet(&info);
    EXPECT_EQ(ui.countOf("showSheet"), 1);
    EXPECT_GT(info.mLastSheetTime, 0.0);
    // Shown a moment ago (the record's time is not yet past): it does not show again.
    info.mLastSheetTime = getCurrentUniversalTime() + 60.0;
    CMediaAssetPlayerUI::showSheet(&info);
    EXPECT_EQ(ui.countOf("showSheet"), 1);
    // Shown long ago: it shows again.
    info.mLastSheetTime -= 3600.0;
    CMediaAssetPlayerUI::showSheet(&info);
    EXPECT_EQ(ui.countOf("showSheet"), 2);
    CMediaAssetPlayerUI::showSheet(nullptr);
    EXPECT_EQ(ui.countOf("showSheet"), 2);
    CMediaAssetPlayerUI::hideSheet(&info);
    EXPECT_EQ(ui.countOf("hideSheet"), 1);
}

TEST(PlayerUIHooks, AMovieIsLoggedAsUnplayableAndTheMovieViewIsShownEitherWay)
{
    CScriptedPlayerUI ui;
    SMediaAssetPlayerUIInfo info;
    int movie = 0;
    CLogCapture capture;
    CMediaAssetPlayerUI::setQuickTimeMovieUI(&info, nullptr);
    std::string withoutMovie = capture.take();
    EXPECT_EQ(withoutMovie.find("Video playback"), std::string::npos) << withoutMovie;

    CLogCapture second;
    CMediaAssetPlayerUI::setQuickTimeMovieUI(&info, &movie);
    std::string logged = second.take();
    EXPECT_NE(logged.find("\"Video playback unavailable in this version of the application.\" when creating "
                          "QTMovie"),
              std::string::npos)
        << logged;
    ASSERT_EQ(ui.countOf("setMovieUI"), 2);
    EXPECT_EQ(ui.mCalls[0].mText, "none");
    EXPECT_EQ(ui.mCalls[1].mText, "movie");
}

// Each question hides the sheet before it asks.
TEST(PlayerUIHooks, QuestionsHideTheSheetFirst)
{
    CScriptedPlayerUI ui;
    SMediaAssetPlayerUIInfo info;
    CMediaAssetPlayer player;
    CMediaAssetPlayerUI::cantFindFile(&info, &player, CString("a.wav"));
    CMediaAssetPlayerUI::cantPlayAsset(&info, &player, CString("b.wav"));
    CMediaAssetPlayerUI::normalizeWillClip(&info, &player, CString("x"), CString("y"));
    std::vector<std::string> hooks;
    for (const SHookCall& call : ui.mCalls)
        hooks.push_back(call.mHook + (call.mText.empty() ? "" : ":" + call.mText));
    EXPECT_EQ(hooks, (std::vector<std::string>{"hideSheet", "cantFindFile:a.wav", "hideSheet",
                                               "cantPlayAsset:b.wav", "hideSheet", "normalizeWillClip:x y"}));
}
