// What the processor asks of the interface. The processor runs without windows: when it needs the user (a
// missing file, an output that exists or is locked, a folder to choose, a format the output cannot take)
// it calls one of these functions on the main thread and goes to sleep in its waiting state. The hook
// hides the progress sheet, asks, and later, on the main thread, hands the answer to the processor's
// continue function named beside each entry, which sets the next state and wakes the job.
//
// The application installs the table at launch; engine tests install scripted doubles. A function whose
// hook is empty answers at once as a user who declines would: the asset or item is skipped, a folder
// choice is cancelled and a name collision stops the run. Nothing is replaced or deleted without a hook
// that said so.
#pragma once

#include "toolbox/CString.h"

class CFileMediaInfo;
class CMediaAsset;
class CMediaAssetProcessor;

// The interface-information record every hook is given: the window's controller, its parent window, when
// the progress sheet was last shown (universal time) and the window controller. The objects belong to the
// interface; a copy keeps them alive through the table's retain and release entries.
struct SMediaAssetProcessorUIInfo
{
    void* mController = nullptr;
    void* mWindow = nullptr;
    Float64 mLastSheetTime = 0.0;
    void* mWindowController = nullptr;
};

// Answers of the file-exists questions (CMediaAssetProcessor::continueAfterFileExists); stop also ends
// the run after a failed conversion (CMediaAssetProcessor::continueAfterConversionFailed).
enum EProcessorFileExistsAnswer : UInt32 {
    kProcessorFileExistsReplace = 1,
    kProcessorFileExistsSkip = 2,
    kProcessorFileExistsStop = 3,
};

struct SMediaAssetProcessorUIHooks
{
    // Keep and let go of an object of an interface-information record; empty entries keep nothing.
    void (*mRetainObject)(void* object) = nullptr;
    void (*mReleaseObject)(void* object) = nullptr;

    // Any answer → skipAsset.
    void (*mAssetIsProtected)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                              const CString& fileNames) = nullptr;
    // An existing output can't be replaced by its new file (its folder takes no new file, or a folder has
    // its name): the file's name and the system's reason, a phrase without a final full stop.
    // 1000 → continueAfterDeleteOrOverwriteAlert(2), 1001 → (3).
    void (*mCantDeleteFile)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                            const CString& fileName, const CString& reason) = nullptr;
    // Any answer → skipAsset.
    void (*mCantFindFile)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                          const CString& fileName) = nullptr;
    // An output could not be made (its file can't be written, its source can't be read or decoded): the
    // output's description (its source's names) and the reason. The item's files are gone already.
    // 1000 → continueAfterConversionFailed(0 continue), 1001 → (3 stop).
    void (*mConversionFailed)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                              const CString& description, const CString& reason) = nullptr;
    // A source ended before its stated length: the output's description, how much was read and how much
    // was stated (time texts), and the existing files that stay because only a whole output replaces a
    // file; none: the output was made of what was read.
    // 1000 → continueAfterConversionFailed(0 continue), 1001 → (3 stop).
    void (*mSourceEndedShort)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                              const CString& description, const CString& readTime, const CString& statedTime,
                              const CString& keptFiles) = nullptr;
    // Chosen → continueAfterChooseFolder(false, folder); cancelled → (true, the Desktop).
    void (*mChooseFolder)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor) = nullptr;
    // With a suppression box: 1000 → continueAfterFileExists(2 skip, box), 1001 → (1 replace, box),
    // 1002 → (3 stop).
    void (*mFileAlreadyExists)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& fileName) = nullptr;
    void (*mFileIsLocked)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                          const CString& fileName) = nullptr;
    void (*mFilesAlreadyExist)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& fileNames) = nullptr;
    void (*mFilesAreLocked)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                            const CString& fileNames) = nullptr;
    // Any answer → skipAsset.
    void (*mFileHasNoAudio)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                            const CString& fileNames) = nullptr;
    // 1000 → continueAfterNameCollision(3 stop), 1001 → (0 continue).
    void (*mFilesAreIdentical)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& path) = nullptr;
    // A sheet with the source asset and the output format, which the user may edit in place: OK →
    // continueAfterUnsupportedFormat(0 retry), otherwise (2 skip).
    void (*mFormatNotSupported)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                CMediaAsset* asset, CFileMediaInfo* outputFormat) = nullptr;
    // Any answer → skipItem.
    void (*mCantCreateSplitFiles)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  const CString& channels) = nullptr;
    // Names the asset's files, so that one question of a run tells which source it is about. Any answer
    // → skipItem.
    void (*mNoExtensionSetDefined)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                   const CString& channels, const CString& fileNames) = nullptr;
    // 1000 → continueAfterNormalizeWillClip(2 use the new setting), 1001 → (1 keep), 1002 → (0 stop).
    void (*mNormalizeWillClip)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& currentSetting, const CString& newSetting) = nullptr;
    // 1000 → continueAfterDeleteOrOverwriteAlert(2), 1001 → (3).
    void (*mOverwritingSourceFile)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                   const CString& fileName) = nullptr;
    void (*mOverwritingSourceFiles)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                    const CString& fileNames) = nullptr;
    // Shows the progress sheet again; no answer.
    void (*mShowSheet)(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor) = nullptr;
};

class CMediaAssetProcessorUI
{
public:
    static void setHooks(const SMediaAssetProcessorUIHooks& hooks);
    static const SMediaAssetProcessorUIHooks& getHooks();

    // A copy of the record, its objects retained; null for null. deleteUIInfo releases them and frees the
    // copy (null does nothing).
    static SMediaAssetProcessorUIInfo* copyUIInfo(const SMediaAssetProcessorUIInfo* info);
    static void deleteUIInfo(SMediaAssetProcessorUIInfo* info);

    static void assetIsProtected(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                 const CString& fileNames);
    static void cantDeleteFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& fileName, const CString& reason);
    static void cantFindFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                             const CString& fileName);
    // Split files cannot be made for the channels; no step asks it yet.
    static void cantCreateSplitFiles(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                     const CString& channels);
    static void chooseFolder(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor);
    static void conversionFailed(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                 const CString& description, const CString& reason);
    static void sourceEndedShort(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                 const CString& description, const CString& readTime,
                                 const CString& statedTime, const CString& keptFiles);
    static void fileAlreadyExists(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  const CString& fileName);
    static void fileIsLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                             const CString& fileName);
    static void filesAlreadyExist(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  const CString& fileNames);
    static void filesAreLocked(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& fileNames);
    static void fileHasNoAudio(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                               const CString& fileNames);
    static void filesAreIdentical(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  const CString& path);
    static void formatNotSupported(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                   CMediaAsset* asset, CFileMediaInfo* outputFormat);
    static void noExtensionSetDefined(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                      const CString& channels, const CString& fileNames);
    static void normalizeWillClip(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  const CString& currentSetting, const CString& newSetting);
    static void overwritingSourceFile(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                      const CString& fileName);
    static void overwritingSourceFiles(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                       const CString& fileNames);
    // Re-shows the progress sheet when more than 0.1 s have passed since the record says it was last
    // shown, and records the time; a null record shows nothing.
    static void showSheet(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor);

    // The least time between two showings of the progress sheet.
    static constexpr Float64 kShowSheetInterval = 0.1;
};
