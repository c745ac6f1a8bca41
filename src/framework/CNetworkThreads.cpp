/*
 * Runs HTTP requests and FTP uploads as jobs on their own threads, with CNetworkTransfer doing the
 * network work. A job owns a record that acts as the transfer's client: doWork posts a connecting
 * event and calls the record's run, and the transfer calls back to move bytes, post progress and
 * ask whether to stop. The outcome then decides what is logged, what becomes of a downloaded file
 * and whether a failed event is posted. HTTP headers, credentials and timeouts go to the transfer
 * without a lock, so they are set before the job starts, which rules out kFlagsStartNow for jobs
 * that need them.
 */
#include "framework/CNetworkThreads.h"

#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "platform/NetworkTransfer.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

using platform::CNetworkTransfer;

// Failures of the network layer are reported with libcurl's code in this domain.
constexpr OSType kNetworkErrorDomain = 'CoFo';

static const CString kConnectingText("Connecting...");

// MARK: Events

static void sPostConnecting(CThreadX& job)
{
    CEvent event(kStreamProgressEventKind);
    event.setStringParameter(kThreadStatusParameter, kConnectingText);
    // No progress value goes with this event, so a handler has to look at this flag before it asks
    // for one.
    UInt32 showProgress = 0;
    event.setParameter(kStreamShowProgressParameter, kEventParameterTypeUInt32, sizeof(showProgress),
                       &showProgress);
    job.postEvent(event);
}

static void sPostProgress(CThreadX& job, const CString& statusText, UInt64 done, UInt64 expected)
{
    CEvent event(kStreamProgressEventKind);
    event.setStringParameter(kThreadStatusParameter, statusText);
    UInt32 showProgress = 1;
    event.setParameter(kStreamShowProgressParameter, kEventParameterTypeUInt32, sizeof(showProgress),
                       &showProgress);
    // An unknown length shows no progress rather than an infinite one.
    Float32 progress = (expected > 0) ? Float32(Float64(done) / Float64(expected)) : 0.0f;
    // A fraction: 512 of 2048 bytes gives 0.25. The division is done in Float64 because Float32
    // holds whole numbers exactly only up to 16777216.
    event.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress), &progress);
    job.postEvent(event);
}

static void sPostFailed(CThreadX& job)
{
    // Carries no reason. That goes to the log, unless an HTTP job is quiet, and an HTTP job also
    // keeps its status code and line.
    CEvent event(kStreamFailedEventKind);
    job.postEvent(event);
}

// Thread-mode jobs are started by their own constructors, once they are built.
static UInt32 sJobFlags(UInt32 flags)
{
    // The start flag is held back because the base constructor runs before mRecord exists, and
    // doWork uses mRecord.
    return flags & CThreadX::kFlagsPostEvents;
}

// Only the text is lower-cased, so the prefix has to be given in lower case.
static bool sHasPrefixIgnoringCase(const CString& text, const char* prefix)
{
    return text.getSubString(0, UInt32(std::strlen(prefix))).lowercased() == CString(prefix);
}

// MARK: HTTP

class CHTTPRequestThreadRecord : public platform::CNetworkTransferClient
{
public:
    // The job's constructors pass either a buffer or a file, never both, and the code below takes
    // mFile as set whenever mBuffer is null.
    CHTTPRequestThreadRecord(CHTTPRequestThread& job, const CString& urlText, UInt32 method, CData* buffer,
                             const CFileX* file, UInt32 flags, const CString& statusText);

    bool isQuiet() const { return (mOptions & CHTTPRequestThread::kOptionQuiet) != 0; }
    bool isGet() const { return mMethod == CHTTPRequestThread::kMethodGet; }
    bool isSuccessStatus() const { return (mStatusCode >= 200) && (mStatusCode <= 299); }

    bool prepareBody();
    void run();
    void takeResponse();
    void finishCompleted();
    void finishFailed();

    // The transfer's client, on the job's thread.
    bool receiveBytes(const void* bytes, size_t count) override;
    bool shouldStop() override { return mJob.shouldStop(); }
    void didMoveBytes() override
    {
        // Not for an error page, which is not kept.
        if (mBytesReceived != mBytesReported)
            sPostProgress(mJob, mStatusText, mBytesReceived, mExpectedLength);
        // A later call without newly kept bytes then posts nothing.
        mBytesReported = mBytesReceived;
    }

