/*
 * Runs HTTP and FTP transfer jobs against servers started for the tests, and checks the bytes,
 * status codes, log text and events they leave behind. A job posts its events to a recorder, which
 * flattens each into a plain record; the test turns the main loop until the finished event has
 * arrived and only then reads the recorder, the job and the files. The recorder is declared before
 * its job, so that it outlives it. Jobs that need header fields or a time limit are built without
 * the start flag, set up, and started by hand.
 */
#include "../FileBytes.h"
#include "../LogCapture.h"
#include "../NetworkTestServers.h"
#include "FrameworkTestSupport.h"
#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CNetworkThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using frameworktest::runUntil;
using namespace std::chrono_literals;

namespace {

// What a network job reported.
struct SStreamEvent
{
    OSType mKind;
    std::string mStatus;
    UInt32 mShowProgress;
    Float32 mProgress;
    void* mJob;
};

// Keeps the events in the order of their delivery, since expectFramed judges a job by its first
// and last event. It fills up only while the main loop is being run.
class CStreamEventRecorder : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        // The values 0xFFFFFFFF and -1 stand for a parameter the event did not carry. A real
        // show-progress value is 0 or 1 in these tests, so an event without one neither counts as
        // progress nor passes for the opening event, which must carry 0.
        SStreamEvent received = {event.getKind(), "", 0xFFFFFFFF, -1,
                                 event.getObjectParameter(kThreadParameter)};
        // The text is copied into the record, which therefore does not depend on the event's
        // string object once the handler has returned. The cast relies on the sender having put a
        // CString under this parameter.
        if (event.hasParameter(kThreadStatusParameter))
            received.mStatus = static_cast<const CString*>(event.getObjectParameter(kThreadStatusParameter))
                                   ->getUTF8String();
        if (event.hasParameter(kStreamShowProgressParameter))
            (void)event.getParameter(kStreamShowProgressParameter, kEventParameterTypeUInt32, 4,
                                     &received.mShowProgress);
        if (event.hasParameter(kThreadProgressParameter))
            (void)event.getParameter(kThreadProgressParameter, kEventParameterTypeFloat32, 4,
                                     &received.mProgress);
        mEvents.push_back(received);
        return 0;
    }

    bool has(OSType kind) const
    {
        for (const SStreamEvent& event : mEvents)
            if (event.mKind == kind)
                return true;
        return false;
    }
    // Only the finished event ends the wait; a failed event does not, because the job still posts
    // its end after it. The result is false if the time runs out, which is also what a stopped job
    // would give, as it posts no finished event.
    bool waitForEnd(double seconds = testwait::kDefaultTimeoutSeconds)
    {
        return runUntil([this] { return has(kThreadFinishedEventKind); }, seconds);
    }
    // The progress events ('Str1' with 'ShwP' 1).
    std::vector<SStreamEvent> progress() const
    {
        std::vector<SStreamEvent> found;
        for (const SStreamEvent& event : mEvents)
            if ((event.mKind == kStreamProgressEventKind) && (event.mShowProgress == 1))
                found.push_back(event);
        return found;
    }
    // Connecting first, the job's end last, every one from the job.
    void expectFramed(const void* job) const
    {
        // Guards front() and back() below, and asks for two separate events, the opening one and
        // the end. A fatal assertion leaves only this function, so the calling test goes on with
        // its own checks.
        ASSERT_GE(mEvents.size(), 2u);
        EXPECT_EQ(mEvents.front().mKind, kStreamProgressEventKind);
        EXPECT_EQ(mEvents.front().mStatus, "Connecting...");
        EXPECT_EQ(mEvents.front().mShowProgress, 0u);
        EXPECT_EQ(mEvents.back().mKind, kThreadFinishedEventKind);
        for (const SStreamEvent& event : mEvents)
            EXPECT_EQ(event.mJob, job);
    }

    std::vector<SStreamEvent> mEvents;
};

// Takes each byte from its index alone, so the expected content of any length can be built here
// without asking the server: for "/bytes/50000" it is sPattern(50000).
std::string sPattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++)
        bytes[i] = char(networktest::patternByte(i));
    return bytes;
}

std::string sReceivedText(const CData& data)
{
    // The length is passed explicitly, so a zero byte within the data does not cut the text short.
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

std::string sFileText(const std::string& path)
{
    return testfiles::sFileBytes(path);
}

CFileX sFile(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, 0));
}

// With these flags the transfer begins inside the job's constructor, so the buffer, file and
// recorder must be ready before it, and anything set on the job afterwards could come too late.
constexpr UInt32 kStartAndPost = CThreadX::kFlagsStartNow | CThreadX::kFlagsPostEvents;

