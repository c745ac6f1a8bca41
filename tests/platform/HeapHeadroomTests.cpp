#include "platform/HeapHeadroom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What a database read does with the room: many small allocations that stay, written as they are made.
std::vector<std::unique_ptr<char[]>> sAllocateInSmallPieces(std::size_t bytes)
{
    std::vector<std::unique_ptr<char[]>> pieces;
    for (std::size_t made = 0; made < bytes; made += 200) {
        pieces.push_back(std::make_unique<char[]>(200));
        std::memset(pieces.back().get(), 0x5A, 200);
    }
    return pieces;
}

} // namespace

TEST(HeapHeadroom, RoomIsMadeOnAThreadOfItsOwnAndEverythingIsGivenBack)
{
    // Past one heap of an arena (64 MiB), so that a kept piece holds the second; the leak check at the end
    // of the run reports any piece not given back.
    for (std::size_t bytes : {std::size_t(0), std::size_t(1) << 20, std::size_t(96) << 20}) {
        std::size_t made = 0;
        std::thread reader([bytes, &made] {
            std::vector<std::unique_ptr<char[]>> kept;
            {
                platform::CHeapHeadroom headroom(bytes);
                made = headroom.getBytesMade();
                kept = sAllocateInSmallPieces(bytes / 8);
            }
            // What the thread made outlives the room, as a read's objects outlive the read.
            for (const auto& piece : kept)
                ASSERT_EQ(piece[199], 0x5A);
        });
        reader.join();
        EXPECT_GE(made, bytes);
        EXPECT_LT(made, bytes + (std::size_t(1) << 20));
    }
}

TEST(HeapHeadroom, TheMainThreadMakesNone)
{
    platform::CHeapHeadroom headroom(std::size_t(8) << 20);
    EXPECT_EQ(headroom.getBytesMade(), 0u);
}
