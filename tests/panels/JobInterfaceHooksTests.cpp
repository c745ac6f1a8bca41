// The jobs' questions as a person meets them: each hook takes the progress sheet down, asks on the session
// window with the texts of its stem, and the button pressed reaches the job's answer, later, from the loop.

#include "JobInterfaceTestSupport.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerInternals.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/MediaStartup.h"
#include "platform/PreferencesDomain.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using jobuitest::answerNextAlert;
using jobuitest::CSessionWindow;
using jobuitest::kEscapeKey;
using jobuitest::SSeenAlert;

// Puts questions of the processor, the copier and the player to a parked job and checks where the
// pressed button sends it. SetUp makes a session window and a library with one WAVE asset;
// processor(), copier() and player() each make a job and set it waiting. A test then calls a hook
// directly, with the record the job holds, and pumps the event loop until the scripted answerer
// has acted. An alert's answer arrives after the hook has returned, so a state read straight after
// the call is still the waiting one. The jobs report to a listener that ignores what it is told.
class CNullListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent&) override { return 0; }
};

// The three jobs, each started (or set up) and parked, each with its own copy of a record that names the
// session window's controller and window.
class JobInterfaceHooks : public uitest::WidgetTest
{
public:
    // The order matters: the configuration folder is set and the preferences held so far are
    // dropped before the media layer starts and the hooks go in, so that neither works from
    // settings of the account or of an earlier test.
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mFolder = makeTemporaryFolder();
        ::setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
        platform::discardPreferencesDomains();
        startupMediaLayer();
        JobInterface::installHooks();
        mSession = std::make_unique<CSessionWindow>();

        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(CFolderX(CURLX(CString(mFolder), true, 0)));
        // The asset is made in mLibrary and listed in mAssets, which the jobs are given; the file
        // record is handed on to the asset. This fixture deletes neither pointer itself.
        auto* asset = new CMediaAsset(*mLibrary);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString("a.wav"));
        file->setFileTypeID('WAVE');
        asset->addFileMediaInfo(file);
        mAssets.add(asset);
        // The output format is 16-bit WAVE, which can be written, so the format itself gives the
        // processor nothing to ask about.
        mProcessSettings.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = mProcessSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBits(16);
        // Copies would go to the temporary folder itself, which is also the library's location.
        mCopierSettings.mDestination = CFolderX(CURLX(CString(mFolder), true, 0));
    }
    void TearDown() override
    {
        // Jobs go first, since they hold records naming the window and work on assets of the
        // library; then the window, then the library. The preferences are dropped before the
        // folder their configuration path points into is removed.
        mProcessor.reset();
        mCopier.reset();
        mPlayer.reset();
        mSession.reset();
        mLibrary.reset();
        platform::discardPreferencesDomains();
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

    // Returned by value, so each job gets a record of its own. The copier takes its record from
    // here too, with the processor's defaults, which holds as long as this type converts to the
    // copier's.
    SMediaAssetProcessorUIInfo record()
    {
        SMediaAssetProcessorUIInfo info =
            jobuitest::recordFor(*mSession, JobInterface::getDefaultProcessorUIInfo());
        return info;
    }

    // Makes a new processor at each call and destroys the last one, so a reference from an earlier
    // call is dead, and a check has to read mProcessor instead of calling this again. The job is
    // really started, then paused so that the loop cannot carry it on, and only then set waiting
    // for an answer.
    CMediaAssetProcessor& processor()
    {
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        // This local ends with the call. Tests therefore hand the hooks the record found in the
        // job's internals, not this one.
        SMediaAssetProcessorUIInfo info = record();
        mProcessor->setup(&info, &mListener, &mProcessSettings, mAssets, nullptr);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns nothing.
        EXPECT_EQ(mProcessor->start(), kNoError);
        mProcessor->pause();
        mProcessor->getInternals().waitForAnswer();
        return *mProcessor;
    }
    // The copier is told which question it waits for, since it has several with different ways on:
    // after Skip, a missing source leads to kStateNextAsset but an existing file to
    // kStateNextItem. The caller must pass the kind that fits the hook it calls next.
    CMediaAssetCopier& copier(CMediaAssetCopierInternals::EQuestion question)
    {
        mCopier = std::make_unique<CMediaAssetCopier>();
        SMediaAssetCopierUIInfo info = record();
        mCopier->setup(&info, &mListener, &mCopierSettings, mAssets);
        EXPECT_EQ(mCopier->start(), kNoError);
        mCopier->getInternals().waitForAnswer(question);
        return *mCopier;
    }
    // The player is only set up, not started: it gets its record, listener and settings and is put
    // straight into waiting for the given question. Its internals therefore hold just what a test
    // writes into them, such as the two levels of the clipping question.
    CMediaAssetPlayer& player(SInt32 question)
    {
        mPlayer = std::make_unique<CMediaAssetPlayer>();
        SMediaAssetPlayerUIInfo info =
            jobuitest::recordFor(*mSession, JobInterface::getDefaultPlayerUIInfo());
        mPlayer->setCallbacksAndListener(&info, &mListener);
        mPlayer->setProcessSettings(&mProcessSettings);
        mPlayer->getInternals().waitFor(question);
        return *mPlayer;
    }

    std::string mFolder;
    std::unique_ptr<CSessionWindow> mSession;
    // The listener and the settings are passed to the jobs by address. They are declared ahead of
    // the jobs, so they are destroyed after them even if TearDown is cut short.
    CNullListener mListener;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
    CMediaAssetProcessSettings mProcessSettings;
    CMediaAssetCopierSettings mCopierSettings;
    std::unique_ptr<CMediaAssetProcessor> mProcessor;
    std::unique_ptr<CMediaAssetCopier> mCopier;
    std::unique_ptr<CMediaAssetPlayer> mPlayer;
};

