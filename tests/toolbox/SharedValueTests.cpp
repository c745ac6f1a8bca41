/*
 * Checks the building blocks of shared values: the string hash, reference counts with copy on
 * write, and the optional. A writer has to go on with the pointer that prepareForWrite returns,
 * because shared internals are cloned and the writer's reference moves to the clone.
 */
#include "toolbox/CData.h"
#include "toolbox/Equatable.h"
#include "toolbox/Optional.h"
#include "toolbox/ReferenceCountable.h"

#include <gtest/gtest.h>

#include <cstring>

#include <thread>
#include <vector>

namespace {

struct SHashCase {
    const char* text;
    UInt32 hash;
};

TEST(StringHasher, FoldsSignedBytes)
{
    const SHashCase cases[] = {
        {"", 37},
        {"a", 0x006F6CF4},
        {"abc", 0x499F72D7},
        {"\xC3\xA9", 0x8ABED391}, // bytes above 0x7F count as negative
    };
    for (const SHashCase& c : cases) {
        CStringHasher hasher;
        hasher.add(c.text);
        EXPECT_EQ(hasher.getValue(), c.hash) << '"' << c.text << '"';

        // The counted overload must give the same hash as the one that stops at the terminator.
        CStringHasher counted;
        counted.add(c.text, std::strlen(c.text));
        EXPECT_EQ(counted.getValue(), c.hash);
    }
}

class CCountedInternals : public TCopyOnWriteReferenceCountable<CCountedInternals>
{
public:
    CCountedInternals(int* deletions) : mDeletions(deletions) {}
    // The base is constructed afresh, so a clone starts with a count of its own instead of the
    // original's.
    CCountedInternals(const CCountedInternals& other)
        : TCopyOnWriteReferenceCountable<CCountedInternals>(), mDeletions(other.mDeletions), mValue(other.mValue)
    {
    }
    ~CCountedInternals() override { (*mDeletions)++; }

    int* mDeletions;
    int mValue = 0;
};

TEST(SharedValue, PrepareForWriteClonesOnlyWhenShared)
{
    int deletions = 0;
    CCountedInternals* first = new CCountedInternals(&deletions);
    CCountedInternals* second = first->addReference();
    EXPECT_EQ(first->getReferenceCount(), 2u);

    // The second holder writes: it gets a private copy, the first keeps its internals and value.
    second = second->prepareForWrite();
    // Fatal on failure, because the steps below release two separate objects.
    ASSERT_NE(second, first);
    second->mValue = 7;
    EXPECT_EQ(first->mValue, 0);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 1u);

    // Unshared internals are written in place.
    EXPECT_EQ(first->prepareForWrite(), first);

    first->removeReference();
    second->removeReference();
    EXPECT_EQ(deletions, 2); // each deleted exactly once
}

TEST(SharedValue, CountsSurviveConcurrentCopies)
{
    CData data(UInt32(16));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&data] {
            for (int i = 0; i < 10000; i++) {
                // Each round adds and drops one reference, 40,000 pairs over four threads. A
                // single lost update would leave a count other than 1.
                CData copy(data);
                (void)copy.getLength();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(data.getReferenceCount(), 1u);
}

TEST(Optional, HoldsAndFallsBack)
{
    TOptional<UInt32> empty;
    TOptional<UInt32> five(5);
    EXPECT_FALSE(empty.hasValue());
    EXPECT_TRUE(five.hasValue());
    EXPECT_EQ(*five, 5u);
    EXPECT_EQ(empty.getValue(9), 9u);
    // An empty optional differs from a filled one, but two empty ones are equal.
    EXPECT_FALSE(empty == five);
    EXPECT_TRUE(TOptional<UInt32>() == empty);
}

TEST(OptionalDeathTest, ReadingEmptyIsFatal)
{
    TOptional<UInt32> empty;
    EXPECT_DEATH((void)*empty, "'Core', Error: 'ASRT'.*operator\\*");
}

} // namespace
