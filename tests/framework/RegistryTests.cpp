/*
 * Tests how the event registry delivers events to the handlers registered for a class and kind.
 * sendEvent delivers before it returns, so its results are checked at once; postEvent delivers
 * later on the main thread, so those tests have to run the main loop first. CRecordingHandler
 * collects what arrives and can run an action in the middle of a broadcast, which is how changes
 * to the handler list during delivery are provoked. Records outlive the tests, so codes are kept
 * apart or handlers removed again.
 */
#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"

#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace frameworktest;

namespace {

// Events made from a kind alone, such as CEvent('AsUp'), must reach handlers under these codes, so
// the class here has to be the one that constructor fills in.
constexpr UInt64 kAssetUpdated = makeEventClassAndKind('Cust', 'AsUp');
constexpr UInt64 kAssetRemoved = makeEventClassAndKind('Cust', 'AsRm');

// Every test uses codes of its own, since the registry keeps its records for the life of the process.
UInt64 sCode(OSType kind)
{
    return makeEventClassAndKind('Test', kind);
}

TEST(EventRegistry, RegisteringTwiceDeliversOnce)
{
    CRecordingHandler handler;
    CEventRegistry::addHandler(kAssetUpdated, &handler);
    CEventRegistry::addHandler(kAssetUpdated, &handler);
    EXPECT_EQ(*CEventRegistry::getHandlerCount(kAssetUpdated), 1u);

    CEventRegistry::sendEvent(CEvent('AsUp'));
    EXPECT_EQ(handler.mReceived.size(), 1u);
    // One removal undoes both registrations: they are not counted.
    CEventRegistry::removeHandler(kAssetUpdated, &handler);
    CEventRegistry::sendEvent(CEvent('AsUp'));
    EXPECT_EQ(handler.mReceived.size(), 1u);
}

TEST(EventRegistry, SeveralCodesAtOnce)
{
    const UInt64 codes[] = {kAssetUpdated, kAssetRemoved};
    CRecordingHandler handler;
    CEventRegistry::addHandler(codes, 2, &handler);
    CEventRegistry::sendEvent(CEvent('AsUp'));
    CEventRegistry::sendEvent(CEvent('AsRm'));
    ASSERT_EQ(handler.mReceived.size(), 2u);
    EXPECT_EQ(handler.mReceived[1].mKind, 'AsRm');

    // The array form must remove the handler from both codes; the two events that follow would
    // otherwise raise the count to 4.
    CEventRegistry::removeHandler(codes, 2, &handler);
    CEventRegistry::sendEvent(CEvent('AsUp'));
    CEventRegistry::sendEvent(CEvent('AsRm'));
    EXPECT_EQ(handler.mReceived.size(), 2u);
}

TEST(EventRegistry, ABroadcastSkipsHandlersThatAnEarlierOneRemovedOrDestroyed)
{
    enum EAction { kRemove, kDestroy, kRemoveFromAll };
    for (EAction action : {kRemove, kDestroy, kRemoveFromAll}) {
        SCOPED_TRACE(testing::Message() << "action " << action);
        // Adding the action to the character constant changes its last character, giving 'Brd0',
        // 'Brd1' and 'Brd2', so each pass starts with a fresh record.
        UInt64 code = sCode('Brd0' + action);
        CRecordingHandler first, third;
        CRecordingHandler* second = new CRecordingHandler;
        CRecordingHandler added;
        // Runs while first is being called, before the broadcast has reached second and third, so
        // second must be skipped although it was registered when the broadcast began.
        first.mAction = [&](const CEvent&) {
            // Registered during the broadcast: not part of this one.
            CEventRegistry::addHandler(code, &added);
            if (action == kRemove)
                CEventRegistry::removeHandler(code, second);
            else if (action == kRemoveFromAll)
                CEventRegistry::removeHandlerFromAll(second);
            else {
                delete second;
                // The null marks second as gone, both for the check after the broadcast and for
                // the delete at the end of the pass, which then does nothing.
                second = nullptr;
            }
        };
        CEventRegistry::addHandler(code, &first);
        CEventRegistry::addHandler(code, second);
        CEventRegistry::addHandler(code, &third);

        CEvent event('Test', 'Brd0' + action);
        CEventRegistry::sendEvent(event);
        EXPECT_EQ(first.mReceived.size(), 1u);
        if (second != nullptr) {
            EXPECT_TRUE(second->mReceived.empty());
        }
        EXPECT_EQ(third.mReceived.size(), 1u);
        EXPECT_TRUE(added.mReceived.empty());
        delete second;

        // The next broadcast reaches the handler added meanwhile.
        first.mAction = nullptr;
        // The action had to be cleared before this call, since it would use second again, which
        // has been deleted by now.
        CEventRegistry::sendEvent(event);
        EXPECT_EQ(added.mReceived.size(), 1u);
    }
}

TEST(EventRegistry, TheSenderIsSetOnTheCallersEvent)
{
    int sender = 0;
    CRecordingHandler handler(kEventRegistrySenderParameter);
    CEventRegistry::addHandler(sCode('Sndr'), &handler);

    CEvent event('Test', 'Sndr');
    // The sender is written into the caller's own event as a parameter, which is why it is still
    // there for the second broadcast below.
    CEventRegistry::sendEvent(event, &sender);
    EXPECT_EQ(event.getObjectParameter(kEventRegistrySenderParameter), &sender);
    // A later broadcast of the same event without a sender still names the first one.
    CEventRegistry::sendEvent(event);
    ASSERT_EQ(handler.mReceived.size(), 2u);
    EXPECT_EQ(handler.mReceived[0].mObject, &sender);
    EXPECT_EQ(handler.mReceived[1].mObject, &sender);
}

TEST(EventRegistry, ACodeNobodyRegisteredLeavesAnEmptyRecord)
{
    UInt64 code = sCode('Nobd');
    // No value means the code has never been seen, which differs from a record with 0 handlers.
    // Sending alone turns the first into the second.
    EXPECT_FALSE(CEventRegistry::getHandlerCount(code).hasValue());
    CEventRegistry::sendEvent(CEvent('Test', 'Nobd'));
    ASSERT_TRUE(CEventRegistry::getHandlerCount(code).hasValue());
    EXPECT_EQ(*CEventRegistry::getHandlerCount(code), 0u);
}

TEST(EventRegistry, AHandlerLeavesTheRegistryWhenDestroyed)
{
    UInt64 code = sCode('Dead');
    CRecordingHandler* handler = new CRecordingHandler;
    CEventRegistry::addHandler(code, handler);
    delete handler;
    // The record itself stays, with no handlers in it, so the count has a value to read.
    EXPECT_EQ(*CEventRegistry::getHandlerCount(code), 0u);
    CEventRegistry::sendEvent(CEvent('Test', 'Dead')); // would call the destroyed handler
}

TEST(EventRegistry, APostedBroadcastGivesEveryLiveHandlerACopyOnTheMainThread)
{
    int sender = 0;
    UInt64 code = sCode('Post');
    CRecordingHandler stays(kEventRegistrySenderParameter);
    CRecordingHandler* goes = new CRecordingHandler;
    CEventRegistry::addHandler(code, &stays);
    CEventRegistry::addHandler(code, goes);

    std::thread worker([&] {
        // The event lives on the worker's stack and is gone after the join, so the later delivery
        // depends on the copy made when it was posted.
        CEvent event('Test', 'Post');
        CEventRegistry::postEvent(event, &sender);
    });
    worker.join();
    // Deleted after the post but before the main loop has run: the pending delivery must pass over
    // it.
    delete goes;

    ASSERT_TRUE(runUntil([&] { return !stays.mReceived.empty(); }));
    // Runs on a little longer so that a second delivery, if there were one, would show in the
    // count.
    runFor(0.05);
    ASSERT_EQ(stays.mReceived.size(), 1u);
    EXPECT_TRUE(stays.mReceived[0].mOnMainThread);
    EXPECT_EQ(stays.mReceived[0].mObject, &sender);
}

TEST(EventRegistry, BroadcastsFromSeveralThreadsWhileHandlersComeAndGo)
{
    UInt64 code = sCode('Busy');
    CRecordingHandler steady;
    CEventRegistry::addHandler(code, &steady);
    // Handlers that come and go in the registry (they outlive the test's deliveries: a handler must not
    // be destroyed on one thread while the main thread delivers to it).
    CRecordingHandler passing[4];
    std::atomic<bool> done{false};
    std::thread churn([&] {
        // Adds one handler and removes the one two places on: pass 2 adds 2 and removes 0, which
        // pass 0 had added. The list therefore keeps changing without growing.
        for (int i = 0; !done; i = (i + 1) % 4) {
            CEventRegistry::addHandler(code, &passing[i]);
            CEventRegistry::removeHandler(code, &passing[(i + 2) % 4]);
        }
    });
    std::thread broadcaster([&] {
        for (int i = 0; i < 2000; i++)
            CEventRegistry::postEvent(CEvent('Test', 'Busy'));
    });
    // The broadcaster is joined before done is set, so the list is being changed during all 2000
    // posts.
    broadcaster.join();
    done = true;
    churn.join();
    EXPECT_TRUE(runUntil([&] { return steady.mReceived.size() == 2000; }));
    // Lets deliveries that are still pending run while steady and passing exist.
    runFor(0.05);
}

} // namespace
