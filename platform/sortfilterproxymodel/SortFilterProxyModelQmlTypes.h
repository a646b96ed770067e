#pragma once

// Registers the QML module "SortFilterProxyModel" 0.2: SortFilterProxyModel, RoleSorter,
// StringSorter, ValueFilter, RangeFilter and RegExpFilter (with the abstract Sorter, Filter and
// RoleFilter behind them). Call before any engine loads QML that imports it; later calls do
// nothing.
void registerSortFilterProxyModelQmlTypes();