// Each test gets a fresh folder and a server of its own, so no file or connection carries over
// from one test to the next.
class HTTPRequestThread : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/brindlewood-http-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        mServer = networktest::startHTTPServer(10);
        ASSERT_TRUE(mServer->isRunning()) << "the local HTTP server did not start";
    }
    // Runs before the fixture's members are destroyed, so the folder goes while the server object
    // still exists.
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    CString url(const std::string& path) const { return CString(mServer->getURL("http", path)); }

    std::string mFolder;
    std::unique_ptr<networktest::CTestServer> mServer;
};

TEST_F(HTTPRequestThread, GetsIntoABuffer)
{
    CStreamEventRecorder recorder;
    // The old content shows that a download replaces the buffer instead of adding to it: the
    // result must be exactly the 50000 bytes, not 50003.
    CData buffer("old", 3);
    CHTTPRequestThread job(url("/bytes/50000"), CHTTPRequestThread::kMethodGet, buffer, kStartAndPost,
                           &recorder);
    ASSERT_TRUE(recorder.waitForEnd());

    EXPECT_EQ(sReceivedText(buffer), sPattern(50000));
    EXPECT_EQ(job.getStatusCode(), 200);
    EXPECT_EQ(job.getStatusLine().getUTF8String(), "HTTP/1.1 200 OK");
    recorder.expectFramed(&job);
    EXPECT_FALSE(recorder.has(kStreamFailedEventKind));
    std::vector<SStreamEvent> progress = recorder.progress();
    ASSERT_FALSE(progress.empty());
    // No status text was given to the constructor, so this is the job's default; the file test
    // below passes its own and expects that instead.
    EXPECT_EQ(progress.back().mStatus, "Downloading...");
    EXPECT_FLOAT_EQ(progress.back().mProgress, 1.0f);
}

TEST_F(HTTPRequestThread, GetsIntoAFileOnlyASuccessfulNonEmptyBody)
{
    struct SCase
    {
        const char* path;
        bool fileKept;
        size_t size;
        bool failed;
        SInt32 statusCode;
    } cases[] = {
        {"/bytes/40000", true, 40000, false, 200},
        {"/empty", false, 0, false, 200},
        // An error page is neither kept nor reported as the download.
        {"/missing", false, 0, true, 404},
    };
    // Each round starts with a file already at the target path. A missing file at the end
    // therefore means that the job removed the earlier one, not merely that it wrote nothing.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = mFolder + "/download.bin";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the job opens the same path.
        std::ofstream(path) << "an earlier download";
        CStreamEventRecorder recorder;
        // Capturing begins before the job is built, because the constructor already starts the
        // request.
        CLogCapture output;
        CHTTPRequestThread job(url(c.path), CHTTPRequestThread::kMethodGet, sFile(path), kStartAndPost,
                               &recorder, CString("Fetching"));
        ASSERT_TRUE(recorder.waitForEnd());
        std::string log = output.take();

        EXPECT_EQ(job.getStatusCode(), c.statusCode);
        EXPECT_EQ(std::filesystem::exists(path), c.fileKept);
        if (c.fileKept) {
            EXPECT_EQ(sFileText(path), sPattern(c.size));
        }
        EXPECT_EQ(recorder.has(kStreamFailedEventKind), c.failed);
        recorder.expectFramed(&job);
        // Holds for whatever progress events there are; a case without any passes too.
        for (const SStreamEvent& event : recorder.progress())
            EXPECT_EQ(event.mStatus, "Fetching");
        if (c.failed) {
            EXPECT_NE(log.find("\"HTTP/1.1 404 Not Found\" when HTTP request"), std::string::npos) << log;
        } else {
            // An empty body leaves no file, yet counts as a success: no failed event and no error
            // in the log.
            EXPECT_EQ(log.find("*** ERROR ***"), std::string::npos) << log;
        }
    }
}

