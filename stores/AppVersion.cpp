/*
 * Supplies the application's fixed version facts as constants and derives the build timestamp from
 * the compiler's date and time macros. The static getters and BuildDateFrom hold no state, so the
 * QObject wrapper only exposes them to QML.
 */
#include "stores/AppVersion.h"

#include <QLocale>

namespace
{

const QString s_szVersionFull = QStringLiteral("1.0.0.1");
const QString s_szQtVersion = QStringLiteral("6.8.2");
const QString s_szCopyright = QStringLiteral("Copyright &copy; 2024 VRN. All rights reserved.");
const QString s_szOrganizationName = QStringLiteral("vrn.example");
const QString s_szCompilerDateFormat = QStringLiteral("MMM d yyyy");
const QString s_szCompilerTimeFormat = QStringLiteral("hh:mm:ss");

} // namespace

AppVersion::AppVersion(QObject* pParent) : QObject(pParent)
{
}

AppVersion::~AppVersion() = default;

QString AppVersion::GetVersionStringFull()
{
    return s_szVersionFull;
}

QDateTime AppVersion::GetBuildDate()
{
    return BuildDateFrom(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

QString AppVersion::GetQtVersion()
{
    return s_szQtVersion;
}

QString AppVersion::GetCopyrightString()
{
    return s_szCopyright;
}

QString AppVersion::GetOrganizationName()
{
    return s_szOrganizationName;
}

QDateTime AppVersion::BuildDateFrom(const QString& sCompilerDate, const QString& sCompilerTime)
{
    QDateTime buildDate;
    // The month names of the compiler's text are English whatever the user's locale.
    buildDate.setDate(QLocale(QStringLiteral("en_US")).toDate(sCompilerDate.simplified(), s_szCompilerDateFormat));
    buildDate.setTime(QTime::fromString(sCompilerTime, s_szCompilerTimeFormat));
    return buildDate;
}
