/*
 * Opens a line-based JSON channel on a local socket for an outside test or measuring program.
 * AttachIfRequested creates the probe as a child of the main window. The probe sends one
 * "firstFrame" event after the first swap, and OnReadyRead hands each request line to a method
 * whose JSON answer Send writes back. Describe walks the visible item tree, Grab saves a picture
 * of the window, and StartFrameTimes creates a FrameTimer on first use, which FrameTimes later
 * reads.
 */
#include "Application/UiProbe.h"

#include "Application/FrameTimer.h"

#include <QImage>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace VRN
{

namespace
{

// What a described item tells of itself, where it has such a property.
const char* const s_Properties[] = {"text",  "checked",    "checkState", "value",  "currentIndex", "displayText",
                                    "count", "title",      "active",     "deviceId", "currentFirmwareVersion",
                                    "updateProgress", "truncated", "hovered", "highlighted", "opacity", "fileName", "busy",
                                    "stackId", "currentStackId", "activeFocus", "visualFocus", "isChosen",
                                    "contentWidth"};
// A longer request line is read in pieces; those pieces fail to parse and are answered as unknown
// commands.
constexpr int s_nMaxRequestSize = 64 * 1024;

// How opaque the item shows: its own opacity times its ancestors', as a popup or page fading in
// shows it.
double ShownOpacity(const QQuickItem* pItem)
{
    double dOpacity = 1.0;
    // For example, an item at 0.5 inside a page at 0.4 shows at 0.2.
    for (const QQuickItem* pLevel = pItem; pLevel != nullptr; pLevel = pLevel->parentItem())
        dOpacity *= pLevel->opacity();
    return dOpacity;
}

// The values of the properties above that the item or window has.
QJsonObject PropertiesOf(const QObject* pObject)
{
    QJsonObject properties;
    for (const char* szName : s_Properties)
    {
        // Checking the meta-object first leaves out the names the object lacks, instead of
        // reporting them as null.
        if (pObject->metaObject()->indexOfProperty(szName) >= 0)
            properties.insert(QString::fromLatin1(szName), QJsonValue::fromVariant(pObject->property(szName)));
    }
    return properties;
}

bool IsDescribed(const QQuickItem* pItem)
{
    // Items with neither a name nor text are left out of the list, though their children are still
    // walked.
    return !pItem->objectName().isEmpty() || !pItem->property("text").toString().isEmpty();
}

// A popup's item carries no name of its own: it is known by its popup's.
QString NameOf(const QQuickItem* pItem)
{
    const QObject* pOwner = pItem->parent();
    // Only an unnamed item whose QObject parent is a popup takes that popup's name.
    if (pItem->objectName().isEmpty() && pOwner != nullptr && pOwner->inherits("QQuickPopup"))
        return pOwner->objectName();
    return pItem->objectName();
}

} // namespace

void UiProbe::AttachIfRequested(QQmlApplicationEngine& engine)
{
    const QString sServerName = qEnvironmentVariable(s_szServerVariable);
    // Without the variable, or when main.qml made no root object, no probe is created.
    if (sServerName.isEmpty() || engine.rootObjects().isEmpty())
        return;
    // Only the first root object is probed, and only when it is a window; the probe is that
    // window's child and is destroyed with it.
    auto* pWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (pWindow != nullptr)
        new UiProbe(pWindow, sServerName);
}

UiProbe::UiProbe(QQuickWindow* pWindow, const QString& sServerName)
    : QObject(pWindow), m_pWindow(pWindow), m_pSocket(new QLocalSocket(this))
{
    connect(m_pSocket, &QLocalSocket::readyRead, this, &UiProbe::OnReadyRead);
    // The render thread may swap again before the queued call runs: only the first swap is told.
    connect(pWindow, &QQuickWindow::frameSwapped, this, &UiProbe::OnFrameSwapped, Qt::SingleShotConnection);
    // Connecting is asynchronous; requests are handled only when data arrives, through
    // OnReadyRead.
    m_pSocket->connectToServer(sServerName);
}

void UiProbe::OnFrameSwapped()
{
    Send({{QStringLiteral("event"), QStringLiteral("firstFrame")}});
}

void UiProbe::Send(const QJsonObject& message)
{
    // Each message is one compact JSON line, flushed so it goes out without waiting for the event
    // loop to write it.
    m_pSocket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    m_pSocket->flush();
}

void UiProbe::OnReadyRead()
{
    // Only complete lines are handled; a partial line stays in the socket's buffer until the next
    // readyRead.
    while (m_pSocket->canReadLine())
    {
        // Text that is not a JSON object yields an empty object, which has no command and is
        // answered as unknown.
        const QJsonObject request = QJsonDocument::fromJson(m_pSocket->readLine(s_nMaxRequestSize)).object();
        const QString sCommand = request.value(QStringLiteral("cmd")).toString();
        if (sCommand == QStringLiteral("describe"))
            Send(Describe());
        else if (sCommand == QStringLiteral("grab"))
            Send(Grab(request.value(QStringLiteral("path")).toString()));
        else if (sCommand == QStringLiteral("frameTimesStart"))
            Send(StartFrameTimes(request.value(QStringLiteral("continuous")).toBool()));
        else if (sCommand == QStringLiteral("frameTimes"))
            Send(FrameTimes());
        else
            Send({{QStringLiteral("error"), QStringLiteral("unknown command")}});
    }
}

QJsonObject UiProbe::Describe() const
{
    // Item coordinates below are relative to the scene; the window's screen origin lets the caller
    // place them on screen.
    const QPoint origin = m_pWindow->mapToGlobal(QPoint(0, 0));
    const QJsonObject window{{QStringLiteral("title"), m_pWindow->title()},
                             {QStringLiteral("x"), origin.x()},
                             {QStringLiteral("y"), origin.y()},
                             {QStringLiteral("width"), m_pWindow->width()},
                             {QStringLiteral("height"), m_pWindow->height()},
                             {QStringLiteral("minimumWidth"), m_pWindow->minimumWidth()},
                             {QStringLiteral("minimumHeight"), m_pWindow->minimumHeight()},
                             {QStringLiteral("visible"), m_pWindow->isVisible()},
                             {QStringLiteral("winId"), QString::number(m_pWindow->winId())},
                             {QStringLiteral("properties"), PropertiesOf(m_pWindow)}};
    QJsonArray items;
    DescribeItems(m_pWindow->contentItem(), items);
    return {{QStringLiteral("window"), window}, {QStringLiteral("items"), items}};
}

void UiProbe::DescribeItems(QQuickItem* pItem, QJsonArray& items) const
{
    // An invisible item hides its whole subtree, so its children are not visited.
    if (!pItem->isVisible())
        return;
    if (IsDescribed(pItem))
    {
        const QPointF topLeft = pItem->mapToScene(QPointF(0, 0));
        items.append(QJsonObject{{QStringLiteral("name"), NameOf(pItem)},
                                 {QStringLiteral("type"), QString::fromLatin1(pItem->metaObject()->className())},
                                 {QStringLiteral("x"), topLeft.x()},
                                 {QStringLiteral("y"), topLeft.y()},
                                 {QStringLiteral("width"), pItem->width()},
                                 {QStringLiteral("height"), pItem->height()},
                                 {QStringLiteral("enabled"), pItem->isEnabled()},
                                 {QStringLiteral("shownOpacity"), ShownOpacity(pItem)},
                                 {QStringLiteral("properties"), PropertiesOf(pItem)}});
    }
    // Children are visited after their parent, in childItems order, so parents always come before
    // their children in the list.
    const QList<QQuickItem*> children = pItem->childItems();
    for (QQuickItem* pChild : children)
        DescribeItems(pChild, items);
}

QJsonObject UiProbe::Grab(const QString& sPath) const
{
    // An empty path answers false without grabbing; otherwise the answer is whether the image
    // could be saved there.
    const bool bSaved = !sPath.isEmpty() && m_pWindow->grabWindow().save(sPath);
    return {{QStringLiteral("grabbed"), bSaved}};
}

// Timing frames costs a little on every frame, so it begins only when asked for.
QJsonObject UiProbe::StartFrameTimes(bool fContinuous)
{
    // The timer is created once, as a child of the window, and kept for later requests.
    if (m_pFrameTimer == nullptr)
        m_pFrameTimer = new FrameTimer(m_pWindow);
    // Each start clears what was recorded before.
    m_pFrameTimer->Restart();
    // Each swap asks for the next frame through the window's own thread, which draws it as soon
    // as that thread is free.
    if (fContinuous && !m_fContinuous)
    {
        m_fContinuous = true;
        connect(m_pWindow, &QQuickWindow::frameSwapped, m_pWindow, &QQuickWindow::update, Qt::QueuedConnection);
        // The first update starts the chain even when nothing on the window is animating.
        m_pWindow->update();
    }
    return {{QStringLiteral("frameTimesStarted"), true}};
}

// The durations in nanoseconds, oldest first; an error before frameTimesStart.
QJsonObject UiProbe::FrameTimes() const
{
    if (m_pFrameTimer == nullptr)
        return {{QStringLiteral("error"), QStringLiteral("frame times not started")}};
    // A copy taken under the timer's lock, so frames swapped meanwhile do not change what is
    // reported.
    const FrameTimer::Record_t record = m_pFrameTimer->Recorded();
    QJsonArray durations;
    for (const qint64 nDuration : record.durations)
        durations.append(nDuration);
    QJsonArray swappedAt;
    for (const qint64 nSwappedAt : record.swappedAt)
        swappedAt.append(nSwappedAt);
    return {{QStringLiteral("frameTimes"), durations},
            {QStringLiteral("swappedAt"), swappedAt},
            {QStringLiteral("dropped"), record.nDropped},
            {QStringLiteral("renderThread"), record.fRenderThread}};
}

} // namespace VRN
