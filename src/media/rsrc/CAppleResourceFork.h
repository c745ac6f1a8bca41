// A classic Mac OS resource fork held whole in memory: resources by type and ID, each with an optional
// name and its data. Sound Designer II files keep their format and metadata in one. The fork is read once
// when the object is made, changed in memory, and written back whole; on Linux it lives in the file's
// AppleDouble sidecar "._<name>", or there as the bare fork libsndfile writes (platform/ResourceForkSidecar.h).
//
// Fork layout (big-endian): a 16-byte header {data offset, map offset, data length, map length}; the data
// area, each resource a 4-byte length and its bytes; the map: a copy of the header, 8 reserved bytes, the
// attributes, the type-list and name-list offsets (from the map), then the type list {count − 1, per type:
// code, resource count − 1, reference-list offset from the type list}, the reference lists (12 bytes per
// resource: ID, name offset or −1, attributes byte + 24-bit data offset, reserved handle) and the names
// (a length byte and Mac Roman text each). A 24-bit data offset limits the data area to 16 MiB.
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

#include <vector>

struct CAppleResource
{
    SInt16 mID = 0;
    // Empty when the resource has none.
    CString mName;
    CData mData;
};

class CAppleResourceFork
{
public:
    // Reads the file's fork. A missing, empty, unreadable or damaged fork gives no resources and no report.
    explicit CAppleResourceFork(const CFileX& file);
    // A fork read from bytes, with no file to write to.
    explicit CAppleResourceFork(const void* bytes, UInt32 size);

    // The resource's data inside this object (valid until the next change), or none.
    const CData* getResource(OSType type, SInt16 id) const;
    // The data after its first (count) byte as Mac Roman; empty when absent or without data.
    CString getStringResource(OSType type, SInt16 id) const;
    // Removes the first resource of the type with the ID and appends the new one at the end of the type's
    // list.
    void setResource(OSType type, SInt16 id, const CString& name, const CData& data);
    // A count byte (the character count's low 8 bits) followed by the text in Mac Roman.
    void setStringResource(OSType type, SInt16 id, const CString& name, const CString& text);

    // Types in order: 'STR ' first (the place other readers look for a Sound Designer II file's format),
    // then the others in the order they were first set or read.
    std::vector<OSType> getTypes() const;
    const std::vector<CAppleResource>* getResources(OSType type) const;

    // The whole fork in its file layout. An empty fork is 256 header bytes, no data and a 30-byte map whose
    // type list holds only −1. Data past 16 MiB can't be addressed: 'Core' 'Parm' and an empty result.
    [[nodiscard]] ResultCode getForkData(CData& forkData) const;
    // Writes the fork anew into the file's sidecar (temporary file and rename): 'Posx' codes of the
    // platform layer, 'Core' 'Parm' for a fork past 16 MiB or an object made from bytes.
    [[nodiscard]] ResultCode write() const;

private:
    struct SType
    {
        OSType mType;
        std::vector<CAppleResource> mResources;
    };

    // Replaces the resources with what the bytes hold, or leaves none when anything is out of bounds.
    void parse(const UInt8* bytes, UInt32 size);
    SType* findType(OSType type);
    const SType* findType(OSType type) const;

    CFileX mFile;
    bool mHasFile;
    std::vector<SType> mTypes;
};
