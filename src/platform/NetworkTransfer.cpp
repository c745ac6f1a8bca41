/*
 * Carries out one HTTP request or FTP upload through libcurl on the calling thread. The setters
 * only store values; run passes them to a fresh libcurl handle through configure and drives it in
 * short slices, asking the client between them whether to stop. Body bytes pass between libcurl
 * and the client in static callbacks, which also gather the status, the response fields and the
 * time of the last activity. The getters answer what the latest run left behind.
 */
#include "platform/NetworkTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

// Drops the bytes and lets the transfer go on; an answer of false would make run end as refused.
bool CNetworkTransferClient::receiveBytes(const void*, size_t)
{
    return true;
}

// Zero bytes tells libcurl that the upload has no more data.
size_t CNetworkTransferClient::provideBytes(void*, size_t)
{
    return 0;
}

// run asks this before each slice, the first included.
bool CNetworkTransferClient::shouldStop()
{
    return false;
}

void CNetworkTransferClient::didMoveBytes() {}

// How long one slice of a transfer may wait for the network before the client is asked again.
static constexpr long kSliceMilliseconds = 50;

static bool sEqualIgnoringCase(const std::string& string1, const std::string& string2)
{
    // The sizes are compared first, since std::equal would otherwise read past the end of a
    // shorter string2. The casts keep bytes above 127 from reaching tolower as negative values,
    // which it doesn't accept.
    return (string1.size() == string2.size()) &&
           std::equal(string1.begin(), string1.end(), string2.begin(), [](char c1, char c2) {
               return std::tolower((unsigned char)c1) == std::tolower((unsigned char)c2);
           });
}

