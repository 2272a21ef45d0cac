#pragma once
// The bench of the PRBS and HDR normalisation tests of the Bexel/Cazmir engine: the
// engine of the normalisation bench over a synthetic consumer whose captures carry the
// internal PRBS comb the calibration routing selects (source path 3 or 5), each line's
// level and phase as the test gives them, placed where the hardware model's tuning says
// the comb lies in the samples (the requested centre at a quarter of the ADC rate less the
// tuning offset, the band not mirrored); the consumer remembers the set-up of every
// capture and lets a test give a capture a status word or fail it.
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "api/tests/support/FakeHW.h"
#include "devices/bexel/tests/NormalizationBench.h"

namespace VYXBexel_API::test {

// The calibration source route the named setters last made: 3 the internal PRBS, 4 the
// PRBS to the input path, 5 the high-resolution PRBS, 0 normal operation, -1 anything
// else (a CW source among them).
inline std::int32_t RoutedCombPath(const JournalRFControl& rf) {
  static const char* const kSetters[] = {"SetNorm125MHzSelect", "SetNorm10MHzEnable", "SetNormPRBSReset",
                                         "SetNrmSourceEnable",  "SetNrmSourceSelect", "SetBridgeSwitchSelect",
                                         "SetPRBSEnable",       "SetPRBSHiResEnable", "SetPRBSOutputDisable",
                                         "SetInputSwitchSelect"};
  struct Row {
    std::int32_t path;
    int values[10];
  };
  static const Row kRows[] = {{3, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
                              {4, {0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
                              {5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
                              {0, {0, 0, 1, 0, 0, 1, 0, 0, 1, 1}}};
  for (const Row& row : kRows) {
    bool same = true;
    for (int i = 0; i < 10; ++i) same = same && rf.AccessorValue(kSetters[i], -1.0) == row.values[i];
    if (same) return row.path;
  }
  return -1;
}

class CombIQConsumer : public FrontEndIQConsumer {
 public:
  // The engine's set-up when a capture was taken.
  struct Snapshot {
    FrontEndIQConsumer::Snapshot setUp;
    std::int32_t route;
    bool narrowFilter;
    std::int32_t samples;  // asked for
  };
  // A comb of `lines` lines from line `firstLine` (line m at m x spacing); shape gives
  // each line's level (dBm at the ADC) and phase (rad at the capture's first sample).
  struct Source {
    double spacingHz = 0.0;
    std::int64_t firstLine = 0;
    int lines = 0;
    std::function<void(std::int64_t line, double& dBm, double& rad)> shape;
  };

  CombIQConsumer(JournalRFControl& rf, FakeDataManager& manager, FakeHW& hw)
      : FrontEndIQConsumer(rf, manager), m_rf(rf), m_hw(hw) {}

  Source prbs;   // route 3
  Source hiRes;  // route 5
  // Route 4, through the high-band path: whatever the tuning, its lines reach the
  // converter placed about highBandCentreHz (the PRBS centre) as route 3's about theirs.
  Source highBand;
  double highBandCentreHz = 43e6;
  // The acquisition status word of a capture (0 when not given).
  std::function<std::uint16_t(const Snapshot&)> statusFor;
  // A status the capture fails with (0: it does not).
  std::function<ReturnStatus(const Snapshot&)> failWith;
  std::vector<Snapshot> snapshots;

  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                             std::uint64_t* timestampOut) override {
    const Snapshot s{Now(), RoutedCombPath(m_rf), m_hw.narrowFilter, count};
    snapshots.push_back(s);
    if (failWith) {
      if (const ReturnStatus status = failWith(s)) return status;
    }
    statusWord = statusFor ? statusFor(s) : 0;
    const Source* source = s.route == 3 ? &prbs : s.route == 4 ? &highBand : s.route == 5 ? &hiRes : nullptr;
    signal = source != nullptr && source->lines > 0 ? Signal::PRBSComb : Signal::None;
    if (signal == Signal::PRBSComb) {
      const double atCentre = kSampleRateHz / 4.0 - m_hw.freqSettings.TuningOffset;
      combSpacingHz = source->spacingHz;
      const double aboutHz = s.route == 4 ? highBandCentreHz : s.setUp.centreHz;
      combFirstLineHz = atCentre + (static_cast<double>(source->firstLine) * source->spacingHz - aboutHz);
      combLines = source->lines;
      combLevelsDbm.assign(static_cast<std::size_t>(source->lines), 0.0);
      combPhasesRad.assign(static_cast<std::size_t>(source->lines), 0.0);
      for (int k = 0; k < source->lines; ++k)
        source->shape(source->firstLine + k, combLevelsDbm[static_cast<std::size_t>(k)],
                      combPhasesRad[static_cast<std::size_t>(k)]);
    }
    // The comb, not the front end's CW tone.
    return FakeIQConsumer::GetADCSamples(out, count, scale, timestampOut);
  }

 private:
  JournalRFControl& m_rf;
  FakeHW& m_hw;
};

// Row 0 of a comb table (the PRBS normalisation or the high-band phase table): its
// settings and values.
struct StoredRow {
  ReturnStatus status = 0;
  std::int32_t lines = 0;
  std::vector<double> freqs;
  std::vector<float> levels, phases;
  double centre = 0.0, first = 0.0, spacing = 0.0, reserved = -1.0;
  bool lo1HighSide = false;
};

template <class Table>
StoredRow StoredCombRow(Table& table) {
  StoredRow r;
  double* freqs = nullptr;
  float* levels = nullptr;
  float* phases = nullptr;
  r.status = table.GetCalibData(0, &r.lines, &freqs, &levels, &phases, &r.centre, &r.first, &r.spacing, &r.reserved,
                                &r.lo1HighSide);
  if (r.status == 0) {
    r.freqs.assign(freqs, freqs + r.lines);
    r.levels.assign(levels, levels + r.lines);
    r.phases.assign(phases, phases + r.lines);
  }
  delete[] freqs;
  delete[] levels;
  delete[] phases;
  return r;
}

class CombBench : public NormalizationBench {
 protected:
  // The PRBS comb's spacing and its line at or above 43 MHz; the high-resolution comb's.
  static constexpr double kPrbsSpacingHz = 112e6 / 2047.0;
  static constexpr std::int64_t kPrbsCentreLine = 786;
  static constexpr double kHiResSpacingHz = 56e6 / 16383.0;

  void SetUp() override {
    NormalizationBench::SetUp();
    hw.freqSettings.LO1HighSide = true;
    hw.freqSettings.TuningOffset = 1250.0;
  }
  cCalibrationBexel& BuildOnComb() {
    engine = std::make_unique<cCalibrationBexel>(manager, rf, hw, usb, comb);
    return *engine;
  }
  // Every line of the PRBS comb within 30 MHz of the centre line at the level and phase
  // of shape(j), j the line's place from the centre line.
  void SetPrbsComb(std::function<void(std::int64_t j, double& dBm, double& rad)> shape) {
    SetPrbsLines(comb.prbs, std::move(shape));
  }
  // The same comb on the route of source (the PRBS's or the high-band path's).
  static void SetPrbsLines(CombIQConsumer::Source& source,
                           std::function<void(std::int64_t j, double& dBm, double& rad)> shape) {
    constexpr int kHalf = 548;
    source.spacingHz = kPrbsSpacingHz;
    source.firstLine = kPrbsCentreLine - kHalf;
    source.lines = 2 * kHalf + 1;
    source.shape = [shape](std::int64_t line, double& dBm, double& rad) { shape(line - kPrbsCentreLine, dBm, rad); };
  }

  CombIQConsumer comb{rf, manager, hw};
};

}  // namespace VYXBexel_API::test
