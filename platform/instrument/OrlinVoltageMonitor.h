#pragma once
// The supply monitor of the emulated Orlin instrument, an AD7888 (eight inputs, 12 bits,
// 3 V full scale) on chip select 0x80 of the SPI engine.  A transfer carries the control
// word of the next conversion (input channel in bits 13:11) and answers with the result
// of the conversion the previous transfer asked for, which it puts into the SPI
// read-data register 0x24; the first transfer after power-on answers 0.
//
// Each input's voltage at the chip's pin is a test knob (kept over a power-on).  The
// board's dividers put the rails there: channel 0 the USB 5 V and channel 1 the 5 V rail
// through 100/250, channel 2 the 3.3 V rail through 100/115; the defaults are those of a
// healthy board (5.0 V, 5.0 V, 3.3 V).  Channel 6 carries a board voltage that the factory
// calibration reads (1.5 V by default); the other inputs read 0 V.
#include <array>
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinVoltageMonitor {
 public:
  static constexpr std::uint16_t SELECT = 0x0080;
  static constexpr std::uint16_t REG_SPI_READ_DATA = 0x24;
  static constexpr unsigned CHANNELS = 8;
  static constexpr double FULL_SCALE_V = 3.0;
  static constexpr unsigned FULL_SCALE_CODES = 4096;
  // Rail = pin x divider.
  static constexpr double DIVIDER_5V = 250.0 / 100.0;
  static constexpr double DIVIDER_3V3 = 115.0 / 100.0;
  static constexpr unsigned CHANNEL_USB_5V = 0;
  static constexpr unsigned CHANNEL_5V = 1;
  static constexpr unsigned CHANNEL_3V3 = 2;
  static constexpr unsigned CHANNEL_FACTORY = 6;

  // registers: the instrument's register file (outlives this object).
  explicit OrlinVoltageMonitor(RegisterFile& registers);

  // The converter's power-on state (no conversion pending); the inputs stay as set.
  void PowerOn() { m_pendingChannel = -1; }
  // One single SPI transfer.
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);

  // The voltage at an input's pin (V, limited to 0 to full scale by the conversion);
  // channels from CHANNELS on are ignored.
  void SetPinVolts(unsigned channel, double volts);
  double PinVolts(unsigned channel) const;
  // The same through the board's divider of a rail channel (0 to 2).
  void SetRailVolts(unsigned channel, double volts);
  // The code a conversion of the input gives now.
  std::uint16_t Code(unsigned channel) const;

 private:
  RegisterFile& m_registers;
  std::array<double, CHANNELS> m_pinVolts{};
  int m_pendingChannel = -1;
};

}  // namespace VYX_API
