// What the copier asks of the interface. The copier runs without windows: when it needs the user (a source
// file is missing, the destination folder is missing, a copy would overwrite its own source, copies exist
// or are locked, an existing copy cannot be removed) it calls one of these functions on the main thread
// and goes to sleep in its waiting state. The hook hides the progress sheet, asks with a window-modal
// alert, and later, on the main thread, hands the answer to the copier's function named beside each entry,
// which sets the next state and wakes the job.
//
// The application installs the table at launch; engine tests install scripted doubles. A function whose
// hook is empty answers at once as a user who declines would: the asset is left out, a folder choice is
// cancelled, an existing copy is skipped, and after a failed copy the run goes on with the other files.
// Nothing is replaced or deleted without a hook that said so.
#pragma once

#include "jobs/processor/CMediaAssetProcessorUI.h"

class CMediaAssetCopier;

// The copier's interface-information record is the processor's: {controller, parent window, time of the
// last sheet display, window controller}.
using SMediaAssetCopierUIInfo = SMediaAssetProcessorUIInfo;

// Answers of the file-exists and overwriting-source questions.
enum ECopierAnswer : UInt32 {
    kCopierAnswerReplace = 1,
    kCopierAnswerSkip = 2,
    kCopierAnswerStop = 3,
};

struct SMediaAssetCopierUIHooks
{
    // Keep and let go of an object of an interface-information record; empty entries keep nothing.
    void (*mRetainObject)(void* object) = nullptr;
    void (*mReleaseObject)(void* object) = nullptr;

    // Any answer → CMediaAssetCopier::skipAsset.
    void (*mCantFindFile)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                          const CString& fileName) = nullptr;
    // An existing copy can't be replaced by the new one: the file's name and the system's reason, a phrase
    // without a final full stop. Any answer → continueAfterCantDeleteFile (the run stops).
    void (*mCantDeleteFile)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& fileName,
                            const CString& reason) = nullptr;
    // An open panel for one folder that may create folders: chosen → continueAfterChooseFolder(false,
    // folder); cancelled → (true, anything).
    void (*mChooseFolder)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier) = nullptr;
    // With a suppression box ("apply to all"): first button → continueAfterFileExists(2 skip, box),
    // second → (1 replace, box), third → (3 stop).
    void (*mFileAlreadyExists)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                               const CString& fileName) = nullptr;
    void (*mFileIsLocked)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                          const CString& fileName) = nullptr;
    void (*mFilesAlreadyExist)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                               const CString& fileNames) = nullptr;
    void (*mFilesAreLocked)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                            const CString& fileNames) = nullptr;
    // A file could not be copied; the reason is a phrase without a final full stop. First button →
    // continueAfterCopyFailed(0 go on), second → (3 stop).
    void (*mCopyFailed)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& fileName,
                        const CString& reason) = nullptr;
    // A source holds less than it did when it was imported: its name, its size now and its size then (byte
    // texts), and the existing copy that stays as it was because only a whole copy replaces it; none: the
    // copy was made of what the file holds now. First button → continueAfterCopyFailed(0 go on), second →
    // (3 stop).
    void (*mSourceIsShort)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& fileName,
                           const CString& sizeNow, const CString& sizeAtImport,
                           const CString& keptFile) = nullptr;
    // First button → continueAfterOverwriteSource(2 skip), second → (3 stop).
    void (*mOverwritingSourceFile)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                   const CString& fileName) = nullptr;
    void (*mOverwritingSourceFiles)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                    const CString& fileNames) = nullptr;
    // Copies of the run would land at one place, given as its path; asked with a conversion's texts for
    // outputs of one name. First button → continueAfterNameCollision(3 stop), second → (0 go on).
    void (*mFilesAreIdentical)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                               const CString& path) = nullptr;
    // Shows the progress sheet again; no answer.
    void (*mShowSheet)(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier) = nullptr;
};

class CMediaAssetCopierUI
{
public:
    static void setHooks(const SMediaAssetCopierUIHooks& hooks);
    static const SMediaAssetCopierUIHooks& getHooks();

    // A copy of the record, its objects retained through this table; null for null. deleteUIInfo releases
    // them and frees the copy (null does nothing).
    static SMediaAssetCopierUIInfo* copyUIInfo(const SMediaAssetCopierUIInfo* info);
    static void deleteUIInfo(SMediaAssetCopierUIInfo* info);

    static void cantFindFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                             const CString& fileName);
    static void cantDeleteFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                               const CString& fileName, const CString& reason);
    static void chooseFolder(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier);
    static void fileAlreadyExists(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                  const CString& fileName);
    static void fileIsLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                             const CString& fileName);
    static void filesAlreadyExist(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                  const CString& fileNames);
    static void filesAreLocked(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                               const CString& fileNames);
    static void copyFailed(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& fileName,
                           const CString& reason);
    static void sourceIsShort(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                              const CString& fileName, const CString& sizeNow, const CString& sizeAtImport,
                              const CString& keptFile);
    static void overwritingSourceFile(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                      const CString& fileName);
    static void overwritingSourceFiles(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier,
                                       const CString& fileNames);
    // Without a hook the run stops: nothing is replaced without the user's word.
    static void filesAreIdentical(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const CString& path);
    // Re-shows the progress sheet when more than 0.1 s have passed since the record says it was last
    // shown, and records the time; a null record shows nothing.
    static void showSheet(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier);

    // The least time between two showings of the progress sheet.
    static constexpr Float64 kShowSheetInterval = 0.1;
};
