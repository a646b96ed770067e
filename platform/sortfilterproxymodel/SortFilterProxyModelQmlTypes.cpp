/*
 * Registers the proxy, its sorters and its filters under one QML URI, version 0.2. The abstract
 * bases are registered as uncreatable types, so QML can name them but cannot build them.
 */
#include "platform/sortfilterproxymodel/SortFilterProxyModelQmlTypes.h"

#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"
#include "platform/sortfilterproxymodel/RangeFilter.h"
#include "platform/sortfilterproxymodel/RegExpFilter.h"
#include "platform/sortfilterproxymodel/StringSorter.h"
#include "platform/sortfilterproxymodel/ValueFilter.h"

#include <QQmlEngine>

#include <mutex>

namespace
{

const char* const s_szUri = "SortFilterProxyModel";
// The reason QML reports when a document tries to create one of the abstract types.
const QString s_sAbstract = QStringLiteral("an abstract base");

} // namespace

void registerSortFilterProxyModelQmlTypes()
{
    // With std::call_once, repeated or concurrent calls register the types only once.
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] {
        using namespace qqsfpm;
        qmlRegisterType<QQmlSortFilterProxyModel>(s_szUri, 0, 2, "SortFilterProxyModel");
        // An uncreatable type is still known to QML, so the proxy's list properties can hold any
        // concrete sorter.
        qmlRegisterUncreatableType<Sorter>(s_szUri, 0, 2, "Sorter", s_sAbstract);
        qmlRegisterType<RoleSorter>(s_szUri, 0, 2, "RoleSorter");
        qmlRegisterType<StringSorter>(s_szUri, 0, 2, "StringSorter");
        qmlRegisterUncreatableType<Filter>(s_szUri, 0, 2, "Filter", s_sAbstract);
        qmlRegisterUncreatableType<RoleFilter>(s_szUri, 0, 2, "RoleFilter", s_sAbstract);
        qmlRegisterType<ValueFilter>(s_szUri, 0, 2, "ValueFilter");
        qmlRegisterType<RangeFilter>(s_szUri, 0, 2, "RangeFilter");
        qmlRegisterType<RegExpFilter>(s_szUri, 0, 2, "RegExpFilter");
    });
}
