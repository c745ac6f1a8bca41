// One running instance of the application per user: the first launch listens on a local socket, and
// every later launch (or a droplet) hands its batch of files over that socket and ends.
//
// The socket is "Halcyra/Brindlewood.socket" in $XDG_RUNTIME_DIR, the user's private runtime folder; the
// "Halcyra" folder is made 0700 and used only when it is ours and closed to others; the socket itself is
// 0600, and the server also refuses every peer whose user ID (SO_PEERCRED) is not its own. Without
// $XDG_RUNTIME_DIR there is no single instance: each launch runs on its own.
//
// On the socket a message is its length (UInt32, big-endian, at most kMaxInstanceMessageSize) followed by
// the request's bytes (InstanceRequest.h); the server answers one byte: 0 taken, 1 refused. A client that
// says nothing for kInstanceClientTimeoutMs is dropped.
//
// A lock file beside the socket makes "hand over, else become the instance" one step, so that two launches
// at the same moment end with one instance.
#pragma once

#include "platform/InstanceRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

constexpr int kInstanceClientTimeoutMs = 10000;

// The socket's path; empty without a usable runtime folder (a reason is given).
std::string getInstanceSocketPath(std::string* reason);

enum class EHandOverResult {
    // The running instance took the request.
    kHandedOver,
    // No instance runs (or there is no runtime folder).
    kNoInstance,
    // An instance runs but refused the request or did not answer in time.
    kFailed,
};

// Holds the lock beside the socket while it lives (no lock without a runtime folder).
class InstanceLock
{
public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int mDescriptor = -1;
};

// Hands the request to the running instance; error gets a reason on kFailed.
EHandOverResult handOverToRunningInstance(const SInstanceRequest& request, std::string* error);

// The droplet's way in: hands the request over, or, when no instance runs, starts the executable with the
// request on its command line (parameter data through its standard input). True when either worked.
bool handOverOrStartInstance(const SInstanceRequest& request, const std::string& executablePath,
                             std::string* error);

// The running instance's side: listens while it lives and calls the handler on the main loop with each
// request taken. Refused messages are reported to the refusal handler with the reason.
class InstanceServer
{
public:
    using RequestHandler = std::function<void(const SInstanceRequest& request)>;
    using RefusalHandler = std::function<void(const std::string& reason)>;

    // Binds the socket (a stale one left by an ended instance is replaced); null with a reason when that
    // fails. Call it while holding the InstanceLock, after handOverToRunningInstance answered kNoInstance.
    static std::unique_ptr<InstanceServer> listen(RequestHandler onRequest, RefusalHandler onRefusal,
                                                  std::string* error);
    ~InstanceServer();

    const std::string& socketPath() const;

private:
    struct SInternals;
    explicit InstanceServer(std::unique_ptr<SInternals> internals);
    std::unique_ptr<SInternals> mInternals;
};

} // namespace platform
