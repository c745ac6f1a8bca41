#include "tags/id3/ID3TagBodyConversion.h"

#include "tags/id3/ID3TagFrameBodyReader.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <algorithm>

namespace {

constexpr UInt32 kLanguageLength = 3;

CData sUTF16Terminated(const CString& text)
{
    static const UInt8 sByteOrderMark[] = {0xFF, 0xFE};
    static const UInt8 sTerminator[] = {0x00, 0x00};
    CData data(sByteOrderMark, sizeof(sByteOrderMark));
    if (!text.isEmpty())
        data.appendData(text.getData(CString::kEncodingUTF16LE));
    data.appendBytes(sTerminator, sizeof(sTerminator));
    return data;
}

template <typename TRecord> CData sRebuilt(const CData& body)
{
    TRecord* record = nullptr;
    TRecord::createFromFrameData(record, body);
    CData rebuilt = TRecord::getFrameData(*record);
    TRecord::destroy(record);
    return rebuilt;
}

// The encoding byte 0x01, the language (three bytes, zeros for what the body lacks), and a reader of the
// fields that follow.
struct SLanguageFrame
{
    explicit SLanguageFrame(const CData& body) : mRest(sRestAfterLanguage(body)), mReader(mRest)
    {
        const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
        UInt8 language[kLanguageLength] = {0, 0, 0};
        UInt32 available = std::min<UInt32>(body.getLength() - 1, kLanguageLength);
        std::copy(bytes + 1, bytes + 1 + available, language);
        mEncodingByte = bytes[0];
        mConverted = CData(UInt8(kID3TagTextEncodingUTF16));
        mConverted.appendBytes(language, sizeof(language));
    }

    static CData sRestAfterLanguage(const CData& body)
    {
        UInt32 skipped = std::min<UInt32>(body.getLength(), 1 + kLanguageLength);
        return CData(static_cast<const UInt8*>(body.getBytePtr()) + skipped, body.getLength() - skipped);
    }

    CString readText() { return mReader.readText(mEncodingByte, false); }

    CData mRest;
    CID3TagFrameBodyReader mReader;
    UInt8 mEncodingByte = 0;
    CData mConverted;
};

// Encoding, language, descriptor, lyrics.
CData sConvertedUnsynchronisedLyrics(const CData& body)
{
    SLanguageFrame frame(body);
    frame.mConverted.appendData(sUTF16Terminated(frame.readText()));
    return frame.mConverted.appendData(sUTF16Terminated(frame.readText()));
}

// Encoding, language, time stamp format, content type, descriptor, then each text with its 4-byte time.
CData sConvertedSynchronisedLyrics(const CData& body)
{
    SLanguageFrame frame(body);
    CID3TagFrameBodyReader& reader = frame.mReader;
    UInt8 formats[2] = {reader.readByte(), reader.readByte()};
    frame.mConverted.appendBytes(formats, sizeof(formats));
    frame.mConverted.appendData(sUTF16Terminated(frame.readText()));
    while (reader.getRemaining() > 0) {
        frame.mConverted.appendData(sUTF16Terminated(frame.readText()));
        // A time cut short by the body's end is kept as far as it goes.
        UInt32 timeLength = std::min<UInt32>(reader.getRemaining(), 4);
        for (UInt32 index = 0; index < timeLength; index++) {
            UInt8 byte = reader.readByte();
            frame.mConverted.appendBytes(&byte, 1);
        }
    }
    return frame.mConverted;
}

// Encoding, language, text.
CData sConvertedTermsOfUse(const CData& body)
{
    SLanguageFrame frame(body);
    return frame.mConverted.appendData(sUTF16Terminated(frame.readText()));
}

// The bytes of an ISO Latin 1 field up to and with its terminator (all that is left when it has none).
CData sISOLatinField(CID3TagFrameBodyReader& reader)
{
    CData field;
    while (reader.getRemaining() > 0) {
        UInt8 byte = reader.readByte();
        field.appendBytes(&byte, 1);
        if (byte == 0)
            break;
    }
    return field;
}

CData sFixedField(CID3TagFrameBodyReader& reader, UInt32 count)
{
    CData field;
    for (UInt32 index = 0; (index < count) && (reader.getRemaining() > 0); index++) {
        UInt8 byte = reader.readByte();
        field.appendBytes(&byte, 1);
    }
    return field;
}

// Encoding, MIME type, file name, description, the object.
CData sConvertedEncapsulatedObject(const CData& body)
{
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    CData converted{UInt8(kID3TagTextEncodingUTF16)};
    converted.appendData(sISOLatinField(reader));
    converted.appendData(sUTF16Terminated(reader.readText(encodingByte, false)));
    converted.appendData(sUTF16Terminated(reader.readText(encodingByte, false)));
    return converted.appendData(reader.readRest());
}

// Encoding, price, valid-until date (8 bytes), contact URL, received-as byte, seller, description, the
// logo's MIME type and the logo.
CData sConvertedCommercial(const CData& body)
{
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    CData converted{UInt8(kID3TagTextEncodingUTF16)};
    converted.appendData(sISOLatinField(reader));
    converted.appendData(sFixedField(reader, 8));
    converted.appendData(sISOLatinField(reader));
    converted.appendData(sFixedField(reader, 1));
    converted.appendData(sUTF16Terminated(reader.readText(encodingByte, false)));
    converted.appendData(sUTF16Terminated(reader.readText(encodingByte, false)));
    return converted.appendData(reader.readRest());
}

// Encoding, price paid, date of purchase (8 bytes), seller to the end of the body (no terminator).
CData sConvertedOwnership(const CData& body)
{
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    CData converted{UInt8(kID3TagTextEncodingUTF16)};
    converted.appendData(sISOLatinField(reader));
    converted.appendData(sFixedField(reader, 8));
    CData seller = sUTF16Terminated(reader.readText(encodingByte, false));
    converted.appendBytes(seller.getBytePtr(), seller.getLength() - 2);
    return converted;
}

} // namespace

CData getID3v23CompatibleFrameBody(UInt32 frameID, const CData& body)
{
    if (body.isEmpty())
        return body;
    UInt8 encodingByte = static_cast<const UInt8*>(body.getBytePtr())[0];
    if ((encodingByte == kID3TagTextEncodingISOLatin) || (encodingByte == kID3TagTextEncodingUTF16))
        return body;
    switch (frameID) {
    case 'COMM':
        return sRebuilt<SID3TagComments>(body);
    case 'TXXX':
        return sRebuilt<SID3TagUserDefinedText>(body);
    case 'WXXX':
        return sRebuilt<SID3TagUserDefinedURL>(body);
    case 'USLT':
        return sConvertedUnsynchronisedLyrics(body);
    case 'SYLT':
        return sConvertedSynchronisedLyrics(body);
    case 'USER':
        return sConvertedTermsOfUse(body);
    case 'GEOB':
        return sConvertedEncapsulatedObject(body);
    case 'COMR':
        return sConvertedCommercial(body);
    case 'OWNE':
        return sConvertedOwnership(body);
    default:
        return body;
    }
}
