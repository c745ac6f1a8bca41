/*
 * Turns a classic Mac resource fork into a list of types with their resources, and back into
 * bytes. Both constructors feed parse, which fills mTypes only if it gets through the whole type
 * list, so a fork it gives up on leaves an empty object. Lookups and setters work on mTypes in
 * memory, and nothing reaches the disk until write has getForkData lay out the bytes and hands
 * them to the platform's sidecar writer. Numbers in the fork are big-endian, and names are Mac
 * Roman text behind a count byte.
 */
#include "media/rsrc/CAppleResourceFork.h"

#include "platform/ResourceForkSidecar.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <algorithm>

namespace {

constexpr UInt32 kDataOffset = 256;
constexpr UInt32 kHeaderSize = 16;
// Header copy, next-map handle, file reference, attributes, the two list offsets.
constexpr UInt32 kMapHeaderSize = 28;
constexpr UInt32 kTypeEntrySize = 8;
constexpr UInt32 kReferenceSize = 12;
// A reference entry has 24 bits for the data offset, and the byte above them holds the resource's
// attributes. The value serves as the mask when reading and as the limit when writing.
constexpr UInt32 kMaximumDataOffset = 0x00FFFFFF;
constexpr OSType kStringType = 'STR ';
// The Finder's type and creator of a file whose fork describes Sound Designer II audio.
constexpr OSType kSidecarFileType = 'Sd2f';
constexpr OSType kSidecarCreator = 0;

UInt32 sBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

UInt16 sBE16(const UInt8* bytes)
{
    return UInt16((UInt16(bytes[0]) << 8) | bytes[1]);
}

void sAppend32(CData& data, UInt32 value)
{
    UInt8 bytes[4] = {UInt8(value >> 24), UInt8(value >> 16), UInt8(value >> 8), UInt8(value)};
    data.appendBytes(bytes, 4);
}

void sAppend16(CData& data, UInt16 value)
{
    UInt8 bytes[2] = {UInt8(value >> 8), UInt8(value)};
    data.appendBytes(bytes, 2);
}

std::string sPath(const CFileX& file)
{
    return file.getURL().getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
}

} // namespace

CAppleResourceFork::CAppleResourceFork(const CFileX& file) : mFile(file), mHasFile(true)
{
    std::vector<std::uint8_t> bytes;
    // A fork that is missing, empty or too long for a 32-bit size leaves the object without types.
    // It still has its file, so resources can be set and written.
    if (platform::readResourceFork(sPath(mFile), bytes) && !bytes.empty() && (bytes.size() <= 0xFFFFFFFFu))
        parse(bytes.data(), UInt32(bytes.size()));
}

// An object made from bytes has only a placeholder for its file, and mHasFile makes write refuse
// it.
CAppleResourceFork::CAppleResourceFork(const void* bytes, UInt32 size)
    : mFile(CFileX::getPlaceholderFile()), mHasFile(false)
{
    if ((bytes != nullptr) && (size > 0))
        parse(static_cast<const UInt8*>(bytes), size);
}

