/*
 * Gives the FLAC codec's result codes their readable texts by registering libFLAC's status
 * strings. One helper walks a range of status values for each domain, and the registering function
 * lists those ranges. A status value is both the number in the code and the index of its text, so
 * the two must keep libFLAC's numbering.
 */
#include "media/flac/FLACErrors.h"

#include "toolbox/CString.h"
#include "toolbox/ResultCodes.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

namespace {

// The values first to last of the domain, each described by libFLAC's text of the same status value.
void sRegister(OSType domain, const char* const* texts, UInt32 first, UInt32 last)
{
    // Both ends are included, so last must be a valid index of texts.
    for (UInt32 value = first; value <= last; value++)
        registerErrorDescription(makeResultCode(domain, value), CString(texts[value]));
}

} // namespace

void registerFLACErrorDescriptions()
{
    // Value 0 of each status is success and has no code, except for the decoder's errors, where 0 is lost
    // sync. libFLAC 1.4 adds BAD_METADATA (4) to those.
    sRegister(kFLACDecoderInitErrorDomain, FLAC__StreamDecoderInitStatusString, 1,
              FLAC__STREAM_DECODER_INIT_STATUS_ALREADY_INITIALIZED);
    // Covers 1, the end of the stream, as well as 2, the abort that kFLACDecoderReadAbortError
    // carries.
    sRegister(kFLACDecoderReadErrorDomain, FLAC__StreamDecoderReadStatusString, 1,
              FLAC__STREAM_DECODER_READ_STATUS_ABORT);
    // Value 1 here is the text shown for kFLACDecoderSeekError.
    sRegister(kFLACDecoderSeekErrorDomain, FLAC__StreamDecoderSeekStatusString, 1,
              FLAC__STREAM_DECODER_SEEK_STATUS_UNSUPPORTED);
    sRegister(kFLACDecoderTellErrorDomain, FLAC__StreamDecoderTellStatusString, 1,
              FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED);
    sRegister(kFLACDecoderLengthErrorDomain, FLAC__StreamDecoderLengthStatusString, 1,
              FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED);
    // First and last are both 1, so this domain has a single code.
    sRegister(kFLACDecoderWriteErrorDomain, FLAC__StreamDecoderWriteStatusString, 1,
              FLAC__STREAM_DECODER_WRITE_STATUS_ABORT);
    // Values 0 to 4 make five codes; the last constant needs a libFLAC that has it.
    sRegister(kFLACDecoderErrorDomain, FLAC__StreamDecoderErrorStatusString, 0,
              FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA);
    sRegister(kFLACEncoderInitErrorDomain, FLAC__StreamEncoderInitStatusString, 1,
              FLAC__STREAM_ENCODER_INIT_STATUS_ALREADY_INITIALIZED);
    // The encoder's read status has an unsupported value (3) after abort, which the decoder's
    // lacks.
    sRegister(kFLACEncoderReadErrorDomain, FLAC__StreamEncoderReadStatusString, 1,
              FLAC__STREAM_ENCODER_READ_STATUS_UNSUPPORTED);
    sRegister(kFLACEncoderWriteErrorDomain, FLAC__StreamEncoderWriteStatusString, 1,
              FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR);
    sRegister(kFLACEncoderSeekErrorDomain, FLAC__StreamEncoderSeekStatusString, 1,
              FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED);
    sRegister(kFLACEncoderTellErrorDomain, FLAC__StreamEncoderTellStatusString, 1,
              FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED);
}
