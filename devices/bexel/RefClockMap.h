#pragma once
// The LO1 reference-clock map of the Bexel/Cazmir hardware model: for
// particular LO1 VCO frequencies the reference clock that the LO1
// synthesizer uses in place of the one the general search (RefClockSearch)
// would pick.  The library holds one built-in map, built from its stored
// list when the library loads and shared by the whole process; the hardware
// model copies it into its working map (same type), adds or replaces
// entries from calibration data or an engineering file, and looks VCO
// frequencies up with FindRefClockOverride.
//
// The built-in map is read-only but for one operation: the hardware model's
// constructor empties it when the engineering option to ignore the built-in
// overrides is set, and it then stays empty for the rest of the process.  No
// lock: it is built before any thread of the library runs and cleared only
// while no instrument object exists.
#include <cstdint>
#include <map>
#include <span>

#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

// One map value (32 bytes).
struct RefClockOverride {
    alignas(8) double refFreqMHz = 0.0;            // the reference clock to use, MHz
    alignas(8) double rangeMHz = 0.0;              // how far the VCO frequency may lie from the key and still match, MHz
    std::int32_t reserved[4] = {};      // not set by the built-in map
};
static_assert(sizeof(RefClockOverride) == 32);

// Key: LO1 VCO frequency in MHz, ascending, unique.
using RefClockMap = std::map<double, RefClockOverride>;

// One pair of the stored list: VCO frequency and reference clock, MHz.
struct RefClockMapRow {
    double vcoMHz;
    double refFreqMHz;
};

// Slack of every match beyond an entry's range, MHz.
inline constexpr double kRefClockMatchToleranceMHz = 1e-6;

// The pairs the built-in map is built from, as listed (one key listed twice;
// the map keeps its first value).
DEVICE_EXPORT std::span<const RefClockMapRow> BuiltInRefClockRows();

// The process-wide built-in map.
DEVICE_EXPORT const RefClockMap& BuiltInRefClockMap();

// Empties the built-in map for the rest of the process.
DEVICE_EXPORT void ClearBuiltInRefClockMap();

// The entry that covers vcoMHz: the first entry at or above it when it lies
// within that entry's range (plus the tolerance), else the entry below it
// under the same test; null when neither covers it or the map is empty.
DEVICE_EXPORT const RefClockOverride* FindRefClockOverride(const RefClockMap& map, double vcoMHz);

}  // namespace VYXBexel_API
