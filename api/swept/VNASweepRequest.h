#pragma once
// The client's VNA frequency request, as the VNA calibration and measurement
// calls receive it from the C interface (its C twin has the same fields in
// the same order, so the exported functions hand the client's record on
// unchanged).  The library rewrites NumPoints and the frequency array in
// place when it fits the list to the instrument (VNAFrequencyList.h); the
// array must hold at least two elements when NumPoints is 2 or more.
#include <cstdint>
#include <type_traits>

namespace VYX_API {

struct VNASweepRequest {
  std::int32_t SrcPowerLevelId;  // source power level (0 or 1 where two are defined)
  alignas(8) double IFBandwidth;  // Hz
  std::int32_t NumPoints;        // elements of Freqs in use
  double* Freqs;                 // NumPoints frequencies, Hz, ascending (client-owned)
  std::int32_t CalType;          // calibration only: 0 full range, 1 custom list
};

static_assert(std::is_standard_layout_v<VNASweepRequest> && std::is_trivial_v<VNASweepRequest>,
              "the C interface passes the client's record as it is");

}  // namespace VYX_API