    CHTTPRequestThread& mJob;
    // Borrowed from the caller, who keeps it alive until the job has ended. A GET fills it on the
    // job's thread; a POST or PUT takes its body from it.
    CData* mBuffer;
    // The answer to a POST or PUT. A GET leaves it empty, as its bytes go to the buffer or the
    // file.
    CData mReceivedData;
    // The record's own file object, so opening and closing it doesn't go through the caller's.
    std::unique_ptr<CFileX> mFile;
    UInt32 mMethod;
    CString mStatusText;
    UInt32 mOptions;
    UInt64 mBytesReceived = 0;
    UInt64 mBytesReported = 0;
    // 0 until a response has been taken.
    SInt32 mStatusCode = 0;
    CString mStatusLine;
    UInt64 mExpectedLength = 0;
    bool mHasResponse = false;

    // Has to stay below mMethod: members are initialised in the order of declaration, and the
    // constructor reads mMethod to choose the transfer's kind.
    CNetworkTransfer mTransfer;
    // Held in the record so that the bytes handed to the transfer by pointer outlast its run.
    CData mBody;
};

static std::string sHTTPURL(const CString& urlText)
{
    // A scheme already there is kept as typed, in any letter case, so plain HTTP is used only when
    // the text asks for it.
    if (sHasPrefixIgnoringCase(urlText, "http://") || sHasPrefixIgnoringCase(urlText, "https://"))
        return urlText.getUTF8String();
    // Never in the clear by default.
    return "https://" + urlText.getUTF8String();
}

static CNetworkTransfer::EKind sTransferKind(UInt32 method)
{
    switch (method) {
    case CHTTPRequestThread::kMethodPost:
        return CNetworkTransfer::kHTTPPost;
    case CHTTPRequestThread::kMethodPut:
        return CNetworkTransfer::kHTTPPut;
    default:
        return CNetworkTransfer::kHTTPGet;
    }
}

// A method number above kMethodPut is treated as GET, and an empty status text gets the default
// one.
CHTTPRequestThreadRecord::CHTTPRequestThreadRecord(CHTTPRequestThread& job, const CString& urlText,
                                                   UInt32 method, CData* buffer, const CFileX* file,
                                                   UInt32 flags, const CString& statusText)
    : mJob(job), mBuffer(buffer), mFile((file != nullptr) ? new CFileX(*file) : nullptr),
      mMethod((method <= CHTTPRequestThread::kMethodPut) ? method : UInt32(CHTTPRequestThread::kMethodGet)),
      mStatusText(statusText.isEmpty() ? CString("Downloading...") : statusText), mOptions(flags),
      mTransfer(sTransferKind(mMethod), sHTTPURL(urlText))
{
    if (!isGet())
        mExpectedLength = (mBuffer != nullptr) ? mBuffer->getLength() : mFile->getSize();
}

// The body of a POST or PUT, and the destination of a GET made ready.
bool CHTTPRequestThreadRecord::prepareBody()
{
    if (mBuffer != nullptr) {
        // Emptied first because receiveBytes appends: old content would otherwise stand before the
        // download.
        if (isGet())
            mBuffer->setSize(0);
        else
            mBody = *mBuffer;
        return true;
    }

    // A GET leaves the file open for receiveBytes to write to, and the end of the run closes it. A
    // body is read whole into memory and its file closed at once.
    ResultCode result = mFile->open(isGet() ? CFileX::kOpenModeWrite : CFileX::kOpenModeRead);
    if ((result == kNoError) && !isGet()) {
        UInt64 readResult = kNoError;
        mBody = mFile->readData(mFile->getSize(), readResult);
        (void)mFile->close();
        // Taken over only after the close, so the file is closed whether or not the reading
        // worked.
        result = readResult;
    }
    if (result != kNoError) {
        if (!isQuiet())
            LogErrorCode(result, CString("opening file for HTTP request"));
        return false;
    }
    return true;
}

