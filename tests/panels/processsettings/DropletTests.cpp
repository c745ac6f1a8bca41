// The droplet maker: the name it offers, the bundle it writes (its layout, the property lists read back with
// Python's plistlib, PkgInfo, the launcher checked by desktop-file-validate), the save dialog's suffix and
// replacing question, what a failed build leaves, and a build folder left by an earlier failure.
#include "../../CommandOutput.h"
#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "ProcessSettingsPanelTestSupport.h"
#include "panels/Droplet.h"
#include "views/CPresenter.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace processsettingstest;
using Preset = CMediaAssetProcessSettingsPreset;
namespace fs = std::filesystem;

namespace {

// The seven resources a build reads. The missing-resource test compares its number of cases with
// the length of this list, so a resource added here without a case there stops that test before
// its loop begins.
const char* const kResourceNames[] = {"Droplet",
                                      "DropletInfo.plist",
                                      "Droplet.icns",
                                      "DropletAboutWindow.nib",
                                      "DropletMainMenu.nib",
                                      "DropletAppDelegate.strings",
                                      "DropletAboutWindow.strings"};

// The program a droplet carries, a stand-in here: the maker copies it and keeps it executable.
const char* const kProgram = "#!/bin/sh\nexit 0\n";

std::string sContents(const std::string& path)
{
    // Reads through links, so equal contents alone don't show that a file is a copy.
    return testfiles::sFileBytes(path);
}

// Every path below the folder, relative to it, sorted.
std::vector<std::string> sTree(const std::string& folder)
{
    // The iterator does not go down into linked folders, and it throws when the folder is missing,
    // which fails the test that called it.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(fs::relative(entry.path(), folder).string());
    // The iterator promises no order, so the paths are sorted before they are compared with a
    // written list. The order is by character code: '.' comes before '/', which puts
    // "X.app.desktop" between "X.app" and "X.app/Contents", and capitals come before small
    // letters, which puts "data.plist" last in Resources.
    std::sort(paths.begin(), paths.end());
    return paths;
}

class DropletTest : public ProcessSettingsPanelTest
{
protected:
    void SetUp() override
    {
        ProcessSettingsPanelTest::SetUp();
        mResources = std::make_unique<uitest::ExtraResources>(uitest::ResourceFiles{{"Droplet", kProgram}});
        ::chmod((mResources->getFolder() + "/Droplet").c_str(), 0755);
        // The Trash of this test's own.
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        // The value is copied before setenv runs, as changing the variable can invalidate the
        // pointer getenv gave. An unset variable is kept as nullopt, apart from one set to an
        // empty string, so that TearDown can restore either state exactly.
        mDataHome = (dataHome != nullptr) ? std::optional<std::string>(dataHome) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
        fs::create_directories(mFolder + "/data");
        // The output folder has to be there before a test lists it: sTree throws on a missing
        // folder, and the preset test asks whether it is empty.
        fs::create_directories(mFolder + "/out");
        // A known file type for the droplet to carry; the layout test reads it back out of
        // data.plist.
        setOutputType(mSettings, 'FLAC');
    }
    void TearDown() override
    {
        // The answerer set in make() holds references to locals of that call. make() clears it
        // itself on the normal way out, and this covers a call left by an exception.
        CPresenter::setScriptedAnswerer(nullptr);
        if (mDataHome.has_value())
            ::setenv("XDG_DATA_HOME", mDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        // Undone in the reverse order of SetUp, while the base fixture is still in place.
        mResources.reset();
        ProcessSettingsPanelTest::TearDown();
    }

    std::string out(const std::string& name = std::string()) const
    {
        // Without a name this is the folder itself, with no slash at the end; out("New.app") is
        // the folder's path followed by "/New.app".
        return mFolder + "/out" + (name.empty() ? "" : "/" + name);
    }
    CFolderX outFolder() const { return CFolderX(CURLX(CString(out()), true, CURLX::kPathStylePOSIX)); }

    ResultCode write(const char* bundleName)
    {
        // No dialog takes part, so nothing here adds a suffix or asks about replacing: callers
        // pass the full name, such as "New.app", and get the result code that make() does not give
        // them.
        return Droplet::writeBundle(outFolder(), CString(bundleName), mSettings);
    }

    // Python with plistlib on the file; what the script printed.
    std::string readPlist(const std::string& path, const std::string& script) const
    {
        // Each call overwrites the same script file. The script finds the file's bytes in raw and
        // the parsed property list in p. Both paths stand in single quotes on the command line so
        // that spaces in a bundle's name survive, which means neither may contain a single quote.
        std::string scriptPath = mFolder + "/read.py";
        // The stream is a temporary, closed at the end of this statement, so the whole script is
        // on disk before Python starts.
        std::ofstream(scriptPath) << "import plistlib, sys\nraw = open(sys.argv[1], 'rb').read()\n"
                                     "p = plistlib.loads(raw)\n"
                                  << script;
        return testcommand::sRun("/usr/bin/python3 '" + scriptPath + "' '" + path + "'");
    }

    // Runs the maker as the panel does; the save dialog gets the typed name (or is cancelled), and the
    // replacing question, when asked, the button of that index. Answers the name the dialog offered and
    // the question asked.
    std::pair<QString, QString> make(const std::optional<QString>& typed, int replaceButton = 0)
    {
        // Both stay empty when their dialog never appears, which is how a test tells that the
        // question was not asked.
        QString offered, question;
        // One answerer serves both dialogs and tells them apart by their class. The two results
        // are captured by reference and filled in while the maker runs.
        CPresenter::setScriptedAnswerer([&, typed, replaceButton](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                question = box->text();
                uitest::saveGrab(box, "droplet-replace-question");
                // The buttons are found by object name: "alertButton0" agrees to the replacement
                // and "alertButton1" declines it.
                box->findChild<QPushButton*>("alertButton" + QString::number(replaceButton))->click();
                // A declined question leaves the dialog open: the person then cancels it.
                if (replaceButton != 0)
                    QTimer::singleShot(0, [] {
                        // This runs on a later turn of the event loop, after the click has been
                        // dealt with. The panel is looked up afresh and only a visible one is
                        // rejected, so nothing happens if it has already closed.
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (auto* panel = qobject_cast<DropletSavePanel*>(w); panel && panel->isVisible())
                                panel->reject();
                    });
                return;
            }
            auto* panel = qobject_cast<DropletSavePanel*>(dialog);
            // A failed assertion here leaves only the answerer, not the test that called make().
            ASSERT_NE(panel, nullptr);
            // Read before anything is typed, since setText below replaces the offered name.
            offered = panel->findChild<QLineEdit*>("fileNameEdit")->text();
            if (!typed.has_value()) {
                panel->reject();
                return;
            }
            // The typed name carries no folder, so the directory set here decides where the bundle
            // goes.
            panel->setDirectory(QString::fromStdString(out()));
            panel->findChild<QLineEdit*>("fileNameEdit")->setText(*typed);
            uitest::saveGrab(panel, "droplet-save-panel");
            panel->accept();
        });
        Droplet::makeDropletWithSettings(&mSettings, nullptr);
        // Cleared before returning, because the references the answerer holds end with this
        // function.
        CPresenter::setScriptedAnswerer(nullptr);
        return {offered, question};
    }

