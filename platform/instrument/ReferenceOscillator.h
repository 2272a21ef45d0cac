#pragma once
// The instrument's reference oscillator, which times its sample clock: the
// 112 MHz counter behind the frame time stamps, the time-stamp registers and
// the 1PPS stamps of the auxiliary data.  It runs with a fractional frequency
// error that the reference oscillator's tuning DAC corrects:
//
//   error = configured error + slope x (DAC code - the DAC's mid-scale code),
//
// the code being the last one the host's SPI transfers wrote to the DAC's
// chip select.  The DACs by board: a Bexel/Cazmir board of PCB revision 9
// has an 18-bit DAC (word = code << 2, mid-scale 131,072), the others a
// 12-bit one (word bits 0-11, mid-scale 2,048), both on chip select 0x0004;
// an Orlin board has a 10-bit DAC on chip select 0x0020 (word bits 2-11,
// mid-scale 512).  The default slope moves the frequency by 1e-8 per code of
// the 12-bit DAC (1e-8 / 64 per code of the 18-bit one) and 1e-7 per code of
// the 10-bit one.
//
// Without a model (the default) the counter runs at exactly 112 ticks per
// microsecond of the emulator's clock and the DAC has no effect.  A power-on
// returns the DAC to mid-scale; the counter runs on.
#include <cstdint>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EMULATOR_EXPORT ReferenceOscillator {
 public:
  static constexpr std::uint64_t TICKS_PER_US = 112;

  explicit ReferenceOscillator(const InstrumentSpec& spec);

  // The counter at clock time us (microseconds of the emulator's clock).
  std::uint64_t TicksAt(std::uint64_t us) const;
  // The first clock time at which the counter has reached ticks (for ticks
  // of the current rate's span, that is not before the last DAC change).
  std::uint64_t UsAtTicks(std::uint64_t ticks) const;

  // One SPI transfer of the host; one to the DAC changes the rate from nowUs on.
  void OnSpiTransfer(std::uint16_t chipSelectMask, std::uint32_t word, std::uint64_t nowUs);
  // The DAC back at mid-scale (from nowUs on).
  void PowerOn(std::uint64_t nowUs);

  bool Modelled() const { return m_modelled; }
  std::uint32_t DacCode() const { return m_code; }
  std::uint32_t MidScaleCode() const { return m_midScale; }
  // The chip select of the DAC (0 for a board without one) and its number of bits.
  std::uint16_t DacSelect() const { return m_select; }
  int DacBits() const { return m_kind; }
  // Fractional frequency error now.
  double FractionalError() const { return m_segments.back().error; }

 private:
  // The counter's run from one DAC change to the next.
  struct Segment {
    std::uint64_t startUs;
    std::uint64_t startTicks;
    double error;
  };
  void Retune(std::uint32_t code, std::uint64_t nowUs);
  double ErrorOf(std::uint32_t code) const;
  static std::uint64_t TicksIn(const Segment& s, std::uint64_t us);

  bool m_modelled = false;
  double m_error = 0.0;
  double m_slope = 0.0;
  std::uint16_t m_select = 0;
  int m_kind = 0;  // 0 none, 12, 18 or 10 (bits of the DAC)
  std::uint32_t m_midScale = 0;
  std::uint32_t m_code = 0;
  // The latest runs, oldest first (never empty).
  std::vector<Segment> m_segments;
};

}  // namespace VYX_API
