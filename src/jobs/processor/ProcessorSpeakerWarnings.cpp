#include "jobs/processor/ProcessorSpeakerWarnings.h"

namespace {

// The texts, by key, as a strings table holds them: the parts of a warning are chosen by what it has to
// say and by whether one speaker or several are named.
struct SText
{
    const char* mKey;
    const char* mText;
};

const SText kTexts[] = {
    {"writtenAs", "\u201C<FILENAME>\u201D is written as <LAYOUT>:"},
    {"leftOutOne", " its <SPEAKERS> has no place there and is left out"},
    {"leftOutMany", " its <SPEAKERS> have no place there and are left out"},
    {"silentOne", " <SPEAKERS> is silent"},
    {"silentMany", " <SPEAKERS> are silent"},
    {"between", ";"},
    {"end", "."},
};

CString sText(const char* key)
{
    for (const SText& text : kTexts)
        if (std::string(text.mKey) == key)
            return CString(text.mText);
    return CString(key);
}

std::string sJoined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// "7.1 - C Lc Rc L R Ls Rs LFE" as "7.1 (C Lc Rc L R Ls Rs LFE)"; a name of no speakers stays as it is.
CString sLayoutText(const CString& name)
{
    const std::string text = name.getUTF8String();
    const size_t dash = text.find(" - ");
    if (dash == std::string::npos)
        return name;
    return CString(text.substr(0, dash) + " (" + text.substr(dash + 3) + ")");
}

} // namespace

CString getSpeakersLeftOutWarning(const CString& fileNames, const CString& layoutName,
                                  const std::vector<std::string>& leftOut,
                                  const std::vector<std::string>& silent)
{
    if (leftOut.empty() && silent.empty())
        return CString();
    CString warning = sText("writtenAs")
                          .replacingSubStrings(CString("<FILENAME>"), fileNames)
                          .replacingSubStrings(CString("<LAYOUT>"), sLayoutText(layoutName));
    if (!leftOut.empty())
        warning += sText((leftOut.size() == 1) ? "leftOutOne" : "leftOutMany")
                       .replacingSubStrings(CString("<SPEAKERS>"), CString(sJoined(leftOut)));
    if (!leftOut.empty() && !silent.empty())
        warning += sText("between");
    if (!silent.empty())
        warning += sText((silent.size() == 1) ? "silentOne" : "silentMany")
                       .replacingSubStrings(CString("<SPEAKERS>"), CString(sJoined(silent)));
    return warning + sText("end");
}
