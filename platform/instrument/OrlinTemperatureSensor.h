#pragma once
// The board temperature sensor of the emulated Orlin instrument, a DS1722 on chip select
// 0x100 of the SPI engine.  A 16-bit transfer carries the chip's address byte (bits 15:8;
// bit 7 of it set for a write) and a data byte (bits 7:0): address 0x80 writes the
// configuration register; 0x00 reads it, 0x01 reads the temperature's low byte (the
// fraction in bits 7:4), 0x02 its high byte (whole degrees, two's complement).  A read
// puts the chip's byte into the SPI read-data register 0x24.
//
// Configuration: bit 0 (SD) shuts the converter down, bit 4 (1SHOT) then starts one
// conversion, bits 3:1 the resolution (0: 8 bits, 1 degree; 1: 9 bits; 2: 10 bits;
// 3: 11 bits; 4 to 7: 12 bits, 0.0625 degree); bits 7:5 read 1.  While it converts, the
// temperature register holds the sensor's temperature (settable, default 35 degC,
// limited to the chip's -55 to +120 degC) rounded down to the resolution; shut down, it
// keeps its last conversion.  At power-on the chip is shut down at 8 bits (0xE1) and the
// temperature register reads 0.
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinTemperatureSensor {
 public:
  static constexpr std::uint16_t SELECT = 0x0100;
  static constexpr std::uint16_t REG_SPI_READ_DATA = 0x24;
  static constexpr double DEFAULT_DEG_C = 35.0;
  static constexpr std::uint8_t POWER_ON_CONFIGURATION = 0xE1;

  // registers: the instrument's register file (outlives this object).
  explicit OrlinTemperatureSensor(RegisterFile& registers) : m_registers(registers) {}

  // The chip's power-on state; the sensor's temperature stays as set.
  void PowerOn();
  // One single SPI transfer.
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word);

  // The temperature at the sensor (degC), from the next conversion on.
  void SetTemperature(double degC);
  double Temperature() const { return m_degC; }
  std::uint8_t Configuration() const { return m_configuration; }
  // The temperature register: high byte whole degrees, low byte the fraction.
  std::uint16_t TemperatureRegister() const { return m_temperature; }

 private:
  void Convert();

  RegisterFile& m_registers;
  double m_degC = DEFAULT_DEG_C;
  std::uint8_t m_configuration = POWER_ON_CONFIGURATION;
  std::uint16_t m_temperature = 0;
};

}  // namespace VYX_API
