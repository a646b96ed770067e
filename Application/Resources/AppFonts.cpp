/*
 * Registers the bundled font files from the resources in FontFiles order. Once the title file is
 * added, the title family is mapped onto each other family that file brings, so text that asks for
 * the title family is drawn with it.
 */
#include "Application/Resources/AppFonts.h"

#include <QFont>
#include <QFontDatabase>

namespace VRN
{

const QString AppFonts::s_szTitleFamily = QStringLiteral("BankGothic");
const QString AppFonts::s_szTitleFontFile = QStringLiteral(":/Fonts/BankGothic-Regular.tff");

const QStringList& AppFonts::FontFiles()
{
    static const QStringList s_Files{
        s_szTitleFontFile,
        QStringLiteral(":/Fonts/OpenSans-Regular.ttf"),
        QStringLiteral(":/Fonts/OpenSans-Bold.ttf"),
        QStringLiteral(":/Fonts/Play-Regular.ttf"),
        QStringLiteral(":/Fonts/Play-Bold.ttf"),
        QStringLiteral(":/Fonts/Font Awesome 5 Free-Solid-900.otf"),
        QStringLiteral(":/Fonts/VrnIconFont.ttf"),
    };
    return s_Files;
}

void AppFonts::Register()
{
    for (const QString& sFile : FontFiles())
    {
        // A failed registration yields a negative id, which MapTitleFamily ignores.
        const int iId = QFontDatabase::addApplicationFont(sFile);
        if (sFile == s_szTitleFontFile)
            MapTitleFamily(iId);
    }
}

// The title file holds the stand-in face under its own family name.
void AppFonts::MapTitleFamily(int iFontId)
{
    if (iFontId < 0)
        return;
    for (const QString& sFamily : QFontDatabase::applicationFontFamilies(iFontId))
    {
        // Skipping the title family itself keeps it from being mapped onto itself.
        if (sFamily != s_szTitleFamily)
            QFont::insertSubstitution(s_szTitleFamily, sFamily);
    }
}

} // namespace VRN
