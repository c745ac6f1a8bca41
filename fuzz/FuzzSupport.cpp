/*
 * Turns raw fuzz input into typed values, data blocks and seek positions, and holds the checks
 * that targets run on what they parsed. CInput consumes bytes from the front, while sTakePositions
 * splits an optional trailer off the end. The sWalk functions read through nested containers and
 * push results into volatile sinks, and the sSameContent functions compare two containers; both
 * recurse into each other's kind with a depth that falls by one per level. A failed sCheck aborts
 * the process, which is how a broken rule shows up as a finding.
 */
#include "FuzzSupport.h"

#include "framework/CArchiveImplementation.h"
#include "platform/PropertyListData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

UInt8 CInput::takeByte()
{
    // Reading past the end gives zeros instead of failing, so a short input still yields values:
    // the single byte 0x12 taken as a UInt16 is 0x1200.
    return (mPosition < mSize) ? mBytes[mPosition++] : 0;
}

UInt16 CInput::takeUInt16()
{
    // The high byte is taken in a statement of its own because the operands of | have no fixed
    // order of evaluation; bytes 01 02 must give 0x0102.
    UInt16 high = takeByte();
    return UInt16((high << 8) | takeByte());
}

UInt32 CInput::takeUInt32()
{
    // Split for the same reason as in takeUInt16: 01 02 03 04 gives 0x01020304.
    UInt32 high = takeUInt16();
    return (high << 16) | takeUInt16();
}

CData CInput::takeData(size_t count)
{
    // Cutting the count to what is left keeps mPosition from passing mSize, so a request that is
    // too long gives shorter or empty data.
    count = std::min(count, mSize - mPosition);
    CData data = sDataOf(mBytes + mPosition, count);
    mPosition += count;
    return data;
}

CData CInput::takeRest()
{
    return takeData(mSize - mPosition);
}

// The trailer, read from the end, is the text SEEK, one count byte, then that many big-endian
// 4-byte positions. For 20 bytes with a count of 2, the positions start at 20 - 5 - 8 = 7 and the
// first 7 bytes remain as the file.
SPositionedInput sTakePositions(const uint8_t* bytes, size_t size)
{
    SPositionedInput input{bytes, size, {}};
    // The size is tested first, since the comparison would otherwise start before the input.
    // Without the mark the whole input is the file and there are no positions.
    if ((size < 5) || (std::memcmp(bytes + size - 4, "SEEK", 4) != 0))
        return input;
    size_t count = bytes[size - 5];
    // A count that claims more positions than there are bytes voids the trailer, and its bytes
    // then stay part of the file.
    if (size - 5 < count * 4)
        return input;
    const uint8_t* at = bytes + size - 5 - count * 4;
    for (size_t i = 0; i < count; i++, at += 4)
        input.mPositions.push_back((UInt64(at[0]) << 24) | (UInt64(at[1]) << 16) | (UInt64(at[2]) << 8) |
                                   at[3]);
    input.mSize = size - 5 - count * 4;
    return input;
}

std::vector<UInt64> SPositionedInput::readPositions(UInt64 frames) const
{
    // Positions from the input are used as they are, without being limited to the frame count, so
    // reads far past the end are tried too.
    if (!mPositions.empty())
        return mPositions;
    // Handled apart because frames - 1 would wrap around at zero.
    if (frames == 0)
        return {0, 1};
    // For 300 frames this is 1, 100, 150, 299, 300 and 301: near the start, inside, the last
    // frame, the end and one past it.
    return {1, frames / 3, frames / 2, frames - 1, frames, frames + 1};
}

namespace {
// Writes to a volatile can't be dropped, so the compiler has to keep the computation of each value
// handed to the sinks.
volatile UInt64 sIntegerSink;
volatile Float64 sRealSink;
} // namespace

void sUseInteger(UInt64 value)
{
    sIntegerSink = value;
}

void sUseReal(Float64 value)
{
    sRealSink = value;
}

