// Seeds of the FPGA bench's descriptor files, written with the same
// encodings the bench's own tests use.
#include <cstdio>
#include <string>

#include "fuzz/FuzzSeeds.h"

namespace {

// Idle grows by 1e-7 per pulse and durations cycle through 1e-7 to 5e-7. Signs alternate, so pulse
// 3 has frequency -3000009; the remainder keeps magnitudes below 28000000, half the 56 MHz clock.
// Pass at most 2148 pulses, or i * 1000003 overflows int.
std::string pulseSeedTrain(int pulses, unsigned clockHz) {
  std::string text = "# VYXB03A bench pulse train\n# idle duration frequency power\n" + std::to_string(clockHz) + "\n";
  for (int i = 0; i < pulses; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%.9f %.9f %d %.3f\n", i * 1e-7, (i % 5 + 1) * 1e-7,
                  (i % 2 ? -1 : 1) * (i * 1000003 % 28000000), -(i % 61) * 1.0);
    text += line;
  }
  return text;
}

}  // namespace

VYX_FUZZ_SEEDS(pulse_files) {
  sink.Add("train_9", pulseSeedTrain(9, 56000000));
  // Frequencies sit at plus and minus half the clock and one above it.
  sink.Add("train_edges", std::string("#\n56000000\n0 76.69 28000000 0\n0 0 -28000000 -60\n1 1 28000001 0\n"));
  sink.Add("no_pulses", std::string("# only the clock\n56000000\n"));
  sink.Add("phase_records", std::string("# phase\n8 536870912 0 0.5 0\n4 536870912 0 1.5 1\n1 2 3 0.25 2\n"));
  sink.Add("odd_items", std::string("+5\n.5 5. -0 +1e-3\n1.5x 2 3 4\n"));
}
