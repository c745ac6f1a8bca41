/*
 * Checks which observers a notification center calls, in what order and with which arguments. Test
 * observers register themselves with a center, and their procedure appends a record of each call
 * to a journal that the test compares with the expected labels. Posting calls the procedures
 * before it returns, so a test can read the journal right after a post, and it clears the journal
 * between posts to look at one at a time. Observers and journals are locals that the center refers
 * to by address.
 */
#include "toolbox/CNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Observers that write down every call they get, in one shared journal.
struct SCall
{
    std::string mObserver;
    std::string mName;
    // Kept for comparing addresses; the tests never look at what it points to.
    const void* mSender;
    void* mInfo;
};

struct SJournal
{
    std::vector<SCall> mCalls;

    // Labels in the order of the calls, with repeats kept, so one comparison checks order, number
    // and choice of observers.
    std::vector<std::string> observers() const
    {
        std::vector<std::string> names;
        for (const SCall& call : mCalls)
            names.push_back(call.mObserver);
        return names;
    }
};

struct SObserver
{
    std::string mLabel;
    SJournal* mJournal;

    // The object's address serves twice: as the identity later given to unregisterObserver, and as
    // the user data from which sProc gets the object back. The object must therefore stay in place
    // while it is registered.
    CNotificationCenter::SObserverInfo info() { return {this, sProc, this}; }

    // Being static, it has no object of its own and depends on `userData` pointing to the
    // SObserver that registered.
    static void sProc(const CString& name, const void* sender, void* info, void* userData)
    {
        SObserver* observer = static_cast<SObserver*>(userData);
        observer->mJournal->mCalls.push_back({observer->mLabel, name.getUTF8String(), sender, info});
    }
};

const char* const kName = "somethingChangedNotification";
const char* const kOtherName = "somethingElseNotification";

TEST(NotificationCenter, PostCallsMatchingObserversInRegistrationOrder)
{
    CNotificationCenter center;
    SJournal journal;
    SObserver any{"any", &journal}, onlyA{"onlyA", &journal}, onlyB{"onlyB", &journal},
        later{"later", &journal}, elsewhere{"elsewhere", &journal};
    int senderA = 0, senderB = 0, info = 0;

    center.registerObserver(kName, any.info());
    center.registerObserverForSender(kName, &senderA, onlyA.info());
    center.registerObserverForSender(kName, &senderB, onlyB.info());
    // Registered after a record that filters out sender B: still called for B.
    center.registerObserver(kName, later.info());
    center.registerObserver(kOtherName, elsewhere.info());

    // Of the five records, onlyA fails on the sender and elsewhere on the name. The remaining
    // three are called in the order they were registered, whether or not they have a sender
    // filter.
    center.postNotification(kName, &senderB, &info);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"any", "onlyB", "later"}));
    for (const SCall& call : journal.mCalls) {
        EXPECT_EQ(call.mName, kName);
        EXPECT_EQ(call.mSender, &senderB);
        EXPECT_EQ(call.mInfo, &info);
    }

    journal.mCalls.clear();
    center.postNotification(kName, &senderA, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"any", "onlyA", "later"}));

    // Without a sender only the records without a filter match.
    journal.mCalls.clear();
    center.postNotification(kName, nullptr, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"any", "later"}));

    // A name nobody observes: nothing happens.
    journal.mCalls.clear();
    center.postNotification("nobodyListensNotification", &senderA, &info);
    EXPECT_TRUE(journal.mCalls.empty());
}

TEST(NotificationCenter, DoubleRegistrationIsCalledTwiceAndRemovedAtOnce)
{
    CNotificationCenter center;
    SJournal journal;
    SObserver twice{"twice", &journal}, other{"other", &journal};

    // The same observer is registered on both sides of another one, which shows that the second
    // registration is neither merged with the first nor placed next to it.
    center.registerObserver(kName, twice.info());
    center.registerObserver(kName, other.info());
    center.registerObserver(kName, twice.info());
    center.postNotification(kName, nullptr, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"twice", "other", "twice"}));

    // One call takes away both records of this observer and leaves the one between them.
    EXPECT_TRUE(center.unregisterObserver(kName, &twice));
    journal.mCalls.clear();
    center.postNotification(kName, nullptr, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"other"}));

    // The name still has an observer, so it is still known, even for an observer it doesn't hold.
    EXPECT_TRUE(center.unregisterObserver(kName, &twice));
}

