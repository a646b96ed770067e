/*
 * Checks that the fonts and icons the QML style names are really there. initTestCase registers the
 * application fonts, selects the style and loads a QML snippet that exposes the Style singleton as
 * the property "style", which StyleText reads by member name. The family tests compare those names
 * with the font database and with the family names read straight from the bundled font files. The
 * icon tests compare the style's icons object with the s_Icons table and look up each code point
 * in its font. The cmap helpers parse the icon font's character map themselves, so the test can
 * demand exactly the expected set of mapped characters.
 */
#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "tests/ui/QmlSnippet.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QRawFont>
#include <QtTest>

#include <optional>

using VRN::AppFonts;
using VRN::AppStyle;
using VRN::Test::QmlSnippet;

namespace
{

// Which font draws an icon. RawFontFor turns Vrn and Solid into fonts through the style's
// registered family names, and Brands into a font read from its file, since that font is never
// registered.
enum class IconFont_e
{
    Vrn,
    Solid,
    Brands
};

// One expected icon: the member name on the style's icons object, the single code point its string
// must hold, and the font that must have a glyph for it. Two names may share a code point, as cog
// and gear do.
struct Icon_t
{
    const char* szName;
    char32_t uCodePoint;
    IconFont_e eFont;
};

// Every icon the style offers, with its code point and the font that draws it.
const Icon_t s_Icons[] = {
    {"triangleDown", 0xE000, IconFont_e::Vrn},  {"notification", 0xE001, IconFont_e::Vrn},
    {"quickAddPanel", 0xE002, IconFont_e::Vrn}, {"groupControl", 0xE003, IconFont_e::Vrn},
    {"showConfig", 0xE004, IconFont_e::Vrn},    {"hideRx", 0xE005, IconFont_e::Vrn},
    {"showRx", 0xE006, IconFont_e::Vrn},        {"triangleUp", 0xE007, IconFont_e::Vrn},
    {"triangleLeft", 0xE008, IconFont_e::Vrn},  {"triangleRight", 0xE009, IconFont_e::Vrn},
    {"panelSort", 0xE010, IconFont_e::Vrn},
    {"angleDown", 0xF107, IconFont_e::Solid},   {"areaChart", 0xF1FE, IconFont_e::Solid},
    {"arrowDown", 0xF063, IconFont_e::Solid},   {"arrowLeft", 0xF060, IconFont_e::Solid},
    {"bell", 0xF0F3, IconFont_e::Solid},        {"bolt", 0xF0E7, IconFont_e::Solid},
    {"caretDown", 0xF0D7, IconFont_e::Solid},   {"caretLeft", 0xF0D9, IconFont_e::Solid},
    {"caretRight", 0xF0DA, IconFont_e::Solid},  {"check", 0xF00C, IconFont_e::Solid},
    {"checkCircle", 0xF058, IconFont_e::Solid}, {"circle", 0xF111, IconFont_e::Solid},
    {"circleNotch", 0xF1CE, IconFont_e::Solid},
    {"close", 0xF00D, IconFont_e::Solid},       {"cog", 0xF013, IconFont_e::Solid},
    {"copy", 0xF0C5, IconFont_e::Solid},        {"ellipsisV", 0xF142, IconFont_e::Solid},
    {"envelope", 0xF0E0, IconFont_e::Solid},    {"exclamationCircle", 0xF06A, IconFont_e::Solid},
    {"eye", 0xF06E, IconFont_e::Solid},         {"eyeSlash", 0xF070, IconFont_e::Solid},
    {"feed", 0xF09E, IconFont_e::Solid},        {"filter", 0xF0B0, IconFont_e::Solid},
    {"folder", 0xF07B, IconFont_e::Solid},      {"gear", 0xF013, IconFont_e::Solid},
    {"home", 0xF015, IconFont_e::Solid},        {"infoCircle", 0xF05A, IconFont_e::Solid},
    {"lightbulbO", 0xF0EB, IconFont_e::Solid},  {"link", 0xF0C1, IconFont_e::Solid},
    {"lock", 0xF023, IconFont_e::Solid},        {"navicon", 0xF0C9, IconFont_e::Solid},
    {"plusSquare", 0xF0FE, IconFont_e::Solid},  {"question", 0xF128, IconFont_e::Solid},
    {"questionCircle", 0xF059, IconFont_e::Solid}, {"remove", 0xF00D, IconFont_e::Solid},
    {"road", 0xF018, IconFont_e::Solid},        {"save", 0xF0C7, IconFont_e::Solid},
    {"search", 0xF002, IconFont_e::Solid},      {"signal", 0xF012, IconFont_e::Solid},
    {"thumbTack", 0xF08D, IconFont_e::Solid},   {"timesCircle", 0xF057, IconFont_e::Solid},
    {"toggleOff", 0xF204, IconFont_e::Solid},   {"toggleOn", 0xF205, IconFont_e::Solid},
    {"trash", 0xF1F8, IconFont_e::Solid},       {"trashAlt", 0xF2ED, IconFont_e::Solid},
    {"unlock", 0xF09C, IconFont_e::Solid},      {"unlockAlt", 0xF13E, IconFont_e::Solid},
    {"usb", 0xF287, IconFont_e::Brands},        {"editPencil", 0xF304, IconFont_e::Solid},
    {"lockOpen", 0xF3C1, IconFont_e::Solid},    {"tools", 0xF7D9, IconFont_e::Solid},
    {"expand", 0xF424, IconFont_e::Solid},      {"gripLines", 0xF7A4, IconFont_e::Solid},
    {"searchLocate", 0xF689, IconFont_e::Solid}, {"compress", 0xF422, IconFont_e::Solid},
    {"ethernet", 0xF6FF, IconFont_e::Solid},
};

// Read only from its file, because brandsFontStaysUnregistered requires this font to stay out of
// the font database.
const QString s_szBrandsFile = QStringLiteral(":/Fonts/Font Awesome 5 Brands-Regular-400.otf");
const QString s_szIconFontFile = QStringLiteral(":/Fonts/VrnIconFont.ttf");

// Loads a font file into a QRawFont at pixel size 16 without going through the font database. When
// the file cannot be opened it returns an invalid QRawFont, which callers catch with isValid().
QRawFont RawFontFromFile(const QString& sFile)
{
    QFile file(sFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QRawFont(file.readAll(), 16);
}

// Reads iBytes bytes (at most 4) at iOffset as an unsigned big-endian number, the byte order of
// font tables. A read that would start before the table or run past its end gives 0, so a
// truncated table stops the loops early. Example: bytes 00 04 with iBytes 2 give 4.
quint32 ReadBig(const QByteArray& table, qsizetype iOffset, int iBytes)
{
    if (iOffset < 0 || iOffset + iBytes > table.size())
        return 0;
    quint32 uValue = 0;
    for (int i = 0; i < iBytes; ++i)
        uValue = (uValue << 8) | quint8(table.at(iOffset + i));
    return uValue;
}

// Code points of a segment-mapping subtable (format 4) that reach a glyph other than .notdef.
void AddFormat4(const QByteArray& table, qsizetype iSub, QSet<uint>& codePoints)
{
    // The subtable header stores twice the segment count at byte 6, hence the halving.
    const qsizetype iSegments = ReadBig(table, iSub + 6, 2) / 2;
    // The arrays follow the 14-byte header: end codes, a 2-byte pad, start codes, deltas, then
    // range offsets, each 2 bytes per segment. With 3 segments and iSub 12, the ends start at 26,
    // the starts at 26+6+2=34, the deltas at 40 and the range offsets at 46.
    const qsizetype iEnds = iSub + 14;
    const qsizetype iStarts = iEnds + 2 * iSegments + 2;
    const qsizetype iDeltas = iStarts + 2 * iSegments;
    const qsizetype iRangeOffsets = iDeltas + 2 * iSegments;
    for (qsizetype iSegment = 0; iSegment < iSegments; ++iSegment)
    {
        const quint32 uEnd = ReadBig(table, iEnds + 2 * iSegment, 2);
        const quint32 uDelta = ReadBig(table, iDeltas + 2 * iSegment, 2);
        const qsizetype iRangeOffsetAt = iRangeOffsets + 2 * iSegment;
        const quint32 uRangeOffset = ReadBig(table, iRangeOffsetAt, 2);
        // The 0xFFFF guard leaves out the code that closes the last segment of a format 4
        // subtable, so it is never reported as mapped.
        for (quint32 uCode = ReadBig(table, iStarts + 2 * iSegment, 2); uCode <= uEnd && uCode != 0xFFFF; ++uCode)
        {
            quint32 uGlyph = uCode;
            // A non-zero range offset is a byte distance measured from this segment's own
            // range-offset entry, which is why the address starts from iRangeOffsetAt. A zero
            // glyph found there means the code is unmapped, and the delta is not applied to it.
            if (uRangeOffset != 0)
            {
                const qsizetype iGlyphAt = iRangeOffsetAt + uRangeOffset + 2 * (uCode - ReadBig(table, iStarts + 2 * iSegment, 2));
                uGlyph = ReadBig(table, iGlyphAt, 2);
                if (uGlyph == 0)
                    continue;
            }
            // Glyph ids wrap modulo 65536 once the delta is added, and only results other than 0
            // (.notdef) count. Example: code 0xE000 with delta 0x2003 gives (0xE000+0x2003)&0xFFFF
            // = 3, so it is kept.
            if (((uGlyph + uDelta) & 0xFFFF) != 0)
                codePoints.insert(uCode);
        }
    }
}

// Every code point any subtable of a font's character map (its "cmap" table) maps, ascending;
// nothing when a subtable has a format other than the BMP segment mapping an icon font uses.
// Read from the table itself: the font engine also answers for characters it draws as others.
std::optional<QList<uint>> MappedCodePoints(const QByteArray& table)
{
    // A set, so a code point mapped by several subtables is listed once.
    QSet<uint> codePoints;
    // The subtable count sits at byte 2 of the cmap header, after the version.
    const quint32 uSubtables = ReadBig(table, 2, 2);
    for (quint32 uIndex = 0; uIndex < uSubtables; ++uIndex)
    {
        // Each 8-byte encoding record after the 4-byte header ends with a 4-byte subtable offset
        // at record byte 4. For record 1, the offset is read at 4+8+4 = 16.
        const qsizetype iSub = ReadBig(table, 4 + 8 * qsizetype(uIndex) + 4, 4);
        // Any other format makes the whole answer empty rather than partial, so the caller's
        // QVERIFY fails instead of comparing an incomplete list.
        if (ReadBig(table, iSub, 2) != 4)
            return std::nullopt;
        AddFormat4(table, iSub, codePoints);
    }
    // QSet has no order; sorting lets the result be compared with an ascending list.
    QList<uint> sorted(codePoints.begin(), codePoints.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// The fonts are registered and the style snippet is built once in initTestCase, then shared by
// every test through m_pStyle.
class TestStyleFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void familyResolvesToRegisteredFont_data();
    void familyResolvesToRegisteredFont();
    void titleFamilyResolvesToItsStandIn();
    void fontFilesCarryTheFamiliesTheStyleNames_data();
    void fontFilesCarryTheFamiliesTheStyleNames();
    void brandsFontStaysUnregistered();
    void everyIconIsOfferedWithItsCodePoint();
    void everyIconHasAGlyphInItsFont();
    void iconFontMapsExactlyItsCharacters();
    void viewsGetTheLargeLogo();

private:
    QString StyleText(const char* szMember) const;
    QRawFont RawFontFor(IconFont_e eFont) const;

    QQmlEngine* m_pEngine = nullptr;
    // Reset in cleanupTestCase, before the test object and its child engine are destroyed.
    std::unique_ptr<QmlSnippet> m_pStyle;
};

// A warning from QML (a failed binding, a missing type) fails the test.
void TestStyleFonts::init()
{
    // The pattern matches any non-empty message. Setting it in init puts it in force for every
    // test function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void TestStyleFonts::initTestCase()
{
    // Fonts are registered and the style selected before the engine loads anything, so the
    // singleton's families resolve against fonts that are already in the database.
    AppFonts::Register();
    m_pEngine = new QQmlEngine(this);
    AppStyle::Select();
    AppStyle::AddImportPaths(*m_pEngine);
    m_pStyle = std::make_unique<QmlSnippet>(
        *m_pEngine, "import QtQml\nimport VrnStyle\nQtObject { readonly property QtObject style: Style }");
    // Every later test dereferences m_pStyle->Object(). A failure here prints the QML errors, and
    // QtTest then runs none of the test functions.
    QVERIFY2(m_pStyle->Object(), qPrintable(m_pStyle->Errors()));
}

void TestStyleFonts::cleanupTestCase()
{
    m_pStyle.reset();
}

QString TestStyleFonts::StyleText(const char* szMember) const
{
    // A member the style lacks gives an invalid QVariant and so an empty string, which the
    // callers' checks then fail on.
    const auto* pStyle = m_pStyle->Object()->property("style").value<QObject*>();
    return pStyle->property(szMember).toString();
}

QRawFont TestStyleFonts::RawFontFor(IconFont_e eFont) const
{
    // Vrn and Solid build a QFont by family name and let QRawFont::fromFont resolve it through the
    // font database, so these cases also test that the fonts are registered.
    switch (eFont)
    {
    case IconFont_e::Vrn:
        return QRawFont::fromFont(QFont(StyleText("vrnIconFont")));
    case IconFont_e::Solid:
        return QRawFont::fromFont(QFont(StyleText("iconFont")));
    case IconFont_e::Brands:
        return RawFontFromFile(s_szBrandsFile);
    }
    // Reached only for a value outside the enum; it gives an invalid font.
    return {};
}

void TestStyleFonts::familyResolvesToRegisteredFont_data()
{
    QTest::addColumn<QString>("sMember");
    for (const char* szMember : {"paragraphFont", "headingFont", "buttonFont", "iconFont", "vrnIconFont"})
        QTest::newRow(szMember) << QString::fromLatin1(szMember);
}

void TestStyleFonts::familyResolvesToRegisteredFont()
{
    QFETCH(QString, sMember);
    const QString sFamily = StyleText(qPrintable(sMember));
    // An empty family would let QFont fall back to a default, so it is rejected first. The
    // QFontInfo comparison then proves that the family is matched exactly and not replaced by
    // another.
    QVERIFY(!sFamily.isEmpty());
    QVERIFY2(QFontDatabase::families().contains(sFamily), qPrintable(sFamily));
    QCOMPARE(QFontInfo(QFont(sFamily)).family(), sFamily);
}

void TestStyleFonts::titleFamilyResolvesToItsStandIn()
{
    // The style must name the title family that AppFonts defines, and QFont must resolve that name
    // to the family read from the bundled title file. These checks tie the style, AppFonts and the
    // file together.
    const QString sTitle = StyleText("titleFont");
    QCOMPARE(sTitle, AppFonts::s_szTitleFamily);
    const QString sStandIn = RawFontFromFile(QStringLiteral(":/Fonts/BankGothic-Regular.tff")).familyName();
    QCOMPARE(sStandIn, QStringLiteral("Routed Gothic Wide"));
    QCOMPARE(QFontInfo(QFont(sTitle)).family(), sStandIn);
}

void TestStyleFonts::fontFilesCarryTheFamiliesTheStyleNames_data()
{
    QTest::addColumn<QString>("sFile");
    QTest::addColumn<QString>("sMember");
    QTest::newRow("Open Sans regular") << ":/Fonts/OpenSans-Regular.ttf" << "paragraphFont";
    QTest::newRow("Open Sans bold") << ":/Fonts/OpenSans-Bold.ttf" << "paragraphFont";
    QTest::newRow("Play regular") << ":/Fonts/Play-Regular.ttf" << "headingFont";
    QTest::newRow("Play bold") << ":/Fonts/Play-Bold.ttf" << "buttonFont";
    QTest::newRow("Font Awesome solid") << ":/Fonts/Font Awesome 5 Free-Solid-900.otf" << "iconFont";
    // Even though it is never registered, the brands file's family must equal the style's
    // brandFont.
    QTest::newRow("Font Awesome brands") << s_szBrandsFile << "brandFont";
    QTest::newRow("icon font") << s_szIconFontFile << "vrnIconFont";
}

void TestStyleFonts::fontFilesCarryTheFamiliesTheStyleNames()
{
    QFETCH(QString, sFile);
    QFETCH(QString, sMember);
    const QRawFont font = RawFontFromFile(sFile);
    QVERIFY2(font.isValid(), qPrintable(sFile));
    QCOMPARE(font.familyName(), StyleText(qPrintable(sMember)));
}

void TestStyleFonts::brandsFontStaysUnregistered()
{
    QVERIFY(!AppFonts::FontFiles().contains(s_szBrandsFile));
    // Pins the number of registered files, so adding or dropping one fails here.
    QCOMPARE(AppFonts::FontFiles().size(), 7);
    QVERIFY(!QFontDatabase::families().contains(StyleText("brandFont")));
}

void TestStyleFonts::everyIconIsOfferedWithItsCodePoint()
{
    const auto* pIcons = m_pStyle->Object()->property("style").value<QObject*>()->property("icons").value<QObject*>();
    QVERIFY(pIcons);
    const QMetaObject* pMeta = pIcons->metaObject();
    // propertyCount minus propertyOffset counts only the properties declared by the icons object's
    // own class, leaving out inherited ones such as objectName. That count must equal the number
    // of table rows.
    QCOMPARE(pMeta->propertyCount() - pMeta->propertyOffset(), int(std::size(s_Icons)));
    for (const Icon_t& icon : s_Icons)
    {
        const QString sGlyph = pIcons->property(icon.szName).toString();
        // toUcs4 joins surrogate pairs, so each icon string must hold exactly one character, equal
        // to the table's code point.
        QCOMPARE(sGlyph.toUcs4(), QList<uint>{icon.uCodePoint});
    }
}

void TestStyleFonts::everyIconHasAGlyphInItsFont()
{
    for (const Icon_t& icon : s_Icons)
    {
        const QRawFont font = RawFontFor(icon.eFont);
        QVERIFY2(font.isValid(), icon.szName);
        QVERIFY2(font.supportsCharacter(uint(icon.uCodePoint)), icon.szName);
    }
    // Confirms that fromFont found the named families rather than a fallback, so the glyph checks
    // above ran against the intended fonts.
    QCOMPARE(RawFontFor(IconFont_e::Solid).familyName(), StyleText("iconFont"));
    QCOMPARE(RawFontFor(IconFont_e::Vrn).familyName(), StyleText("vrnIconFont"));
}

void TestStyleFonts::iconFontMapsExactlyItsCharacters()
{
    const QRawFont font = RawFontFromFile(s_szIconFontFile);
    QVERIFY(font.isValid());
    // Besides the eleven icon code points (0xE000 to 0xE009, then 0xE010, with nothing from 0xE00A
    // to 0xE00F), the list holds four more code points that the file maps. Any extra or missing
    // mapping fails the comparison.
    const QList<uint> expected{0x0000, 0x0001, 0x0020, 0xE000, 0xE001, 0xE002, 0xE003, 0xE004,
                               0xE005, 0xE006, 0xE007, 0xE008, 0xE009, 0xE010, 0xFFFD};
    // fontTable returns the raw bytes of the font's character map table.
    const auto mapped = MappedCodePoints(font.fontTable("cmap"));
    QVERIFY(mapped);
    QCOMPARE(*mapped, expected);
}

void TestStyleFonts::viewsGetTheLargeLogo()
{
    const QImage logo(QStringLiteral(":/Images/Logo.png"));
    // Exact pixel size and an alpha channel are required.
    QCOMPARE(logo.size(), QSize(3132, 1204));
    QVERIFY(logo.hasAlphaChannel());
}

QTEST_MAIN(TestStyleFonts)
#include "tst_style_fonts.moc"
