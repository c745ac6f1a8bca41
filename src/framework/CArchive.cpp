/*
 * Turns nested dictionaries and arrays into a binary property list and back, with a CArchiveStream
 * doing the work on the bytes. Reading loads the bytes, checks sizes and header, reads the objects
 * and then puts a root in place that decodes from the stream. Writing needs openWriteArchive
 * before the first value is set and closeWriteArchive last. The local functions write a finished
 * document depth first, since a container's object holds the numbers of its contents;
 * getPropertyListData uses them after counting the objects to choose a reference width.
 */
#include "framework/CArchive.h"

#include "framework/CArchiveImplementation.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <mutex>
#include <unordered_set>

namespace {

// The object number of a read archive's root until openReadArchive has found the real one.
constexpr UInt64 kNoObject = ~UInt64(0);

void sRegisterErrorDescriptions()
{
    // call_once keeps the registration single even when several threads open archives together.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        registerErrorDescription(kArchiveNotBigEnoughError, CString("archive not big enough"));
        registerErrorDescription(kArchiveUnknownFormatError, CString("archive has unknown format"));
    });
}

// The in-memory writer

// An upper bound of the objects a dictionary or array writes: two per entry, one per item, through all
// nested containers, each container read from a file counted once however often it is named (as the
// writer writes it once).
using CountedContainers = std::unordered_set<const void*>;

UInt64 sCountObjects(const CArrayX& array, CountedContainers& counted);

// Whether the container is one read from a file and counted before.
template <typename Implementation>
bool sWasCounted(const Implementation& implementation, CountedContainers& counted)
{
    CArchiveStream* source = nullptr;
    const void* identity = getArchiveStoredIdentity(implementation, source);
    // insert reports false in second when the identity was already there. A container without an
    // identity, one not read from a file, is counted each time it is met, as it is also written
    // each time.
    return (identity != nullptr) && !counted.insert(identity).second;
}

// The container itself is not included; its parent's entry counts it, or the caller does for the
// root. For {a: 1, b: [x, y]} the keys and values give 4 and the array's items 2, so the result is
// 6.
UInt64 sCountObjects(const CDictionaryX& dictionary, CountedContainers& counted)
{
    // Besides matching the writer, this keeps the walk short: with 30 levels that each name the
    // next one twice, counting every path would visit the last level about a billion times.
    if (sWasCounted(*dictionary.getImplementation(), counted))
        return 0;
    UInt64 count = 0;
    TPtrArray<CString*> keys = dictionary.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        const CString& key = *keys[i];
        count += 2;
        switch (dictionary.getValueType(key)) {
        case kDictionaryValueTypeArray:
            count += sCountObjects(dictionary.getArray(key), counted);
            break;
        case kDictionaryValueTypeDictionary:
            count += sCountObjects(dictionary.getDictionary(key), counted);
            break;
        default:
            break;
        }
        // The strings of getKeys belong to the caller. key refers to this one, so it goes only
        // after its last use.
        delete keys[i];
    }
    return count;
}

UInt64 sCountObjects(const CArrayX& array, CountedContainers& counted)
{
    CArrayImplementation* implementation = array.getImplementation();
    if (sWasCounted(*implementation, counted))
        return 0;
    // Covers each item's own object, nested containers included; the loop adds only what lies
    // inside those.
    UInt64 count = array.getCount();
    for (UInt32 i = 0; i < array.getCount(); i++)
        if (array.getValueTypeAtIndex(i) == kDictionaryValueTypeArray)
            count += sCountObjects(implementation->getArrayAtIndex(i), counted);
        else if (array.getValueTypeAtIndex(i) == kDictionaryValueTypeDictionary)
            count += sCountObjects(implementation->getDictionaryAtIndex(i), counted);
    return count;
}

ResultCode sWriteEntries(CArchiveStream* stream, const CDictionaryX& dictionary,
                         ArchiveReferences& keyReferences, ArchiveReferences& valueReferences);
ResultCode sWriteArray(CArchiveStream* stream, const CArrayX& array, UInt64& objectNumber);

