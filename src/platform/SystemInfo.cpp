/*
 * Answers questions about the machine by asking the system on each call, apart from one text fixed
 * at build time, and turns a failure into an empty text, a zero, false or a fallback value. The
 * two texts that need parsing are read whole by sReadFile and handed to parseOSRelease and
 * parseProcessorModelName, which touch no file themselves. No state is kept between calls, so they
 * need no order.
 */
#include "platform/SystemInfo.h"

#include <fstream>
#include <sstream>

#include <sys/utsname.h>
#include <unistd.h>

#ifndef BRINDLEWOOD_AUDIO_BACKEND_VERSION
#define BRINDLEWOOD_AUDIO_BACKEND_VERSION "Unknown"
#endif

namespace platform {

namespace {

bool sReadFile(const char* path, std::string& text)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    std::ostringstream contents;
    // Copies up to the end of the stream instead of asking for a size first, because files under
    // /proc report a size of 0. An empty file gives an empty text and still counts as read.
    contents << stream.rdbuf();
    text = contents.str();
    return true;
}

std::string sWithoutTrailingWhitespace(std::string text)
{
    while (!text.empty() && ((text.back() == ' ') || (text.back() == '\t') || (text.back() == '\r')))
        text.pop_back();
    return text;
}

std::string sWithoutLeadingWhitespace(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    return (start == std::string::npos) ? std::string() : text.substr(start);
}

// A value of an os-release line: quotes taken away, escapes inside double quotes resolved.
std::string sUnquoted(const std::string& value)
{
    if ((value.size() >= 2) && (value.front() == '\'') && (value.back() == '\''))
        return value.substr(1, value.size() - 2);
    if ((value.size() >= 2) && (value.front() == '"') && (value.back() == '"')) {
        std::string text;
        for (size_t i = 1; i + 1 < value.size(); i++) {
            // The test on i + 2 keeps the closing quote from being taken as the escaped character:
            // a backslash just before it stays as it is.
            if ((value[i] == '\\') && (i + 2 < value.size()))
                i++;
            text += value[i];
        }
        return text;
    }
    return value;
}

} // namespace

SOSRelease parseOSRelease(const std::string& text)
{
    SOSRelease release;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = sWithoutTrailingWhitespace(sWithoutLeadingWhitespace(line));
        // The first = ends the key, so a value may hold more of them.
        size_t equals = line.find('=');
        if (line.empty() || (line[0] == '#') || (equals == std::string::npos))
            continue;
        std::string key = line.substr(0, equals);
        // Whole keys are compared, so PRETTY_NAME does not pass for NAME. When a key comes twice,
        // the later line wins.
        if (key == "NAME")
            release.mName = sUnquoted(line.substr(equals + 1));
        else if (key == "VERSION_ID")
            release.mVersionID = sUnquoted(line.substr(equals + 1));
    }
    return release;
}

bool readOSRelease(SOSRelease& release)
{
    std::string text;
    // When neither file opens, release is left as it was.
    if (!sReadFile("/etc/os-release", text) && !sReadFile("/usr/lib/os-release", text))
        return false;
    release = parseOSRelease(text);
    return true;
}

std::string getKernelName()
{
    struct utsname names;
    return (::uname(&names) == 0) ? std::string(names.sysname) : std::string();
}

std::string getKernelRelease()
{
    struct utsname names;
    return (::uname(&names) == 0) ? std::string(names.release) : std::string();
}

UInt32 getOnlineProcessorCount()
{
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return (count > 0) ? UInt32(count) : 0;
}

std::string parseProcessorModelName(const std::string& cpuInfo)
{
    constexpr size_t kMaximumLength = 1024;
    std::istringstream lines(cpuInfo);
    for (std::string line; std::getline(lines, line);) {
        size_t colon = line.find(':');
        if ((colon == std::string::npos) ||
            (sWithoutTrailingWhitespace(line.substr(0, colon)) != "model name"))
            continue;
        std::string name = sWithoutTrailingWhitespace(sWithoutLeadingWhitespace(line.substr(colon + 1)));
        if (name.size() > kMaximumLength) {
            // Cut on a character boundary: never between the bytes of one UTF-8 character.
            size_t length = kMaximumLength;
            // name[length] is the first byte to be dropped. While it is a continuation byte the
            // cut moves back: a three-byte character at 1022 to 1024 goes whole, and 1022 bytes
            // stay.
            while ((length > 0) && ((UInt8(name[length]) & 0xC0) == 0x80))
                length--;
            name.resize(length);
        }
        return name;
    }
    return std::string();
}

std::string getProcessorModelName()
{
    std::string cpuInfo;
    return sReadFile("/proc/cpuinfo", cpuInfo) ? parseProcessorModelName(cpuInfo) : std::string();
}

UInt64 getPhysicalMemorySize()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, so that the product is formed in 64 bits even where long has 32.
    return ((pages > 0) && (pageSize > 0)) ? UInt64(pages) * UInt64(pageSize) : 0;
}

UInt32 getMemoryPageSize()
{
    long pageSize = ::sysconf(_SC_PAGESIZE);
    return (pageSize > 0) ? UInt32(pageSize) : 4096;
}

const char* getAudioBackEndVersionText()
{
    return BRINDLEWOOD_AUDIO_BACKEND_VERSION;
}

} // namespace platform
