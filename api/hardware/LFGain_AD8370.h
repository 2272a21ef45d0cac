#pragma once
// AD8370 LF variable-gain amplifier of the Orlin family. Its code holds the
// linear gain step count n (bits 0 to 6, n x 0.055744) and the high-gain
// preamplifier bit 7 (x 7.079458). A request is clamped to the chip's range
// (-25.08 .. 34.0 dB), the high-gain mode is taken from 17.03 dB on, and n
// rounded from the remaining linear ratio; a count whose low 8 bits are 0
// becomes 1. The chip select is read from the register map on every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iGain.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT LFGain_AD8370 : public iGain {
 public:
  static constexpr double kStepRatio = 0.055744;
  static constexpr double kHighGainRatio = 7.079458;
  static constexpr std::uint8_t kHighGainBit = 0x80;
  static constexpr double kInitialDb = 1.0;

  // rf: not owned, not null.
  explicit LFGain_AD8370(RFControl* rf) : m_rf(rf) {}

  void Initialize() override { SetGain(kInitialDb); }
  void SetGain(double db) override;
  // The gain of the stored code, dB.
  double GetGain() override { return GainOf(m_code); }
  // The gain the code for db actually gives, dB.
  double ComputeGain(double db) override { return GainOf(CodeFor(db)); }
  bool GetHighGainMode() override { return (m_code & kHighGainBit) != 0; }
  bool IsHighGainModeFor(double db) override { return (CodeFor(db) & kHighGainBit) != 0; }

  static std::uint8_t CodeFor(double db);
  static double GainOf(std::uint8_t code);
  std::uint8_t Code() const { return m_code; }

 private:
  RFControl* m_rf;
  std::uint8_t m_code = 0;
};

}  // namespace VYX_API