// A nested dictionary: its entries, then its object; one read from a file and written before is named
// again.
ResultCode sWriteDictionary(CArchiveStream* stream, const CDictionaryX& dictionary, UInt64& objectNumber)
{
    CArchiveStream* source = nullptr;
    const void* identity = getArchiveStoredIdentity(*dictionary.getImplementation(), source);
    if (stream->findWrittenContainer(identity, objectNumber))
        return kNoError;
    ArchiveReferences keys, values;
    ResultCode result = sWriteEntries(stream, dictionary, keys, values);
    if (result == kNoError)
        result = stream->writeDictionary(keys, values, objectNumber);
    // Remembered only after success, since objectNumber has no written object behind it before
    // that.
    if (result == kNoError)
        stream->rememberWrittenContainer(identity, source, objectNumber);
    return result;
}

// Writes a value of the dictionary; string values are written every time.
ResultCode sWriteValue(CArchiveStream* stream, const CDictionaryX& dictionary, const CString& key,
                       UInt64& objectNumber)
{
    // The kind is settled first, so each getter is asked only for a value of its own kind. Absent
    // values never get here from sWriteEntries, which drops their keys.
    switch (dictionary.getValueType(key)) {
    case kDictionaryValueTypeBool:
        return stream->writeBool(dictionary.getBool(key, false), objectNumber);
    case kDictionaryValueTypeArray:
        return sWriteArray(stream, dictionary.getArray(key), objectNumber);
    case kDictionaryValueTypeData:
        return stream->writeData(dictionary.getData(key), objectNumber);
    case kDictionaryValueTypeDictionary:
        return sWriteDictionary(stream, dictionary.getDictionary(key), objectNumber);
    case kDictionaryValueTypeNumber:
        return writeArchiveNumber(stream, dictionary.getNumber(key, CNumber::mZero), objectNumber);
    case kDictionaryValueTypeDate:
        return stream->writeDate(dictionary.getDate(key, 0), objectNumber);
    default:
        return stream->writeString(dictionary.getString(key, CString::mEmpty), objectNumber, false);
    }
}

// Keys not written before, then the values, in key order; entries without a value kind are left out.
ResultCode sWriteEntries(CArchiveStream* stream, const CDictionaryX& dictionary,
                         ArchiveReferences& keyReferences, ArchiveReferences& valueReferences)
{
    // Copied and freed before anything is written, so that the early returns below leak no key.
    TPtrArray<CString*> allKeys = dictionary.getKeys();
    std::vector<CString> keys;
    for (UInt32 i = 0; i < allKeys.getCount(); i++) {
        if (dictionary.getValueType(*allKeys[i]) != kDictionaryValueTypeAbsent)
            keys.push_back(*allKeys[i]);
        delete allKeys[i];
    }

    ResultCode result = kNoError;
    for (const CString& key : keys) {
        UInt64 objectNumber;
        if ((result = stream->writeString(key, objectNumber)) != kNoError)
            return result;
        stream->appendReference(keyReferences, objectNumber);
    }
    // Walks the same filtered list as the loop above, so the n-th value reference belongs to the
    // n-th key. For {a: 1, b: 2} with new keys the stream gets a, b, 1, 2.
    for (const CString& key : keys) {
        UInt64 objectNumber;
        if ((result = sWriteValue(stream, dictionary, key, objectNumber)) != kNoError)
            return result;
        stream->appendReference(valueReferences, objectNumber);
    }
    return kNoError;
}

