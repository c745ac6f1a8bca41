// What a person is told when the output's channel layout, chosen by them, gives up some of a source's
// speakers: the file is written as chosen, but never as though it held all of its source.
#pragma once

#include "toolbox/CString.h"

#include <string>
#include <vector>

// The warning for a source written in the layout (its name as the Channels pop-up gives it), naming the
// source's speakers left out and the layout's speakers written silent; empty when both are empty.
// "“Seven.wav” is written as 7.1 (C Lc Rc L R Ls Rs LFE): its SL SR have no place there and are left out;
// Lc Rc are silent."
CString getSpeakersLeftOutWarning(const CString& fileNames, const CString& layoutName,
                                  const std::vector<std::string>& leftOut,
                                  const std::vector<std::string>& silent);
