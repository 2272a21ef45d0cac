#pragma once
// The host's write packets of the tuning golden lists (PCB revision 3, LO architecture 0)
// and the helpers that send them, SPI transfers and bulk-SPI blocks to the emulated
// instrument, for the tests of its synthesizer decoding and front end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API::tune {

// Frequencies of the tests in Hz.
inline constexpr double kMHz = 1e6;
inline constexpr double kGHz = 1e9;

// Write packets as the golden lists write them: one a line, the command (decimal), then
// the request words after it (hex) up to the 0xFFFF terminator.
inline const char* const kInitialize =
    "4 0001 0044 FFFF\n"
    "30 0056 10CC 07D0 4031 0002 4031 0001 4031 0004 4036 1F00 8036 0E00 8036 0010 8036 0020 4036 0080 "
    "8036 2000 8040 0001 4036 0040 4030 0001 4030 0020 8036 0008 0022 0000 0023 0000 0020 0008 1013 0000 "
    "0022 FFFF 0023 FFFF 0020 0010 1014 0000 0022 0028 0023 0000 0020 0001 1015 2710 0022 4030 0023 0A00 "
    "0020 2000 0022 C120 0023 0A00 0020 2000 0022 0000 0023 0A00 0020 2000 0022 0028 0023 0600 0020 2000 "
    "1012 AF00 0022 041C 0023 0000 0020 0040 0022 300B 0023 0061 0020 0040 0022 1EBA 0023 00C0 0020 0040 "
    "0022 BCC9 0023 1514 0020 0040 0022 0428 0023 102D 0020 0040 0022 6367 0023 1200 0020 0040 0022 C456 "
    "0023 3501 0020 0040 0022 0025 0023 0080 0020 0040 0022 4BB4 0023 3801 0020 0040 0022 0003 0023 0000 "
    "0020 0040 0022 0312 0023 006C 0020 0040 0022 1F51 0023 0B1A 0020 0040 0022 0720 0023 0010 0020 0040 "
    "0022 4BA4 0023 3801 0020 0040 10C3 012C 0022 0720 0023 0030 0020 0040 FFFF\n"
    "4 0001 0016 FFFF\n"
    "5 000C 10D6 0005 8036 0008 8036 1F00 8032 0010 1001 5000 1002 EFA6 1003 41F4 100C 57D0 1005 0000 "
    "1006 CD65 1007 41CD 10CE 0060 FFFF\n";

inline const char* const kSameBand =
    "5 0013 10F5 0609 20C0 1EBA 0061 300B 60C0 1EBA 0061 300B 1200 6367 3501 C456 0000 0002 0000 0001 "
    "0000 02F0 8032 0010 1001 5000 1002 EFA6 1003 41F4 100C 57D0 1005 0000 1006 CD65 1007 41CD 10CE 0060 "
    "FFFF\n";

inline const char* const kLowFirstIF =
    "30 003B 0022 5130 0023 0A00 0020 2000 0022 8220 0023 0A00 0020 2000 0022 0000 0023 0A00 0020 2000 "
    "0022 0028 0023 0600 0020 2000 1012 2BC0 0022 041C 0023 0000 0020 0040 0022 300B 0023 0061 0020 0040 "
    "0022 1EBA 0023 00C0 0020 0040 0022 BCC9 0023 1514 0020 0040 0022 0428 0023 102D 0020 0040 0022 6367 "
    "0023 1200 0020 0040 0022 8456 0023 3501 0020 0040 0022 0025 0023 0080 0020 0040 0022 4BB4 0023 3801 "
    "0020 0040 0022 0003 0023 0000 0020 0040 0022 0312 0023 0008 0020 0040 0022 E5E1 0023 0C14 0020 0040 "
    "0022 07F0 0023 0010 0020 0040 0022 4BA4 0023 3801 0020 0040 10C3 012C 0022 07F0 0023 0030 0020 0040 "
    "FFFF\n"
    "4 0001 0016 FFFF\n"
    "5 0018 10D6 0005 4034 0010 8034 0008 4036 0010 4036 0020 8036 0080 8033 0004 4033 0010 4036 2000 "
    "4032 0004 8032 0002 10C3 03E8 4036 0008 4036 1F00 8036 1700 8032 0010 1001 5000 1002 5200 1003 41F7 "
    "100C 61D0 1005 2000 1006 A05F 1007 41F2 10CE 0060 FFFF\n";

inline const char* const kLFPath =
    "30 003B 0022 4030 0023 0A00 0020 2000 0022 C120 0023 0A00 0020 2000 0022 0000 0023 0A00 0020 2000 "
    "0022 0028 0023 0600 0020 2000 1012 AF00 0022 041C 0023 0000 0020 0040 0022 300B 0023 0061 0020 0040 "
    "0022 3D7A 0023 00C0 0020 0040 0022 3CC9 0023 2929 0020 0040 0022 0428 0023 102D 0020 0040 0022 6367 "
    "0023 1200 0020 0040 0022 0456 0023 3504 0020 0040 0022 0025 0023 0080 0020 0040 0022 CBB4 0023 3800 "
    "0020 0040 0022 0003 0023 0000 0020 0040 0022 0622 0023 0178 0020 0040 0022 1A11 0023 03EB 0020 0040 "
    "0022 02F0 0023 0000 0020 0040 0022 CBA4 0023 3800 0020 0040 10C3 012C 0022 02F0 0023 0020 0020 0040 "
    "FFFF\n"
    "4 0001 0016 FFFF\n"
    "5 0018 10D6 0005 8031 0001 8031 0002 8031 0004 4033 0008 4032 0004 4032 0002 4036 0010 8036 0020 "
    "8033 0004 8033 0010 4034 0010 4034 0008 8036 0008 4040 0001 8032 0010 1001 1800 1002 3F83 1003 41F1 "
    "100C 4858 1005 0000 1006 12D0 1007 4163 10CE 0060 FFFF\n";