TEST_F(HTTPRequestThread, PostsAndPutsABodyWithHeaderFields)
{
    const std::string body = sPattern(30000);
    std::string bodyPath = mFolder + "/body.bin";
    std::ofstream(bodyPath, std::ios::binary) << body;

    struct SCase
    {
        UInt32 method;
        const char* methodName;
        bool fromFile;
    } cases[] = {
        {CHTTPRequestThread::kMethodPost, "POST", false},
        {CHTTPRequestThread::kMethodPut, "PUT", false},
        {CHTTPRequestThread::kMethodPut, "PUT", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.methodName) + (c.fromFile ? " from a file" : " from a buffer"));
        CStreamEventRecorder recorder;
        CData buffer(body.data(), UInt32(body.size()));
        // Neither constructor gets the start flag, so the header fields below are in place before
        // the request goes out.
        std::unique_ptr<CHTTPRequestThread> job =
            c.fromFile ? std::make_unique<CHTTPRequestThread>(url("/echo"), c.method, sFile(bodyPath),
                                                              CThreadX::kFlagsPostEvents, &recorder)
                       : std::make_unique<CHTTPRequestThread>(url("/echo"), c.method, buffer,
                                                              CThreadX::kFlagsPostEvents, &recorder);
        CDictionaryX fields;
        fields.setString(CString("X-Test"), CString("from a dictionary"));
        fields.setString(CString("Content-Type"), CString("application/octet-stream"));
        job->setHeaderFieldValues(fields);
        // Set after the dictionary, so it must replace "from a dictionary" under the same name,
        // while the Content-Type from the dictionary stays.
        job->setHeaderFieldValue(CString("X-Test"), CString("abc"));
        ASSERT_EQ(job->start(), kNoError);
        ASSERT_TRUE(recorder.waitForEnd());

        EXPECT_EQ(job->getStatusCode(), 200);
        // The echo gives the method, the two header values and then the body, each of the first
        // three on its own line. For PUT that is 4 + 4 + 25 bytes before the 30000 of the body,
        // 30033 in all.
        EXPECT_EQ(sReceivedText(job->getData()),
                  std::string(c.methodName) + "\nabc\napplication/octet-stream\n" + body);
        // The reply is read from the job; the caller's buffer served as the body and must come out
        // unchanged. For a GET, by contrast, the caller's buffer is what receives the data.
        EXPECT_EQ(sReceivedText(buffer), body);
        EXPECT_FALSE(recorder.has(kStreamFailedEventKind));
        recorder.expectFramed(job.get());
    }
}

