/*
 * Collects command-line options of the form --name or --name=value into a map held by one
 * process-wide instance. Parse keeps only arguments that begin with one of the known option names
 * and stores them lower-cased; GetValue reads a value back as a lower-cased string, and
 * LogParsedOptions writes every entry to the info log.
 */
#include "core/AppOptions.h"

#include "core/Utils.h"

namespace VRN
{

namespace
{

const QString s_sArgumentPrefix = QStringLiteral("--");
const QString s_sArgumentAssignmentOperator = QStringLiteral("=");

} // namespace

AppOptions& AppOptions::GetInstance()
{
    static AppOptions s_Instance;
    return s_Instance;
}

void AppOptions::Parse(int argc, char** argv, const QStringList& knownOptions)
{
    for (int i = 0; i < argc; ++i)
    {
        // The whole argument is lower-cased, so both keys and values lose their case; argv[0] is
        // scanned too but is skipped unless it starts with "--".
        const QString sArgument = QString::fromLocal8Bit(argv[i]).toLower();
        if (!sArgument.startsWith(s_sArgumentPrefix))
        {
            continue;
        }
        // This is a prefix match against the lower-cased known names, so those names must include
        // the "--" prefix: a known "--log" also accepts "--logfile".
        const bool fKnown = std::any_of(knownOptions.cbegin(), knownOptions.cend(), [&](const QString& sOption) {
            return sArgument.startsWith(sOption.toLower());
        });
        if (!fKnown)
        {
            continue;
        }
        // The argument is split on every "=", and the rest is joined back. "--a=b=c" stores key
        // "--a" with value "b=c", "--a=" stores an empty string and "--a" stores true. A repeated
        // key keeps the last value.
        QStringList parts = sArgument.split(s_sArgumentAssignmentOperator, Qt::KeepEmptyParts);
        const QString sKey = parts.takeFirst();
        m_ParsedOptions.insert(sKey, parts.isEmpty() ? QVariant(true) : QVariant(parts.join(s_sArgumentAssignmentOperator)));
    }
}

QVariantMap AppOptions::GetParsedOptions() const
{
    return m_ParsedOptions;
}

QString AppOptions::GetValue(const QString& sKey) const
{
    // A missing key gives an empty string, and a bare flag stored as true gives "true".
    return m_ParsedOptions.value(sKey).toString().toLower();
}

void AppOptions::LogParsedOptions() const
{
    for (auto it = m_ParsedOptions.cbegin(); it != m_ParsedOptions.cend(); ++it)
    {
        Utils::LogInfo({QStringLiteral("Application option set:"), it.key(), it.value().toString()});
    }
}

} // namespace VRN
