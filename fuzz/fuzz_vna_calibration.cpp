// The VNA calibration file as ReadCalibrationFile reads a file from another
// host.  A record it accepts has one to three standards and both matrices
// standards x frequencies; written again it gives back the bytes it was
// read from (a preamplifier byte other than 0 as 1), reads back to the same
// bytes, and its kit models are computed or refused with 302, never thrown.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/swept/VNACalibration.h"
#include "api/swept/VNAOnePortCalData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace VYX_API;
  const std::string path = vyx::fuzz::WriteScratchFile("input.cal", data, size);
  VNACalibration cal;
  const ReturnStatus status = ReadCalibrationFile(cal, path);
  FUZZ_CHECK(status == noError || status == errorFailed);
  if (status != noError) return 0;

  const VNACalBody& body = cal.body;
  const int freqs = body.freqs.GetSize();
  const int rows = static_cast<int>(body.standards.size());
  FUZZ_CHECK(freqs > 0);
  FUZZ_CHECK(rows >= 1 && rows <= 3);
  FUZZ_CHECK(body.measRe.GetRows() == rows && body.measRe.GetCols() == freqs);
  FUZZ_CHECK(body.measIm.GetRows() == rows && body.measIm.GetCols() == freqs);
  FUZZ_CHECK(body.temperatureValid);

  const std::string copy = vyx::fuzz::ScratchDir() + "/copy.cal";
  FUZZ_CHECK(WriteCalibrationFile(cal, copy) == noError);
  const std::vector<std::uint8_t> written = vyx::fuzz::ReadFileBytes(copy);
  FUZZ_CHECK(written.size() <= size);
  // The preamplifier byte sits just before the frequency count.
  const std::size_t tail = 4 + 8 * static_cast<std::size_t>(freqs) +
                           2 * (8 + 8 * static_cast<std::size_t>(rows) * static_cast<std::size_t>(freqs)) + 4 +
                           4 * static_cast<std::size_t>(rows);
  FUZZ_CHECK(written.size() > tail);
  const std::size_t pa = written.size() - tail - 1;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i == pa)
      FUZZ_CHECK(written[i] == (data[i] != 0 ? 1 : 0));
    else
      FUZZ_CHECK(written[i] == data[i]);
  }
  VNACalibration back;
  FUZZ_CHECK(ReadCalibrationFile(back, copy) == noError);
  const std::string again = vyx::fuzz::ScratchDir() + "/again.cal";
  FUZZ_CHECK(WriteCalibrationFile(back, again) == noError);
  FUZZ_CHECK(vyx::fuzz::ReadFileBytes(again) == written);

  VNAOnePortCalData engine;
  const ReturnStatus kit = engine.ComputeCalKitStandards(body.calKit, body.freqs);
  FUZZ_CHECK(kit == noError || kit == errorParameter);
  if (kit == noError) {
    FUZZ_CHECK(engine.openModel.GetSize() == freqs && engine.shortModel.GetSize() == freqs);
  } else {
    FUZZ_CHECK(engine.openModel.GetSize() == 0 && engine.shortModel.GetSize() == 0);
  }
  return 0;
}
