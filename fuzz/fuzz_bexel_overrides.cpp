// The Bexel/Cazmir hardware model's engineering override files: the first
// byte picks the file, the rest is its text: 0 the IF override file, 1 the
// IF gain rules (qz_SystemGainOverride.csv), 2 the module band attenuation
// table (qz_mfcBandAtten.csv), 3 the reference-clock override table
// (refOverrideTable.txt).  Each is read, then looked up.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/hw/OverrideIFSettingsFile.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/EngineeringDir.h"

namespace {

// The bench lives for the whole process, so whatever hw keeps from one input's file is still there
// when the next input starts. hw is declared last and so is destroyed first, before the manager
// and rf it was built with.
struct Bench {
  Bench() {
    // Set before the model is constructed, so the constructor already meets revision 7, the number
    // the IF gain rules are later loaded with.
    rf.pcbRevision = 7;
    hw = std::make_unique<VYXBexel_API::cHWBexel>(manager, rf);
  }
  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  std::unique_ptr<VYXBexel_API::cHWBexel> hw;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  VYXBexel_API::cHWBexel& hw = *bench.hw;
  vyx::fuzz::FuzzInput in(data, size);
  // The remainder gives any byte a file: 6 picks the band table, 7 the reference-clock table in
  // the default branch.
  const std::uint8_t which = in.U8() % 4;
  const std::vector<std::uint8_t> text = in.Rest();
  switch (which) {
    case 0: {
      vyx::fuzz::WriteScratchFile("qz_if_override.txt", text);
      VYXBexel_API::OverrideIFSettingsFile file(vyx::fuzz::EngineeringPathOf("qz_if_override.txt"));
      file.Reload();
      // memchr is bounded by the array's size, so a name without a terminating zero fails the
      // check instead of being read past its end.
      for (const auto& e : file.Entries()) FUZZ_CHECK(std::memchr(e.name, 0, sizeof e.name) != nullptr);
      double value = 0;
      for (double hz : {0.0, 1e9, 3.5e9}) {
        // value is not reset between calls: each Apply after the first starts from what the one
        // before left in it.
        file.Apply("atten", hz, &value);
        file.Apply("vga", hz, &value);
      }
      break;
    }
    case 1: {
      vyx::fuzz::WriteScratchFile("rules.csv", text);
      hw.LoadIFGainRules(vyx::fuzz::EngineeringPathOf("rules.csv").c_str(), 7);
      double atten = 0, vga = 0;
      for (double cf : {150e6, 350e6, 5e9}) hw.ApplyIFGainRules(cf, -20.0, 5.0, false, &atten, &vga);
      break;
    }
    case 2: {
      vyx::fuzz::WriteScratchFile("bands.csv", text);
      hw.LoadMfcBandAttenuationOverrides(vyx::fuzz::EngineeringPathOf("bands.csv").c_str());
      std::int32_t db = 0;
      // Starts one below zero, so a negative band is asked for as well.
      for (int band = -1; band < 20; ++band) hw.MfcBandAttenuationOverride(band, &db);
      break;
    }
    default: {
      // ReadRefOverrideFile takes no path, so the text must go to the fixed name the class
      // declares, not to a scratch file as in the other cases.
      const std::string path = vyx::os::engineeringFilePath(VYXBexel_API::cHWBexel::kRefOverrideTableFile);
      std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
      FUZZ_CHECK(f != nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      // Closed before the read, since buffered bytes may not have reached the file until then.
      std::fclose(f);
      hw.ReadRefOverrideFile();
      for (double lo1 : {3.5e9, 5.2e9, 7.9e9}) hw.FindReferenceFrequency(lo1, lo1 - 3e9);
      break;
    }
  }
  return 0;
}
