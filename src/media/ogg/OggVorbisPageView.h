// The pages of an Ogg file's Vorbis streams laid end to end, without the pages of the streams multiplexed
// beside them (Theora video, say), for libvorbisfile to read as a file of Vorbis alone: among the other
// streams' pages its search for a position loses its way, and where the audio lies in a page or two it
// may find none of it at all.
#pragma once

#include "toolbox/Types.h"

#include <functional>
#include <vector>

class COggVorbisPageView
{
public:
    // Reads count bytes at the file offset; false when they are not all there.
    using ReadProc = std::function<bool(UInt64 offset, UInt8* bytes, UInt32 count)>;

    // Walks the page headers of a file of that length. A Vorbis stream is one whose first page starts
    // with a Vorbis identification header. From bytes that are no whole page on (damage, or a page cut by
    // the end of the file) the file is kept as it is, for the decoder to judge. The view is active only
    // when it leaves pages out: a file of Vorbis pages alone is read as it is.
    void build(UInt64 fileLength, const ReadProc& read);

    bool isActive() const { return mActive; }
    UInt64 getLength() const { return mLength; }
    // The file offset of the view's offset and how many bytes follow it there in one piece; false at or
    // past the end of the view.
    bool locate(UInt64 viewOffset, UInt64& fileOffset, UInt64& count) const;

private:
    // Bytes of the file kept in one piece.
    struct SRun
    {
        UInt64 mViewOffset;
        UInt64 mFileOffset;
        UInt64 mLength;
    };

    void keep(UInt64 fileOffset, UInt64 length);

    std::vector<SRun> mRuns;
    UInt64 mLength = 0;
    bool mActive = false;
};
