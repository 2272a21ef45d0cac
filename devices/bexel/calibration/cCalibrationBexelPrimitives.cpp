#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "sigcore/math/MathUtils.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;

ReturnStatus cCalibrationBexel::SetAdcCaptureLength(std::int32_t samples) {
  if (samples < 2) return errorParameter;
  m_adcCaptureLength = DSPL::MathUtils::GetPowerOfTwoInteger_GTorEQ(samples);
  // The record length counts complex samples, two real ADC samples each.
  return m_manager->SetIQRecordLength(m_adcCaptureLength / 2);
}

}  // namespace VYXBexel_API
