// The fuzz targets built into the replay executable (fuzz/CMakeLists.txt renames each target's entry points
// after it and writes the table ReplayTargets.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    // Null for a target without a set-up of the process.
    int (*initialize)(int* argc, char*** argv);
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;

// The entry points of one target; its set-up is weak, as libFuzzer declares it.
#define BRINDLEWOOD_REPLAY_TARGET(name)                                                                       \
    extern "C" int brindlewood_replay_##name(const uint8_t* data, size_t size);                               \
    extern "C" __attribute__((weak)) int brindlewood_replay_initialize_##name(int* argc, char*** argv);
