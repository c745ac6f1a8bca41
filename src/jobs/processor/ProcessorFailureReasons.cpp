/*
 * Turns a result code into two texts: a plain phrase for the person at the screen and an exact one
 * for the log. The phrase is looked up from the particular to the general: first the whole code,
 * then its domain alone, then the registered text of a few system domains, and last a general
 * sentence. The log text skips the tables and spells out the code's domain and number. Both
 * functions depend only on the code and the constant tables, so they can be called in any order.
 */
#include "jobs/processor/ProcessorFailureReasons.h"

#include "jobs/processor/CMediaAssetProcessor.h"
#include "media/files/CMediaFile.h"
#include "media/flac/FLACErrors.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/wave/WAVEMediaFileRegistration.h"
#include "processing/units/CSplitFileReaderInputUnit.h"
#include "toolbox/CDataSource.h"
#include "toolbox/CFile.h"
#include "toolbox/CFolder.h"
#include "toolbox/ResultCodes.h"

namespace {

struct SReason
{
    // Compared whole, domain and number together, so another number of the same domain does not
    // match.
    ResultCode mCode;
    const char* mText;
};

// Searched from the top, and the first match wins. The phrases are put into a longer alert text,
// so a new one should also begin in lower case and end without a full stop.
const SReason kReasons[] = {
    {kMediaFileUnknownTypeError, "the file is of a type this program cannot read"},
    {kMediaFileCouldNotCreateError, "the output file could not be created"},
    {kMediaFileExceedsMaximumSizeError, "the output would be larger than its file type can hold"},
    {kMediaFileCouldNotReadAudioTrackError,
     "the audio in the file could not be read; the file may be damaged or incomplete"},
    {kMediaFileUnknownAudioCodecError, "the audio in the file is coded in a way this program cannot decode"},
    {kWAVECodecNotSupportedError, "the audio in the file is coded in a way this program cannot decode"},
    {makeResultCode(kDataSourceErrorDomain, 1), "the file ends before its audio does; it may be incomplete"},
    {kSplitSetFileWiderThanSetError,
     "a file of the split set holds more bits than its first file, whose depth the set is read at; the log "
     "names the file"},
    {kConverterLayoutWiderThanSourceError, "the output's channel layout has more channels than the file; "
                                           "choose a layout of as many channels as the file or fewer"},
    {kConverterLayoutOfOtherSpeakersError, "the output's channel layout has none of the file's speakers; "
                                           "choose a layout with at least one of them"},
    {kConverterLayoutOfUnnamedSpeakersError,
     "the file's channel mask names speakers no channel layout of this program has; keep its channels "
     "unchanged"},
};

struct SDomainReason
{
    OSType mDomain;
    const char* mText;
};

// A row here answers for every number of its domain. A code that needs its own wording belongs in
// kReasons, which is searched first.
const SDomainReason kDomainReasons[] = {
    {kFLACDecoderInitErrorDomain, "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderReadErrorDomain, "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderSeekErrorDomain, "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderTellErrorDomain, "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderLengthErrorDomain,
     "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderWriteErrorDomain,
     "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACDecoderErrorDomain, "the FLAC audio in the file could not be decoded; the file may be damaged"},
    {kFLACEncoderInitErrorDomain, "the FLAC encoder could not encode the audio"},
    {kFLACEncoderReadErrorDomain, "the FLAC encoder could not encode the audio"},
    {kFLACEncoderWriteErrorDomain, "the FLAC encoder could not encode the audio"},
    {kFLACEncoderSeekErrorDomain, "the FLAC encoder could not encode the audio"},
    {kFLACEncoderTellErrorDomain, "the FLAC encoder could not encode the audio"},
    {kLAMEErrorDomain, "the MP3 encoder could not encode the audio"},
    {CVorbisAudioCodec::kErrorDomain, "the Ogg Vorbis coder could not encode or decode the audio"},
};

} // namespace

CString getConversionFailureReason(ResultCode code)
{
    for (const SReason& reason : kReasons)
        if (reason.mCode == code)
            return CString(reason.mText);
    // Reached only when no whole code matched, so a general domain phrase cannot hide a more exact
    // one.
    const OSType domain = getResultCodeDomain(code);
    for (const SDomainReason& reason : kDomainReasons)
        if (reason.mDomain == domain)
            return CString(reason.mText);
    // The system's texts and the file and folder codes' own are words already ("Permission denied",
    // "Folder Does Not Exist").
    if ((domain == kPOSIXErrorDomain) || (domain == kFileErrorDomain) || (domain == kFolderErrorDomain))
        return getErrorDescription(code);
    // Nothing is logged here: the phrase relies on the caller to have logged the code.
    return CString("an unexpected error; the log has the details");
}

CString getConversionFailureLogText(ResultCode code)
{
    const OSType domain = getResultCodeDomain(code);
    // The domain packs four characters into 32 bits, the first in the highest byte. 'MFil' is
    // 0x4D46696C, so the shifts by 24, 16, 8 and 0 give M, F, i and l. The fifth element is the
    // zero that ends the string.
    char name[5] = {char(domain >> 24), char(domain >> 16), char(domain >> 8), char(domain), 0};
    return getErrorDescription(code) + CString(" ('") + CString(name) + CString("' ") +
           CString(SInt32(getResultCodeValue(code))) + CString(")");
}