CData sDataOf(const uint8_t* bytes, size_t size)
{
    // Inputs are small; the cap only keeps the conversion to CData's 32-bit length honest.
    return CData(bytes, UInt32(std::min<size_t>(size, UINT32_MAX)));
}

void sCheck(bool holds, const char* file, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s: %s\n", file, what);
    std::abort();
}

void sCheckXMLPropertyListRoundTrip(const platform::CPLValue& value, const char* file)
{
    std::string xml;
    // A value that can't be written as XML is no failure. Only text that was written must parse
    // again, and the value reread is not compared with the first.
    if (!platform::writeXMLPropertyList(value, xml))
        return;
    SInt64 errorCode = 0;
    platform::TPLRef<platform::CPLValue> reread = platform::TPLRef<platform::CPLValue>::adopt(
        platform::createPropertyListFromData(xml.data(), xml.size(), errorCode));
    sCheck(bool(reread), file, "the XML property list written from a value read can't be read again");
}

CString sTextOf(const CData& data)
{
    // Empty data has no bytes at all, and a null text is a broken precondition.
    if (data.isEmpty())
        return CString();
    // The length is passed along because the data need not end in a zero byte.
    return CString(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

ResultCode CMemoryDataSource::readData(void* buffer, UInt64 length)
{
    // Comparing with the remaining bytes avoids the sum of position and length, which could
    // overflow. Reads are all or nothing: with 10 bytes at position 8, a length of 3 fails and the
    // position stays.
    if ((mPosition > mBytes.size()) || (length > mBytes.size() - mPosition))
        return kDataSourceReadBeyondEndError;
    // An empty store may have a null pointer, which memcpy must not be given even for zero bytes.
    if (length > 0)
        std::memcpy(buffer, mBytes.data() + mPosition, length);
    mPosition += length;
    return kNoError;
}

ResultCode CMemoryDataSource::setPos(UInt32 mode, SInt64 offset)
{
    SInt64 position = 0;
    ResultCode result =
        resolveDataSourcePosition(mode, offset, SInt64(mPosition), SInt64(mBytes.size()), position);
    // A refused move leaves the old position in place.
    if (result != kNoError)
        return result;
    mPosition = UInt64(position);
    return kNoError;
}

namespace {

// Every getter of one key; the results are only touched, so that a value decoded wrongly shows under
// the sanitizers.
void sAskEveryGetter(const CDictionaryX& dictionary, const CString& key, UInt32 depth)
{
    // The getters are called whatever kind the key holds, so the answers for a mismatched kind are
    // tried as well.
    sUse(dictionary.containsKey(key));
    sUse(dictionary.getValueType(key));
    sUse(dictionary.getBool(key));
    sUse(dictionary.getString(key).getLength());
    sUse(dictionary.getData(key).getLength());
    sUse(dictionary.getNumber(key).getSInt64());
    sUse(dictionary.getFloat32(key));
    sUse(dictionary.getFloat64(key));
    sUse(dictionary.getSInt8(key));
    sUse(dictionary.getSInt16(key));
    sUse(dictionary.getSInt32(key));
    sUse(dictionary.getSInt64(key));
    sUse(dictionary.getUInt8(key));
    sUse(dictionary.getUInt16(key));
    sUse(dictionary.getUInt32(key));
    sUse(dictionary.getUInt64(key));
    // Ends the recursion: at depth 0 nested containers are not opened, while the plain getters
    // above have still run.
    if (depth == 0)
        return;
    sWalk(dictionary.getDictionary(key), depth - 1);
    sWalk(dictionary.getArray(key), depth - 1);
}

} // namespace

void sWalk(const CDictionaryX& dictionary, UInt32 depth)
{
    // The list holds plain pointers that this function has to delete, which it does only after the
    // last use of the keys.
    TPtrArray<CString*> keys = dictionary.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++)
        sAskEveryGetter(dictionary, *keys[i], depth);
    // A key that is not there is answered by the defaults.
    sAskEveryGetter(dictionary, CString("\x01 absent"), 0);
    for (UInt32 i = 0; i < keys.getCount(); i++)
        delete keys[i];
    sUse(dictionary.getValues().getCount());
}

void sWalk(const CArrayX& array, UInt32 depth)
{
    // The typed getters are for the array's own item type and indexes below its count (anything else is a
    // broken precondition); the array answers the type of its first item for all of them.
    UInt32 count = array.getCount();
    for (UInt32 i = 0; i < count; i++) {
        switch (array.getItemType()) {
        case CArrayX::kItemTypeArray:
            // At depth 0 a nested container is skipped, but the loop goes on over the remaining
            // items.
            if (depth > 0)
                sWalk(array.getArrayAtIndex(i), depth - 1);
            break;
        case CArrayX::kItemTypeData:
            sUse(array.getDataAtIndex(i).getLength());
            break;
        case CArrayX::kItemTypeDictionary:
            if (depth > 0)
                sWalk(array.getDictionaryAtIndex(i), depth - 1);
            break;
        case CArrayX::kItemTypeNumber:
            sUse(array.getNumberAtIndex(i).getFloat64());
            break;
        case CArrayX::kItemTypeString:
            sUse(array.getStringAtIndex(i).getLength());
            break;
        default:
            // Raw items (booleans among them) have no getter that every back end answers.
            break;
        }
    }
}

namespace {

bool sSameNumber(const CNumber& number1, const CNumber& number2)
{
    Float64 value1 = number1.getFloat64();
    Float64 value2 = number2.getFloat64();
    // NaN is unequal to itself, so two NaNs are matched by the second test; otherwise a document
    // holding one would never equal its own copy.
    return (value1 == value2) || ((value1 != value1) && (value2 != value2));
}

bool sSameData(const CData& data1, const CData& data2)
{
    // Equal lengths are established first, so memcmp stays inside both blocks, and empty blocks
    // match without their pointers being used.
    return (data1.getLength() == data2.getLength()) &&
           ((data1.getLength() == 0) ||
            (std::memcmp(data1.getBytePtr(), data2.getBytePtr(), data1.getLength()) == 0));
}

// The count of keys whose values are of a kind documents hold (others read as absent).
UInt32 sCountOfKnownKinds(const CDictionaryX& dictionary)
{
    TPtrArray<CString*> keys = dictionary.getKeys();
    UInt32 count = 0;
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        count += (dictionary.getValueType(*keys[i]) != kDictionaryValueTypeAbsent) ? 1 : 0;
        delete keys[i];
    }
    return count;
}

} // namespace

