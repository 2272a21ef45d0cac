#pragma once
// Test bench for the emulated instrument: a bus on a manual clock, a kit device object on
// it, and a packet builder of the test's own (16-bit little-endian words, sequence, byte
// count, command, arguments, 0xFFFF), independent of any host code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"
#include "platform/usbkit/UsbKitOverlapped.h"

namespace VYX_API {

struct Reply {
  bool sent = false;      // the OUT transfer succeeded
  bool received = false;  // the IN transfer succeeded
  std::vector<std::uint16_t> w;  // reply words (as many as the transfer carried)
  std::uint16_t Status() const { return w.size() > 3 ? w[3] : 0xEEEE; }
  std::uint16_t Aux() const { return w.size() > 4 ? w[4] : 0xEEEE; }
};

class InstrumentTestBench {
 public:
  explicit InstrumentTestBench(const std::string& description = "bexel:B0001") {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_TRUE(EmulatorConfig::Parse(description, specs, error)) << error;
    Build(specs);
  }
  explicit InstrumentTestBench(const std::vector<InstrumentSpec>& specs) { Build(specs); }

  void Build(const std::vector<InstrumentSpec>& specs) {
    clock = std::make_shared<ManualClock>();
    bus = std::make_shared<EmulatedBus>(specs, clock);
    backend = std::make_unique<EmulatorBackend>(bus);
    device = backend->CreateDevice();
  }

  bool Open(int index = 0) { return device->Open(index); }
  EmulatedInstrument& Instrument(std::size_t place = 0) { return bus->Instrument(place); }
  InstrumentFirmware& Firmware(std::size_t place = 0) { return bus->Instrument(place).Firmware(); }

  // Request words: sequence, byte count (filled in), command, args..., 0xFFFF.
  std::vector<std::uint16_t> Packet(std::uint16_t command, std::vector<std::uint16_t> args) {
    std::vector<std::uint16_t> w = {sequence++, 0, command};
    w.insert(w.end(), args.begin(), args.end());
    w.push_back(0xFFFF);
    w[1] = static_cast<std::uint16_t>(2 * w.size());
    return w;
  }

