// The batch a launch hands to the running instance: its message, the command line that makes it, and the
// socket that carries it between two processes of the same user.
#include "platform/SingleInstance.h"

#include "../TemporaryFolder.h"
#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

using namespace platform;

namespace {

// Builds one field by hand: a four-byte tag, the length as four bytes with the highest first, then
// the bytes. Exactly four characters are read from the tag, so it must have at least that many.
// sField("kind", sUInt(1, 4)) gives "kind", 00 00 00 04, 00 00 00 01: twelve bytes.
std::string sField(const char* tag, const std::string& bytes)
{
    std::string out(tag, 4);
    uint32_t size = uint32_t(bytes.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((size >> shift) & 0xFF));
    return out + bytes;
}

// Writes the lowest `size` bytes of the value, most significant first, and drops what lies above
// them: sUInt(1, 4) is 00 00 00 01. A size of 8 starts at a shift of 56, the largest a 64-bit
// value allows.
std::string sUInt(uint64_t value, int size)
{
    std::string out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
    return out;
}

// Puts the magic and version 1 before the fields. The message has no total length of its own; the
// socket tests add that in front of it.
std::string sMessage(const std::string& fields)
{
    return std::string("BRIR") + sUInt(1, 4) + fields;
}

// The size is passed beside the pointer, so a NUL inside the message does not end it early.
std::optional<SInstanceRequest> sDecode(const std::string& bytes, std::string* reason = nullptr)
{
    return decodeInstanceRequest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason);
}

// An absent parameter and an empty one are different requests, hence the optionals. The modifiers
// and the action keep their defaults, so a comparison also shows when either was set by mistake.
SInstanceRequest sCommand(const std::string& command, std::optional<std::string> text,
                          std::optional<std::string> data, std::vector<std::string> urls)
{
    SInstanceRequest request;
    request.mKind = EInstanceRequestKind::kCommand;
    request.mCommand = command;
    request.mParameterText = std::move(text);
    request.mParameterData = std::move(data);
    request.mURLs = std::move(urls);
    return request;
}

} // namespace

TEST(InstanceRequest, EveryKindReadsBackAsWritten)
{
    // The empty URL in the middle has to come back as an entry of its own, or the URLs after it
    // would move up.
    SInstanceRequest opened;
    opened.mKind = EInstanceRequestKind::kOpenedFiles;
    opened.mModifierFlags = kOptionKeyModifierFlag | kCommandKeyModifierFlag;
    opened.mURLs = {"file:///tmp/a%20b.wav", "", "file:///tmp/folder/"};
    SInstanceRequest action;
    action.mKind = EInstanceRequestKind::kDesktopAction;
    action.mFilesAction = 7;
    action.mURLs = {"file:///tmp/x.aif"};
    SInstanceRequest plain;
    // Data with NUL and bytes that are no text travels untouched.
    std::string data("\x00\x01\xff<plist/>", 11);
    for (const SInstanceRequest& request :
         {opened, action, plain,
          sCommand("Rapid Convert Use Settings", std::nullopt, data, {"file:///m.flac"}),
          sCommand("Rapid Convert Use Preset", std::string("Präset"), std::nullopt, {})}) {
        // An empty string is how encoding reports failure, so it is ruled out before decoding.
        std::string message = encodeInstanceRequest(request);
        ASSERT_FALSE(message.empty());
        std::optional<SInstanceRequest> read = sDecode(message);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, request);
    }
}

