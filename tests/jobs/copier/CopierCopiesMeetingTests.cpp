// Two copies of one run bound for the same place: nothing is on disk yet when the items are checked, so
// without care the later copy would silently replace the earlier one. The run asks once, as a conversion
// does for outputs of one name, and a run that goes on tells which sources got no copy.
#include "CopierTestSupport.h"

#include "../../LogCapture.h"
#include "../../WaitUntil.h"

#include "jobs/naming/CNamingOption.h"
#include "platform/FileSystemNames.h"

#include <array>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

using namespace copiertest;

// Cases here share one weak point on purpose: several sources end up bound for one destination
// name. The helper writes to the static naming registry as well as to the fixture's settings, so a
// test with several runs has to unload the registry between them.
class CopierCopiesMeeting : public CopierFixture
{
protected:
    // The registry's one naming option, a fixed text: every copy gets the same name.
    void nameEveryCopy(const char* text)
    {
        // No counter or source name goes into the option, so nothing in the built name varies:
        // with the text "Take", Rain.wav, Wind.wav and Hail.wav are all bound for Take.wav.
        CNamingOptionItem item;
        item.setTypeID(CNamingOptionItem::kTypeText);
        item.setText(CString(text));
        CNamingOption option;
        option.setNamingOptionItems({item});
        CNamingOptionsRegistry::setNamingOptions({option});
        mSettings.mNamingOption = CMediaAssetCopierSettings::kNamingFirstRegistryOption;
    }
};

