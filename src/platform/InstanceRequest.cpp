/*
 * Carries a launch request between three forms: command-line arguments, the request structure and
 * the bytes of a message. A launch parses its arguments into a request; encoding writes that as a
 * header and tagged fields, and decoding rebuilds it while checking every field. A request can
 * also be turned back into arguments that the parser accepts. Both directions of the message and
 * the parser share the same limits and text check, so a change to one of those shifts what senders
 * and receivers accept together. The functions keep no state between calls; failures come back as
 * an empty string, an empty optional or an error text.
 */
#include "platform/InstanceRequest.h"

#include "platform/URLs.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace platform {

namespace {

// Four bytes without a terminating NUL, so it has to be used with sizeof and not as a C string.
constexpr char kMagic[4] = {'B', 'R', 'I', 'R'};
constexpr uint32_t kVersion = 1;

// Packs four characters with the first in the highest byte, so that writing the number big-endian
// puts the letters in the message in reading order: "kind" becomes 0x6B696E64. The array of 5 is
// the four characters and the terminator, so a tag of another length doesn't compile.
constexpr uint32_t sTag(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kKindTag = sTag("kind");
constexpr uint32_t kModifiersTag = sTag("mods");
constexpr uint32_t kActionTag = sTag("actn");
constexpr uint32_t kCommandTag = sTag("keyw");
constexpr uint32_t kParameterTextTag = sTag("appt");
constexpr uint32_t kParameterDataTag = sTag("appd");
constexpr uint32_t kURLTag = sTag("furl");

void sPutUInt32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void sPutUInt64(std::string& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// The length is narrowed to 32 bits without a check here. encodeInstanceRequest tests the sizes of
// the request's texts and data before it writes any field.
void sPutField(std::string& out, uint32_t tag, const std::string& bytes)
{
    sPutUInt32(out, tag);
    sPutUInt32(out, uint32_t(bytes.size()));
    out += bytes;
}

// Reads a big-endian number of up to 8 bytes; with more, the first ones would be shifted out. The
// caller makes sure that the bytes are there.
uint64_t sReadUInt(const uint8_t* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t index = 0; index < size; index++)
        value = (value << 8) | bytes[index];
    return value;
}

// Well-formed UTF-8 without NUL (a text that ends up in a path or a log line must not hold one).
bool sIsText(const uint8_t* bytes, size_t size)
{
    size_t index = 0;
    while (index < size) {
        uint8_t lead = bytes[index];
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            index++;
            continue;
        }
        // The lead byte gives the sequence length and the top bits of the code point; each
        // following byte adds six. C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9. A stray
        // continuation byte matches no lead pattern and is refused.
        size_t length;
        uint32_t codePoint;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else
            return false;
        // Tested before the following bytes are read, since the text may end in the middle of a
        // sequence and has no terminator to rely on.
        if (size - index < length)
            return false;
        for (size_t next = 1; next < length; next++) {
            if ((bytes[index + next] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[index + next] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by that length. It refuses
        // overlong forms: C0 80 would decode to 0 and slip a NUL past the test above, but 0 is
        // below 0x80. Surrogates and values above 0x10FFFF are no characters either.
        static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if ((codePoint < kSmallest[length]) || (codePoint > 0x10FFFF) ||
            ((codePoint >= 0xD800) && (codePoint <= 0xDFFF)))
            return false;
        index += length;
    }
    return true;
}

// Stores the reason if the caller wants one; a null pointer is allowed.
bool sRefuse(std::string* reason, const char* text)
{
    if (reason != nullptr)
        *reason = text;
    return false;
}

bool sIsTextWithin(const std::string& text, size_t limit)
{
    return (text.size() <= limit) && sIsText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Checks what the encoder will write for this kind, by the same rules the decoder applies. Command
// and parameters are looked at for a command only, as other kinds don't send them. Empty URLs
// pass, because they stand for files without one.
bool sFitsLimits(const SInstanceRequest& request)
{
    if (request.mURLs.size() > kMaxInstanceRequestURLs)
        return false;
    if ((request.mKind == EInstanceRequestKind::kDesktopAction) &&
        !isDesktopFilesAction(request.mFilesAction))
        return false;
    for (const std::string& url : request.mURLs)
        if (!sIsTextWithin(url, kMaxInstanceRequestTextSize))
            return false;
    if (request.mKind == EInstanceRequestKind::kCommand) {
        if (!sIsTextWithin(request.mCommand, kMaxInstanceRequestTextSize))
            return false;
        if (request.mParameterText && !sIsTextWithin(*request.mParameterText, kMaxInstanceRequestTextSize))
            return false;
        if (request.mParameterData && (request.mParameterData->size() > kMaxInstanceParameterDataSize))
            return false;
    }
    return true;
}

bool sStartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value of "--name=value" or of "--name value" (taking the next argument); false when the argument is
// not that option.
bool sTakeOption(const std::vector<std::string>& arguments, size_t& index, const char* name,
                 std::string& value, std::string& error)
{
    const std::string& argument = arguments[index];
    std::string prefix = std::string("--") + name;
    if (argument == prefix) {
        // True means that the option was recognised, not that it has a value: the caller must look
        // at error as well.
        if (index + 1 >= arguments.size()) {
            error = prefix + " needs a value";
            return true;
        }
        // Moves the caller's index onto the value, so that its loop doesn't read it again as an
        // argument. The value is taken whatever it looks like: after "--command", even "--" is the
        // command text.
        value = arguments[++index];
        return true;
    }
    // The "=" belongs to the comparison, so "--parameter-data=x" is not mistaken for
    // "--parameter". An empty value, as in "--command=", is accepted here.
    if (sStartsWith(argument, (prefix + "=").c_str())) {
        value = argument.substr(prefix.size() + 1);
        return true;
    }
    return false;
}

} // namespace

// The one list of accepted codes, asked by the encoder, the decoder and the command-line parser.
// The error text for --action names the same codes and has to change with it.
bool isDesktopFilesAction(uint64_t action)
{
    return (action == 1) || (action == 3) || (action == 4) || (action == 7);
}

// Writes the kind first, because the decoder refuses any field before it, then the fields of that
// kind, then the URLs in order. Members that don't belong to the kind are left out, so they don't
// survive a round trip.
std::string encodeInstanceRequest(const SInstanceRequest& request)
{
    if (!sFitsLimits(request))
        return std::string();
    std::string out(kMagic, sizeof(kMagic));
    sPutUInt32(out, kVersion);
    std::string kind;
    sPutUInt32(kind, uint32_t(request.mKind));
    sPutField(out, kKindTag, kind);
    switch (request.mKind) {
    case EInstanceRequestKind::kOpenedFiles:
        // No flags are sent as no field; the decoder then keeps the default of 0.
        if (request.mModifierFlags != 0) {
            std::string flags;
            sPutUInt64(flags, request.mModifierFlags);
            sPutField(out, kModifiersTag, flags);
        }
        break;
    case EInstanceRequestKind::kDesktopAction: {
        std::string action;
        sPutUInt64(action, request.mFilesAction);
        sPutField(out, kActionTag, action);
        break;
    }
    case EInstanceRequestKind::kCommand:
        sPutField(out, kCommandTag, request.mCommand);
        if (request.mParameterText)
            sPutField(out, kParameterTextTag, *request.mParameterText);
        if (request.mParameterData)
            sPutField(out, kParameterDataTag, *request.mParameterData);
        break;
    case EInstanceRequestKind::kPlainLaunch:
        break;
    }
    for (const std::string& url : request.mURLs)
        sPutField(out, kURLTag, url);
    // The limits on the parts don't bound the whole: 100000 URLs are allowed, but with 8 bytes of
    // header each they fit only if their texts average about 75 bytes.
    if (out.size() > kMaxInstanceMessageSize)
        return std::string();
    return out;
}

std::optional<SInstanceRequest> decodeInstanceRequest(const uint8_t* bytes, size_t size, std::string* reason)
{
    // Every failure leaves through here with an empty optional, so a partly filled request never
    // reaches the caller.
    auto refuse = [reason](const char* text) {
        sRefuse(reason, text);
        return std::optional<SInstanceRequest>();
    };
    if (size > kMaxInstanceMessageSize)
        return refuse("message too large");
    if ((size < 8) || (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0))
        return refuse("not a request message");
    if (sReadUInt(bytes + 4, 4) != kVersion)
        return refuse("unknown message version");

    SInstanceRequest request;
    // Seen fields are tracked apart from their values, since flags of 0 and an empty command are
    // valid and couldn't be told from absent ones. The two parameters are optionals and need no
    // flag.
    bool haveKind = false, haveModifiers = false, haveAction = false, haveCommand = false;
    size_t offset = 8;
    while (offset < size) {
        // offset is below size here, so the subtraction can't wrap around. A field header is 4
        // bytes of tag and 4 of length.
        if (size - offset < 8)
            return refuse("field header cut short");
        uint32_t tag = uint32_t(sReadUInt(bytes + offset, 4));
        size_t length = size_t(sReadUInt(bytes + offset + 4, 4));
        offset += 8;
        // Compared with what is left instead of adding length to offset, which could overflow
        // where size_t has 32 bits. A length of 0 at the very end is valid.
        if (length > size - offset)
            return refuse("field longer than the message");
        const uint8_t* value = bytes + offset;
        offset += length;

        // The kind comes first, so that every later field can be checked against it.
        if ((tag != kKindTag) && !haveKind)
            return refuse("field before the kind");
        switch (tag) {
        case kKindTag: {
            if (haveKind || (length != 4))
                return refuse("bad kind field");
            uint32_t kind = uint32_t(sReadUInt(value, 4));
            if ((kind < uint32_t(EInstanceRequestKind::kOpenedFiles)) ||
                (kind > uint32_t(EInstanceRequestKind::kPlainLaunch)))
                return refuse("unknown kind");
            request.mKind = EInstanceRequestKind(kind);
            haveKind = true;
            break;
        }
        case kModifiersTag:
            if (haveModifiers || (length != 8) || (request.mKind != EInstanceRequestKind::kOpenedFiles))
                return refuse("bad modifiers field");
            request.mModifierFlags = sReadUInt(value, 8);
            haveModifiers = true;
            break;
        case kActionTag:
            if (haveAction || (length != 8) || (request.mKind != EInstanceRequestKind::kDesktopAction))
                return refuse("bad action field");
            request.mFilesAction = sReadUInt(value, 8);
            if (!isDesktopFilesAction(request.mFilesAction))
                return refuse("not a desktop file action");
            haveAction = true;
            break;
        case kCommandTag:
        case kParameterTextTag: {
            bool isCommand = (tag == kCommandTag);
            // One branch serves both texts. The duplicate test differs: a second command is found
            // by its flag, a second parameter by its optional, and either may be empty.
            if ((request.mKind != EInstanceRequestKind::kCommand) || (length > kMaxInstanceRequestTextSize) ||
                !sIsText(value, length) || (isCommand ? haveCommand : request.mParameterText.has_value()))
                return refuse("bad command or parameter text field");
            std::string text(reinterpret_cast<const char*>(value), length);
            if (isCommand) {
                request.mCommand = std::move(text);
                haveCommand = true;
            } else
                request.mParameterText = std::move(text);
            break;
        }
        case kParameterDataTag:
            if ((request.mKind != EInstanceRequestKind::kCommand) ||
                (length > kMaxInstanceParameterDataSize) || request.mParameterData.has_value())
                return refuse("bad parameter data field");
            // Built with its length, since parameter data may hold any bytes, including NUL, and
            // isn't checked as text.
            request.mParameterData = std::string(reinterpret_cast<const char*>(value), length);
            break;
        case kURLTag:
            if ((length > kMaxInstanceRequestTextSize) || !sIsText(value, length))
                return refuse("bad file URL field");
            // Tested before adding, so exactly 100000 URLs are accepted and the next one refuses
            // the message.
            if (request.mURLs.size() >= kMaxInstanceRequestURLs)
                return refuse("too many files");
            request.mURLs.emplace_back(reinterpret_cast<const char*>(value), length);
            break;
        default:
            return refuse("unknown field");
        }
    }
    if (!haveKind)
        return refuse("no kind");
    // Fields may follow the kind in any order, so a missing one shows only after the last field.
    // Absent modifiers are no error.
    if ((request.mKind == EInstanceRequestKind::kDesktopAction) && !haveAction)
        return refuse("desktop action without its action");
    if ((request.mKind == EInstanceRequestKind::kCommand) && !haveCommand)
        return refuse("command without its text");
    return request;
}

std::string fileURLTextForArgument(const std::string& argument, const std::string& workingFolder)
{
    if (argument.empty())
        return std::string();
    // Desktop launchers may hand URLs instead of paths.
    if (sStartsWith(argument, "file:")) {
        URLRef url = createURL(argument, nullptr);
        return url ? url->mText : std::string();
    }
    std::string path = argument;
    if (path.front() != '/') {
        // A relative path needs an absolute folder to start from; without one there is no URL.
        // With "/home", "a.wav" becomes "/home/a.wav", and a folder that already ends in "/" gets
        // no second one.
        if (workingFolder.empty() || (workingFolder.front() != '/'))
            return std::string();
        path = workingFolder + ((workingFolder.back() == '/') ? "" : "/") + path;
    }
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder. A path that doesn't exist is
    // treated as a file and still gets a URL.
    bool isDirectory = (::stat(path.c_str(), &status) == 0) && S_ISDIR(status.st_mode);
    URLRef url = createFileURL(path, isDirectory);
    return url ? url->mText : std::string();
}

// Works in two passes: the loop sorts arguments into options and files, then the combination of
// options decides the kind. A repeated option replaces the earlier value. At the first error it
// returns with mRequest empty.
SCommandLineResult parseInstanceCommandLine(const std::vector<std::string>& arguments,
                                            const std::string& workingFolder, uint64_t modifierFlags)
{
    SCommandLineResult result;
    std::optional<std::string> action, command, parameterText, parameterDataFile;
    std::vector<std::string> files;
    bool filesOnly = false;
    for (size_t index = 0; index < arguments.size(); index++) {
        const std::string& argument = arguments[index];
        // A single "-" counts as a file name. Other names that begin with "-" must come after
        // "--", which itself is not kept; a second "--" is then a file.
        if (filesOnly || !sStartsWith(argument, "-") || (argument == "-")) {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            filesOnly = true;
            continue;
        }
        std::string value, error;
        if (sTakeOption(arguments, index, "action", value, error))
            action = value;
        else if (sTakeOption(arguments, index, "command", value, error))
            command = value;
        else if (sTakeOption(arguments, index, "parameter-data", value, error))
            parameterDataFile = value;
        else if (sTakeOption(arguments, index, "parameter", value, error))
            parameterText = value;
        else
            error = "unknown option " + argument;
        if (!error.empty()) {
            result.mError = error;
            return result;
        }
    }

    SInstanceRequest request;
    if (action) {
        if (command || parameterText || parameterDataFile) {
            result.mError = "--action can't be combined with --command or a parameter";
            return result;
        }
        char* end = nullptr;
        unsigned long long code = std::strtoull(action->c_str(), &end, 10);
        // Parsing must stop at the end of the text, so "4x" is refused. An empty text also ends at
        // its terminator and needs its own test.
        if (action->empty() || (*end != '\0') || !isDesktopFilesAction(code)) {
            result.mError = "--action takes 1, 3, 4 or 7";
            return result;
        }
        request.mKind = EInstanceRequestKind::kDesktopAction;
        request.mFilesAction = code;
    } else if (command) {
        // Only the command line makes the two exclusive; the message format allows both in one
        // request.
        if (parameterText && parameterDataFile) {
            result.mError = "--parameter and --parameter-data can't both be given";
            return result;
        }
        if (!sIsTextWithin(*command, kMaxInstanceRequestTextSize) ||
            (parameterText && !sIsTextWithin(*parameterText, kMaxInstanceRequestTextSize))) {
            result.mError = "the command or its parameter is not UTF-8 text of a sensible length";
            return result;
        }
        request.mKind = EInstanceRequestKind::kCommand;
        request.mCommand = *command;
        request.mParameterText = parameterText;
        if (parameterDataFile) {
            std::ifstream stream(*parameterDataFile, std::ios::binary);
            if (!stream) {
                result.mError = "can't read the parameter data file " + *parameterDataFile;
                return result;
            }
            std::string data;
            char buffer[65536];
            // The last, short block makes read fail although it delivered bytes, hence the test of
            // gcount. A file of 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
            while (stream.read(buffer, sizeof(buffer)) || (stream.gcount() > 0)) {
                data.append(buffer, size_t(stream.gcount()));
                // Checked after each block, so an oversized file is given up at most one block
                // past the limit instead of being read whole. Exactly 1 MiB is accepted.
                if (data.size() > kMaxInstanceParameterDataSize) {
                    result.mError = "the parameter data file is larger than 1 MiB";
                    return result;
                }
            }
            request.mParameterData = std::move(data);
        }
    } else if (parameterText || parameterDataFile) {
        result.mError = "a parameter needs --command";
        return result;
    } else if (files.empty()) {
        request.mKind = EInstanceRequestKind::kPlainLaunch;
    } else {
        request.mKind = EInstanceRequestKind::kOpenedFiles;
        // Other modifier bits are dropped, so they can't make two otherwise equal requests differ.
        request.mModifierFlags = modifierFlags & (kOptionKeyModifierFlag | kCommandKeyModifierFlag);
    }

    if (files.size() > kMaxInstanceRequestURLs) {
        result.mError = "too many files";
        return result;
    }
    for (const std::string& file : files) {
        // Each file keeps its place in the list, even when its URL comes back empty.
        std::string url = fileURLTextForArgument(file, workingFolder);
        // A URL beyond the limit can't name an existing file: it goes as one that could not be made.
        request.mURLs.push_back(sIsTextWithin(url, kMaxInstanceRequestTextSize) ? url : std::string());
    }
    result.mRequest = std::move(request);
    return result;
}

// The inverse of parseInstanceCommandLine for a new process. Modifier flags have no option,
// because the parser gets them as an argument of its own.
std::vector<std::string> instanceCommandLineForRequest(const SInstanceRequest& request,
                                                       const std::string& dataFilePath)
{
    std::vector<std::string> arguments;
    switch (request.mKind) {
    case EInstanceRequestKind::kDesktopAction:
        arguments.push_back("--action=" + std::to_string(request.mFilesAction));
        break;
    case EInstanceRequestKind::kCommand:
        arguments.push_back("--command=" + request.mCommand);
        // Text wins when both parameters are set, since the parser refuses the two options
        // together. The "=" form keeps each option and its value in one argument.
        if (request.mParameterText)
            arguments.push_back("--parameter=" + *request.mParameterText);
        else if (request.mParameterData)
            arguments.push_back("--parameter-data=" + dataFilePath);
        break;
    case EInstanceRequestKind::kOpenedFiles:
    case EInstanceRequestKind::kPlainLaunch:
        break;
    }
    // Ends the options, so whatever follows is read as a file. Empty URLs are skipped, as they
    // name nothing a new instance could open.
    arguments.push_back("--");
    for (const std::string& url : request.mURLs)
        if (!url.empty())
            arguments.push_back(url);
    return arguments;
}

} // namespace platform
