/*
 * Hands a request to the user's running instance over a Unix socket, or starts an instance when
 * nobody listens there. The client sends a four-byte length and the encoded request, then waits
 * for a one-byte answer; InstanceServer reads the same framing without blocking, from Qt's event
 * loop. Both sides find the socket through sInstanceFolder, which insists on a folder private to
 * the user. InstanceLock lets one process at a time ask whether an instance runs. A request is
 * answered once it is decoded, before its handler runs.
 */
#include "platform/SingleInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

constexpr const char* kFolderName = "Halcyra";
constexpr const char* kSocketName = "Brindlewood.socket";
constexpr const char* kLockName = "Brindlewood.lock";
// The one-byte answer; the client takes any value other than kTaken as a refusal.
constexpr uint8_t kTaken = 0;
constexpr uint8_t kRefused = 1;

// The private folder in the runtime folder, made when missing; empty with a reason when it is not ours
// alone.
std::string sInstanceFolder(std::string* reason)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((runtime == nullptr) || (runtime[0] != '/')) {
        if (reason != nullptr)
            *reason = "XDG_RUNTIME_DIR is not set";
        return std::string();
    }
    std::string folder = std::string(runtime) + "/" + kFolderName;
    if ((::mkdir(folder.c_str(), 0700) != 0) && (errno != EEXIST)) {
        if (reason != nullptr)
            *reason = "can't make " + folder + ": " + std::strerror(errno);
        return std::string();
    }
    struct stat status;
    // lstat doesn't follow a symbolic link, so a link fails the folder check wherever it leads.
    // The mode must grant group and others nothing: 0700 passes, 0750 leaves 0050 after the mask
    // and fails.
    if ((::lstat(folder.c_str(), &status) != 0) || !S_ISDIR(status.st_mode) ||
        (status.st_uid != ::geteuid()) || ((status.st_mode & 0077) != 0)) {
        if (reason != nullptr)
            *reason = folder + " is not a folder of this user's alone";
        return std::string();
    }
    return folder;
}

bool sFillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The terminator needs a place too: with Linux's 108-byte sun_path, 107 characters fit. A
    // longer path would be copied past the end of the address.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool sWriteAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        // send may take only part of the bytes, so the loop moves on by what it took. MSG_NOSIGNAL
        // turns a peer that has gone into an EPIPE error instead of a SIGPIPE, which by default
        // ends the process.
        ssize_t written = ::send(descriptor, bytes, size, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// Puts the length before the message, high byte first, as SInternals::read expects: a message of
// 300 bytes starts with 00 00 01 2C and travels as 304 bytes.
std::string sFramed(const std::string& message)
{
    std::string framed;
    uint32_t size = uint32_t(message.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        framed.push_back(char((size >> shift) & 0xFF));
    return framed + message;
}

} // namespace

std::string getInstanceSocketPath(std::string* reason)
{
    std::string folder = sInstanceFolder(reason);
    return folder.empty() ? std::string() : folder + "/" + kSocketName;
}

InstanceLock::InstanceLock()
{
    std::string folder = sInstanceFolder(nullptr);
    if (folder.empty())
        return;
    // flock belongs to the open file, so a child that inherited the descriptor could keep the lock
    // after this process closed it; O_CLOEXEC prevents that across an exec. O_NOFOLLOW makes a
    // symbolic link in the lock's place fail to open.
    mDescriptor = ::open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mDescriptor < 0)
        return;
    while ((::flock(mDescriptor, LOCK_EX) != 0) && (errno == EINTR)) {
    }
}

// Closing the descriptor releases the lock. The file stays: were it removed, a process waiting on
// the old file and one that makes a new file could both hold a lock.
InstanceLock::~InstanceLock()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