// The refused messages are put together by hand because the encoder would not write them. A
// refusal must leave both no request and a reason.
TEST(InstanceRequest, DamagedOrForeignMessagesAreRefused)
{
    // These are only the leading kind field, 1 for opened files and 3 for a command; the cases
    // append to them. The kind decides which fields may follow, so it must come first and once.
    std::string opened = sField("kind", sUInt(1, 4));
    std::string command = sField("kind", sUInt(3, 4));
    struct SCase
    {
        const char* mWhat;
        std::string mBytes;
    };
    // The length 0xFFFFFFF0 is there for bounds checks that add in 32 bits. The field's bytes
    // start at offset 8 + 12 + 8 = 28, and 28 + 0xFFFFFFF0 wraps to 12, which would seem to lie
    // inside the 31-byte message. Action 5 is refused here although 7 reads back in the round
    // trip, so the valid actions are not one unbroken range. The oversized cases go a single byte
    // over their limit and carry a true length.
    const SCase cases[] = {
        {"empty", ""},
        {"another magic", "XXXX" + sUInt(1, 4) + opened},
        {"another version", std::string("BRIR") + sUInt(2, 4) + opened},
        {"no kind", sMessage("")},
        {"unknown kind", sMessage(sField("kind", sUInt(9, 4)))},
        {"kind of the wrong size", sMessage(sField("kind", sUInt(1, 8)))},
        {"a field before the kind", sMessage(sField("furl", "file:///a") + opened)},
        {"the kind twice", sMessage(opened + command)},
        {"a field length beyond the end", sMessage(opened + "furl" + sUInt(0xFFFFFFF0u, 4) + "abc")},
        {"a cut field header", sMessage(opened + "fu")},
        {"an unknown field", sMessage(opened + sField("zzzz", ""))},
        {"a command field in opened files", sMessage(opened + sField("keyw", "Import"))},
        {"modifiers in a command",
         sMessage(command + sField("keyw", "Import") + sField("mods", sUInt(0, 8)))},
        {"a command without its text", sMessage(command)},
        {"a command text with NUL", sMessage(command + sField("keyw", std::string("Imp\0ort", 7)))},
        {"a command text that is not UTF-8", sMessage(command + sField("keyw", "Imp\xc0\xafort"))},
        {"an overlong UTF-8 form", sMessage(opened + sField("furl", "file:///\xe0\x80\xaf"))},
        {"a UTF-16 surrogate in UTF-8", sMessage(opened + sField("furl", "file:///\xed\xa0\x80"))},
        {"the parameter data twice",
         sMessage(command + sField("keyw", "X") + sField("appd", "") + sField("appd", ""))},
        {"a desktop action without its action", sMessage(sField("kind", sUInt(2, 4)))},
        {"a desktop action no entry has",
         sMessage(sField("kind", sUInt(2, 4)) + sField("actn", sUInt(5, 8)))},
        {"a URL beyond the text limit",
         sMessage(opened + sField("furl", std::string(kMaxInstanceRequestTextSize + 1, 'a')))},
        {"parameter data beyond its limit",
         sMessage(command + sField("keyw", "X") +
                  sField("appd", std::string(kMaxInstanceParameterDataSize + 1, 0)))},
    };
    for (const SCase& test : cases) {
        // A fresh string for each case, so that a reason left by the one before cannot pass for
        // this one's.
        std::string reason;
        EXPECT_FALSE(sDecode(test.mBytes, &reason).has_value()) << test.mWhat;
        EXPECT_FALSE(reason.empty()) << test.mWhat;
    }
}

// The writer keeps the same limits as the reader, so a launch learns of an unsendable request
// before it reaches the socket. One URL too many, one data byte too many and a command that is not
// UTF-8 each give an empty message.
TEST(InstanceRequest, RequestsBeyondTheLimitsAreNotWritten)
{
    SInstanceRequest tooMany;
    tooMany.mKind = EInstanceRequestKind::kOpenedFiles;
    tooMany.mURLs.assign(kMaxInstanceRequestURLs + 1, "file:///a");
    EXPECT_TRUE(encodeInstanceRequest(tooMany).empty());
    EXPECT_TRUE(encodeInstanceRequest(
                    sCommand("X", std::nullopt, std::string(kMaxInstanceParameterDataSize + 1, 'x'), {}))
                    .empty());
    EXPECT_TRUE(encodeInstanceRequest(sCommand("Imp\xff", std::nullopt, std::nullopt, {})).empty());
}

class InstanceCommandLine : public CTestFolderFixture
{
};

