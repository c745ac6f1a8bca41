// One network transfer over libcurl, run on the calling thread: an HTTP or HTTPS request (GET, POST or
// PUT) whose response body is handed to a client as it arrives, or an FTP upload whose bytes a client
// supplies. The transfer runs in short slices, asking its client between them whether to stop, so a
// stopped job ends its transfer promptly.
//
// Only the schemes of the transfer's kind are used (http and https, or ftp and ftps); redirections are
// not followed. Credentials given for an FTP upload are only ever sent over TLS: a server that does not
// offer it fails the transfer before the user name is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class CNetworkTransferInternals;

// What a transfer asks of its user while it runs. Every call comes on the thread that runs the transfer.
class CNetworkTransferClient
{
public:
    virtual ~CNetworkTransferClient() = default;

    // The next piece of the response body (HTTP), in order. Answer false to end the transfer.
    virtual bool receiveBytes(const void* bytes, size_t count);
    // Copies at most capacity of the bytes still to be uploaded into the buffer and answers how many;
    // 0 when all have been given (FTP).
    virtual size_t provideBytes(void* buffer, size_t capacity);
    // Asked between slices: true ends the transfer at once.
    virtual bool shouldStop();
    // After a slice in which body bytes arrived or upload bytes were sent.
    virtual void didMoveBytes();
};

class CNetworkTransfer
{
public:
    enum EKind { kHTTPGet, kHTTPPost, kHTTPPut, kFTPUpload };
    enum EOutcome {
        kOutcomeCompleted, // the exchange ended normally (for HTTP whatever the status code)
        kOutcomeFailed,    // see getErrorCode
        kOutcomeStopped,   // the client's shouldStop answered true
        kOutcomeRefused,   // the client's receiveBytes answered false
    };
    // HTTP authentication schemes; any other lets libcurl choose the safest the server offers.
    enum EAuthenticationScheme { kAuthenticationBasic = 1, kAuthenticationDigest = 2 };

    CNetworkTransfer(EKind kind, const std::string& url);
    CNetworkTransfer(const CNetworkTransfer&) = delete;
    CNetworkTransfer& operator=(const CNetworkTransfer&) = delete;
    ~CNetworkTransfer();

    // HTTP: sets a request header field, replacing one of the same name (names compared ignoring case).
    void setHeaderField(const std::string& name, const std::string& value);
    // HTTP POST and PUT: the request body. The bytes are copied.
    void setRequestBody(const void* bytes, size_t count);
    // HTTP: credentials for the server (or for the proxy) that asks for them.
    void setHTTPCredentials(int scheme, const std::string& userName, const std::string& password,
                            bool forProxy);
    // FTP: the upload's length, and credentials (sent only over TLS; empty ones log in anonymously).
    void setUploadSize(uint64_t size);
    void setFTPCredentials(const std::string& userName, const std::string& password);
    // The transfer fails as timed out when it connects or moves no bytes for this long; 60 seconds by
    // default.
    void setTimeoutInterval(double seconds);

    // Runs the whole transfer on the calling thread.
    EOutcome run(CNetworkTransferClient& client);

    // HTTP: the final response's status code (0 before one), its status line without the line end, and
    // a field of its header (empty when absent).
    long getStatusCode() const;
    std::string getStatusLine() const;
    std::string getHeaderField(const std::string& name) const;

    // After kOutcomeFailed: libcurl's code, whether it was a time-out, and its description.
    int getErrorCode() const;
    bool didTimeOut() const;
    std::string getErrorDescription() const;

private:
    CNetworkTransferInternals* mInternals;
};

} // namespace platform
