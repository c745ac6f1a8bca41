// The result codes of the FLAC codec: libFLAC's status values under one domain per status kind, each
// described by libFLAC's own status text. Decoder: 'FLD1' init, 'FLD2' read, 'FLD3' seek, 'FLD4' tell,
// 'FLD5' length, 'FLD6' write, 'FLD7' the errors the decoder reports while it reads frames (0 lost sync
// included). Encoder: 'FLE1' init, 'FLE2' read, 'FLE3' write, 'FLE4' seek, 'FLE5' tell.
#pragma once

#include "toolbox/Types.h"

inline constexpr OSType kFLACDecoderInitErrorDomain = 'FLD1';
inline constexpr OSType kFLACDecoderReadErrorDomain = 'FLD2';
inline constexpr OSType kFLACDecoderSeekErrorDomain = 'FLD3';
inline constexpr OSType kFLACDecoderTellErrorDomain = 'FLD4';
inline constexpr OSType kFLACDecoderLengthErrorDomain = 'FLD5';
inline constexpr OSType kFLACDecoderWriteErrorDomain = 'FLD6';
inline constexpr OSType kFLACDecoderErrorDomain = 'FLD7';
inline constexpr OSType kFLACEncoderInitErrorDomain = 'FLE1';
inline constexpr OSType kFLACEncoderReadErrorDomain = 'FLE2';
inline constexpr OSType kFLACEncoderWriteErrorDomain = 'FLE3';
inline constexpr OSType kFLACEncoderSeekErrorDomain = 'FLE4';
inline constexpr OSType kFLACEncoderTellErrorDomain = 'FLE5';

// The encoder could not write (or finish) its stream.
inline constexpr ResultCode kFLACEncoderWriteError = makeResultCode(kFLACEncoderWriteErrorDomain, 1);
// A seek the decoder could not make, with no decoder error to say why.
inline constexpr ResultCode kFLACDecoderSeekError = makeResultCode(kFLACDecoderSeekErrorDomain, 1);
// The decoder stopped because its reading was aborted, with no read error to say why.
inline constexpr ResultCode kFLACDecoderReadAbortError = makeResultCode(kFLACDecoderReadErrorDomain, 2);

// Registers the texts of the twelve domains (40 codes).
void registerFLACErrorDescriptions();
