#include "panels/JobInterfaceHooks.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "panels/MediaAssetProcessorFormatNotSupportedWindow.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <limits>
#include <map>
#include <memory>

namespace {

const QString kProcessorTable = QStringLiteral("MediaAssetProcessorUI");
const QString kCopierTable = QStringLiteral("MediaAssetCopierUI");
const QString kPlayerTable = QStringLiteral("MediaAssetPlayerUI");

// ---------------------------------------------------------------------------------------------------------
// Retained record objects.

struct SHeldObject
{
    QPointer<QObject> mObject;
    int mCount = 0;
    bool mAdopted = false;
    // The window deleted itself on close before it was retained; it does again after the last release.
    bool mDeletedOnClose = false;
};

std::map<const void*, SHeldObject>& sHeldObjects()
{
    static std::map<const void*, SHeldObject> objects;
    return objects;
}

QString sText(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// ---------------------------------------------------------------------------------------------------------
// Asking.

// One open question. Closing its window first stops the job, so that the job never waits for an answer
// that cannot come; the alert's late completion then answers nothing.
class QuestionWatch : public QObject
{
public:
    QuestionWatch(QWidget* window, std::function<void()> stopJob)
        : QObject(window), mWindow(window), mStopJob(std::move(stopJob))
    {
        window->installEventFilter(this);
    }

    bool isAbandoned() const { return mAbandoned; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == mWindow) && (event->type() == QEvent::Close) && !mAbandoned) {
            mAbandoned = true;
            if (mStopJob)
                mStopJob();
            if (QDialog* sheet = CPresenter::getSheet(mWindow))
                sheet->reject();
        }
        return false;
    }

private:
    QPointer<QWidget> mWindow;
    std::function<void()> mStopJob;
    bool mAbandoned = false;
};

// The watch of one question, kept by its completion. end() finishes the watch and answers whether the
// question was withdrawn: its window was closed, or is gone.
class QuestionGuard
{
public:
    QuestionGuard(QWidget* window, std::function<void()> stopJob)
        : mWatch((window != nullptr) ? new QuestionWatch(window, std::move(stopJob)) : nullptr),
          mWatched(window != nullptr)
    {
    }
    bool end() const
    {
        bool abandoned = mWatched && ((mWatch == nullptr) || mWatch->isAbandoned());
        if (mWatch != nullptr)
            mWatch->deleteLater();
        return abandoned;
    }

private:
    QPointer<QuestionWatch> mWatch;
    bool mWatched;
};

// The answer of a question, given the index of the pressed button from 0 (the response code less 1000,
// or a negative one) and the check box.
using Answer = std::function<void(int buttonIndex, bool boxOn)>;

// Whether the hook that asked has returned. An answer never reaches the job before: when the question had
// to be run application-modally (its window showed a sheet already) it is queued to the loop. Otherwise
// it is given at once, from the loop that ended the question, so that no answer waits in a queue for a job
// that may be gone by then.
using HookReturned = std::shared_ptr<bool>;

void sAnswer(const HookReturned& returned, std::function<void()> fn)
{
    if (*returned)
        fn();
    else
        QTimer::singleShot(0, qApp, std::move(fn));
}

// Shows the panel or sheet on the window, or application-modally when the window has a sheet already (or
// there is none), and notes that the hook has returned.
void sPresent(QWidget* window, QDialog* dialog, const CPresenter::Completion& completion,
              const HookReturned& returned)
{
    if ((window == nullptr) || !CPresenter::showSheet(window, dialog, completion))
        completion(CPresenter::runModal(dialog));
    *returned = true;
}

// The handler of a record, when it is alive and answers the job's handler interface.
template <typename Handler, typename Info> Handler* sHandler(Info* info)
{
    return (info != nullptr) ? dynamic_cast<Handler*>(JobInterface::getLiveObject(info->mController))
                             : nullptr;
}

QWidget* sWindowOf(void* recordObject)
{
    QWidget* widget = qobject_cast<QWidget*>(JobInterface::getLiveObject(recordObject));
    return (widget != nullptr) ? widget->window() : nullptr;
}

