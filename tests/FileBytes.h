// A whole file read in one go. The tests read back every file the code writes, often hundreds per suite;
// read through stream iterators a byte costs a dozen calls in the sanitizer build (nothing is inlined at
// -O0), which made reading back decoded audio half the time of the surround tests.
#pragma once

#include <fstream>
#include <string>

namespace testfiles {

// The bytes of the file, as a string or a vector of bytes; empty when it can't be read.
template <typename TBytes = std::string> inline TBytes sFileBytes(const std::string& path)
{
    TBytes bytes;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? std::streamoff(file.tellg()) : -1;
    if (size <= 0)
        return bytes;
    bytes.resize(size_t(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

} // namespace testfiles
