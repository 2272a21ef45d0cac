#pragma once
// ADT7411 eight-channel monitor ADC with internal temperature sensor, reached
// as FPGA registers base OR chip register. Two sit on the Bexel/Cazmir main
// board (bases 0x2200 and 0x2100) and three on the frequency-converter module
// (0x2A00, 0x2B00, 0x2D00); a module chip does nothing and reads 0 while the
// module is absent.
//
// Channels: 0 internal temperature (°C, 0.25 °C steps, two's complement in 10
// bits), 9 the supply (V, 7/1024 V steps), 1 to 8 the analog inputs scaled to
// the quantity each one monitors: on the main board through the supply read
// just before and a per-base table, on the module by a per-base, per-module
// factor table; every module reading is logged under LOG_BATT_ADC.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iADC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT ADC_ADT7411 : public iADC {
 public:
  static constexpr double kSupplyLsbV = 7.0 / 1024.0;
  static constexpr double kRatioScale = 1.0 / 1023.0;
  static constexpr unsigned kTemperatureChannel = 0;
  static constexpr unsigned kSupplyChannel = 9;
  static constexpr unsigned kChannelCount = 10;

  // rf: not owned, not null. base: the chip's register window. moduleChip:
  // the chip sits on the frequency-converter module.
  ADC_ADT7411(RFControl* rf, std::uint16_t base, bool moduleChip);

  // Module chips first note the module kind and board variant; then the
  // control registers: 0x18 <- 0x09, and 0x1A <- 0x18 on the main board.
  void Initialize() override;
  void WriteRegister(std::uint8_t reg, std::uint8_t value) override;
  double ReadVoltage(int channel) override;

  // The 10-bit conversion result of a channel; 0 for channels 10 and up, a
  // failed read, or a module chip without the module.
  unsigned ReadRaw(unsigned channel);

  std::uint16_t Base() const { return m_base; }
  int ModuleKind() const { return m_moduleKind; }
  bool BoardVariant() const { return m_boardVariant; }

 private:
  bool ModuleAbsent();
  double MainBoardScaled(unsigned channel, unsigned raw);
  double ModuleScaled(unsigned channel, unsigned raw);

  RFControl* m_rf;
  std::uint16_t m_base;
  bool m_moduleChip;
  int m_moduleKind = 32;  // 18 or 32 (GHz)
  bool m_module18GHz = false;
  bool m_boardVariant = false;
};

}  // namespace VYX_API
