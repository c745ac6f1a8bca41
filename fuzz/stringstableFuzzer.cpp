// Strings tables as the interface reads them from its resources: the bytes parsed as a table, and every
// entry read checked to be text the interface can show.
#include "FuzzSupport.h"

#include "views/CStringsTable.h"

#include <QString>

#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> entries;
    size_t errorOffset = 0;
    bool parsed = CStringsTable::parse(text, entries, errorOffset);
    if (!parsed && (errorOffset > size))
        std::abort();
    for (const auto& [key, value] : entries) {
        // Only UTF-8 is taken: converting to the interface's text and back gives the bytes again.
        if ((QString::fromUtf8(key.data(), qsizetype(key.size())).toUtf8().toStdString() != key) ||
            (QString::fromUtf8(value.data(), qsizetype(value.size())).toUtf8().toStdString() != value))
            std::abort();
    }
    fuzz::sUse(entries.size());
    return 0;
}
