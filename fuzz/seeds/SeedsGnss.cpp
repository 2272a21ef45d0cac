// Seeds of the gnss_sentences target: sessions of the emulated receiver's
// sentences (GGA and RMC as it writes them, a ZDA completed by its checksum
// writer) with a 1PPS stamp a second, for both families, with the time
// alignment and the frequency discipline asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "platform/instrument/GnssSentences.h"

namespace {

using VYX_API::GnssSentences;

constexpr std::uint32_t kTicksPerSecond = 112000000;

struct Script {
  std::vector<std::uint8_t> bytes;
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Text(const std::string& text) {
    U8(0);
    U16(static_cast<std::uint16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  void Pps(std::uint32_t ticks) {
    U8(1);
    U8(1);
    U32(ticks);
  }
  // One second of host time (16 steps).
  void Cycle() {
    U8(2);
    U8(15);
  }
  void Request(std::uint8_t type) {
    U8(3);
    U8(type);
  }
};

// seconds of the receiver: its text, then the 1PPS edge, then a cycle.
std::vector<std::uint8_t> Session(std::uint8_t setup, std::uint8_t debug, int seconds, bool zda) {
  Script s;
  s.U8(setup);
  s.U8(debug);
  s.Request(1);
  for (int k = 0; k < seconds; ++k) {
    std::string text = GnssSentences::Rmc(static_cast<std::uint64_t>(k)) + GnssSentences::Gga(static_cast<std::uint64_t>(k));
    if (zda) text += GnssSentences::Complete("GPZDA,1200" + std::to_string(10 + k) + ".00,15,06,2024,00,00");
    s.Text(text);
    s.Pps(kTicksPerSecond + static_cast<std::uint32_t>(k % 3));
    s.Cycle();
  }
  s.Request(3);
  s.Cycle();
  return s.bytes;
}

}  // namespace

VYX_FUZZ_SEEDS(gnss_sentences) {
  sink.Add("bexel_aligned", Session(0x03, 0, 8, false));
  sink.Add("bexel_zda_traced", Session(0x07, 0x3F, 6, true));
  sink.Add("orlin_aligned", Session(0x02, 0, 8, true));
  sink.Add("bexel_checksums_written", Session(0x0B, 0, 6, true));
}
