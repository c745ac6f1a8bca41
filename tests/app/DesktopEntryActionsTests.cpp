// The desktop entry's actions as the application reads them: each action's command line, with the files
// the desktop puts in place of its field code, is the request of that file action for those files.
#include "platform/InstanceRequest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The entry's groups, each a map of its keys.
std::map<std::string, std::map<std::string, std::string>> sReadEntry(const std::string& path)
{
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::ifstream stream(path);
    std::string line, group;
    while (std::getline(stream, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return groups;
}

// The words of a command line without quoting (the entry's actions use none), the field code %F replaced
// by the files.
std::vector<std::string> sExpand(const std::string& exec, const std::vector<std::string>& files)
{
    std::vector<std::string> words;
    std::istringstream stream(exec);
    std::string word;
    while (stream >> word) {
        if (word == "%F")
            words.insert(words.end(), files.begin(), files.end());
        else
            words.push_back(word);
    }
    return words;
}

} // namespace

TEST(DesktopEntryActions, EachActionAsksForItsFileActionWithTheFilesGiven)
{
    auto groups = sReadEntry(std::string(BRINDLEWOOD_TEST_RESOURCE_FOLDER) +
                             "/../applications/com.halcyra.Brindlewood.desktop");
    ASSERT_FALSE(groups.empty());
    const std::map<std::string, uint64_t> expected{{"ImportToDatabase", 1},
                                                   {"ImportToConvert", 3},
                                                   {"RapidConvert", 4},
                                                   {"RapidConvertShowSettings", 7}};
    for (const auto& [action, code] : expected) {
        SCOPED_TRACE(action);
        ASSERT_EQ(groups.count("Desktop Action " + action), 1u);
        std::vector<std::string> words =
            sExpand(groups["Desktop Action " + action]["Exec"], {"/music/a.wav", "Album"});
        ASSERT_GE(words.size(), 1u);
        EXPECT_EQ(words[0], "brindlewood");
        platform::SCommandLineResult result = platform::parseInstanceCommandLine(
            std::vector<std::string>(words.begin() + 1, words.end()), "/home/someone", 0);
        ASSERT_TRUE(result.mRequest.has_value()) << result.mError;
        EXPECT_EQ(result.mRequest->mKind, platform::EInstanceRequestKind::kDesktopAction);
        EXPECT_EQ(result.mRequest->mFilesAction, code);
        ASSERT_EQ(result.mRequest->mURLs.size(), 2u);
        EXPECT_EQ(result.mRequest->mURLs[0], "file:///music/a.wav");
        EXPECT_EQ(result.mRequest->mURLs[1].rfind("file:///home/someone/Album", 0), 0u);
    }
    // The entry itself opens files without an action: opened files, whose modifier keys decide.
    std::vector<std::string> words = sExpand(groups["Desktop Entry"]["Exec"], {"/music/a.wav"});
    platform::SCommandLineResult plain = platform::parseInstanceCommandLine(
        std::vector<std::string>(words.begin() + 1, words.end()), "/home/someone", 0);
    ASSERT_TRUE(plain.mRequest.has_value()) << plain.mError;
    EXPECT_EQ(plain.mRequest->mKind, platform::EInstanceRequestKind::kOpenedFiles);
}
