// The VNA swept processor's work for one point against what it cannot do
// without, on the same records in the same run.
//
// ours:VNAProcessResult     VNASweptProcessor::ProcessResult for one point's
//                           reference and reflection records of n samples
//                           (no window): the phasor estimator built for the
//                           point, both phasors, their ratio turned by the
//                           time between the captures, into a new result as
//                           the controller's process thread makes one per
//                           acquisition.
// ref_estimator:VNAProcessResult
//                           a CWPhasorEstimator constructed for the same
//                           (n, tone, rate) and its two EstimatePhasor calls
//                           on the same records.
//
// The processor builds a new estimator for each result, and its cosine and
// sine tables cost more than the two dot products, so the reference keeps
// them: the ratio is the processor's own overhead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNAMeasurementConfig.h"
#include "api/swept/VNAResult.h"
#include "api/swept/VNASweptProcessor.h"
#include "api/tests/support/FakeDataManager.h"
#include "bench/BenchPrivatePrefix.h"
#include "bench/BenchSupport.h"
#include "meascore/CWPhasorEstimator.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

constexpr double kRateHz = 112e6;
constexpr double kToneHz = 28.0125e6;

struct VNAPoint {
  explicit VNAPoint(int n)
      : reference(BenchSupport::RandomReal(n, 1)), reflection(BenchSupport::RandomReal(n, 2)) {
    config.frequencies = {2.4e9};
    config.defaultSampleCount = n;
  }
  // One acquisition as the consumer hands it over.
  std::unique_ptr<SweptAcquisitionData> Data() const {
    auto data = std::make_unique<SweptAcquisitionData>();
    data->Initialize(std::make_unique<VNAMeasurementConfig>(2.4e9, kRateHz, kToneHz, 2.4e9), {0, 1});
    data->channels[0].samples = reference;
    data->channels[0].timestamp = 1u << 20;
    data->channels[1].samples = reflection;
    data->channels[1].timestamp = (1u << 20) + 16356;
    data->UpdateComplete();
    return data;
  }
  DSPL::VecReal32 reference;
  DSPL::VecReal32 reflection;
  VNAControllerAcquisitionConfig config;
};

void ours_VNAProcessResult(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const VNAPoint point(n);
  test::FakeDataManager manager;
  manager.recordCalls = false;
  VNASweptProcessor processor(manager);
  for (auto _ : state) {
    state.PauseTiming();
    auto data = point.Data();
    state.ResumeTiming();
    auto result = std::make_unique<VNAResult>();
    benchmark::DoNotOptimize(processor.ProcessResult(point.config, *data, *result));
    benchmark::DoNotOptimize(result->reflection);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * 2);
}

void ref_estimator_VNAProcessResult(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const VNAPoint point(n);
  for (auto _ : state) {
    state.PauseTiming();
    auto data = point.Data();
    state.ResumeTiming();
    DSPL::CWPhasorEstimator estimator(n, kToneHz, kRateHz);
    benchmark::DoNotOptimize(estimator.EstimatePhasor(data->channels[0].samples));
    benchmark::DoNotOptimize(estimator.EstimatePhasor(data->channels[1].samples));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * 2);
}

}  // namespace

// Each size runs ours and the reference back to back.
BENCHMARK(ours_VNAProcessResult)->Name("ours:VNAProcessResult")->Arg(112000);
BENCHMARK(ref_estimator_VNAProcessResult)->Name("ref_estimator:VNAProcessResult")->Arg(112000);
BENCHMARK(ours_VNAProcessResult)->Name("ours:VNAProcessResult")->Arg(1120000);
BENCHMARK(ref_estimator_VNAProcessResult)->Name("ref_estimator:VNAProcessResult")->Arg(1120000);