void CHTTPRequestThreadRecord::takeResponse()
{
    // Called at the first bytes and again when the transfer ends, so a response without a body is
    // recorded too; the flag makes later calls do nothing.
    if (mHasResponse)
        return;
    mHasResponse = true;
    mStatusCode = SInt32(mTransfer.getStatusCode());
    mStatusLine = CString(mTransfer.getStatusLine());
    // Only a 200 supplies the length. A GET answered with another success status, such as 206,
    // keeps 0 and reports progress as 0.
    if ((mExpectedLength == 0) && (mStatusCode == 200))
        mExpectedLength = CString(mTransfer.getHeaderField("Content-Length")).getUInt64();
}

bool CHTTPRequestThreadRecord::receiveBytes(const void* bytes, size_t count)
{
    // Comes first because the status decides where the bytes go: it is still 0 before this, and a
    // GET would drop its first bytes as an error page.
    takeResponse();
    if (!isGet()) {
        // Kept whatever the status, so the caller can read the server's explanation of a refused
        // POST or PUT.
        mReceivedData.appendBytes(bytes, UInt32(count));
    } else if (!isSuccessStatus()) {
        // An error page is not the download.
        return true;
    } else if (mBuffer != nullptr) {
        mBuffer->appendBytes(bytes, UInt32(count));
    } else {
        ResultCode result = mFile->write(bytes, count);
        if (result != kNoError) {
            if (!isQuiet())
                LogErrorCode(result, CString("appending bytes to file"));
            // Posted here and not in run, which only closes the file after a refusal; doing both
            // would report one failure twice.
            sPostFailed(mJob);
            return false;
        }
    }
    // Dropped error pages have returned above, so a GET counts only the bytes it kept.
    mBytesReceived += count;
    return true;
}

void CHTTPRequestThreadRecord::run()
{
    // Clears the status, counts and answer of an earlier run.
    mHasResponse = false;
    mStatusCode = 0;
    mStatusLine = CString();
    mBytesReceived = 0;
    mBytesReported = 0;
    mReceivedData = CData();

    if (!prepareBody()) {
        sPostFailed(mJob);
        return;
    }
    if (!isGet())
        mTransfer.setRequestBody(mBody.getBytePtr(), mBody.getLength());

    switch (mTransfer.run(*this)) {
    case CNetworkTransfer::kOutcomeCompleted:
        // Needed when no body arrived, since receiveBytes was then never called and the status
        // would still be 0.
        takeResponse();
        finishCompleted();
        break;
    // The transfer itself broke down. An HTTP error status arrives as a completed transfer and is
    // sorted out in finishCompleted.
    case CNetworkTransfer::kOutcomeFailed:
        takeResponse();
        finishFailed();
        break;
    case CNetworkTransfer::kOutcomeRefused:
        // The failed write has been reported.
        if (mFile && isGet())
            (void)mFile->close();
        break;
    // Stopping is no failure: no event is posted, and a partly written file is closed but not
    // removed.
    case CNetworkTransfer::kOutcomeStopped:
        if (mFile && isGet())
            (void)mFile->close();
        break;
    }
}

void CHTTPRequestThreadRecord::finishCompleted()
{
    // Completed means only that the exchange ended. A status outside 200 to 299 is a failure,
    // including 0 when there was no response.
    if (!isSuccessStatus()) {
        if (!isQuiet())
            LogError(mStatusLine.isEmpty() ? CString("no HTTP response") : mStatusLine,
                     CString("HTTP request"));
        // A failed GET leaves nothing behind: the file is removed, or the buffer emptied. The
        // answer to a POST or PUT stays readable through getData.
        if (isGet()) {
            if (mFile) {
                (void)mFile->close();
                (void)mFile->remove();
            } else {
                mBuffer->setSize(0);
            }
        }
        sPostFailed(mJob);
        return;
    }

    if (isGet() && mFile) {
        // Checked because a file system may report a failed write only at the close.
        ResultCode result = mFile->close();
        if (result != kNoError) {
            if (!isQuiet())
                LogErrorCode(result, CString("closing file"));
            sPostFailed(mJob);
        }
        // A successful GET without a body, such as a 204, leaves no empty file, and that alone
        // does not count as a failure.
        if (mBytesReceived == 0)
            (void)mFile->remove();
    }
}

