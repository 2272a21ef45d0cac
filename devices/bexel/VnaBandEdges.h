#pragma once
// The VNA band edges of the Bexel/Cazmir series: eight bands from 10 MHz to
// 7.5 GHz at whose edges the signal path or the tracking generator's bands
// change.  The hardware model builds the calibration frequency list of the
// VNA and the tracking generator from them.  Constant, process-wide.
#include <array>
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

// A point of the VNA frequency tables.  origin says where it comes from: a
// fixed band edge (these edges), a switch point of the tracking generator's
// bands or a change of its synthesizer's VCO core; a point not filled in yet
// holds the defaults.
struct VnaPoint {
    double freqHz = -1.0;
    std::int32_t origin = 0;
};

inline constexpr std::int32_t kVnaOriginBandEdge = 1;
inline constexpr std::int32_t kVnaOriginTgSwitch = 2;
inline constexpr std::int32_t kVnaOriginVcoCore = 3;

struct VnaBand {
    VnaPoint start;
    VnaPoint stop;
};

// Ascending and contiguous: each band starts where the one before stops, so
// the sixteen points read as the first start followed by the eight stops.
DEVICE_EXPORT extern const std::array<VnaBand, 8> kVnaBandEdges;

}  // namespace VYXBexel_API
