#pragma once
// The built-in temperature-drift tables of the Orlin RF path gain (stored in
// data/TemperatureDriftData.inc, written by the design program
// devices/orlin/design/TemperatureDriftDesign.cpp): for each of three sets
// (by board revision and band plan) the five temperature breakpoints, the
// band edges, the reference term used without a calibration temperature, and
// per amplifier combination and band the gain change (dB) at the five
// breakpoints.  The gain normalisation table (RFPathGainNormCalibConstant)
// computes its temperature correction from them.
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYXOrlin_API {

class DEVICE_EXPORT TemperatureDrift {
 public:
  // A: boards above PCB revision 6; B: older boards on the legacy band plan;
  // C: older boards otherwise.
  enum Set : int { kSetA = 0, kSetB = 1, kSetC = 2, kSetCount = 3 };
  static constexpr int kBreakpoints = 5;
  // The reference breakpoint (its coefficient is 0.0 in every row).
  static constexpr int kReferenceBreakpoint = 2;
  static constexpr int kCombinations = 4;

  static Set SetFor(bool pcbRevAbove6, bool legacyBandPlan) {
    if (pcbRevAbove6) return kSetA;
    return legacyBandPlan ? kSetB : kSetC;
  }
  // 14 bands for sets A and C, 13 for set B.
  static int BandCount(Set set);
  // Edges of band 0..BandCount-1 (Hz; the band is [start, end)).
  static double BandStartHz(Set set, int band);
  static double BandEndHz(Set set, int band);
  // The band of freq: -1 below the first band's start (or not a number),
  // else the first band whose end is above freq, the last band when none is.
  static int BandOf(Set set, double freqHz);
  // Breakpoint k (degrees Celsius), k = 0..4.
  static double Breakpoint(Set set, int k);
  // dB, the reference term of the set without a calibration temperature.
  static double FallbackDb(Set set);
  // dB, the gain change of the combination in the band at breakpoint k (no
  // range checks: 0..3, 0..BandCount-1, 0..4).
  static double Coefficient(Set set, int combination, int band, int k);
};

}  // namespace VYXOrlin_API