using P = CMediaAssetProcessor;
using C = CMediaAssetCopier;
using Q = CMediaAssetCopierInternals::EQuestion;
using PL = CMediaAssetPlayer;

// Each case shows the progress sheet, arms the answerer, asks, and pumps until the check has run.
// After that it looks at what the alert showed: its parent window, its texts, its check box, and
// that the progress sheet was down. The job is destroyed at the end of the pass, so no state
// carries over to the next case.
TEST_F(JobInterfaceHooks, EachButtonAnswersWhatItsTitleSays)
{
    // ask puts the question to a parked job and returns the texts' replacement expected in the message;
    // check looks at the job right after the answer ran, before its timer could move it on.
    struct SCase
    {
        // Names the case in failures and, with some characters replaced, its screenshot.
        const char* mName;
        std::function<void(JobInterfaceHooks&)> mAsk;
        // Looked for in the message and in the informative text; either may hold it.
        QString mMessagePart;
        // Whether the alert must offer a check box, which is compared even when the case does not
        // tick it.
        bool mCheckBox;
        // The button's place counted from 0, or kEscapeKey to press Escape instead. The place of
        // Stop differs between questions, so a row's number means something only together with its
        // hook.
        int mButton;
        bool mTick;
        std::function<void(JobInterfaceHooks&)> mCheck;
    };
    // Builds a check with the expected state bound in. It reads t.mProcessor, because calling
    // t.processor() would replace the very job that was answered.
    auto procState = [](SInt32 state) {
        return [state](JobInterfaceHooks& t) { EXPECT_EQ(t.mProcessor->getState(), state); };
    };
    // Also checks what the box did. Ticked with Skip it sets mSkipAll, ticked with Replace it sets
    // mReplaceAll, and ticked with Stop it sets neither, which is why the rows that stop expect
    // both false.
    auto procExists = [](SInt32 state, bool replaceAll, bool skipAll) {
        return [=](JobInterfaceHooks& t) {
            EXPECT_EQ(t.mProcessor->getState(), state);
            EXPECT_EQ(t.mProcessor->getInternals().mReplaceAll, replaceAll);
            EXPECT_EQ(t.mProcessor->getInternals().mSkipAll, skipAll);
        };
    };
    auto copState = [](UInt32 state) {
        return [state](JobInterfaceHooks& t) { EXPECT_EQ(t.mCopier->getState(), state); };
    };
    // The copier's form of the same check; its two flags have names of their own.
    auto copExists = [](UInt32 state, bool replaceAll, bool skipAll) {
        return [=](JobInterfaceHooks& t) {
            EXPECT_EQ(t.mCopier->getState(), state);
            EXPECT_EQ(t.mCopier->getInternals().mReplaceAllExisting, replaceAll);
            EXPECT_EQ(t.mCopier->getInternals().mSkipAllExisting, skipAll);
        };
    };
    // askClip starts from a level of 2.0 and a clip-free level of 0.5. Button 0 puts 0.5 in place
    // of the level and goes on; button 1 goes on with 2.0 as it was.
    auto normalize = [](SInt32 state, bool clipFree) {
        return [=](JobInterfaceHooks& t) {
            EXPECT_EQ(t.mProcessor->getState(), state);
            // A stopped run has no further use for its level, so the second argument of the rows
            // that stop has no effect.
            if (state != P::kStateFinished) {
                EXPECT_FLOAT_EQ(t.mProcessor->getInternals().mNormalizeLevel, clipFree ? 0.5f : 2.0f);
            }
        };
    };
    // The level is compared in each case here, because the player's rows that stop use
    // playerStopped instead.
    auto playerNormalize = [](SInt32 state, bool clipFree) {
        return [=](JobInterfaceHooks& t) {
            EXPECT_EQ(t.mPlayer->getState(), state);
            EXPECT_FLOAT_EQ(t.mPlayer->getInternals().mLevel, clipFree ? 0.5f : 2.0f);
        };
    };
    // Fits the hooks that take a single text; those with more have their own functions below. The
    // text is kept as a bare pointer until the case runs, so it must be a literal or live as long
    // as the table.
    auto askProcessor = [](void (*hook)(SMediaAssetProcessorUIInfo*, P*, const CString&), const char* text) {
        return [=](JobInterfaceHooks& t) {
            P& p = t.processor();
            hook(p.getInternals().mUIInfo, &p, CString(text));
        };
    };
    // The question is passed apart from the hook because several hooks share one: an existing file
    // and a locked one both wait as kFileExists and take the same answers.
    auto askCopier = [](void (*hook)(SMediaAssetCopierUIInfo*, C*, const CString&), Q question,
                        const char* text) {
        return [=](JobInterfaceHooks& t) {
            C& c = t.copier(question);
            hook(c.getInternals().mUIInfo, &c, CString(text));
        };
    };
    // The levels are written after processor() has made the job, since a new one would lose them.
    // They match the texts: a factor of 2.0 is 20 * log10(2), about +6.0 dB or 200%, and 0.5 is
    // about -6.0 dB or 50%.
    auto askClip = [](JobInterfaceHooks& t) {
        P& p = t.processor();
        p.getInternals().mNormalizeLevel = 2.0f;
        p.getInternals().mClipFreeLevel = 0.5f;
        CMediaAssetProcessorUI::normalizeWillClip(p.getInternals().mUIInfo, &p, CString("+6.0 dB/200%"),
                                                  CString("-6.0 dB/50%"));
    };
    auto askFailed = [](JobInterfaceHooks& t) {
        P& p = t.processor();
        // No step has really failed here, so the state to go on to is set by hand. Continue must
        // lead to it, while Stop ends in kStateFinished regardless.
        p.getInternals().mStateAfterFailure = P::kStateProcessingDone;
        CMediaAssetProcessorUI::conversionFailed(p.getInternals().mUIInfo, &p, CString("bad.wav"),
                                                 CString("Permission denied"));
    };
    // Two texts go in, the file and the reason. One row looks for the first and another for the
    // second, so that between them both are seen to reach the alert.
    auto askCantReplace = [](JobInterfaceHooks& t) {
        P& p = t.processor();
        CMediaAssetProcessorUI::cantDeleteFile(p.getInternals().mUIInfo, &p, CString("x.wav"),
                                               CString("Read-only file system"));
    };
    // The last text picks the wording: empty, the alert says that the new file holds what was
    // read; with a name, that the existing file of that name was kept as it was.
    auto askEndedShort = [](const char* kept) {
        return [=](JobInterfaceHooks& t) {
            P& p = t.processor();
            p.getInternals().mStateAfterFailure = P::kStateProcessingDone;
            CMediaAssetProcessorUI::sourceEndedShort(p.getInternals().mUIInfo, &p, CString("cut.wav"),
                                                     CString("0:01.000"), CString("0:03.000"), CString(kept));
        };
    };
    // Stopping takes the player back to kStateCheckFiles at index 0, where the processor and the
    // copier end in a finished state.
    auto playerStopped = [](JobInterfaceHooks& t) {
        EXPECT_EQ(t.mPlayer->getState(), PL::kStateCheckFiles);
        EXPECT_EQ(t.mPlayer->getInternals().mCurrentIndex, 0);
    };
    // The same levels as for the processor, but the player keeps the one in use in mLevel.
    auto askPlayerClip = [](JobInterfaceHooks& t) {
        PL& p = t.player(PL::kQuestionNormalizeWillClip);
        p.getInternals().mLevel = 2.0f;
        p.getInternals().mClipFreeLevel = 0.5f;
        CMediaAssetPlayerUI::normalizeWillClip(p.getInternals().mUIInfo, &p, CString("+6.0 dB/200%"),
                                               CString("-6.0 dB/50%"));
    };

    // The count and the source's name land in one sentence, which the first row using this checks
    // in full.
    auto askNoExtensionSet = [](JobInterfaceHooks& t) {
        P& p = t.processor();
        CMediaAssetProcessorUI::noExtensionSetDefined(p.getInternals().mUIInfo, &p, CString("7"),
                                                      CString("Choir.wav"));
    };
    // Buttons count in the order each alert lays them out: Stop is 0 for identical names, 1 for
    // overwriting a source and 2 for an existing file or for clipping. A change to a question's
    // buttons has to be followed in its rows, and the Escape rows must still end in the stopped
    // state.
    const SCase cases[] = {
        // The processor.
        {"processor asset is protected", askProcessor(CMediaAssetProcessorUI::assetIsProtected, "p.m4p"),
         "p.m4p", false, 0, false, procState(P::kStateAcceptAsset)},
        {"processor file has no audio", askProcessor(CMediaAssetProcessorUI::fileHasNoAudio, "v.mov"),
         "v.mov", false, 0, false, procState(P::kStateAcceptAsset)},
        {"processor cannot find a file", askProcessor(CMediaAssetProcessorUI::cantFindFile, "gone.wav"),
         "gone.wav", false, 0, false, procState(P::kStateAcceptAsset)},
        // One such question comes for each source of that count: it names the source it is about.
        // One such question comes for each source of that count: it names the source it is about, and
        // Stop beside OK ends them all.
        {"processor no extension set", askNoExtensionSet,
         "No split file extensions are defined for 7 channels, so \"Choir.wav\" cannot be split.", false, 0,
         false, procState(P::kStateCommitItems)},
        {"processor no extension set: stop", askNoExtensionSet, "Choir.wav", false, 1, false,
         procState(P::kStateFinished)},
        {"processor no extension set: Escape stops", askNoExtensionSet, "Choir.wav", false, kEscapeKey, false,
         procState(P::kStateFinished)},
        {"processor cannot create split files",
         askProcessor(CMediaAssetProcessorUI::cantCreateSplitFiles, "9"), "9", false, 0, false,
         procState(P::kStateCommitItems)},
        {"processor cannot create split files: stop",
         askProcessor(CMediaAssetProcessorUI::cantCreateSplitFiles, "9"), "9", false, 1, false,
         procState(P::kStateFinished)},
        {"processor overwriting a source: skip",
         askProcessor(CMediaAssetProcessorUI::overwritingSourceFile, "a.wav"), "a.wav", false, 0, false,
         procState(P::kStateCommitItems)},
        {"processor overwriting sources: stop",
         askProcessor(CMediaAssetProcessorUI::overwritingSourceFiles, "a.wav, b.wav"), "a.wav, b.wav", false,
         1, false, procState(P::kStateFinished)},
        {"processor cannot delete: skip", askCantReplace, "x.wav", false, 0, false,
         procState(P::kStateCommitItems)},
        {"processor cannot delete: stop", askCantReplace, "The reason: Read-only file system.", false, 1,
         false, procState(P::kStateFinished)},
        {"processor exists: skip for all", askProcessor(CMediaAssetProcessorUI::fileAlreadyExists, "o.wav"),
         "o.wav", true, 0, true, procExists(P::kStateCommitItems, false, true)},
        {"processor exist: replace", askProcessor(CMediaAssetProcessorUI::filesAlreadyExist, "o.wav, p.wav"),
         "o.wav, p.wav", true, 1, false, procExists(P::kStateCheckReplaceableOutputs, false, false)},
        {"processor locked: replace for all", askProcessor(CMediaAssetProcessorUI::fileIsLocked, "l.wav"),
         "l.wav", true, 1, true, procExists(P::kStateCheckReplaceableOutputs, true, false)},
        {"processor locked files: stop, box ticked",
         askProcessor(CMediaAssetProcessorUI::filesAreLocked, "l.wav, m.wav"), "l.wav, m.wav", true, 2, true,
         procExists(P::kStateFinished, false, false)},
        {"processor identical names: stop",
         askProcessor(CMediaAssetProcessorUI::filesAreIdentical, "same.wav"), "same.wav", false, 0, false,
         procState(P::kStateFinished)},
        {"processor identical names: go on",
         askProcessor(CMediaAssetProcessorUI::filesAreIdentical, "same.wav"), "same.wav", false, 1, false,
         procState(P::kStateBeginItems)},
        {"processor clipping: clip-free level", askClip, "+6.0 dB/200%", false, 0, false,
         normalize(P::kStateSetUpProcessing, true)},
        {"processor clipping: keep", askClip, "+6.0 dB/200%", false, 1, false,
         normalize(P::kStateSetUpProcessing, false)},
        {"processor clipping: stop", askClip, "+6.0 dB/200%", false, 2, false,
         normalize(P::kStateFinished, false)},
        {"processor conversion failed: continue", askFailed, "bad.wav", false, 0, false,
         procState(P::kStateProcessingDone)},
        {"processor conversion failed: stop", askFailed, "Permission denied", false, 1, false,
         procState(P::kStateFinished)},
        {"processor source ended short: continue", askEndedShort(""),
         "Only 0:01.000 of its 0:03.000 could be read; the new file holds what was read", false, 0, false,
         procState(P::kStateProcessingDone)},
        {"processor source ended short, its existing output kept: stop", askEndedShort("cut.wav"),
         "so \"cut.wav\" was kept as it was", false, 1, false, procState(P::kStateFinished)},
        // Escape stops a run wherever the question offers Stop, whatever place the button has.
        {"processor overwriting a source: Escape stops",
         askProcessor(CMediaAssetProcessorUI::overwritingSourceFile, "a.wav"), "a.wav", false, kEscapeKey,
         false, procState(P::kStateFinished)},
        {"processor cannot delete: Escape stops", askCantReplace, "x.wav", false, kEscapeKey, false,
         procState(P::kStateFinished)},
        {"processor exists: Escape stops, box ticked",
         askProcessor(CMediaAssetProcessorUI::fileAlreadyExists, "o.wav"), "o.wav", true, kEscapeKey, true,
         procExists(P::kStateFinished, false, false)},
        {"processor identical names: Escape stops",
         askProcessor(CMediaAssetProcessorUI::filesAreIdentical, "same.wav"), "same.wav", false, kEscapeKey,
         false, procState(P::kStateFinished)},
        {"processor clipping: Escape stops", askClip, "+6.0 dB/200%", false, kEscapeKey, false,
         normalize(P::kStateFinished, false)},
        {"processor conversion failed: Escape stops", askFailed, "bad.wav", false, kEscapeKey, false,
         procState(P::kStateFinished)},
        {"processor source ended short: Escape stops", askEndedShort(""), "cut.wav", false, kEscapeKey, false,
         procState(P::kStateFinished)},
        // The copier.
        {"copier cannot find a file",
         askCopier(CMediaAssetCopierUI::cantFindFile, Q::kMissingSource, "gone.wav"), "gone.wav", false, 0,
         false, copState(C::kStateNextAsset)},
        {"copier cannot delete stops the run",
         [](JobInterfaceHooks& t) {
             // The copier's alert ends the run with its first button, whereas the processor's
             // question of the same name skips with button 0 and stops with button 1.
             C& c = t.copier(Q::kCantDelete);
             CMediaAssetCopierUI::cantDeleteFile(c.getInternals().mUIInfo, &c, CString("x.wav"),
                                                 CString("Read-only file system"));
         },
         "The reason: Read-only file system.", false, 0, false, copState(C::kStateFinished)},
        {"copier overwriting a source: skip",
         askCopier(CMediaAssetCopierUI::overwritingSourceFile, Q::kOverwritingSource, "a.wav"), "a.wav",
         false, 0, false, copState(C::kStateNextItem)},
        {"copier overwriting sources: stop",
         askCopier(CMediaAssetCopierUI::overwritingSourceFiles, Q::kOverwritingSource, "a.wav, b.wav"),
         "a.wav, b.wav", false, 1, false, copState(C::kStateFinished)},
        {"copier exists: skip for all",
         askCopier(CMediaAssetCopierUI::fileAlreadyExists, Q::kFileExists, "o.wav"), "o.wav", true, 0, true,
         copExists(C::kStateNextItem, false, true)},
        {"copier exist: replace for all",
         askCopier(CMediaAssetCopierUI::filesAlreadyExist, Q::kFileExists, "o.wav, p.wav"), "o.wav, p.wav",
         true, 1, true, copExists(C::kStateCheckReplaceable, true, false)},
        {"copier locked: stop, box ticked",
         askCopier(CMediaAssetCopierUI::fileIsLocked, Q::kFileExists, "l.wav"), "l.wav", true, 2, true,
         copState(C::kStateFinished)},
        {"copier locked files: replace",
         askCopier(CMediaAssetCopierUI::filesAreLocked, Q::kFileExists, "l.wav, m.wav"), "l.wav, m.wav", true,
         1, false, copState(C::kStateCheckReplaceable)},
        {"copier exists: Escape stops",
         askCopier(CMediaAssetCopierUI::fileAlreadyExists, Q::kFileExists, "o.wav"), "o.wav", true,
         kEscapeKey, false, copState(C::kStateFinished)},
        // Copies of one name are asked about in a conversion's words for outputs of one name.
        {"copier identical names: stop",
         askCopier(CMediaAssetCopierUI::filesAreIdentical, Q::kNameCollision, "/out/same.wav"),
         "More than one output would be named \"/out/same.wav\"", false, 0, false, copState(C::kStateFinished)},
        {"copier identical names: go on",
         askCopier(CMediaAssetCopierUI::filesAreIdentical, Q::kNameCollision, "/out/same.wav"),
         "Stop to change the naming, or continue anyway.", false, 1, false, copState(C::kStateNameCollisions)},
        {"copier identical names: Escape stops",
         askCopier(CMediaAssetCopierUI::filesAreIdentical, Q::kNameCollision, "/out/same.wav"), "same.wav",
         false, kEscapeKey, false, copState(C::kStateFinished)},
        {"copier copy failed: Escape stops",
         [](JobInterfaceHooks& t) {
             // Only the way out by Escape is tried for this question.
             C& c = t.copier(Q::kCopyFailed);
             CMediaAssetCopierUI::copyFailed(c.getInternals().mUIInfo, &c, CString("bad.wav"),
                                             CString("Permission denied"));
         },
         "bad.wav", false, kEscapeKey, false, copState(C::kStateFinished)},
        // The player.
        {"player cannot find a file",
         [](JobInterfaceHooks& t) {
             // Once the missing file is acknowledged the player goes to kStateBeginItems, not to
             // the next item as after a file it cannot play.
             PL& p = t.player(PL::kQuestionMissingFile);
             CMediaAssetPlayerUI::cantFindFile(p.getInternals().mUIInfo, &p, CString("gone.wav"));
         },
         "gone.wav", false, 0, false,
         [](JobInterfaceHooks& t) { EXPECT_EQ(t.mPlayer->getState(), PL::kStateBeginItems); }},
        {"player cannot play",
         [](JobInterfaceHooks& t) {
             PL& p = t.player(PL::kQuestionCantPlay);
             CMediaAssetPlayerUI::cantPlayAsset(p.getInternals().mUIInfo, &p, CString("odd.xyz"));
         },
         "odd.xyz", false, 0, false,
         [](JobInterfaceHooks& t) { EXPECT_EQ(t.mPlayer->getState(), PL::kStateNextItem); }},
        // A refusal's reason is shown in the words a conversion gives it.
        {"player cannot play, saying why",
         [](JobInterfaceHooks& t) {
             // The reason is optional: the row before this one calls the same hook without it. The
             // alert adds its own lead-in and full stop around the text given here.
             PL& p = t.player(PL::kQuestionCantPlay);
             CMediaAssetPlayerUI::cantPlayAsset(p.getInternals().mUIInfo, &p, CString("odd.wav"),
                                                CString("the file changed since it was imported: it is now "
                                                        "WAVE, where its library recorded AIFF"));
         },
         "The reason: the file changed since it was imported: it is now WAVE, where its library recorded AIFF.",
         false, 0, false, [](JobInterfaceHooks& t) { EXPECT_EQ(t.mPlayer->getState(), PL::kStateNextItem); }},
        {"player asset is protected: a notice only",
         [](JobInterfaceHooks& t) {
             // The player is set waiting for an answer, yet pressing the button leaves it in
             // kStateWaiting: this alert informs and sends the job nothing.
             PL& p = t.player(PL::kQuestionCantPlay);
             CMediaAssetPlayerUI::assetIsProtected(p.getInternals().mUIInfo, &p, CString("p.m4p"));
         },
         "p.m4p", false, 0, false,
         [](JobInterfaceHooks& t) { EXPECT_EQ(t.mPlayer->getState(), PL::kStateWaiting); }},
        {"player clipping: clip-free level", askPlayerClip, "+6.0 dB/200%", false, 0, false,
         playerNormalize(PL::kStateSetUpItem, true)},
        {"player clipping: keep", askPlayerClip, "+6.0 dB/200%", false, 1, false,
         playerNormalize(PL::kStateSetUpItem, false)},
        {"player clipping: stop", askPlayerClip, "+6.0 dB/200%", false, 2, false, playerStopped},
        {"player clipping: Escape stops", askPlayerClip, "+6.0 dB/200%", false, kEscapeKey, false,
         playerStopped},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mSession->mCalls.clear();
        // The progress sheet is up, as while the job runs.
        mSession->show();
        // Without a visible sheet to begin with, finding it down later would prove nothing.
        ASSERT_TRUE(mSession->mSheet->isVisible());
        // Drops the "show" just logged, so that the comparison below sees only what the hook and
        // the answer did.
        mSession->mCalls.clear();
        // The answerer writes into this from the event loop, so it must outlive the pumping below.
        SSeenAlert seen;
        bool checked = false;
        std::string grab = std::string(c.mName);
        // Spaces, colons and commas become underscores one for one, so "copier exists: Escape
        // stops" gives "copier_exists__Escape_stops".
        for (char& ch : grab)
            if (ch == ' ' || ch == ':' || ch == ',')
                ch = '_';
        // Armed before the question is put, so that the answerer is in place however soon the
        // alert comes up.
        answerNextAlert(
            *mSession, c.mButton, c.mTick, seen,
            [&] {
                // The state is read before the pause, while it is still what the answer alone made
                // of it.
                c.mCheck(*this);
                // Parked again: the jobs never got as far as the steps the answers go on to.
                if (mProcessor)
                    mProcessor->pause();
                if (mCopier)
                    mCopier->pause();
                // Set last, because the pump below ends on it and the case then goes on to destroy
                // the job.
                checked = true;
            },
            grab);
        c.mAsk(*this);
        // The hook has returned: the person has not answered yet.
        EXPECT_FALSE(seen.mSeen);
        ASSERT_TRUE(uitest::pumpUntil([&] { return checked; }));
        // The answerer refers to locals of this pass, so it must be gone before they are.
        CPresenter::setScriptedAnswerer(nullptr);
        EXPECT_TRUE(seen.mOnParentWindow);
        EXPECT_TRUE(seen.mSheetDown);
        // Exactly one call: the hook takes the sheet down once, and the answer by itself does not
        // bring it back.
        EXPECT_EQ(mSession->mCalls, std::vector<std::string>{"hide"});
        EXPECT_TRUE(seen.mMessage.contains(c.mMessagePart) || seen.mInformative.contains(c.mMessagePart))
            << seen.mMessage.toStdString() << " / " << seen.mInformative.toStdString();
        // None of the values passed in holds this character, so one found here would come from the
        // alert's own wording, such as a placeholder left unfilled.
        EXPECT_FALSE(seen.mMessage.contains('<')) << seen.mMessage.toStdString();
        EXPECT_FALSE(seen.mInformative.contains('<')) << seen.mInformative.toStdString();
        EXPECT_EQ(seen.mHasCheckBox, c.mCheckBox);
        // Take down whatever the job's timer did after the answer before the next case.
        mProcessor.reset();
        // A case makes only one of the three jobs; resetting the empty pointers does nothing, so
        // no case needs to say which it used.
        mCopier.reset();
        mPlayer.reset();
    }
}

