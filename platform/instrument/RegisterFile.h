#pragma once
// The instrument's 16-bit register space (FPGA registers, scratch-pad mailboxes, sensor
// windows) with hooks.  Writes to (address | 0x8000) set the bits of the value in the
// register at address, writes to (address | 0x4000) clear them, for addresses below 0x4000;
// reads of an alias read the register itself.  A read hook computes the value a register
// reads; a write hook runs after the register took its new value.  Registers never written
// read 0.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT RegisterFile {
 public:
  using ReadHook = std::function<std::uint16_t(std::uint16_t address, std::uint16_t stored)>;
  using WriteHook = std::function<void(std::uint16_t address, std::uint16_t value)>;

  // The register an address (or one of its aliases) names.
  static std::uint16_t BaseAddress(std::uint16_t address);

  std::uint16_t Read(std::uint16_t address);
  void Write(std::uint16_t address, std::uint16_t value);
  // Without hooks or aliases: the stored value.
  std::uint16_t Peek(std::uint16_t address) const;
  void Poke(std::uint16_t address, std::uint16_t value);

  void OnRead(std::uint16_t address, ReadHook hook) { m_readHooks[address] = std::move(hook); }
  void OnWrite(std::uint16_t address, WriteHook hook) { m_writeHooks[address] = std::move(hook); }
  // Forgets every stored value (hooks stay).
  void Clear() { m_values.clear(); }

 private:
  std::unordered_map<std::uint16_t, std::uint16_t> m_values;
  std::unordered_map<std::uint16_t, ReadHook> m_readHooks;
  std::unordered_map<std::uint16_t, WriteHook> m_writeHooks;
};

}  // namespace VYX_API
