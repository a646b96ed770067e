#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace VRN::Fuzz
{

// Parsers log every malformed input; millions of those lines would only slow a fuzzing run.
inline void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg)
        {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
}

// A broken property of the parser under test: stop here so the fuzzer keeps the input.
inline void Require(bool bHolds, const char* pszWhat)
{
    if (bHolds)
    {
        return;
    }
    std::fprintf(stderr, "Property broken: %s\n", pszWhat);
    std::abort();
}

} // namespace VRN::Fuzz
