/*
 * Fits a straight line to the phase against its element index and leaves the deviation in the same
 * vector.
 */
#include "devices/bexel/calibration/RemovePhaseTrend.h"

#include <numbers>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/math/LeastSqrFit.h"

namespace VYXBexel_API {

void RemovePhaseTrend(DSPL::VecReal64& phase, bool unwrap) {
  if (unwrap) {
    DSPL::DSPUtils::MapPhase(phase);
    DSPL::VecReal64 wrapped(phase);
    DSPL::DSPUtils::Unwrap(phase, wrapped, 2.0 * std::numbers::pi);
  }
  const int n = phase.GetSize();
  DSPL::VecReal64 index(n);
  for (int i = 0; i < n; ++i) index.DataPtr()[i] = i;
  double slope = 0.0, offset = 0.0;
  // phase is both the fitted data and the output; slope and offset are discarded.
  DSPL::LeastSqrFit::LinearLeastSquareFit(slope, offset, phase, index, phase);
}

}  // namespace VYXBexel_API
