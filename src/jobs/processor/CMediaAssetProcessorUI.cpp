/*
 * Passes each question of a running conversion to a function the interface has installed, and
 * answers it on the spot when none is installed. The processor is already parked in its waiting
 * state when it asks, so the answer may come from inside the call or much later, through one of
 * its skip or continue functions. A hook that is installed takes over that duty: nothing here
 * answers after it, and a run whose hook never leads to an answer stays parked. The record of
 * interface objects goes to the hooks as given.
 */
#include "jobs/processor/CMediaAssetProcessorUI.h"

#include "framework/CFolderX.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/ui/JobUIHookTable.h"

namespace {

using Table = TJobUIHookTable<SMediaAssetProcessorUIHooks>;

// The interface objects of a record, retained in this order.
constexpr void* SMediaAssetProcessorUIInfo::*kRecordObjects[] = {
    &SMediaAssetProcessorUIInfo::mController, &SMediaAssetProcessorUIInfo::mWindow,
    &SMediaAssetProcessorUIInfo::mWindowController};

} // namespace

// The questions look the table up when they are asked, so hooks set during a run count from its
// next question. Each hook is tested by itself, which lets a table fill in some and leave others
// null.
void CMediaAssetProcessorUI::setHooks(const SMediaAssetProcessorUIHooks& hooks)
{
    Table::set(hooks);
}

const SMediaAssetProcessorUIHooks& CMediaAssetProcessorUI::getHooks()
{
    return Table::get();
}

// Copy and delete must work from the same object list: a pointer added to the record that needs
// retaining belongs in kRecordObjects, not in one of the two calls.
SMediaAssetProcessorUIInfo* CMediaAssetProcessorUI::copyUIInfo(const SMediaAssetProcessorUIInfo* info)
{
    return Table::copyInfo(info, kRecordObjects);
}

void CMediaAssetProcessorUI::deleteUIInfo(SMediaAssetProcessorUIInfo* info)
{
    Table::deleteInfo(info, kRecordObjects);
}

// Without a hook each question is answered at once as a user who declines would.