void CAppleResourceFork::parse(const UInt8* bytes, UInt32 size)
{
    // Every offset and length is checked against what is there: all arithmetic in 64 bits.
    auto fits = [size](UInt64 position, UInt64 count) { return position + count <= size; };
    if (!fits(0, kHeaderSize))
        return;
    UInt64 dataOffset = sBE32(bytes);
    UInt64 mapOffset = sBE32(bytes + 4);
    if (!fits(mapOffset, kMapHeaderSize))
        return;
    // Both list offsets count from the start of the map, not of the fork.
    UInt64 typeListOffset = mapOffset + sBE16(bytes + mapOffset + 24);
    UInt64 nameListOffset = mapOffset + sBE16(bytes + mapOffset + 26);
    if (!fits(typeListOffset, 2))
        return;
    // The count is stored less one, so a stored 0xFFFF reads as -1 and the loop does not run.
    SInt32 lastType = SInt16(sBE16(bytes + typeListOffset));

    // Types are gathered in a local list and moved to mTypes at the very end, so that an early
    // return cannot leave half a fork behind.
    std::vector<SType> types;
    for (SInt32 typeIndex = 0; typeIndex <= lastType; typeIndex++) {
        UInt64 typeEntry = typeListOffset + 2 + UInt64(typeIndex) * kTypeEntrySize;
        if (!fits(typeEntry, kTypeEntrySize))
            return;
        SType type{sBE32(bytes + typeEntry), {}};
        SInt32 lastResource = SInt16(sBE16(bytes + typeEntry + 4));
        // Reference lists are placed from the start of the type list, its 2-byte count included.
        // With a single type the list follows at 2 + 8 = 10.
        UInt64 referenceList = typeListOffset + sBE16(bytes + typeEntry + 6);
        for (SInt32 index = 0; index <= lastResource; index++) {
            UInt64 reference = referenceList + UInt64(index) * kReferenceSize;
            if (!fits(reference, kReferenceSize))
                return;
            CAppleResource resource;
            resource.mID = SInt16(sBE16(bytes + reference));
            SInt16 nameOffset = SInt16(sBE16(bytes + reference + 2));
            // The offset counts from the data area, and the mask takes off the attributes byte,
            // which would otherwise push the position far out of range.
            UInt64 dataPosition = dataOffset + (sBE32(bytes + reference + 4) & kMaximumDataOffset);
            if (!fits(dataPosition, 4))
                return;
            UInt32 length = sBE32(bytes + dataPosition);
            // A damaged length could ask for gigabytes: it must lie within the fork.
            if (!fits(dataPosition + 4, length))
                return;
            resource.mData = CData(bytes + dataPosition + 4, length);
            // An offset of -1 marks a resource without a name. Other offsets are signed too, so
            // the position is worked out in signed 64 bits, where one before the fork's start
            // shows as negative.
            if (nameOffset != -1) {
                SInt64 namePosition = SInt64(nameListOffset) + nameOffset;
                if ((namePosition < 0) || !fits(UInt64(namePosition), 1))
                    return;
                UInt8 nameLength = bytes[namePosition];
                // A name whose count runs past the fork's end is left out, its resource kept: libsndfile's
                // forks count their names' bytes wrongly, so that the last one ends past the fork, and
                // libsndfile reads them by their resources alone.
                if ((nameLength > 0) && fits(UInt64(namePosition) + 1, nameLength))
                    resource.mName = CString(reinterpret_cast<const char*>(bytes + namePosition + 1),
                                             nameLength, CString::kEncodingMacRoman);
            }
            type.mResources.push_back(resource);
        }
        // A type listed twice: the later list replaces the earlier one.
        auto same =
            std::find_if(types.begin(), types.end(), [&](const SType& t) { return t.mType == type.mType; });
        if (same != types.end())
            same->mResources = std::move(type.mResources);
        else
            types.push_back(std::move(type));
    }
    mTypes = std::move(types);
}

// The pointer leads into mTypes and no longer holds once a type is added there.
CAppleResourceFork::SType* CAppleResourceFork::findType(OSType type)
{
    for (SType& entry : mTypes)
        if (entry.mType == type)
            return &entry;
    return nullptr;
}

const CAppleResourceFork::SType* CAppleResourceFork::findType(OSType type) const
{
    // The cast lets both versions share one search, which changes nothing, and the result goes
    // back as const.
    return const_cast<CAppleResourceFork*>(this)->findType(type);
}

// Gives a pointer to the object's own data, or null when the type or ID is absent. It must not be
// kept across a setResource, which can move or erase what it points to.
const CData* CAppleResourceFork::getResource(OSType type, SInt16 id) const
{
    const SType* entry = findType(type);
    if (entry == nullptr)
        return nullptr;
    for (const CAppleResource& resource : entry->mResources)
        if (resource.mID == id)
            return &resource.mData;
    return nullptr;
}

