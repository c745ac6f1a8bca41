// Texts between the engine's strings and the widgets', for the panels.
#pragma once

#include "toolbox/CString.h"

#include <QString>

inline QString toQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

inline CString toCString(const QString& text)
{
    return CString(text.toStdString());
}
