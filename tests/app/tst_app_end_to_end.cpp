#include "tests/firmware/FpkFixture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/Lm60Emulator.h"
#include "tests/support/ui/RunningApplication.h"

#include <QDir>
#include <QtTest>

#include <memory>

using VRN::Test::RunningApplication;

class AppEndToEndTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pUsbRoot;
    std::unique_ptr<VRN::Test::TemporaryHome> m_pHome;
    std::unique_ptr<RunningApplication> m_pApp;

    static QString Screenshot(const QString& sName)
    {
        QDir().mkpath(QStringLiteral(VRN_SCREENSHOT_DIR));
        return QStringLiteral(VRN_SCREENSHOT_DIR "/%1.png").arg(sName);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        m_pUsbRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        m_pHome = std::make_unique<VRN::Test::TemporaryHome>();
        m_pApp = std::make_unique<RunningApplication>();
        QVERIFY2(m_pApp->Start(QStringLiteral(VRN_APP_EXECUTABLE), m_pHome->Environment()),
                 qPrintable(m_pApp->Error()));
    }

    void PagesLook()
    {
        QVERIFY(m_pApp->Grab(Screenshot("gateway-page")));
        const QStringList names{"familyButton2", "familyButton3", "familyButton4", "helpButton"};
        for (const QString& sName : names)
        {
            const auto button = m_pApp->Item(sName);
            QVERIFY(button.has_value());
            m_pApp->Click(*button);
            QTest::qWait(800);
            QVERIFY(m_pApp->Grab(Screenshot(sName)));
        }
    }
};

QTEST_GUILESS_MAIN(AppEndToEndTest)
#include "tst_app_end_to_end.moc"
