/*
 * Answers the drift tables' bands, breakpoints and coefficients by set, converting the stored MHz
 * edges to Hz; the data are included inside the unnamed namespace, so the arrays stay private to
 * this source.
 */
#include "devices/orlin/calibration/TemperatureDrift.h"

namespace VYXOrlin_API {

namespace {

#include "devices/orlin/calibration/data/TemperatureDriftData.inc"

constexpr double kDriftHzPerMHz = 1e6;

const double* DriftEdgesOf(TemperatureDrift::Set set) {
  return set == TemperatureDrift::kSetB ? kDriftEdges13MHz : kDriftEdges14MHz;
}

}  // namespace

int TemperatureDrift::BandCount(Set set) { return set == kSetB ? 13 : 14; }

double TemperatureDrift::BandStartHz(Set set, int band) { return DriftEdgesOf(set)[band] * kDriftHzPerMHz; }

double TemperatureDrift::BandEndHz(Set set, int band) { return DriftEdgesOf(set)[band + 1] * kDriftHzPerMHz; }

int TemperatureDrift::BandOf(Set set, double freqHz) {
  // Negated so that a NaN, which fails every comparison, also ends here.
  if (!(freqHz >= BandStartHz(set, 0))) return -1;
  const int bands = BandCount(set);
  for (int b = 0; b < bands; ++b) {
    // An end belongs to the next band: 700 MHz is not below band 0's end and gives band 1.
    if (BandEndHz(set, b) > freqHz) return b;
  }
  return bands - 1;
}

double TemperatureDrift::Breakpoint(Set set, int k) { return kDriftBreakpointsDegC[set][k]; }

double TemperatureDrift::FallbackDb(Set set) { return kDriftFallbackDb[set]; }

double TemperatureDrift::Coefficient(Set set, int combination, int band, int k) {
  switch (set) {
    case kSetA: return kDriftSetA[combination][band][k];
    case kSetB: return kDriftSetB[combination][band][k];
    default: return kDriftSetC[combination][band][k];
  }
}

}  // namespace VYXOrlin_API