static std::string sTrimmed(const std::string& text)
{
    // Text of nothing but blanks gives an empty string. In "  text/html\r\n" start is 2 and end is
    // 10, so the 9 characters between the blanks are kept.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

class CNetworkTransferInternals
{
public:
    CNetworkTransferInternals(CNetworkTransfer::EKind kind, const std::string& url) : mKind(kind), mURL(url)
    {
    }

    // libcurl takes plain function pointers, so these are static and get the object back through
    // userData.
    static size_t sWriteProc(char* bytes, size_t size, size_t count, void* userData);
    static size_t sReadProc(char* buffer, size_t size, size_t count, void* userData);
    static size_t sHeaderProc(char* bytes, size_t size, size_t count, void* userData);
    static int sProgressProc(void* userData, curl_off_t downloadTotal, curl_off_t downloaded,
                             curl_off_t uploadTotal, curl_off_t uploaded);

    bool isHTTP() const { return mKind != CNetworkTransfer::kFTPUpload; }
    void configure(CURL* handle, curl_slist*& headerList);

    CNetworkTransfer::EKind mKind;
    std::string mURL;
    std::vector<std::pair<std::string, std::string>> mRequestHeaders;
    std::string mRequestBody;
    uint64_t mUploadSize = 0;
    int mAuthenticationScheme = 0;
    bool mAuthenticationForProxy = false;
    std::string mUserName;
    std::string mPassword;
    double mTimeoutInterval = 60;

    // Borrowed from run's caller for the length of the transfer; the callbacks reach the client
    // through it.
    CNetworkTransferClient* mClient = nullptr;
    // When a byte last moved either way.
    std::chrono::steady_clock::time_point mLastActivity;
    // The body bytes libcurl has counted both ways, a request body included; it serves only to
    // notice movement for the time-out.
    curl_off_t mBytesSeen = 0;
    // Tells a client's refusal from a real write error, as libcurl reports both as a failed write.
    bool mClientRefused = false;
    // The bytes that went through the client, which a POST or PUT body doesn't; run compares it
    // around each slice to decide whether to call didMoveBytes.
    uint64_t mBytesMoved = 0;

    long mStatusCode = 0;
    std::string mStatusLine;
    std::vector<std::pair<std::string, std::string>> mResponseHeaders;

    int mErrorCode = 0;
    std::string mErrorDescription;
};

size_t CNetworkTransferInternals::sWriteProc(char* bytes, size_t size, size_t count, void* userData)
{
    CNetworkTransferInternals* internals = static_cast<CNetworkTransferInternals*>(userData);
    size_t length = size * count;
    // Refused bytes aren't counted, and the error value makes libcurl end the transfer.
    if (!internals->mClient->receiveBytes(bytes, length)) {
        internals->mClientRefused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    internals->mBytesMoved += length;
    return length;
}

size_t CNetworkTransferInternals::sReadProc(char* buffer, size_t size, size_t count, void* userData)
{
    CNetworkTransferInternals* internals = static_cast<CNetworkTransferInternals*>(userData);
    size_t length = internals->mClient->provideBytes(buffer, size * count);
    internals->mBytesMoved += length;
    return length;
}

int CNetworkTransferInternals::sProgressProc(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t,
                                             curl_off_t uploaded)
{
    CNetworkTransferInternals* internals = static_cast<CNetworkTransferInternals*>(userData);
    // Only a changed count is activity, because libcurl calls this also while nothing moves.
    // Testing for a difference rather than growth covers a count that starts over.
    if (downloaded + uploaded != internals->mBytesSeen) {
        internals->mBytesSeen = downloaded + uploaded;
        internals->mLastActivity = std::chrono::steady_clock::now();
    }
    // Zero lets the transfer go on; stopping is left to run's loop.
    return 0;
}

size_t CNetworkTransferInternals::sHeaderProc(char* bytes, size_t size, size_t count, void* userData)
{
    CNetworkTransferInternals* internals = static_cast<CNetworkTransferInternals*>(userData);
    size_t length = size * count;
    // Header lines count as activity too, since the progress counts cover only bodies. For FTP,
    // where the lines are server replies, that is their only use.
    internals->mLastActivity = std::chrono::steady_clock::now();
    if (!internals->isHTTP())
        return length;

    // libcurl passes one whole line at a time, with its line ending and without a terminating
    // zero, hence the explicit length.
    std::string line(bytes, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Each response (an interim one, or one that asks for credentials) starts over.
        internals->mStatusLine = sTrimmed(line);
        internals->mResponseHeaders.clear();
        // In "HTTP/1.1 404 Not Found" the space is at index 8; strtol starts at index 9 and stops
        // after 404. A status line without a space gives 0.
        size_t space = internals->mStatusLine.find(' ');
        internals->mStatusCode = (space != std::string::npos)
                                     ? std::strtol(internals->mStatusLine.c_str() + space + 1, nullptr, 10)
                                     : 0;
    } else {
        // Only the first colon divides, so "Host: a:80" gives "Host" and "a:80". The blank line
        // that ends the headers has no colon and is passed over.
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            internals->mResponseHeaders.emplace_back(sTrimmed(line.substr(0, colon)),
                                                     sTrimmed(line.substr(colon + 1)));
    }
    return length;
}

// Sets up the handle for one run. The header list goes back through headerList because libcurl
// doesn't copy it: the caller must keep it until the handle is cleaned up, then free it. A list
// that was never filled stays null.
void CNetworkTransferInternals::configure(CURL* handle, curl_slist*& headerList)
{
    curl_easy_setopt(handle, CURLOPT_URL, mURL.c_str());
    // Keeps libcurl from using signals for its time-outs, which would be unsound in a process with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back as an ordinary response, with its status and Location field for the
    // caller to act on.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, isHTTP() ? "http,https" : "ftp,ftps");
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, sHeaderProc);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);

    // A time-out is a connection that is not made, or a transfer that moves no byte, for the interval (the
    // second is watched by run).
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(std::ceil(mTimeoutInterval * 1000)));
    // libcurl calls the progress function only with this set to 0. Without it a long body would
    // not count as activity, and run would time out in the middle of it.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, sProgressProc);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);

    if (isHTTP()) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, sWriteProc);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        if (mKind == CNetworkTransfer::kHTTPGet) {
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        } else {
            // The explicit size lets the body hold zero bytes. libcurl keeps only the pointer to
            // the body, so mRequestBody must not change while run is going on.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(mRequestBody.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, mRequestBody.data());
            // POSTFIELDS has already made this a POST; for PUT only the method word is replaced,
            // and the body is sent the same way.
            if (mKind == CNetworkTransfer::kHTTPPut)
                curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
        }

        bool hasContentType = false;
        for (const auto& [name, value] : mRequestHeaders) {
            hasContentType = hasContentType || sEqualIgnoringCase(name, "Content-Type");
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        // The request carries only the fields it was given: no form content type, no waiting for a
        // "100 Continue".
        if (!hasContentType && (mKind != CNetworkTransfer::kHTTPGet))
            headerList = curl_slist_append(headerList, "Content-Type:");
        // A name with nothing after its colon makes libcurl leave out the field it would add by
        // itself.
        headerList = curl_slist_append(headerList, "Expect:");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);

        if (!mUserName.empty() || !mPassword.empty()) {
            // With a scheme other than basic or digest, libcurl chooses from what the server or
            // proxy offers. That takes a first answer asking for credentials, whose header lines
            // also reach sHeaderProc.
            unsigned long schemes =
                (mAuthenticationScheme == CNetworkTransfer::kAuthenticationBasic)    ? CURLAUTH_BASIC
                : (mAuthenticationScheme == CNetworkTransfer::kAuthenticationDigest) ? CURLAUTH_DIGEST
                                                                                     : CURLAUTH_ANY;
            // There is one name and password, so they go either to the proxy or to the server.
            if (mAuthenticationForProxy) {
                curl_easy_setopt(handle, CURLOPT_PROXYAUTH, schemes);
                curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, mUserName.c_str());
                curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, mPassword.c_str());
            } else {
                curl_easy_setopt(handle, CURLOPT_HTTPAUTH, schemes);
                curl_easy_setopt(handle, CURLOPT_USERNAME, mUserName.c_str());
                curl_easy_setopt(handle, CURLOPT_PASSWORD, mPassword.c_str());
            }
        }
    } else {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, sReadProc);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(mUploadSize));
        // With CURLUSESSL_ALL the transfer fails if the server won't encrypt it. Without
        // credentials, encryption is not demanded for a plain FTP address.
        if (!mUserName.empty() || !mPassword.empty()) {
            // Never a user name and password in the clear.
            curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(handle, CURLOPT_USERNAME, mUserName.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, mPassword.c_str());
        }
    }
}