// Up to the connect, every failure means kNoInstance and leaves error untouched, so the caller may
// start an instance. A socket file whose owner has ended refuses the connection and counts so too.
// Once connected, somebody is listening, and failures become kFailed with a text.
EHandOverResult handOverToRunningInstance(const SInstanceRequest& request, std::string* error)
{
    std::string path = getInstanceSocketPath(nullptr);
    sockaddr_un address;
    if (path.empty() || !sFillAddress(path, address))
        return EHandOverResult::kNoInstance;
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return EHandOverResult::kNoInstance;
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(descriptor);
        return EHandOverResult::kNoInstance;
    }
    // Callers build the text before the lambda runs, so strerror sees the errno of the failed call
    // and not one from close.
    auto fail = [&](const std::string& text) {
        ::close(descriptor);
        if (error != nullptr)
            *error = text;
        return EHandOverResult::kFailed;
    };
    std::string message = encodeInstanceRequest(request);
    if (message.empty())
        return fail("the request is larger than a message may be");
    std::string framed = sFramed(message);
    if (!sWriteAll(descriptor, framed.data(), framed.size()))
        return fail(std::string("sending the request: ") + std::strerror(errno));
    pollfd waiting{descriptor, POLLIN, 0};
    int ready;
    while (((ready = ::poll(&waiting, 1, kInstanceClientTimeoutMs)) < 0) && (errno == EINTR)) {
    }
    if (ready <= 0)
        return fail("the running instance did not answer");
    uint8_t answer = kRefused;
    ssize_t got;
    while (((got = ::recv(descriptor, &answer, 1, 0)) < 0) && (errno == EINTR)) {
    }
    if (got != 1)
        return fail("the running instance closed the connection");
    if (answer != kTaken)
        return fail("the running instance refused the request");
    ::close(descriptor);
    return EHandOverResult::kHandedOver;
}