void sAsk(QWidget* window, const QString& table, const QString& stem, bool withCheckBox,
          const AlertReplacements& replacements, std::function<void()> stopJob, Answer answer)
{
    QuestionGuard guard(window, std::move(stopJob));
    auto returned = std::make_shared<bool>(false);
    HYAlert::showWindowModal(
        HYAlert::kStyleInformational, SAlertKeys::fromStem(table, stem, withCheckBox), replacements, window,
        [guard, returned, answer = std::move(answer)](UInt32 response, bool boxOn) {
            if (guard.end())
                return;
            int index = static_cast<int>(response) - static_cast<int>(HYAlert::kFirstButtonResponse);
            sAnswer(returned, [answer, index, boxOn] { answer(index, boxOn); });
        });
    *returned = true;
}

AlertReplacements sReplace(const QString& placeholder, const CString& text)
{
    return {SAlertReplacement{placeholder, sText(text)}};
}

// The file an item failed on and why, as the failure alerts of conversions and copies name them, and those
// of outputs and copies that can't be replaced.
AlertReplacements sFailure(const CString& name, const CString& reason)
{
    return {{QStringLiteral("<FILENAME>"), sText(name)}, {QStringLiteral("<ERROR>"), sText(reason)}};
}

// After a failure: Continue (the first button) answers 0, Stop (the second) the job's stop code.
template <typename Job> Answer sContinueOrStop(Job* job, void (Job::*answer)(UInt32), UInt32 stop)
{
    return [job, answer, stop](int index, bool) {
        if (index == 0)
            (job->*answer)(0);
        else if (index == 1)
            (job->*answer)(stop);
    };
}

// The folder panel: one folder, folders may be made. The job goes on with the folder chosen; cancelled, it
// is told so with the default folder (the Desktop), which it ignores.
template <typename Job>
void sChooseFolder(QWidget* window, const QString& table, Job* job, std::function<void()> stopJob)
{
    auto chosen = [job](const CFolderX* folder) {
        job->continueAfterChooseFolder(folder == nullptr, (folder != nullptr) ? *folder : CFolderX());
    };
    QFileDialog* panel = CPresenter::makeFileDialog(
        window, CStringsTable::getString(table, QStringLiteral("chooseFolderTitle")), QFileDialog::Directory,
        QFileDialog::AcceptOpen);
    panel->setObjectName(QStringLiteral("chooseFolderPanel"));
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setLabelText(QFileDialog::LookIn,
                        CStringsTable::getString(table, QStringLiteral("chooseFolderMessage")));
    panel->setLabelText(QFileDialog::Accept,
                        CStringsTable::getString(table, QStringLiteral("chooseFolderPrompt")));
    QuestionGuard guard(window, std::move(stopJob));
    auto returned = std::make_shared<bool>(false);
    auto completion = [panel, guard, returned, chosen](int result) {
        bool abandoned = guard.end();
        QStringList files = panel->selectedFiles();
        panel->deleteLater();
        if (abandoned)
            return;
        if ((result == QDialog::Accepted) && !files.isEmpty()) {
            CFolderX folder(CURLX(CString(files.first().toStdString()), true, CURLX::kPathStylePOSIX));
            sAnswer(returned, [chosen, folder] { chosen(&folder); });
        } else
            sAnswer(returned, [chosen] { chosen(nullptr); });
    };
    sPresent(window, panel, completion, returned);
}

// ---------------------------------------------------------------------------------------------------------
// The processor.

MediaAssetProcessorUIHandler* sProcessorHandler(SMediaAssetProcessorUIInfo* info)
{
    return sHandler<MediaAssetProcessorUIHandler>(info);
}

// Takes the progress sheet down and asks on the record's parent window.
void sAskProcessor(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor, const char* stem,
                   bool withCheckBox, const AlertReplacements& replacements, Answer answer)
{
    if (MediaAssetProcessorUIHandler* handler = sProcessorHandler(info))
        handler->mediaAssetProcessorHideSheet(processor);
    sAsk((info != nullptr) ? sWindowOf(info->mWindow) : nullptr, kProcessorTable, QString::fromLatin1(stem),
         withCheckBox, replacements, [processor] { processor->cancel(); }, std::move(answer));
}