CString CAppleResourceFork::getStringResource(OSType type, SInt16 id) const
{
    const CData* data = getResource(type, id);
    // A single byte can only be the count of an empty string, so it gives the same empty result as
    // a missing resource.
    if ((data == nullptr) || (data->getLength() < 2))
        return CString();
    // The count byte is skipped and the text's length comes from the resource's own length: 6
    // bytes give 5 characters.
    return CString(static_cast<const char*>(data->getBytePtr()) + 1, data->getLength() - 1,
                   CString::kEncodingMacRoman);
}

void CAppleResourceFork::setResource(OSType type, SInt16 id, const CString& name, const CData& data)
{
    SType* entry = findType(type);
    if (entry == nullptr) {
        mTypes.push_back(SType{type, {}});
        entry = &mTypes.back();
    }
    auto same = std::find_if(entry->mResources.begin(), entry->mResources.end(),
                             [id](const CAppleResource& resource) { return resource.mID == id; });
    // A resource with the same ID is removed and the new one goes to the end, so an ID set through
    // here occurs once and the order follows the latest setting.
    if (same != entry->mResources.end())
        entry->mResources.erase(same);
    entry->mResources.push_back(CAppleResource{id, name, data});
}

void CAppleResourceFork::setStringResource(OSType type, SInt16 id, const CString& name, const CString& text)
{
    // The count byte holds at most 255: a longer text is cut there (every Mac Roman character is one byte,
    // so the cut falls between characters) rather than letting the count wrap around.
    CData bytes = text.getData(CString::kEncodingMacRoman, '?');
    UInt32 count = std::min<UInt32>(bytes.getLength(), 255);
    CData data{UInt8(count)};
    data.appendBytes(bytes.getBytePtr(), count);
    setResource(type, id, name, data);
}

// The string type leads whatever order the types were set in, and the rest keep their order.
// getForkData writes the types in this order.
std::vector<OSType> CAppleResourceFork::getTypes() const
{
    std::vector<OSType> types;
    if (findType(kStringType) != nullptr)
        types.push_back(kStringType);
    for (const SType& entry : mTypes)
        if (entry.mType != kStringType)
            types.push_back(entry.mType);
    return types;
}

const std::vector<CAppleResource>* CAppleResourceFork::getResources(OSType type) const
{
    const SType* entry = findType(type);
    // Null means the type is absent. A type parsed with no resources gives an empty list instead.
    return (entry != nullptr) ? &entry->mResources : nullptr;
}