    std::unique_ptr<uitest::ExtraResources> mResources;
    std::optional<std::string> mDataHome;
    CMediaAssetProcessSettings mSettings;
};

} // namespace

// A preset's name is offered only if its settings equal the droplet's. Several may be equal, and
// then the first by name wins, whatever order they were created in.
TEST_F(DropletTest, TheNameOfferedIsTheFirstEqualPresetsInNameOrderElseUntitled)
{
    EXPECT_EQ(make(std::nullopt).first, "untitled");
    CMediaAssetProcessSettings other = mSettings;
    // One differing switch is enough to make the preset unequal. Its name sorts before the others,
    // so a choice made by name alone would offer "A Normalised".
    other.mNormalizeEnabled = true;
    Preset* unequal = Preset::createPreset();
    unequal->setName(CString("A Normalised"));
    unequal->setSettings(other);
    EXPECT_EQ(make(std::nullopt).first, "untitled");
    // Created in the opposite of name order: taking the first one created would offer "Zed FLAC"
    // instead of "FLAC Archive".
    for (const char* name : {"Zed FLAC", "FLAC Archive"}) {
        Preset* preset = Preset::createPreset();
        preset->setName(CString(name));
        preset->setSettings(mSettings);
    }
    EXPECT_EQ(make(std::nullopt).first, "FLAC Archive");
    EXPECT_FALSE(fs::exists(out("FLAC Archive.app")));
    // Each of the three dialogs was cancelled, so not even a build folder or a launcher may be
    // left.
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(DropletTest, ATypedNameGetsTheSuffixAndTheBundleHasItsLayoutAndPropertyLists)
{
    auto [offered, question] = make(QString("Convert To MP3"));
    // Nothing of that name existed yet, so there was nothing to ask about.
    EXPECT_TRUE(question.isEmpty());
    const std::string bundle = out("Convert To MP3.app");
    // The whole tree is compared, so an unexpected extra fails the test just as a missing file
    // does, including a hidden build folder left behind.
    EXPECT_EQ(
        sTree(out()),
        (std::vector<std::string>{
            "Convert To MP3.app", "Convert To MP3.app.desktop", "Convert To MP3.app/Contents",
            "Convert To MP3.app/Contents/Info.plist", "Convert To MP3.app/Contents/MacOS",
            "Convert To MP3.app/Contents/MacOS/Droplet", "Convert To MP3.app/Contents/PkgInfo",
            "Convert To MP3.app/Contents/Resources", "Convert To MP3.app/Contents/Resources/Droplet.icns",
            "Convert To MP3.app/Contents/Resources/DropletAboutWindow.nib",
            "Convert To MP3.app/Contents/Resources/DropletAboutWindow.strings",
            "Convert To MP3.app/Contents/Resources/DropletAppDelegate.strings",
            "Convert To MP3.app/Contents/Resources/DropletMainMenu.nib",
            "Convert To MP3.app/Contents/Resources/data.plist"}));
    // Copies of the resources themselves, not of the links the resource folder holds here.
    for (const char* name : {"Droplet.icns", "DropletAboutWindow.nib", "DropletMainMenu.nib",
                             "DropletAppDelegate.strings", "DropletAboutWindow.strings"}) {
        SCOPED_TRACE(name);
        // is_symlink looks at the entry itself, while reading the contents would follow a link and
        // find the same bytes. Both checks are needed to show a real copy.
        EXPECT_FALSE(fs::is_symlink(bundle + "/Contents/Resources/" + name));
        EXPECT_EQ(sContents(bundle + "/Contents/Resources/" + name),
                  sContents(std::string(BRINDLEWOOD_TEST_RESOURCE_FOLDER) + "/" + name));
    }
    EXPECT_EQ(sContents(bundle + "/Contents/MacOS/Droplet"), kProgram);
    // Masking with the one bit leaves none when it is not set.
    EXPECT_NE(fs::status(bundle + "/Contents/MacOS/Droplet").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    // Eight characters: the package type APPL, then the signature BRDr that Info.plist also gives
    // as CFBundleSignature.
    EXPECT_EQ(sContents(bundle + "/Contents/PkgInfo"), "APPLBRDr");

    // The first field shows that the file is a binary property list, which starts with "bplist00".
    // The script prints with end='' so that the text compares without a trailing newline.
    EXPECT_EQ(readPlist(bundle + "/Contents/Info.plist",
                        "print(raw[:8] == b'bplist00', p['CFBundleName'], p['CFBundleExecutable'], "
                        "p['CFBundleSignature'], sep='|', end='')"),
              "True|Convert To MP3.app|Droplet|BRDr");
    // Printing the sorted keys pins the exact set of three, so a fourth key would fail here too.
    EXPECT_EQ(readPlist(bundle + "/Contents/Resources/data.plist",
                        "print(raw[:8] == b'bplist00', sorted(p), p['mainApplicationBundleIdentifier'], "
                        "p['preferencesFilename'], type(p['settings']).__name__, sep='|', end='')"),
              "True|['mainApplicationBundleIdentifier', 'preferencesFilename', 'settings']|"
              "com.halcyra.Brindlewood|com.halcyra.brindlewood|dict");

    // The settings the droplet carries are the ones it was made with.
    CDictionaryX data(CData(sContents(bundle + "/Contents/Resources/data.plist").data(),
                            UInt32(sContents(bundle + "/Contents/Resources/data.plist").size())));
    CMediaAssetProcessSettings carried(data.getDictionary(CString("settings")));
    EXPECT_TRUE(carried == mSettings);
    // Checked apart from the equality above, so the file type does not rest on what operator==
    // compares.
    EXPECT_EQ(carried.mFileMediaInfo.getFileTypeID(), UInt32('FLAC'));

    // The launcher beside the bundle is a valid desktop entry that starts the bundle's program with the
    // files.
    const std::string launcher = out("Convert To MP3.app.desktop");
    testcommand::sRun("desktop-file-validate '" + launcher + "'");
    EXPECT_NE(fs::status(launcher).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The newline is part of the text looked for, so a name that still ended in ".app" would not
    // match.
    EXPECT_NE(sContents(launcher).find("Name=Convert To MP3\n"), std::string::npos) << sContents(launcher);
    // The program's path is quoted because the bundle's name has spaces. %F is the desktop entry
    // code for the list of files passed to the program.
    EXPECT_NE(sContents(launcher).find("Exec=\"" + bundle + "/Contents/MacOS/Droplet\" %F\n"),
              std::string::npos)
        << sContents(launcher);
}

// The path goes through two layers of escaping. Inside the quotes of an Exec value, a dollar sign,
// backquote, double quote or backslash gets a backslash; then each backslash is doubled, as in any
// desktop entry string. So $ becomes \\$ and a single backslash becomes four. A percent sign is
// doubled so that it is not read as a field code.
TEST_F(DropletTest, TheLauncherQuotesWhatAShellOrTheFieldCodesWouldTakeAndRefusesControlCharacters)
{
    struct SCase
    {
        const char* mPath;
        const char* mExec;
    };
    const SCase cases[] = {
        {"/a/plain.app", R"(Exec="/a/plain.app/Contents/MacOS/Droplet" %F)"},
        {"/a/$HOME `x` \"q\".app", R"(Exec="/a/\\$HOME \\`x\\` \\"q\\".app/Contents/MacOS/Droplet" %F)"},
        {"/a/100% back\\slash.app", R"(Exec="/a/100%% back\\\\slash.app/Contents/MacOS/Droplet" %F)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mPath);
        QString text = Droplet::getLauncherText(QString::fromUtf8(c.mPath), "N");
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.mExec) + "\n")) << text.toStdString();
        std::string path = mFolder + "/case.desktop";
        // The temporary stream closes here, so the validator reads a complete file.
        std::ofstream(path) << text.toStdString();
        testcommand::sRun("desktop-file-validate '" + path + "'");
    }
    // A line break would end the Exec line in the middle of the path. An empty text is how the
    // function refuses such a path.
    EXPECT_TRUE(Droplet::getLauncherText("/a/new\nline.app", "N").isEmpty());
}

// "Music" becomes "Music.app", which is a different name from the folder's, so there is no
// question and the folder's files stay as they were.
TEST_F(DropletTest, ANameBesideAFolderOfThatNameLeavesTheFolderAlone)
{
    fs::create_directories(out("Music/Albums"));
    std::ofstream(out("Music/Albums/track.flac")) << "music";
    auto [offered, question] = make(QString("Music"));
    EXPECT_TRUE(question.isEmpty());
    EXPECT_EQ(sContents(out("Music/Albums/track.flac")), "music");
    EXPECT_TRUE(fs::exists(out("Music.app/Contents/MacOS/Droplet")));
}

TEST_F(DropletTest, AnExistingDropletIsReplacedOnlyAfterTheQuestionAndGoesToTheTrash)
{
    // Both spellings must lead to the same bundle: the suffix is added to "Old" but not a second
    // time to "Old.app".
    for (const char* typed : {"Old", "Old.app"}) {
        SCOPED_TRACE(typed);
        fs::remove_all(out());
        // The Trash is emptied as well, or the mark from the first pass would satisfy the last
        // check of the second.
        fs::remove_all(mFolder + "/data/Trash");
        fs::create_directories(out("Old.app/Contents"));
        std::ofstream(out("Old.app/Contents/mark")) << "old";

        // Declined: nothing changes and the dialog is cancelled afterwards.
        auto [offered, question] = make(QString(typed), 1);
        // The question names the bundle with its suffix, also when only "Old" was typed.
        EXPECT_TRUE(question.contains("“Old.app”")) << question.toStdString();
        EXPECT_EQ(sContents(out("Old.app/Contents/mark")), "old");
        // Declining leaves exactly the old tree, with no launcher and no build folder beside it.
        EXPECT_EQ(sTree(out()),
                  (std::vector<std::string>{"Old.app", "Old.app/Contents", "Old.app/Contents/mark"}));

        question = make(QString(typed), 0).second;
        EXPECT_FALSE(question.isEmpty());
        // The old bundle is replaced whole, not written into: its mark must be gone from the new
        // one.
        EXPECT_FALSE(fs::exists(out("Old.app/Contents/mark")));
        EXPECT_TRUE(fs::exists(out("Old.app/Contents/MacOS/Droplet")));
        // Files thrown away are kept under Trash/files in the data folder that SetUp pointed
        // XDG_DATA_HOME to.
        EXPECT_EQ(sContents(mFolder + "/data/Trash/files/Old.app/Contents/mark"), "old");
    }
}

TEST_F(DropletTest, AMissingResourceStopsWithItsActivityAndLeavesNoDropletOfThatName)
{
    struct SCase
    {
        // The resource to take away, and the words the log must then give for the step that
        // failed.
        const char* mResource;
        const char* mActivity;
    };
    const SCase cases[] = {
        {"DropletInfo.plist", "opening source Info.plist file for reading"},
        {"Droplet", "copying Droplet"},
        {"Droplet.icns", "copying Droplet.icns"},
        {"DropletAboutWindow.nib", "copying Droplet Nib 1"},
        {"DropletMainMenu.nib", "copying Droplet Nib 2"},
        {"DropletAppDelegate.strings", "copying Droplet Strings 1"},
        {"DropletAboutWindow.strings", "copying Droplet Strings 2"},
    };
    // Only the lengths are compared, so this catches a missing case but not a misspelt name.
    ASSERT_EQ(std::size(cases), std::size(kResourceNames));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mResource);
        fs::remove_all(out());
        // A finished droplet stands ready, so that each missing resource is tried against both a
        // new name and one already taken.
        fs::create_directories(out("Kept.app/Contents"));
        std::ofstream(out("Kept.app/Contents/mark")) << "old";
        std::string resource = mResources->getFolder() + "/" + c.mResource;
        std::string aside = mFolder + "/aside";
        // Moved out of the resource folder for the two builds and put back afterwards, so each
        // case lacks just its own resource.
        fs::rename(resource, aside);
        CLogCapture log;
        EXPECT_NE(write("New.app"), kNoError);
        EXPECT_NE(write("Kept.app"), kNoError);
        std::string logged = log.take();
        // Put back before the checks, so the folder is complete for the next case whatever they
        // find.
        fs::rename(aside, resource);
        EXPECT_NE(logged.find(std::string("when ") + c.mActivity), std::string::npos) << logged;
        EXPECT_FALSE(fs::exists(out("New.app")));
        EXPECT_FALSE(fs::exists(out("New.app.desktop")));
        // A failed build never costs the droplet it would have replaced.
        EXPECT_EQ(sContents(out("Kept.app/Contents/mark")), "old");
    }
}

