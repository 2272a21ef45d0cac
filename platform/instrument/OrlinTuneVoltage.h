#pragma once
// The tuning voltage of the emulated Orlin instrument's reference oscillator, as channel 6
// of its supply monitor reads it: a straight line over the code of the oscillator's tuning
// DAC (the LTC1661 on chip select 0x20),
//
//   volts = meet volts + slope x (DAC code - meet code),
//
// the meet code being where the line meets the voltage at which the oscillator runs while
// it is locked to the external reference (the meet volts, which channel 6 reads while the
// external reference is selected and locked).  After each DAC write the voltage keeps its
// old value for the settling time, then takes the new one.  The factory calibration's DAC
// search runs against it.
//
// Off by default (channel 6 then keeps whatever pin voltage a test set); a test switches it
// on and sets the line.  Kept over a power-on, which moves the DAC back to mid-scale.
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinTuneVoltage {
 public:
  void SetEnabled(bool on) { m_enabled = on; }
  bool Enabled() const { return m_enabled; }
  // volts per DAC code (may be negative), the code where the line meets the external
  // reference's voltage, and that voltage.
  void SetLine(double voltsPerCode, double meetCode, double meetVolts);
  void SetSettleMs(std::uint32_t ms) { m_settleUs = static_cast<std::uint64_t>(ms) * 1000u; }
  double MeetVolts() const { return m_meetVolts; }

  // The DAC took code at nowUs (microseconds of the emulator's clock).
  void OnDacCode(std::uint32_t code, std::uint64_t nowUs);
  // The voltage at nowUs; externalLocked: the oscillator follows the external reference.
  double VoltsAt(std::uint64_t nowUs, bool externalLocked) const;

 private:
  double LineVolts(std::uint32_t code) const;

  bool m_enabled = false;
  double m_voltsPerCode = 0.002;
  double m_meetCode = 512.0;
  double m_meetVolts = 1.5;
  std::uint64_t m_settleUs = 0;
  std::uint32_t m_code = 512;
  double m_previousVolts = 1.5;
  std::uint64_t m_writeUs = 0;
};

}  // namespace VYX_API
