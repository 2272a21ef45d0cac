/*
 * Decodes the generator's path and level from stored register values, read with Peek so that no
 * read hook runs.
 */
#include "platform/instrument/ReflectionBridge.h"

namespace VYX_API {

ReflectionBridge::Path ReflectionBridge::Routed(const RegisterFile& registers) {
  const std::uint16_t word = registers.Peek(REG_TRACKING_GENERATOR);
  if ((word & (1u << GENERATOR_ENABLE_BIT)) == 0) return Path::None;
  // Tested before the bridge select, which is ignored while this bit is clear: 0x0001 gives
  // Crossover, 0x0401 Reference, 0x0603 Reflection and 0x0601 None.
  if ((word & (1u << CROSSOVER_BIT)) == 0) return Path::Crossover;
  const std::uint16_t select = (word >> BRIDGE_SELECT_SHIFT) & 0x3;
  if (select == SELECT_REFERENCE) return Path::Reference;
  if (select == SELECT_REFLECTION && (word & (1u << BRIDGE_ENABLE_BIT)) != 0) return Path::Reflection;
  return Path::None;
}

double ReflectionBridge::GeneratorLevelDbm(const RegisterFile& registers) {
  // A stored 1000 reads as -10 dBm.
  return static_cast<double>(registers.Peek(MAILBOX_GENERATOR_LEVEL)) / -100.0;
}

bool ReflectionBridge::LoadOfName(const std::string& name, Load* load) {
  // An unknown name leaves *load untouched.
  if (name == "open") *load = Load::Open;
  else if (name == "short") *load = Load::Short;
  else if (name == "load") *load = Load::Matched;
  else if (name == "dut") *load = Load::KnownDevice;
  else return false;
  return true;
}

}  // namespace VYX_API