void sProcessorSkipAsset(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor, const char* stem,
                         const CString& names)
{
    sAskProcessor(info, processor, stem, false, sReplace("<FILENAME>", names),
                  [processor](int, bool) { processor->skipAsset(); });
}

void sProcessorSkipItem(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor, const char* stem,
                        const AlertReplacements& replacements)
{
    // OK skips the output; Stop, beside it, ends the run, so that a question coming once per source can
    // be ended without answering each.
    sAskProcessor(info, processor, stem, false, replacements, [processor](int index, bool) {
        if (index == 1)
            processor->stopAfterQuestion();
        else
            processor->skipItem();
    });
}

// First button skips the asset's outputs (2), second stops (3).
void sProcessorSkipOrStop(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor, const char* stem,
                          const AlertReplacements& replacements)
{
    sAskProcessor(info, processor, stem, false, replacements, [processor](int index, bool) {
        if (index == 0)
            processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
        else if (index == 1)
            processor->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsStop);
    });
}

// Skip, Replace, Stop, with the apply-to-all box; Stop passes the box off.
template <typename Job> Answer sExistsAnswer(Job* job)
{
    return [job](int index, bool boxOn) {
        switch (index) {
        case 0:
            job->continueAfterFileExists(kProcessorFileExistsSkip, boxOn);
            break;
        case 1:
            job->continueAfterFileExists(kProcessorFileExistsReplace, boxOn);
            break;
        case 2:
            job->continueAfterFileExists(kProcessorFileExistsStop, false);
            break;
        default:
            break;
        }
    };
}

void sProcessorExists(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor, const char* stem,
                      const char* placeholder, const CString& names)
{
    sAskProcessor(info, processor, stem, true, sReplace(placeholder, names), sExistsAnswer(processor));
}

void sProcessorFormatNotSupported(SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* processor,
                                  CMediaAsset* asset, CFileMediaInfo* outputFormat)
{
    if (MediaAssetProcessorUIHandler* handler = sProcessorHandler(info))
        handler->mediaAssetProcessorHideSheet(processor);
    QWidget* window = sWindowOf(info->mWindow);
    // Watched before the sheet exists, so that the window's end withdraws the question before the sheet
    // (its child) goes.
    QuestionGuard guard(window, [processor] { processor->cancel(); });
    auto* sheet = new MediaAssetProcessorFormatNotSupportedWindow(window);
    // The record holds the sheet while it is up, and only then.
    JobInterface::adoptObject(sheet);
    JobInterface::retainObject(sheet);
    JobInterface::releaseObject(info->mWindowController);
    info->mWindowController = JobInterface::toRecordObject(sheet);
    sheet->setMediaAssetProcessor(processor);
    sheet->setUiInfo(info);
    sheet->updateUIWithSourceAsset(asset, outputFormat);

    auto returned = std::make_shared<bool>(false);
    auto completion = [info, sheet, guard, returned, processor](int result) {
        bool abandoned = guard.end();
        // The record holds the sheet as long as the processor lives: a sheet let go means the processor
        // and its record are gone, and nothing of them may be touched.
        if (JobInterface::getRetainCount(sheet) == 0)
            return;
        if (info->mWindowController == JobInterface::toRecordObject(sheet)) {
            info->mWindowController = nullptr;
            JobInterface::releaseObject(sheet);
        }
        if (abandoned)
            return;
        UInt32 answer = (result == MediaAssetProcessorFormatNotSupportedWindow::kOKReturnCode)
                            ? 0
                            : UInt32(kProcessorFileExistsSkip);
        sAnswer(returned, [processor, answer] { processor->continueAfterUnsupportedFormat(answer); });
    };
    sPresent(window, sheet, completion, returned);
}

// ---------------------------------------------------------------------------------------------------------
// The copier.

MediaAssetCopierUIHandler* sCopierHandler(SMediaAssetCopierUIInfo* info)
{
    return sHandler<MediaAssetCopierUIHandler>(info);
}

