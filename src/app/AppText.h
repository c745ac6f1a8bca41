// The engine's texts as the shell's windows show them.
#pragma once

#include "toolbox/CString.h"

#include <QString>

inline QString appQString(const CString& text)
{
    std::string utf8 = text.getUTF8String();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
