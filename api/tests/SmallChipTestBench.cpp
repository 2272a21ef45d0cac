/*
 * Turns the packets kept by the recording controller into lists the tests can compare.
 * SpiTransfers replays the register writes in order and rebuilds each SPI word from its two
 * halves, and SpiWordsTo filters that result by mask. WritesTo and ReadsOf look at a single
 * register address instead, and none of them changes the recording.
 */
#include "api/tests/SmallChipTestBench.h"

#include <cstdio>
#include <ostream>

namespace VYX_API::test {

namespace {
constexpr std::uint32_t kSpiControl = 0x20;
constexpr std::uint32_t kSpiDataLow = 0x22;
constexpr std::uint32_t kSpiDataHigh = 0x23;
}  // namespace

void PrintTo(const SpiTransfer& t, std::ostream* os) {
  // The longest text, with two eight-digit numbers, has 34 characters and fits.
  char text[48];
  std::snprintf(text, sizeof text, "{mask 0x%X, word 0x%08X}", t.mask, t.word);
  *os << text;
}

std::vector<SpiTransfer> SpiTransfers(const RecordingUSBController& usb) {
  std::vector<SpiTransfer> out;
  std::uint32_t low = 0;  // the halves may travel in packets of their own
  std::uint32_t high = 0;
  for (const auto& packet : usb.WritePackets()) {
    for (const RegisterEntry& e : packet.items) {
      if (e.address == kSpiDataLow) {
        low = e.value & 0xFFFFu;
      } else if (e.address == kSpiDataHigh) {
        high = e.value & 0xFFFFu;
      } else if (e.address == kSpiControl) {
        // The control write completes a transfer, so both halves must come before it. High 0xFFFF
        // and low 0xFFEB give 0xFFFFFFEB. A half not written again keeps its last value.
        out.push_back(SpiTransfer{e.value & 0xFFFFu, (high << 16) | low});
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> SpiWordsTo(const RecordingUSBController& usb, std::uint32_t mask) {
  std::vector<std::uint32_t> out;
  for (const SpiTransfer& t : SpiTransfers(usb)) {
    if (t.mask == mask) out.push_back(t.word);
  }
  return out;
}

std::vector<std::uint32_t> WritesTo(const RecordingUSBController& usb, std::uint32_t address) {
  std::vector<std::uint32_t> out;
  for (const auto& packet : usb.WritePackets()) {
    for (const RegisterEntry& e : packet.items) {
      if (e.address == address) out.push_back(e.value);
    }
  }
  return out;
}

std::size_t ReadsOf(const RecordingUSBController& usb, std::uint32_t address) {
  std::size_t n = 0;
  for (const auto& packet : usb.Packets()) {
    if (packet.kind != RecordingUSBController::Kind::Read) continue;
    for (const RegisterEntry& e : packet.items) {
      if (e.address == address) {
        ++n;
        // A packet counts once, however often it names the address.
        break;
      }
    }
  }
  return n;
}

}  // namespace VYX_API::test
