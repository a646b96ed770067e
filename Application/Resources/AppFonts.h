#pragma once

#include <QString>
#include <QStringList>

namespace VRN
{

// The application's fonts, registered with the font database from the resources.
class AppFonts
{
public:
    // The family the views name for titles. Its face is commercial; a free face of the same
    // square-cut look is shipped under its file name and this family is mapped to it.
    static const QString s_szTitleFamily;

    // The seven font files the application registers, in registration order. The Brands font
    // of the resources is left out: the views never use it.
    static const QStringList& FontFiles();

    // Registers every font of FontFiles(); a font that cannot be registered is skipped.
    static void Register();

private:
    static const QString s_szTitleFontFile;

    static void MapTitleFamily(int iFontId);
};

} // namespace VRN
