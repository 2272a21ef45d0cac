// The simulation control file: the input is the file, read by a fresh
// SimulatedAcquisition for one RF record and one IF record.  Nothing is
// written past the records asked for.
//
// Settings the generator takes but that only cost time are not simulated:
// a PSK/QAM shaping filter of more than kMaxTaps taps (its direct-form cost
// grows with the square of its length; the library bounds it by memory) and
// pulse periods of more than kMaxPeriod samples.  The file is still read and
// parsed for them.
#include <vector>

#include <algorithm>
#include <array>
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "meascore/SimControlFile.h"
#include "meascore/SimSignalSettings.h"
#include "meascore/SimulatedAcquisition.h"
#include "sigcore/infra/Cplx.h"

namespace {

constexpr double kMaxRate = 112e6;  // the IF record's rate, the higher of the two
constexpr double kMaxTaps = 1 << 15;
constexpr double kMaxPeriod = 1 << 22;

bool OnlySlow(const std::string& windowsPath) {
  using DSPL::SimSignalSettings;
  DSPL::SimControlFile file(windowsPath);
  std::array<std::string, 3> lines;
  DSPL::SimControlFile::Stamp stamp;
  if (!file.ReadLines(lines, stamp)) return false;
  SimSignalSettings s;
  if (SimSignalSettings::Parse(lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), s) !=
      SimSignalSettings::ParseResult::Valid)
    return false;
  const double* p = s.p;
  if (s.signalType >= SimSignalSettings::BPSK && s.signalType <= SimSignalSettings::QAM256) {
    const double sps = std::max(2.0, std::ceil(kMaxRate / p[0]));
    return !(8.75 * sps / std::max(p[1], 0.001) <= kMaxTaps);
  }
  if (s.signalType == SimSignalSettings::PULSECW || s.signalType == SimSignalSettings::PULSECHIRP)
    return !(kMaxRate * std::max(std::fabs(p[0]) * 1.05, p[1]) <= kMaxPeriod);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  const int samples = 16 + (in.U16() % 4096);
  vyx::fuzz::WriteScratchFile("VyxSimSigCtl.txt", in.Rest());
  const std::string control = vyx::fuzz::EngineeringPathOf("VyxSimSigCtl.txt");
  if (OnlySlow(control)) return 0;
  DSPL::SimulatedAcquisition sim(control);
  // One guard element past each record.
  std::vector<DSPL::Cplx32> rf(static_cast<std::size_t>(samples) + 1);
  rf.back() = DSPL::Cplx32{12345.0f, -12345.0f};
  sim.SimulateRF(samples, 56e6, 1.5e9, 40e6, rf.data());
  FUZZ_CHECK(rf.back().re == 12345.0f && rf.back().im == -12345.0f);
  std::vector<float> ifRecord(static_cast<std::size_t>(samples) + 1, 777.0f);
  sim.SimulateIF(samples, 112e6, 28e6, ifRecord.data());
  FUZZ_CHECK(ifRecord.back() == 777.0f);
  return 0;
}
