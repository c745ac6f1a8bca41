#include "jobs/player/CMediaAssetPlayerUI.h"

#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/ui/JobUIHookTable.h"
#include "toolbox/CLogFile.h"

namespace {

using Table = TJobUIHookTable<SMediaAssetPlayerUIHooks>;

// The interface objects of a record, retained in this order.
constexpr void* SMediaAssetPlayerUIInfo::*kRecordObjects[] = {&SMediaAssetPlayerUIInfo::mController,
                                                              &SMediaAssetPlayerUIInfo::mWindow,
                                                              &SMediaAssetPlayerUIInfo::mMovieImageView};

// The first of the three buttons of a window-modal alert.
constexpr SInt32 kFirstButtonResponse = 1000;

} // namespace

void CMediaAssetPlayerUI::setHooks(const SMediaAssetPlayerUIHooks& hooks)
{
    Table::set(hooks);
}

const SMediaAssetPlayerUIHooks& CMediaAssetPlayerUI::getHooks()
{
    return Table::get();
}

SMediaAssetPlayerUIInfo* CMediaAssetPlayerUI::copyUIInfo(const SMediaAssetPlayerUIInfo* info)
{
    return Table::copyInfo(info, kRecordObjects);
}

void CMediaAssetPlayerUI::deleteUIInfo(SMediaAssetPlayerUIInfo* info)
{
    Table::deleteInfo(info, kRecordObjects);
}

// Without a hook each question is answered at once as a user who declines would.

void CMediaAssetPlayerUI::cantFindFile(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                       const CString& fileName)
{
    hideSheet(info);
    if (Table::get().mCantFindFile != nullptr)
        Table::get().mCantFindFile(info, player, fileName);
    else
        player->continueAfterMissingFile();
}

void CMediaAssetPlayerUI::cantPlayAsset(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                        const CString& assetName, const CString& reason)
{
    hideSheet(info);
    if (Table::get().mCantPlayAsset != nullptr)
        Table::get().mCantPlayAsset(info, player, assetName, reason);
    else
        player->continueAfterCantPlay();
}

void CMediaAssetPlayerUI::normalizeWillClip(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                            const CString& currentSetting, const CString& maximumSetting)
{
    hideSheet(info);
    if (Table::get().mNormalizeWillClip != nullptr)
        Table::get().mNormalizeWillClip(info, player, currentSetting, maximumSetting);
    else
        player->continueAfterNormalizeWillClip(kPlayerNormalizeStop);
}

void CMediaAssetPlayerUI::assetIsProtected(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player,
                                           const CString& fileNames)
{
    hideSheet(info);
    if (Table::get().mAssetIsProtected != nullptr)
        Table::get().mAssetIsProtected(info, player, fileNames);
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
    if (Table::get().mSetMovieUI != nullptr)
        Table::get().mSetMovieUI(info, movie);
}

void CMediaAssetPlayerUI::showSheet(SMediaAssetPlayerUIInfo* info)
{
    if ((info == nullptr) || !JobUI::takeSheetTurn(info->mLastSheetTime, kShowSheetInterval))
        return;
    if (Table::get().mShowSheet != nullptr)
        Table::get().mShowSheet(info);
}

void CMediaAssetPlayerUI::hideSheet(SMediaAssetPlayerUIInfo* info)
{
    if (Table::get().mHideSheet != nullptr)
        Table::get().mHideSheet(info);
}
