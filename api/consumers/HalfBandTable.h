#pragma once
// The half-band low-pass tables of the IQ stream down-converter and the rule
// that picks one for each decimation stage.
//
// A table holds N coefficients h[0..N-1] of a symmetric half-band filter
// (N = 4k + 3): h[(N-1)/2] is 0.5 and every other odd-offset coefficient is
// 0, so a decimation by 2 needs only the even-indexed coefficients h[0],
// h[2], ..., h[N-1] (the even phase, (N+1)/2 values) and the centre.  The
// tables are stored as their even-indexed coefficients from h[0] up to the
// middle; the rest mirror them.
//
// The first stage (mixing and the first decimation by 2 of the ADC stream)
// takes the 31-tap table when it is the only stage, the 15-tap first-stage
// table when one stage follows and the 7-tap table otherwise.  Of the later
// stages the last takes the 39-tap table, the one before it the 23-tap table
// and every earlier one the 15-tap later-stage table.

#include <vector>

#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT HalfBandTable {
 public:
  // halfEven: h[0], h[2], ..., up to the last even index before the centre
  // ((N+1)/4 values, N = 4 * count - 1).
  constexpr HalfBandTable(const double* halfEven, int count) : m_halfEven(halfEven), m_count(count) {}

  // The table for the first stage when `remainingDecimation` (the decimation
  // left after it, 1 or more) follows it.
  static const HalfBandTable& FirstStage(int remainingDecimation);
  // The table for later stage `stage` (0-based) of `stageCount` later stages.
  static const HalfBandTable& LaterStage(int stage, int stageCount);

  // N, the length of the full filter.
  int GetTapCount() const { return 4 * m_count - 1; }
  // (N - 1) / 2, the group delay in input samples.
  int GetDelay() const { return 2 * m_count - 1; }
  // The centre coefficient h[(N-1)/2].
  double GetCentre() const { return 0.5; }
  // The full table h[0..N-1].
  std::vector<double> Full() const;
  // The even phase h[0], h[2], ..., h[N-1], each times `scale` (in double)
  // and stored as float.
  DSPL::VecReal32 EvenPhase(double scale) const;

 private:
  const double* m_halfEven;
  int m_count;
};

}  // namespace VYX_API
