#include "jobs/copier/CMediaAssetCopierUI.h"

#include "framework/CFolderX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/ui/JobUIHookTable.h"

namespace {

using Table = TJobUIHookTable<SMediaAssetCopierUIHooks>;

// The interface objects of a record, retained in this order.
constexpr void* SMediaAssetCopierUIInfo::*kRecordObjects[] = {&SMediaAssetCopierUIInfo::mController,
                                                              &SMediaAssetCopierUIInfo::mWindow,
                                                              &SMediaAssetCopierUIInfo::mWindowController};

// Every file-exists question answers the same way without a hook: skip, for this item only.
void sFileExists(void (*hook)(SMediaAssetCopierUIInfo*, CMediaAssetCopier*, const CString&),
                 SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& names)
{
    // The four existing and locked questions end here and share one answer function. The answer
    // doesn't say which kind was asked; the copier remembers that itself in mAskedAboutLocked.
    if (hook != nullptr)
        hook(info, copier, names);
    else
        copier->continueAfterFileExists(kCopierAnswerSkip, false);
}

// There is no answer for all here, so each item concerned asks anew. Only skip lets the run go on:
// continueAfterOverwriteSource takes any other value, replace included, as stop.
void sOverwritingSource(void (*hook)(SMediaAssetCopierUIInfo*, CMediaAssetCopier*, const CString&),
                        SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& names)
{
    if (hook != nullptr)
        hook(info, copier, names);
    else
        copier->continueAfterOverwriteSource(kCopierAnswerSkip);
}

} // namespace

// Belongs before the first copyUIInfo, because the records' objects are retained and released
// through this same table.
void CMediaAssetCopierUI::setHooks(const SMediaAssetCopierUIHooks& hooks)
{
    Table::set(hooks);
}

const SMediaAssetCopierUIHooks& CMediaAssetCopierUI::getHooks()
{
    return Table::get();
}

// Copying and deleting pass the same kRecordObjects list, which keeps retains and releases in
// balance. An object pointer added to the record must be added to that list too.
SMediaAssetCopierUIInfo* CMediaAssetCopierUI::copyUIInfo(const SMediaAssetCopierUIInfo* info)
{
    return Table::copyInfo(info, kRecordObjects);
}

void CMediaAssetCopierUI::deleteUIInfo(SMediaAssetCopierUIInfo* info)
{
    Table::deleteInfo(info, kRecordObjects);
}

void CMediaAssetCopierUI::cantFindFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                       const CString& fileName)
{
    if (Table::get().mCantFindFile != nullptr)
        Table::get().mCantFindFile(info, copier, fileName);
    else
        copier->skipAsset();
}

void CMediaAssetCopierUI::cantDeleteFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                         const CString& fileName, const CString& reason)
{
    // Unlike the other file questions this one has no answer that goes on: with or without a hook
    // the run ends.
    if (Table::get().mCantDeleteFile != nullptr)
        Table::get().mCantDeleteFile(info, copier, fileName, reason);
    else
        copier->continueAfterCantDeleteFile();
}

void CMediaAssetCopierUI::chooseFolder(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier)
{
    // The empty folder only fills the parameter; with cancelled set to true the run stops and no
    // destination is taken from it.
    if (Table::get().mChooseFolder != nullptr)
        Table::get().mChooseFolder(info, copier);
    else
        copier->continueAfterChooseFolder(true, CFolderX());
}

void CMediaAssetCopierUI::fileAlreadyExists(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                            const CString& fileName)
{
    sFileExists(Table::get().mFileAlreadyExists, info, copier, fileName);
}

void CMediaAssetCopierUI::fileIsLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                       const CString& fileName)
{
    sFileExists(Table::get().mFileIsLocked, info, copier, fileName);
}

// The names arrive as one finished text and are handed on untouched; the same holds for the other
// questions about several files.
void CMediaAssetCopierUI::filesAlreadyExist(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                            const CString& fileNames)
{
    sFileExists(Table::get().mFilesAlreadyExist, info, copier, fileNames);
}

void CMediaAssetCopierUI::filesAreLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                         const CString& fileNames)
{
    sFileExists(Table::get().mFilesAreLocked, info, copier, fileNames);
}

void CMediaAssetCopierUI::copyFailed(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                     const CString& fileName, const CString& reason)
{
    // The 0 is not an ECopierAnswer: continueAfterCopyFailed goes on only for 0, so
    // kCopierAnswerSkip (2) would stop the run here.
    if (Table::get().mCopyFailed != nullptr)
        Table::get().mCopyFailed(info, copier, fileName, reason);
    else
        copier->continueAfterCopyFailed(0);
}

void CMediaAssetCopierUI::sourceIsShort(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                        const CString& fileName, const CString& sizeNow,
                                        const CString& sizeAtImport, const CString& keptFile)
{
    // Shares its answer function with copyFailed, so 0 again means go on with the next file.
    if (Table::get().mSourceIsShort != nullptr)
        Table::get().mSourceIsShort(info, copier, fileName, sizeNow, sizeAtImport, keptFile);
    else
        copier->continueAfterCopyFailed(0);
}

void CMediaAssetCopierUI::overwritingSourceFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                                const CString& fileName)
{
    sOverwritingSource(Table::get().mOverwritingSourceFile, info, copier, fileName);
}

void CMediaAssetCopierUI::overwritingSourceFiles(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                                 const CString& fileNames)
{
    sOverwritingSource(Table::get().mOverwritingSourceFiles, info, copier, fileNames);
}

void CMediaAssetCopierUI::filesAreIdentical(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                            const CString& path)
{
    // Skip is no answer to this question, as it concerns several copies at once: the choice is
    // between 0, go on, and 3, stop.
    if (Table::get().mFilesAreIdentical != nullptr)
        Table::get().mFilesAreIdentical(info, copier, path);
    else
        copier->continueAfterNameCollision(kCopierAnswerStop);
}

void CMediaAssetCopierUI::showSheet(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier)
{
    // The null test must come first, since the time of the last showing lives in the record. With
    // the interval of 0.1 s, a sheet shown at 10.00 s is not shown again at 10.05 s, but is at
    // 10.12 s.
    if ((info == nullptr) || !JobUI::takeSheetTurn(info->mLastSheetTime, kShowSheetInterval))
        return;
    if (Table::get().mShowSheet != nullptr)
        Table::get().mShowSheet(info, copier);
}
