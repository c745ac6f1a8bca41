// Spreadsheet text from outside, as the metadata importer reads it: the first byte picks the delimiter
// kind (tab, comma or detected); the rest is written to a scratch file and read back row by row through
// the importer's reading of column titles, and each line is also split on its own. Every row must hold
// no more rows than the file had bytes, and no split field longer than its line.
#include "FuzzSupport.h"

#include "jobs/metadataimport/CMetadataImporter.h"
#include "jobs/metadataimport/DelimitedText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string sScratchFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string scratch =
        (std::filesystem::temp_directory_path() / "brindlewood-fuzz-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    });
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
    sScratchFile = scratch + "/rows.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt32 delimiterKind = input.takeByte() % 3;
    {
        std::ofstream stream(sScratchFile, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(input.getRemainingBytes()),
                     std::streamsize(input.getRemainingSize()));
    }
    CMetadataImporter importer(nullptr, nullptr, nullptr);
    importer.setInputFile(CFileX(CURLX(CString(sScratchFile), false, CURLX::kPathStylePOSIX)), delimiterKind);
    TNArray<TArray<CString>> rows;
    fuzz::sUse(importer.readColumnTitles(1000, rows));
    fuzz::sCheck(rows.getCount() <= input.getRemainingSize(), "metadatatextFuzzer.cpp",
                 "more rows than bytes");
    for (UInt32 i = 0; i < rows.getCount(); i++)
        for (UInt32 j = 0; j < rows[i].getCount(); j++)
            fuzz::sUse(rows[i][j].getLength());

    CString text = fuzz::sTextOf(input.takeRest());
    TArray<CString> lines = text.components(CString("\n"), false);
    UInt32 kind = delimiterKind;
    for (UInt32 i = 0; i < lines.getCount(); i++) {
        TArray<CString> fields = splitDelimitedLine(lines[i], kind);
        fuzz::sCheck(kind != kDelimiterKindDetect, "metadatatextFuzzer.cpp", "detection left unsettled");
        for (UInt32 j = 0; j < fields.getCount(); j++)
            fuzz::sCheck(fields[j].getLength() <= lines[i].getLength(), "metadatatextFuzzer.cpp",
                         "a field outgrew its line");
    }
    return 0;
}