void CHTTPRequestThreadRecord::finishFailed()
{
    if (isGet()) {
        // Without this option the part that arrived is kept. The file is cut before the close
        // below, while it is still open.
        if ((mOptions & CHTTPRequestThread::kOptionTruncateOnFailure) != 0) {
            if (mFile)
                (void)mFile->setSize(0);
            else
                mBuffer->setSize(0);
        }
        if (mFile)
            (void)mFile->close();
    }
    // Replaces any status the server sent with HTTP's own code for a timeout, so that callers can
    // tell a timeout by getStatusCode.
    if (mTransfer.didTimeOut())
        mStatusCode = 408;
    if (!isQuiet())
        LogErrorCode(makeResultCode(kNetworkErrorDomain, UInt32(mTransfer.getErrorCode())),
                     CString("HTTP request"));
    // Posted last, when the status is set and a GET's file is closed.
    sPostFailed(mJob);
}

CHTTPRequestThread::CHTTPRequestThread(const CString& urlText, UInt32 method, CData& buffer, UInt32 flags,
                                       CEventHandler* eventHandler, const CString& statusText)
    : CThreadX(CString("HTTP Download"), sJobFlags(flags), eventHandler),
      mRecord(new CHTTPRequestThreadRecord(*this, urlText, method, &buffer, nullptr, flags, statusText))
{
    // The last step, because the new thread may enter doWork at once and needs mRecord.
    if ((flags & kFlagsStartNow) != 0)
        (void)start();
}

CHTTPRequestThread::CHTTPRequestThread(const CString& urlText, UInt32 method, const CFileX& file,
                                       UInt32 flags, CEventHandler* eventHandler, const CString& statusText)
    : CThreadX(CString("HTTP Request"), sJobFlags(flags), eventHandler),
      mRecord(new CHTTPRequestThreadRecord(*this, urlText, method, nullptr, &file, flags, statusText))
{
    if ((flags & kFlagsStartNow) != 0)
        (void)start();
}

CHTTPRequestThread::~CHTTPRequestThread()
{
    // The worker uses the record: it ends before the record goes.
    stop();
    delete mRecord;
}

void CHTTPRequestThread::doWork()
{
    // Posted from here, so that it comes before any progress.
    sPostConnecting(*this);
    mRecord->run();
}

void CHTTPRequestThread::setHeaderFieldValue(const CString& name, const CString& value)
{
    mRecord->mTransfer.setHeaderField(name.getUTF8String(), value.getUTF8String());
}

void CHTTPRequestThread::setHeaderFieldValues(const CDictionaryX& values)
{
    // The keys are ours to free.
    TPtrArray<CString*> keys = values.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        setHeaderFieldValue(*keys[i], values.getString(*keys[i]));
        delete keys[i];
    }
}

// Either a name or a password is enough. When both are empty the transfer is left as it was and
// the answer is false.
bool CHTTPRequestThread::addAuthentication(UInt32 scheme, const CString& userName, const CString& password,
                                           bool forProxy)
{
    if (userName.isEmpty() && password.isEmpty())
        return false;
    mRecord->mTransfer.setHTTPCredentials(int(scheme), userName.getUTF8String(), password.getUTF8String(),
                                          forProxy);
    return true;
}

void CHTTPRequestThread::setTimeoutInterval(Float64 seconds)
{
    mRecord->mTransfer.setTimeoutInterval(seconds);
}

SInt32 CHTTPRequestThread::getStatusCode() const
{
    // Written on the job's thread, so it is final only when the job has ended.
    return mRecord->mStatusCode;
}

CString CHTTPRequestThread::getStatusLine() const
{
    return mRecord->mStatusLine;
}

CData CHTTPRequestThread::getData() const
{
    return mRecord->mReceivedData;
}

// MARK: FTP

class CFTPUploadStreamThreadRecord : public platform::CNetworkTransferClient
{
public:
    CFTPUploadStreamThreadRecord(CFTPUploadStreamThread& job, const CString& urlText, const CString& userName,
                                 const CString& password, const CData& payload, const CString& statusText)
        : mJob(job), mPayload(payload), mPassword(password),
          mStatusText(statusText.isEmpty() ? CString("Uploading...") : statusText), mURLText(urlText),
          mUserName(userName), mTotalBytes(payload.getLength())
    {
    }

