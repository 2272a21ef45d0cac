#include "platform/instrument/ReflectionBridge.h"

#include <cmath>
#include <numbers>

namespace VYX_API {

namespace {

// e^(-j 2 pi f t): the phase a delay of t seconds gives at f.
std::complex<double> BridgeDelay(double hz, double seconds) {
  return std::polar(1.0, -2.0 * std::numbers::pi * hz * seconds);
}

double BridgeRatioOfDb(double dB) { return std::pow(10.0, dB / 20.0); }

}  // namespace

ReflectionBridge::Path ReflectionBridge::Routed(const RegisterFile& registers) {
  const std::uint16_t word = registers.Peek(REG_TRACKING_GENERATOR);
  if ((word & (1u << GENERATOR_ENABLE_BIT)) == 0) return Path::None;
  if ((word & (1u << CROSSOVER_BIT)) == 0) return Path::Crossover;
  const std::uint16_t select = (word >> BRIDGE_SELECT_SHIFT) & 0x3;
  if (select == SELECT_REFERENCE) return Path::Reference;
  if (select == SELECT_REFLECTION && (word & (1u << BRIDGE_ENABLE_BIT)) != 0) return Path::Reflection;
  return Path::None;
}

double ReflectionBridge::GeneratorLevelDbm(const RegisterFile& registers) {
  return static_cast<double>(registers.Peek(MAILBOX_GENERATOR_LEVEL)) / -100.0;
}

std::complex<double> ReflectionBridge::LoadReflection(Load load, double hz) {
  const double w = 2.0 * std::numbers::pi * hz;
  switch (load) {
    case Load::Open: {
      const double c = OPEN_C0_F + OPEN_C1_F_PER_HZ * hz + OPEN_C2_F_PER_HZ2 * hz * hz;
      const std::complex<double> x(0.0, w * c * Z0_OHM);
      return (1.0 - x) / (1.0 + x) * BridgeDelay(hz, 2.0 * OPEN_DELAY_S);
    }
    case Load::Short:
      return -BridgeDelay(hz, 2.0 * SHORT_DELAY_S);
    case Load::Matched:
      return {0.0, 0.0};
    case Load::KnownDevice:
      return (DEVICE_OHM - Z0_OHM) / (DEVICE_OHM + Z0_OHM) * BridgeDelay(hz, 2.0 * DEVICE_DELAY_S);
  }
  return {0.0, 0.0};
}

std::complex<double> ReflectionBridge::RawReflection(Load load, double hz) {
  const std::complex<double> g = LoadReflection(load, hz);
  const std::complex<double> ed = DIRECTIVITY * BridgeDelay(hz, DIRECTIVITY_DELAY_S);
  const std::complex<double> et = TRACKING * BridgeDelay(hz, TRACKING_DELAY_S);
  const std::complex<double> es = SOURCE_MATCH * BridgeDelay(hz, SOURCE_MATCH_DELAY_S);
  return ed + et * g / (1.0 - es * g);
}

std::complex<double> ReflectionBridge::PathGain(Path path, Load load, double hz) {
  switch (path) {
    case Path::Reference:
      return BridgeRatioOfDb(REFERENCE_COUPLING_DB);
    case Path::Reflection:
      return BridgeRatioOfDb(REFERENCE_COUPLING_DB) * RawReflection(load, hz);
    case Path::Crossover:
      return BridgeRatioOfDb(CROSSOVER_COUPLING_DB);
    case Path::None:
      break;
  }
  return {0.0, 0.0};
}

bool ReflectionBridge::LoadOfName(const std::string& name, Load* load) {
  if (name == "open") *load = Load::Open;
  else if (name == "short") *load = Load::Short;
  else if (name == "load") *load = Load::Matched;
  else if (name == "dut") *load = Load::KnownDevice;
  else return false;
  return true;
}

}  // namespace VYX_API