// The expected URLs are joined from mFolder as it stands, which holds only while the temporary
// folder's path has no character that a URL must escape. The space in "a b.wav" is the one that
// becomes %20.
TEST_F(InstanceCommandLine, ArgumentsMakeTheirRequest)
{
    makeFile("a b.wav", "x");
    makeFolder("music");
    std::string folderURL = "file://" + mFolder + "/music/";
    std::string fileURL = "file://" + mFolder + "/a%20b.wav";
    const uint64_t both = kOptionKeyModifierFlag | kCommandKeyModifierFlag;

    // mModifiers is what is held down at launch, mModifiersTaken what the request may keep of it.
    // Only opened files keep any: a plain launch and a desktop action with both keys held still
    // expect 0.
    struct SCase
    {
        std::vector<std::string> mArguments;
        uint64_t mModifiers;
        EInstanceRequestKind mKind;
        uint64_t mModifiersTaken;
        uint64_t mAction;
        std::vector<std::string> mURLs;
    };
    // After "--" an argument is a file even if it looks like an option, so "--action=1" ends up as
    // a URL and the action stays 3. That file is never created: a path need not exist to be taken.
    const SCase cases[] = {
        {{}, both, EInstanceRequestKind::kPlainLaunch, 0, 0, {}},
        // Relative to the working folder; folders end with "/"; only option and command count.
        {{"a b.wav", mFolder + "/music"},
         both | (uint64_t(1) << 17),
         EInstanceRequestKind::kOpenedFiles,
         both,
         0,
         {fileURL, folderURL}},
        {{"--action=4", "a b.wav"}, both, EInstanceRequestKind::kDesktopAction, 0, 4, {fileURL}},
        {{"--action", "3", "--", "--action=1"},
         0,
         EInstanceRequestKind::kDesktopAction,
         0,
         3,
         {"file://" + mFolder + "/--action=1"}},
        // A URL from a desktop launcher is taken as it is.
        {{"--action=1", fileURL}, 0, EInstanceRequestKind::kDesktopAction, 0, 1, {fileURL}},
    };
    for (const SCase& test : cases) {
        SCommandLineResult result = parseInstanceCommandLine(test.mArguments, mFolder, test.mModifiers);
        // Has to stop the test here, since the lines below dereference the request.
        ASSERT_TRUE(result.mRequest.has_value()) << result.mError;
        EXPECT_EQ(result.mRequest->mKind, test.mKind);
        EXPECT_EQ(result.mRequest->mModifierFlags, test.mModifiersTaken);
        EXPECT_EQ(result.mRequest->mFilesAction, test.mAction);
        EXPECT_EQ(result.mRequest->mURLs, test.mURLs);
    }
}

// A command's parameter comes either as text on the command line or as the contents of a file.
// Option values are accepted both after "=" and as the next argument, and the cases mix the two.
TEST_F(InstanceCommandLine, CommandsCarryTheirParameter)
{
    // The explicit length keeps the NUL and the byte after it: 21 characters of text and these two
    // make 23.
    std::string data("<?xml version=\"1.0\"?>\0\xff", 23);
    makeFile("settings.plist", data);
    SCommandLineResult withData = parseInstanceCommandLine(
        {"--command=Rapid Convert Use Settings", "--parameter-data", pathOf("settings.plist"), "x.wav"},
        mFolder, 0);
    ASSERT_TRUE(withData.mRequest.has_value()) << withData.mError;
    EXPECT_EQ(*withData.mRequest,
              sCommand("Rapid Convert Use Settings", std::nullopt, data, {"file://" + mFolder + "/x.wav"}));

    // The command line a droplet starts the application with says the same again.
    std::vector<std::string> again =
        instanceCommandLineForRequest(*withData.mRequest, pathOf("settings.plist"));
    // Parsed from another working folder on purpose: the two requests are equal only if the
    // rebuilt line names its files independently of where it is run. The parameter file is named
    // by its path and read a second time here.
    SCommandLineResult reread = parseInstanceCommandLine(again, "/elsewhere", 0);
    ASSERT_TRUE(reread.mRequest.has_value()) << reread.mError;
    EXPECT_EQ(*reread.mRequest, *withData.mRequest);

    SCommandLineResult withText =
        parseInstanceCommandLine({"--command", "Rapid Convert Use Preset", "--parameter=Loud"}, mFolder, 0);
    ASSERT_TRUE(withText.mRequest.has_value()) << withText.mError;
    EXPECT_EQ(*withText.mRequest,
              sCommand("Rapid Convert Use Preset", std::string("Loud"), std::nullopt, {}));
}

