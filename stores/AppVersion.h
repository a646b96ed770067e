#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// The application's version facts, for start-up and the views ("AppVersion" in QML). It holds no
// state: every fact is computed when it is read.
class AppVersion : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString VersionFull READ GetVersionStringFull CONSTANT)
    Q_PROPERTY(QDateTime BuildDate READ GetBuildDate CONSTANT)
    Q_PROPERTY(QString QtVersion READ GetQtVersion CONSTANT)
    Q_PROPERTY(QString CopyrightString READ GetCopyrightString CONSTANT)
    Q_PROPERTY(QString OrganizationName READ GetOrganizationName CONSTANT)

public:
    explicit AppVersion(QObject* pParent = nullptr);
    ~AppVersion() override;

    static QString GetVersionStringFull();
    // When this class was compiled.
    static QDateTime GetBuildDate();
    // The Qt version the application is released with, not the library it runs against.
    static QString GetQtVersion();
    // Rich text.
    static QString GetCopyrightString();
    // The maker's web domain; Qt keeps the application's settings under it.
    static QString GetOrganizationName();

    // A local date and time from the compiler's texts: the date as "Mar  8 2024" (a one-digit
    // day padded with a space), the time as "14:07:09". A text that does not parse leaves its
    // half invalid.
    static QDateTime BuildDateFrom(const QString& sCompilerDate, const QString& sCompilerTime);
};
