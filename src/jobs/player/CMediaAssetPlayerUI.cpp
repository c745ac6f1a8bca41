#include "jobs/player/CMediaAssetPlayerUI.h"

#include "jobs/player/CMediaAssetPlayer.h"
#include "toolbox/CLogFile.h"
#include "toolbox/Date.h"

namespace {

SMediaAssetPlayerUIHooks sHooks;

// The first of the three buttons of a window-modal alert.
constexpr SInt32 kFirstButtonResponse = 1000;

void sRetain(void* object)
{
    if ((object != nullptr) && (sHooks.mRetainObject != nullptr))
        sHooks.mRetainObject(object);
}

void sRelease(void* object)
{
    if ((object != nullptr) && (sHooks.mReleaseObject != nullptr))
        sHooks.mReleaseObject(object);
}

} // namespace

void CMediaAssetPlayerUI::setHooks(const SMediaAssetPlayerUIHooks& hooks)
{
    sHooks = hooks;
}

const SMediaAssetPlayerUIHooks& CMediaAssetPlayerUI::getHooks()
{
    return sHooks;
}

SMediaAssetPlayerUIInfo* CMediaAssetPlayerUI::copyUIInfo(const SMediaAssetPlayerUIInfo* info)
{
    if (info == nullptr)
        return nullptr;
    SMediaAssetPlayerUIInfo* copy = new SMediaAssetPlayerUIInfo(*info);
    sRetain(copy->mController);
    sRetain(copy->mWindow);
    sRetain(copy->mMovieImageView);
    return copy;
}

void CMediaAssetPlayerUI::deleteUIInfo(SMediaAssetPlayerUIInfo* info)
{
    if (info == nullptr)
        return;
    sRelease(info->mController);
    sRelease(info->mWindow);
    sRelease(info->mMovieImageView);
    delete info;
}

// Without a hook each question is answered at once as a user who declines would.

void CMediaAssetPlayerUI::cantFindFile(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                       const CString& fileName)
{
    hideSheet(info);
    if (sHooks.mCantFindFile != nullptr)
        sHooks.mCantFindFile(info, player, fileName);
    else
        player->continueAfterMissingFile();
}

void CMediaAssetPlayerUI::cantPlayAsset(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                        const CString& assetName)
{
    hideSheet(info);
    if (sHooks.mCantPlayAsset != nullptr)
        sHooks.mCantPlayAsset(info, player, assetName);
    else
        player->continueAfterCantPlay();
}

void CMediaAssetPlayerUI::normalizeWillClip(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                            const CString& currentSetting, const CString& maximumSetting)
{
    hideSheet(info);
    if (sHooks.mNormalizeWillClip != nullptr)
        sHooks.mNormalizeWillClip(info, player, currentSetting, maximumSetting);
    else
        player->continueAfterNormalizeWillClip(kPlayerNormalizeStop);
}

void CMediaAssetPlayerUI::answerNormalizeWillClip(CMediaAssetPlayer* player, SInt32 responseCode)
{
    switch (responseCode - kFirstButtonResponse) {
    case 0:
        player->continueAfterNormalizeWillClip(kPlayerNormalizeUseClipFreeLevel);
        break;
    case 1:
        player->continueAfterNormalizeWillClip(kPlayerNormalizeKeepLevel);
        break;
    default:
        player->continueAfterNormalizeWillClip(kPlayerNormalizeStop);
        break;
    }
}

void CMediaAssetPlayerUI::setQuickTimeMovieUI(SMediaAssetPlayerUIInfo* info, void* movie)
{
    if (movie != nullptr)
        LogError(CString("Video playback unavailable in this version of the application."),
                 CString("creating QTMovie"));
    if (sHooks.mSetMovieUI != nullptr)
        sHooks.mSetMovieUI(info, movie);
}

void CMediaAssetPlayerUI::showSheet(SMediaAssetPlayerUIInfo* info)
{
    if (info == nullptr)
        return;
    Float64 now = getCurrentUniversalTime();
    if ((now - info->mLastSheetTime) <= kShowSheetInterval)
        return;
    info->mLastSheetTime = now;
    if (sHooks.mShowSheet != nullptr)
        sHooks.mShowSheet(info);
}

void CMediaAssetPlayerUI::hideSheet(SMediaAssetPlayerUIInfo* info)
{
    if (sHooks.mHideSheet != nullptr)
        sHooks.mHideSheet(info);
}
