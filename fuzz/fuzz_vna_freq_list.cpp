// The frequency list file of the VNA engineering commands (qz_vnaFreqList<N>.csv):
// the input is the file.  A list that is read has one finite frequency per line
// (at most the largest list); a file that is refused leaves the caller's list as it
// was; a list written back one frequency a line reads back to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VYXBexel_API::cCalibrationBexel;
  vyx::fuzz::WriteScratchFile("qz_vnaFreqList.csv", data, size);
  const std::string path = vyx::fuzz::EngineeringPathOf("qz_vnaFreqList.csv");
  std::vector<double> list = {42.0};
  const VYX_API::ReturnStatus status = cCalibrationBexel::ReadVnaFrequencyList(path.c_str(), list);
  FUZZ_CHECK(status == VYX_API::noError || status == VYX_API::errorParameter);
  if (status != VYX_API::noError) {
    FUZZ_CHECK(list.size() == 1 && list[0] == 42.0);
    return 0;
  }
  std::size_t lines = 0;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n' ? 1 : 0;
  if (size > 0 && data[size - 1] != '\n') ++lines;
  FUZZ_CHECK(list.size() == lines);
  FUZZ_CHECK(!list.empty() && list.size() <= static_cast<std::size_t>(cCalibrationBexel::kVnaMaxListPoints));
  std::string text;
  char line[64];
  for (double hz : list) {
    FUZZ_CHECK(std::isfinite(hz));
    std::snprintf(line, sizeof line, "%.17g\n", hz);
    text += line;
  }
  vyx::fuzz::WriteScratchFile("again.csv", text.data(), text.size());
  std::vector<double> again;
  FUZZ_CHECK(cCalibrationBexel::ReadVnaFrequencyList(vyx::fuzz::EngineeringPathOf("again.csv").c_str(), again) ==
             VYX_API::noError);
  FUZZ_CHECK(again == list);
  return 0;
}
