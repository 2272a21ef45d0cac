// One IF normalisation measurement of the Orlin calibration engine
// (MeasureIFNormalization with the default set-up record: 20,000 spectra of
// 1,121 samples averaged, bins 30 to 530 kept) against the same arithmetic
// written bare in the same binary, on one synthetic capture of 2^25 ADC
// samples (noise) that a stand-in IQ consumer hands to the engine.  The
// engine runs over the test stand-ins of the device manager, the RF control,
// the hardware model and the controller, so that its own part is the set-up
// calls, the copy of the capture into its vector, the Spectrum object's work
// and the averaging.  The reference multiplies the Blackman-Harris window in,
// runs an FFTW real-to-complex transform of 1,121 points through a plan made
// before the loop (FFTW_MEASURE, the planner flag behind our default hint),
// forms the magnitudes of the full conjugate-symmetric spectrum in the
// centring shift's order, as DSPL::Spectrum does, keeps bins 30 to 530 and
// averages.  The reference's levels are checked against ours once before
// timing.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "bench/BenchSupport.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "sigcore/dsp/BlackmanHarrisWindow.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/UnitConversion.h"

namespace {

using VYXOrlin_API::IFChanRespNormCalSetup;

constexpr std::int32_t kIFNormCaptureSamples = std::int32_t{1} << 25;
constexpr double kIFNormCentreHz = 2.16e9;

// The capture: uniform noise of 0.05 full scale, made once.
const DSPL::VecReal32& IFNormCapture() {
  static const DSPL::VecReal32 capture = [] {
    DSPL::VecReal32 x = BenchSupport::RandomReal(kIFNormCaptureSamples, 131);
    for (std::int32_t i = 0; i < x.GetSize(); ++i) x[i] *= 0.05f;
    return x;
  }();
  return capture;
}

// The IQ consumer that hands out the capture, as the real one copies its
// record into the caller's vector.
class CaptureIQConsumer : public VYX_API::test::FakeIQConsumer {
 public:
  VYX_API::ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float, std::uint64_t*) override {
    const DSPL::VecReal32& capture = IFNormCapture();
    if (count > capture.GetSize()) return VYX_API::errorParameter;
    out.Resize(count);
    std::memcpy(out.DataPtr(), capture.DataPtr(), sizeof(float) * static_cast<std::size_t>(count));
    return VYX_API::noError;
  }
};

// The engine on the stand-ins.
struct IFNormEngineRig {
  IFNormEngineRig() : hw(manager, &rf), engine(manager, rf, hw, usb, iq) {}
  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  VYX_API::test::FakeHW hw;
  VYX_API::test::FakeUSBController usb;
  CaptureIQConsumer iq;
  VYXOrlin_API::cCalibrationOrlin engine;
};

// The bare measurement: per block the window, one real transform, the
// magnitudes in the shifted order, the kept bins summed; the mean in dB.
class PlainIFNormalization {
 public:
  explicit PlainIFNormalization(const IFChanRespNormCalSetup& s)
      : m_setup(s),
        m_n(s.SpectrumLength),
        m_in(fftwf_alloc_real(static_cast<std::size_t>(m_n))),
        m_out(fftwf_alloc_complex(static_cast<std::size_t>(m_n / 2 + 1))),
        m_magnitudes(static_cast<std::size_t>(m_n)),
        m_sum(static_cast<std::size_t>(s.LastBin - s.FirstBin + 1)),
        m_levels(m_sum.size()) {
    DSPL::VecReal32 w;
    DSPL::BlackmanHarrisWindow(m_n).GetCoefficients(w);
    m_window.assign(w.DataPtr(), w.DataPtr() + m_n);
    m_plan = fftwf_plan_dft_r2c_1d(m_n, m_in, m_out, FFTW_MEASURE);
  }
  ~PlainIFNormalization() {
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_out);
    fftwf_free(m_in);
  }
  const std::vector<double>& operator()(const DSPL::VecReal32& capture) {
    const int n = m_n;
    const int h = n / 2 + n % 2;  // bin h lands first
    const int half = n / 2;
    std::fill(m_sum.begin(), m_sum.end(), 0.0);
    for (std::int32_t b = 0; b < m_setup.Averages; ++b) {
      const float* x = capture.DataPtr() + static_cast<std::size_t>(b) * m_setup.SamplesPerSpectrum;
      for (int i = 0; i < n; ++i) m_in[i] = x[i] * m_window[static_cast<std::size_t>(i)];
      fftwf_execute(m_plan);
      // Bin k of the full spectrum: the transform's k up to n / 2, the
      // conjugate of n - k above (the same magnitude).
      for (int k = 0; k < n; ++k) {
        const int j = k <= half ? k : n - k;
        const float m = std::sqrt(m_out[j][0] * m_out[j][0] + m_out[j][1] * m_out[j][1]);
        m_magnitudes[static_cast<std::size_t>(k < h ? k + (n - h) : k - h)] = m;
      }
      for (std::size_t i = 0; i < m_sum.size(); ++i) m_sum[i] += m_magnitudes[m_setup.FirstBin + i];
    }
    for (std::size_t i = 0; i < m_sum.size(); ++i) m_levels[i] = 20.0 * std::log10(m_sum[i] / m_setup.Averages);
    return m_levels;
  }

 private:
  IFChanRespNormCalSetup m_setup;
  int m_n;
  float* m_in;
  fftwf_complex* m_out;
  fftwf_plan m_plan;
  std::vector<float> m_window;
  std::vector<float> m_magnitudes;
  std::vector<double> m_sum;
  std::vector<double> m_levels;
};

void OursIFNormalization(benchmark::State& state) {
  const IFChanRespNormCalSetup setup;
  IFNormEngineRig rig;
  DSPL::VecReal64 freqs, levels;
  if (rig.engine.MeasureIFNormalization(kIFNormCentreHz, setup, freqs, levels, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("the measurement failed");
    return;
  }
  PlainIFNormalization plain(setup);
  const std::vector<double>& want = plain(IFNormCapture());
  for (int i = 0; i < levels.GetSize(); ++i) {
    if (std::fabs(levels[i] - want[static_cast<std::size_t>(i)]) > 1e-3) {
      state.SkipWithError("the reference disagrees with the measurement");
      return;
    }
  }
  for (auto _ : state) {
    rig.engine.MeasureIFNormalization(kIFNormCentreHz, setup, freqs, levels, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(levels.DataPtr());
  }
}

void RefPlainIFNormalization(benchmark::State& state) {
  const IFChanRespNormCalSetup setup;
  PlainIFNormalization plain(setup);
  const DSPL::VecReal32& capture = IFNormCapture();
  for (auto _ : state) {
    const std::vector<double>& levels = plain(capture);
    benchmark::DoNotOptimize(levels.data());
  }
}

BENCHMARK(OursIFNormalization)->Name("ours:OrlinIFNormalization_2^25")->Unit(benchmark::kMillisecond);
BENCHMARK(RefPlainIFNormalization)->Name("ref_fftw:OrlinIFNormalization_2^25")->Unit(benchmark::kMillisecond);

}  // namespace