// Covers an action that is not offered, trailing characters after a number, an option without its
// value, an action together with a command, a parameter without a command, parameter files that
// are too big or missing, and an unknown option.
TEST_F(InstanceCommandLine, WrongCommandLinesAreRefused)
{
    makeFile("big", std::string(kMaxInstanceParameterDataSize + 1, 'x'));
    const std::vector<std::vector<std::string>> cases = {
        {"--action=2", "a.wav"},
        {"--action=7x"},
        {"--action"},
        {"--action=1", "--command=Import"},
        {"--parameter=x"},
        {"--command=X", "--parameter=a", "--parameter-data=" + pathOf("big")},
        {"--command=X", "--parameter-data=" + pathOf("big")},
        {"--command=X", "--parameter-data=" + pathOf("missing")},
        {"--verbose"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCommandLineResult result = parseInstanceCommandLine(arguments, mFolder, 0);
        EXPECT_FALSE(result.mRequest.has_value()) << arguments.front();
        EXPECT_FALSE(result.mError.empty()) << arguments.front();
    }
}

// A private runtime folder and an application loop for the server's notifiers.
class SingleInstanceSocket : public CTestFolderFixture
{
protected:
    // The base makes mFolder, so it runs first. The runtime variable must point there before a
    // test listens or hands over, or it would meet the user's real instance.
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // Copied at once, because setenv below may invalidate the pointer that getenv returned.
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        mPreviousRuntime = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        ::chmod(mFolder.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
        // QCoreApplication keeps a reference to the count and to the argument array for its whole
        // life, so they are static rather than locals of SetUp.
        static int sCount = 1;
        static char sName[] = "platform_tests";
        static char* sArguments[] = {sName, nullptr};
        mApplication = std::make_unique<QCoreApplication>(sCount, sArguments);
    }
    // The server goes before the application whose loop its notifiers use. The environment is
    // restored before the base cleans up the folder.
    void TearDown() override
    {
        mServer.reset();
        mApplication.reset();
        if (mPreviousRuntime)
            ::setenv("XDG_RUNTIME_DIR", mPreviousRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        CTestFolderFixture::TearDown();
    }

    // The handlers only record, so tests read mTaken and mRefusals afterwards. The new server is
    // made before the assignment drops an old one, so a test that listens again resets mServer
    // first.
    void listen()
    {
        std::string error;
        mServer = InstanceServer::listen(
            [this](const SInstanceRequest& request) { mTaken.push_back(request); },
            [this](const std::string& reason) { mRefusals.push_back(reason); }, &error);
        ASSERT_NE(mServer, nullptr) << error;
    }

    // Hands over from another thread while this one runs the loop.
    EHandOverResult handOver(const SInstanceRequest& request)
    {
        // The async policy is needed: a deferred task would never report ready and the wait below
        // would run out. The request is copied into the task, so the thread shares nothing with
        // the test.
        auto result = std::async(std::launch::async,
                                 [request]() { return handOverToRunningInstance(request, nullptr); });
        // Polls without blocking, since this thread must keep turning the loop for the server to
        // answer.
        EXPECT_TRUE(testwait::waitUntil(
            [&]() { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }

    // Sends raw bytes from another thread and stops writing; answers the server's answer byte, or -1 when
    // it closed without one.
    int sendRaw(const std::string& bytes)
    {
        // Read here so that the other thread never touches mServer.
        std::string path = mServer->socketPath();
        auto result = std::async(std::launch::async, [path, bytes]() {
            int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Zeroed, so that the path copied below, at most one byte short of the array, stays
            // terminated.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
            if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                ::close(descriptor);
                // Distinct from -1, so a failed connection is not mistaken for a server that
                // closed without answering.
                return -2;
            }
            ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // Said all it will say.
            ::shutdown(descriptor, SHUT_WR);
            uint8_t answer = 0;
            // Blocks until the server answers or closes. A close gives 0 and an error -1; both
            // come out as -1.
            int got = int(::recv(descriptor, &answer, 1, 0));
            ::close(descriptor);
            return got == 1 ? int(answer) : -1;
        });
        EXPECT_TRUE(testwait::waitUntil(
            [&]() { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }

    // Empty when the variable was not set, so that TearDown removes it instead of leaving an empty
    // value.
    std::optional<std::string> mPreviousRuntime;
    std::unique_ptr<QCoreApplication> mApplication;
    std::unique_ptr<InstanceServer> mServer;
    // Filled by the server's handlers. Being declared after mServer, both lists would be destroyed
    // before it, which is one more reason for TearDown to reset the server explicitly.
    std::vector<SInstanceRequest> mTaken;
    std::vector<std::string> mRefusals;
};

TEST_F(SingleInstanceSocket, TheRunningInstanceTakesWhatALaterLaunchHandsOver)
{
    SInstanceRequest request = sCommand("Import", std::nullopt,
                                        std::string("\0"
                                                    "data",
                                                    5),
                                        {"file:///a.wav"});
    // With no server listening yet, a launch must learn that it is the first, not that something
    // failed.
    EXPECT_EQ(handOverToRunningInstance(request, nullptr), EHandOverResult::kNoInstance);
    listen();
    // Closed to everyone else: the folder and the socket are the user's alone.
    struct stat status;
    ASSERT_EQ(::stat((mFolder + "/Halcyra").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(mServer->socketPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_EQ(handOver(request), EHandOverResult::kHandedOver);
    // Handed to the handler on a later turn.
    ASSERT_TRUE(testwait::waitUntil([&]() { return !mTaken.empty(); }));
    // The wait ends at the first request; this checks that it was not delivered twice.
    ASSERT_EQ(mTaken.size(), 1u);
    EXPECT_EQ(mTaken.front(), request);

    // Gone with the server.
    std::string socketPath = mServer->socketPath();
    mServer.reset();
    EXPECT_NE(::access(socketPath.c_str(), F_OK), 0);
    EXPECT_EQ(handOverToRunningInstance(request, nullptr), EHandOverResult::kNoInstance);
}

TEST_F(SingleInstanceSocket, BadMessagesAreAnsweredWithARefusalAndNothingIsTaken)
{
    listen();
    std::string good = encodeInstanceRequest(SInstanceRequest());
    // The announced size is given apart from the message, so that the two can disagree.
    auto framed = [](const std::string& message, uint32_t size) { return sUInt(size, 4) + message; };
    // The answer byte is 0 for a request that was taken and 1 for a refusal.
    EXPECT_EQ(sendRaw(framed(good, uint32_t(good.size()))), 0);
    // Announces one byte more than the limit and sends nothing after it.
    EXPECT_EQ(sendRaw(framed("", uint32_t(kMaxInstanceMessageSize + 1))), 1);
    EXPECT_EQ(sendRaw(framed("BRIRjunk", 8)), 1);
    // One byte follows the announced message. It is refused although the message itself is whole.
    EXPECT_EQ(sendRaw(framed(good + "x", uint32_t(good.size()))), 1);
    // A client that stops before its message is whole.
    EXPECT_EQ(sendRaw(framed(good.substr(0, 5), uint32_t(good.size()))), 1);
    // The four bad sends each report once. The good one came first, so the loop turns of the later
    // sends have delivered it by now.
    EXPECT_EQ(mRefusals.size(), 4u);
    EXPECT_EQ(mTaken.size(), 1u);
}

TEST_F(SingleInstanceSocket, AStaleSocketIsReplacedAndAForeignFileIsLeftAlone)
{
    listen();
    std::string socketPath = mServer->socketPath();
    // An instance that ended without tidying up leaves its socket: the next one replaces it.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Removes the server's socket file, without which the bind below would fail because the path
    // exists.
    mServer.reset();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // Binding creates the socket file and closing the descriptor does not remove it, which leaves
    // a path that nobody listens on.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    listen();
    EXPECT_EQ(handOver(SInstanceRequest()), EHandOverResult::kHandedOver);
    // The path must be free again, since a socket cannot be opened as a plain file.
    mServer.reset();

    // A plain file in its place is not ours to remove.
    {
        // The temporary stream is flushed and closed at the end of the statement, before the
        // server looks at the path.
        std::ofstream(socketPath) << "keep";
    }
    std::string error;
    EXPECT_EQ(InstanceServer::listen(nullptr, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // contentsOf takes a name inside mFolder, so the folder and the slash after it are cut off.
    EXPECT_EQ(contentsOf(socketPath.substr(mFolder.size() + 1)), "keep");
}

// A folder that others can enter is refused, not tightened. Both sides find the socket through the
// same folder, so listening fails and a launch sees no instance.
TEST_F(SingleInstanceSocket, ARuntimeFolderOpenToOthersIsNotUsed)
{
    makeFolder("Halcyra");
    ::chmod(pathOf("Halcyra").c_str(), 0755);
    std::string reason;
    EXPECT_TRUE(getInstanceSocketPath(&reason).empty());
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(InstanceServer::listen(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(handOverToRunningInstance(SInstanceRequest(), nullptr), EHandOverResult::kNoInstance);
}
