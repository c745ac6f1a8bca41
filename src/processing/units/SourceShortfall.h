// Whether the files a graph read ended short of the length they were identified with. A reader passes such
// an end on as the end of its data, as it must (what the file holds is worth converting), so the sink can't
// tell it from a whole source: the job that drives the sink asks here once its data has ended.
#pragma once

#include "media/files/CMediaFile.h"
#include "toolbox/CString.h"

class CMPU;

// A source file whose audio ended short, by its name.
struct SSourceShortfall
{
    CString mFileName;
    SAudioShortfall mShortfall;
};

// The first file read upstream of the unit (over its audio and video inputs, to every reader) whose audio
// ended short of its stated length; false when none did.
bool findSourceShortfall(const CMPU& unit, SSourceShortfall* found);
