/*
 * Runs the copier on files in a temporary folder and compares what it reports, asks and logs with
 * what is on disk afterwards. A test adds assets, adjusts the settings and scripts answers by hook
 * name before the run, because the copier calls those answers while it checks and copies. Checks
 * of all items come before the first copy, which is why a late stop can still leave the
 * destination untouched. Tests with a table reuse one fixture, so each case drops the old copier
 * and clears the assets and folders it uses again. Naming options and applications sit in static
 * registries outside the fixture.
 */
#include "CopierTestSupport.h"

#include "../../LogCapture.h"
#include "../../WaitUntil.h"

#include "jobs/naming/CNamingOption.h"

#include <sys/stat.h>

#include <filesystem>

using namespace copiertest;

using CopierJob = CopierFixture;

// The text counts assets, not files or items: three assets without a single file still give
// "Copying 3 assets". With nothing to copy, the end follows the start with no progress event
// between them.
TEST_F(CopierJob, StartsWithTheAssetCountAndEndsOnce)
{
    struct SCase
    {
        size_t mAssets;
        const char* mText;
    } cases[] = {{1, "Copying 1 asset"}, {3, "Copying 3 assets"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mText);
        mCopier.reset();
        mListener.mEvents.clear();
        mAssets = CMediaAssetArray();
        // Assets without files get no item, so the run has nothing to do.
        for (size_t i = 0; i < c.mAssets; i++)
            addAsset({});
        run();
        // This check has to end the test on failure, because the lines below index both events.
        ASSERT_EQ(mListener.mEvents.size(), 2u);
        EXPECT_EQ(mListener.mEvents[0].mKind, kCopierStartedEventKind);
        EXPECT_EQ(mListener.mEvents[0].mText, c.mText);
        EXPECT_EQ(mListener.mEvents[1].mKind, kCopierFinishedEventKind);
        EXPECT_FALSE(copier().isRunning());
    }

    // Without assets only the end is told.
    mCopier.reset();
    mListener.mEvents.clear();
    mAssets = CMediaAssetArray();
    run();
    // An empty asset list leaves out the start event, so a listener must be able to take an end
    // without a start.
    ASSERT_EQ(mListener.mEvents.size(), 1u);
    EXPECT_EQ(mListener.mEvents[0].mKind, kCopierFinishedEventKind);
}

// Asks isRunning() at each turn of a run: before the start, straight after it, after the normal
// end and after a stop.
TEST_F(CopierJob, RunsFromItsStartUntilItsEnd)
{
    addAsset({"Rain.wav"});
    EXPECT_FALSE(copier().isRunning());
    ASSERT_EQ(copier().start(), kNoError);
    // Before the first step has collected any file: a window asks this right after starting.
    EXPECT_TRUE(copier().isRunning());
    // start() alone copies nothing yet; this carries the started run through to its end.
    runOn();
    EXPECT_FALSE(copier().isRunning());
    EXPECT_TRUE(std::filesystem::exists(pathOf("out/Rain.wav")));

    // Stopped at once, it is over at once.
    ASSERT_EQ(copier().start(), kNoError);
    EXPECT_TRUE(copier().isRunning());
    // No step is run between the stop and the question below, so the stop itself must end the run
    // and not leave that to a later step. It also comes before the copy left by the first run can
    // be asked about.
    copier().stop(nullptr);
    EXPECT_FALSE(copier().isRunning());
}

