#pragma once
// The reflection bridge of an emulated Bexel/Cazmir instrument with a tracking generator:
// what of the generator's tone reaches the receiver input, by the bridge-select and
// crossover fields the host's VNA code writes, and the load at the RF port.
//
// Paths (register 0x35: crossover bit 10, active low; bridge select bits 9:8; bridge
// enable bit 1; generator enable bit 0):
//   - crossover (bit 10 clear): the tone through the crossover, a fixed coupling;
//   - reference (select 0): the tone through the bridge's reference arm, a fixed coupling;
//   - reflection (select 2 with the bridge enabled): the reference arm's tone times the
//     bridge's raw reflection at the port, Ed + Et G / (1 - Es G), with G the load's
//     reflection coefficient and Ed (directivity leakage), Et (tracking) and Es (source
//     match) small frequency-dependent error terms, so that a calibration has errors to
//     remove;
//   - anything else: nothing of the tone.
// The generator's tone is off while its enable bit is clear.  Below the high band its
// frequency is its synthesizer's distance from LO1; while LO1's words define no frequency,
// the frequency the host wrote to scratch-pad double 14.
//
// Loads: open and short are the default kit's standards (an open of 37.026 ps offset
// ending in the kit's fringe capacitance C0 + C1 f + C2 f^2 + C3 f^3, a short of
// 42.063 ps offset; lossless lines of 50 ohm), the matched load reflects nothing, and the
// known device is a 25 ohm resistor behind a 100 ps line of 50 ohm.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

class EMULATOR_EXPORT ReflectionBridge {
 public:
  enum class Load { Open, Short, Matched, KnownDevice };
  enum class Path { None, Reference, Reflection, Crossover };

  static constexpr std::uint16_t REG_TRACKING_GENERATOR = 0x35;
  static constexpr unsigned GENERATOR_ENABLE_BIT = 0;
  static constexpr unsigned BRIDGE_ENABLE_BIT = 1;
  static constexpr unsigned GENERATOR_HIGH_BAND_BIT = 4;  // clear: the tone is LO1's distance from the synthesizer
  static constexpr unsigned BRIDGE_SELECT_SHIFT = 8;  // two bits
  static constexpr unsigned CROSSOVER_BIT = 10;        // active low
  // Register 0x36: the bridge switch (bit 1) and the input switch (bit 0), switched with
  // the paths.
  static constexpr std::uint16_t REG_PATH_SWITCHES = 0x36;
  static constexpr std::uint16_t SELECT_REFERENCE = 0;
  static constexpr std::uint16_t SELECT_REFLECTION = 2;
  // The generator's level: scratch-pad word 25 holds the level in dBm times -100.
  static constexpr std::uint16_t MAILBOX_GENERATOR_LEVEL = 0x1019;
  // The generator's frequency as the host set it (Hz): scratch-pad double 14.
  static constexpr std::uint16_t REG_GENERATOR_FREQUENCY = 0x100E;

  // Couplings of the generator's output to the receiver input (dB).
  static constexpr double REFERENCE_COUPLING_DB = -10.0;
  static constexpr double CROSSOVER_COUPLING_DB = -30.0;
  // The error terms: magnitude and the delay (s) that turns their phase with frequency.
  static constexpr double DIRECTIVITY = 0.03;
  static constexpr double DIRECTIVITY_DELAY_S = 0.25e-9;
  static constexpr double TRACKING = 0.8;
  static constexpr double TRACKING_DELAY_S = 1.5e-9;
  static constexpr double SOURCE_MATCH = 0.06;
  static constexpr double SOURCE_MATCH_DELAY_S = 0.7e-9;

  static constexpr double Z0_OHM = 50.0;
  static constexpr double OPEN_DELAY_S = 37.026e-12;
  static constexpr double OPEN_C0_F = 99.14e-15;
  static constexpr double OPEN_C1_F_PER_HZ = 353.6e-27;
  static constexpr double OPEN_C2_F_PER_HZ2 = 62.23e-36;
  static constexpr double SHORT_DELAY_S = 42.063e-12;
  static constexpr double DEVICE_OHM = 25.0;
  static constexpr double DEVICE_DELAY_S = 100e-12;

  // The path the fields select.
  static Path Routed(const RegisterFile& registers);
  // The generator's level (dBm) from word 25.
  static double GeneratorLevelDbm(const RegisterFile& registers);
  // The load's reflection coefficient at hz.  (The model's arithmetic is kept in this
  // header: the nominal calibration set records the raw standards it gives.)
  static std::complex<double> LoadReflection(Load load, double hz) {
    const double w = 2.0 * std::numbers::pi * hz;
    switch (load) {
      case Load::Open: {
        const double c = OPEN_C0_F + OPEN_C1_F_PER_HZ * hz + OPEN_C2_F_PER_HZ2 * hz * hz;
        const std::complex<double> x(0.0, w * c * Z0_OHM);
        return (1.0 - x) / (1.0 + x) * Delay(hz, 2.0 * OPEN_DELAY_S);
      }
      case Load::Short:
        return -Delay(hz, 2.0 * SHORT_DELAY_S);
      case Load::Matched:
        return {0.0, 0.0};
      case Load::KnownDevice:
        return (DEVICE_OHM - Z0_OHM) / (DEVICE_OHM + Z0_OHM) * Delay(hz, 2.0 * DEVICE_DELAY_S);
    }
    return {0.0, 0.0};
  }
  // The bridge's raw reflection at hz with the load at the port.
  static std::complex<double> RawReflection(Load load, double hz) {
    const std::complex<double> g = LoadReflection(load, hz);
    const std::complex<double> ed = DIRECTIVITY * Delay(hz, DIRECTIVITY_DELAY_S);
    const std::complex<double> et = TRACKING * Delay(hz, TRACKING_DELAY_S);
    const std::complex<double> es = SOURCE_MATCH * Delay(hz, SOURCE_MATCH_DELAY_S);
    return ed + et * g / (1.0 - es * g);
  }
  // What of the generator's tone (complex amplitude ratio) reaches the receiver by path.
  static std::complex<double> PathGain(Path path, Load load, double hz) {
    switch (path) {
      case Path::Reference:
        return std::pow(10.0, REFERENCE_COUPLING_DB / 20.0);
      case Path::Reflection:
        return std::pow(10.0, REFERENCE_COUPLING_DB / 20.0) * RawReflection(load, hz);
      case Path::Crossover:
        return std::pow(10.0, CROSSOVER_COUPLING_DB / 20.0);
      case Path::None:
        break;
    }
    return {0.0, 0.0};
  }
  // "open", "short", "load", "dut"; false for another name.
  static bool LoadOfName(const std::string& name, Load* load);

 private:
  // e^(-j 2 pi f t): the phase a delay of t seconds gives at f.
  static std::complex<double> Delay(double hz, double seconds) {
    return std::polar(1.0, -2.0 * std::numbers::pi * hz * seconds);
  }
};

}  // namespace VYX_API
