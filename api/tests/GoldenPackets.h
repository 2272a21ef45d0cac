#pragma once
// Golden lists of command packets for the emulator tests: the packets a step
// sent as text lines, and the lists kept in api/tests/golden/ (one packet a
// line: the command, then the request words after it in hex; the sequence
// and byte-count words are left out; '#' starts a comment line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/support/UsbKitTap.h"

namespace VYX_API::test {

// One line per packet sent from `first` on: "cmd w3 w4 ..." (words after the
// command up to the terminator, in hex).  callerOnly: only the packets the
// calling thread sent (a connected instrument's own threads, the GNSS
// receiver's poll among them, send theirs whenever they run).
inline std::vector<std::string> PacketLines(UsbKitTapRecord& wire, std::size_t first, bool callerOnly = false) {
  std::vector<std::string> lines;
  for (std::size_t i = first; i < wire.Count(); ++i) {
    if (callerOnly && !wire.SentByThisThread(i)) continue;
    const std::vector<std::uint16_t> words = wire.Words(i);
    if (words.size() < 3) continue;
    const std::size_t used = std::min<std::size_t>(words.size(), words[1] / 2u);
    std::string line = std::to_string(words[2]);
    char hex[8];
    for (std::size_t k = 3; k < used; ++k) {
      std::snprintf(hex, sizeof hex, " %04X", words[k]);
      line += hex;
    }
    lines.push_back(line);
  }
  return lines;
}

// The lines of golden file `name` (comments and empty lines skipped).
inline std::vector<std::string> GoldenLines(const std::string& name) {
  // The source tree from the environment, else the folder of this file.
  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  const std::string file = __FILE__;
  const std::string folder =
      root != nullptr ? std::string(root) + "/api/tests" : file.substr(0, file.find_last_of('/'));
  std::ifstream in(folder + "/golden/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Compares the lines sent with a golden list, packet by packet.
inline void ExpectGolden(const std::vector<std::string>& sent, const std::string& name) {
  const std::vector<std::string> golden = GoldenLines(name);
  std::string all;
  for (const std::string& line : sent) all += line + "\n";
  ASSERT_EQ(sent.size(), golden.size()) << name << ", sent:\n" << all;
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], golden[i]) << name << ", packet " << i;
}

}  // namespace VYX_API::test