bool sSameContent(const CDictionaryX& dictionary1, const CDictionaryX& dictionary2, UInt32 depth)
{
    // With equal counts, finding each known key of the first in the second is enough, so the loop
    // needs only one side's keys. {a, b} against {a, b, c} is already told apart here.
    if (sCountOfKnownKinds(dictionary1) != sCountOfKnownKinds(dictionary2))
        return false;
    TPtrArray<CString*> keys = dictionary1.getKeys();
    bool same = true;
    for (UInt32 i = 0; same && (i < keys.getCount()); i++) {
        const CString& key = *keys[i];
        SInt32 type = dictionary1.getValueType(key);
        if (type == kDictionaryValueTypeAbsent)
            continue;
        if (!dictionary2.containsKey(key) || (dictionary2.getValueType(key) != type)) {
            same = false;
            // Leaves the loop instead of returning, so that the keys are still deleted below.
            break;
        }
        switch (type) {
        case kDictionaryValueTypeBool:
            same = dictionary1.getBool(key) == dictionary2.getBool(key);
            break;
        case kDictionaryValueTypeArray:
            // At depth 0 nested containers count as the same, so a difference deeper than the
            // limit goes unnoticed.
            same =
                (depth == 0) || sSameContent(dictionary1.getArray(key), dictionary2.getArray(key), depth - 1);
            break;
        case kDictionaryValueTypeData:
            same = sSameData(dictionary1.getData(key), dictionary2.getData(key));
            break;
        case kDictionaryValueTypeDictionary:
            same = (depth == 0) ||
                   sSameContent(dictionary1.getDictionary(key), dictionary2.getDictionary(key), depth - 1);
            break;
        case kDictionaryValueTypeNumber:
            same = sSameNumber(dictionary1.getNumber(key), dictionary2.getNumber(key));
            break;
        case kDictionaryValueTypeString:
            same = dictionary1.getString(key) == dictionary2.getString(key);
            break;
        case kDictionaryValueTypeDate:
            // Dates go through the number comparison so that two NaN dates match.
            same = sSameNumber(CNumber(dictionary1.getDate(key)), CNumber(dictionary2.getDate(key)));
            break;
        default:
            break;
        }
    }
    for (UInt32 i = 0; i < keys.getCount(); i++)
        delete keys[i];
    return same;
}

