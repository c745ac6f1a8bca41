// Whether the files a graph read ended short of the length they were identified with. A reader passes such
// an end on as the end of its data, as it must (what the file holds is worth converting), so the sink can't
// tell it from a whole source: the job that drives the sink asks here once its data has ended.
#pragma once

#include "media/files/CMediaFile.h"
#include "toolbox/CString.h"

class CMPU;

// A source whose audio ended short, by its name: a file's, or a split set's file names joined by ", ".
struct SSourceShortfall
{
    CString mFileName;
    SAudioShortfall mShortfall;
};

// The first source read upstream of the unit (over its audio and video inputs, to every reader) whose
// audio ended short of its stated length; false when none did. Of a split set, a file cut short comes
// before the set, which ends short of its longest file as soon as any of its files ends.
bool findSourceShortfall(const CMPU& unit, SSourceShortfall* found);

// The files read upstream of the unit no longer warn of ending short: the caller asks findSourceShortfall
// and tells of it itself, so that the log says it once.
void leaveSourceShortfallsToCaller(const CMPU& unit);
