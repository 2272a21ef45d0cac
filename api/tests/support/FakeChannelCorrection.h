#pragma once
// Stand-in channel correction for tests of the device manager's run path:
// the filter length and delay it reports are public members, and the sample
// rate and bandwidth it is given and the correction tables handed to it are
// recorded; its enable and its Lumo trace correction are set by the test,
// and the measurement points of the Lumo trace are recorded. Not thread-safe.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "devices/common/ChannelCorrectionBase.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {

class FakeChannelCorrection : public ChannelCorrectionBase {
 public:
  std::int32_t filterLength = 0;
  std::int32_t filterDelay = 0;
  double sampleRate = 0.0;  // Hz, as last given
  double bandwidth = 0.0;   // Hz, as last given
  int rateCalls = 0;
  int correctionTablesSet = 0;
  std::shared_ptr<ExternalCorrectionBase> correctionTable;  // the last one handed in
  bool correctionEnable = false;
  std::vector<bool> correctionEnableWrites;  // every SetCorrectionEnable, in order
  DSPL::VecReal64 lumoTrace;  // what GetLumoTraceCorrection answers
  // The last SetMeasurementParams: start (Hz), spacing (Hz), points.
  double measurementStart = 0.0;
  double measurementSpacing = 0.0;
  int measurementCount = 0;

  void SetSampleRateAndBandwidth(double rate, double bw) override;
  int GetFilterLength() override { return filterLength; }
  int GetFilterDelay() override { return filterDelay; }
  void SetCorrectionTable(std::shared_ptr<ExternalCorrectionBase> table) override {
    ++correctionTablesSet;
    correctionTable = std::move(table);
  }
  bool GetCorrectionEnable() override { return correctionEnable; }
  void SetCorrectionEnable(bool on) override {
    correctionEnable = on;
    correctionEnableWrites.push_back(on);
  }
  void SetMeasurementParams(double start, double spacing, int count, std::uint8_t, int) override {
    measurementStart = start;
    measurementSpacing = spacing;
    measurementCount = count;
  }
  ReturnStatus GetLumoTraceCorrection(DSPL::VecReal64& out) override {
    out = lumoTrace;
    return noError;
  }
  void Invalidate() override {}
  void SetExternalGainDb(double) override {}
  ReturnStatus GetChannel(std::unique_ptr<ChannelCorrectionFilterBase>&) override { return errorNotSupported; }
};

}  // namespace VYX_API::test
