#pragma once
// The small chips of the instrument as its FPGA presents them to the host:
//
// - two temperature sensors in the register windows 0x2300 and 0x2C00: channel c (0 the
//   local sensor, 1 to 4 the remote diodes) reads its 16-bit value as two bytes, the high
//   byte at window | (0x10 + c), the low byte at window | (0x20 + c);
// - two monitor ADCs in the windows 0x2100 and 0x2200: ten 10-bit results (0 the chip's
//   temperature, 1 to 8 the inputs, 9 the supply), the high eight bits of channel 0 at
//   0x07, of channel 9 at 0x06, of channels 1 to 8 at 0x08 to 0x0F; the low two bits
//   packed four to a register: 0x03 (channel 0 at bit 0, channel 9 at bit 2), 0x04
//   (channels 1 to 4 at bits 0, 2, 4, 6), 0x05 (channels 5 to 8);
// - with the high-band module fitted, its three monitor ADCs in the windows 0x2A00, 0x2B00
//   and 0x2D00, laid out as the main board's; their inputs carry the module's currents
//   and its LO detector (the raw codes a healthy default module gives, DEFAULT_MODULE_RAW;
//   a test sets others); without the module those windows are plain registers;
// - the reference counter: register 0x18 bit 4 enables it, a write that leaves bits 4
//   and 5 (start) set counts the external reference at once: the count goes to 0x19 and
//   bit 6 (done) is set, bit 5 clears; with no external reference the count is 0xFFFF and
//   bit 7 (overflow) is set too. Clearing bit 4 clears done and overflow. The count is
//   14,336 / f in MHz, rounded (the counter's gate is 14.336 ms of the external clock);
//   the other bits of 0x18 are kept;
// - the IF ADC on the SPI engine (chip select 0x800 on a Bexel/Cazmir instrument, 0x200
//   on an Orlin): a word whose bit 15 is clear writes its low byte to register
//   (bits 8 to 14); a word with bit 15 set puts that register's value into the SPI
//   readback register 0x24 (0x25 reads 0).
//
// A fault switch makes an IF ADC register refuse writes.  The raw values are test knobs and survive a power-on; the IF ADC's registers and the
// counter state start at 0 again.
#include <array>
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT SmallChipModels {
 public:
  static constexpr std::uint16_t TEMP_SENSOR_1 = 0x2300;
  static constexpr std::uint16_t TEMP_SENSOR_2 = 0x2C00;
  static constexpr std::uint16_t MONITOR_ADC_1 = 0x2200;
  static constexpr std::uint16_t MONITOR_ADC_2 = 0x2100;
  static constexpr std::uint16_t MODULE_MONITOR_1 = 0x2A00;
  static constexpr std::uint16_t MODULE_MONITOR_2 = 0x2B00;
  static constexpr std::uint16_t MODULE_MONITOR_3 = 0x2D00;
  static constexpr unsigned MONITOR_ADCS = 5;
  static constexpr std::uint16_t REG_REFERENCE_COUNTER = 0x18;
  static constexpr std::uint16_t REG_REFERENCE_COUNT = 0x19;
  static constexpr std::uint16_t COUNTER_ENABLE = 0x10;
  static constexpr std::uint16_t COUNTER_START = 0x20;
  static constexpr std::uint16_t COUNTER_DONE = 0x40;
  static constexpr std::uint16_t COUNTER_OVERFLOW = 0x80;
  static constexpr std::uint16_t REG_SPI_READBACK_LOW = 0x24;
  static constexpr std::uint16_t REG_SPI_READBACK_HIGH = 0x25;
  static constexpr unsigned TEMP_CHANNELS = 5;
  static constexpr unsigned MONITOR_CHANNELS = 10;
  // Raw defaults: about 25 °C on every sensor channel (25 x 32,767 / 128); the monitor
  // ADCs at 30 °C, 3.3 V supply, inputs at half scale.
  static constexpr std::uint16_t DEFAULT_TEMP_RAW = 0x1900;
  static constexpr std::uint16_t DEFAULT_MONITOR_TEMP_RAW = 120;
  static constexpr std::uint16_t DEFAULT_MONITOR_SUPPLY_RAW = 483;
  static constexpr std::uint16_t DEFAULT_MONITOR_INPUT_RAW = 512;
  // The module's inputs 1 to 8 per ADC (0x2A00, 0x2B00, 0x2D00) on a healthy module of
  // the default kind (32 GHz, revision C): the preamplifier, mid engine and IF amplifier
  // currents, the LO detector, the +3.3 V and -3.3 V supply currents among them, each
  // inside its working range.
  static constexpr std::uint16_t DEFAULT_MODULE_RAW[3][8] = {
      {560, 280, 450, 300, 512, 512, 512, 512},
      {512, 700, 512, 512, 512, 512, 512, 512},
      {400, 512, 260, 512, 512, 512, 512, 512},
  };

  // registers: the instrument's register file (outlives this object). ifAdcSelect: the
  // chip-select mask of the IF ADC. moduleFitted: the high-band module's monitor ADCs answer.
  SmallChipModels(RegisterFile& registers, std::uint16_t ifAdcSelect, bool moduleFitted = false);

  // Installs the read and write hooks (once).
  void Install();
  // Power-on state of the chips (after the register file was cleared).
  void PowerOn();

  // window: TEMP_SENSOR_1 or TEMP_SENSOR_2; channel below TEMP_CHANNELS. Others are ignored.
  void SetTemperatureRaw(std::uint16_t window, unsigned channel, std::uint16_t raw);
  std::uint16_t TemperatureRaw(std::uint16_t window, unsigned channel) const;
  // window: MONITOR_ADC_1, MONITOR_ADC_2 or (module fitted) one of the MODULE_MONITOR_
  // windows; channel below MONITOR_CHANNELS; raw 10 bits.
  void SetMonitorRaw(std::uint16_t window, unsigned channel, std::uint16_t raw);
  std::uint16_t MonitorRaw(std::uint16_t window, unsigned channel) const;
  // The external reference at the reference input, MHz; 0 for none (the power-on state
  // leaves it as set).
  void SetExternalReferenceMHz(double mhz) { m_externalMHz = mhz; }
  double ExternalReferenceMHz() const { return m_externalMHz; }
  static std::uint16_t ReferenceCount(double mhz);

  // One transfer of the SPI engine (not a shadow read-back).
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);
  std::uint8_t IfAdcRegister(unsigned reg) const { return m_ifAdc[reg & 0x7F]; }
  // A fault switch: the IF ADC's register `reg` keeps its value when written (a test knob,
  // kept over a power-on).
  void SetIfAdcWriteRefused(unsigned reg, bool refused) { m_ifAdcRefused[reg & 0x7F] = refused; }
  // The IF ADC's test pattern: bits 5:3 of its register 4 (0 normal data, 5 checkerboard).
  static constexpr unsigned IF_ADC_PATTERN_REGISTER = 4;
  unsigned IfAdcTestPattern() const { return (m_ifAdc[IF_ADC_PATTERN_REGISTER] >> 3) & 7u; }

 private:
  int TempIndex(std::uint16_t window) const;
  int MonitorIndex(std::uint16_t window) const;
  std::uint16_t MonitorRegister(int adc, unsigned reg) const;
  void CounterWritten(std::uint16_t value);

  RegisterFile& m_registers;
  std::uint16_t m_ifAdcSelect;
  std::array<std::array<std::uint16_t, TEMP_CHANNELS>, 2> m_temp{};
  bool m_moduleFitted;
  std::array<std::array<std::uint16_t, MONITOR_CHANNELS>, MONITOR_ADCS> m_monitor{};
  std::array<std::uint8_t, 128> m_ifAdc{};
  std::array<bool, 128> m_ifAdcRefused{};
  double m_externalMHz = 0.0;
};

}  // namespace VYX_API
