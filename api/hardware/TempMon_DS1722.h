#pragma once
// DS1722 SPI temperature sensor of the Orlin family. A reading takes two
// transfers: the configuration write with the address of the low byte, read
// from the SPI read-data register, then the address of the high byte. The
// chip select and the read-data register come from the register map.
//
// A failed register read gives kReadFailedDegC with an error line instead of
// a temperature made of the failure value; the device manager treats it as
// unavailable. The reading opens the register transaction for its own
// transfers and closes it again unless the caller had one open.
//
// No lock of its own: the reading holds RF control's lock for its duration.

#include "api/hardware/iTempSense.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT TempMon_DS1722 : public iTempSense {
 public:
  static constexpr unsigned kConfigurationWord = 0x80F8;
  static constexpr unsigned kReadLowWord = 0x0100;
  static constexpr unsigned kReadHighWord = 0x0200;
  static constexpr double kReadFailedDegC = -9999.0;

  // rf: not owned, not null.
  explicit TempMon_DS1722(RFControl* rf) : m_rf(rf) {}

  // Writes the configuration register (continuous conversion, 12 bits).
  void Initialize() override;
  // °C in 1/16 °C steps.
  double ReadTemperature() override;

 private:
  RFControl* m_rf;
};

}  // namespace VYX_API