void sAskCopier(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const char* stem, bool withCheckBox,
                const AlertReplacements& replacements, Answer answer, const QString& table = kCopierTable)
{
    if (MediaAssetCopierUIHandler* handler = sCopierHandler(info))
        handler->mediaAssetCopierHideSheet(copier);
    sAsk((info != nullptr) ? sWindowOf(info->mWindow) : nullptr, table, QString::fromLatin1(stem),
         withCheckBox, replacements, [copier] { copier->stop(); }, std::move(answer));
}

void sCopierOverwritingSource(SMediaAssetCopierUIInfo* info, CMediaAssetCopier* copier, const char* stem,
                              const char* placeholder, const CString& names)
{
    sAskCopier(info, copier, stem, false, sReplace(placeholder, names), [copier](int index, bool) {
        if (index == 0)
            copier->continueAfterOverwriteSource(kCopierAnswerSkip);
        else if (index == 1)
            copier->continueAfterOverwriteSource(kCopierAnswerStop);
    });
}

// ---------------------------------------------------------------------------------------------------------
// The player. The engine has taken the analysis sheet down before each question.

void sAskPlayer(SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* player, const char* stem,
                const AlertReplacements& replacements, Answer answer)
{
    sAsk((info != nullptr) ? sWindowOf(info->mWindow) : nullptr, kPlayerTable, QString::fromLatin1(stem),
         false, replacements, [player] { player->stop(); }, std::move(answer));
}

MediaAssetPlayerUIHandler* sPlayerHandler(SMediaAssetPlayerUIInfo* info)
{
    return sHandler<MediaAssetPlayerUIHandler>(info);
}

} // namespace

