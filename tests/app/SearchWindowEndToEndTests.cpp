// A person's whole errand in the search window over a database of 200 recordings made by sox: a word
// typed and Return lists exactly the recordings whose names hold it (as Python's filter of the same names
// finds them), Copy writes byte-equal copies of them, and Convert to FLAC writes files that flac accepts.
#include "../CommandOutput.h"
#include "SearchWindowTestSupport.h"

#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"

#include <QPushButton>

#include <sstream>

using namespace searchwindowtest;

namespace {

class SearchWindowEndToEndTest : public SearchWindowTest
{
protected:
    // 200 short recordings in the library's folder, named from a few words; their names in order.
    std::vector<std::string> makeRecordings()
    {
        library();
        const std::string script = mFolder + "/make.py";
        std::ofstream(script)
            << "import subprocess, sys\n"
               "words = ['rain', 'thunder', 'door', 'wind', 'Bird', 'engine', 'glass', 'water', 'Drain', "
               "'crowd', 'fire']\n"
               "folder = sys.argv[1]\n"
               "for i in range(200):\n"
               "    name = '%s %s %03d.wav' % (words[(i * 7) % 11], words[(i * 3 + 1) % 11], i)\n"
               "    subprocess.run(['sox', '-D', '-n', '-r', '22050', '-c', str(1 + i % 2), '-b', '16',\n"
               "                    folder + '/' + name, 'synth', '0.1', 'sine', str(200 + 5 * i)], "
               "check=True)\n"
               "    print(name)\n";
        std::istringstream lines(testcommand::sRun("python3 '" + script + "' '" + mFolder + "/Sounds'"));
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }

    // The recordings as assets of the database, identified as an import identifies them.
    void addToDatabase(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            CFileX file(library()->getLocation(), CString(name));
            auto* fileInfo = new CFileMediaInfo(nullptr);
            CMediaFileMetadata metadata;
            ASSERT_TRUE(identifyFileForImport(0, file, *fileInfo, metadata)) << name;
            auto* asset = new CMediaAsset(*library());
            asset->addFileMediaInfo(fileInfo);
            asset->updateAvailability();
        }
    }

    // What Python finds: the names that hold the word, whatever its case.
    std::set<std::string> pythonFilter(const std::vector<std::string>& names, const std::string& word)
    {
        std::string list = mFolder + "/names.txt";
        std::ofstream out(list);
        for (const std::string& name : names)
            out << name << "\n";
        out.close();
        std::istringstream lines(
            testcommand::sRun("python3 -c \"import sys; [print(n) for n in "
                              "open(sys.argv[1]).read().splitlines() if sys.argv[2].lower() "
                              "in n.lower()]\" '" +
                              list + "' '" + word + "'"));
        std::set<std::string> found;
        for (std::string line; std::getline(lines, line);)
            found.insert(line);
        return found;
    }
};

TEST_F(SearchWindowEndToEndTest, FindCopyAndConvertToFLAC)
{
    const std::vector<std::string> recordings = makeRecordings();
    ASSERT_EQ(recordings.size(), 200u);
    addToDatabase(recordings);
    SearchWindowController& controller = makeWindow();
    controller.sessionWindow()->resize(1100, 720);
    uitest::saveGrab(controller.sessionWindow(), "1-opened");

    search(controller, QStringLiteral("rain"));
    const std::set<std::string> expected = pythonFilter(recordings, "rain");
    ASSERT_GT(expected.size(), 10u);
    ASSERT_LT(expected.size(), 200u);
    const CMediaAssetArray listed = controller.mediaAssetsOutlineView()->allMediaAssets();
    EXPECT_EQ(listed.getCount(), expected.size());
    EXPECT_EQ(names(listed), expected);
    uitest::saveGrab(controller.sessionWindow(), "2-found");

    // Copy: nothing selected, so every listed recording.
    std::filesystem::create_directories(mFolder + "/copies");
    controller.searchSession()->getCopySettings().mDestination =
        CFolderX(CURLX(CString(mFolder + "/copies"), true, 0));
    controller.updateUI();
    ASSERT_TRUE(controller.theCopyButton()->isEnabled());
    QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.theCopyButton()->isEnabled());
    EXPECT_FALSE(controller.processButton()->isEnabled());
    uitest::saveGrab(controller.sessionWindow(), "3-copying");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }));
    uitest::pumpFor(0.05);
    for (const std::string& name : expected)
        EXPECT_EQ(testcommand::sRun("cmp '" + libraryPath(name) + "' '" + mFolder + "/copies/" + name +
                                    "' && echo same"),
                  "same\n")
            << name;
    EXPECT_TRUE(controller.theCopyButton()->isEnabled());
    EXPECT_FALSE(CPresenter::hasSheet(controller.sessionWindow()));
    uitest::saveGrab(controller.sessionWindow(), "4-copied");

    // Convert to 16-bit FLAC into a folder of its own.
    std::filesystem::create_directories(mFolder + "/flac");
    setFLACOutput(controller.searchSession()->getProcessSettings(), mFolder + "/flac");
    controller.updateUI();
    ASSERT_TRUE(controller.processButton()->isEnabled());
    QTest::mouseClick(controller.processButton(), Qt::LeftButton);
    uitest::saveGrab(controller.sessionWindow(), "5-converting");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isProcessing(); }));
    uitest::pumpFor(0.05);
    for (const std::string& name : expected) {
        const std::string flac = mFolder + "/flac/" + name.substr(0, name.size() - 4) + ".flac";
        EXPECT_EQ(testcommand::sRun("flac -t -s '" + flac + "' && echo ok"), "ok\n") << flac;
    }
    EXPECT_TRUE(controller.processButton()->isEnabled());
    uitest::saveGrab(controller.sessionWindow(), "6-converted");
}

} // namespace