bool sSameContent(const CArrayX& array1, const CArrayX& array2, UInt32 depth)
{
    // Items are compared by each one's own kind (an array read from a file may mix kinds), and only those
    // of a kind documents hold: the others are not written.
    auto known = [](const CArrayX& array) {
        // Pairs items by their rank among known kinds, not by raw index: [string, unknown, number]
        // gives 0 and 2, which line up with 0 and 1 of [string, number].
        std::vector<UInt32> indexes;
        for (UInt32 i = 0; i < array.getCount(); i++)
            if (array.getValueTypeAtIndex(i) != kDictionaryValueTypeAbsent)
                indexes.push_back(i);
        return indexes;
    };
    std::vector<UInt32> indexes1 = known(array1), indexes2 = known(array2);
    if (indexes1.size() != indexes2.size())
        return false;
    // Items are read through the implementation because the typed getters of CArrayX go by one
    // item type for the whole array, while here each item is read by its own.
    const CArrayImplementation& items1 = *array1.getImplementation();
    const CArrayImplementation& items2 = *array2.getImplementation();
    for (size_t n = 0; n < indexes1.size(); n++) {
        UInt32 i1 = indexes1[n], i2 = indexes2[n];
        SInt32 type = array1.getValueTypeAtIndex(i1);
        if (array2.getValueTypeAtIndex(i2) != type)
            return false;
        bool same = true;
        switch (type) {
        case kDictionaryValueTypeArray:
            same = (depth == 0) ||
                   sSameContent(items1.getArrayAtIndex(i1), items2.getArrayAtIndex(i2), depth - 1);
            break;
        case kDictionaryValueTypeBool:
            same = getArrayBoolAtIndex(items1, i1) == getArrayBoolAtIndex(items2, i2);
            break;
        case kDictionaryValueTypeData:
            same = sSameData(items1.getDataAtIndex(i1), items2.getDataAtIndex(i2));
            break;
        case kDictionaryValueTypeDictionary:
            same = (depth == 0) ||
                   sSameContent(items1.getDictionaryAtIndex(i1), items2.getDictionaryAtIndex(i2), depth - 1);
            break;
        case kDictionaryValueTypeNumber:
            same = sSameNumber(items1.getNumberAtIndex(i1), items2.getNumberAtIndex(i2));
            break;
        case kDictionaryValueTypeString:
            same = items1.getStringAtIndex(i1) == items2.getStringAtIndex(i2);
            break;
        case kDictionaryValueTypeDate: {
            Float64 date1 = 0, date2 = 0;
            // A date that can't be read on either side makes the arrays differ.
            same = getArrayDateAtIndex(items1, i1, date1) && getArrayDateAtIndex(items2, i2, date2) &&
                   sSameNumber(CNumber(date1), CNumber(date2));
            break;
        }
        default:
            break;
        }
        if (!same)
            return false;
    }
    return true;
}

