#pragma once
// The internal PRBS sources of the emulated Bexel/Cazmir instrument, as the line combs
// their sequences make: the PRBS of the IF normalisation (a 2,047-chip sequence clocked at
// 112 MHz: lines at whole multiples of 112 MHz / 2,047) and the high-resolution PRBS of
// the HDR normalisation (16,383 chips at 56 MHz: multiples of 56 MHz / 16,383).  The
// calibration routing puts one of them on the front end's input in place of the RF input,
// where its lines go through the same path, gains and placement as an input tone.
//
// Routing (the fields the host's calibration source routing writes): a comb is on the
// input while register 0x37 has the PRBS enabled (bit 6), out of reset (bit 0 clear) and
// kept off the input path (output disable, bit 8), and register 0x30 has the CW
// normalisation source deselected (bit 2 clear); the high-resolution enable (0x37 bit 7)
// then picks the high-resolution comb.  Every other setting (the PRBS to the input path
// among them, which is not modelled) leaves the RF input.
//
// The lines the sources hold are those the series' built-in references describe, with
// their levels and phases (each reference column on the straight line between the
// series' end values, as the host's derived tables have them), so that a flat front end
// reproduces the references and a change of the channel shows as a difference:
//   the IF normalisation comb: the 915 lines 329 ... 1,243 about line 786 (the first at or
//     above 43 MHz), line 786 + j at CHANNEL_CENTRE_DBM plus the reference level of entry
//     457 + j less that of entry 457, and at the reference phase of entry 457 + j;
//   the high-resolution comb: the 879 lines 6,288 ... 7,166 (21.49 to 24.49 MHz) at the
//     HDR reference's levels less HIRES_BELOW_REFERENCE_DB and at its phases.  Measured as
//     the HDR normalisation measures (100 sequences summed, each line's complex amplitude
//     in full-scale units) through the nominal front end at that measurement's settings
//     (RF attenuation 10 dB, IF attenuation 31 dB, IF gain 12 dB: -6.7 dB), a line reads
//     its reference level: 40 dB for the sum, -6.02 dB from peak to complex amplitude,
//     -10 dB from dBm to full scale and the -6.7 dB leave 17.28 dB.
// Each line carries its phase at the input; a path that mirrors the spectrum mirrors it.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FrameGenerator.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/RegisterFile.h"
#include "platform/instrument/SynthesizerDecoder.h"

namespace VYX_API {

class EMULATOR_EXPORT PrbsSources {
 public:
  static constexpr std::uint16_t REG_FRONT_END = 0x30;
  static constexpr std::uint16_t REG_REFERENCE_CONTROL = 0x37;
  static constexpr std::uint16_t SOURCE_SELECT_BIT = 2;     // 0x30: the CW normalisation source
  static constexpr std::uint16_t PRBS_RESET_BIT = 0;        // 0x37
  static constexpr std::uint16_t PRBS_ENABLE_BIT = 6;       // 0x37
  static constexpr std::uint16_t PRBS_HIRES_BIT = 7;        // 0x37
  static constexpr std::uint16_t PRBS_OUTPUT_DISABLE_BIT = 8;  // 0x37
  static constexpr double CHANNEL_CENTRE_DBM = -48.0;
  static constexpr double HIRES_BELOW_REFERENCE_DB = 40.0 - 6.0206 - 10.0 - 6.7;

  enum class Comb { Channel, HighResolution };
  // One line at the input.
  struct Line {
    std::int64_t number;  // the line lies at number x spacing
    double levelDbm;
    double phaseRad;
  };

  // The comb the registers put on the input; none while the RF input is connected.
  static std::optional<Comb> Routed(const RegisterFile& registers);
  static double SpacingHz(Comb comb);
  // Samples after which the comb repeats at 112 MS/s (112 MHz over the spacing).
  static std::size_t PeriodSamples(Comb comb);
  static const std::vector<Line>& Lines(Comb comb);

  // The comb through the front end: every line the path passes at its ADC frequency,
  // level (the nominal gain plus the IF tilt) and phase, as the frame generator's periodic
  // signal.  While the plan defines no LO the lines are placed as the input tones are then:
  // at the digital IF plus their distance from the tuned centre (none before a centre is
  // known).  The last comb made is kept and handed out again while its lines stay.
  const FrameGenerator::PeriodicSignal& Place(Comb comb, const FrontEndModel::Settings& settings,
                                              const SynthesizerDecoder::LoPlan& plan, double gainDb,
                                              double tiltDbPerMHz, double centreHz, double digitalIFHz);

 private:
  // A line as placed: its bin of the period, complex amplitude (counts) and the carrier.
  struct Placed {
    std::size_t bin;
    double re;
    double im;
    bool operator==(const Placed&) const = default;
  };
  std::optional<Comb> m_comb;
  double m_carrierHz = 0.0;
  std::vector<Placed> m_placed;
  FrameGenerator::PeriodicSignal m_signal;
};

}  // namespace VYX_API