TEST_F(HTTPRequestThread, ATextWithoutSchemeIsRequestedOverTLS)
{
    CStreamEventRecorder recorder;
    CData buffer;
    CLogCapture output;
    // The local server speaks plain HTTP only, so the secure request fails.
    CHTTPRequestThread job(CString("127.0.0.1:" + std::to_string(mServer->getPort()) + "/bytes/10"),
                           CHTTPRequestThread::kMethodGet, buffer, kStartAndPost, &recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    std::string log = output.take();
    EXPECT_TRUE(recorder.has(kStreamFailedEventKind));
    // No HTTP reply was ever read, so the status code stays 0, unlike the 404 case, where the
    // server's own code is kept.
    EXPECT_EQ(job.getStatusCode(), 0);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_NE(log.find("CNetworkThreads.cpp - error \"Domain: 'CoFo'"), std::string::npos) << log;
    EXPECT_NE(log.find("when HTTP request, in finishFailed()"), std::string::npos) << log;
}

// Covers a server that sends nothing and one that stops after part of the body. By default the ten
// bytes that did arrive stay in the buffer; the truncating option empties it, and the quiet option
// keeps the failure out of the log but still posts the failed event.
TEST_F(HTTPRequestThread, ATimeOutIsStatus408)
{
    struct SCase
    {
        const char* path;
        UInt32 options;
        const char* bufferAfter;
        bool logged;
    } cases[] = {
        {"/silent", 0, "", true},
        {"/stall", 0, "ssssssssss", true},
        {"/stall", CHTTPRequestThread::kOptionTruncateOnFailure | CHTTPRequestThread::kOptionQuiet, "",
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with options " + std::to_string(c.options));
        CStreamEventRecorder recorder;
        CData buffer;
        CLogCapture output;
        CHTTPRequestThread job(url(c.path), CHTTPRequestThread::kMethodGet, buffer,
                               CThreadX::kFlagsPostEvents | c.options, &recorder);
        // Must come before start(), as the interval applies to the request about to be made.
        job.setTimeoutInterval(1);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(job.start(), kNoError);
        ASSERT_TRUE(recorder.waitForEnd());
        // Ended by its own interval, which it waited whole: the server stays silent for longer than the wait
        // above, and a slow machine only lengthens the wait.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
        std::string log = output.take();

        // The silent server sends no status at all, so this code is the job's own way to report a
        // time-out.
        EXPECT_EQ(job.getStatusCode(), 408);
        EXPECT_TRUE(recorder.has(kStreamFailedEventKind));
        // At most ten bytes are compared. An expected empty text still matches only an empty
        // buffer, since the first ten bytes of anything else are not empty.
        EXPECT_EQ(sReceivedText(buffer).substr(0, 10), c.bufferAfter);
        EXPECT_EQ(log.find("when HTTP request") != std::string::npos, c.logged) << log;
    }
}

TEST_F(HTTPRequestThread, StopsPromptlyWhenTheJobIsStopped)
{
    std::string path = mFolder + "/trickle.bin";
    CStreamEventRecorder recorder;
    CHTTPRequestThread job(url("/trickle"), CHTTPRequestThread::kMethodGet, sFile(path), kStartAndPost,
                           &recorder);
    // Waits for a progress event so that the stop hits a transfer in full flow, not one that has
    // yet to connect.
    ASSERT_TRUE(runUntil([&] { return !recorder.progress().empty(); }));

    // The trickle would take most of a day to finish, and the server trickles for twice this bound: a stop
    // that waited for the transfer would miss it, and only a hang, not a busy machine, stretches a prompt
    // one to it.
    auto start = std::chrono::steady_clock::now();
    job.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::duration<double>(testwait::kDefaultTimeoutSeconds));
    EXPECT_FALSE(job.isRunning());
    // Turns the loop for a while so that an event posted late, or still queued at the stop, would
    // reach the recorder before the checks. Waiting for the end is no use here, as none is
    // reported.
    frameworktest::runFor(0.2);
    // A stopped job ends quietly.
    EXPECT_FALSE(recorder.has(kStreamFailedEventKind));
    EXPECT_FALSE(recorder.has(kThreadFinishedEventKind));
}

// Adds nothing to the shared fixture, which supplies the server and the folder; the subclass gives
// the tests a suite name of their own.
class FTPUploadStreamThread : public networktest::CFTPServerFixture
{
};

TEST_F(FTPUploadStreamThread, EndsWhenTheLastByteIsSent)
{
    const std::string bytes = sPattern(200000);
    std::string sourcePath = mFolder + "/source.bin";
    std::ofstream(sourcePath, std::ios::binary) << bytes;
    CDictionaryX dictionary;
    dictionary.setString(CString("key"), CString("value"));
    // The dictionary is expected to arrive as its property list, byte for byte, so the same
    // serialisation is made here for comparison.
    const std::string dictionaryBytes = sReceivedText(dictionary.getPropertyListData(0));

    enum EPayload { kData, kDictionary, kFile };
    struct SCase
    {
        EPayload payload;
        const char* name;
        // A reference, so the 200000 bytes are not copied for each case; both strings live until
        // the test ends.
        const std::string& expected;
    } cases[] = {
        {kData, "data", bytes},
        {kDictionary, "dictionary", dictionaryBytes},
        {kFile, "file", bytes},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamEventRecorder recorder;
        CString urlText(mServer->getURL("ftp", std::string("/") + c.name + ".up"));
        std::unique_ptr<CFTPUploadStreamThread> job;
        switch (c.payload) {
        case kData:
            // The CData is a temporary that is gone after this statement, while the upload begun
            // by the constructor may still be running, so the job cannot rely on a mere reference
            // to it.
            job = std::make_unique<CFTPUploadStreamThread>(urlText, CString(), CString(),
                                                           CData(bytes.data(), UInt32(bytes.size())),
                                                           kStartAndPost, &recorder);
            break;
        case kDictionary:
            job = std::make_unique<CFTPUploadStreamThread>(urlText, CString(), CString(), dictionary,
                                                           kStartAndPost, &recorder);
            break;
        case kFile:
            job = std::make_unique<CFTPUploadStreamThread>(urlText, CString(), CString(), sFile(sourcePath),
                                                           kStartAndPost, &recorder);
            break;
        }
        ASSERT_TRUE(recorder.waitForEnd());
        // The server stores uploads in the fixture's folder. The file is read straight after the
        // finished event, with no further wait, so a job that reported its end before the last
        // bytes were stored would fail here.
        EXPECT_EQ(sFileText(mFolder + "/" + c.name + ".up"), c.expected);
        EXPECT_FALSE(recorder.has(kStreamFailedEventKind));
        recorder.expectFramed(job.get());
        std::vector<SStreamEvent> progress = recorder.progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().mStatus, "Uploading...");
        EXPECT_FLOAT_EQ(progress.back().mProgress, 1.0f);
    }
}

TEST_F(FTPUploadStreamThread, SendsNoCredentialsWithoutTLS)
{
    CStreamEventRecorder recorder;
    CLogCapture output;
    CFTPUploadStreamThread job(CString(mServer->getURL("ftp", "/secret.up")), CString("user"),
                               CString("secret"), CData("payload", 7), kStartAndPost, &recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    std::string log = output.take();
    EXPECT_TRUE(recorder.has(kStreamFailedEventKind));
    EXPECT_NE(log.find("when uploading FTP"), std::string::npos) << log;
    // The failed event alone would not show that the password stayed here, since a login refused
    // by the server fails too. So there must be no sign of a password received, and no uploaded
    // file either.
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/password-received"));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/secret.up"));
}

} // namespace
