// The archive reader and the document layer's reader against the damaged lists: each list refused at open,
// or read with the damaged value giving its default, never a read outside the objects. The corpus folder's
// files replay through both, the archive reading them as mapped files.
#include "framework/CArchive.h"

#include "../DamagedBinaryPropertyLists.h"
#include "../FileBytes.h"
#include "../LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

// What the archive makes of a damaged list.
enum class EArchiveRead {
    kRefused,        // kArchiveUnknownFormatError, the root empty
    kTooShort,       // kArchiveNotBigEnoughError, the root empty
    kDefaults,       // "ok" reads 5; "v" gives every getter's default or an empty container
    kMissing,        // as kDefaults, and "v" names no object: no kind, and no integer either
    kIntegerDefault, // "v" is an integer whose bytes are cut: the default
    kRealZero,       // "v" is a real whose bytes are cut: 0
    kMissingItem,    // "v" is an array of one item that names no object
    kMissingValue,   // "v" is a dictionary whose one value names no object
    kSelf,           // "v" is the root: refused as a container holding itself
    kArrayOfItself,  // "v" is an array holding itself
    kThroughArray,   // "v" is a dictionary whose "ok" is an array holding it
    kCycle,          // "v" leads back to itself after three dictionaries
};

const std::map<std::string, EArchiveRead>& sExpectations()
{
    using E = EArchiveRead;
    static const std::map<std::string, EArchiveRead> sMap = {
        {"header-only", E::kTooShort},
        {"truncated-header", E::kRefused},
        {"shorter-than-header-and-trailer", E::kTooShort},
        {"truncated-inside-object", E::kRefused},
        {"truncated-offset-table", E::kRefused},
        {"truncated-trailer", E::kRefused},
        {"wrong-version", E::kRefused},
        {"offset-size-0", E::kRefused},
        {"offset-size-9", E::kRefused},
        {"reference-size-0", E::kRefused},
        {"reference-size-9", E::kRefused},
        {"object-count-0", E::kRefused},
        {"object-count-2-to-the-62", E::kRefused},
        {"object-count-overlapping-trailer", E::kRefused},
        {"top-object-equal-to-count", E::kRefused},
        {"top-object-huge", E::kRefused},
        {"offset-table-inside-header", E::kRefused},
        {"offset-table-past-end", E::kRefused},
        {"offset-table-overlapping-trailer", E::kRefused},
        {"offset-table-offset-huge", E::kRefused},
        {"root-offset-into-trailer", E::kRefused},
        {"root-offset-into-offset-table", E::kRefused},
        {"root-offset-inside-header", E::kRefused},
        {"root-not-a-dictionary", E::kRefused},
        {"offsets-all-at-one-string", E::kRefused},
        {"root-count-2-to-the-62", E::kRefused},
        {"root-one-reference-short", E::kRefused},
        {"string-count-2-to-the-62", E::kDefaults},
        {"string-one-byte-short", E::kDefaults},
        {"utf16-count-2-to-the-62", E::kDefaults},
        {"utf16-one-byte-short", E::kDefaults},
        {"data-count-2-to-the-62", E::kDefaults},
        {"data-one-byte-short", E::kDefaults},
        {"array-count-2-to-the-62", E::kDefaults},
        {"array-one-reference-short", E::kDefaults},
        {"dictionary-count-2-to-the-62", E::kDefaults},
        {"dictionary-one-reference-short", E::kDefaults},
        {"count-marker-cut", E::kDefaults},
        {"count-one-byte-short", E::kDefaults},
        {"integer-one-byte-short", E::kIntegerDefault},
        {"float64-one-byte-short", E::kRealZero},
        {"float32-one-byte-short", E::kRealZero},
        {"array-reference-past-last-object", E::kMissingItem},
        {"dictionary-reference-past-last-object", E::kMissingValue},
        {"value-offset-into-trailer", E::kMissing},
        {"value-offset-into-offset-table", E::kMissing},
        {"value-offset-inside-header", E::kMissing},
        {"value-offset-past-end", E::kMissing},
        {"marker-0x01", E::kDefaults},
        {"marker-0x70", E::kDefaults},
        {"marker-0x9A", E::kDefaults},
        {"marker-0xB3", E::kDefaults},
        {"marker-0xC1", E::kDefaults},
        {"marker-0xE0", E::kDefaults},
        {"marker-0xFF", E::kDefaults},
        {"dictionary-containing-itself", E::kSelf},
        {"array-containing-itself", E::kArrayOfItself},
        {"dictionary-containing-itself-through-array", E::kThroughArray},
        {"three-dictionary-cycle", E::kCycle},
    };
    return sMap;
}

