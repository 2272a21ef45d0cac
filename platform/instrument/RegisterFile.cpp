/*
 * Stores registers in a map and resolves set and clear aliases to one base register before a value
 * is stored or a hook is looked up. Peek and Poke bypass both steps, so a hook can use them on its
 * own register without calling itself again.
 */
#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

namespace {
constexpr std::uint16_t SET_ALIAS = 0x8000;
constexpr std::uint16_t CLEAR_ALIAS = 0x4000;
constexpr std::uint16_t ALIAS_BITS = SET_ALIAS | CLEAR_ALIAS;
}  // namespace

std::uint16_t RegisterFile::BaseAddress(std::uint16_t address) {
  const std::uint16_t alias = address & ALIAS_BITS;
  // With both top bits set an address is no alias: 0x8035 names 0x35, but 0xC035 names itself.
  if (alias == SET_ALIAS || alias == CLEAR_ALIAS) return address & ~ALIAS_BITS;
  return address;
}

std::uint16_t RegisterFile::Peek(std::uint16_t address) const {
  const auto it = m_values.find(address);
  return it == m_values.end() ? 0 : it->second;
}

void RegisterFile::Poke(std::uint16_t address, std::uint16_t value) { m_values[address] = value; }

std::uint16_t RegisterFile::Read(std::uint16_t address) {
  const std::uint16_t base = BaseAddress(address);
  const std::uint16_t stored = Peek(base);
  const auto hook = m_readHooks.find(base);
  return hook == m_readHooks.end() ? stored : hook->second(base, stored);
}

void RegisterFile::Write(std::uint16_t address, std::uint16_t value) {
  const std::uint16_t base = BaseAddress(address);
  std::uint16_t next = value;
  if ((address & ALIAS_BITS) == SET_ALIAS) next = Peek(base) | value;
  if ((address & ALIAS_BITS) == CLEAR_ALIAS) next = Peek(base) & static_cast<std::uint16_t>(~value);
  m_values[base] = next;
  const auto hook = m_writeHooks.find(base);
  // The hook gets the merged value: clearing 0x0001 in 0x0041 passes 0x0040.
  if (hook != m_writeHooks.end()) hook->second(base, next);
}

}  // namespace VYX_API
