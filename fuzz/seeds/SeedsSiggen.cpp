// Seeds of the siggen_replies target: a settings file as the generator's
// documentation gives it, a few LO frequencies, and the replies of a
// generator that answers "1\n" to every query, one that answers in two
// pieces, one that says more than it was asked, and one that stays silent.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> SiggenSeed(const std::vector<double>& frequencies, const std::vector<std::string>& replies) {
  const std::string settings = "# LO1 generator\nipaddr 192.168.0.17\npower -3.5\noffset 1.25\n";
  std::vector<std::uint8_t> out;
  PutU16(out, settings.size());
  out.insert(out.end(), settings.begin(), settings.end());
  out.push_back(static_cast<std::uint8_t>(frequencies.size()));
  for (double f : frequencies) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  }
  out.push_back(static_cast<std::uint8_t>(replies.size()));
  for (const std::string& r : replies) {
    PutU16(out, r.size());
    out.insert(out.end(), r.begin(), r.end());
  }
  // Capacities of the direct reads: the generator's 63 bytes, one byte, a wide buffer.
  for (std::uint16_t c : {63, 1, 199, 63}) PutU16(out, c);
  return out;
}

}  // namespace

VYX_FUZZ_SEEDS(siggen_replies) {
  const std::vector<double> tuning = {2.5e9, 6.1e9, 1000000000.125};
  sink.Add("answers", SiggenSeed(tuning, std::vector<std::string>(8, "1\n")));
  sink.Add("split_answers", SiggenSeed(tuning, {"1", "\n", "1", "\n1\n", "", "1\n", "1\n", "1\n"}));
  sink.Add("chatty", SiggenSeed({3e9}, {"1\n+0,\"No error\"\n", std::string(200, 'x') + "\n", "1\r\n", "1\n"}));
  sink.Add("silent", SiggenSeed({1e9}, {}));
}
