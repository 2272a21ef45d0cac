#include "devices/bexel/RefClockMap.h"

#include <iterator>

namespace VYXBexel_API {

namespace {

#include "devices/bexel/RefClockMapData.inc"

RefClockMap& BuiltInStorage() {
    // Never destroyed: library threads may still tune while the process exits.
    static RefClockMap* const map = new RefClockMap([] {
        RefClockMap built;
        for (const RefClockMapRow& row : kBuiltInRefClockRows) {
            built.emplace(row.vcoMHz, RefClockOverride{row.refFreqMHz, 0.0, {}});  // a repeated key keeps its first value
        }
        return built;
    }());
    return *map;
}

// Built when the library loads, before any instrument object exists.
[[maybe_unused]] const bool g_builtAtLoad = (BuiltInStorage(), true);

}  // namespace

std::span<const RefClockMapRow> BuiltInRefClockRows() {
    return kBuiltInRefClockRows;
}

const RefClockMap& BuiltInRefClockMap() {
    return BuiltInStorage();
}

void ClearBuiltInRefClockMap() {
    BuiltInStorage().clear();
}

const RefClockOverride* FindRefClockOverride(const RefClockMap& map, double vcoMHz) {
    if (map.empty()) return nullptr;
    const auto at = map.lower_bound(vcoMHz);
    if (at != map.end() && at->first - vcoMHz <= at->second.rangeMHz + kRefClockMatchToleranceMHz) {
        return &at->second;
    }
    if (at == map.begin()) return nullptr;
    const auto below = std::prev(at);
    if (vcoMHz - below->first <= below->second.rangeMHz + kRefClockMatchToleranceMHz) return &below->second;
    return nullptr;
}

}  // namespace VYXBexel_API