// A build takes shape in a hidden folder named with a dot before the bundle's name, ".Again.app"
// for "Again.app". A leftover there must be cleared first, and a link in it has to be removed as a
// link: going through it would delete files outside the droplet.
TEST_F(DropletTest, ABuildFolderLeftByAFailedBuildIsRemovedWithoutFollowingLinksOutOfIt)
{
    fs::create_directories(mFolder + "/precious");
    std::ofstream(mFolder + "/precious/file") << "keep";
    fs::create_directories(out(".Again.app/Contents/Resources"));
    std::ofstream(out(".Again.app/Contents/Resources/half")) << "half";
    fs::create_directory_symlink(mFolder + "/precious", out(".Again.app/Contents/link"));
    // And a hidden name taken by a link to a folder elsewhere.
    fs::create_directory_symlink(mFolder + "/precious", out(".Linked.app"));

    ASSERT_EQ(write("Again.app"), kNoError);
    ASSERT_EQ(write("Linked.app"), kNoError);
    EXPECT_FALSE(fs::exists(out(".Again.app")));
    // exists follows links, and the folder this one pointed to is still there, so false means that
    // the link itself is gone.
    EXPECT_FALSE(fs::exists(out(".Linked.app")));
    // The link would turn up here if the new build had gone on inside the old build folder.
    EXPECT_FALSE(fs::exists(out("Again.app/Contents/link")));
    EXPECT_EQ(sContents(out("Again.app/Contents/PkgInfo")), "APPLBRDr");
    // Exactly one entry: nothing was deleted through the links, and nothing of the Linked.app
    // build was written through its link either.
    EXPECT_EQ(sTree(mFolder + "/precious"), std::vector<std::string>{"file"});
    EXPECT_EQ(sContents(mFolder + "/precious/file"), "keep");
}