CNetworkTransfer::CNetworkTransfer(EKind kind, const std::string& url)
    : mInternals(new CNetworkTransferInternals(kind, url))
{
}

CNetworkTransfer::~CNetworkTransfer()
{
    delete mInternals;
}

void CNetworkTransfer::setHeaderField(const std::string& name, const std::string& value)
{
    // Replacing a value keeps a name from being sent twice. Setting "Accept" and then "accept"
    // leaves one field, spelled "Accept", with the later value.
    for (auto& field : mInternals->mRequestHeaders)
        if (sEqualIgnoringCase(field.first, name)) {
            field.second = value;
            return;
        }
    mInternals->mRequestHeaders.emplace_back(name, value);
}

void CNetworkTransfer::setRequestBody(const void* bytes, size_t count)
{
    // The bytes are copied, so the caller's buffer may go once this returns. Only POST and PUT
    // send them.
    mInternals->mRequestBody.assign(static_cast<const char*>(bytes), count);
}

void CNetworkTransfer::setHTTPCredentials(int scheme, const std::string& userName,
                                          const std::string& password, bool forProxy)
{
    mInternals->mAuthenticationScheme = scheme;
    mInternals->mAuthenticationForProxy = forProxy;
    mInternals->mUserName = userName;
    mInternals->mPassword = password;
}

void CNetworkTransfer::setUploadSize(uint64_t size)
{
    mInternals->mUploadSize = size;
}

void CNetworkTransfer::setFTPCredentials(const std::string& userName, const std::string& password)
{
    // These are the same two fields that setHTTPCredentials fills; the transfer's kind decides how
    // configure uses them.
    mInternals->mUserName = userName;
    mInternals->mPassword = password;
}

void CNetworkTransfer::setTimeoutInterval(double seconds)
{
    // Zero, a negative number or not a number leaves the interval as it was, 60 seconds at first.
    if (seconds > 0)
        mInternals->mTimeoutInterval = seconds;
}

