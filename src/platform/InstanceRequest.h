// A batch of files handed to the application from outside: files opened from the file manager or the
// command line (with the modifier keys held while they were opened), a desktop action naming a file
// action, or a command with an optional parameter text or data (the contextual-menu request). A second
// launch hands its batch to the running instance as one message over the single-instance socket
// (SingleInstance.h); the first launch keeps it for itself.
//
// The message is ours and comes through a socket another process wrote to, so reading it checks every
// length against what is left and against the limits below, and answers nothing rather than a part.
//
// Message layout (all numbers big-endian): the magic "BRIR", a version (UInt32, 1), then fields, each a
// four-byte tag, a length (UInt32) and that many bytes:
//   'kind' 4 bytes: 1 opened files, 2 desktop action, 3 command, 4 plain launch (required, once)
//   'mods' 8 bytes: the modifier flags of opened files (option bit 19, command bit 20) (at most once)
//   'actn' 8 bytes: the file action of a desktop action (at most once)
//   'keyw' the command text, UTF-8 (commands only, required there, once)
//   'appt' the parameter text, UTF-8 (commands only, at most once)
//   'appd' the parameter data, bytes (commands only, at most once)
//   'furl' one file URL text, UTF-8 (any number, in order; empty when the sender could make none)
// Any other tag, a field of the wrong size, a repeated field or a field of another kind refuses the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class EInstanceRequestKind : uint32_t {
    kOpenedFiles = 1,
    kDesktopAction = 2,
    kCommand = 3,
    // A launch without files: the running instance shows itself.
    kPlainLaunch = 4,
};

// The modifier flags that count for opened files.
constexpr uint64_t kOptionKeyModifierFlag = uint64_t(1) << 19;
constexpr uint64_t kCommandKeyModifierFlag = uint64_t(1) << 20;

// The file actions a desktop action may name (import to the database, import to a convert session, rapid
// convert with the stored settings, rapid convert showing the settings first).
bool isDesktopFilesAction(uint64_t action);

// Limits of a message and of its parts.
constexpr size_t kMaxInstanceMessageSize = 8 * 1024 * 1024;
constexpr size_t kMaxInstanceRequestURLs = 100000;
constexpr size_t kMaxInstanceRequestTextSize = 64 * 1024;
constexpr size_t kMaxInstanceParameterDataSize = 1024 * 1024;

struct SInstanceRequest
{
    EInstanceRequestKind mKind = EInstanceRequestKind::kPlainLaunch;
    uint64_t mModifierFlags = 0;
    uint64_t mFilesAction = 0;
    std::string mCommand;
    std::optional<std::string> mParameterText;
    std::optional<std::string> mParameterData;
    // File URL texts in the order given; an empty one stands for a file whose URL could not be made.
    std::vector<std::string> mURLs;

    bool operator==(const SInstanceRequest& other) const = default;
};

// The message's bytes (without the socket's length prefix); empty when the request exceeds a limit.
std::string encodeInstanceRequest(const SInstanceRequest& request);
// The request, or nothing with the reason when the bytes are not a whole and valid message.
std::optional<SInstanceRequest> decodeInstanceRequest(const uint8_t* bytes, size_t size, std::string* reason);

// The command line of a launch, after the toolkit took its own options. Options:
//   --action=N (or --action N)   a desktop action, N one of 1, 3, 4, 7
//   --command=TEXT               a command; with --parameter=TEXT or --parameter-data=FILE
//   --                           the rest are files
// Every other argument is a file or folder, made absolute against the working folder. Without options a
// launch with files is an opened-files batch with the modifier flags given, and one without files a plain
// launch.
struct SCommandLineResult
{
    std::optional<SInstanceRequest> mRequest;
    // Set when the command line is wrong; the request is then empty.
    std::string mError;
};
SCommandLineResult parseInstanceCommandLine(const std::vector<std::string>& arguments,
                                            const std::string& workingFolder, uint64_t modifierFlags);

// The command line that makes a new instance run the request (the parameter data is read from
// dataFilePath, which the caller fills, since data may not travel as an argument).
std::vector<std::string> instanceCommandLineForRequest(const SInstanceRequest& request,
                                                       const std::string& dataFilePath);

// The file URL text of a path (absolute, or made so against the working folder); empty when none can be
// made. A folder's URL ends with "/".
std::string fileURLTextForArgument(const std::string& argument, const std::string& workingFolder);

} // namespace platform
