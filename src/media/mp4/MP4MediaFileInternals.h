// The record CMP4MediaFile keeps beside its base: what reading found (the cookie and the packet table) and
// what writing collects until the file is laid out (the encoder's cookie, the scratch file the packets go
// to and the list of packet groups). Shared by the reading and the writing halves of the class.
#pragma once

#include "media/mp4/CMP4MediaFile.h"
#include "media/mp4/MP4SampleTables.h"

#include <memory>
#include <utility>
#include <vector>

// What one sound track's decoder reads: its own cookie and its own packets, never another track's.
struct SMP4ReadTrack
{
    CData mMagicCookie;
    TIArray<SAudioPacketLocationInfo> mPacketTable;
    // Where the audio lies among the decoded frames (the edit list's or the 'iTunSMPB' item's word).
    SAudioStreamTrim mTrim;
    // The packets (offset and size, in order) that lie past the end of the file while a later packet of
    // the table lies whole in it: damage, not a file cut short, so a read of one is a loss, not the end.
    std::vector<std::pair<UInt64, UInt32>> mLostPackets;
    CMP4MediaFile* mOwner = nullptr;
};

struct CMP4MediaFile::SInternals
{
    // Reading: one per audio track of the file media info, in its order.
    std::vector<std::unique_ptr<SMP4ReadTrack>> mTracks;
    CMP4MediaFile* mOwner = nullptr;

    // Writing: the encoder's cookie, kept for the sample description.
    CData mMagicCookie;
    // Writing: the packets as they come, in a file of their own until the layout is known.
    std::unique_ptr<CFileX> mScratchFile;
    // Set only once this object created the scratch file: a name that someone else holds is never removed.
    bool mScratchFileCreated = false;
    std::vector<SAudioPacketsInfo> mWrittenPackets;
    UInt64 mWrittenBytes = 0;
    // The frames the packets decode to, the encoder's priming among them.
    UInt64 mWrittenFrames = 0;
    // Writing: the encoder's priming frames, which the edit list skips.
    UInt32 mPrimingFrames = 0;

    ~SInternals();
    // Closes and removes the scratch file when this object made it; safe to call more than once.
    void removeScratchFile();
};
