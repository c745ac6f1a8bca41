// Two copies of one run bound for the same place: nothing is on disk yet when the items are checked, so
// without care the later copy would silently replace the earlier one.
#include "CopierTestSupport.h"

#include "../../WaitUntil.h"

#include "jobs/naming/CNamingOption.h"

#include <filesystem>
#include <memory>

#include <sys/stat.h>

using namespace copiertest;

namespace {

std::vector<std::string> sFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class CopierCopiesMeeting : public CopierFixture
{
protected:
    // The registry's one naming option, a fixed text: every copy gets the same name.
    void nameEveryCopy(const char* text)
    {
        CNamingOptionItem item;
        item.setTypeID(CNamingOptionItem::kTypeText);
        item.setText(CString(text));
        CNamingOption option;
        option.setNamingOptionItems({item});
        CNamingOptionsRegistry::setNamingOptions({option});
        mSettings.mNamingOption = CMediaAssetCopierSettings::kNamingFirstRegistryOption;
    }
};

TEST_F(CopierCopiesMeeting, ACopyBoundForThePlaceOfAnEarlierCopyIsAskedAbout)
{
    using Answer = CScriptedCopierUI::Answer;
    Answer skipOne = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerSkip, false); };
    Answer skipAll = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerSkip, true); };
    Answer replace = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, false); };
    Answer stop = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerStop, false); };

    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        std::vector<SHookCall> mQuestions;
        // Each copy in the destination and the source (below the test's folder) it must equal.
        std::vector<std::pair<std::string, std::string>> mCopies;
    };
    SCase cases[] = {
        {"same source name in two libraries, skipped: the first copy stays",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("fileAlreadyExists", skipOne);
         },
         {{"fileAlreadyExists", "Rain.wav"}},
         {{"Rain.wav", "lib/Rain.wav"}}},
        {"same source name in two libraries, replaced: the later copy wins",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("fileAlreadyExists", replace);
         },
         {{"fileAlreadyExists", "Rain.wav"}},
         {{"Rain.wav", "other/Rain.wav"}}},
        {"stopped: nothing is copied",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             mUI.answer("fileAlreadyExists", stop);
         },
         {{"fileAlreadyExists", "Rain.wav"}},
         {}},
        {"a name without a counter, skipped for all: asked once",
         [&] {
             nameEveryCopy("Take");
             addAsset({"Rain.wav"});
             addAsset({"Wind.wav"});
             addAsset({"Hail.wav"});
             mUI.answer("fileAlreadyExists", skipAll);
         },
         {{"fileAlreadyExists", "Take.WAV"}},
         {{"Take.WAV", "lib/Rain.wav"}}},
        {"two files of one asset given one name",
         [&] {
             nameEveryCopy("Take");
             addAsset({"Left.wav", "Right.wav"});
             mUI.answer("fileAlreadyExists", skipOne);
         },
         {{"fileAlreadyExists", "Take.WAV"}},
         {}},
        {"rebuilt library paths that meet",
         [&] {
             mSettings.mRetainStructureEnabled = true;
             addAsset({"Kick.wav"}, makeLibrary("Sounds", "a/Sounds", nullptr));
             addAsset({"Kick.wav"}, makeLibrary("Sounds", "b/Sounds", nullptr));
             mUI.answer("fileAlreadyExists", skipOne);
         },
         {{"fileAlreadyExists", "Kick.wav"}},
         {{"Sounds/Kick.wav", "a/Sounds/Kick.wav"}}},
        {"an earlier copy that replaces a file on disk still holds its place",
         [&] {
             addAsset({"Rain.wav"});
             addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
             makeFile("out/Rain.wav", "old");
             auto asked = std::make_shared<int>(0);
             mUI.answer("fileAlreadyExists", [asked](CMediaAssetCopier* c) {
                 c->continueAfterFileExists(((*asked)++ == 0) ? kCopierAnswerReplace : kCopierAnswerSkip,
                                            false);
             });
         },
         {{"fileAlreadyExists", "Rain.wav"}, {"fileAlreadyExists", "Rain.wav"}},
         {{"Rain.wav", "lib/Rain.wav"}}},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mListener.mEvents.clear();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        mAssets = CMediaAssetArray();
        mSettings = CMediaAssetCopierSettings();
        mSettings.mDestination = folderAt("out");
        CNamingOptionsRegistry::unload();
        for (const char* folder : {"out", "lib", "other", "a", "b"})
            removeTemporaryFolder(pathOf(folder));
        makeFolder("out");
        makeFolder("lib");
        c.mSetUp();

        run();

        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 1);
        std::vector<SHookCall> questions;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook != "showSheet")
                questions.push_back(call);
        EXPECT_EQ(questions.size(), c.mQuestions.size());
        for (size_t i = 0; i < std::min(questions.size(), c.mQuestions.size()); i++) {
            EXPECT_EQ(questions[i].mHook, c.mQuestions[i].mHook) << i;
            EXPECT_EQ(questions[i].mText, c.mQuestions[i].mText) << i;
        }
        std::vector<std::string> expected;
        for (const auto& [copy, source] : c.mCopies) {
            expected.push_back(copy);
            EXPECT_TRUE(sameContents(pathOf(source), pathOf("out/" + copy))) << copy;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sFilesIn(pathOf("out")), expected);
    }
}

TEST_F(CopierCopiesMeeting, ACopyReplacedByALaterOneIsOpenedOnce)
{
    std::string record = pathOf("opened.txt");
    std::string script = pathOf("Opener");
    makeFile("Opener", "#!/bin/sh\nfor f in \"$@\"; do echo \"$f\" >> '" + record + "'; done\n");
    ::chmod(script.c_str(), 0755);
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLX(CString(script), false, 0)));
    mSettings.mOpenWithEnabled = true;
    mSettings.mOpenWithApplication = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);

    addAsset({"Rain.wav"});
    addAsset({"Rain.wav"}, makeLibrary("Other", "other", nullptr));
    addAsset({"Wind.wav"});
    mUI.answer("fileAlreadyExists", [](CMediaAssetCopier* copier) {
        copier->continueAfterFileExists(kCopierAnswerReplace, false);
    });

    run();

    EXPECT_TRUE(sameContents(pathOf("other/Rain.wav"), pathOf("out/Rain.wav")));
    ASSERT_TRUE(
        testwait::waitUntil([&] { return contentsOf("opened.txt").find("Wind.wav") != std::string::npos; }));
    EXPECT_EQ(contentsOf("opened.txt"), pathOf("out/Rain.wav") + "\n" + pathOf("out/Wind.wav") + "\n");
}
