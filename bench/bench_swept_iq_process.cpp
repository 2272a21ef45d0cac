// The swept IQ processor's work for one point against the two steps it
// cannot do without, on the same record in the same run.
//
// ours:SweptIQProcessResult   IQSweptProcessor::ProcessResult for one 40 MHz
//                             point of 32,768 IQ samples with a 1,001-tap
//                             channel filter: the point's digital source
//                             planned, the ADC samples down-converted and
//                             decimated, the filter applied from a cleared
//                             state, the cut to the record length, the time
//                             stamps, into a new result as the controller's
//                             process thread makes one per acquisition.
// ref_steps:SweptIQProcessResult
//                             DigitalSource::Apply (planned once) and
//                             ChannelCorrectionFilter::Apply with a fresh
//                             SFIRFilter holder, alone, on the same ADC record.
//
// Their ratio is the processor's own overhead (its copies, the cut, the time
// stamps and the source's planning).  The counter x_acquisition is the point's
// acquisition time in the instrument (its frames and one more, as the
// controller paces it) over the processing time: at least 1, processing keeps
// up with a sweep of such points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "api/swept/DecimatingDigitalSource.h"
#include "api/swept/IQControllerAcquisitionConfig.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/IQResult.h"
#include "api/swept/IQSweptController.h"
#include "api/swept/IQSweptProcessor.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/tests/support/FakeDataManager.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/BenchSupport.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "sigcore/dsp/SFIRFilter.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

constexpr double kAdcRateHz = 112e6;
constexpr double kDigitalIFHz = 28e6;
constexpr double kBandwidthHz = 40e6;
constexpr std::uint32_t kRecord = 32768;
constexpr int kTaps = 1001;
constexpr int kDelay = (kTaps - 1) / 2;  // as the channel corrections make their filters

// One point: its measurement configuration, the ADC samples its record
// needs and the point list the processor cuts to.
struct SweptIQPoint {
  SweptIQPoint()
      : source(kDigitalIFHz, kBandwidthHz, kAdcRateHz), filter(true, kDelay, 0.9f, BenchSupport::RandomCplx(kTaps, 1)) {
    adcSamples = static_cast<int>(source.GetRequiredOrigDataLen(kRecord + 2 * kDelay));
    const DSPL::VecReal32 noise = BenchSupport::RandomReal(adcSamples, 2);
    auto config = std::make_unique<IQMeasurementConfig>();
    config->frequency = 2.4e9;
    config->sampleRate = kAdcRateHz;
    config->acquisitionFrequency = 2.4e9;
    config->digitalIFFrequency = kDigitalIFHz;
    config->iqBandwidth = kBandwidthHz;
    config->recordLength = kRecord;
    config->decimation = source.GetDecimation();
    config->triggerPosition = 10.0;
    config->channelFilter = std::make_unique<ChannelCorrectionFilter>(filter);
    data.Initialize(std::move(config), {SweptAcquisitionConfig::kReferenceChannel});
    data.channels[0].samples = noise;
    data.channels[0].triggerTimestamp = 1u << 30;
    data.UpdateComplete();
    list.centerFrequencies = {2.4e9};
    list.iqBandwidths = {kBandwidthHz};
    list.recordLength = kRecord;
  }
  // The point's time in the instrument, in seconds.
  double AcquisitionSeconds() const {
    const std::int64_t frames = (adcSamples + 8177) / 8178;
    return IQSweptController::AcquisitionTimeUs(frames) * 1e-6;
  }

  DecimatingDigitalSource source;
  ChannelCorrectionFilter filter;
  int adcSamples = 0;
  SweptAcquisitionData data;
  IQControllerAcquisitionConfig list;
};

// wallS: the wall time of the timed loop.
void Count(benchmark::State& state, const SweptIQPoint& point, double wallS) {
  const auto iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecord);
  state.counters["x_acquisition"] = wallS > 0.0 ? iterations * point.AcquisitionSeconds() / wallS : 0.0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void OursSweptIQProcessResult(benchmark::State& state) {
  VYX_API::test::FakeDataManager manager;
  manager.recordCalls = false;
  IQSweptProcessor processor(manager);
  SweptIQPoint point;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    IQResult result;
    if (processor.ProcessResult(point.list, point.data, result) != noError || result.samples.GetSize() != kRecord) {
      state.SkipWithError("the point was not processed");
      break;
    }
    benchmark::DoNotOptimize(result.samples.DataPtr());
  }
  Count(state, point, SecondsSince(start));
}

void RefSweptIQSteps(benchmark::State& state) {
  SweptIQPoint point;
  DSPL::VecCplx32 converted;
  DSPL::VecCplx32 out;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    point.source.Apply(converted, point.data.channels[0].samples, true, 0.0);
    std::unique_ptr<DSPL::SFIRFilter> fresh;
    point.filter.Apply(out, converted, fresh);
    benchmark::DoNotOptimize(out.DataPtr());
  }
  Count(state, point, SecondsSince(start));
}

}  // namespace

BENCHMARK(OursSweptIQProcessResult)->Name("ours:SweptIQProcessResult")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RefSweptIQSteps)->Name("ref_steps:SweptIQProcessResult")->Unit(benchmark::kMicrosecond)->UseRealTime();