// Each pass leaves the alert unanswered and closes the window under it. The job has to be stopped
// by the time close() returns, and no button's answer may follow from the loop afterwards.
TEST_F(JobInterfaceHooks, ClosingTheWindowOfAnOpenQuestionStopsTheJobFirst)
{
    // The state an answer would have led to is never reached: the job is stopped, not answered.
    struct SCase
    {
        const char* mName;
        std::function<void(JobInterfaceHooks&)> mAsk;
        // The three jobs share no type and their states differ in signedness, so the state is read
        // through a function and widened to SInt64.
        std::function<SInt64(JobInterfaceHooks&)> mState;
        // The state expected right after closing; for the player that is kStateCheckFiles, not a
        // finished state.
        SInt64 mStopped;
        // Where the alert's first button would have led, which must not be the state found after
        // the loop has run.
        SInt64 mAnswered;
    } cases[] = {
        {"processor",
         [](JobInterfaceHooks& t) {
             P& p = t.processor();
             CMediaAssetProcessorUI::cantFindFile(p.getInternals().mUIInfo, &p, CString("gone.wav"));
         },
         [](JobInterfaceHooks& t) { return SInt64(t.mProcessor->getState()); }, P::kStateFinished,
         P::kStateAcceptAsset},
        {"copier",
         [](JobInterfaceHooks& t) {
             C& c = t.copier(Q::kMissingSource);
             CMediaAssetCopierUI::cantFindFile(c.getInternals().mUIInfo, &c, CString("gone.wav"));
         },
         [](JobInterfaceHooks& t) { return SInt64(t.mCopier->getState()); }, C::kStateFinished,
         C::kStateNextAsset},
        {"player",
         [](JobInterfaceHooks& t) {
             PL& p = t.player(PL::kQuestionCantPlay);
             CMediaAssetPlayerUI::cantPlayAsset(p.getInternals().mUIInfo, &p, CString("odd.xyz"));
         },
         [](JobInterfaceHooks& t) { return SInt64(t.mPlayer->getState()); }, PL::kStateCheckFiles,
         PL::kStateNextItem},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The window of the last pass has been closed, so each pass takes a new one. The old one
        // can go at this point because its job was reset at the end of that pass.
        mSession = std::make_unique<CSessionWindow>();
        c.mAsk(*this);
        // The alert comes up from the loop, not within the hook, so closing straight after asking
        // would find no question open. This test sets no answerer to press a button.
        ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::hasSheet(mSession->mWindow); }));
        mSession->mWindow->close();
        // Read with no pumping in between: a stop that arrived only with a later turn of the loop
        // would fail here.
        EXPECT_EQ(c.mState(*this), c.mStopped);
        // Gives an answer that was queued while the window closed the time to arrive and be
        // noticed.
        uitest::pumpFor(0.05);
        EXPECT_NE(c.mState(*this), c.mAnswered) << "no answer was taken for the person";
        mProcessor.reset();
        mCopier.reset();
        mPlayer.reset();
    }
}

