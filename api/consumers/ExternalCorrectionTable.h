#pragma once
// The client's description of one external-correction table (a cable, an
// antenna, an external amplifier or attenuator): gain versus frequency.
// SetExternalCorrectionTables takes three of them; the arrays stay the
// client's and are copied by ExternalCorrection::SetTables.
#include <cstdint>

namespace VYX_API {

struct ExternalCorrectionTable {
  bool enabled;
  std::int32_t numPoints;
  const double* frequencies;  // Hz, strictly increasing [size: numPoints]
  const double* gains;        // dB [size: numPoints]
};

}  // namespace VYX_API
