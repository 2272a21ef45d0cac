#pragma once
// The digital source of one swept IQ point: the real ADC stream at the
// hardware's digital IF, down-converted to 0 Hz and decimated for the
// point's IQ bandwidth, as the IQ block path plans it (source span twice the
// bandwidth).  The IQ swept processor builds one per acquisition; the device
// manager's swept hardware preparation asks it for the output sample rate,
// the ADC samples a record needs, the pre-charge time and the decimation.
#include "devices/common/DeviceExport.h"
#include "meascore/DigitalSource.h"

namespace VYX_API {

class DEVICE_EXPORT DecimatingDigitalSource : public DSPL::DigitalSource {
 public:
  // All in Hz.  A bandwidth the source cannot plan (not positive and finite,
  // or too narrow) raises DSPLException 10002.
  DecimatingDigitalSource(double digitalIFHz, double iqBandwidthHz, double adcSampleRateHz);

  // ADC samples per output sample, to the nearest integer.
  double GetDecimation() const { return m_decimation; }

 private:
  double m_decimation = 0.0;
};

}  // namespace VYX_API
