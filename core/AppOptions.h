/*
 * Declares the process-wide option store; the constructor is private, so the instance from
 * GetInstance is the only one, and Parse fills it.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace VRN
{

// Parses --name and --name=value command-line options.
class AppOptions
{
public:
    static AppOptions& GetInstance();

    void Parse(int argc, char** argv, const QStringList& knownOptions);
    QVariantMap GetParsedOptions() const;
    QString GetValue(const QString& sKey) const;
    void LogParsedOptions() const;

private:
    AppOptions() = default;

    QVariantMap m_ParsedOptions;
};

} // namespace VRN
