/*
 * Exercises events from storage to delivery: typed parameters, copies, the minimum interval,
 * sending at once, posting through the main loop, queuing under another dispatch mode, handler
 * lists and bridges. Results of a send are checked straight after the call, while those of a post
 * are checked only once runUntil or runFor has let the main loop run. Recording handlers keep what
 * reached them in mReceived, and their mAction callbacks note the order or flag an unwanted call.
 * The dispatch mode is set for the whole class, not for one event, so the test that changes it
 * sets it to 1 again.
 */
#include "framework/CEvent.h"
#include "framework/CEventHandlerBridge.h"
#include "toolbox/CString.h"

#include "../LogCapture.h"
#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

using namespace frameworktest;

namespace {

TEST(Event, ParametersComeBackOnlyWithTheirTypeAndSize)
{
    UInt32 magnitude = 0xDEADBEEF;
    Float32 single = 0.25f;
    UInt64 wide = 0x0123456789ABCDEFull;
    int object = 0;
    void* pointer = &object;
    struct SCase
    {
        OSType key, type;
        UInt32 size;
        const void* bytes;
    } cases[] = {
        {'magn', kEventParameterTypeUInt32, 4, &magnitude},
        {'sing', kEventParameterTypeFloat32, 4, &single},
        {'ucom', kEventParameterTypeUInt64, 8, &wide},
        {'ObjP', kEventParameterTypeObject, 8, &pointer},
    };
    CEvent event('Test');
    for (const SCase& c : cases)
        event.setParameter(c.key, c.type, c.size, c.bytes);

    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << std::hex << c.type);
        EXPECT_TRUE(event.hasParameter(c.key));
        EXPECT_EQ(event.getParameterSize(c.key), c.size);
        UInt8 buffer[8] = {};
        EXPECT_EQ(event.getParameter(c.key, c.type, c.size, buffer), kNoError);
        EXPECT_EQ(std::memcmp(buffer, c.bytes, c.size), 0);
        // This overload returns the bytes inside a UInt64. Comparing from its address means a
        // 4-byte value has to sit in the first bytes in memory, which are the low-order half on a
        // little-endian machine.
        UInt64 value = event.getParameter(c.key, c.type, c.size);
        EXPECT_EQ(std::memcmp(&value, c.bytes, c.size), 0);
    }
    EXPECT_EQ(event.getObjectParameter('ObjP'), &object);

    // A wrong type, a wrong size or a missing key: one error report each, and the output stays as it was.
    struct SMismatch
    {
        OSType key, type;
        UInt32 size;
    } mismatches[] = {
        {'magn', kEventParameterTypeFloat32, 4},
        {'ucom', kEventParameterTypeUInt64, 4},
        {'none', kEventParameterTypeUInt32, 4},
    };
    // Each case breaks one condition: 'magn' has the right size but the wrong type, 'ucom' the
    // right type but 4 bytes instead of the stored 8, and 'none' was never set.
    for (const SMismatch& m : mismatches) {
        // The fill pattern shows up even a partial write or a clearing to zero.
        UInt64 output = 0x5555555555555555ull;
        CLogCapture captured;
        EXPECT_EQ(event.getParameter(m.key, m.type, m.size, &output), kEventGetParameterError);
        std::string log = captured.take();
        EXPECT_EQ(output, 0x5555555555555555ull);
        EXPECT_NE(log.find("\"Can't Get Event Parameter Error\" when getting event parameter"),
                  std::string::npos)
            << log;
        // The first and the last match being at the same place means that the text occurs once.
        EXPECT_EQ(log.find("getting event parameter"), log.rfind("getting event parameter")) << log;
    }
    CLogCapture captured;
    EXPECT_EQ(event.getObjectParameter('magn'), nullptr);
    EXPECT_EQ(event.getParameterSize('none'), 0u);
    EXPECT_FALSE(event.hasParameter('none'));
}

TEST(Event, StringParametersAreTheEventsOwnCopies)
{
    CEvent event('Test');
    {
        // The string dies with this block, so an event that kept only the caller's pointer would
        // be read through a dangling one below.
        CString status("Reading files");
        event.setStringParameter('StSt', status);
    }
    const CString* text = static_cast<const CString*>(event.getObjectParameter('StSt'));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getUTF8String(), "Reading files");

    // A copy owns a copy of its own, and outlives the original.
    CEvent* copy = new CEvent(event, 'Copy');
    {
        // Made from copy, not from event, so the check after the delete shows that a copy of a
        // copy holds its own string too.
        CEvent original(*copy);
        const CString* copiedText = static_cast<const CString*>(copy->getObjectParameter('StSt'));
        ASSERT_NE(copiedText, nullptr);
        EXPECT_NE(copiedText, text);
        EXPECT_EQ(copiedText->getUTF8String(), "Reading files");
        delete copy;
        const CString* lastText = static_cast<const CString*>(original.getObjectParameter('StSt'));
        EXPECT_EQ(lastText->getUTF8String(), "Reading files");
    }

    // Setting a key again keeps one parameter, with the newest type, size and bytes; the string it
    // replaces is freed.
    UInt32 count = 7;
    // Goes from an 8-byte pointer to a 4-byte integer under the same key, so a stale size or type
    // would show. The pointer in text must not be used from here on.
    event.setParameter('StSt', kEventParameterTypeUInt32, sizeof(count), &count);
    EXPECT_EQ(event.getParameterSize('StSt'), 4u);
    EXPECT_EQ(event.getParameter('StSt', kEventParameterTypeUInt32, 4), 7u);
    event.setStringParameter('StSt', CString("Done"));
    EXPECT_EQ(event.getParameterSize('StSt'), 8u);
    EXPECT_EQ(static_cast<const CString*>(event.getObjectParameter('StSt'))->getUTF8String(), "Done");
}

