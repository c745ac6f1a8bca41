// Jobs that move data over the network on a thread of their own: an HTTP request (GET, POST or PUT)
// whose response body goes into a byte buffer or a file, and an FTP upload of one block of bytes. Both
// report to their handler with posted events (with kFlagsPostEvents and a handler):
//   'Str1' {'StSt' "Connecting...", 'ShwP' 0} once the job's thread has started;
//   'Str1' {'StSt' the status text, 'ShwP' 1, 'Prg%' the part done} as bytes move;
//   'Str2' when the transfer failed;
// each with 'CThr' the job, followed by the job's own 'Thr2' when it ends by itself. A stopped job ends
// its transfer within a fraction of a second and posts nothing more.
#pragma once

#include "framework/CThreadX.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CDictionaryX;
class CFileX;
class CHTTPRequestThreadRecord;
class CFTPUploadStreamThreadRecord;

constexpr OSType kStreamProgressEventKind = 'Str1';     // 'StSt', 'ShwP', 'Prg%', 'CThr'
constexpr OSType kStreamFailedEventKind = 'Str2';       // 'CThr'
constexpr OSType kStreamShowProgressParameter = 'ShwP'; // UInt32 ('magn'): 1 when 'Prg%' is given

class CHTTPRequestThread : public CThreadX
{
public:
    enum EMethod : UInt32 { kMethodGet = 0, kMethodPost = 1, kMethodPut = 2 };
    // Options, given with the job's flags (kFlagsStartNow starts the request from the constructor,
    // kFlagsPostEvents posts the events).
    enum EOptions : UInt32 {
        kOptionQuiet = 0x10,             // no error lines in the log
        kOptionTruncateOnFailure = 0x20, // a GET that fails leaves its file or buffer empty
    };

    // A URL text without "http://" or "https://" is taken as an "https://" URL. GET fills the buffer
    // with the response body; POST and PUT send it. The buffer is the caller's and must outlive the job.
    // An empty status text is "Downloading...".
    CHTTPRequestThread(const CString& urlText, UInt32 method, CData& buffer, UInt32 flags,
                       CEventHandler* eventHandler, const CString& statusText = CString::mEmpty);
    // GET writes the response body into the file (a download that receives nothing leaves no file);
    // POST and PUT send the file's content.
    CHTTPRequestThread(const CString& urlText, UInt32 method, const CFileX& file, UInt32 flags,
                       CEventHandler* eventHandler, const CString& statusText = CString::mEmpty);
    ~CHTTPRequestThread() override;

    // Posts 'Str1' "Connecting..." and runs the request.
    void doWork() override;

    // Request header fields; set them before the job starts.
    void setHeaderFieldValue(const CString& name, const CString& value);
    // Every key of the dictionary with its text value.
    void setHeaderFieldValues(const CDictionaryX& values);
    // Credentials for a server (or proxy) that asks for them: scheme 1 Basic, 2 Digest, any other the
    // safest the server offers. Give them before the job starts; answers true when they were taken.
    bool addAuthentication(UInt32 scheme, const CString& userName, const CString& password, bool forProxy);
    // How long the request may go without connecting or without moving a byte before it times out (and
    // reports status 408); 60 seconds by default.
    void setTimeoutInterval(Float64 seconds);

    // Once the job has ended: the response's status code (0 without a response), its status line, and
    // the response body of a POST or PUT.
    SInt32 getStatusCode() const;
    CString getStatusLine() const;
    CData getData() const;

private:
    friend class CHTTPRequestThreadRecord;

    CHTTPRequestThreadRecord* mRecord;
};

class CFTPUploadStreamThread : public CThreadX
{
public:
    // Uploads the payload to the URL ("ftp://" is put before a URL text that has no scheme). A user name
    // or password is only ever sent over TLS: a server that does not offer it fails the upload. Without
    // them the upload logs in anonymously. An empty status text is "Uploading...".
    CFTPUploadStreamThread(const CString& urlText, const CString& userName, const CString& password,
                           const CData& payload, UInt32 flags, CEventHandler* eventHandler,
                           const CString& statusText = CString::mEmpty);
    // The dictionary as a binary property list.
    CFTPUploadStreamThread(const CString& urlText, const CString& userName, const CString& password,
                           const CDictionaryX& payload, UInt32 flags, CEventHandler* eventHandler,
                           const CString& statusText = CString::mEmpty);
    // The whole content of the file, read now.
    CFTPUploadStreamThread(const CString& urlText, const CString& userName, const CString& password,
                           const CFileX& payload, UInt32 flags, CEventHandler* eventHandler,
                           const CString& statusText = CString::mEmpty);
    ~CFTPUploadStreamThread() override;

    // Posts 'Str1' "Connecting..." and runs the upload, which ends when the last byte has been sent and
    // the server has taken the file.
    void doWork() override;

private:
    friend class CFTPUploadStreamThreadRecord;

    CFTPUploadStreamThreadRecord* mRecord;
};
