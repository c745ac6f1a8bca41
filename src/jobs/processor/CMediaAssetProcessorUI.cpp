#include "jobs/processor/CMediaAssetProcessorUI.h"

#include "framework/CFolderX.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "toolbox/Date.h"

namespace {

SMediaAssetProcessorUIHooks sHooks;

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

void CMediaAssetProcessorUI::setHooks(const SMediaAssetProcessorUIHooks& hooks)
{
    sHooks = hooks;
}

const SMediaAssetProcessorUIHooks& CMediaAssetProcessorUI::getHooks()
{
    return sHooks;
}

SMediaAssetProcessorUIInfo* CMediaAssetProcessorUI::copyUIInfo(const SMediaAssetProcessorUIInfo* info)
{
    if (info == nullptr)
        return nullptr;
    SMediaAssetProcessorUIInfo* copy = new SMediaAssetProcessorUIInfo(*info);
    sRetain(copy->mController);
    sRetain(copy->mWindow);
    sRetain(copy->mWindowController);
    return copy;
}

void CMediaAssetProcessorUI::deleteUIInfo(SMediaAssetProcessorUIInfo* info)
{
    if (info == nullptr)
        return;
    sRelease(info->mController);
    sRelease(info->mWindow);
    sRelease(info->mWindowController);
    delete info;
}

// Without a hook each question is answered at once as a user who declines would.

void CMediaAssetProcessorUI::assetIsProtected(SMediaAssetProcessorUIInfo* info,
                                              CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (sHooks.mAssetIsProtected != nullptr)
        sHooks.mAssetIsProtected(info, processor, fileNames);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::cantDeleteFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileName)
{
    if (sHooks.mCantDeleteFile != nullptr)
        sHooks.mCantDeleteFile(info, processor, fileName);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::cantFindFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                          const CString& fileName)
{
    if (sHooks.mCantFindFile != nullptr)
        sHooks.mCantFindFile(info, processor, fileName);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::chooseFolder(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor)
{
    if (sHooks.mChooseFolder != nullptr)
        sHooks.mChooseFolder(info, processor);
    else
        processor->continueAfterChooseFolder(true, CFolderX());
}

void CMediaAssetProcessorUI::fileAlreadyExists(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& fileName)
{
    if (sHooks.mFileAlreadyExists != nullptr)
        sHooks.mFileAlreadyExists(info, processor, fileName);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::fileIsLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                          const CString& fileName)
{
    if (sHooks.mFileIsLocked != nullptr)
        sHooks.mFileIsLocked(info, processor, fileName);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::filesAlreadyExist(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (sHooks.mFilesAlreadyExist != nullptr)
        sHooks.mFilesAlreadyExist(info, processor, fileNames);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::filesAreLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileNames)
{
    if (sHooks.mFilesAreLocked != nullptr)
        sHooks.mFilesAreLocked(info, processor, fileNames);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::fileHasNoAudio(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileNames)
{
    if (sHooks.mFileHasNoAudio != nullptr)
        sHooks.mFileHasNoAudio(info, processor, fileNames);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::filesAreIdentical(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& path)
{
    if (sHooks.mFilesAreIdentical != nullptr)
        sHooks.mFilesAreIdentical(info, processor, path);
    else
        processor->continueAfterNameCollision(kProcessorFileExistsStop);
}

void CMediaAssetProcessorUI::formatNotSupported(SMediaAssetProcessorUIInfo* info,
                                                CMediaAssetProcessor* processor, CMediaAsset* asset,
                                                CFileMediaInfo* outputFormat)
{
    if (sHooks.mFormatNotSupported != nullptr)
        sHooks.mFormatNotSupported(info, processor, asset, outputFormat);
    else
        processor->continueAfterUnsupportedFormat(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::noExtensionSetDefined(SMediaAssetProcessorUIInfo* info,
                                                   CMediaAssetProcessor* processor, const CString& channels)
{
    if (sHooks.mNoExtensionSetDefined != nullptr)
        sHooks.mNoExtensionSetDefined(info, processor, channels);
    else
        processor->skipItem();
}

void CMediaAssetProcessorUI::normalizeWillClip(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& currentSetting,
                                               const CString& newSetting)
{
    if (sHooks.mNormalizeWillClip != nullptr)
        sHooks.mNormalizeWillClip(info, processor, currentSetting, newSetting);
    else
        processor->continueAfterNormalizeWillClip(0);
}

void CMediaAssetProcessorUI::overwritingSourceFile(SMediaAssetProcessorUIInfo* info,
                                                   CMediaAssetProcessor* processor, const CString& fileName)
{
    if (sHooks.mOverwritingSourceFile != nullptr)
        sHooks.mOverwritingSourceFile(info, processor, fileName);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::overwritingSourceFiles(SMediaAssetProcessorUIInfo* info,
                                                    CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (sHooks.mOverwritingSourceFiles != nullptr)
        sHooks.mOverwritingSourceFiles(info, processor, fileNames);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::showSheet(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor)
{
    if (info == nullptr)
        return;
    Float64 now = getCurrentUniversalTime();
    if ((now - info->mLastSheetTime) <= kShowSheetInterval)
        return;
    info->mLastSheetTime = now;
    if (sHooks.mShowSheet != nullptr)
        sHooks.mShowSheet(info, processor);
}
