/*
 * Runs HTTP and FTP transfers against local test servers and checks how they end and what they
 * carry. A transfer is set up first, then run with a client that takes the response bytes,
 * supplies the upload and may stop or refuse. The outcome tells how the exchange ended, while an
 * HTTP status such as 404 is read separately from a completed one. The client's counters and body
 * show what passed through it.
 */
#include "../NetworkTestServers.h"
#include "platform/NetworkTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using platform::CNetworkTransfer;
using namespace std::chrono_literals;

namespace {

// Collects the response and can stop or refuse the transfer.
class CCollectingClient : public platform::CNetworkTransferClient
{
public:
    // Returning false refuses the transfer. The bytes are recorded even then, and those that
    // arrive after a stop was asked for are counted as a delivery too many.
    bool receiveBytes(const void* bytes, size_t count) override
    {
        mReceivedAfterStop += mAskedToStop ? 1 : 0;
        mBody.append(static_cast<const char*>(bytes), count);
        return !mRefuse;
    }
    // Hands out the upload piece by piece, with mUploaded as the position of the next one. For
    // 100000 bytes and a capacity of 16384 that makes six full pieces, one of 1696 bytes, then 0
    // once nothing is left.
    size_t provideBytes(void* buffer, size_t capacity) override
    {
        size_t count = std::min(capacity, mUpload.size() - mUploaded);
        std::memcpy(buffer, mUpload.data() + mUploaded, count);
        mUploaded += count;
        return count;
    }
    bool shouldStop() override
    {
        // The answer sticks: once a byte of the body has come with mStopAfterBytes set, later
        // calls keep asking for the stop.
        mAskedToStop = mAskedToStop || (mStopAfterBytes && !mBody.empty());
        return mAskedToStop;
    }
    void didMoveBytes() override { mMoves++; }

    std::string mBody;
    std::string mUpload;
    size_t mUploaded = 0;
    bool mRefuse = false;
    bool mStopAfterBytes = false;
    bool mAskedToStop = false;
    int mReceivedAfterStop = 0;
    int mMoves = 0;
};

class NetworkTransfer : public testing::Test
{
protected:
    void SetUp() override
    {
        // Started anew for each test. The fatal assertion keeps the test body from running without
        // a server.
        mServer = networktest::startHTTPServer(12);
        ASSERT_TRUE(mServer->isRunning()) << "the local HTTP server did not start";
    }
    std::string url(const std::string& path) const { return mServer->getURL("http", path); }

    std::unique_ptr<networktest::CTestServer> mServer;
};

TEST_F(NetworkTransfer, GetsTheBodyAndTheResponseHeader)
{
    CNetworkTransfer transfer(CNetworkTransfer::kHTTPGet, url("/bytes/40000"));
    CCollectingClient client;
    ASSERT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeCompleted) << transfer.getErrorDescription();
    EXPECT_EQ(transfer.getStatusCode(), 200);
    EXPECT_EQ(transfer.getStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(transfer.getHeaderField("content-length"), "40000");
    EXPECT_EQ(transfer.getHeaderField("X-Absent"), "");
    // The size is asserted first, because the loop covers just what was received and would let a
    // shortened body pass.
    ASSERT_EQ(client.mBody.size(), 40000u);
    for (size_t i = 0; i < client.mBody.size(); i++)
        ASSERT_EQ((unsigned char)client.mBody[i], networktest::patternByte(i)) << "at " << i;
    EXPECT_GE(client.mMoves, 1);

    // The layer itself reports any status as a completed exchange.
    CNetworkTransfer missing(CNetworkTransfer::kHTTPGet, url("/missing"));
    CCollectingClient missingClient;
    EXPECT_EQ(missing.run(missingClient), CNetworkTransfer::kOutcomeCompleted);
    EXPECT_EQ(missing.getStatusCode(), 404);
}

TEST_F(NetworkTransfer, SendsTheBodyAndHeaderFieldsOfPostAndPut)
{
    struct SCase
    {
        CNetworkTransfer::EKind kind;
        const char* method;
        const char* contentType;
    } cases[] = {
        {CNetworkTransfer::kHTTPPost, "POST", ""},
        {CNetworkTransfer::kHTTPPut, "PUT", "application/octet-stream"},
    };
    // The bytes run through all 256 values, since 7 and 256 share no factor, and the first is
    // zero. A body handled as a C string would therefore arrive empty.
    std::string payload(70000, '\0');
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = char(i * 7);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.method);
        CNetworkTransfer transfer(c.kind, url("/echo"));
        transfer.setHeaderField("X-Test", "first");
        // The same field in other letters. The echo has to show "second" alone, so a later value
        // replaces the earlier one whatever the case of the name.
        transfer.setHeaderField("x-test", "second");
        // An empty type means that the field is not set at all; the echo then has to show an empty
        // line in its place.
        if (*c.contentType != 0)
            transfer.setHeaderField("Content-Type", c.contentType);
        transfer.setRequestBody(payload.data(), payload.size());
        CCollectingClient client;
        ASSERT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeCompleted)
            << transfer.getErrorDescription();
        EXPECT_EQ(transfer.getStatusCode(), 200);
        // No form content type is made up for a body given without one.
        EXPECT_EQ(client.mBody, std::string(c.method) + "\nsecond\n" + c.contentType + "\n" + payload);
    }
}