// Follows the counters through four files of two assets. They run across the whole job and do not
// begin again with the second asset.
TEST_F(CopierJob, ReportsProgressBeforeEachFileAndMakesWholeCopies)
{
    addAsset({"Rain.wav", "Wind.wav"});
    addAsset({"Door.aif", "Steps.aif"});
    // Files are expected in the order the assets were added and, within an asset, in the order of
    // its files; the index into this list is also the number of files done.
    std::vector<std::string> names = {"Rain.wav", "Wind.wav", "Door.aif", "Steps.aif"};
    UInt64 total = 0;
    for (const std::string& name : names)
        total += sSize(pathOf("lib/" + name));

    run();

    EXPECT_TRUE(hooksCalled().empty());
    std::vector<SCopierEvent> progress = mListener.eventsOf(kCopierProgressEventKind);
    ASSERT_EQ(progress.size(), 4u);
    // Sum of the files already copied. The event goes out before its own file is read, so the
    // first reports 0 bytes done, the second the size of Rain.wav, and the last the total less the
    // size of Steps.aif.
    UInt64 before = 0;
    for (size_t i = 0; i < progress.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress[i].mNumbers[kCopierFilesDoneParameter], i);
        EXPECT_EQ(progress[i].mNumbers[kCopierTotalFilesParameter], 4u);
        EXPECT_EQ(progress[i].mNumbers[kCopierFileBytesDoneParameter], 0u);
        EXPECT_EQ(progress[i].mNumbers[kCopierFileSizeParameter], sSize(pathOf("lib/" + names[i])));
        EXPECT_EQ(progress[i].mNumbers[kCopierBytesDoneParameter], before);
        EXPECT_EQ(progress[i].mNumbers[kCopierTotalBytesParameter], total);
        EXPECT_EQ(progress[i].mSourceName, names[i]);
        EXPECT_EQ(progress[i].mDestinationName, names[i]);
        before += sSize(pathOf("lib/" + names[i]));
    }
    EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 1);
    // The failure count is left out of the event when nothing failed, not sent as zero, so its
    // presence alone tells of a failure.
    EXPECT_EQ(mListener.eventsOf(kCopierFinishedEventKind)[0].mNumbers.count(kCopierFailedFilesParameter),
              0u);
    for (const std::string& name : names)
        EXPECT_TRUE(sameContents(pathOf("lib/" + name), pathOf("out/" + name))) << name;
    EXPECT_EQ(sFilesIn(pathOf("out")).size(), 4u);
}

// The resource fork of a file is kept beside it under the same name with "._" in front. The asset
// names only Bell.sd2, so the copier has to find the sidecar itself.
TEST_F(CopierJob, AResourceForkSidecarGoesWithItsFileAndCountsInTheBytes)
{
    addAsset({"Bell.sd2"});
    writeFile(pathOf("lib/._Bell.sd2"), std::string(300, 'r'));
    // The sidecar's 300 bytes count towards both the file's size and the total.
    UInt64 size = sSize(pathOf("lib/Bell.sd2")) + 300;

    run();

    std::vector<SCopierEvent> progress = mListener.eventsOf(kCopierProgressEventKind);
    // File and sidecar make one item: two files are written, but one progress event is sent.
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].mNumbers[kCopierFileSizeParameter], size);
    EXPECT_EQ(progress[0].mNumbers[kCopierTotalBytesParameter], size);
    EXPECT_TRUE(sameContents(pathOf("lib/Bell.sd2"), pathOf("out/Bell.sd2")));
    EXPECT_TRUE(sameContents(pathOf("lib/._Bell.sd2"), pathOf("out/._Bell.sd2")));
}