// Each case sets up its files and answers, runs to the end and is then judged by the questions
// asked, the exact set of files in the destination, their contents and the log line about sources
// left without a copy.
TEST_F(CopierCopiesMeeting, CopiesBoundForOnePlaceAreAskedAboutOnceBeforeAnythingIsCopied)
{
    using Answer = CScriptedCopierUI::Answer;
    // The false keeps the answer to the one file asked about. The case that replaces first and
    // skips second depends on it, as it needs to be asked twice.
    Answer skipOne = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerSkip, false); };
    Answer replace = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, false); };
    Answer goOn = [](CMediaAssetCopier* c) { c->continueAfterNameCollision(0); };
    Answer stop = [](CMediaAssetCopier* c) { c->continueAfterNameCollision(kCopierAnswerStop); };

    struct SCase
    {
        const char* mName;
        // Called after the shared state has been reset, so it may change the settings, the
        // registry and the case rule without touching the next case.
        std::function<void()> mSetUp;
        // Paths below the test's folder are written "{}/…".
        std::vector<SHookCall> mQuestions;
        // Each copy in the destination and the source (below the test's folder) it must equal.
        std::vector<std::pair<std::string, std::string>> mCopies;
        // The sources left without a copy, in the order told, each with the source whose copy took its
        // place and that copy's name; none: nothing is told.
        std::vector<std::array<std::string, 3>> mUncopied;
    };
    SCase cases[] = {
        {"same source name in two libraries, gone on with: the later copy wins and the earlier is told",
         [&] {
             // The sources lie in lib and other, but without a rebuilt structure both are bound
             // for out/Rain.wav. The asset added later is copied later, so the contents of
             // other/Rain.wav must remain.
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("filesAreIdentical", goOn);
         },
         {{"filesAreIdentical", "{}/out/Rain.wav"}},
         {{"Rain.wav", "other/Rain.wav"}},
         {{"lib/Rain.wav", "other/Rain.wav", "Rain.wav"}}},
        {"stopped: nothing is copied",
         [&] {
             // The destination must stay empty here. If the question came only when the second
             // copy was due, the first would already be on disk and the folder listing would show
             // it.
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("filesAreIdentical", stop);
         },
         {{"filesAreIdentical", "{}/out/Rain.wav"}},
         {},
         {}},
        {"a name without a counter: asked once for three copies, the last stays",
         [&] {
             // Three copies of one name meet twice but raise one question. Both lost sources are
             // told with Hail.wav as the winner: Rain.wav is not reported as replaced by Wind.wav,
             // whose copy does not last either.
             nameEveryCopy("Take");
             addAsset({"Rain.wav"});
             addAsset({"Wind.wav"});
             addAsset({"Hail.wav"});
             mUI.answer("filesAreIdentical", goOn);
         },
         {{"filesAreIdentical", "{}/out/Take.wav"}},
         {{"Take.wav", "lib/Hail.wav"}},
         {{"lib/Rain.wav", "lib/Hail.wav", "Take.wav"}, {"lib/Wind.wav", "lib/Hail.wav", "Take.wav"}}},
        {"two files of one asset given one name",
         [&] {
             nameEveryCopy("Take");
             // Meetings are found between files, not just between assets. Left and Right are no
             // channel endings like the _L and _R of Drums_L.wav, so nothing keeps the two built
             // names apart.
             addAsset({"Left.wav", "Right.wav"});
             mUI.answer("filesAreIdentical", goOn);
         },
         {{"filesAreIdentical", "{}/out/Take.wav"}},
         {{"Take.wav", "lib/Right.wav"}},
         {{"lib/Left.wav", "lib/Right.wav", "Take.wav"}}},
        {"rebuilt library paths that meet",
         [&] {
             mSettings.mRetainStructureEnabled = true;
             // The rebuilt path takes the library's name and not its place on disk: a/Sounds and
             // b/Sounds both lead to out/Sounds/Kick.wav.
             addAsset({"Kick.wav"}, makeLibrary("Sounds", "a/Sounds", nullptr));
             addAsset({"Kick.wav"}, makeLibrary("Sounds", "b/Sounds", nullptr));
             mUI.answer("filesAreIdentical", stop);
         },
         {{"filesAreIdentical", "{}/out/Sounds/Kick.wav"}},
         {},
         {}},
        {"rebuilt library paths apart: the same name twice is no question",
         [&] {
             mSettings.mRetainStructureEnabled = true;
             addAsset({"Kick.wav"}, makeLibrary("Sounds", "a/Sounds", nullptr));
             // The copies go to out/Sounds/Kick.wav and out/Drums/Kick.wav. Comparing file names
             // without their folders would raise a question here.
             addAsset({"Kick.wav"}, makeLibrary("Drums", "b/Drums", nullptr));
         },
         {},
         {{"Sounds/Kick.wav", "a/Sounds/Kick.wav"}, {"Drums/Kick.wav", "b/Drums/Kick.wav"}},
         {}},
        // A memory card's FAT takes names that differ only in letter case for one (the rule is the test's
        // own: no such disk is mounted).
        {"names that differ in case on a disk that ignores case",
         [&] {
             // The question names the copy as the first source spells it, Take.wav, not take.wav.
             platform::setNameCaseRule([](const std::string&) { return true; });
             addAsset({"Take.wav"});
             addAsset({"take.wav"}, makeLibrary("Other", "other", nullptr));
             addAsset({"Ärger.wav"});
             addAsset({"ärger.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("filesAreIdentical", stop);
         },
         {{"filesAreIdentical", "{}/out/Take.wav"}},
         {},
         {}},
        {"names that differ in case on a disk that tells them apart",
         [&] {
             // Both spellings are expected side by side, so the disk that holds the test's folder
             // must itself tell letter case apart.
             platform::setNameCaseRule([](const std::string&) { return false; });
             addAsset({"Take.wav"});
             addAsset({"take.wav"}, makeLibrary("Other", "other", nullptr));
         },
         {},
         {{"Take.wav", "lib/Take.wav"}, {"take.wav", "other/take.wav"}},
         {}},
        {"a file on disk replaced by the first and skipped by the second: no copies meet",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             makeFile("out/Rain.wav", "old");
             // The answer is called after this set-up has returned, so the count is held by a
             // shared pointer; a reference to a local variable would dangle by then.
             auto asked = std::make_shared<int>(0);
             mUI.answer("fileAlreadyExists", [asked, replace, skipOne](CMediaAssetCopier* c) {
                 ((*asked)++ == 0) ? replace(c) : skipOne(c);
             });
         },
         {{"fileAlreadyExists", "Rain.wav"}, {"fileAlreadyExists", "Rain.wav"}},
         {{"Rain.wav", "lib/Rain.wav"}},
         {}},
        {"a file on disk replaced by both: the copies meet all the same",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             makeFile("out/Rain.wav", "old");
             // One scripted answer serves both questions. Since each copy may replace the old
             // file, both still want the same place, and the meeting is asked about after the two
             // file questions.
             mUI.answer("fileAlreadyExists", replace);
             mUI.answer("filesAreIdentical", goOn);
         },
         {{"fileAlreadyExists", "Rain.wav"},
          {"fileAlreadyExists", "Rain.wav"},
          {"filesAreIdentical", "{}/out/Rain.wav"}},
         {{"Rain.wav", "other/Rain.wav"}},
         {{"lib/Rain.wav", "other/Rain.wav", "Rain.wav"}}},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // All cases use the same fixture, so what a run leaves behind is undone by hand, beginning
        // with the copier itself.
        mCopier.reset();
        mListener.mEvents.clear();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        mAssets = CMediaAssetArray();
        // Default settings drop the naming option and the retained structure of the case before.
        // The destination has to be set after this line, which would otherwise wipe it.
        mSettings = CMediaAssetCopierSettings();
        mSettings.mDestination = folderAt("out");
        CNamingOptionsRegistry::unload();
        platform::setNameCaseRule(nullptr);
        // These are all the folders the cases write to; a source or copy left over from an earlier
        // case would falsify the listing or raise questions of its own.
        for (const char* folder : {"out", "lib", "other", "a", "b"})
            removeTemporaryFolder(pathOf(folder));
        makeFolder("out");
        makeFolder("lib");
        c.mSetUp();

        CLogCapture capture;
        run();
        const std::string log = capture.take();

        // A run ended by the stop answer also finishes with one event, unlike one ended by calling
        // stop() on the copier, which sends none.
        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 1);
        std::vector<SHookCall> questions;
        // The showSheet hook is recorded among the calls but asks nothing, so it does not count as
        // a question.
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook != "showSheet")
                questions.push_back(call);
        EXPECT_EQ(questions.size(), c.mQuestions.size());
        // The size check above does not end the test, so the loop stops at the shorter list and
        // can still show which question differs.
        for (size_t i = 0; i < std::min(questions.size(), c.mQuestions.size()); i++) {
            std::string text = c.mQuestions[i].mText;
            // Dropping three characters removes "{}/", so "{}/out/Rain.wav" becomes the full path
            // of out/Rain.wav. A text without the mark, such as "Rain.wav", is compared as it
            // stands.
            if (text.rfind("{}", 0) == 0)
                text = pathOf(text.substr(3));
            EXPECT_EQ(questions[i].mHook, c.mQuestions[i].mHook) << i;
            EXPECT_EQ(questions[i].mText, text) << i;
        }
        std::vector<std::string> expected;
        for (const auto& [copy, source] : c.mCopies) {
            expected.push_back(copy);
            EXPECT_TRUE(sameContents(pathOf(source), pathOf("out/" + copy))) << copy;
        }
        // Cases may list their copies in any order, such as Sounds before Drums; sorting brings
        // them into the order of the folder listing. The comparison also fails on a file nobody
        // expected.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sFilesIn(pathOf("out")), expected);
        // One line tells every source left without a copy.
        EXPECT_EQ(log.find("No copy is left of"), log.rfind("No copy is left of")) << log;
        // The check above also holds when there is no such line, as both searches then give npos.
        // This one demands the line exactly when the case has sources without a copy.
        EXPECT_EQ(log.find("No copy is left of") != std::string::npos, !c.mUncopied.empty()) << log;
        for (const auto& [source, kept, copy] : c.mUncopied)
            EXPECT_NE(log.find("\"" + pathOf(source) + "\" (the copy of \"" + pathOf(kept) +
                               "\" replaces it as \"" + pathOf("out/" + copy) + "\")"),
                      std::string::npos)
                << source << "\n"
                << log;
    }
    // The case rule lives outside the fixture and would reach into later tests if the last case's
    // rule stayed set.
    platform::setNameCaseRule(nullptr);
}

