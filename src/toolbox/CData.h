// A byte buffer value over shared copy-on-write storage, with Base64 conversion.
#pragma once

#include "toolbox/Optional.h"
#include "toolbox/Types.h"

#include <string>

class CDataInternals;
class CString;

class CData
{
public:
    explicit CData(UInt32 size = 0);
    // With copy set, an owned copy of the bytes; with copy clear, a read-only view of memory the caller keeps
    // alive. Null bytes give a zero-filled buffer of the size.
    CData(const void* bytes, UInt32 size, bool copy = true);
    explicit CData(UInt8 byte);
    // The bytes the Base64 text decodes to; decoding never fails.
    explicit CData(const CString& base64String);
    CData(const CData& other);
    CData& operator=(const CData& other);
    ~CData();

    UInt32 getLength() const;
    bool isEmpty() const { return getLength() == 0; }
    const void* getBytePtr() const;
    void* getMutableBytePtr();

    void setSize(UInt32 size);
    void* increaseSize(UInt32 count);
    void copyBytes(void* destination, UInt32 offset = 0, const TOptional<UInt32>& length = TOptional<UInt32>()) const;
    void appendBytes(const void* bytes, UInt32 count);
    CData& appendData(const CData& other);
    void replaceBytes(UInt32 offset, UInt32 count, const void* bytes, UInt32 newCount);

    bool operator==(const CData& other) const;
    bool operator!=(const CData& other) const { return !(*this == other); }
    CData operator+(const CData& other) const;
    CData& operator+=(const CData& other) { return appendData(other); }

    CString getBase64String(bool lineBreaks = false) const;

    // Base64 on raw text: the encoding as UTF-8 characters, and the decoding of UTF-8 characters.
    static std::string encodeBase64(const void* bytes, UInt32 size, bool lineBreaks);
    static CData decodeBase64(const char* text, UInt32 length);

    // Internals sharing, for tests and diagnostics.
    UInt32 getReferenceCount() const;
    bool sharesInternalsWith(const CData& other) const { return mInternals == other.mInternals; }

    static const CData mEmpty;
    // One byte of 0 in constant storage; format writers append it as a pad byte.
    static const CData mZeroByte;

private:
    CDataInternals* mInternals;
};