TEST(Event, CopiesTakeClassKindAndParameters)
{
    CEvent event('Thr1');
    EXPECT_EQ(event.getClass(), kEventClassCustom);
    // The class fills the high 32 bits and the kind the low 32.
    EXPECT_EQ(event.getClassAndKind(), 0x4375737454687231ull); // 'Cust' 'Thr1'
    // Unlike a string, an object parameter is carried over as the bare address: every copy below
    // must still point to this event, not to itself.
    event.setObjectParameter('CThr', &event);

    struct SCase
    {
        CEvent copy;
        OSType eventClass, kind;
    } cases[] = {
        {CEvent(event), 'Cust', 'Thr1'},
        {CEvent(event, 'Thr2'), 'Cust', 'Thr2'},
        {CEvent(event, 'Othr', 'Thr3'), 'Othr', 'Thr3'},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.copy.getClass(), c.eventClass);
        EXPECT_EQ(c.copy.getKind(), c.kind);
        EXPECT_EQ(c.copy.getObjectParameter('CThr'), &event);
    }
}

TEST(Event, MinimumIntervalHoldsBackRepeatedDeliveries)
{
    struct SCase
    {
        Float64 minimumInterval;
        bool force;
        // How many of the three tries should arrive. With 0.5 the first passes and the next two
        // fall within the interval, unless forced.
        size_t deliveries;
    } cases[] = {
        {0.5, false, 1},
        {0.5, true, 3},
        // Without a minimum interval every send gets through, however close together.
        {0.0, false, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.minimumInterval << " force " << c.force);
        CRecordingHandler sent, posted;
        CEvent event('Prog');
        event.setMinimumInterval(c.minimumInterval);
        // The throttle belongs to the event object, so sending and posting need one each;
        // otherwise the sends would use up the interval of the posts.
        CEvent postedEvent('Prog');
        postedEvent.setMinimumInterval(c.minimumInterval);
        for (int i = 0; i < 3; i++) {
            CEventHandler::sendEvent(event, &sent, c.force);
            CEventHandler::postEvent(postedEvent, &posted, c.force);
        }
        EXPECT_EQ(sent.mReceived.size(), c.deliveries);
        EXPECT_TRUE(runUntil([&] { return posted.mReceived.size() == c.deliveries; }));
        // runUntil stops as soon as the count is reached, so the loop runs on a little to let a
        // surplus delivery show itself.
        runFor(0.05);
        EXPECT_EQ(posted.mReceived.size(), c.deliveries);

        // A copy starts with a fresh throttle.
        CEvent copy(event);
        // Not forced, so with the 0.5 interval this would be held back if the copy had taken over
        // the time of the last delivery.
        CEventHandler::sendEvent(copy, &sent);
        EXPECT_EQ(sent.mReceived.size(), c.deliveries + 1);
    }
}

TEST(Event, SendReturnsTheHandlersAnswer)
{
    CRecordingHandler handler;
    handler.mResult = kEventNotHandledResult;
    EXPECT_EQ(CEventHandler::sendEvent(CEvent('Test'), &handler), kEventNotHandledResult);
    handler.mResult = 0;
    EXPECT_EQ(CEventHandler::sendEvent(CEvent('Test'), &handler), 0u);
    ASSERT_EQ(handler.mReceived.size(), 2u);
    EXPECT_TRUE(handler.mReceived[0].mOnMainThread);
}

TEST(EventPosting, EventsPostedFromAWorkerArriveOnTheMainThreadInOrder)
{
    CRecordingHandler handler;
    std::thread worker([&] {
        for (OSType kind : {'Evt1', 'Evt2', 'Evt3'}) {
            // Destroyed at the end of each pass, long before delivery, so posting has to keep a
            // copy of its own.
            CEvent event(kind);
            CEventHandler::postEvent(event, &handler);
        }
    });
    // Joining first ensures that all three posts are made before the handler is looked at.
    worker.join();
    EXPECT_TRUE(handler.mReceived.empty()); // nothing before the main loop runs

    ASSERT_TRUE(runUntil([&] { return handler.mReceived.size() == 3; }));
    EXPECT_EQ(handler.mReceived[0].mKind, 'Evt1');
    EXPECT_EQ(handler.mReceived[1].mKind, 'Evt2');
    EXPECT_EQ(handler.mReceived[2].mKind, 'Evt3');
    for (const SReceived& received : handler.mReceived)
        EXPECT_TRUE(received.mOnMainThread);
}