// Items in order, each by its own kind (an array read from a file may mix kinds, booleans and dates
// among them), then the array. Items of no kind a file can hold are left out.
ResultCode sWriteArray(CArchiveStream* stream, const CArrayX& array, UInt64& objectNumber)
{
    // Nested containers, data, numbers and strings are taken from the back end directly, because
    // one array may hold items of several kinds.
    CArrayImplementation* implementation = array.getImplementation();
    CArchiveStream* source = nullptr;
    const void* identity = getArchiveStoredIdentity(*implementation, source);
    if (stream->findWrittenContainer(identity, objectNumber))
        return kNoError;
    ArchiveReferences references;
    for (UInt32 i = 0; i < array.getCount(); i++) {
        UInt64 item = 0;
        ResultCode result = kNoError;
        switch (array.getValueTypeAtIndex(i)) {
        case kDictionaryValueTypeArray:
            result = sWriteArray(stream, implementation->getArrayAtIndex(i), item);
            break;
        case kDictionaryValueTypeBool:
            result = stream->writeBool(getArrayBoolAtIndex(*implementation, i), item);
            break;
        case kDictionaryValueTypeData:
            result = stream->writeData(implementation->getDataAtIndex(i), item);
            break;
        case kDictionaryValueTypeDictionary:
            result = sWriteDictionary(stream, implementation->getDictionaryAtIndex(i), item);
            break;
        case kDictionaryValueTypeNumber:
            result = writeArchiveNumber(stream, implementation->getNumberAtIndex(i), item);
            break;
        case kDictionaryValueTypeString:
            result = stream->writeString(implementation->getStringAtIndex(i), item, false);
            break;
        case kDictionaryValueTypeDate: {
            // Starts at 0 so that a defined time is written whatever the call below reports.
            Float64 absoluteTime = 0;
            (void)getArrayDateAtIndex(*implementation, i, absoluteTime);
            result = stream->writeDate(absoluteTime, item);
            break;
        }
        default:
            // Continues the loop over the items, past appendReference, so later items move up: of
            // four items with the third skipped, the file's array has three.
            continue;
        }
        if (result != kNoError)
            return result;
        stream->appendReference(references, item);
    }
    ResultCode result = stream->writeArray(references, objectNumber);
    if (result == kNoError)
        stream->rememberWrittenContainer(identity, source, objectNumber);
    return result;
}

} // namespace

// mStream is declared before mRootDictionary and so is initialised first, which the root's back
// end needs in all four constructors.
CArchive::CArchive(const CFile& file)
    : mStream(new CArchiveStream(file)),
      mRootDictionary(new CDictionaryX(new CDictionaryArchiveImplementation(mStream, kNoObject, {})))
{
}

// Null stands for no bytes at all, which is too short for a header when the archive is opened.
CArchive::CArchive(CData* data)
    : mStream(new CArchiveStream((data != nullptr) ? *data : CData())),
      mRootDictionary(new CDictionaryX(new CDictionaryArchiveImplementation(mStream, kNoObject, {})))
{
}

// A valid argument of 0 to 3 becomes a width of 1 to 4 bytes: 3 gives 4. Anything larger becomes
// 0, the width that opening refuses.
CArchive::CArchive(const CFile& file, UInt32 reserved, UInt32 referenceWidthMinusOne)
    : mStream(
          new CArchiveStream(file, reserved, (referenceWidthMinusOne <= 3) ? referenceWidthMinusOne + 1 : 0)),
      mRootDictionary(new CDictionaryX(new CDictionaryArchiveImplementation(mStream)))
{
}

// The stream gets the caller's pointer, not a copy of the data, so the object must last until the
// archive is closed.
CArchive::CArchive(CData* data, UInt32 reserved, UInt32 referenceWidthMinusOne)
    : mStream(
          new CArchiveStream(data, reserved, (referenceWidthMinusOne <= 3) ? referenceWidthMinusOne + 1 : 0)),
      mRootDictionary(new CDictionaryX(new CDictionaryArchiveImplementation(mStream)))
{
}

// The root goes first, as its back end works on the stream. The archive then drops only its own
// reference, so containers taken from it can keep the stream alive.
CArchive::~CArchive()
{
    delete mRootDictionary;
    mStream->removeReference();
}

// The root is replaced only after every check has passed; a failure leaves the one from the
// constructor. It is assigned in place, so a reference from getRootDictionary taken before opening
// stays valid.
ResultCode CArchive::openReadArchive()
{
    sRegisterErrorDescriptions();
    if (AssertFailIf(!mStream->isReading()))
        return kParamError;

    ResultCode result = mStream->loadBytes();
    if (result != kNoError)
        return result;

    const UInt8* bytes = mStream->getBytes();
    UInt64 length = mStream->getLength();
    // Comes before the header is compared, so that no byte past the end is looked at.
    if (length < CArchiveStream::kHeaderSize) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking format size"));
        return kArchiveUnknownFormatError;
    }
    if (!CBinaryPropertyListReader::hasHeader(bytes, length))
        return kArchiveUnknownFormatError;
    // With the format's header of 8 bytes and trailer of 32, a file of 39 bytes stops here and one
    // of 40 goes on.
    if (length < CArchiveStream::kHeaderSize + CArchiveStream::kTrailerSize) {
        LogErrorCode(kArchiveNotBigEnoughError, CString("getting trailer"));
        return kArchiveNotBigEnoughError;
    }

    result = mStream->readObjects();
    if (result != kNoError)
        return result;

    UInt32 count;
    const UInt8* references;
    UInt64 topObject = mStream->getTopObject();
    // Only tests that the top object is a dictionary; count and references are not used further,
    // as the root's back end gets the object number.
    if (!mStream->getContainer(topObject, kArchiveMarkerDictionary, count, references)) {
        LogErrorCode(kArchiveUnknownFormatError, CString("decoding root dictionary"));
        return kArchiveUnknownFormatError;
    }
    *mRootDictionary = CDictionaryX(new CDictionaryArchiveImplementation(mStream, topObject, {}));
    return kNoError;
}