TEST_F(CopierJob, TheUsersAnswersDecideWhatIsCopied)
{
    // Each case sets up its files and answers; the hooks asked and the copies made are checked.
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        std::vector<std::string> mHooks;
        std::vector<std::string> mCopies;
        // What the hooks were told, in order, where the case says.
        std::vector<std::string> mTexts = {};
    };
    // The true extends the answer to later files of the run; with false the next file of the same
    // kind is asked about again.
    auto replaceAll = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, true); };
    auto skipAll = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerSkip, true); };
    auto skipOne = [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerSkip, false); };
    // Mode 0444 takes the write permission away, which moves the question from the existing-file
    // hook to the locked-file hooks.
    auto lock = [this](const std::string& name) { ::chmod(pathOf(name).c_str(), 0444); };
    SCase cases[] = {
        {"a missing source leaves its asset out",
         [this]() {
             addAsset({"A.wav"});
             // Skipping goes by asset: B.wav exists, but it belongs with Gone.wav and is therefore
             // not copied either.
             addAsset({"B.wav", "Gone.wav"});
             // The file goes after the asset has been made with it, so the asset still names a
             // file that is no longer there.
             std::filesystem::remove(pathOf("lib/Gone.wav"));
             addAsset({"C.wav"});
             mUI.answer("cantFindFile", [](CMediaAssetCopier* c) { c->skipAsset(); });
         },
         {"cantFindFile"},
         {"A.wav", "C.wav"}},
        {"a cancelled folder choice stops",
         [this]() {
             addAsset({"A.wav"});
             // A destination that does not exist is what raises the folder question.
             mSettings.mDestination = folderAt("missing");
             mUI.answer("chooseFolder",
                        [](CMediaAssetCopier* c) { c->continueAfterChooseFolder(true, CFolderX()); });
         },
         {"chooseFolder"},
         {}},
        {"a chosen folder takes the copies",
         [this]() {
             addAsset({"A.wav"});
             mSettings.mDestination = folderAt("missing");
             mUI.answer("chooseFolder", [this](CMediaAssetCopier* c) {
                 c->continueAfterChooseFolder(false, folderAt("out"));
             });
         },
         {"chooseFolder"},
         {"A.wav"}},
        {"replace for all asks once and replaces",
         [this, replaceAll]() {
             // The answer given for A.wav also covers the two files of the next asset, so three
             // old copies lead to one question.
             addAsset({"A.wav"});
             addAsset({"B.wav", "C.wav"});
             makeFile("out/A.wav", "old");
             makeFile("out/B.wav", "old");
             makeFile("out/C.wav", "old");
             mUI.answer("fileAlreadyExists", replaceAll);
         },
         {"fileAlreadyExists"},
         {"A.wav", "B.wav", "C.wav"}},
        {"skip for all skips later existing copies but asks about locked ones",
         [this, skipAll, skipOne, lock]() {
             // A.wav is asked about and B.wav skipped silently. The third asset has a locked copy,
             // which the answer for all does not cover, so it gets a question of its own, in the
             // plural form for an asset of two files. E.wav has nothing in its way and is the one
             // file copied.
             addAsset({"A.wav"});
             addAsset({"B.wav"});
             addAsset({"C.wav", "D.wav"});
             addAsset({"E.wav"});
             makeFile("out/A.wav", "old");
             makeFile("out/B.wav", "old");
             makeFile("out/C.wav", "old");
             makeFile("out/D.wav", "old");
             lock("out/D.wav");
             mUI.answer("fileAlreadyExists", skipAll);
             mUI.answer("filesAreLocked", skipOne);
         },
         {"fileAlreadyExists", "filesAreLocked"},
         {"E.wav"}},
        {"a locked copy is asked about apart and can be replaced",
         [this, lock]() {
             addAsset({"A.wav"});
             makeFile("out/A.wav", "old");
             lock("out/A.wav");
             mUI.answer("fileIsLocked", [](CMediaAssetCopier* c) {
                 c->continueAfterFileExists(kCopierAnswerReplace, false);
             });
         },
         {"fileIsLocked"},
         {"A.wav"}},
        {"stop at an existing copy copies nothing",
         [this]() {
             // A.wav has nothing in its way and passes its check, yet it is not copied: the
             // question about B.wav comes while the items are still being checked, before the
             // first copy is made.
             addAsset({"A.wav"});
             addAsset({"B.wav"});
             makeFile("out/B.wav", "old");
             mUI.answer("fileAlreadyExists",
                        [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerStop, false); });
         },
         {"fileAlreadyExists"},
         {}},
        {"a copy that cannot be removed stops",
         [this]() {
             addAsset({"A.wav"});
             // Puts a folder named A.wav, with another inside it, where the copy should go. It
             // counts as an existing file, but removing it fails even after the person agreed to
             // replace it.
             makeFolder("out/A.wav/inside");
             mUI.answer("fileAlreadyExists", [](CMediaAssetCopier* c) {
                 c->continueAfterFileExists(kCopierAnswerReplace, false);
             });
             mUI.answer("cantDeleteFile", [](CMediaAssetCopier* c) { c->continueAfterCantDeleteFile(); });
         },
         {"fileAlreadyExists", "cantDeleteFile"},
         {},
         // The system's reason, not a guess at it.
         {"A.wav", "A.wav | Is a directory"}},
        {"copies onto their own sources can only be skipped",
         [this]() {
             // With lib as the destination each copy would land on its own source. The asset of
             // two files raises the plural hook and is skipped, the asset of one raises the
             // singular and stops the run, so both forms are seen in one case.
             addAsset({"A.wav", "B.wav"});
             addAsset({"C.wav"});
             mSettings.mDestination = folderAt("lib");
             mUI.answer("overwritingSourceFiles",
                        [](CMediaAssetCopier* c) { c->continueAfterOverwriteSource(kCopierAnswerSkip); });
             mUI.answer("overwritingSourceFile",
                        [](CMediaAssetCopier* c) { c->continueAfterOverwriteSource(kCopierAnswerStop); });
         },
         {"overwritingSourceFiles", "overwritingSourceFile"},
         {}},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mListener.mEvents.clear();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        mAssets = CMediaAssetArray();
        // The destination is the one setting these cases change, so resetting it is enough.
        mSettings.mDestination = folderAt("out");
        removeTemporaryFolder(pathOf("out"));
        // Cases reuse names such as A.wav, and the source check at the end walks all of lib, so
        // the sources of the case before must be gone.
        removeTemporaryFolder(pathOf("lib"));
        makeFolder("out");
        makeFolder("lib");
        c.mSetUp();
        // Taken after the set-up and before the run, so it holds the old files a case has put in
        // the destination.
        std::map<std::string, std::string> before;
        for (const std::string& name : sFilesIn(pathOf("out")))
            before[name] = contentsOf("out/" + name);

        run();

        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        EXPECT_EQ(hooksCalled(), c.mHooks);
        // An empty list means that the case does not check the texts, not that no texts are
        // expected.
        if (!c.mTexts.empty()) {
            std::vector<std::string> texts;
            for (const SHookCall& call : mUI.mCalls)
                texts.push_back(call.mText);
            EXPECT_EQ(texts, c.mTexts);
        }
        EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 1);
        // Progress belongs to the copying alone: a run that ends during the checks, or skips all
        // its files, must not send any.
        EXPECT_EQ(mListener.countOf(kCopierProgressEventKind) > 0, !c.mCopies.empty());
        for (const std::string& name : c.mCopies)
            EXPECT_TRUE(sameContents(pathOf("lib/" + name), pathOf("out/" + name))) << name;
        // Whatever was not copied is as it was.
        for (const auto& [name, contents] : before) {
            // A file in the case's list was meant to change and has been compared with its source
            // above; any other, such as the locked D.wav, must still hold its old contents.
            bool copied = std::find(c.mCopies.begin(), c.mCopies.end(), name) != c.mCopies.end();
            if (!copied) {
                EXPECT_EQ(contentsOf("out/" + name), contents) << name;
            }
        }
        // The sources are written with a text that begins with their own name, so one overwritten
        // by another file, or by nothing, fails this check.
        for (const std::string& name : sFilesIn(pathOf("lib")))
            EXPECT_EQ(contentsOf("lib/" + name).rfind("contents of " + name, 0), 0u) << name;
    }
}