bool handOverOrStartInstance(const SInstanceRequest& request, const std::string& executablePath,
                             std::string* error)
{
    {
        // The lock covers only the question and its answer. Held over the spawn, it would keep the
        // new instance waiting while this process may itself be waiting for that instance to read
        // the pipe.
        InstanceLock lock;
        switch (handOverToRunningInstance(request, error)) {
        case EHandOverResult::kHandedOver:
            return true;
        case EHandOverResult::kFailed:
            return false;
        case EHandOverResult::kNoInstance:
            break;
        }
    }
    // The new instance takes the lock itself; it reads the data from its standard input.
    bool sendsData = (request.mKind == EInstanceRequestKind::kCommand) && !request.mParameterText &&
                     request.mParameterData;
    std::vector<std::string> arguments = instanceCommandLineForRequest(request, "/dev/stdin");
    // The path becomes argv[0]. The insertion must come before the pointers are collected: argv
    // points into these strings, and moving them afterwards would leave it dangling.
    arguments.insert(arguments.begin(), executablePath);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeDescriptors[2] = {-1, -1};
    // O_CLOEXEC keeps the write end out of the new program; with a copy of its own open, its
    // standard input would never reach the end. The descriptor dup2 makes for standard input
    // doesn't carry the flag.
    if (sendsData && (::pipe2(pipeDescriptors, O_CLOEXEC) != 0)) {
        if (error != nullptr)
            *error = std::string("making the data pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (sendsData)
        posix_spawn_file_actions_adddup2(&actions, pipeDescriptors[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The instance outlives the caller, in a session of its own.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so spawned and not errno goes to strerror
    // below.
    int spawned = ::posix_spawn(&child, executablePath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With this copy of the read end still open, a write to a full pipe would block for good after
    // the child ended.
    if (sendsData)
        ::close(pipeDescriptors[0]);
    if (spawned != 0) {
        if (sendsData)
            ::close(pipeDescriptors[1]);
        if (error != nullptr)
            *error = "starting " + executablePath + ": " + std::strerror(spawned);
        return false;
    }
    // Written only after the spawn, as a pipe holds a limited amount and larger data needs a
    // reader at the other end. Closing the write end tells the instance that the data is complete.
    if (sendsData) {
        const std::string& data = *request.mParameterData;
        bool written = true;
        for (size_t offset = 0; offset < data.size();) {
            ssize_t count = ::write(pipeDescriptors[1], data.data() + offset, data.size() - offset);
            if ((count < 0) && (errno == EINTR))
                continue;
            if (count <= 0) {
                written = false;
                break;
            }
            offset += size_t(count);
        }
        ::close(pipeDescriptors[1]);
        if (!written) {
            if (error != nullptr)
                *error = "the new instance did not read its parameter data";
            return false;
        }
    }
    // True means that an instance was started and any data written to the pipe, not that the
    // request has been carried out.
    return true;
}

// One client being read: its bytes so far, until the whole message is in, it has said too much, or its time
// is up.
struct SInstanceConnection
{
    // Dropping the connection doesn't close this: finish() and the server's destructor do.
    int mDescriptor = -1;
    std::string mBuffer;
    std::unique_ptr<QSocketNotifier> mNotifier;
    std::unique_ptr<QTimer> mDeadline;
};

struct InstanceServer::SInternals
{
    std::string mPath;
    int mDescriptor = -1;
    // Device and inode identify the socket file this server made, for the check before the
    // destructor removes it.
    dev_t mDevice = 0;
    ino_t mInode = 0;
    RequestHandler mOnRequest;
    RefusalHandler mOnRefusal;
    // The handlers' calls on later turns go with it.
    QObject mContext;
    std::unique_ptr<QSocketNotifier> mNotifier;
    std::map<int, std::unique_ptr<SInstanceConnection>> mConnections;
    // Finished connections whose notifier may still be the one calling: deleted at the next connection or
    // with the server (a notifier must not be deleted from inside its own signal).
    std::vector<std::unique_ptr<SInstanceConnection>> mFinished;

    void accept();
    void read(int descriptor);
    // Answers, closes and forgets the connection.
    void finish(int descriptor, uint8_t answer);
    void refuse(int descriptor, const std::string& reason);
};

void InstanceServer::SInternals::accept()
{
    // This runs from the listening socket's notifier, not from a finished connection's.
    mFinished.clear();
    for (;;) {
        int descriptor = ::accept4(mDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0)
            return;
        ucred credentials{};
        socklen_t length = sizeof(credentials);
        // The kernel reports the user that connected. Another user's connection is closed without
        // an answer byte and never reaches the map.
        if ((::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) ||
            (credentials.uid != ::geteuid())) {
            ::close(descriptor);
            if (mOnRefusal)
                mOnRefusal("a connection from another user");
            continue;
        }
        auto connection = std::make_unique<SInstanceConnection>();
        connection->mDescriptor = descriptor;
        connection->mNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(connection->mNotifier.get(), &QSocketNotifier::activated,
                         [this, descriptor]() { read(descriptor); });
        connection->mDeadline = std::make_unique<QTimer>();
        connection->mDeadline->setSingleShot(true);
        QObject::connect(connection->mDeadline.get(), &QTimer::timeout, [this, descriptor]() {
            refuse(descriptor, "a client that did not finish its message");
        });
        // Runs from the accept and isn't restarted by arriving bytes, so a client that trickles
        // its message is cut off as well.
        connection->mDeadline->start(kInstanceClientTimeoutMs);
        mConnections[descriptor] = std::move(connection);
    }
}

// A message may come in pieces of any size: recv is repeated until it would block, and what has
// arrived stays in mBuffer for the next signal.
void InstanceServer::SInternals::read(int descriptor)
{
    auto found = mConnections.find(descriptor);
    if (found == mConnections.end())
        return;
    SInstanceConnection& connection = *found->second;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN) || (errno == EWOULDBLOCK))
                return;
            refuse(descriptor, "a connection that failed while reading");
            return;
        }
        if (got == 0) {
            refuse(descriptor, "a client that closed before its message was complete");
            return;
        }
        connection.mBuffer.append(buffer, size_t(got));
        if (connection.mBuffer.size() < 4)
            continue;
        // Taken anew after each append, which may move the buffer. Bytes 00 00 01 2C give 300, and
        // the message is whole at 304 bytes.
        const auto* bytes = reinterpret_cast<const uint8_t*>(connection.mBuffer.data());
        size_t size =
            (size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | bytes[3];
        // Checked as soon as the length is known, so an oversized message is refused without being
        // gathered whole.
        if (size > kMaxInstanceMessageSize) {
            refuse(descriptor, "a message larger than the limit");
            return;
        }
        if (connection.mBuffer.size() - 4 < size)
            continue;
        if (connection.mBuffer.size() - 4 > size) {
            refuse(descriptor, "bytes after the message");
            return;
        }
        std::string reason;
        std::optional<SInstanceRequest> request = decodeInstanceRequest(bytes + 4, size, &reason);
        if (!request) {
            refuse(descriptor, reason);
            return;
        }
        // The answer means decoded and accepted, not done: the client doesn't wait for the
        // handler.
        finish(descriptor, kTaken);
        // On a later turn, outside the notifier's signal: the handler may run a loop of its own (a
        // window's), during which this notifier could not fire again.
        if (mOnRequest)
            QTimer::singleShot(0, &mContext, [this, taken = *request]() { mOnRequest(taken); });
        return;
    }
}

void InstanceServer::SInternals::finish(int descriptor, uint8_t answer)
{
    auto found = mConnections.find(descriptor);
    if (found == mConnections.end())
        return;
    sWriteAll(descriptor, reinterpret_cast<const char*>(&answer), 1);
    ::close(descriptor);
    found->second->mNotifier->setEnabled(false);
    found->second->mDeadline->stop();
    // Moved out before the erase, which would otherwise delete the notifier or the timer inside
    // its own signal: read() runs from the first, the deadline's refusal from the second.
    mFinished.push_back(std::move(found->second));
    mConnections.erase(found);
}

void InstanceServer::SInternals::refuse(int descriptor, const std::string& reason)
{
    finish(descriptor, kRefused);
    if (mOnRefusal)
        mOnRefusal(reason);
}

// Takes the place at the path without asking whether somebody still listens there: the caller must
// have settled that first, as handOverToRunningInstance does by connecting. Failure gives null and
// a text in error.
std::unique_ptr<InstanceServer> InstanceServer::listen(RequestHandler onRequest, RefusalHandler onRefusal,
                                                       std::string* error)
{
    std::string path = getInstanceSocketPath(error);
    if (path.empty())
        return nullptr;
    sockaddr_un address;
    if (!sFillAddress(path, address)) {
        if (error != nullptr)
            *error = "the socket path is too long: " + path;
        return nullptr;
    }
    // A socket left by an instance that ended without removing it; anything else there is not ours to
    // remove.
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode) || (status.st_uid != ::geteuid())) {
            if (error != nullptr)
                *error = path + " is in the way";
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        if (error != nullptr)
            *error = std::string("making the socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Closed to others from the start: the folder is 0700 already, the umask covers the moment before the
    // chmod.
    mode_t previousMask = ::umask(0177);
    // bind creates the socket file under the umask: 0777 without 0177 leaves 0600. The umask is
    // the whole process's, so it is put back straight after.
    int bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(previousMask);
    // The steps stop at the first failure, whose errno is read before close can change it. Nobody
    // can connect until listen, and by then the mode is set.
    if ((bound != 0) || (::chmod(path.c_str(), 0600) != 0) || (::listen(descriptor, 16) != 0) ||
        (::lstat(path.c_str(), &status) != 0)) {
        if (error != nullptr)
            *error = "listening on " + path + ": " + std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    auto internals = std::make_unique<SInternals>();
    internals->mPath = path;
    internals->mDescriptor = descriptor;
    internals->mDevice = status.st_dev;
    internals->mInode = status.st_ino;
    internals->mOnRequest = std::move(onRequest);
    internals->mOnRefusal = std::move(onRefusal);
    internals->mNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    // Moving the unique_ptr into the server leaves the object where it is, so raw stays valid; the
    // notifier belongs to the same object and ends with it.
    SInternals* raw = internals.get();
    QObject::connect(internals->mNotifier.get(), &QSocketNotifier::activated, [raw]() { raw->accept(); });
    return std::unique_ptr<InstanceServer>(new InstanceServer(std::move(internals)));
}

InstanceServer::InstanceServer(std::unique_ptr<SInternals> internals) : mInternals(std::move(internals)) {}

InstanceServer::~InstanceServer()
{
    // Clients still being read get no answer byte and see their connection closed.
    for (auto& [descriptor, connection] : mInternals->mConnections)
        ::close(descriptor);
    mInternals->mConnections.clear();
    mInternals->mFinished.clear();
    mInternals->mNotifier.reset();
    ::close(mInternals->mDescriptor);
    // Only our own socket: a later instance may have replaced it already.
    struct stat status;
    if ((::lstat(mInternals->mPath.c_str(), &status) == 0) && (status.st_dev == mInternals->mDevice) &&
        (status.st_ino == mInternals->mInode))
        ::unlink(mInternals->mPath.c_str());
}

const std::string& InstanceServer::socketPath() const
{
    return mInternals->mPath;
}

} // namespace platform