ResultCode CAppleResourceFork::getForkData(CData& forkData) const
{
    // Cleared first, so that a failure below hands back no bytes.
    forkData = CData();
    std::vector<OSType> types = getTypes();
    // The sections are gathered apart and joined at the end, because the offsets in the header and
    // map depend on the lengths of what goes before.
    CData data, typeList, references, names;
    sAppend16(typeList, UInt16(SInt16(types.size()) - 1));
    for (OSType type : types) {
        const std::vector<CAppleResource>& resources = findType(type)->mResources;
        UInt32 referenceOffset = references.getLength() + kTypeEntrySize * UInt32(types.size()) + 2;
        if ((resources.empty()) || (resources.size() > 0x10000) || (referenceOffset > 0xFFFF))
            continue;
        sAppend32(typeList, type);
        sAppend16(typeList, UInt16(resources.size() - 1));
        sAppend16(typeList, UInt16(referenceOffset));
        for (const CAppleResource& resource : resources) {
            sAppend16(references, UInt16(resource.mID));
            CData name = resource.mName.getData(CString::kEncodingMacRoman, '?');
            UInt8 nameLength = UInt8(std::min<UInt32>(name.getLength(), 255));
            // parse reads name offsets as signed 16-bit numbers, so no name may start past 0x7FFF.
            // A resource beyond that point, or one with an empty name, is written with 0xFFFF,
            // which reads back as no name.
            if ((nameLength != 0) && (names.getLength() <= 0x7FFF)) {
                sAppend16(references, UInt16(names.getLength()));
                names.appendBytes(&nameLength, 1);
                names.appendBytes(name.getBytePtr(), nameLength);
            } else
                sAppend16(references, 0xFFFF);
            // The test is on where this resource's data would start, since that is what the 24
            // bits must hold. The last resource may therefore run past the limit.
            if (data.getLength() > kMaximumDataOffset) {
                LogErrorCode(kParamError, CString("writing resource fork past 16 MiB of data"));
                return kParamError;
            }
            // Because the offset fits in 24 bits, the top byte stays 0 and the attributes are
            // written as none.
            sAppend32(references, data.getLength());
            // These 4 bytes, left for a handle in memory, complete the 12 of an entry: 2 for the
            // ID, 2 for the name, 4 for the offset.
            sAppend32(references, 0);
            // The length goes right before the bytes, where parse looks for it.
            sAppend32(data, resource.mData.getLength());
            data.appendData(resource.mData);
        }
    }
    // Types that were skipped above shorten the list: the count must say what is there.
    UInt16 writtenTypes = UInt16((typeList.getLength() - 2) / kTypeEntrySize);
    // The count is patched in less one, high byte first: three types give 00 02, and none gives FF
    // FF, which parse takes as an empty list.
    static_cast<UInt8*>(typeList.getMutableBytePtr())[0] = UInt8(UInt16(writtenTypes - 1) >> 8);
    static_cast<UInt8*>(typeList.getMutableBytePtr())[1] = UInt8(UInt16(writtenTypes - 1));

    CData header;
    UInt32 mapLength = kMapHeaderSize + typeList.getLength() + references.getLength() + names.getLength();
    sAppend32(header, kDataOffset);
    // The map follows the data directly: with 100 bytes of data it starts at 356.
    sAppend32(header, kDataOffset + data.getLength());
    sAppend32(header, data.getLength());
    sAppend32(header, mapLength);

    forkData = header;
    // The 16 bytes of header and these 240 bring the data to offset 256, as the header states.
    forkData.appendData(CData(kDataOffset - kHeaderSize));
    forkData.appendData(data);
    forkData.appendData(header);
    // The header copy of 16 bytes, these 8 and the two list offsets of 2 each make the 28 of
    // kMapHeaderSize, which is why the type list's offset is that constant.
    sAppend32(forkData, 0);
    sAppend16(forkData, 0);
    sAppend16(forkData, 0);
    sAppend16(forkData, UInt16(kMapHeaderSize));
    sAppend16(forkData, UInt16(kMapHeaderSize + typeList.getLength() + references.getLength()));
    forkData.appendData(typeList);
    forkData.appendData(references);
    forkData.appendData(names);
    return kNoError;
}

ResultCode CAppleResourceFork::write() const
{
    if (!mHasFile) {
        LogErrorCode(kParamError, CString("writing resource fork without a file"));
        return kParamError;
    }
    CData forkData;
    ResultCode result = getForkData(forkData);
    // The fork is laid out in full before the platform is called, so data past the limit leaves
    // what is on disk as it was.
    if (result != kNoError)
        return result;
    const UInt8* bytes = static_cast<const UInt8*>(forkData.getBytePtr());
    std::vector<std::uint8_t> fork(bytes, bytes + forkData.getLength());
    int error = 0;
    if (!platform::writeResourceFork(sPath(mFile), fork, kSidecarFileType, kSidecarCreator, error)) {
        // The platform call reports its failure through error as a POSIX number, which is turned
        // into a result code for the log and the caller.
        result = makePOSIXResultCode(error);
        LogFileErrorCode(mFile, result, CString("writing resource fork"));
        return result;
    }
    return kNoError;
}
