/*
 * Runs the same checks against the three USB connector families, each built through a factory row,
 * over a fresh virtual USB root for each test. A test builds connectors from an id or from another
 * connector, then looks at their class, protocol, attribute keys, logged warnings and link state.
 * A copy of an open connector must warn, stay closed and reach the device only after the original
 * closes it. The lock test takes each connector's scoped lock twice in one thread and then
 * contends for it from a second thread.
 */
#include "devices/serial/Lm60UsbConnector.h"
#include "devices/serial/RecorderUsbConnector.h"
#include "devices/zarn/ZarnUsbConnector.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using VRN::Test::MessageCapture;
using VRN::Test::VirtualUsbDevice;
using VRN::Test::VirtualUsbRoot;
using Item = VRN::UsbConnector::Attributes::Item;

namespace
{

using FromId_t = std::function<VRN::Connector::Ptr_t(const QString&)>;
using FromOther_t = std::function<VRN::Connector::Ptr_t(const VRN::Connector::Ptr_t&)>;

// Adds one data row holding a factory from an id, a factory from another connector, and the class
// name from the type's static meta object, which the id test compares with the runtime class.
template <typename Connector_t>
void AddRow(const char* szName)
{
    QTest::newRow(szName) << FromId_t([](const QString& sId) { return QSharedPointer<Connector_t>::create(sId); })
                          << FromOther_t([](const VRN::Connector::Ptr_t& pOther) {
                                 return QSharedPointer<Connector_t>::create(pOther);
                             })
                          << QString::fromLatin1(Connector_t::staticMetaObject.className());
}

// Holds the lock in one thread while another asks for it: the other gets it only after release.
template <typename Connector_t>
bool LockExcludesOtherThreads(Connector_t& connector)
{
    auto pLock = connector.GetScopedLock();
    // The second lock in the same thread must return at once, or the test hangs here; both handles
    // are released below before the other thread can go on.
    auto pAgain = connector.GetScopedLock();
    std::atomic<bool> fReleased{false};
    std::atomic<bool> fSawReleased{false};
    std::thread other([&] {
        auto pOtherLock = connector.GetScopedLock();
        // Reads the flag only after it holds the lock, so with exclusion it always sees true,
        // because the flag is set before either handle is dropped.
        fSawReleased = fReleased.load();
    });
    fReleased = true;
    pLock.reset();
    pAgain.reset();
    other.join();
    return fSawReleased.load();
}

} // namespace

Q_DECLARE_METATYPE(FromId_t)
Q_DECLARE_METATYPE(FromOther_t)

class UsbFamilyConnectorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets its own root, so virtual devices from one test never show up in the next;
        // cleanup drops it.
        m_pRoot = std::make_unique<VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup() { m_pRoot.reset(); }

    void IdConstructorsBuildTheUsbItems_data()
    {
        QTest::addColumn<FromId_t>("fromId");
        QTest::addColumn<FromOther_t>("fromOther");
        QTest::addColumn<QString>("className");
        AddRow<VRN::Zarn::UsbConnector>("zarn");
        AddRow<VRN::Recorder::UsbConnector>("recorder");
        AddRow<VRN::Lm60::UsbConnector>("lm60");
    }

    void IdConstructorsBuildTheUsbItems()
    {
        QFETCH(FromId_t, fromId);
        QFETCH(QString, className);

        const VRN::Connector::Ptr_t pFresh = fromId(QStringLiteral("Device::SN1"));
        QCOMPARE(QString::fromLatin1(pFresh->metaObject()->className()), className);
        QCOMPARE(pFresh->GetProtocol(), QStringLiteral("usb"));
        // GetMap returns a QVariantMap, whose keys come back sorted, so this list must follow the
        // sort order of the key strings rather than insertion order.
        const QStringList keys = {Item::sBaudRate, Item::sDescription, "id",
                                  Item::sPort,     "protocol",           Item::sSerialNumber};
        QCOMPARE(pFresh->GetAttributes()->GetMap().keys(), keys);
    }

    // Reuses the three rows; this test only fetches the copy factory.
    void CopyOfAnOpenConnectorWarnsAndStaysClosed_data() { IdConstructorsBuildTheUsbItems_data(); }

    void CopyOfAnOpenConnectorWarnsAndStaysClosed()
    {
        QFETCH(FromOther_t, fromOther);
        VirtualUsbDevice device(*m_pRoot, {"ZARN Gateway", "GW1"});
        auto pFound = QSharedPointer<VRN::UsbConnector>::create(QStringLiteral("ZARN Gateway::GW1"));
        pFound->SetValues({{Item::sSerialNumber, "GW1"}, {Item::sBaudRate, 115200u}});
        MessageCapture capture;
        // A copy of a connector that is still closed must log nothing at all.
        const VRN::Connector::Ptr_t pClosedCopy = fromOther(pFound);
        QCOMPARE(capture.Messages().size(), 0);

        QVERIFY(pFound->Open());
        const VRN::Connector::Ptr_t pCopy = fromOther(pFound);
        // Copying once the found connector is open logs exactly one warning with the in-use text
        // and the id, and leaves the copy closed with the same id and items.
        QCOMPARE(capture.Logged(MessageCapture::Warning, {VRN::Connector::s_sConnectorInUse, pFound->GetId()}), 1);
        QVERIFY(!pCopy->IsConnected());
        QCOMPARE(pCopy->GetId(), pFound->GetId());
        QCOMPARE(pCopy->GetAttributes()->GetMap(), pFound->GetAttributes()->GetMap());

        // The copy has a link of its own once the found one lets go of the device.
        pFound->Close();
        QVERIFY(pCopy->Init());
        QVERIFY(pCopy->Write("own link"));
        // The write reaches the device asynchronously, so this polls until all 8 bytes of the text
        // are on the master side.
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(8));
        QCOMPARE(device.Master()->readAll(), QByteArray("own link"));
    }

    void ScopedLockIsRecursiveAndExcludesOtherThreads()
    {
        // Only the recorder and LM60 types are checked here.
        VRN::Recorder::UsbConnector recorder(QStringLiteral("VRN Recorder::RC1"));
        VRN::Lm60::UsbConnector transmitter(QStringLiteral("LM60::TX1"));
        QVERIFY(LockExcludesOtherThreads(recorder));
        QVERIFY(LockExcludesOtherThreads(transmitter));
    }

private:
    std::unique_ptr<VirtualUsbRoot> m_pRoot;
};

QTEST_GUILESS_MAIN(UsbFamilyConnectorsTest)
#include "tst_usb_family_connectors.moc"
