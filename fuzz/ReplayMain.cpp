// Runs the entry point of the fuzz target named by its first argument once on every file of the folders (and
// files) it is given after it, in name order, the way libFuzzer runs a single input: `make test` replays
// each target's corpus with it, so the seeds and the inputs of every fault mended since keep passing under
// the sanitizers without clang.
#include "ReplayTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool sCollect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        files.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, error)) {
        std::fprintf(stderr, "ReplayMain.cpp: sCollect: line %d: no file or folder at %s\n", __LINE__,
                     path.c_str());
        return false;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (error) {
        std::fprintf(stderr, "ReplayMain.cpp: sCollect: line %d: can't list %s: %s\n", __LINE__, path.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    const ReplayTarget* target =
        std::find_if(kReplayTargets, kReplayTargets + kReplayTargetCount,
                     [&](const ReplayTarget& t) { return std::strcmp(t.name, argv[1]) == 0; });
    if (target == kReplayTargets + kReplayTargetCount) {
        std::fprintf(stderr, "ReplayMain.cpp: main: line %d: no fuzz target %s\n", __LINE__, argv[1]);
        return 2;
    }
    // Targets that need a set-up of the process define it; libFuzzer calls it the same way. The target sees
    // the program and the arguments after its name.
    argv[1] = argv[0];
    int targetArgc = argc - 1;
    char** targetArgv = argv + 1;
    if (target->initialize != nullptr)
        target->initialize(&targetArgc, &targetArgv);

    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; i++)
        if (!sCollect(argv[i], files))
            return 1;
    std::sort(files.begin(), files.end());

    for (const std::filesystem::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "ReplayMain.cpp: main: line %d: can't read %s\n", __LINE__, file.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
        // The vector's allocation is the input's exact size, so a read past its end is caught.
        target->testOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
