/*
 * Plans the source through its base class first, because the decimation is derived from the output
 * rate that planning yields.
 */
#include "api/swept/DecimatingDigitalSource.h"

#include <cmath>

namespace VYX_API {

DecimatingDigitalSource::DecimatingDigitalSource(double digitalIFHz, double iqBandwidthHz, double adcSampleRateHz) {
  SetSource(digitalIFHz, 2.0 * iqBandwidthHz, adcSampleRateHz);
  SetParameters(0.0, iqBandwidthHz);
  m_decimation = std::round(adcSampleRateHz / GetSampFreq());
}

}  // namespace VYX_API
