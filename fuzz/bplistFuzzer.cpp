// Binary property lists, read by each of the program's three readers of them: the document layer's
// parser of property-list data (platform), the document dictionary made from such data (framework) and
// the toolbox's lazy reader over a byte parceller. The whole input is the file, so damaged lists made by
// hand or by other tools can be dropped into corpus/bplist/ as they are. XML property lists reach the
// first two readers as well; corpus/xml/ holds those.
#include "FuzzSupport.h"

#include "platform/PropertyListData.h"
#include "toolbox/CBinaryPropertyList.h"

using namespace platform;

namespace {

// Keys the toolbox reader is asked for, which can't list its keys: the usual ones of the seeds and of
// the program's documents, and those found by the document layer's parse of the same bytes.
const char* const kKnownKeys[] = {"",      "a",     "b",    "c",       "d",       "key",    "name",
                                  "value", "array", "dict", "data",    "number",  "string", "bool",
                                  "real",  "date",  "int",  "version", "children"};

void sWalk(const CPLValue* value, std::vector<CString>& keys, UInt32 depth)
{
    if ((value == nullptr) || (depth == 0))
        return;
    switch (value->getType()) {
    case EPLType::kDictionary: {
        const auto* dictionary = static_cast<const CPLDictionary*>(value);
        for (const CPLDictionary::SEntry& entry : dictionary->getEntries()) {
            const std::u16string& text = entry.mKey->getText();
            if (keys.size() < 64)
                keys.emplace_back(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
            if (dictionary->isRetaining())
                sWalk(static_cast<const CPLValue*>(entry.mValue), keys, depth - 1);
        }
        break;
    }
    case EPLType::kArray: {
        const auto* array = static_cast<const CPLArray*>(value);
        if (array->isRetaining())
            for (UInt32 i = 0; i < array->getCount(); i++)
                sWalk(static_cast<const CPLValue*>(array->getValueAtIndex(i)), keys, depth - 1);
        break;
    }
    case EPLType::kDate: {
        fuzz::sUse(static_cast<const CPLDate*>(value)->getISO8601Text().size());
        break;
    }
    case EPLType::kNumber: {
        const auto* number = static_cast<const CPLNumber*>(value);
        fuzz::sUse(number->getSInt64());
        fuzz::sUse(number->getFloat32());
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CString> keys;
    for (const char* key : kKnownKeys)
        keys.emplace_back(key);

    SInt64 errorCode = 0;
    TPLRef<CPLValue> value = TPLRef<CPLValue>::adopt(createPropertyListFromData(data, size, errorCode));
    if (value) {
        sWalk(value.get(), keys, 16);
        fuzz::sCheckXMLPropertyListRoundTrip(*value, "bplistFuzzer.cpp");
    }

    fuzz::sWalk(CDictionaryX(fuzz::sDataOf(data, size)));

    ResultCode result = kNoError;
    CDictionary dictionary =
        CBinaryPropertyList::dictionaryFrom(CByteParceller(new fuzz::CMemoryDataSource(data, size)), result);
    fuzz::sWalk(dictionary, keys);
    return 0;
}
