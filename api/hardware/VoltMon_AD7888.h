#pragma once
// AD7888 eight-channel SPI ADC that monitors the Orlin family's supplies. The
// converter answers each transfer with the previous conversion, so a reading
// sends the channel's control word twice and keeps the second answer (12
// bits, 3 V full scale). The chip select and the read-data register come
// from the register map.
//
// A failed register read gives 0 V with an error line instead of a voltage
// made of the failure value.
//
// No lock of its own: each register operation takes RF control's lock.

#include "api/hardware/iVoltSense.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT VoltMon_AD7888 : public iVoltSense {
 public:
  static constexpr double kFullScaleV = 3.0;

  // rf: not owned, not null.
  explicit VoltMon_AD7888(RFControl* rf) : m_rf(rf) {}

  // channel: its low three bits select the input. Volts.
  double ReadVoltage(unsigned channel) override;

  static unsigned ControlWord(unsigned channel) { return (channel & 7u) * 2048u + 1024u; }

 private:
  RFControl* m_rf;
};

}  // namespace VYX_API
