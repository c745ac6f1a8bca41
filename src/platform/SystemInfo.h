// What the machine tells about itself: the distribution from os-release, the kernel from uname, the
// processors and memory from sysconf and /proc/cpuinfo, and the version text of the audio back end the
// program is built for. Nothing is cached here; the toolbox keeps what it has read.
#pragma once

#include "platform/Types.h"

#include <string>

namespace platform {

// The fields of an os-release file that name the system: NAME and VERSION_ID, unquoted.
struct SOSRelease
{
    std::string mName;
    std::string mVersionID;
};

// Reads /etc/os-release, else /usr/lib/os-release; false when neither can be read.
bool readOSRelease(SOSRelease& release);
// The text of an os-release file: one KEY=value per line, the value bare or in single or double quotes
// (with backslash escapes inside double quotes); comments and other lines are skipped.
SOSRelease parseOSRelease(const std::string& text);

// The kernel's name ("Linux") and release ("6.1.0-18-amd64"), from uname; empty when uname fails.
std::string getKernelName();
std::string getKernelRelease();

// The processors that are online; 0 when the system can't tell.
UInt32 getOnlineProcessorCount();
// The first "model name" of /proc/cpuinfo, at most 1024 bytes; empty when there is none.
std::string getProcessorModelName();
std::string parseProcessorModelName(const std::string& cpuInfo);

// The installed memory in bytes (0 when the system can't tell) and the memory page size.
UInt64 getPhysicalMemorySize();
UInt32 getMemoryPageSize();

// The version text of the audio back end, fixed when the program was built: "PortAudio" and the version
// pkg-config gave, or "Unknown" when the back end's development files were not installed.
const char* getAudioBackEndVersionText();

} // namespace platform