TEST(EventPosting, AHandlerGoneBeforeDeliveryIsNeverCalled)
{
    // The copy with its string is freed all the same (the leak check at exit would see it otherwise).
    CRecordingHandler* gone = new CRecordingHandler;
    CEvent event('Gone');
    event.setStringParameter('StSt', CString("never read"));
    CEventHandler::postEvent(event, gone);
    bool called = false;
    gone->mAction = [&](const CEvent&) { called = true; };
    delete gone;

    // A new handler made at the same address is not the one the event was posted to.
    alignas(CRecordingHandler) unsigned char storage[sizeof(CRecordingHandler)];
    // Placement in one buffer guarantees the same address for both handlers, which the heap would
    // not.
    CRecordingHandler* first = new (storage) CRecordingHandler;
    CEventHandler::postEvent(event, first);
    first->~CRecordingHandler();
    CRecordingHandler* second = new (storage) CRecordingHandler;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));

    CRecordingHandler witness;
    // Posted last: events arrive in order, so once the witness has its event, the earlier ones
    // have been dealt with and the checks for no call mean something.
    CEventHandler::postEvent(CEvent('Last'), &witness);
    ASSERT_TRUE(runUntil([&] { return !witness.mReceived.empty(); }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(second->mReceived.empty());
    // The buffer is not heap memory, so the destructor is called directly instead of using delete.
    second->~CRecordingHandler();
}

TEST(EventPosting, OtherDispatchModesQueueUntilDispatched)
{
    CEvent::setDispatchMode(2);
    std::vector<int> order;
    CRecordingHandler first, second;
    first.mAction = [&](const CEvent&) { order.push_back(1); };
    second.mAction = [&](const CEvent&) { order.push_back(2); };
    CRecordingHandler* gone = new CRecordingHandler;
    CEventHandler::postEvent(CEvent('Evt1'), &first);
    CEventHandler::postEvent(CEvent('Evt2'), gone);
    CEventHandler::postEvent(CEvent('Evt3'), &second);
    delete gone;
    // Events already queued stay in the queue after the mode changes, which the empty order after
    // running the loop confirms.
    CEvent::setDispatchMode(1);

    runFor(0.05);
    EXPECT_TRUE(order.empty());
    CEvent::dispatchQueuedEvents();
    // The event for the deleted handler is skipped without stopping the one behind it.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The first dispatch emptied the queue, so a second one delivers nothing again.
    CEvent::dispatchQueuedEvents();
    EXPECT_EQ(order.size(), 2u);
}

TEST(EventHandlers, AListDeliversToEveryHandlerInOrder)
{
    std::vector<int> order;
    CRecordingHandler handlers[3];
    CEventHandlers list;
    for (int i = 0; i < 3; i++) {
        handlers[i].mAction = [&order, i](const CEvent&) { order.push_back(i); };
        list.add(&handlers[i]);
    }

    // The minimum interval holds back the whole delivery, not every handler after the first.
    CEvent event('Prog');
    event.setMinimumInterval(0.5);
    // If the interval were tested for each handler, the first delivery would start it and the
    // order would be just 0.
    list.sendEvent(event);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    list.sendEvent(event);
    EXPECT_EQ(order.size(), 3u);

    CEvent posted('Post');
    posted.setMinimumInterval(0.5);
    list.postEvent(posted);
    list.postEvent(posted);
    // Three entries from the sends plus three from the first post make 6; the second post is held
    // back.
    ASSERT_TRUE(runUntil([&] { return order.size() == 6; }));
    runFor(0.05);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

// Notes the kind of each event it is handed and answers kEventNotHandledResult, which the test
// expects back through the bridge; with the target gone, the bridge is expected to answer 0.
class CBridgeTarget : public CEventHandlerBridgeTarget
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        return kEventNotHandledResult;
    }
    std::vector<OSType> mKinds;
};

TEST(EventHandlerBridge, ForwardsToItsTargetWhileTheTargetExists)
{
    CBridgeTarget* target = new CBridgeTarget;
    CEventHandlerBridge bridge(target);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent('Evt1'), &bridge), kEventNotHandledResult);
    EXPECT_EQ(target->mKinds, (std::vector<OSType>{'Evt1'}));

    CEventHandler::postEvent(CEvent('Evt2'), &bridge);
    // Deleted between posting and delivery, so the bridge has to notice the loss when the event
    // arrives, not when it is posted.
    delete target;
    EXPECT_EQ(CEventHandler::sendEvent(CEvent('Evt3'), &bridge), 0u);
    runFor(0.05); // the posted event reaches the bridge, which has nobody to pass it to
}

} // namespace
