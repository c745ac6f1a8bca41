// The toolbox reader against the damaged lists: each one refused at open, or read with the damaged value
// absent (or, for a number whose bytes are cut, 0), never a read outside the objects. And the corpus
// folder: it holds every damaged list, and every file in it replays through the reader.
#include "toolbox/CBinaryPropertyList.h"

#include "../DamagedBinaryPropertyLists.h"
#include "../FileBytes.h"
#include "../LogCapture.h"
#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// What the toolbox reader makes of a damaged list.
enum class ERead {
    kRefused,      // empty, kBinaryPropertyListUnknownFormatError
    kAbsent,       // "ok" reads 5, "v" is absent
    kZero,         // "v" is the number 0 of the marker's kind: its bytes are cut
    kSelf,         // "v" is the root again, lazily
    kThroughArray, // "v" is a dictionary whose "ok" is an array holding it
    kCycle,        // "v" leads back to itself after three dictionaries
};

const std::map<std::string, ERead>& sExpectations()
{
    static const std::map<std::string, ERead> sMap = {
        {"header-only", ERead::kRefused},
        {"truncated-header", ERead::kRefused},
        {"shorter-than-header-and-trailer", ERead::kRefused},
        {"truncated-inside-object", ERead::kRefused},
        {"truncated-offset-table", ERead::kRefused},
        {"truncated-trailer", ERead::kRefused},
        {"wrong-version", ERead::kRefused},
        {"offset-size-0", ERead::kRefused},
        {"offset-size-9", ERead::kRefused},
        {"reference-size-0", ERead::kRefused},
        {"reference-size-9", ERead::kRefused},
        {"object-count-0", ERead::kRefused},
        {"object-count-2-to-the-62", ERead::kRefused},
        {"object-count-overlapping-trailer", ERead::kRefused},
        {"top-object-equal-to-count", ERead::kRefused},
        {"top-object-huge", ERead::kRefused},
        {"offset-table-inside-header", ERead::kRefused},
        {"offset-table-past-end", ERead::kRefused},
        {"offset-table-overlapping-trailer", ERead::kRefused},
        {"offset-table-offset-huge", ERead::kRefused},
        {"root-offset-into-trailer", ERead::kRefused},
        {"root-offset-into-offset-table", ERead::kRefused},
        {"root-offset-inside-header", ERead::kRefused},
        {"root-not-a-dictionary", ERead::kRefused},
        {"offsets-all-at-one-string", ERead::kRefused},
        {"root-count-2-to-the-62", ERead::kRefused},
        {"root-one-reference-short", ERead::kRefused},
        {"string-count-2-to-the-62", ERead::kAbsent},
        {"string-one-byte-short", ERead::kAbsent},
        {"utf16-count-2-to-the-62", ERead::kAbsent},
        {"utf16-one-byte-short", ERead::kAbsent},
        {"data-count-2-to-the-62", ERead::kAbsent},
        {"data-one-byte-short", ERead::kAbsent},
        {"array-count-2-to-the-62", ERead::kAbsent},
        {"array-one-reference-short", ERead::kAbsent},
        {"dictionary-count-2-to-the-62", ERead::kAbsent},
        {"dictionary-one-reference-short", ERead::kAbsent},
        {"count-marker-cut", ERead::kAbsent},
        {"count-one-byte-short", ERead::kAbsent},
        {"integer-one-byte-short", ERead::kZero},
        {"float64-one-byte-short", ERead::kZero},
        {"float32-one-byte-short", ERead::kZero},
        {"array-reference-past-last-object", ERead::kAbsent},
        {"dictionary-reference-past-last-object", ERead::kAbsent},
        {"value-offset-into-trailer", ERead::kAbsent},
        {"value-offset-into-offset-table", ERead::kAbsent},
        {"value-offset-inside-header", ERead::kAbsent},
        {"value-offset-past-end", ERead::kAbsent},
        {"marker-0x01", ERead::kAbsent},
        {"marker-0x70", ERead::kAbsent},
        {"marker-0x9A", ERead::kAbsent},
        {"marker-0xB3", ERead::kAbsent},
        {"marker-0xC1", ERead::kAbsent},
        {"marker-0xE0", ERead::kAbsent},
        {"marker-0xFF", ERead::kAbsent},
        {"dictionary-containing-itself", ERead::kSelf},
        {"array-containing-itself", ERead::kAbsent},
        {"dictionary-containing-itself-through-array", ERead::kThroughArray},
        {"three-dictionary-cycle", ERead::kCycle},
    };
    return sMap;
}

CDictionary sReadFile(const std::string& path, ResultCode& result)
{
    return CBinaryPropertyList::dictionaryFrom(
        CByteParceller(new CMappedFileDataSource(CFile(CFilesystemPath(CString(path))))), result);
}

