#pragma once
// LM95214 temperature sensor (local sensor and four remote diodes) of the
// Bexel/Cazmir family, reached as FPGA registers base OR chip register (0x2300
// sensor 1, 0x2C00 sensor 2). A channel's 16-bit reading (high byte at 0x10 +
// channel, low byte at 0x20 + channel) is read at most once per second of
// the clock; reads within the same second answer the cached value.
//
// Only readings actually taken are cached: after a failed read, and before
// the first one, the next call reads again instead of passing a reading of
// 0 °C off as the sensor's.
//
// No lock of its own. The cache is unguarded: a race only decides whether a
// read within the same second is served from it.

#include <cstdint>
#include <functional>

#include "api/hardware/iTempSense.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT TempSense_LM95214 : public iTempSense {
 public:
  static constexpr unsigned kChannels = 5;
  static constexpr unsigned kBoardChannel = 1;
  static constexpr double kReadFailedDegC = -9999.0;

  // Whole seconds of the system clock; tests hand in their own.
  using SecondsClock = std::function<std::int64_t()>;

  // rf: not owned, not null. base: the sensor's register window. clock: the
  // clock of the cache, the system clock when empty.
  TempSense_LM95214(RFControl* rf, std::uint16_t base, SecondsClock clock = {});

  // The board temperature (remote channel 1), kReadFailedDegC when it cannot be read.
  double ReadTemperature() override;
  // channel 0 to 4; false (degC untouched) when out of range or the read failed.
  bool ReadChannelTemperature(unsigned channel, double* degC) override;

  static double DegreesOf(std::uint16_t raw);

 private:
  bool ReadRaw(unsigned channel, std::uint16_t* raw);

  RFControl* m_rf;
  std::uint16_t m_base;
  SecondsClock m_clock;
  std::int64_t m_readSecond[kChannels] = {};
  std::uint16_t m_raw[kChannels] = {};
  bool m_cached[kChannels] = {};  // a reading was taken (the clock may start at 0)
};

}  // namespace VYX_API