TEST_F(JobInterfaceHooks, AQuestionAskedOverAnotherSheetIsAnsweredOnlyAfterTheHookReturned)
{
    // The window shows a sheet already: the alert runs application-modally inside the hook.
    QDialog other(mSession->mWindow);
    // Takes the window's place for a sheet, which is what makes the alert run its own loop inside
    // the hook instead of coming up later.
    ASSERT_TRUE(CPresenter::showSheet(mSession->mWindow, &other, nullptr));
    // It must be set before the question: the hook does not return until the box is closed, and
    // nothing else would close it.
    CPresenter::setScriptedAnswerer([](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
    });
    P& p = processor();
    // Its first button stops the run: an end the job stays in.
    CMediaAssetProcessorUI::filesAreIdentical(p.getInternals().mUIInfo, &p, CString("same.wav"));
    // The button has been pressed by now, yet the job still waits. The answer is queued for the
    // outer loop, so a job is not moved on while it is still inside its own call to the hook.
    EXPECT_EQ(p.getState(), P::kStateWaiting) << "answered inside the hook";
    EXPECT_TRUE(uitest::pumpUntil([&] { return p.getState() == P::kStateFinished; }));
    // Takes the sheet down while the window still stands; the dialog is a local and is destroyed
    // when the test returns, before TearDown destroys the window.
    other.done(0);
}

