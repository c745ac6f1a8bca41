#include "app/Termination.h"

#include "app/AudioRapidConvertWindowController.h"
#include "app/AudioRapidConvertWindows.h"
#include "app/SessionWindows.h"
#include "framework/CFolderX.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CDatabase.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

const QString kTable("HYAppDelegate");

QString sFolderText(const CFolderX& folder)
{
    return QString::fromStdString(folder.getPath().getUTF8String());
}

// One running job as the quit question names it: its window, what it does and where, so that two windows
// of one name ("Untitled") are told apart and a person knows what stops.
QString sJobText(const QString& window, const char* key, const QString& folder)
{
    QString text = CStringsTable::getString(kTable, QString::fromLatin1(key));
    return text.replace(QStringLiteral("<WINDOW>"), window).replace(QStringLiteral("<FOLDER>"), folder);
}

QString sConversionText(const QString& window, const CMediaAssetProcessSettings* settings)
{
    if ((settings != nullptr) && (settings->mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder))
        return sJobText(window, "applicationShouldTerminateJobConvertingInto", sFolderText(settings->mDestFolder));
    return sJobText(window, "applicationShouldTerminateJobConvertingBesideSources", QString());
}

} // namespace

Termination::Termination(SessionWindows& windows, SHooks hooks, QObject* parent)
    : QObject(parent), mWindows(windows), mHooks(std::move(hooks))
{
    if (!mHooks.mQuit)
        mHooks.mQuit = []() { QCoreApplication::exit(0); };
    if (!mHooks.mDatabaseNeedsSaving)
        mHooks.mDatabaseNeedsSaving = []() { return CDatabase::needsSaving(); };
    if (!mHooks.mStopBackgroundAnalysisAndSaveDatabase)
        mHooks.mStopBackgroundAnalysisAndSaveDatabase = []() {
            CDatabase::stopBackgroundAnalysis();
            CDatabase::save();
            // The process ends only once the file is in place.
            CDatabase::waitUntilIdle();
            // A save the user declined (over a file that could not be read) is an answer, not a failure.
            return !(CDatabase::needsSaving() && CDatabase::lastSaveFailed());
        };
    if (!mHooks.mResumeBackgroundAnalysis)
        mHooks.mResumeBackgroundAnalysis = []() { CDatabase::updateBackgroundAnalysis(); };
}

void Termination::applicationShouldTerminate()
{
    if (mApplicationShouldTerminate)
        return;
    mApplicationShouldTerminate = true;
    mAnswered.clear();
    mAsked = nullptr;
    UInt32 count = 0;
    for (SessionWindowController* controller : mWindows.sessionWindowControllers())
        if (controller->needToSaveSession())
            count++;
    if ((count == 0) && !hasRunningJobs() && !mHooks.mDatabaseNeedsSaving()) {
        reply(true);
        return;
    }
    mState = kDeferred;
    // From the loop, as a deferred answer would come: the request's caller returns first.
    QTimer::singleShot(0, this, [this, count]() { timerProc(count); });
}

void Termination::timerProc(UInt32 count)
{
    if (mState != kDeferred)
        return;
    if (count <= 1) {
        processNextItem();
        return;
    }
    UInt32 answer = HYAlert::showAppModal(HYAlert::kStyleInformational,
                                          SAlertKeys{kTable, "applicationShouldTerminateMessageText",
                                                     "applicationShouldTerminateInfoText",
                                                     "applicationShouldTerminateButtonTitles", std::nullopt},
                                          {{"<SESSIONCOUNT>", QString::number(count)}});
    switch (answer) {
    case kReviewWindows:
        processNextItem();
        break;
    case kQuitAtOnce:
        // Only the sessions' changes are given up; the database is still saved.
        mState = kWalking;
        finishWalk();
        break;
    default:
        reply(false);
        break;
    }
}

bool Termination::isAnswered(SessionWindowController* controller) const
{
    return std::find(mAnswered.begin(), mAnswered.end(), controller) != mAnswered.end();
}

void Termination::processNextItem()
{
    if (!mApplicationShouldTerminate)
        return;
    mState = kWalking;
    // Every window stays open until every question has been answered: a Cancel at any of them leaves
    // all the windows as they were.
    for (SessionWindowController* controller : mWindows.sessionWindowControllers()) {
        if (isAnswered(controller) || !controller->needToSaveSession())
            continue;
        mAsked = controller;
        const UInt64 question = ++mQuestion;
        controller->pauseActivity();
        QPointer<Termination> self(this);
        controller->askToSaveChanges([self, question](bool goOn) {
            // The quit ended meanwhile, or went on without this window (it was closed).
            if (self.isNull() || (self->mQuestion != question) || !self->mApplicationShouldTerminate)
                return;
            if (!goOn) {
                self->reply(false);
                return;
            }
            self->mAnswered.push_back(self->mAsked);
            self->mAsked = nullptr;
            // On the next turn: the question's sheet is still returning from its answer.
            QTimer::singleShot(0, self, [self]() { self->processNextItem(); });
        });
        return;
    }
    finishWalk();
}

