#pragma once
// The calibration look-ups of the reference-level gain plan of cHWBexel, in
// one place.  With the calibration-constants container of cHW slot 3 it asks
// the container's tables; without a container (before the calibration engine
// is built, or on a connect without one) and for a table the container does
// not hold, it answers what a table that is not valid answers.  So the plan
// computes the same settings with no container as with one whose tables are
// missing, and never tests for null itself.  Built on the stack for each
// plan; holds no state of its own.
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {
class CalibrationBaseConstants;
}

namespace VYXBexel_API {

class DEVICE_EXPORT GainPlanCalibration {
 public:
  // What a container without valid tables answers.
  static constexpr double kNominalInternalLevelLFdBm = -10.8;
  static constexpr double kNominalInternalLevelRFdBm = -11.2;
  static constexpr double kNominalHeadroomLFdB = 3.0;
  static constexpr double kNominalHeadroomRFdB = 4.0;
  static constexpr double kNominalIFResponseMarginDb = 6.0;

  // constants: the container, or null.
  explicit GainPlanCalibration(VYX_API::CalibrationBaseConstants* constants) : m_constants(constants) {}

  // Absolute level of the internal alignment signal at the ADC, dBm.
  double InternalAlignmentLevel(bool lf, bool preamp) const;
  // ADC headroom of the LF or RF path, dB.
  double PathHeadroom(bool lf) const;
  // Largest excess of the IF response of first-IF path `path` (0 or 1) over
  // its centre, dB (0 when the table leaves it unset).
  double IFResponseMargin(std::int32_t path) const;
  // Absolute gain of the RF path with the step attenuator at attenDb (1 dB table), dB.
  double RF1dBPathGain(bool preamp, double attenDb, double hz) const;
  // Absolute gain of the module path with its 10 dB attenuator out or in, dB.
  double RF10dBPathGain(bool preamp, bool attenuatorIn, double hz) const;
  // Absolute gain of the LF path with its step attenuator at 0 dB, dB.
  double LFPathGain(bool preamp, double hz) const;

 private:
  VYX_API::CalibrationBaseConstants* m_constants;  // not owned, may be null
};

}  // namespace VYXBexel_API