namespace JobInterface {

SMediaAssetProcessorUIInfo getDefaultProcessorUIInfo()
{
    SMediaAssetProcessorUIInfo info;
    info.mLastSheetTime = -std::numeric_limits<Float64>::infinity();
    return info;
}

SMediaAssetCopierUIInfo getDefaultCopierUIInfo()
{
    return getDefaultProcessorUIInfo();
}

SMediaAssetPlayerUIInfo getDefaultPlayerUIInfo()
{
    SMediaAssetPlayerUIInfo info;
    info.mLastSheetTime = -std::numeric_limits<Float64>::infinity();
    return info;
}

void retainObject(void* object)
{
    if (object == nullptr)
        return;
    SHeldObject& held = sHeldObjects()[object];
    if (held.mCount == 0) {
        held.mObject = static_cast<QObject*>(object);
        QWidget* widget = qobject_cast<QWidget*>(held.mObject.data());
        if ((widget != nullptr) && widget->isWindow() && widget->testAttribute(Qt::WA_DeleteOnClose)) {
            held.mDeletedOnClose = true;
            widget->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }
    held.mCount++;
}

void releaseObject(void* object)
{
    auto found = sHeldObjects().find(object);
    if (found == sHeldObjects().end())
        return;
    if (--found->second.mCount > 0)
        return;
    SHeldObject held = found->second;
    sHeldObjects().erase(found);
    if (held.mObject == nullptr)
        return;
    if (held.mAdopted) {
        held.mObject->deleteLater();
        return;
    }
    if (held.mDeletedOnClose) {
        QWidget* widget = qobject_cast<QWidget*>(held.mObject.data());
        widget->setAttribute(Qt::WA_DeleteOnClose, true);
        // Closed while a job held it: it goes now, as its close would have done.
        if (!widget->isVisible())
            widget->deleteLater();
    }
}

void adoptObject(QObject* object)
{
    sHeldObjects()[object].mAdopted = true;
    sHeldObjects()[object].mObject = object;
}

bool showProgressSheet(QWidget* window, QDialog* sheet)
{
    return (window != nullptr) && (sheet != nullptr) && CPresenter::showSheet(window, sheet, nullptr);
}

void hideProgressSheet(QWidget* window, QDialog* sheet)
{
    if ((window != nullptr) && (sheet != nullptr) && (CPresenter::getSheet(window) == sheet))
        sheet->done(QDialog::Rejected);
}

int getRetainCount(const void* object)
{
    auto found = sHeldObjects().find(object);
    return ((found == sHeldObjects().end()) || (found->second.mObject == nullptr)) ? 0 : found->second.mCount;
}

QObject* getLiveObject(void* object)
{
    if (object == nullptr)
        return nullptr;
    auto found = sHeldObjects().find(object);
    if (found != sHeldObjects().end())
        return found->second.mObject.data();
    return static_cast<QObject*>(object);
}

SMediaAssetProcessorUIHooks getProcessorHooks()
{
    SMediaAssetProcessorUIHooks hooks;
    hooks.mRetainObject = retainObject;
    hooks.mReleaseObject = releaseObject;
    hooks.mAssetIsProtected = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                 const CString& t) { sProcessorSkipAsset(info, p, "assetIsProtected", t); };
    hooks.mFileHasNoAudio = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p, const CString& t) {
        sProcessorSkipAsset(info, p, "fileHasNoAudio", t);
    };
    hooks.mCantFindFile = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p, const CString& t) {
        sProcessorSkipAsset(info, p, "cantFindFile", t);
    };
    hooks.mNoExtensionSetDefined = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                      const CString& channels, const CString& names) {
        sProcessorSkipItem(
            info, p, "noExtensionSetDefined",
            {{QStringLiteral("<CHANNELS>"), sText(channels)}, {QStringLiteral("<FILENAME>"), sText(names)}});
    };
    hooks.mCantCreateSplitFiles = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                     const CString& t) {
        sProcessorSkipItem(info, p, "cantCreateSplitFiles", sReplace("<CHANNELS>", t));
    };
    hooks.mOverwritingSourceFile = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                      const CString& t) {
        sProcessorSkipOrStop(info, p, "overwritingSourceFile", sReplace("<FILENAME>", t));
    };
    hooks.mOverwritingSourceFiles = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                       const CString& t) {
        sProcessorSkipOrStop(info, p, "overwritingSourceFiles", sReplace("<FILENAMES>", t));
    };
    hooks.mCantDeleteFile = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p, const CString& name,
                               const CString& reason) {
        sProcessorSkipOrStop(info, p, "cantDeleteFile", sFailure(name, reason));
    };
    hooks.mFileAlreadyExists = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                  const CString& t) {
        sProcessorExists(info, p, "fileAlreadyExists", "<FILENAME>", t);
    };
    hooks.mFilesAlreadyExist = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                  const CString& t) {
        sProcessorExists(info, p, "filesAlreadyExist", "<FILENAMES>", t);
    };
    hooks.mFileIsLocked = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p, const CString& t) {
        sProcessorExists(info, p, "fileIsLocked", "<FILENAME>", t);
    };
    hooks.mFilesAreLocked = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p, const CString& t) {
        sProcessorExists(info, p, "filesAreLocked", "<FILENAMES>", t);
    };
    hooks.mFilesAreIdentical = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                  const CString& t) {
        sAskProcessor(info, p, "filesAreIdentical", false, sReplace("<FILENAME>", t), [p](int index, bool) {
            if (index == 0)
                p->continueAfterNameCollision(kProcessorFileExistsStop);
            else if (index == 1)
                p->continueAfterNameCollision(0);
        });
    };
    hooks.mConversionFailed = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                 const CString& description, const CString& reason) {
        sAskProcessor(info, p, "conversionFailed", false, sFailure(description, reason),
                      sContinueOrStop(p, &CMediaAssetProcessor::continueAfterConversionFailed,
                                      UInt32(kProcessorFileExistsStop)));
    };
    hooks.mSourceEndedShort = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                 const CString& description, const CString& readTime,
                                 const CString& statedTime, const CString& keptFiles) {
        // Two texts: the output holds what was read, or the existing file stayed in place of it.
        AlertReplacements replacements = {{QStringLiteral("<FILENAME>"), sText(description)},
                                          {QStringLiteral("<READ>"), sText(readTime)},
                                          {QStringLiteral("<STATED>"), sText(statedTime)},
                                          {QStringLiteral("<KEPTFILES>"), sText(keptFiles)}};
        sAskProcessor(info, p, keptFiles.isEmpty() ? "sourceEndedShort" : "sourceEndedShortExistingKept",
                      false, replacements,
                      sContinueOrStop(p, &CMediaAssetProcessor::continueAfterConversionFailed,
                                      UInt32(kProcessorFileExistsStop)));
    };
    hooks.mNormalizeWillClip = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p,
                                  const CString& current, const CString& maximum) {
        AlertReplacements replacements = {{QStringLiteral("<CURRENTSETTING>"), sText(current)},
                                          {QStringLiteral("<MAXSETTING>"), sText(maximum)}};
        sAskProcessor(info, p, "normalizeWillClip", false, replacements, [p](int index, bool) {
            if ((index >= 0) && (index <= 2))
                p->continueAfterNormalizeWillClip(static_cast<UInt32>(2 - index));
        });
    };
    hooks.mChooseFolder = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p) {
        if (MediaAssetProcessorUIHandler* handler = sProcessorHandler(info))
            handler->mediaAssetProcessorHideSheet(p);
        // Cancelled, the processor drops this asset's outputs.
        sChooseFolder((info != nullptr) ? sWindowOf(info->mWindow) : nullptr, kProcessorTable, p,
                      [p] { p->cancel(); });
    };
    hooks.mFormatNotSupported = sProcessorFormatNotSupported;
    hooks.mShowSheet = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor* p) {
        if (MediaAssetProcessorUIHandler* handler = sProcessorHandler(info))
            handler->mediaAssetProcessorShowSheet(p);
    };
    return hooks;
}