TEST_F(NetworkTransfer, AnswersAServerThatAsksForCredentials)
{
    CNetworkTransfer without(CNetworkTransfer::kHTTPGet, url("/private"));
    CCollectingClient withoutClient;
    // A refusal by the server is still a completed exchange: the 401 is in the status, not in the
    // outcome.
    EXPECT_EQ(without.run(withoutClient), CNetworkTransfer::kOutcomeCompleted);
    EXPECT_EQ(without.getStatusCode(), 401);

    CNetworkTransfer with(CNetworkTransfer::kHTTPGet, url("/private"));
    with.setHTTPCredentials(CNetworkTransfer::kAuthenticationBasic, "user", "secret", false);
    CCollectingClient withClient;
    EXPECT_EQ(with.run(withClient), CNetworkTransfer::kOutcomeCompleted);
    EXPECT_EQ(with.getStatusCode(), 200);
    EXPECT_EQ(withClient.mBody, "welcome");
}

TEST_F(NetworkTransfer, EndsOnTimeOutStopAndRefusal)
{
    {
        SCOPED_TRACE("a server that never answers");
        CNetworkTransfer transfer(CNetworkTransfer::kHTTPGet, url("/silent"));
        transfer.setTimeoutInterval(1);
        CCollectingClient client;
        // The steady clock is not moved by changes of the system time, so the measured wait can be
        // compared with the interval.
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeFailed);
        // Ended by its own interval: the server stays silent for minutes and then closes, which would be a
        // failure of another kind. It waited the whole interval: a slow machine only lengthens the wait.
        EXPECT_TRUE(transfer.didTimeOut()) << transfer.getErrorDescription();
        EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    }
    {
        SCOPED_TRACE("a client that stops");
        CNetworkTransfer transfer(CNetworkTransfer::kHTTPGet, url("/trickle"));
        CCollectingClient client;
        // The stop is asked for after the first bytes rather than at the start, so that the
        // transfer is under way when it ends.
        client.mStopAfterBytes = true;
        EXPECT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeStopped);
        // The first byte asked for the stop, and the transfer handed over nothing after it: it did not read
        // on through the trickle, which lasts minutes.
        EXPECT_TRUE(client.mAskedToStop);
        EXPECT_EQ(client.mReceivedAfterStop, 0);
    }
    {
        SCOPED_TRACE("a client that refuses the bytes");
        CNetworkTransfer transfer(CNetworkTransfer::kHTTPGet, url("/bytes/100"));
        CCollectingClient client;
        client.mRefuse = true;
        // A refusal has an outcome of its own, apart from a stop the client asked for and from a
        // failure of the connection.
        EXPECT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeRefused);
    }
}

TEST_F(NetworkTransfer, UsesOnlyTheSchemesOfItsKind)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "brindlewood-transfer-scheme.txt";
    // The file exists and has contents, so the failure comes from the scheme and not from a
    // missing file. An empty body shows that nothing of it was read.
    std::ofstream(file) << "local";
    CNetworkTransfer transfer(CNetworkTransfer::kHTTPGet, "file://" + file.string());
    CCollectingClient client;
    EXPECT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeFailed);
    EXPECT_EQ(client.mBody, "");
    std::filesystem::remove(file);
}

class FTPUpload : public networktest::CFTPServerFixture
{
};

TEST_F(FTPUpload, EndsWhenTheLastByteIsSent)
{
    CCollectingClient client;
    client.mUpload.assign(100000, 'u');
    CNetworkTransfer transfer(CNetworkTransfer::kFTPUpload, mServer->getURL("ftp", "/upload.bin"));
    // The size is announced before the run and matches what provideBytes will hand out in all.
    transfer.setUploadSize(client.mUpload.size());
    // A transfer that waited on after the last byte would end only by its idle time-out or the server's
    // end, both of them failures: completed says it ended on the last byte.
    ASSERT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeCompleted) << transfer.getErrorDescription();
    // Completion is the transfer's own word; the size of the stored file confirms that the server
    // received all the bytes.
    EXPECT_EQ(std::filesystem::file_size(mFolder + "/upload.bin"), 100000u);
}

TEST_F(FTPUpload, SendsNoPasswordWithoutTLS)
{
    CCollectingClient client;
    client.mUpload = "secret payload";
    CNetworkTransfer transfer(CNetworkTransfer::kFTPUpload, mServer->getURL("ftp", "/upload.bin"));
    transfer.setUploadSize(client.mUpload.size());
    transfer.setFTPCredentials("user", "secret");
    EXPECT_EQ(transfer.run(client), CNetworkTransfer::kOutcomeFailed);
    // The failure alone would not tell when the transfer gave up. With neither file there, it
    // ended before the password or the payload was taken in.
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/password-received"));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/upload.bin"));
}

} // namespace
