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
// The generator's tone is off while its enable bit is clear.
//
// Loads: open and short are the default kit's standards (an open of 37.026 ps offset
// ending in the kit's fringe capacitance C0 + C1 f + C2 f^2 + C3 f^3, a short of
// 42.063 ps offset; lossless lines of 50 ohm), the matched load reflects nothing, and the
// known device is a 25 ohm resistor behind a 100 ps line of 50 ohm.
#include <complex>
#include <cstdint>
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
  // The load's reflection coefficient at hz.
  static std::complex<double> LoadReflection(Load load, double hz);
  // The bridge's raw reflection at hz with the load at the port.
  static std::complex<double> RawReflection(Load load, double hz);
  // What of the generator's tone (complex amplitude ratio) reaches the receiver by path.
  static std::complex<double> PathGain(Path path, Load load, double hz);
  // "open", "short", "load", "dut"; false for another name.
  static bool LoadOfName(const std::string& name, Load* load);
};

}  // namespace VYX_API
