// A library keeps what the program read of each file when it was imported. The readers have since come to
// name the speakers of some files better than the previous version did, from the same bytes:
// - FLAC (and Ogg FLAC) of five channels without a mask comment: FLAC puts the surrounds at the side
//   ("5 - L R C Ls Rs" of side surrounds), where the previous version recorded rear surrounds;
// - WAVE of 32-bit float samples whose format chunk names speakers by a mask: the previous version kept only
//   the channel count;
// - AIFF whose layout is one ffmpeg writes: a layout chunk of only its 12-byte header, or descriptions of
//   the rear surround pair, were kept as a bare count; ITU 2/2 was recorded as quadraphonic of rear
//   surrounds, MPEG 7.1 A as "7.1 - L R C LFE Ls Rs Rls Rrs".
// A record of such a file, unchanged since, is that file's audio as the previous version read it: not a
// damaged record, and not a changed file. Whoever reads the file brings the record up to date.
#pragma once

class CFileMediaInfo;

// Whether the record holds the audio the file holds now (file: the file identified again) but for
// speakers the previous version's readers named as the record does: the same type and tracks, each of the
// same codec, rate, depth, sample layout and channel count, and at least one of them with the speakers a
// reading of that version gave where today's gives the file's.
bool isEarlierReadingOfFile(const CFileMediaInfo& record, const CFileMediaInfo& file);
