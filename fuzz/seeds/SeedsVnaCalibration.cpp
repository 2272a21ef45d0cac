// Seeds of the VNA calibration file, written by the record's own writer: a
// calibration of the three standards, one of a single standard at a single
// frequency with empty texts, and a fresh record (which the reader refuses).
#include <sstream>
#include <string>

#include "api/swept/VNACalibration.h"
#include "fuzz/FuzzSeeds.h"

namespace {

std::string VnaCalSeedBytes(const VYX_API::VNACalibration& cal) {
  std::ostringstream out(std::ios::binary);
  out << cal;
  return out.str();
}

// n frequencies from 1 MHz, standards rows of made-up reflections.
void VnaCalSeedBody(VYX_API::VNACalBody& body, int standards, int n) {
  body.freqs.Resize(n);
  for (int i = 0; i < n; ++i) body.freqs[i] = 1e6 + 2.5e6 * i;
  body.measRe.Resize(standards, n);
  body.measIm.Resize(standards, n);
  for (int r = 0; r < standards; ++r) {
    for (int i = 0; i < n; ++i) {
      body.measRe[r][i] = (r == 1 ? -0.9 : 0.9) - 0.001 * i;
      body.measIm[r][i] = 0.002 * i * (r + 1);
    }
  }
  body.standards.clear();
  for (int r = 0; r < standards; ++r) body.standards.push_back(r);
  body.temperature = 29.5;
  body.temperatureValid = true;
}

}  // namespace

VYX_FUZZ_SEEDS(vna_calibration) {
  VYX_API::VNACalibration full;
  full.ResetForCalibration(1, 3, {1712345678, "VYXB03A", "B0123456"});
  full.srcPowerLevelId = 0;
  full.user = "ops";
  full.notes = "port 1, 3.5 mm kit";
  full.numPoints = 12;
  full.flag = 1;
  full.body.hwConfig = {40e6, 11200, -20.0, -10.0, true, -10.0, true};
  full.body.calKit.CalKitInfo = {31.5, 50.0, 1.1e9, 2.1, -0.5, 0.25, -0.01, 29.0, 49.5, 1.3e9, 49.4, -310.0, 23.2, -0.16};
  for (int i = 0; i < 8; ++i) full.body.calKit.OpaqueValue[i] = static_cast<std::uint8_t>(i + 1);
  for (int i = 0; i < 1024; ++i) full.body.calKit.OpaqueBlock[i] = static_cast<std::uint8_t>(i);
  VnaCalSeedBody(full.body, 3, 12);
  sink.Add("three_standards.cal", VnaCalSeedBytes(full));

  VYX_API::VNACalibration single;
  single.ResetForCalibration(0, 1, {0, "", ""});
  single.body.calKit.CalKitInfo.openOffsetZ0Ohm = 50.0;
  single.body.calKit.CalKitInfo.shortOffsetZ0Ohm = 50.0;
  VnaCalSeedBody(single.body, 1, 1);
  sink.Add("one_standard_one_point.cal", VnaCalSeedBytes(single));

  sink.Add("fresh_record.cal", VnaCalSeedBytes(VYX_API::VNACalibration()));
}

// Seeds of the VNA engineering commands' frequency list file: a plain list, one
// with CR LF line ends, signs, blanks and comments after the numbers, and one
// with a line longer than the reader keeps.
VYX_FUZZ_SEEDS(vna_freq_list) {
  sink.Add("plain.csv", std::string("1000000000\n1500000000\n2000000000\n"));
  sink.Add("crlf_comments.csv", std::string("1e9,open\r\n +1.25e9\t# next\r\n1.5e9"));
  sink.Add("long_line.csv", std::string("9e8,") + std::string(600, ' ') + "7e9\n1.1e9\n");
}
