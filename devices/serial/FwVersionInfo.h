#pragma once

#include <QString>
#include <QtGlobal>

// A firmware version as four numbers, in the order of its dotted text.
struct FwVersionInfo_t
{
    quint32 major = 0;
    quint32 minor = 0;
    quint32 revision = 0;
    quint32 build = 0;

    static const QString s_sSeparator;

    // Parts that are missing, empty, not a number or above 4294967295 give 0; parts after the fourth
    // are ignored.
    static FwVersionInfo_t fromString(const QString& sText);
};