CNetworkTransfer::EOutcome CNetworkTransfer::run(CNetworkTransferClient& client)
{
    static std::once_flag sInitialised;
    // libcurl's global set-up has to come before the first handle and be done once, even when
    // several threads start transfers together.
    std::call_once(sInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CNetworkTransferInternals& internals = *mInternals;
    // Everything an earlier run left is cleared, so the same object can run again with its stored
    // request.
    internals.mClient = &client;
    internals.mClientRefused = false;
    internals.mBytesMoved = 0;
    internals.mBytesSeen = 0;
    internals.mLastActivity = std::chrono::steady_clock::now();
    internals.mStatusCode = 0;
    internals.mStatusLine.clear();
    internals.mResponseHeaders.clear();
    internals.mErrorCode = 0;
    internals.mErrorDescription.clear();

    CURL* handle = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if ((handle == nullptr) || (multi == nullptr)) {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        internals.mErrorCode = CURLE_FAILED_INIT;
        internals.mErrorDescription = curl_easy_strerror(CURLE_FAILED_INIT);
        return kOutcomeFailed;
    }

    // libcurl writes here for as long as the handle lives, so the handle must be cleaned up before
    // this function returns.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_slist* headerList = nullptr;
    internals.configure(handle, headerList);
    curl_multi_add_handle(multi, handle);

    EOutcome outcome = kOutcomeCompleted;
    CURLcode result = CURLE_OK;
    for (;;) {
        // Asked before any work, so a client that already wants to stop causes no connection at
        // all.
        if (client.shouldStop()) {
            outcome = kOutcomeStopped;
            break;
        }
        // The client hears of movement once a slice, outside libcurl's callbacks, however many
        // pieces came or went in it.
        uint64_t bytesBefore = internals.mBytesMoved;
        int runningCount = 0;
        CURLMcode multiResult = curl_multi_perform(multi, &runningCount);
        if (internals.mBytesMoved != bytesBefore)
            client.didMoveBytes();
        if (multiResult != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            std::snprintf(errorText, sizeof(errorText), "%s", curl_multi_strerror(multiResult));
            break;
        }
        // The multi handle carries a single transfer, so a count of 0 means it has ended.
        // curl_multi_perform answers CURLM_OK even for a failed transfer; its real result is in
        // the done message.
        if (runningCount == 0) {
            int messageCount = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &messageCount))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        // Measured from the last byte or header line, not from the start: with 60 seconds, a slow
        // transfer may take hours as long as no gap exceeds that.
        if (std::chrono::steady_clock::now() - internals.mLastActivity >
            std::chrono::duration<double>(internals.mTimeoutInterval)) {
            result = CURLE_OPERATION_TIMEDOUT;
            std::snprintf(errorText, sizeof(errorText), "No data moved for %g seconds",
                          internals.mTimeoutInterval);
            break;
        }
        // Returns early when the network is ready, so the slice length limits only how long an
        // idle wait holds off the next shouldStop.
        curl_multi_poll(multi, nullptr, 0, kSliceMilliseconds, nullptr);
    }

    // The order matters. Stopping comes before the rest, and a refusal before the result, since it
    // also shows up as a libcurl write error. Neither sets an error code.
    if (outcome != kOutcomeStopped) {
        if (internals.mClientRefused)
            outcome = kOutcomeRefused;
        else if (result != CURLE_OK) {
            outcome = kOutcomeFailed;
            internals.mErrorCode = result;
            internals.mErrorDescription = (errorText[0] != 0) ? errorText : curl_easy_strerror(result);
        }
    }

    // The handle leaves the multi handle before either is cleaned up, and the header list is freed
    // last because the handle points to it.
    curl_multi_remove_handle(multi, handle);
    curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headerList);
    internals.mClient = nullptr;
    return outcome;
}

long CNetworkTransfer::getStatusCode() const
{
    // The code of the last response received, or 0 if none came. A status such as 404 still counts
    // as a completed transfer.
    return mInternals->mStatusCode;
}

std::string CNetworkTransfer::getStatusLine() const
{
    return mInternals->mStatusLine;
}

std::string CNetworkTransfer::getHeaderField(const std::string& name) const
{
    // The first field of that name wins. A missing field and an empty one both give an empty
    // string.
    for (const auto& field : mInternals->mResponseHeaders)
        if (sEqualIgnoringCase(field.first, name))
            return field.second;
    return std::string();
}

int CNetworkTransfer::getErrorCode() const
{
    // A libcurl result code; 0 after a transfer that completed, was stopped or was refused.
    return mInternals->mErrorCode;
}

bool CNetworkTransfer::didTimeOut() const
{
    // True both for a connection libcurl gave up on and for the stall found by run, which uses the
    // same code.
    return mInternals->mErrorCode == CURLE_OPERATION_TIMEDOUT;
}

std::string CNetworkTransfer::getErrorDescription() const
{
    return mInternals->mErrorDescription;
}

} // namespace platform