  // Sends words as the host does (exactly B bytes below 1,024, else `packetBytes` padded)
  // and reads the reply into a `packetBytes` buffer.
  Reply SendWords(const std::vector<std::uint16_t>& w, std::size_t packetBytes = 1024) {
    Reply r;
    std::vector<std::uint8_t> bytes(std::max(packetBytes, 2 * w.size()), 0);
    for (std::size_t i = 0; i < w.size(); ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(w[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
    }
    std::int32_t length = 2 * w.size() < 1024 ? static_cast<std::int32_t>(2 * w.size())
                                              : static_cast<std::int32_t>(packetBytes);
    r.sent = device->CommandOutEndpoint()->XferData(bytes.data(), length);
    r = Read(r, packetBytes);
    return r;
  }

  Reply Read(Reply r, std::size_t packetBytes = 1024) {
    std::vector<std::uint8_t> in(packetBytes, 0);
    std::int32_t got = static_cast<std::int32_t>(packetBytes);
    r.received = device->CommandInEndpoint()->XferData(in.data(), got);
    for (std::int32_t i = 0; i + 1 < got; i += 2) {
      r.w.push_back(static_cast<std::uint16_t>(in[i] | (in[i + 1] << 8)));
    }
    return r;
  }

  Reply Send(std::uint16_t command, std::vector<std::uint16_t> args = {},
             std::size_t packetBytes = 1024) {
    return SendWords(Packet(command, std::move(args)), packetBytes);
  }

  // Register helpers over RdReg / WrReg.
  std::vector<std::uint16_t> ReadRegs(const std::vector<std::uint16_t>& addresses) {
    std::vector<std::uint16_t> args = {static_cast<std::uint16_t>(addresses.size())};
    args.insert(args.end(), addresses.begin(), addresses.end());
    const Reply r = Send(4, args);
    EXPECT_EQ(r.Status(), 0);
    return std::vector<std::uint16_t>(r.w.begin() + 6, r.w.begin() + 6 + addresses.size());
  }
  std::uint16_t ReadReg(std::uint16_t address) { return ReadRegs({address})[0]; }
  Reply WriteRegs(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& items,
                  std::uint16_t command = 5, std::size_t packetBytes = 1024) {
    std::vector<std::uint16_t> args = {static_cast<std::uint16_t>(items.size())};
    for (const auto& [a, d] : items) {
      args.push_back(a);
      args.push_back(d);
    }
    return Send(command, args, packetBytes);
  }

  std::shared_ptr<ManualClock> clock;
  std::shared_ptr<EmulatedBus> bus;
  std::unique_ptr<EmulatorBackend> backend;
  std::unique_ptr<UsbKitDevice> device;
  std::uint16_t sequence = 100;
};

// One SPI transfer: data low, data high, then the chip-select mask.
inline void Spi(InstrumentTestBench& bench, std::uint16_t mask, std::uint32_t word) {
  bench.WriteRegs({{0x22, static_cast<std::uint16_t>(word & 0xFFFF)},
                   {0x23, static_cast<std::uint16_t>(word >> 16)},
                   {0x20, mask}});
}

// The little-endian 32-bit value at p, as the flash images store their fields.
inline std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// The data endpoint of the bench's device as the host's frame source uses it: reads (of a
// group of 16 frames by default) queued, waited for and collected one by one.
class DataStream {
 public:
  static constexpr std::int32_t GROUP_BYTES = 16 * 16384;

  explicit DataStream(InstrumentTestBench& bench) : m_data(bench.device->DataInEndpoint()) {}
  // Queues one read of `bytes` and returns its slot.
  int Queue(std::int32_t bytes = GROUP_BYTES) {
    m_slots.push_back(std::make_unique<Slot>());
    Slot& s = *m_slots.back();
    s.buffer.assign(static_cast<std::size_t>(bytes), 0);
    s.context = m_data->BeginDataXfer(s.buffer.data(), bytes, &s.ov);
    return static_cast<int>(m_slots.size()) - 1;
  }
  bool Wait(int slot, std::uint32_t ms = 4000) { return m_data->WaitForXfer(&m_slots[slot]->ov, ms); }
  bool Finish(int slot, std::int32_t& got) {
    Slot& s = *m_slots[slot];
    return m_data->FinishDataXfer(s.buffer.data(), got, &s.ov, s.context);
  }
  // Queue, wait and finish one group; its bytes.
  std::vector<std::uint8_t> Group() {
    const int slot = Queue();
    EXPECT_TRUE(Wait(slot));
    std::int32_t got = 0;
    EXPECT_TRUE(Finish(slot, got));
    EXPECT_EQ(got, GROUP_BYTES);
    return m_slots[slot]->buffer;
  }
  UsbKitTransfer* Context(int slot) { return m_slots[slot]->context; }
  std::vector<std::uint8_t>& Buffer(int slot) { return m_slots[slot]->buffer; }
  UsbKitEndpoint* Endpoint() { return m_data; }

 private:
  struct Slot {
    std::vector<std::uint8_t> buffer;
    UsbKitOverlapped ov;
    UsbKitTransfer* context = nullptr;
  };
  UsbKitEndpoint* m_data;
  std::vector<std::unique_ptr<Slot>> m_slots;
};

// The NMEA checksum of a sentence: "*" and the XOR of the characters between "$" and "*"
// in two hex digits, then CR LF.  Empty when the text has no "*".
inline std::string NmeaTail(const std::string& sentence) {
  const std::size_t star = sentence.find('*');
  if (star == std::string::npos) return {};
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return tail;
}

// Request words as the bytes of one transfer.
inline std::vector<std::uint8_t> ToBytes(const std::vector<std::uint16_t>& w) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t x : w) {
    bytes.push_back(static_cast<std::uint8_t>(x & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(x >> 8));
  }
  return bytes;
}

// The page CRC as the host's table describes it (entry i = i*256 put through eight steps
// "XOR 0x6C when bit 15 is set, then shift left"), computed table-wise.
inline std::uint16_t TablePageCrc(const std::uint8_t* data, std::size_t n) {
  std::uint16_t table[256];
  for (int i = 0; i < 256; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(i * 256);
    for (int k = 0; k < 8; ++k) {
      if (v & 0x8000) v ^= 0x6C;
      v = static_cast<std::uint16_t>(v << 1);
    }
    table[i] = v;
  }
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

// CRC-16/ARC, table-free reference from its published definition.
inline std::uint16_t ReferenceArc(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool mix = ((crc ^ (data[i] >> bit)) & 1u) != 0;
      crc >>= 1;
      if (mix) crc ^= 0xA001u;
    }
  }
  return static_cast<std::uint16_t>(crc);
}

}  // namespace VYX_API
