#pragma once
// The write packets a RecordingUSBController saw, one line per event, for
// the synthesizer driver tests: "spi<chip> 0x%08X" for a single SPI word
// (the chip named from its select mask), "bulk <device>: 0x%08X ..." for a
// bulk SPI block, "pause <us>" for the pause mailbox, "reg 0x%04X=<value>"
// for any other register write; and the values written to a mailbox.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {

// Names a chip from its select mask in the "spi<chip>" lines.
using ChipNamer = std::function<std::string(unsigned mask)>;

inline std::vector<std::string> WritePacketEvents(const RecordingUSBController& usb,
                                                  const ChipNamer& chipName) {
  std::vector<std::string> out;
  char text[64];
  std::uint32_t low = 0;  // an SPI word's halves may travel in packets of their own
  std::uint32_t high = 0;
  for (const auto& packet : usb.WritePackets()) {
    for (std::size_t i = 0; i < packet.items.size(); ++i) {
      const RegisterEntry& e = packet.items[i];
      if (e.address == 0x22) {
        low = e.value;
      } else if (e.address == 0x23) {
        high = e.value;
      } else if (e.address == 0x20) {
        std::snprintf(text, sizeof text, "spi%s 0x%08X", chipName(e.value).c_str(), (high << 16) | low);
        out.push_back(text);
      } else if (e.address == 0x10F5) {
        std::snprintf(text, sizeof text, "bulk %u:", e.value >> 8);
        std::string line = text;
        for (unsigned k = 0; k < (e.value & 0xFF) && i + 1 < packet.items.size(); ++k) {
          ++i;
          std::snprintf(text, sizeof text, " 0x%08X", (packet.items[i].address << 16) | packet.items[i].value);
          line += text;
        }
        out.push_back(line);
      } else if (e.address == 0x1000 + RFControl::kMailboxPauseUs) {
        out.push_back("pause " + std::to_string(e.value));
      } else {
        std::snprintf(text, sizeof text, "reg 0x%04X=%u", e.address, e.value);
        out.push_back(text);
      }
    }
  }
  return out;
}

// The event line of one single SPI word to chip.
inline std::string SpiEvent(const char* chip, std::uint32_t word) {
  char text[48];
  std::snprintf(text, sizeof text, "spi%s 0x%08X", chip, word);
  return text;
}

// The events of f() run inside one register transaction of rf (packets recorded before are dropped).
template <class F>
std::vector<std::string> TransactionEvents(RecordingUSBController& usb, RFControl& rf, const ChipNamer& chipName,
                                           F f) {
  usb.ClearPackets();
  rf.openTransaction();
  f();
  rf.closeTransaction();
  return WritePacketEvents(usb, chipName);
}

// Values of a mailbox written by the packets (address 0x1000 + mailbox).
inline std::vector<std::uint16_t> MailboxWrites(const RecordingUSBController& usb, unsigned mailbox) {
  std::vector<std::uint16_t> out;
  for (const auto& packet : usb.WritePackets()) {
    for (const RegisterEntry& e : packet.items) {
      if (e.address == RFControl::kScratchPadBase + mailbox) out.push_back(static_cast<std::uint16_t>(e.value));
    }
  }
  return out;
}

}  // namespace VYX_API::test
