// The progress sheet, hidden by every question, is shown again while files are copied, but not more than
// once in a tenth of a second: a run of many small files would otherwise flood the window with requests.
#include "CopierTestSupport.h"

#include "toolbox/Date.h"

using namespace copiertest;

TEST(CopierProgressSheet, IsShownAgainOnlyWhenTheRecordSaysItIsDue)
{
    CScriptedCopierUI ui;
    struct SCase
    {
        const char* mName;
        Float64 mLastShownFromNow;
        bool mShown;
    } cases[] = {{"shown long ago", -3600.0, true}, {"just shown", 3600.0, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ui.mCalls.clear();
        SMediaAssetCopierUIInfo info;
        Float64 before = getCurrentUniversalTime();
        info.mLastSheetTime = before + c.mLastShownFromNow;
        CMediaAssetCopierUI::showSheet(&info, nullptr);
        EXPECT_EQ(ui.mCalls.size(), c.mShown ? 1u : 0u);
        // Showing it records when; not showing it keeps the time it was last shown.
        if (c.mShown)
            EXPECT_GE(info.mLastSheetTime, before);
        else
            EXPECT_EQ(info.mLastSheetTime, before + c.mLastShownFromNow);
    }
    // Without a record there is no sheet to show.
    ui.mCalls.clear();
    CMediaAssetCopierUI::showSheet(nullptr, nullptr);
    EXPECT_TRUE(ui.mCalls.empty());
}

using CopierProgressSheetRun = CopierFixture;

TEST_F(CopierProgressSheetRun, IsShownWhenCopyingBegins)
{
    addAsset({"A.wav"});
    run();
    ASSERT_FALSE(mUI.mCalls.empty());
    EXPECT_EQ(mUI.mCalls.front().mHook, "showSheet");
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
}