// What differs from the expectation, or nothing; run while the log is captured.
std::string sMismatch(CArchive& archive, ResultCode result, EArchiveRead expected)
{
    const CDictionaryX& root = archive.getRootDictionary();
    if ((expected == EArchiveRead::kRefused) || (expected == EArchiveRead::kTooShort)) {
        ResultCode code =
            (expected == EArchiveRead::kRefused) ? kArchiveUnknownFormatError : kArchiveNotBigEnoughError;
        if ((result != code) || (root.getCount() != 0))
            return "not refused with its code";
        return "";
    }
    if (result != kNoError)
        return "refused";
    const CString v("v"), ok("ok");
    if ((root.getCount() != 2) || (root.getSInt32(ok, 0) != 5))
        return "the root is not {ok: 5, v: ...}";

    switch (expected) {
    case EArchiveRead::kMissing:
        // Any object, whatever its marker, reads an integer from the byte after it.
        if ((root.getValueType(v) != kDictionaryValueTypeAbsent) || (root.getSInt64(v, 77) != 77))
            return "\"v\" names an object";
        [[fallthrough]];
    case EArchiveRead::kDefaults:
        if (root.getString(v, CString("default")) != CString("default"))
            return "\"v\" reads as a string";
        if (!root.getData(v).isEmpty())
            return "\"v\" reads as data";
        if ((root.getArray(v).getCount() != 0) || (root.getDictionary(v).getCount() != 0))
            return "\"v\" reads as a container";
        break;
    case EArchiveRead::kIntegerDefault:
        if (root.getSInt64(v, 77) != 77)
            return "\"v\" reads as an integer";
        break;
    case EArchiveRead::kRealZero:
        if ((root.getFloat64(v, 9.0) != 0.0) || (root.getFloat32(v, 9.0f) != 0.0f))
            return "\"v\" reads as a real";
        break;
    case EArchiveRead::kMissingItem: {
        // The typed item getters assert the item type, which a missing item doesn't have.
        CArrayX array = root.getArray(v);
        if ((array.getCount() != 1) || (array.getItemType() != CArrayX::kItemTypeRaw))
            return "the missing item reads as something";
        break;
    }
    case EArchiveRead::kMissingValue: {
        CDictionaryX dictionary = root.getDictionary(v);
        if ((dictionary.getCount() != 1) || (dictionary.getValueType(ok) != kDictionaryValueTypeAbsent) ||
            (dictionary.getSInt32(ok, 3) != 3))
            return "the missing value reads as something";
        break;
    }
    case EArchiveRead::kSelf:
        if (root.getValueType(v) != kDictionaryValueTypeDictionary)
            return "\"v\" is no dictionary";
        if (root.getDictionary(v).getCount() != 0)
            return "the root reads again inside itself";
        break;
    case EArchiveRead::kArrayOfItself: {
        CArrayX array = root.getArray(v);
        if ((array.getCount() != 1) || (array.getArrayAtIndex(0).getCount() != 0))
            return "the array reads again inside itself";
        break;
    }
    case EArchiveRead::kThroughArray: {
        CArrayX array = root.getDictionary(v).getArray(ok);
        if ((array.getCount() != 1) || (array.getDictionaryAtIndex(0).getCount() != 0))
            return "the dictionary reads again inside its array";
        break;
    }
    case EArchiveRead::kCycle: {
        CDictionaryX inner = root.getDictionary(v);
        for (int depth = 0; depth < 3; depth++) {
            if (inner.getCount() != 1)
                return "the cycle ends early, at depth " + std::to_string(depth);
            inner = inner.getDictionary(ok);
        }
        if (inner.getCount() != 0)
            return "the first dictionary reads again inside the third";
        break;
    }
    default:
        break;
    }
    return "";
}

std::string sReadAndCompare(std::unique_ptr<CArchive> archive, EArchiveRead expected)
{
    CLogCapture capture;
    ResultCode result = archive->openReadArchive();
    return sMismatch(*archive, result, expected);
}

// The document layer reads a binary list whole or refuses it: a list it reads holds the root's "ok" as 5
// (no byte outside the objects became a value), and a refused one leaves an empty dictionary it can go on
// with. Files the fuzzer adds have a root of their own: only the damaged lists have the "ok".
std::string sDocumentMismatch(const Bytes& bytes, bool hasOk)
{
    CLogCapture capture;
    CDictionaryX dictionary(CData(bytes.data(), UInt32(bytes.size())));
    if (hasOk && (dictionary.getCount() != 0) && (dictionary.getSInt32("ok") != 5))
        return "the document reader read a list without its \"ok\"";
    UInt32 count = dictionary.getCount();
    dictionary.setString(CString("usable"), CString("yes"));
    return (dictionary.getCount() == count + 1) ? "" : "the dictionary is not usable";
}

TEST(DamagedBinaryPropertyList, EachIsRefusedOrReadsAsDefaultsByTheArchive)
{
    for (const SDamagedPropertyList& list : damagedPropertyLists()) {
        auto expected = sExpectations().find(list.name);
        ASSERT_NE(expected, sExpectations().end()) << list.name << " has no expectation";
        CData data(list.bytes.data(), UInt32(list.bytes.size()));
        EXPECT_EQ(sReadAndCompare(std::make_unique<CArchive>(&data), expected->second), "") << list.name;
        EXPECT_EQ(sDocumentMismatch(list.bytes, true), "") << list.name;
    }
}

// Every file of the folder, including those a fuzzer adds later, through the archive reading the mapped
// file and through the document layer.
TEST(BinaryPropertyListCorpus, EveryFileReplaysThroughTheArchiveAndTheDocumentLayer)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLEWOOD_BPLIST_CORPUS)) {
        std::string name = entry.path().stem().string();
        auto archive = std::make_unique<CArchive>(CFile(CFilesystemPath(CString(entry.path().string()))));
        auto expected = sExpectations().find(name);
        if (expected != sExpectations().end()) {
            EXPECT_EQ(sReadAndCompare(std::move(archive), expected->second), "") << name;
        } else {
            CLogCapture capture;
            ResultCode result = archive->openReadArchive();
            UInt32 items = archive->getRootDictionary().getCount();
            capture.take();
            if (result != kNoError) {
                EXPECT_EQ(items, 0u) << name;
            }
        }

        Bytes bytes = testfiles::sFileBytes<Bytes>(entry.path().string());
        EXPECT_EQ(sDocumentMismatch(bytes, expected != sExpectations().end()), "") << name;
        count++;
    }
    EXPECT_GE(count, int(damagedPropertyLists().size()));
}

} // namespace