// Here the copy's path differs from every source path, and only the file behind it is the same.
// Comparing paths as text would miss this, and a hard link cannot even be told by resolving links.
TEST_F(CopierJob, ACopyReachedThroughALinkToASourceIsNeverRemoved)
{
    struct SCase
    {
        const char* mName;
        bool mSymbolic;
    } cases[] = {{"symbolic link", true}, {"hard link", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mUI.mCalls.clear();
        mAssets = CMediaAssetArray();
        removeTemporaryFolder(pathOf("out"));
        makeFolder("out");
        addAsset({"A.wav"});
        addAsset({"B.wav"});
        std::string original = contentsOf("lib/B.wav");
        // The copy of A would land on B's source: replacing it would destroy B before it is read.
        if (c.mSymbolic)
            std::filesystem::create_symlink(pathOf("lib/B.wav"), pathOf("out/A.wav"));
        else
            std::filesystem::create_hard_link(pathOf("lib/B.wav"), pathOf("out/A.wav"));
        mUI.answer("overwritingSourceFile", [](CMediaAssetCopier* copier) {
            copier->continueAfterOverwriteSource(kCopierAnswerSkip);
        });
        // This answer should not be asked for. It is scripted so that a copier taking the link for
        // an ordinary old copy would be told to replace it, and the checks below would then show
        // the damage.
        mUI.answer("fileAlreadyExists", [](CMediaAssetCopier* copier) {
            copier->continueAfterFileExists(kCopierAnswerReplace, true);
        });

        run();

        ASSERT_EQ(hooksCalled(), std::vector<std::string>({"overwritingSourceFile"}));
        // The question names the source in danger, B.wav, not the copy A.wav that would overwrite
        // it.
        EXPECT_EQ(mUI.mCalls[0].mText, "B.wav");
        EXPECT_EQ(contentsOf("lib/B.wav"), original);
        // Skipping A's copy leaves B's own item in place, so B.wav is still copied under its own
        // name.
        EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
    }
}

// Drums has Sounds as its parent, so its file goes two folders deep, to out/Sounds/Drums/Kick.wav,
// while a file of Sounds itself goes one deep. The folders do not exist beforehand.
TEST_F(CopierJob, RetainedStructureRebuildsTheLibraryPath)
{
    CMediaAssetLibrary* sounds = makeLibrary("Sounds", "Sounds", nullptr);
    CMediaAssetLibrary* drums = makeLibrary("Drums", "Sounds/Drums", sounds);
    addAsset({"Kick.wav"}, drums);
    addAsset({"Pad.wav"}, sounds);
    mSettings.mRetainStructureEnabled = true;

    run();

    EXPECT_TRUE(sameContents(pathOf("Sounds/Drums/Kick.wav"), pathOf("out/Sounds/Drums/Kick.wav")));
    EXPECT_TRUE(sameContents(pathOf("Sounds/Pad.wav"), pathOf("out/Sounds/Pad.wav")));
    EXPECT_EQ(sFilesIn(pathOf("out")), std::vector<std::string>({"Sounds/Drums/Kick.wav", "Sounds/Pad.wav"}));
}

// Tests of the names given to copies. The helper replaces the registry's options as well as
// setting the fixture's, so it has to be called before the run that should use it.
class CopierNaming : public CopierFixture
{
protected:
    // The one naming option of the registry: the items with the separator "_", used by the settings.
    void useOption(const std::vector<std::pair<UInt32, const char*>>& items)
    {
        CNamingOption option;
        std::vector<CNamingOptionItem> optionItems;
        // The order of the pairs is the order of the parts in the name: the text "Take" followed
        // by a counter gives Take_1.
        for (const auto& [type, text] : items) {
            CNamingOptionItem item;
            item.setTypeID(type);
            item.setText(CString(text));
            optionItems.push_back(item);
        }
        option.setNamingOptionItems(optionItems);
        CNamingOptionsRegistry::setNamingOptions({option});
        mSettings.mNamingOption = CMediaAssetCopierSettings::kNamingFirstRegistryOption;
    }
};

// A.wav is item 1. The assets without files and with a missing file take no number, so B.wav is
// item 2 and C.wav item 3. Skipping B.wav leaves a gap: C.wav stays Take_3 and does not move up to
// Take_2.
TEST_F(CopierNaming, TheCounterIsTheItemsPositionFromOne)
{
    useOption({{CNamingOptionItem::kTypeText, "Take"}, {CNamingOptionItem::kTypeCounter, ""}});
    addAsset({"A.wav"});
    addAsset({});                           // no files: no item
    addAsset({"Gone.wav"}, nullptr, false); // missing: no item
    addAsset({"B.wav"});                    // skipped by the user: keeps its position
    addAsset({"C.wav"});
    // Stands where B's copy would go, so the existing-file question also proves that B.wav was
    // given number 2.
    makeFile("out/Take_2.wav", "old");
    mUI.answer("cantFindFile", [](CMediaAssetCopier* copier) { copier->skipAsset(); });
    mUI.answer("fileAlreadyExists",
               [](CMediaAssetCopier* copier) { copier->continueAfterFileExists(kCopierAnswerSkip, false); });

    run();

    EXPECT_EQ(hooksCalled(), std::vector<std::string>({"cantFindFile", "fileAlreadyExists"}));
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/Take_1.wav")));
    EXPECT_EQ(contentsOf("out/Take_2.wav"), "old");
    EXPECT_TRUE(sameContents(pathOf("lib/C.wav"), pathOf("out/Take_3.wav")));
}

// The counter goes by asset: both files of the first get 1 and are told apart by the channel, _L
// becoming .L before the extension. A source without an extension keeps the dot with nothing after
// it, giving "Hit_2.".
TEST_F(CopierNaming, BuiltNamesKeepChannelSuffixesAndALoneDot)
{
    useOption({{CNamingOptionItem::kTypeText, "Hit"}, {CNamingOptionItem::kTypeCounter, ""}});
    addAsset({"Drums_L.wav", "Drums_R.wav"});
    addAsset({"Noextension"});

    run();

    EXPECT_TRUE(hooksCalled().empty());
    EXPECT_EQ(sFilesIn(pathOf("out")), std::vector<std::string>({"Hit_1.L.wav", "Hit_1.R.wav", "Hit_2."}));
    EXPECT_TRUE(sameContents(pathOf("lib/Drums_L.wav"), pathOf("out/Hit_1.L.wav")));
    EXPECT_TRUE(sameContents(pathOf("lib/Drums_R.wav"), pathOf("out/Hit_1.R.wav")));
    EXPECT_TRUE(sameContents(pathOf("lib/Noextension"), pathOf("out/Hit_2.")));
}

// A copy holds the source's bytes, so a built name ends as the source's does, whatever case the file type
// registers its extension in; a split asset's channel suffix still stands before it.
TEST_F(CopierNaming, BuiltNamesKeepTheSourcesExtensionAsSpelled)
{
    const struct
    {
        std::vector<std::string> mSources;
        std::vector<std::string> mCopies;
    } cases[] = {
        {{"a.wav"}, {"Take_1.wav"}},
        {{"a.Wav"}, {"Take_1.Wav"}},
        {{"a.WAV"}, {"Take_1.WAV"}},
        {{"a.FLAC"}, {"Take_1.FLAC"}},
        {{"a.flac"}, {"Take_1.flac"}},
        {{"a.mp3"}, {"Take_1.mp3"}},
        {{"a.ogg"}, {"Take_1.ogg"}},
        {{"a.m4a"}, {"Take_1.m4a"}},
        {{"a.aiff"}, {"Take_1.aiff"}},
        {{"a.Aif"}, {"Take_1.Aif"}},
        {{"a.au"}, {"Take_1.au"}},
        {{"a.xyz"}, {"Take_1.xyz"}},
        {{"Pad_L.Wav", "Pad_R.Wav"}, {"Take_1.L.Wav", "Take_1.R.Wav"}},
    };
    // Set once for all cases, as nothing in the loop changes the registry or the settings.
    useOption({{CNamingOptionItem::kTypeText, "Take"}, {CNamingOptionItem::kTypeCounter, ""}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSources.front());
        // A new copier with a single asset starts counting again, so each case expects number 1.
        mCopier.reset();
        mAssets = CMediaAssetArray();
        removeTemporaryFolder(pathOf("out"));
        makeFolder("out");
        addAsset(c.mSources);

        run();

        EXPECT_TRUE(hooksCalled().empty());
        // Read from the disk: its names are as the copier wrote them.
        EXPECT_EQ(sFilesIn(pathOf("out")), c.mCopies);
        for (size_t i = 0; (i < c.mSources.size()) && (i < c.mCopies.size()); i++)
            EXPECT_TRUE(sameContents(pathOf("lib/" + c.mSources[i]), pathOf("out/" + c.mCopies[i])));
    }
}

// The space rule is tried on names taken from the source and the length limit on built names.
// Every case sets the naming option, the space rule and the limit, so none of them carries over
// from the case before.
TEST_F(CopierNaming, NamesFollowTheSpaceAndLengthSettings)
{
    struct SCase
    {
        const char* mName;
        bool mRegistryOption;
        bool mDisallowSpaces;
        bool mLimit;
        const char* mSource;
        const char* mCopy;
    } cases[] = {
        {"source name with spaces allowed", false, false, false, "Big Rain.wav", "Big Rain.wav"},
        {"source name without spaces", false, true, false, "Big Rain.wav", "Big_Rain.wav"},
        {"built name cut to 31", true, false, true, "AVeryLongSourceNameThatGoesOnAndOn.wav",
         "AVeryLongSourceNameThatGoes.wav"},
        {"built name not cut", true, false, false, "AVeryLongSourceNameThatGoesOnAndOn.wav",
         "AVeryLongSourceNameThatGoesOnAndOn.wav"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mAssets = CMediaAssetArray();
        removeTemporaryFolder(pathOf("out"));
        makeFolder("out");
        if (c.mRegistryOption)
            useOption({{CNamingOptionItem::kTypeSourceFileName, ""}});
        else
            mSettings.mNamingOption = CMediaAssetCopierSettings::kNamingSourceName;
        CNamingOptionsRegistry::setDisallowSpacesInFilenames(c.mDisallowSpaces);
        // The limit of 31 includes the extension: "AVeryLongSourceNameThatGoes" has 27 characters
        // and ".wav" adds 4. Without the limit the same source keeps its 38 characters.
        mSettings.mLimitFilenameLengthEnabled = c.mLimit;
        addAsset({c.mSource});

        run();

        EXPECT_EQ(sFilesIn(pathOf("out")), std::vector<std::string>({c.mCopy}));
        EXPECT_TRUE(
            sameContents(pathOf(std::string("lib/") + c.mSource), pathOf(std::string("out/") + c.mCopy)));
    }
}

TEST_F(CopierNaming, AnInvalidOptionIsReportedAndTheSourceNamesAreKept)
{
    // A valid option made of a counter is present, so a copier that fell back on it would give
    // numbered names instead of Rain.wav and Wind.wav.
    useOption({{CNamingOptionItem::kTypeCounter, ""}});
    for (UInt16 option : {UInt16(0), UInt16(3)}) {
        SCOPED_TRACE(option);
        mCopier.reset();
        mAssets = CMediaAssetArray();
        removeTemporaryFolder(pathOf("out"));
        makeFolder("out");
        addAsset({"Rain.wav", "Wind.wav"});
        mSettings.mNamingOption = option;

        CLogCapture capture;
        // No answer is scripted: the bad option goes to the log, and the run carries on without
        // asking the person.
        run();
        std::string log = capture.take();

        EXPECT_NE(log.find("invalid naming option"), std::string::npos) << log;
        EXPECT_TRUE(sameContents(pathOf("lib/Rain.wav"), pathOf("out/Rain.wav")));
        EXPECT_TRUE(sameContents(pathOf("lib/Wind.wav"), pathOf("out/Wind.wav")));
    }
}

// B.wav fails between two files that succeed, so the test sees both that the run goes on after a
// failure and that the failed file is missing from the list handed to the application.
TEST_F(CopierJob, AFailedCopyIsReportedCountedAndNotOpened)
{
    // The application records the files it is given.
    std::string record = pathOf("opened.txt");
    std::string script = pathOf("Opener");
    writeFile(script, "#!/bin/sh\nfor f in \"$@\"; do echo \"$f\" >> '" + record + "'; done\n");
    ::chmod(script.c_str(), 0755);
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLX(CString(script), false, 0)));
    mSettings.mOpenWithEnabled = true;
    // Index 0 has to be the script added above, so it must be the first application registered.
    mSettings.mOpenWithApplication = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);

    addAsset({"A.wav"});
    addAsset({"B.wav"});
    addAsset({"C.wav"});
    // Every check passes; then B's source goes before it is copied.
    ASSERT_TRUE(stepUntil(CMediaAssetCopier::kStateBeginCopying));
    std::filesystem::remove(pathOf("lib/B.wav"));
    // The answer 0 goes on with the remaining files, so C.wav is still copied.
    mUI.answer("copyFailed", [](CMediaAssetCopier* c) { c->continueAfterCopyFailed(0); });
    CLogCapture capture;
    // stepUntil() has left the run held just before copying. It needs resume() before it can be
    // run on, and the capture is in place first so that it catches the failure.
    copier().resume();
    runOn();
    std::string log = capture.take();

    // The person is told which file and why; the log keeps the paths and the code.
    EXPECT_EQ(hooksCalled(), std::vector<std::string>{"copyFailed"});
    // The entry is picked by its hook name, so other recorded calls do not disturb the check.
    for (const SHookCall& call : mUI.mCalls)
        if (call.mHook == "copyFailed") {
            EXPECT_EQ(
                call.mText,
                "B.wav | the file is no longer in its folder; it may have been moved, renamed or deleted");
        }
    EXPECT_NE(log.find(pathOf("lib/B.wav")), std::string::npos) << log;
    EXPECT_NE(log.find("('FILE' 1)"), std::string::npos) << log;
    std::vector<SCopierEvent> finished = mListener.eventsOf(kCopierFinishedEventKind);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].mNumbers[kCopierFailedFilesParameter], 1u);
    // Three events for two finished copies: progress is sent before a file is read, so the failed
    // one has been announced too.
    EXPECT_EQ(mListener.countOf(kCopierProgressEventKind), 3);
    EXPECT_FALSE(std::filesystem::exists(pathOf("out/B.wav")));
    EXPECT_TRUE(sameContents(pathOf("lib/C.wav"), pathOf("out/C.wav")));

    // The application writes its record on its own time. C.wav is the last file given to it, so
    // the record is complete once that name appears.
    ASSERT_TRUE(testwait::waitUntil([&] {
        return contentsOf("opened.txt").size() > 0 &&
               contentsOf("opened.txt").find("C.wav") != std::string::npos;
    }));
    EXPECT_EQ(contentsOf("opened.txt"), pathOf("out/A.wav") + "\n" + pathOf("out/C.wav") + "\n");
}

