#include "toolbox/CSet.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A hashable item whose text decides its hash and equality, and which counts its deletions.
class CItem : public CHashable
{
public:
    CItem(const std::string& text, int* deletions = nullptr) : mText(text), mDeletions(deletions) {}
    ~CItem() override
    {
        if (mDeletions != nullptr)
            (*mDeletions)++;
    }

    bool operator==(const CEquatable& other) const override
    {
        return mText == static_cast<const CItem&>(other).mText;
    }
    void hashInto(CStringHasher& hasher) const override { hasher.add(mText.c_str()); }

    std::string mText;
    int* mDeletions;
};

std::vector<std::string> sTexts(const TSet<CItem>& set)
{
    std::vector<std::string> texts;
    for (TSetIterator<CItem> iterator = set.getIterator(); iterator.hasValue(); iterator.advance())
        texts.push_back(iterator->mText);
    return texts;
}

TEST(Set, OwningSetsDeleteDuplicatesAndRemovedItems)
{
    int deletions = 0;
    {
        TSet<CItem> set(true);
        CItem* first = new CItem("a", &deletions);
        set.add(first);
        set.add(new CItem("a", &deletions)); // equal: the new one is deleted
        EXPECT_EQ(set.getCount(), 1u);
        EXPECT_EQ(deletions, 1);
        set.add(first); // the stored item itself stays
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(&*set.getIterator(), first);

        set.add(new CItem("b", &deletions));
        set.remove(CItem("b"));
        EXPECT_EQ(deletions, 2);
        set.remove(CItem("absent"));
        EXPECT_EQ(set.getCount(), 1u);
    }
    EXPECT_EQ(deletions, 3); // the rest go with the set

    // A plain set only refers to its items.
    CItem kept("kept", &deletions);
    {
        TSet<CItem> set(false);
        set.add(&kept);
        set.add(&kept);
        set.removeAll();
    }
    EXPECT_EQ(deletions, 3);
}

TEST(Set, ContainsByHashThenEquality)
{
    // Texts that are equal but spelled in other Unicode forms hash alike, so they are one member.
    TSet<CString> set(true);
    set.add(new CString("caf\xC3\xA9"));  // precomposed e-acute
    set.add(new CString("cafe\xCC\x81")); // e + combining acute
    EXPECT_EQ(set.getCount(), 1u);
    EXPECT_TRUE(set.contains(CString("cafe\xCC\x81")));
    EXPECT_FALSE(set.contains(CString("cafe")));
    EXPECT_FALSE(set.contains(CString("CAF\xC3\x89"))); // case matters

    // Items whose hashes match but which are not equal are both kept.
    class CSameHash : public CItem
    {
    public:
        using CItem::CItem;
        void hashInto(CStringHasher& hasher) const override { hasher.add("same"); }
    };
    TSet<CItem> colliding(true);
    colliding.add(new CSameHash("x"));
    colliding.add(new CSameHash("y"));
    EXPECT_EQ(colliding.getCount(), 2u);
    EXPECT_TRUE(colliding.contains(CSameHash("y")));
    EXPECT_FALSE(colliding.contains(CSameHash("z")));
}

TEST(Set, IteratesChainsInOrder)
{
    // "alpha", "beta" and "theta" share chain 3, "kappa" is in chain 0, "mu" in chain 15.
    TSet<CItem> set(true);
    for (const char* text : {"mu", "theta", "alpha", "kappa", "beta"})
        set.add(new CItem(text));
    EXPECT_EQ(sTexts(set), (std::vector<std::string>{"kappa", "theta", "alpha", "beta", "mu"}));

    std::string joined;
    set.forEach([](CItem& item, void* userData) { *static_cast<std::string*>(userData) += item.mText; },
                &joined);
    EXPECT_EQ(joined, "kappathetaalphabetamu");
    EXPECT_FALSE(TSet<CItem>(true).getIterator().hasValue());
}

TEST(Set, LargeSetsFindAndRemoveEveryItem)
{
    TSet<CItem> set(true);
    for (int i = 0; i < 3000; i++)
        set.add(new CItem(std::to_string(i)));
    for (int i = 0; i < 3000; i += 3)
        set.remove(CItem(std::to_string(i)));
    EXPECT_EQ(set.getCount(), 2000u);
    for (int i = 0; i < 3000; i++)
        ASSERT_EQ(set.contains(CItem(std::to_string(i))), (i % 3) != 0) << i;
    EXPECT_EQ(sTexts(set).size(), 2000u);
}

TEST(Set, CopiesShareUntilWritten)
{
    CItem a("a"), b("b");
    TSet<CItem> first(false);
    first.add(&a);
    TSet<CItem> second(first);
    EXPECT_TRUE(second.sharesInternalsWith(first));
    second.add(&b);
    EXPECT_FALSE(second.sharesInternalsWith(first));
    EXPECT_EQ(first.getCount(), 1u);
    EXPECT_EQ(second.getCount(), 2u);

    // An empty owning set may be shared and written: there are no items to copy.
    TSet<CString> empty(true);
    TSet<CString> emptyCopy(empty);
    emptyCopy.add(new CString("x"));
    EXPECT_EQ(empty.getCount(), 0u);
}

TEST(SetDeathTest, WritingASharedOwningSetIsFatal)
{
    TSet<CString> owner(true);
    owner.add(new CString("x"));
    TSet<CString> shared(owner);
    EXPECT_DEATH(shared.add(new CString("y")), "'ASRT'.*CSetInternals");
    EXPECT_DEATH(shared.removeAll(), "'ASRT'.*CSetInternals");
}

TEST(SetDeathTest, ChangingWhileIteratingIsFatal)
{
    // removeAll counts as a change even on an empty set.
    EXPECT_DEATH(
        {
            TSet<CItem> set(true);
            CIterator iterator = set.getIterator();
            set.removeAll();
            iterator.advance();
        },
        "'ASRT'.*iteratorAdvance");
    EXPECT_DEATH(
        {
            TSet<CItem> set(true);
            set.add(new CItem("a"));
            CIterator iterator = set.getIterator();
            set.add(new CItem("b"));
            iterator.advance();
        },
        "'ASRT'.*iteratorAdvance");
    EXPECT_DEATH(TSet<CItem>(false).add(nullptr), "'nil!'.*add");
}

} // namespace
