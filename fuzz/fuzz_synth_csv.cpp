// The synthesizer's VCO calibration file (qz_lmx2594_vcoCal.csv): the input
// is the file, read into the shared rows and looked up.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "api/hardware/LO_LMX2594.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/EngineeringDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VYX_API::LO_LMX2594;
  const std::string path = vyx::os::engineeringFilePath(LO_LMX2594::kVcoCalibrationFile);
  FUZZ_CHECK(!path.empty());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  LO_LMX2594::readVcoCalibrationFile();
  LO_LMX2594::VcoCalEntry entry{};
  for (double hz : {7.5e9, 1e10, 0.0}) LO_LMX2594::FindVcoCalibration(hz, &entry);
  LO_LMX2594::VcoCalibrationCount();
  return 0;
}