namespace {

// A container named from several places is one value in the file but a new subtree at every place a walk
// meets it: a few hundred bytes of dictionaries naming the one below twice over eight levels would be
// walked for minutes. Each outermost walk of a toolbox dictionary looks into at most this many.
constexpr UInt32 kDictionaryWalkBudget = 2000;
// Nesting counts the walks now open on this thread and Left the dictionaries they may still enter;
// being thread-local, parallel walks don't spend each other's budget.
thread_local UInt32 tDictionaryWalkNesting = 0;
thread_local UInt32 tDictionaryWalkLeft = 0;

// Counts one dictionary visit for as long as it lives. Its destructor lowers the nesting on every
// way out of sWalk, so the next outermost walk starts with a full budget; a copy would lower it
// twice, hence none is allowed.
class CDictionaryWalkStep
{
public:
    CDictionaryWalkStep()
    {
        // The test sees the nesting before the increment, so only the outermost step refills the
        // budget.
        if (tDictionaryWalkNesting++ == 0)
            tDictionaryWalkLeft = kDictionaryWalkBudget;
        // A refused step has still raised the nesting, which its destructor evens out. The first
        // 2000 steps of an outermost walk are allowed and later ones refused.
        mAllowed = tDictionaryWalkLeft > 0;
        if (mAllowed)
            tDictionaryWalkLeft--;
    }
    ~CDictionaryWalkStep() { tDictionaryWalkNesting--; }
    CDictionaryWalkStep(const CDictionaryWalkStep&) = delete;
    CDictionaryWalkStep& operator=(const CDictionaryWalkStep&) = delete;
    bool isAllowed() const { return mAllowed; }

private:
    bool mAllowed = false;
};

} // namespace

void sWalk(const CDictionary& dictionary, const std::vector<CString>& keys, UInt32 depth)
{
    // Has to be a named local that lives through the whole body, so that the recursive calls below
    // count as nested and share this budget.
    CDictionaryWalkStep step;
    if (!step.isAllowed())
        return;
    sUse(dictionary.getCount());
    for (const CString& key : keys) {
        // Skips absent keys, since the same list is asked of each dictionary at every level and
        // few need hold them all.
        if (!dictionary.contains(key))
            continue;
        const SDictionaryValue& value = dictionary.getValue(key);
        switch (value.mKind) {
        case SDictionaryValue::kBool:
            sUse(dictionary.getBool(key));
            break;
        case SDictionaryValue::kArrayOfDictionaries:
            if (depth > 0) {
                // Each element is walked as a dictionary of its own and spends one step; once the
                // budget is gone, the remaining calls return at once.
                TArray<CDictionary> dictionaries = dictionary.getArrayOfDictionaries(key);
                for (UInt32 i = 0; i < dictionaries.getCount(); i++)
                    sWalk(dictionaries.getAt(i), keys, depth - 1);
            }
            break;
        case SDictionaryValue::kArrayOfStrings: {
            TArray<CString> strings = dictionary.getArrayOfStrings(key);
            for (UInt32 i = 0; i < strings.getCount(); i++)
                sUse(strings.getAt(i).getLength());
            break;
        }
        case SDictionaryValue::kData:
            sUse(dictionary.getData(key).getLength());
            break;
        case SDictionaryValue::kDictionary:
            if (depth > 0)
                sWalk(dictionary.getDictionary(key), keys, depth - 1);
            break;
        case SDictionaryValue::kString:
            sUse(dictionary.getString(key).getLength());
            break;
        case SDictionaryValue::kFloat32:
        case SDictionaryValue::kFloat64: {
            // Both real kinds are read at the wider type.
            sUse(dictionary.getFloat64(key));
            break;
        }
        case SDictionaryValue::kSInt8:
        case SDictionaryValue::kSInt16:
        case SDictionaryValue::kSInt32:
        case SDictionaryValue::kSInt64:
        case SDictionaryValue::kUInt8:
        case SDictionaryValue::kUInt16:
        case SDictionaryValue::kUInt32:
        case SDictionaryValue::kUInt64:
            // Integers of every width are read at the widest and at a narrow type, so that a
            // stored value such as 300, too large for a UInt8, goes through the narrowing as well.
            sUse(dictionary.getSInt64(key));
            sUse(dictionary.getUInt8(key));
            break;
        case SDictionaryValue::kItemRef:
            break;
        }
    }
}

} // namespace fuzz