// What differs from the expectation, or nothing. Reads lazily, so it runs while the log is captured and
// leaves the assertions to the caller.
std::string sMismatch(const CDictionary& dictionary, ResultCode result, ERead expected)
{
    if (expected == ERead::kRefused) {
        if ((result != kBinaryPropertyListUnknownFormatError) || (dictionary.getCount() != 0))
            return "not refused";
        return "";
    }
    if (result != kNoError)
        return "refused";
    if (dictionary.getSInt8(CString("ok")) != 5)
        return "\"ok\" is not 5";
    const CString v("v"), ok("ok");
    switch (expected) {
    case ERead::kAbsent:
        if ((dictionary.getCount() != 2) || dictionary.contains(v))
            return "\"v\" is not absent";
        break;
    case ERead::kZero: {
        if (!dictionary.contains(v))
            return "\"v\" is absent";
        const SDictionaryValue& value = dictionary.getValue(v);
        if ((value.mValue.mUInt64 != 0) ||
            ((value.mKind != SDictionaryValue::kSInt64) && (value.mKind != SDictionaryValue::kFloat64) &&
             (value.mKind != SDictionaryValue::kFloat32)))
            return "\"v\" is not a number 0";
        break;
    }
    case ERead::kSelf: {
        CDictionary inner = dictionary;
        for (int depth = 0; depth < 20; depth++)
            inner = inner.getDictionary(v);
        if ((inner.getCount() != 2) || (inner.getSInt8(ok) != 5))
            return "the root is not found again under \"v\"";
        break;
    }
    case ERead::kThroughArray: {
        CDictionary inner = dictionary.getDictionary(v);
        for (int depth = 0; depth < 20; depth++) {
            TArray<CDictionary> array = inner.getArrayOfDictionaries(ok);
            if (array.getCount() != 1)
                return "the array ends at depth " + std::to_string(depth);
            inner = array[0];
        }
        break;
    }
    case ERead::kCycle: {
        CDictionary inner = dictionary.getDictionary(v);
        for (int depth = 0; depth < 20; depth++) {
            if (inner.getCount() != 1)
                return "the cycle ends at depth " + std::to_string(depth);
            inner = inner.getDictionary(ok);
        }
        break;
    }
    case ERead::kRefused:
        break;
    }
    return "";
}

std::string sReadAndCompare(const std::string& path, ERead expected)
{
    CLogCapture capture;
    ResultCode result = kNoError;
    CDictionary dictionary = sReadFile(path, result);
    return sMismatch(dictionary, result, expected);
}

class DamagedBinaryPropertyList : public CTestFolderFixture
{
};

TEST_F(DamagedBinaryPropertyList, EachIsRefusedOrReadsWithoutTheDamagedValue)
{
    for (const SDamagedPropertyList& list : damagedPropertyLists()) {
        auto expected = sExpectations().find(list.name);
        ASSERT_NE(expected, sExpectations().end()) << list.name << " has no expectation";
        makeFile(list.name, std::string(list.bytes.begin(), list.bytes.end()));
        EXPECT_EQ(sReadAndCompare(pathOf(list.name), expected->second), "") << list.name;
    }
}

std::string sContents(const std::filesystem::path& path)
{
    return testfiles::sFileBytes(path);
}

// With BRINDLEWOOD_WRITE_BPLIST_CORPUS set, the folder is written from the table instead.
TEST(BinaryPropertyListCorpus, HoldsEveryDamagedList)
{
    const std::filesystem::path folder(BRINDLEWOOD_BPLIST_CORPUS);
    bool write = std::getenv("BRINDLEWOOD_WRITE_BPLIST_CORPUS") != nullptr;
    if (write)
        std::filesystem::create_directories(folder);
    for (const SDamagedPropertyList& list : damagedPropertyLists()) {
        std::filesystem::path path = folder / (list.name + ".bplist");
        std::string bytes(list.bytes.begin(), list.bytes.end());
        if (write)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(sContents(path), bytes) << path << " differs from the table; rewrite the folder with "
                                          << "BRINDLEWOOD_WRITE_BPLIST_CORPUS=1";
    }
}

// Every file of the folder, including those a fuzzer adds later: refused, or read as far as its values go.
TEST(BinaryPropertyListCorpus, EveryFileReplaysThroughTheToolboxReader)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLEWOOD_BPLIST_CORPUS)) {
        std::string name = entry.path().stem().string();
        auto expected = sExpectations().find(name);
        if (expected != sExpectations().end()) {
            EXPECT_EQ(sReadAndCompare(entry.path().string(), expected->second), "") << name;
        } else {
            // Refused, or read as far as its top dictionary; what its values hold is its own.
            CLogCapture capture;
            ResultCode result = kNoError;
            UInt32 items = sReadFile(entry.path().string(), result).getCount();
            capture.take();
            if (result != kNoError) {
                EXPECT_EQ(items, 0u) << name;
            }
        }
        count++;
    }
    EXPECT_GE(count, int(damagedPropertyLists().size()));
}

} // namespace