// The HMC833's Initialize words that the tune lists take for granted: register 1 = 2 and
// R (register 2) = 1, on the LO2 select.
inline const char* const kHmc833Initialize = "30 0006 0022 0004 0023 0200 0020 2000 0022 0002 0023 0400 0020 2000 FFFF\n";

// Sends every packet of a list (large packets: the emulated Bexel/Cazmir answers 3,072
// bytes); each must succeed.
inline void Replay(InstrumentTestBench& bench, const char* list) {
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    unsigned command = 0;
    tokens >> std::dec >> command;
    std::vector<std::uint16_t> args;
    unsigned word = 0;
    while (tokens >> std::hex >> word) args.push_back(static_cast<std::uint16_t>(word));
    ASSERT_FALSE(args.empty());
    ASSERT_EQ(args.back(), 0xFFFF) << line;
    args.pop_back();
    const Reply r = bench.Send(static_cast<std::uint16_t>(command), args, 3072);
    ASSERT_TRUE(r.received) << line;
    EXPECT_EQ(r.Status(), 0) << line;
  }
}

// Sends single SPI transfers the way the host's SPI engine writes them (data low, data
// high, then the chip select).
inline void Spi(InstrumentTestBench& bench, std::uint16_t select, const std::vector<std::uint32_t>& words) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> items;
  for (std::uint32_t w : words) {
    items.push_back({0x22, static_cast<std::uint16_t>(w & 0xFFFF)});
    items.push_back({0x23, static_cast<std::uint16_t>(w >> 16)});
    items.push_back({0x20, select});
  }
  EXPECT_EQ(bench.WriteRegs(items, 30, 3072).Status(), 0);
}

// The centre frequency the host's tuning writes for the instrument's own placement
// (scratch-pad double 4, lowest word first).
inline void WriteCentre(InstrumentTestBench& bench, double hz) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &hz, sizeof bits);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> words;
  for (std::uint16_t w = 0; w < 4; ++w) {
    words.push_back({static_cast<std::uint16_t>(InstrumentFirmware::REG_CENTRE_FREQUENCY + w),
                     static_cast<std::uint16_t>(bits >> (16 * w))});
  }
  EXPECT_EQ(bench.WriteRegs(words).Status(), 0);
}

// One bulk-SPI block for `device`.
inline void Bulk(InstrumentTestBench& bench, std::uint8_t device, const std::vector<std::uint32_t>& words) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> items = {
      {0x10F5, static_cast<std::uint16_t>((device << 8) | words.size())}};
  for (std::uint32_t w : words) items.push_back({static_cast<std::uint16_t>(w >> 16), static_cast<std::uint16_t>(w)});
  EXPECT_EQ(bench.WriteRegs(items, 30, 3072).Status(), 0);
}

// A register word from (shift, length, value) fields of a chip's table.
struct F {
  unsigned shift;
  unsigned length;
  std::uint32_t value;
};
inline std::uint32_t Word(std::uint32_t base, std::initializer_list<F> fields) {
  for (const F& f : fields) base |= (f.value & ((1u << f.length) - 1u)) << f.shift;
  return base;
}

// ADF5355 register 6: output B enabled (not doubled) or not, the divider exponent.
inline std::uint32_t Adf5355Output(bool doubled, std::uint32_t dividerExponent) {
  return Word(6 | 0x14000000u, {{10, 1, doubled ? 0u : 1u}, {6, 1, 1}, {21, 3, dividerExponent}, {24, 1, 1}});
}

// ADF5355 registers 4, 2, 1, 0 and 6 of a VCO frequency on referenceHz / R (no halving):
// N = INT + (FRAC1 + FRAC2 / MOD2) / 2^24 with MOD2 = PFD / 1 MHz, as its table lays
// them out.
inline std::vector<std::uint32_t> Adf5355Words(double vcoHz, double referenceHz, std::uint32_t r, bool doubled) {
  const double pfd = referenceHz / r;
  const double n = vcoHz / pfd;
  const auto intN = static_cast<std::uint32_t>(n);
  const double frac = (n - intN) * 16777216.0;
  const auto frac1 = static_cast<std::uint32_t>(frac);
  const auto mod2 = static_cast<std::uint32_t>(pfd / 1e6);
  const auto frac2 = static_cast<std::uint32_t>((frac - frac1) * mod2 + 0.5);
  return {Word(4, {{15, 10, r}, {5, 1, 1}, {9, 1, 1}, {27, 3, 7}}), Word(2, {{4, 14, mod2}, {18, 14, frac2}}),
          Word(1, {{4, 24, frac1}}), Word(0, {{4, 16, intN}, {20, 1, vcoHz > 4.7e9 ? 1u : 0u}}),
          Adf5355Output(doubled, 0)};
}

}  // namespace VYX_API::tune