void CMediaAssetProcessorUI::assetIsProtected(SMediaAssetProcessorUIInfo* info,
                                              CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (Table::get().mAssetIsProtected != nullptr)
        Table::get().mAssetIsProtected(info, processor, fileNames);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::cantDeleteFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileName, const CString& reason)
{
    // The skip answer matters here, as the processor takes any other value as a stop of the whole
    // run.
    if (Table::get().mCantDeleteFile != nullptr)
        Table::get().mCantDeleteFile(info, processor, fileName, reason);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::cantFindFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                          const CString& fileName)
{
    if (Table::get().mCantFindFile != nullptr)
        Table::get().mCantFindFile(info, processor, fileName);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::cantCreateSplitFiles(SMediaAssetProcessorUIInfo* info,
                                                  CMediaAssetProcessor* processor, const CString& channels)
{
    if (Table::get().mCantCreateSplitFiles != nullptr)
        Table::get().mCantCreateSplitFiles(info, processor, channels);
    else
        processor->skipItem();
}

void CMediaAssetProcessorUI::chooseFolder(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor)
{
    // Cancelled is true, so the empty folder is only a filler: the asset counts as done and its
    // outputs are dropped.
    if (Table::get().mChooseFolder != nullptr)
        Table::get().mChooseFolder(info, processor);
    else
        processor->continueAfterChooseFolder(true, CFolderX());
}

void CMediaAssetProcessorUI::conversionFailed(SMediaAssetProcessorUIInfo* info,
                                              CMediaAssetProcessor* processor, const CString& description,
                                              const CString& reason)
{
    // Here 0 means go on with the next item: the failed one has already been dropped, so one
    // failure among ten items leaves the other nine to be made.
    if (Table::get().mConversionFailed != nullptr)
        Table::get().mConversionFailed(info, processor, description, reason);
    else
        processor->continueAfterConversionFailed(0);
}

void CMediaAssetProcessorUI::sourceEndedShort(SMediaAssetProcessorUIInfo* info,
                                              CMediaAssetProcessor* processor, const CString& description,
                                              const CString& readTime, const CString& statedTime,
                                              const CString& keptFiles)
{
    // Shares its continue function with conversionFailed, so 0 again goes on. An empty keptFiles
    // means that the output holds what could be read; otherwise the named existing files stayed
    // and the partial output went.
    if (Table::get().mSourceEndedShort != nullptr)
        Table::get().mSourceEndedShort(info, processor, description, readTime, statedTime, keptFiles);
    else
        processor->continueAfterConversionFailed(0);
}

void CMediaAssetProcessorUI::fileAlreadyExists(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& fileName)
{
    // With applyToAll false the skip holds for this question only: three assets whose outputs
    // exist lead to three calls and three skips, and no answer is remembered for the run.
    if (Table::get().mFileAlreadyExists != nullptr)
        Table::get().mFileAlreadyExists(info, processor, fileName);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::fileIsLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                          const CString& fileName)
{
    // The answer doesn't say that it is about locked files; the processor notes which kind it
    // asked about before it takes the same continue function.
    if (Table::get().mFileIsLocked != nullptr)
        Table::get().mFileIsLocked(info, processor, fileName);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::filesAlreadyExist(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (Table::get().mFilesAlreadyExist != nullptr)
        Table::get().mFilesAlreadyExist(info, processor, fileNames);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::filesAreLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileNames)
{
    if (Table::get().mFilesAreLocked != nullptr)
        Table::get().mFilesAreLocked(info, processor, fileNames);
    else
        processor->continueAfterFileExists(kProcessorFileExistsSkip, false);
}

void CMediaAssetProcessorUI::fileHasNoAudio(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                            const CString& fileNames)
{
    if (Table::get().mFileHasNoAudio != nullptr)
        Table::get().mFileHasNoAudio(info, processor, fileNames);
    else
        processor->skipAsset();
}

void CMediaAssetProcessorUI::filesAreIdentical(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& path)
{
    // This question knows only go on and stop. A skip would be an unknown answer, which changes
    // nothing and would leave the job waiting, so declining ends the run.
    if (Table::get().mFilesAreIdentical != nullptr)
        Table::get().mFilesAreIdentical(info, processor, path);
    else
        processor->continueAfterNameCollision(kProcessorFileExistsStop);
}

void CMediaAssetProcessorUI::formatNotSupported(SMediaAssetProcessorUIInfo* info,
                                                CMediaAssetProcessor* processor, CMediaAsset* asset,
                                                CFileMediaInfo* outputFormat)
{
    // The format is passed to be edited in place before a retry. Without a hook nobody edits it,
    // and a retry would meet the same refusal and ask again without end, hence the skip.
    if (Table::get().mFormatNotSupported != nullptr)
        Table::get().mFormatNotSupported(info, processor, asset, outputFormat);
    else
        processor->continueAfterUnsupportedFormat(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::noExtensionSetDefined(SMediaAssetProcessorUIInfo* info,
                                                   CMediaAssetProcessor* processor, const CString& channels,
                                                   const CString& fileNames)
{
    // The extension set is looked for during output set-up, after the asset has passed preflight,
    // so the skip is skipItem rather than skipAsset.
    if (Table::get().mNoExtensionSetDefined != nullptr)
        Table::get().mNoExtensionSetDefined(info, processor, channels, fileNames);
    else
        processor->skipItem();
}

void CMediaAssetProcessorUI::normalizeWillClip(SMediaAssetProcessorUIInfo* info,
                                               CMediaAssetProcessor* processor, const CString& currentSetting,
                                               const CString& newSetting)
{
    // Unlike after a failed conversion, 0 stops the run here; 1 would keep a level that clips and
    // 2 would change the level chosen in the settings.
    if (Table::get().mNormalizeWillClip != nullptr)
        Table::get().mNormalizeWillClip(info, processor, currentSetting, newSetting);
    else
        processor->continueAfterNormalizeWillClip(0);
}

void CMediaAssetProcessorUI::overwritingSourceFile(SMediaAssetProcessorUIInfo* info,
                                                   CMediaAssetProcessor* processor, const CString& fileName)
{
    if (Table::get().mOverwritingSourceFile != nullptr)
        Table::get().mOverwritingSourceFile(info, processor, fileName);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::overwritingSourceFiles(SMediaAssetProcessorUIInfo* info,
                                                    CMediaAssetProcessor* processor, const CString& fileNames)
{
    if (Table::get().mOverwritingSourceFiles != nullptr)
        Table::get().mOverwritingSourceFiles(info, processor, fileNames);
    else
        processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
}

void CMediaAssetProcessorUI::showSheet(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor)
{
    // The null test must come first, since the time of the last sheet is kept in the record. A
    // call that comes before its turn is dropped, not postponed.
    if ((info == nullptr) || !JobUI::takeSheetTurn(info->mLastSheetTime, kShowSheetInterval))
        return;
    // No fallback is needed: this is not a question, and the job doesn't wait for an answer to it.
    if (Table::get().mShowSheet != nullptr)
        Table::get().mShowSheet(info, processor);
}