SMediaAssetCopierUIHooks getCopierHooks()
{
    SMediaAssetCopierUIHooks hooks;
    hooks.mRetainObject = retainObject;
    hooks.mReleaseObject = releaseObject;
    hooks.mCantFindFile = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(info, c, "cantFindFile", false, sReplace("<FILENAME>", t),
                   [c](int, bool) { c->skipAsset(); });
    };
    hooks.mCantDeleteFile = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& name,
                               const CString& reason) {
        sAskCopier(info, c, "cantDeleteFile", false, sFailure(name, reason),
                   [c](int, bool) { c->continueAfterCantDeleteFile(); });
    };
    hooks.mCopyFailed = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& name,
                           const CString& reason) {
        sAskCopier(
            info, c, "copyFailed", false, sFailure(name, reason),
            sContinueOrStop(c, &CMediaAssetCopier::continueAfterCopyFailed, UInt32(kCopierAnswerStop)));
    };
    hooks.mSourceIsShort = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& name,
                              const CString& sizeNow, const CString& sizeAtImport, const CString& keptFile) {
        // Two texts: the copy holds what is left, or the existing copy stayed in place of it.
        AlertReplacements replacements = {{QStringLiteral("<FILENAME>"), sText(name)},
                                          {QStringLiteral("<SIZENOW>"), sText(sizeNow)},
                                          {QStringLiteral("<SIZEATIMPORT>"), sText(sizeAtImport)},
                                          {QStringLiteral("<KEPTFILE>"), sText(keptFile)}};
        sAskCopier(
            info, c, keptFile.isEmpty() ? "sourceIsShort" : "sourceIsShortExistingKept", false, replacements,
            sContinueOrStop(c, &CMediaAssetCopier::continueAfterCopyFailed, UInt32(kCopierAnswerStop)));
    };
    hooks.mOverwritingSourceFile = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sCopierOverwritingSource(info, c, "overwritingSourceFile", "<FILENAME>", t);
    };
    hooks.mOverwritingSourceFiles = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c,
                                       const CString& t) {
        sCopierOverwritingSource(info, c, "overwritingSourceFiles", "<FILENAMES>", t);
    };
    // The question and its texts are a conversion's: copies of one name replace one another as outputs do.
    hooks.mFilesAreIdentical = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(
            info, c, "filesAreIdentical", false, sReplace("<FILENAME>", t),
            [c](int index, bool) {
                if (index == 0)
                    c->continueAfterNameCollision(kCopierAnswerStop);
                else if (index == 1)
                    c->continueAfterNameCollision(0);
            },
            kProcessorTable);
    };
    hooks.mFileAlreadyExists = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(info, c, "fileAlreadyExists", true, sReplace("<FILENAME>", t), sExistsAnswer(c));
    };
    hooks.mFilesAlreadyExist = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(info, c, "filesAlreadyExist", true, sReplace("<FILENAMES>", t), sExistsAnswer(c));
    };
    hooks.mFileIsLocked = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(info, c, "fileIsLocked", true, sReplace("<FILENAME>", t), sExistsAnswer(c));
    };
    hooks.mFilesAreLocked = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c, const CString& t) {
        sAskCopier(info, c, "filesAreLocked", true, sReplace("<FILENAMES>", t), sExistsAnswer(c));
    };
    hooks.mChooseFolder = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c) {
        if (MediaAssetCopierUIHandler* handler = sCopierHandler(info))
            handler->mediaAssetCopierHideSheet(c);
        // Cancelled, the copy run stops.
        sChooseFolder((info != nullptr) ? sWindowOf(info->mWindow) : nullptr, kCopierTable, c,
                      [c] { c->stop(); });
    };
    hooks.mShowSheet = [](SMediaAssetCopierUIInfo* info, CMediaAssetCopier* c) {
        if (MediaAssetCopierUIHandler* handler = sCopierHandler(info))
            handler->mediaAssetCopierShowSheet(c);
    };
    return hooks;
}