// Two of the three copies share out/Rain.wav, so a list of opened files built per item would hold
// that path twice. A script stands in for the application and records what it is given.
TEST_F(CopierCopiesMeeting, ACopyReplacedByALaterOneIsOpenedOnce)
{
    std::string record = pathOf("opened.txt");
    std::string script = pathOf("Opener");
    // The script appends one line for each argument, so a path handed over twice shows up as two
    // lines.
    makeFile("Opener", "#!/bin/sh\nfor f in \"$@\"; do echo \"$f\" >> '" + record + "'; done\n");
    ::chmod(script.c_str(), 0755);
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLX(CString(script), false, 0)));
    mSettings.mOpenWithEnabled = true;
    // Index 0 must be the script just added, so no other application may be registered before it.
    mSettings.mOpenWithApplication = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);

    addAsset({"Rain.wav"});
    addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
    addAsset({"Wind.wav"});
    mUI.answer("filesAreIdentical", [](CMediaAssetCopier* copier) { copier->continueAfterNameCollision(0); });

    run();

    EXPECT_TRUE(sameContents(pathOf("other/Rain.wav"), pathOf("out/Rain.wav")));
    // The application runs on its own and may still be writing when the run is over. Wind.wav is
    // the last file handed over, so its name marks the record as complete.
    ASSERT_TRUE(
        testwait::waitUntil([&] { return contentsOf("opened.txt").find("Wind.wav") != std::string::npos; }));
    EXPECT_EQ(contentsOf("opened.txt"), pathOf("out/Rain.wav") + "\n" + pathOf("out/Wind.wav") + "\n");
}
