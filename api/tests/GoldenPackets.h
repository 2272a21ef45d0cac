#pragma once
// Command packets on the wire against golden lists (api/tests/golden/, one
// packet a line: the command, then the request words after it in hex up to
// the terminator; the sequence word and the byte count are left out; lines
// starting with '#' are comments).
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

// One line per packet sent from `first` on: "cmd w3 w4 ...".
inline std::vector<std::string> PacketLines(UsbKitTapRecord& wire, std::size_t first) {
  std::vector<std::string> lines;
  for (std::size_t i = first; i < wire.Count(); ++i) {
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

}  // namespace VYX_API::test
