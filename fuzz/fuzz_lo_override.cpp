// The LO override file: the input is the file, loaded by an object with the
// fields a synthesizer driver registers, then looked up.  Every kept name is
// terminated inside its field.
#include <cstring>

#include "api/hardware/overrides/OverrideLOSettingsFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VYX_API::OverrideLOSettingsFile;
  vyx::fuzz::WriteScratchFile("qz_lo_override.txt", data, size);
  OverrideLOSettingsFile file(vyx::fuzz::EngineeringPathOf("qz_lo_override.txt"));
  file.SetEnabled(true);
  file.AddField(5355, "INT", 0, 4, 16, 0);
  file.AddField(5355, "FRAC1", 1, 4, 24, 1);
  file.AddField(2594, "PLL_N", 36, 0, 19, 2);
  file.Load();
  for (const auto& line : file.Lines()) FUZZ_CHECK(std::memchr(line.name, 0, sizeof line.name) != nullptr);
  for (int mode = 0; mode < 3; ++mode) {
    for (double mhz : {0.0, 1000.0, 3500.5, -1.0}) {
      std::uint8_t field = 0;
      std::uint16_t value = 0;
      std::int32_t a = 0, b = 0;
      double hz = 0;
      // One past the last line as well: a look-up out of range answers false.
      for (int index = -1; index <= file.LineCount() && index < 64; ++index) {
        std::uint32_t v = 0;
        file.GetFieldOverride(mode, index, 5355, mhz, &field, &v);
      }
      file.GetPfdOverride(mode, 5355, mhz, &a, &b);
      file.GetRefFrequencyOverride(mode, 2594, mhz, &hz);
      file.GetNamedOverride("PFD", mode, 4155, mhz, &value);
    }
  }
  std::int32_t pfd = 0;
  file.GetPfdOverrideCF(2000.0, &pfd);
  file.GetPfdOverrideLO1(2000.0, &pfd);
  return 0;
}