bool Termination::hasRunningJobs() const
{
    for (SessionWindowController* controller : mWindows.sessionWindowControllers())
        if (controller->isCopying() || controller->isConverting())
            return true;
    for (AudioRapidConvertWindowController* controller : mWindows.rapidConvertWindowControllers())
        if (controller->isConverting())
            return true;
    return false;
}

bool Termination::stopJobs()
{
    // One question for every job, naming each by its window, what it does and where.
    QStringList jobs;
    bool copying = false;
    bool converting = false;
    for (SessionWindowController* controller : mWindows.sessionWindowControllers()) {
        const QString name = QString::fromStdString(controller->session()->getName().getUTF8String());
        if (controller->isCopying()) {
            const CFolderX* folder = controller->copyDestination();
            jobs.append(sJobText(name, "applicationShouldTerminateJobCopyingInto",
                                 (folder != nullptr) ? sFolderText(*folder) : QString()));
            copying = true;
        }
        if (controller->isConverting()) {
            jobs.append(sConversionText(name, controller->conversionSettings()));
            converting = true;
        }
    }
    for (AudioRapidConvertWindowController* controller : mWindows.rapidConvertWindowControllers())
        if (controller->isConverting()) {
            jobs.append(sConversionText(controller->progressWindow()->windowTitle(),
                                        &controller->conversionSettings()));
            converting = true;
        }
    if (jobs.isEmpty())
        return true;
    const char* stem = !converting ? "applicationShouldTerminateStopCopying"
                       : !copying  ? "applicationShouldTerminateStopConverting"
                                   : "applicationShouldTerminateStopCopyingAndConverting";
    UInt32 answer = HYAlert::showAppModal(HYAlert::kStyleWarning, SAlertKeys::fromStem(kTable, stem),
                                          {{"<JOBS>", jobs.join(QStringLiteral("; "))}});
    if (answer != kStopJobs) {
        reply(false);
        return false;
    }
    // Found again: windows may have closed and jobs ended while the question was up. A stopped job leaves
    // the older file it was replacing as it was.
    for (SessionWindowController* controller : mWindows.sessionWindowControllers()) {
        if (controller->isCopying())
            controller->stopCopying();
        if (controller->isConverting())
            controller->stopConverting();
    }
    // Over a copy of the list: a run that ends is taken off it.
    const std::vector<AudioRapidConvertWindowController*> rapid = mWindows.rapidConvertWindowControllers();
    for (AudioRapidConvertWindowController* controller : rapid)
        if (controller->isConverting())
            controller->stopConverting();
    return true;
}

bool Termination::saveDatabase()
{
    while (!mHooks.mStopBackgroundAnalysisAndSaveDatabase()) {
        // The changes could not be saved (the save has said why): asked as a session's are.
        UInt32 answer =
            HYAlert::showAppModal(HYAlert::kStyleWarning,
                                  SAlertKeys::fromStem(kTable, "applicationShouldTerminateSaveDatabase"), {});
        if (answer == kDoNotSaveDatabase)
            return true;
        if (answer != kSaveDatabase) {
            mHooks.mResumeBackgroundAnalysis();
            reply(false);
            return false;
        }
    }
    return true;
}

void Termination::finishWalk()
{
    // The jobs' and the database's questions too come before any window closes; a job goes on until the
    // quit is certain.
    if (!stopJobs() || !saveDatabase())
        return;
    mClosingWindows = true;
    while (!mWindows.sessionWindowControllers().empty())
        mWindows.sessionWindowControllers().front()->doClose();
    mClosingWindows = false;
    for (const QPointer<QWidget>& window : mWindows.plainWindows())
        if (!window.isNull())
            window->close();
    reply(true);
}

void Termination::sessionWindowControllerClosed(SessionWindowController* controller)
{
    if (!mApplicationShouldTerminate || mClosingWindows || (mState != kWalking))
        return;
    mAnswered.erase(std::remove(mAnswered.begin(), mAnswered.end(), controller), mAnswered.end());
    if (controller != mAsked)
        return;
    // The window being asked about was closed: its question is over, the walk goes on with the others on
    // the next turn (the closed controller is still returning from its close).
    mAsked = nullptr;
    ++mQuestion;
    QTimer::singleShot(0, this, [this]() { processNextItem(); });
}

void Termination::sessionWindowControllerCancelledClose()
{
    if (mApplicationShouldTerminate)
        reply(false);
}

void Termination::reply(bool terminate)
{
    if (!terminate) {
        // What was paused for its question goes on, as a cancelled close of its own would.
        for (const QPointer<SessionWindowController>& answered : mAnswered)
            if (!answered.isNull())
                answered->resumeActivity();
        mAnswered.clear();
        mAsked = nullptr;
        ++mQuestion;
        mApplicationShouldTerminate = false;
        mState = kRepliedNo;
        return;
    }
    mState = kRepliedYes;
    mHooks.mQuit();
}