TEST_F(JobInterfaceHooks, TheFolderPanelAnswersWithTheFolderOrDropsTheAssetsOutputs)
{
    struct SCase
    {
        const char* mName;
        bool mChoose;
        // A chosen folder leads on to building the folder structure in it; Cancel goes to
        // kStateCommitItems, the state that skipping an output leads to as well.
        SInt32 mState;
    } cases[] = {
        {"a folder chosen", true, P::kStateFolderStructure},
        {"cancelled", false, P::kStateCommitItems},
    };
    std::string chosen = mFolder + "/chosen";
    // Made beforehand, since a panel in directory mode accepts only a folder that exists.
    std::filesystem::create_directory(chosen);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mSession->show();
        // Cleared after the sheet was shown, so that the hook's "hide" is the only call left to
        // find.
        mSession->mCalls.clear();
        // Stands for no answer yet; the pump below waits for it to change.
        SInt32 answered = -1;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* panel = qobject_cast<QFileDialog*>(dialog);
            // The answerer is handed other dialogs as well, so whatever is not a file panel is
            // left alone.
            if (panel == nullptr)
                return;
            EXPECT_FALSE(mSession->mSheet->isVisible());
            EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose");
            uitest::saveGrab(panel, c.mName);
            if (c.mChoose) {
                panel->setDirectory(QString::fromStdString(chosen));
                panel->selectFile(QString::fromStdString(chosen));
                // The cast reaches QDialog's public accept, because QFileDialog declares its own
                // as protected.
                static_cast<QDialog*>(panel)->accept();
            } else
                panel->reject();
            // Read as soon as the panel is closed: unlike an alert's button, the panel's answer
            // has already reached the job when accept or reject returns.
            answered = mProcessor->getState();
            // Parked again: this processor never got as far as the asked step would go on from.
            mProcessor->pause();
        });
        // Made after the answerer is set but before the question is put; the answerer reads
        // mProcessor only when the panel comes up, so it finds this job and not the one of the
        // last pass.
        CMediaAssetProcessor& p = processor();
        CMediaAssetProcessorUI::chooseFolder(p.getInternals().mUIInfo, &p);
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered != -1; }));
        // Dropped before the locals it refers to go out of scope with this pass.
        CPresenter::setScriptedAnswerer(nullptr);
        EXPECT_EQ(answered, c.mState);
        EXPECT_EQ(mSession->mCalls, std::vector<std::string>{"hide"});
        mProcessor.reset();
    }
}

} // namespace
