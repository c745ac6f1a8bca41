#include "jobs/copier/CMediaAssetCopierUI.h"

#include "framework/CFolderX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "toolbox/Date.h"

namespace {

SMediaAssetCopierUIHooks sHooks;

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

// Every file-exists question answers the same way without a hook: skip, for this item only.
void sFileExists(void (*hook)(SMediaAssetCopierUIInfo*, CMediaAssetCopier*, const CString&),
                 SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& names)
{
    if (hook != nullptr)
        hook(info, copier, names);
    else
        copier->continueAfterFileExists(kCopierAnswerSkip, false);
}

void sOverwritingSource(void (*hook)(SMediaAssetCopierUIInfo*, CMediaAssetCopier*, const CString&),
                        SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& names)
{
    if (hook != nullptr)
        hook(info, copier, names);
    else
        copier->continueAfterOverwriteSource(kCopierAnswerSkip);
}

} // namespace

void CMediaAssetCopierUI::setHooks(const SMediaAssetCopierUIHooks& hooks)
{
    sHooks = hooks;
}

const SMediaAssetCopierUIHooks& CMediaAssetCopierUI::getHooks()
{
    return sHooks;
}

SMediaAssetCopierUIInfo* CMediaAssetCopierUI::copyUIInfo(const SMediaAssetCopierUIInfo* info)
{
    if (info == nullptr)
        return nullptr;
    SMediaAssetCopierUIInfo* copy = new SMediaAssetCopierUIInfo(*info);
    sRetain(copy->mController);
    sRetain(copy->mWindow);
    sRetain(copy->mWindowController);
    return copy;
}

void CMediaAssetCopierUI::deleteUIInfo(SMediaAssetCopierUIInfo* info)
{
    if (info == nullptr)
        return;
    sRelease(info->mController);
    sRelease(info->mWindow);
    sRelease(info->mWindowController);
    delete info;
}

void CMediaAssetCopierUI::cantFindFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                       const CString& fileName)
{
    if (sHooks.mCantFindFile != nullptr)
        sHooks.mCantFindFile(info, copier, fileName);
    else
        copier->skipAsset();
}

void CMediaAssetCopierUI::cantDeleteFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                         const CString& fileName)
{
    if (sHooks.mCantDeleteFile != nullptr)
        sHooks.mCantDeleteFile(info, copier, fileName);
    else
        copier->continueAfterCantDeleteFile();
}

void CMediaAssetCopierUI::chooseFolder(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier)
{
    if (sHooks.mChooseFolder != nullptr)
        sHooks.mChooseFolder(info, copier);
    else
        copier->continueAfterChooseFolder(true, CFolderX());
}

void CMediaAssetCopierUI::fileAlreadyExists(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                            const CString& fileName)
{
    sFileExists(sHooks.mFileAlreadyExists, info, copier, fileName);
}

void CMediaAssetCopierUI::fileIsLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                       const CString& fileName)
{
    sFileExists(sHooks.mFileIsLocked, info, copier, fileName);
}

void CMediaAssetCopierUI::filesAlreadyExist(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                            const CString& fileNames)
{
    sFileExists(sHooks.mFilesAlreadyExist, info, copier, fileNames);
}

void CMediaAssetCopierUI::filesAreLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                         const CString& fileNames)
{
    sFileExists(sHooks.mFilesAreLocked, info, copier, fileNames);
}

void CMediaAssetCopierUI::overwritingSourceFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                                const CString& fileName)
{
    sOverwritingSource(sHooks.mOverwritingSourceFile, info, copier, fileName);
}

void CMediaAssetCopierUI::overwritingSourceFiles(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                                 const CString& fileNames)
{
    sOverwritingSource(sHooks.mOverwritingSourceFiles, info, copier, fileNames);
}

void CMediaAssetCopierUI::showSheet(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier)
{
    if (info == nullptr)
        return;
    Float64 now = getCurrentUniversalTime();
    if ((now - info->mLastSheetTime) <= kShowSheetInterval)
        return;
    info->mLastSheetTime = now;
    if (sHooks.mShowSheet != nullptr)
        sHooks.mShowSheet(info, copier);
}
