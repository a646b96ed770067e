#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "tests/support/XvfbServer.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

#include <dlfcn.h>
#include <link.h>

using VRN::AppStyle;

namespace
{

const QSize s_GallerySize(1400, 800);
const QColor s_BrandBlue(0x00, 0x69, 0xB1);
const QColor s_LightBlue(0x00, 0xA2, 0xFF);

// The file the gallery is written to: the controls alone, or with both popups open.
QString ScreenshotPath(const QString& sSuffix)
{
    QString sPath = QStringLiteral(VRN_GALLERY_PNG);
    return sPath.insert(sPath.lastIndexOf(QLatin1Char('.')), sSuffix);
}

// Mesa unloads its DRI driver when the display closes, before the leak check at exit runs, so
// the memory the driver holds through its own globals would be reported as lost; kept loaded,
// the driver still reaches it.
void KeepGraphicsDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* pInfo, size_t, void*) {
            if (std::strstr(pInfo->dlpi_name, "/dri/"))
                dlopen(pInfo->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Whether two colours differ by no more than a little anti-aliasing in each channel.
bool NearlyEqual(const QColor& actual, const QColor& expected)
{
    return qAbs(actual.red() - expected.red()) <= 12 && qAbs(actual.green() - expected.green()) <= 12
           && qAbs(actual.blue() - expected.blue()) <= 12;
}

// The window position of a point given in an item's own coordinates.
QPoint InWindow(const QObject* pItem, QPointF point)
{
    return qobject_cast<const QQuickItem*>(pItem)->mapToScene(point).toPoint();
}

} // namespace

class TestGalleryScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void galleryShowsTheStyledControls();
    void galleryShowsBothPopups();

private:
    QImage Grab(const QString& sSuffix);

    std::unique_ptr<QQuickView> m_pView;
};

void TestGalleryScreenshot::initTestCase()
{
    VRN::AppFonts::Register();
    AppStyle::Select();
    m_pView = std::make_unique<QQuickView>();
    AppStyle::AddImportPaths(*m_pView->engine());
    m_pView->setSource(QUrl::fromLocalFile(QStringLiteral(VRN_GALLERY_QML)));
    QVERIFY2(m_pView->status() == QQuickView::Ready, qPrintable(m_pView->errors().isEmpty() ? QString() : m_pView->errors().constFirst().toString()));
    m_pView->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pView.get()));
    // Active, so the focused button shows its focus frame.
    m_pView->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_pView.get()));
    QCOMPARE(m_pView->size(), s_GallerySize);
    KeepGraphicsDriverLoaded();
}

void TestGalleryScreenshot::cleanupTestCase()
{
    m_pView.reset();
}

// A warning from QML (a failed binding, a missing font file) fails the test.
void TestGalleryScreenshot::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

QImage TestGalleryScreenshot::Grab(const QString& sSuffix)
{
    const QImage image = m_pView->grabWindow();
    const QString sPath = ScreenshotPath(sSuffix);
    if (!image.save(sPath))
        qCritical() << "could not save" << sPath;
    qInfo().noquote() << "gallery saved to" << sPath;
    return image;
}

void TestGalleryScreenshot::galleryShowsTheStyledControls()
{
    const QImage image = Grab(QStringLiteral("-controls"));
    QCOMPARE(image.size(), s_GallerySize);
    // The brand strip under the header, the logo's bar and the window background.
    QCOMPARE(image.pixelColor(s_GallerySize.width() / 2, 72), s_BrandBlue);
    QCOMPARE(image.pixelColor(s_GallerySize.width() - 5, s_GallerySize.height() - 5), QColor(0x2B, 0x2B, 0x2B));
    int iLogoPixels = 0;
    for (int x = 15; x < 115; ++x)
    {
        for (int y = 12; y < 62; ++y)
            iLogoPixels += image.pixelColor(x, y) == s_LightBlue ? 1 : 0;
    }
    QVERIFY2(iLogoPixels > 200, qPrintable(QString::number(iLogoPixels)));
    // The button with keyboard focus shows its frame in the light blue.
    const QObject* pFocused = m_pView->rootObject()->property("focusedButton").value<QObject*>();
    QVERIFY(pFocused->property("visualFocus").toBool());
    const qreal rMiddle = pFocused->property("height").toReal() / 2;
    QColor frame;
    for (qreal rX = 0; rX < 3; ++rX)
    {
        const QColor pixel = image.pixelColor(InWindow(pFocused, {rX, rMiddle}));
        frame = pixel.green() > frame.green() ? pixel : frame;
    }
    QVERIFY2(NearlyEqual(frame, s_LightBlue), qPrintable(frame.name()));
}

void TestGalleryScreenshot::galleryShowsBothPopups()
{
    QObject* pGallery = m_pView->rootObject();
    QVERIFY(QMetaObject::invokeMethod(pGallery, "openPopups"));
    QTRY_VERIFY(pGallery->property("popupsOpen").toBool());
    const QImage image = Grab(QString());
    for (const char* szPopup : {"confirmation", "message"})
    {
        // The popup's frame, halfway down its left edge, in the light blue.
        const QObject* pPopup = pGallery->property(szPopup).value<QObject*>();
        const QObject* pParent = pPopup->property("parent").value<QObject*>();
        const QPoint edge = InWindow(pParent, {pPopup->property("x").toReal() + 1,
                                               pPopup->property("y").toReal() + pPopup->property("height").toReal() / 2});
        QCOMPARE(image.pixelColor(edge), s_LightBlue);
    }
}

int main(int argc, char* argv[])
{
    VRN::Test::XvfbServer server;
    if (!server.Start())
    {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }
    qputenv("DISPLAY", server.Display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestGalleryScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gallery_screenshot.moc"