UInt64 CArchive::getDamageCount() const
{
    return mStream->getDamageCount();
}

UInt64 CArchive::countUnreachedObjects() const
{
    return mStream->isReading() ? mStream->countUnreachedObjects() : 0;
}

ResultCode CArchive::openWriteArchive()
{
    if (AssertFailIf(mStream->isReading()))
        return kParamError;
    return mStream->openWrite();
}

ResultCode CArchive::closeWriteArchive()
{
    if (AssertFailIf(mStream->isReading()))
        return kParamError;

    // The root's entries are those collected by its implementation; a root that was given another back
    // end is written by kind.
    CDictionaryImplementation* implementation = mRootDictionary->getImplementation();
    // The tag makes the cast valid. isWritingTo is needed as well: an archive back end bound to
    // another stream holds references that number that stream's objects and would name the wrong
    // ones here.
    if (implementation->getTypeTag() == kDictionaryArchiveImplementationTag) {
        auto* own = static_cast<CDictionaryArchiveImplementation*>(implementation);
        if (own->isWritingTo(mStream))
            return mStream->closeWrite(own->getKeyReferences(), own->getValueReferences());
    }
    // A temporary root on this stream: copying the entries into it writes their values and
    // collects the references that closeWrite needs.
    CDictionaryArchiveImplementation copy(mStream);
    copy.copyEntriesByKind(*implementation);
    return mStream->closeWrite(copy.getKeyReferences(), copy.getValueReferences());
}

CArrayX CArchive::newArray() const
{
    if (AssertFailIf(mStream->isReading()))
        return CArrayX();
    // Raw, as an array without items has no item type yet.
    return CArrayX(new CArrayArchiveImplementation(mStream), CArrayX::kItemTypeRaw);
}

CDictionaryX CArchive::newDictionary() const
{
    if (AssertFailIf(mStream->isReading()))
        return CDictionaryX();
    return CDictionaryX(new CDictionaryArchiveImplementation(mStream));
}

CData CArchive::getPropertyListData(const CDictionaryX& dictionary)
{
    // References as wide as the upper bound of the objects (the root and its contents) needs.
    CountedContainers counted;
    // The 1 is the root's own object, which sCountObjects leaves out.
    UInt64 bound = 1 + sCountObjects(dictionary, counted);
    UInt32 objectRefSize = 1;
    // Adds a byte while the bound does not fit: 255 needs 1, and 300 needs 2, since 300 >> 8 is 1
    // and 300 >> 16 is 0. The limit of 8 is tested first because shifting a 64-bit value by 64 is
    // undefined.
    while ((objectRefSize < 8) && ((bound >> (8 * objectRefSize)) != 0))
        objectRefSize++;

    CData data;
    // Takes the width itself, not the width minus one that CArchive's constructors take.
    CArchiveStream* stream = new CArchiveStream(&data, 0, objectRefSize);
    ArchiveReferences keys, values;
    ResultCode result = stream->openWrite();
    if (result == kNoError)
        result = sWriteEntries(stream, dictionary, keys, values);
    if (result == kNoError)
        result = stream->closeWrite(keys, values);
    // The steps above pass a failure along in result instead of returning, so the stream is
    // released on every path.
    stream->removeReference();
    // A failed write gives empty data, not the bytes written so far; the caller gets no error
    // code.
    return (result == kNoError) ? data : CData();
}