TEST(NotificationCenter, RemovingTheLastObserverRemovesTheName)
{
    CNotificationCenter center;
    SJournal journal;
    SObserver first{"first", &journal}, second{"second", &journal};

    // The result tells whether the name is known to the center, not whether a record was removed.
    // Nothing has been registered for it yet, so the answer is false.
    EXPECT_FALSE(center.unregisterObserver(kName, &first));

    center.registerObserver(kName, first.info());
    EXPECT_TRUE(center.unregisterObserver(kName, &first));
    // The name went with its last observer.
    EXPECT_FALSE(center.unregisterObserver(kName, &first));
    center.postNotification(kName, nullptr, nullptr);
    EXPECT_TRUE(journal.mCalls.empty());

    // A later registration makes it anew.
    center.registerObserver(kName, second.info());
    center.postNotification(kName, nullptr, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"second"}));
}

TEST(NotificationCenter, UnregisterFromAllLeavesOtherObservers)
{
    CNotificationCenter center;
    SJournal journal;
    SObserver leaving{"leaving", &journal}, staying{"staying", &journal};
    int sender = 0;

    // The leaving observer has records with and without a sender filter, under a name it shares
    // and under two it has to itself. All of them must go in one call.
    center.registerObserver(kName, leaving.info());
    center.registerObserverForSender(kName, &sender, staying.info());
    center.registerObserver(kOtherName, leaving.info());
    center.registerObserverForSender(kOtherName, &sender, leaving.info());
    center.registerObserver("thirdNotification", leaving.info());

    center.unregisterObserverFromAll(&leaving);
    // The posts give the sender that the filtered records ask for, so a record left behind by
    // mistake would be called and show in the journal.
    center.postNotification(kName, &sender, nullptr);
    center.postNotification(kOtherName, &sender, nullptr);
    center.postNotification("thirdNotification", &sender, nullptr);
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"staying"}));

    // Names only the leaving observer had are gone; the shared one stays.
    EXPECT_FALSE(center.unregisterObserver(kOtherName, &leaving));
    EXPECT_FALSE(center.unregisterObserver("thirdNotification", &leaving));
    // True although this observer has no record left here: the staying one keeps the name known.
    EXPECT_TRUE(center.unregisterObserver(kName, &leaving));
}

// An observer that changes the registrations of the name being posted, from inside its procedure.
struct SChangingObserver
{
    CNotificationCenter* mCenter;
    SObserver* mToAdd;
    SObserver* mToRemove;
    int mCalls = 0;

    static void sProc(const CString& name, const void*, void*, void* userData)
    {
        SChangingObserver* self = static_cast<SChangingObserver*>(userData);
        self->mCalls++;
        // In the test below, these two removals take away both observers of the name in the middle
        // of its post, so the loop after them registers under a name that has to be made anew.
        self->mCenter->unregisterObserver(name, self);
        self->mCenter->unregisterObserver(name, self->mToRemove);
        // Twenty additions are enough that a list walked in place would probably have to grow, and
        // the running post would then call the new records or lose its position.
        for (int i = 0; i < 20; i++)
            self->mCenter->registerObserver(name, self->mToAdd->info());
    }
};

TEST(NotificationCenter, ChangesDuringAPostTakeEffectFromTheNextPost)
{
    CNotificationCenter center;
    SJournal journal;
    SObserver added{"added", &journal}, removed{"removed", &journal};
    SChangingObserver changing{&center, &added, &removed};

    // Registered first, so that its changes happen while the post still has the `removed` record
    // ahead of it.
    center.registerObserver(kName, {&changing, SChangingObserver::sProc, &changing});
    center.registerObserver(kName, removed.info());
    center.postNotification(kName, nullptr, nullptr);
    // The post walked the records it began with.
    EXPECT_EQ(changing.mCalls, 1);
    // The `removed` observer is still called although it was unregistered before its turn, and
    // none of the twenty new records is called yet.
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"removed"}));

    journal.mCalls.clear();
    center.postNotification(kName, nullptr, nullptr);
    // Still 1, because the changing observer removed itself during the first post. The twenty
    // registrations it made for `added` now give twenty calls.
    EXPECT_EQ(changing.mCalls, 1);
    EXPECT_EQ(journal.observers(), std::vector<std::string>(20, "added"));
}

TEST(NotificationCenter, StandardCenterIsOneInstance)
{
    EXPECT_EQ(&CNotificationCenter::getStandard(), &CNotificationCenter::getStandard());

    SJournal journal;
    SObserver observer{"observer", &journal};
    CNotificationCenter::getStandard().registerObserver(kName, observer.info());
    CNotificationCenter::getStandard().postNotification(kName, nullptr, nullptr);
    // The standard center outlives this test's locals, so the observer has to be unregistered
    // before they go; a later post of this name would otherwise use dangling pointers.
    EXPECT_TRUE(CNotificationCenter::getStandard().unregisterObserver(kName, &observer));
    EXPECT_EQ(journal.observers(), (std::vector<std::string>{"observer"}));
}

} // namespace
