/*
 * Emulates the instrument's small chips on top of a shared register file. Raw sensor and monitor
 * values sit in arrays that a test can set; Install puts read hooks on the chip addresses, and
 * these cut bytes or bit groups out of the arrays at read time, so a new raw value shows at the
 * next read. The reference counter works from a write hook that computes its result at once and
 * pokes it back. The IF ADC has no hooks: its words come in through OnSpiTransfer. The hooks
 * capture this object, so it must stay in place while they can run.
 */
#include "platform/instrument/SmallChipModels.h"

#include <cmath>

namespace VYX_API {

namespace {

constexpr std::uint16_t TEMP_WINDOWS[2] = {SmallChipModels::TEMP_SENSOR_1, SmallChipModels::TEMP_SENSOR_2};
// The position here is the index into m_monitor and, less 2 for the module's ADCs, the row of
// DEFAULT_MODULE_RAW, so the order must match both.
constexpr std::uint16_t MONITOR_WINDOWS[SmallChipModels::MONITOR_ADCS] = {
    SmallChipModels::MONITOR_ADC_1, SmallChipModels::MONITOR_ADC_2, SmallChipModels::MODULE_MONITOR_1,
    SmallChipModels::MODULE_MONITOR_2, SmallChipModels::MODULE_MONITOR_3};
// The main board's two ADCs come first.
constexpr int MAIN_BOARD_MONITORS = 2;
constexpr double COUNTER_GATE_CYCLES_MHZ = 14336.0;  // counts x MHz

// Monitor ADC result registers: the high-byte register of each channel, and per channel
// the packed low-bits register and the bit position there.
constexpr std::uint16_t HIGH_REGISTER[SmallChipModels::MONITOR_CHANNELS] = {0x07, 0x08, 0x09, 0x0A, 0x0B,
                                                                             0x0C, 0x0D, 0x0E, 0x0F, 0x06};
constexpr std::uint16_t LOW_REGISTER[SmallChipModels::MONITOR_CHANNELS] = {0x03, 0x04, 0x04, 0x04, 0x04,
                                                                            0x05, 0x05, 0x05, 0x05, 0x03};
constexpr unsigned LOW_SHIFT[SmallChipModels::MONITOR_CHANNELS] = {0, 0, 2, 4, 6, 0, 2, 4, 6, 2};

}  // namespace

SmallChipModels::SmallChipModels(RegisterFile& registers, std::uint16_t ifAdcSelect, bool moduleFitted)
    : m_registers(registers), m_ifAdcSelect(ifAdcSelect), m_moduleFitted(moduleFitted) {
  for (auto& sensor : m_temp) sensor.fill(DEFAULT_TEMP_RAW);
  for (unsigned adc = 0; adc < MONITOR_ADCS; ++adc) {
    std::array<std::uint16_t, MONITOR_CHANNELS>& channels = m_monitor[adc];
    channels.fill(DEFAULT_MONITOR_INPUT_RAW);
    if (adc >= MAIN_BOARD_MONITORS) {
      // Input 0 of a row goes to channel 1, because channel 0 is the chip's temperature.
      for (unsigned input = 0; input < 8; ++input) channels[input + 1] = DEFAULT_MODULE_RAW[adc - MAIN_BOARD_MONITORS][input];
    }
    channels[0] = DEFAULT_MONITOR_TEMP_RAW;
    channels[9] = DEFAULT_MONITOR_SUPPLY_RAW;
  }
}

int SmallChipModels::TempIndex(std::uint16_t window) const {
  return window == TEMP_SENSOR_1 ? 0 : (window == TEMP_SENSOR_2 ? 1 : -1);
}

int SmallChipModels::MonitorIndex(std::uint16_t window) const {
  // Without the module its windows are not searched, so the setter ignores them and the getter
  // returns 0.
  const int chips = m_moduleFitted ? static_cast<int>(MONITOR_ADCS) : MAIN_BOARD_MONITORS;
  for (int adc = 0; adc < chips; ++adc) {
    if (MONITOR_WINDOWS[adc] == window) return adc;
  }
  return -1;
}

void SmallChipModels::SetTemperatureRaw(std::uint16_t window, unsigned channel, std::uint16_t raw) {
  const int sensor = TempIndex(window);
  if (sensor >= 0 && channel < TEMP_CHANNELS) m_temp[sensor][channel] = raw;
}

std::uint16_t SmallChipModels::TemperatureRaw(std::uint16_t window, unsigned channel) const {
  const int sensor = TempIndex(window);
  return sensor >= 0 && channel < TEMP_CHANNELS ? m_temp[sensor][channel] : 0;
}

void SmallChipModels::SetMonitorRaw(std::uint16_t window, unsigned channel, std::uint16_t raw) {
  const int adc = MonitorIndex(window);
  // Bits above the tenth are cut off, not clamped: 1024 is stored as 0.
  if (adc >= 0 && channel < MONITOR_CHANNELS) m_monitor[adc][channel] = raw & 0x3FF;
}

std::uint16_t SmallChipModels::MonitorRaw(std::uint16_t window, unsigned channel) const {
  const int adc = MonitorIndex(window);
  return adc >= 0 && channel < MONITOR_CHANNELS ? m_monitor[adc][channel] : 0;
}

// Collects the bits of the channels that share a register. With the defaults channel 9 holds 483,
// so register 0x06 reads 483 >> 2 = 120 and register 0x03 reads 3 << 2 = 0x0C, channel 0 (120)
// having both low bits clear.
std::uint16_t SmallChipModels::MonitorRegister(int adc, unsigned reg) const {
  std::uint16_t value = 0;
  for (unsigned ch = 0; ch < MONITOR_CHANNELS; ++ch) {
    const std::uint16_t raw = m_monitor[adc][ch];
    // Plain assignment loses no low bits, since no register stands in both the high and the low
    // table.
    if (HIGH_REGISTER[ch] == reg) value = static_cast<std::uint16_t>(raw >> 2);
    if (LOW_REGISTER[ch] == reg) value = static_cast<std::uint16_t>(value | ((raw & 3u) << LOW_SHIFT[ch]));
  }
  return value;
}

std::uint16_t SmallChipModels::ReferenceCount(double mhz) {
  // Written as a negated test so that NaN is caught along with zero and negative values.
  if (!(mhz > 0.0)) return 0xFFFF;
  const double count = std::round(COUNTER_GATE_CYCLES_MHZ / mhz);
  // The limit comes before the cast, as converting a double too large for 16 bits is undefined. 10
  // MHz gives 1433.6, so 1434.
  return count >= 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(count);
}

// With a 10 MHz reference, writing 0x30 leaves 1434 in the count register and 0x50 here; with no
// reference it leaves 0xD0. Enable without start is stored as written.
void SmallChipModels::CounterWritten(std::uint16_t value) {
  std::uint16_t next = value;
  if ((value & COUNTER_ENABLE) == 0) {
    next = static_cast<std::uint16_t>(next & ~(COUNTER_DONE | COUNTER_OVERFLOW));
  } else if ((value & COUNTER_START) != 0) {
    const bool none = !(m_externalMHz > 0.0) || COUNTER_GATE_CYCLES_MHZ / m_externalMHz >= 0xFFFF;
    m_registers.Poke(REG_REFERENCE_COUNT, ReferenceCount(m_externalMHz));
    next = static_cast<std::uint16_t>((next & ~(COUNTER_START | COUNTER_OVERFLOW)) | COUNTER_DONE |
                                      (none ? COUNTER_OVERFLOW : 0));
  }
  m_registers.Poke(REG_REFERENCE_COUNTER, next);
}

void SmallChipModels::Install() {
  for (int sensor = 0; sensor < 2; ++sensor) {
    for (unsigned ch = 0; ch < TEMP_CHANNELS; ++ch) {
      const auto high = static_cast<std::uint16_t>(TEMP_WINDOWS[sensor] | (0x10 + ch));
      const auto low = static_cast<std::uint16_t>(TEMP_WINDOWS[sensor] | (0x20 + ch));
      m_registers.OnRead(high, [this, sensor, ch](std::uint16_t, std::uint16_t) {
        return static_cast<std::uint16_t>(m_temp[sensor][ch] >> 8);
      });
      m_registers.OnRead(low, [this, sensor, ch](std::uint16_t, std::uint16_t) {
        return static_cast<std::uint16_t>(m_temp[sensor][ch] & 0xFF);
      });
    }
  }
  // The same limit as in MonitorIndex, so that without the module its windows get no hooks.
  const int chips = m_moduleFitted ? static_cast<int>(MONITOR_ADCS) : MAIN_BOARD_MONITORS;
  for (int adc = 0; adc < chips; ++adc) {
    for (unsigned reg = 0x03; reg <= 0x0F; ++reg) {
      m_registers.OnRead(static_cast<std::uint16_t>(MONITOR_WINDOWS[adc] | reg),
                         [this, adc, reg](std::uint16_t, std::uint16_t) { return MonitorRegister(adc, reg); });
    }
  }
  m_registers.OnWrite(REG_REFERENCE_COUNTER, [this](std::uint16_t, std::uint16_t value) { CounterWritten(value); });
}

// The raw values and the refusal switches are left alone on purpose; the counter's state lives in
// the register file.
void SmallChipModels::PowerOn() { m_ifAdc.fill(0); }

void SmallChipModels::OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word) {
  // The whole mask must match: a transfer that selects further chips as well is ignored.
  if (chipSelectMask != m_ifAdcSelect) return;
  const unsigned reg = (word >> 8) & 0x7F;
  // 0x0428 writes 0x28 to register 4 (test pattern 5); 0x8400 then reads it back.
  if ((word & 0x8000u) != 0) {
    m_registers.Poke(REG_SPI_READBACK_LOW, m_ifAdc[reg]);
    m_registers.Poke(REG_SPI_READBACK_HIGH, 0);
  } else if (!m_ifAdcRefused[reg]) {
    m_ifAdc[reg] = static_cast<std::uint8_t>(word & 0xFF);
  }
}

}  // namespace VYX_API