SMediaAssetPlayerUIHooks getPlayerHooks()
{
    SMediaAssetPlayerUIHooks hooks;
    hooks.mRetainObject = retainObject;
    hooks.mReleaseObject = releaseObject;
    hooks.mCantFindFile = [](SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* p, const CString& t) {
        sAskPlayer(info, p, "cantFindFile", sReplace("<FILENAME>", t),
                   [p](int, bool) { p->continueAfterMissingFile(); });
    };
    hooks.mCantPlayAsset = [](SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* p, const CString& t,
                              const CString& reason) {
        AlertReplacements replacements = {
            {QStringLiteral("<APPNAME>"), QApplication::applicationDisplayName()},
            {QStringLiteral("<FILENAME>"), sText(t)},
            {QStringLiteral("<ERROR>"), sText(reason)}};
        // The reason, where there is one, in the words a conversion of the file would give.
        sAskPlayer(info, p, reason.isEmpty() ? "cantPlayAsset" : "cantPlayAssetForReason", replacements,
                   [p](int, bool) { p->continueAfterCantPlay(); });
    };
    hooks.mNormalizeWillClip = [](SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* p, const CString& current,
                                  const CString& maximum) {
        AlertReplacements replacements = {{QStringLiteral("<CURRENTSETTING>"), sText(current)},
                                          {QStringLiteral("<MAXSETTING>"), sText(maximum)}};
        sAskPlayer(info, p, "normalizeWillClip", replacements, [p](int index, bool) {
            CMediaAssetPlayerUI::answerNormalizeWillClip(
                p, static_cast<SInt32>(HYAlert::kFirstButtonResponse) + index);
        });
    };
    hooks.mAssetIsProtected = [](SMediaAssetPlayerUIInfo* info, CMediaAssetPlayer* p, const CString& t) {
        // A notice only: the player goes on by itself.
        sAskPlayer(info, p, "assetIsProtected", sReplace("<FILENAME>", t), [](int, bool) {});
    };
    hooks.mSetMovieUI = [](SMediaAssetPlayerUIInfo* info, void*) {
        // No video is played: the engine has logged a movie; the view is shown either way.
        if (info == nullptr)
            return;
        if (auto* view = qobject_cast<QWidget*>(getLiveObject(info->mMovieImageView)))
            view->setHidden(false);
    };
    hooks.mShowSheet = [](SMediaAssetPlayerUIInfo* info) {
        if (MediaAssetPlayerUIHandler* handler = sPlayerHandler(info))
            handler->mediaAssetPlayerShowSheet();
    };
    hooks.mHideSheet = [](SMediaAssetPlayerUIInfo* info) {
        if (MediaAssetPlayerUIHandler* handler = sPlayerHandler(info))
            handler->mediaAssetPlayerHideSheet();
    };
    return hooks;
}

void installHooks()
{
    CMediaAssetProcessorUI::setHooks(getProcessorHooks());
    CMediaAssetCopierUI::setHooks(getCopierHooks());
    CMediaAssetPlayerUI::setHooks(getPlayerHooks());
}

} // namespace JobInterface