TEST_F(CopierJob, StopEndsTheRunWithoutAnEventAndAStartMayFollow)
{
    addAsset({"A.wav"});
    makeFile("out/A.wav", "old");
    // No answer is scripted, so this returns with the question still open and the copier waiting.
    run();
    ASSERT_EQ(hooksCalled(), std::vector<std::string>({"fileAlreadyExists"}));
    copier().stop();
    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    // Stopping from outside ends the run without telling the listener, so whoever calls stop()
    // cannot wait for a finished event.
    EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 0);
    // An answer that comes after the stop changes nothing.
    copier().continueAfterFileExists(kCopierAnswerStop, false);
    EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 0);

    // The same copier is started again, with an answer this time. The single finished event
    // counted below comes from this second run alone.
    mUI.answer("fileAlreadyExists",
               [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, false); });
    run();
    EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 1);
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
}

// Tests the record's copy without a copier. The scripted interface has to exist before the copy is
// made, because it counts the retains.
TEST(CopierUI, TheRecordCopyKeepsItsObjectsUntilDeleted)
{
    CScriptedCopierUI ui;
    int controller = 0, window = 0;
    SMediaAssetCopierUIInfo info;
    info.mController = &controller;
    info.mWindow = &window;
    // Copying retains each named object once, and deleting the copy lets each go once, so every
    // copy needs exactly one deletion.
    SMediaAssetCopierUIInfo* copy = CMediaAssetCopierUI::copyUIInfo(&info);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mController, &controller);
    EXPECT_EQ(ui.mRetains[&controller], 1);
    EXPECT_EQ(ui.mRetains[&window], 1);
    CMediaAssetCopierUI::deleteUIInfo(copy);
    EXPECT_EQ(ui.mRetains[&controller], 0);
    EXPECT_EQ(ui.mRetains[&window], 0);
    // A null record gives a null copy, so a caller without an interface needs no branch of its
    // own.
    EXPECT_EQ(CMediaAssetCopierUI::copyUIInfo(nullptr), nullptr);
}

TEST_F(CopierJob, WithoutHooksEveryQuestionIsDeclined)
{
    // No interface installed: the missing asset is left out and the existing copy is kept.
    CMediaAssetCopierUI::setHooks(SMediaAssetCopierUIHooks());
    addAsset({"Gone.wav"}, nullptr, false);
    addAsset({"A.wav"});
    addAsset({"B.wav"});
    makeFile("out/A.wav", "old");
    // Started directly and driven by the main loop below, since the hooks the fixture had
    // installed have just been replaced by empty ones.
    ASSERT_EQ(copier().start(), kNoError);
    // The wait is bounded: a run stuck on a question nobody can answer gives up at the timeout and
    // fails the state check below instead of hanging the test.
    platform::runMainLoopUntil([this] { return mCopier->getState() == CMediaAssetCopier::kStateFinished; },
                               testwait::kDefaultTimeoutSeconds);
    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    EXPECT_EQ(contentsOf("out/A.wav"), "old");
    EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
}
