/*
 * Computes the power on a local copy, so that removing the mean leaves the caller's samples as
 * they were.
 */
#include "api/consumers/AdcPower.h"

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API {

float AdcPowerDbm(const DSPL::VecReal32& samples) {
  DSPL::VecReal32 centred;
  centred = samples;
  centred.Sub(samples.Mean());
  return DSPL::UnitConversion::Watt2dBm(DSPL::DSPUtils::MeanSqrMag(centred) / 50.0f);
}

}  // namespace VYX_API
