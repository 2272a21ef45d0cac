#pragma once
// How the temperature-drift design (TemperatureDriftDesign.cpp) fills the
// middle bands of a drift table of which only the first and the last band are
// known: each coefficient lies on the straight line, over the band's centre
// frequency, between the coefficients of the same breakpoint in the first
// and the last band.  Shared by the design program and the test that checks
// the rule against the one table known in full.
#include <cstddef>

namespace VYXOrlin_API::design {

// The centre (MHz) of band i of contiguous band edges (band i = [edges[i], edges[i+1])).
inline double DriftBandCentreMHz(const double* edgesMHz, std::size_t band) {
  return (edgesMHz[band] + edgesMHz[band + 1]) / 2.0;
}

// The coefficient of band `band` of `bands` on the line between first (band
// 0) and last (band bands-1); the two ends are returned exactly.
inline double DriftOnCentreLine(const double* edgesMHz, std::size_t bands, std::size_t band, double first,
                                double last) {
  if (band == 0) return first;
  if (band + 1 == bands) return last;
  const double c0 = DriftBandCentreMHz(edgesMHz, 0);
  const double cn = DriftBandCentreMHz(edgesMHz, bands - 1);
  return first + (last - first) * (DriftBandCentreMHz(edgesMHz, band) - c0) / (cn - c0);
}

}  // namespace VYXOrlin_API::design