    void run();

    size_t provideBytes(void* buffer, size_t capacity) override;
    bool shouldStop() override { return mJob.shouldStop(); }
    void didMoveBytes() override { sPostProgress(mJob, mStatusText, mBytesSent, mTotalBytes); }

    CFTPUploadStreamThread& mJob;
    CData mPayload;
    CString mPassword;
    CString mStatusText;
    CString mURLText;
    CString mUserName;
    // Both the read position in the payload and the count shown as progress: it tells what was
    // handed to the transfer, not what the server confirmed.
    UInt64 mBytesSent = 0;
    UInt64 mTotalBytes;
};

// Hands out the payload piece by piece: 10000 bytes with a capacity of 4096 go as 4096, 4096 and
// 1808, and a further call gives 0. The count never passes mTotalBytes, so the subtraction can't
// wrap round.
size_t CFTPUploadStreamThreadRecord::provideBytes(void* buffer, size_t capacity)
{
    size_t count = std::min<size_t>(capacity, size_t(mTotalBytes - mBytesSent));
    std::memcpy(buffer, static_cast<const UInt8*>(mPayload.getBytePtr()) + mBytesSent, count);
    mBytesSent += count;
    return count;
}

void CFTPUploadStreamThreadRecord::run()
{
    // A new run sends the payload from its first byte.
    mBytesSent = 0;
    CString urlText = sHasPrefixIgnoringCase(mURLText, "ftp://") ? mURLText : CString("ftp://") + mURLText;
    // Made anew for each run, unlike the HTTP record's transfer, since nothing outside run has to
    // set it up.
    CNetworkTransfer transfer(CNetworkTransfer::kFTPUpload, urlText.getUTF8String());
    transfer.setUploadSize(mTotalBytes);
    if (!mUserName.isEmpty() || !mPassword.isEmpty())
        transfer.setFTPCredentials(mUserName.getUTF8String(), mPassword.getUTF8String());

    // Only a failed transfer is reported; a stopped one ends without a log entry or a failed
    // event.
    if (transfer.run(*this) == CNetworkTransfer::kOutcomeFailed) {
        LogErrorCode(makeResultCode(kNetworkErrorDomain, UInt32(transfer.getErrorCode())),
                     CString("uploading FTP"));
        sPostFailed(mJob);
    }
}

// Reads through a copy, because opening changes the file object and the one given is const. A file
// that can't be opened gives empty data.
static CData sFileContent(const CFileX& file)
{
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return CData();
    UInt64 result = kNoError;
    CData content = reader.readData(reader.getSize(), result);
    (void)reader.close();
    return content;
}

CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& urlText, const CString& userName,
                                               const CString& password, const CData& payload, UInt32 flags,
                                               CEventHandler* eventHandler, const CString& statusText)
    : CThreadX(CString("FTP Upload"), sJobFlags(flags), eventHandler),
      mRecord(new CFTPUploadStreamThreadRecord(*this, urlText, userName, password, payload, statusText))
{
    if ((flags & kFlagsStartNow) != 0)
        (void)start();
}

// Hands over to the constructor above, which also starts the job, so the body stays empty:
// starting here as well would be a second start.
CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& urlText, const CString& userName,
                                               const CString& password, const CDictionaryX& payload,
                                               UInt32 flags, CEventHandler* eventHandler,
                                               const CString& statusText)
    : CFTPUploadStreamThread(urlText, userName, password, payload.getPropertyListData(0), flags, eventHandler,
                             statusText)
{
}

// The file is read whole on the caller's thread, before the job exists, so later changes to it
// don't reach the upload.
CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& urlText, const CString& userName,
                                               const CString& password, const CFileX& payload, UInt32 flags,
                                               CEventHandler* eventHandler, const CString& statusText)
    : CFTPUploadStreamThread(urlText, userName, password, sFileContent(payload), flags, eventHandler,
                             statusText)
{
}

CFTPUploadStreamThread::~CFTPUploadStreamThread()
{
    // Stopped here and not left to the base destructor, which runs when the record is already
    // gone.
    stop();
    delete mRecord;
}

void CFTPUploadStreamThread::doWork()
{
    sPostConnecting(*this);
    mRecord->run();
}
