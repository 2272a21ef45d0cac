// Signals through the IQ stream down-converter: tones landing at their
// offset with the predicted amplitude, image rejection, block-size
// independence bit for bit, and the equaliser derived from a channel
// correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

#include "DownConverterTestBench.h"
#include "api/consumers/IQStreamDownConverter.h"

namespace vyx_test {
namespace {

using VYX_API::IQStreamDownConverter;

struct ToneCase {
  const char* name;
  double ifHz;
  int decimation;
  double offsetHz;
  double targetScale;
  int blocks;
};

// A tone at IF + f comes out as a complex tone at f whose amplitude is the
// ADC amplitude times the scaling times the half-band chain's gain at f.
TEST(IQStreamDownConverterSignal, ToneAtIfPlusOffsetLandsAtOffset) {
  const ToneCase cases[] = {
      {"quarter, exact 28 MHz, D=2", 28e6, 2, 7.3e6, -1.0, 12},
      {"quarter, exact 28 MHz, D=4, int16 scale", 28e6, 4, -6.1e6, 1.0, 8},
      {"quarter with both mixers, D=2", 28e6 + 12345.678, 2, -9.7e6, -1.0, 40},
      {"quarter with both mixers, D=8", 28e6 - 401234.5, 8, 2.1e6, 256.0, 40},
      {"general with both mixers, D=2", 20e6, 2, 13.3e6, -1.0, 40},
      {"general, worked case, D=8", 20e6, 8, -1.7e6, -1.0, 20},
      {"general, D=64", 37.5e6, 64, -300e3, 256.0, 20},
      {"general, D=8192", 31e6, 8192, 2000.0, -1.0, 40},
  };
  const double amplitude = 9000.0;
  const double gain = 0.8;
  for (const ToneCase& k : cases) {
    SCOPED_TRACE(k.name);
    IQStreamDownConverter c;
    c.SetParameters(k.ifHz, kAdcRate, Bucket(k.decimation), gain, kBlock);
    ASSERT_EQ(c.GetDecimation(), k.decimation);
    double scale = 0.0, delay = 0.0;
    ASSERT_TRUE(c.Init(k.targetScale, &scale, &delay));
    const std::vector<Cd> y = RunTone(c, k.ifHz + k.offsetHz, amplitude, k.blocks);
    ASSERT_EQ(y.size(), static_cast<std::size_t>(k.blocks * kBlock / k.decimation));
    const double outRate = kAdcRate / k.decimation;
    const std::size_t skip = static_cast<std::size_t>(delay / k.decimation) + 8;
    ASSERT_LT(skip + 100, y.size());
    const auto [a, residual] = FitTone(y, (k.offsetHz + c.GetFinalOffset()) / outRate, skip);
    // In volts: ADC units times gain scaling / 32767 (the complex tone keeps
    // half the real one's amplitude, the factor 2 of the scaling restores it).
    const double volts = std::abs(a) * scale;
    const double predicted = amplitude * gain / 32767.0 * ChainGain(k.decimation, k.offsetHz);
    EXPECT_NEAR(volts / predicted, 1.0, 2e-4);
    EXPECT_LT(residual, 1e-3);
  }
}

// The mixing image of a real tone (at -(f + 2 IF) after the first mixer, in
// the first stage's stop band) folds into the output band: the first stage's
// rejection keeps it below the tone by at least its stop-band attenuation.
TEST(IQStreamDownConverterSignal, MixingImageIsRejected) {
  const struct {
    const char* name;
    double ifHz, offsetHz, imageHz;
  } cases[] = {
      // Quarter rate: 28 - 8 MHz; image at -48 MHz, folded to +8 MHz.
      {"quarter", 28e6, -8e6, 8e6},
      // General: 20 + 5 MHz; image at -45 MHz, folded to +11 MHz.
      {"general", 20e6, 5e6, 11e6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, k.ifHz, 40e6));
    const std::vector<Cd> y = RunTone(c, k.ifHz + k.offsetHz, 20000.0, 4);
    const double outRate = kAdcRate / 2;
    const Cd tone = FitTone(y, k.offsetHz / outRate, 64).first;
    const Cd image = FitTone(y, k.imageHz / outRate, 64).first;
    EXPECT_LT(20.0 * std::log10(std::abs(image) / std::abs(tone)), -77.0);
  }
}

std::vector<float> Floats(const DSPL::VecReal32& v) { return std::vector<float>(v.DataPtr(), v.DataPtr() + v.GetSize()); }

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct StageOutputs {
  std::vector<float> i1, q1, i2, q2, out;
};

// Runs x through every stage with the first stage fed in pieces of the given
// sizes and the later stages in pieces of whole decimation groups.
StageOutputs RunInPieces(IQStreamDownConverter& c, const std::vector<std::int16_t>& x,
                         const std::vector<int>& pieces) {
  StageOutputs r;
  std::size_t at = 0;
  for (int n : pieces) {
    DSPL::VecReal32 i1, q1;
    const bool ok = c.IsQuarterRatePath() ? c.Stage1Quarter(x.data() + at, n, i1, q1)
                                          : c.Stage1General(x.data() + at, n, i1, q1);
    EXPECT_TRUE(ok);
    at += static_cast<std::size_t>(n);
    const std::vector<float> a = Floats(i1), b = Floats(q1);
    r.i1.insert(r.i1.end(), a.begin(), a.end());
    r.q1.insert(r.q1.end(), b.begin(), b.end());
  }
  return r;
}

void RunLaterStages(IQStreamDownConverter& c, StageOutputs& r, int pieces) {
  const std::size_t len = r.i1.size() / static_cast<std::size_t>(pieces);
  for (int p = 0; p < pieces; ++p) {
    DSPL::VecReal32 i1, q1, i2, q2;
    i1.Import(r.i1.data() + p * len, static_cast<int>(len));
    q1.Import(r.q1.data() + p * len, static_cast<int>(len));
    ASSERT_TRUE(c.DecimateStages(0, i1, i2));
    ASSERT_TRUE(c.DecimateStages(1, q1, q2));
    const std::vector<float> a = Floats(i2), b = Floats(q2);
    r.i2.insert(r.i2.end(), a.begin(), a.end());
    r.q2.insert(r.q2.end(), b.begin(), b.end());
    DSPL::VecCplx32 block(i2, q2);
    ASSERT_TRUE(c.Mix2AndEqualise(block));
    const float* f = reinterpret_cast<const float*>(block.DataPtr());
    r.out.insert(r.out.end(), f, f + 2 * block.GetSize());
  }
}

// Every stage is a stream: one call with two blocks gives the same bits as
// two calls with one block each (and the first stage any even split).
TEST(IQStreamDownConverterSignal, TwoBlocksInOneCallEqualTwoCallsBitForBit) {
  const struct {
    const char* name;
    double ifHz;
    int decimation;
  } cases[] = {
      {"quarter, both mixers, D=2", 28e6 + 12345.678, 2},
      {"quarter, both mixers, D=8", 28e6 - 401234.5, 8},
      {"general, both mixers, D=8", 20e6, 8},
      {"general, D=8192", 31e6, 8192},
  };
  const std::vector<std::int16_t> x = AdcNoise(2 * kBlock, 11);
  // An equaliser filter with complex taps so that its stream is covered too.
  KernelCorrection correction({{0.1, -0.05}, {0.2, 0.1}, {1.0, 0.0}, {-0.3, 0.2}, {0.05, 0.02}}, 2);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    IQStreamDownConverter whole, split;
    for (IQStreamDownConverter* c : {&whole, &split}) {
      c->SetChannelCorrection(&correction);
      c->SetParameters(k.ifHz, kAdcRate, Bucket(k.decimation), 1.0, kBlock);
      ASSERT_TRUE(c->Init(-1.0, nullptr, nullptr));
      ASSERT_EQ(c->GetEqualiserTaps().GetSize(), 5);
    }
    StageOutputs a = RunInPieces(whole, x, {2 * kBlock});
    RunLaterStages(whole, a, 1);
    StageOutputs b = RunInPieces(split, x, {kBlock, kBlock});
    RunLaterStages(split, b, 2);
    EXPECT_TRUE(SameBits(a.i1, b.i1));
    EXPECT_TRUE(SameBits(a.q1, b.q1));
    EXPECT_TRUE(SameBits(a.i2, b.i2));
    EXPECT_TRUE(SameBits(a.q2, b.q2));
    EXPECT_TRUE(SameBits(a.out, b.out));
    EXPECT_EQ(a.out.size(), static_cast<std::size_t>(4 * kBlock / k.decimation));

    // The first stage on uneven splits, including counts that are not
    // multiples of 4 (the quarter-rate signs then continue mid-pattern).
    for (const std::vector<int>& pieces : {std::vector<int>{2, 2 * kBlock - 2}, std::vector<int>{65538, 65534},
                                           std::vector<int>{8192, 100, 30000, 2 * kBlock - 38292}}) {
      IQStreamDownConverter c;
      c.SetParameters(k.ifHz, kAdcRate, Bucket(k.decimation), 1.0, kBlock);
      ASSERT_TRUE(c.Init(-1.0, nullptr, nullptr));
      StageOutputs s = RunInPieces(c, x, pieces);
      EXPECT_TRUE(SameBits(a.i1, s.i1)) << pieces[0];
      EXPECT_TRUE(SameBits(a.q1, s.q1)) << pieces[0];
    }
  }
}

// The stages keep separate state, so the engine's four threads can run them
// at the same time: each stage run concurrently gives the bits of a serial
// run.
TEST(IQStreamDownConverterSignal, StagesRunConcurrentlyOnTheirOwnState) {
  constexpr int kBlocks = 6;
  const std::vector<std::int16_t> x = AdcNoise(kBlocks * kBlock, 21);
  KernelCorrection correction({{0.2, 0.1}, {1.0, 0.0}, {-0.3, 0.2}}, 1);
  IQStreamDownConverter serial, parallel;
  for (IQStreamDownConverter* c : {&serial, &parallel}) {
    c->SetChannelCorrection(&correction);
    ASSERT_TRUE(Configure(*c, 20e6, Bucket(8)));
  }
  std::vector<DSPL::VecReal32> i1(kBlocks), q1(kBlocks), i2(kBlocks), q2(kBlocks);
  std::vector<DSPL::VecCplx32> in3(kBlocks), out3(kBlocks);
  for (int b = 0; b < kBlocks; ++b) {
    ASSERT_TRUE(serial.Stage1General(x.data() + b * kBlock, kBlock, i1[b], q1[b]));
    ASSERT_TRUE(serial.DecimateStages(0, i1[b], i2[b]));
    ASSERT_TRUE(serial.DecimateStages(1, q1[b], q2[b]));
    in3[b] = DSPL::VecCplx32(i2[b], q2[b]);
    out3[b] = in3[b];
    ASSERT_TRUE(serial.Mix2AndEqualise(out3[b]));
  }
  std::vector<DSPL::VecReal32> pi1(kBlocks), pq1(kBlocks), pi2(kBlocks), pq2(kBlocks);
  std::vector<DSPL::VecCplx32> p3(in3);
  std::thread first([&] {
    for (int b = 0; b < kBlocks; ++b) parallel.Stage1General(x.data() + b * kBlock, kBlock, pi1[b], pq1[b]);
  });
  std::thread railI([&] {
    for (int b = 0; b < kBlocks; ++b) parallel.DecimateStages(0, i1[b], pi2[b]);
  });
  std::thread railQ([&] {
    for (int b = 0; b < kBlocks; ++b) parallel.DecimateStages(1, q1[b], pq2[b]);
  });
  std::thread last([&] {
    for (int b = 0; b < kBlocks; ++b) parallel.Mix2AndEqualise(p3[b]);
  });
  for (std::thread* t : {&first, &railI, &railQ, &last}) t->join();
  for (int b = 0; b < kBlocks; ++b) {
    EXPECT_TRUE(SameBits(Floats(pi1[b]), Floats(i1[b]))) << b;
    EXPECT_TRUE(SameBits(Floats(pq1[b]), Floats(q1[b]))) << b;
    EXPECT_TRUE(SameBits(Floats(pi2[b]), Floats(i2[b]))) << b;
    EXPECT_TRUE(SameBits(Floats(pq2[b]), Floats(q2[b]))) << b;
    EXPECT_TRUE(p3[b] == out3[b]) << b;
  }
}

// The equaliser: the correction's response to an impulse, trimmed to the part
// above 0.001 of its peak, filters the final stage's output.
TEST(IQStreamDownConverterSignal, EqualiserFromTheChannelCorrection) {
  // Kernel index 6 is the centre; the end values are below the trim threshold
  // except index 9 (just above it).
  const std::vector<Cd> kernel = {{1e-5, 0.0}, {2e-5, 0.0}, {0.02, 0.01}, {-0.1, 0.05}, {0.3, -0.2}, {0.5, 0.4},
                                  {1.2, -0.6}, {0.2, 0.1},  {0.0, 0.0},   {0.0015, 0.0}, {5e-4, 0.0}};
  KernelCorrection correction(kernel, 6);
  IQStreamDownConverter c;
  c.SetChannelCorrection(&correction);
  c.SetParameters(20e6, kAdcRate, Bucket(4), 1.0, kBlock);
  double delay = 0.0;
  ASSERT_TRUE(c.Init(-1.0, nullptr, &delay));
  ASSERT_EQ(c.GetEqualiserTaps().GetSize(), 8);  // kernel indexes 2 .. 9
  EXPECT_EQ(c.GetEqualiserFullLength(), 10000);
  EXPECT_EQ(c.GetEqualiserFirst(), 5000 - 6 + 2);
  EXPECT_EQ(c.GetEqualiserLast(), 5000 - 6 + 9);
  EXPECT_EQ(c.GetEqualiserDelay(), 4.0);  // kernel index 6, the largest
  EXPECT_EQ(c.GetEqualiserDelayAdc(), 16.0);
  EXPECT_EQ(delay, 45.0 + 16.0);
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(c.GetEqualiserTaps()[k].re, static_cast<float>(kernel[static_cast<std::size_t>(k + 2)].real()));
    EXPECT_FLOAT_EQ(c.GetEqualiserTaps()[k].im, static_cast<float>(kernel[static_cast<std::size_t>(k + 2)].imag()));
  }

  // Two blocks through Mix2AndEqualise against a double-precision convolution
  // (the exact quarter rate has no mixer tables, so only the equaliser acts).
  IQStreamDownConverter eq;
  eq.SetChannelCorrection(&correction);
  ASSERT_TRUE(Configure(eq, 28e6, Bucket(4)));
  ASSERT_EQ(eq.GetSecondMixerTableLength(), 0);
  const std::vector<std::int16_t> noise = AdcNoise(4096, 3);
  std::vector<Cd> in(4096);
  for (std::size_t i = 0; i < 2048; ++i) in[i] = Cd(noise[2 * i], noise[2 * i + 1]) * 1e-4;
  std::vector<Cd> out;
  for (int b = 0; b < 2; ++b) {
    DSPL::VecCplx32 block(1024);
    for (int i = 0; i < 1024; ++i) {
      const Cd v = in[static_cast<std::size_t>(b * 1024 + i)];
      block[i] = DSPL::Cplx32{static_cast<float>(v.real()), static_cast<float>(v.imag())};
    }
    ASSERT_TRUE(eq.Mix2AndEqualise(block));
    for (int i = 0; i < 1024; ++i) out.emplace_back(block[i].re, block[i].im);
  }
  for (std::size_t n = 0; n < out.size(); ++n) {
    Cd expect = 0.0;
    for (std::size_t k = 0; k < 8 && k <= n; ++k) {
      const DSPL::Cplx32 t = eq.GetEqualiserTaps()[static_cast<int>(k)];
      expect += Cd(t.re, t.im) * Cd(static_cast<float>(in[n - k].real()), static_cast<float>(in[n - k].imag()));
    }
    ASSERT_NEAR(out[n].real(), expect.real(), 1e-5) << n;
    ASSERT_NEAR(out[n].imag(), expect.imag(), 1e-5) << n;
  }

  // Disabled: the block passes unchanged and the delay leaves it out.
  eq.SetEnableEQ(false);
  ASSERT_TRUE(eq.Init(-1.0, nullptr, &delay));
  EXPECT_EQ(delay, 45.0);
  DSPL::VecCplx32 block(16);
  for (int i = 0; i < 16; ++i) block[i] = DSPL::Cplx32{static_cast<float>(i), -1.0f};
  const DSPL::VecCplx32 before = block;
  ASSERT_TRUE(eq.Mix2AndEqualise(block));
  EXPECT_TRUE(block == before);
}

// A channel correction as long as the device libraries design (1,001 complex
// taps) at decimation 2 runs in the overlap-save form: the equalised stream is
// the direct convolution within single-precision rounding (relative to its
// RMS) whatever the cut into blocks, and the delay is still the index of the
// largest tap.
TEST(IQStreamDownConverterSignal, LongEqualiserIsTheConvolutionWhateverTheCut) {
  const int taps = 1001;
  std::vector<Cd> kernel;
  for (int k = 0; k < taps; ++k) {
    const double w = 0.6 - 0.4 * std::cos(2.0 * kPi * (k + 1) / (taps + 1));
    kernel.emplace_back(w * std::cos(0.01 * k), 0.1 * w + 1e-3 * (k % 7));
  }
  KernelCorrection correction(kernel, taps / 2);
  const int total = 3 * 32768 + 1234;
  const std::vector<std::int16_t> noise = AdcNoise(2 * total, 9);
  std::vector<Cd> in(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = Cd(static_cast<float>(noise[2 * i] * 1e-4), static_cast<float>(noise[2 * i + 1] * 1e-4));

  const std::vector<std::vector<int>> cuts = {
      {32768, 32768, 32768, 1234}, {1, 999, 1000, 40000, 17, 30000, total - 72017}, {total}};
  std::vector<Cd> expect;
  for (const std::vector<int>& cut : cuts) {
    IQStreamDownConverter eq;
    eq.SetChannelCorrection(&correction);
    ASSERT_TRUE(Configure(eq, 28e6, Bucket(2)));
    ASSERT_EQ(eq.GetSecondMixerTableLength(), 0);
    ASSERT_EQ(eq.GetEqualiserTaps().GetSize(), taps);
    float largest = 0.0f;
    int at = 0;
    for (int k = 0; k < taps; ++k) {
      const DSPL::Cplx32 t = eq.GetEqualiserTaps()[k];
      if (std::hypot(t.re, t.im) > largest) largest = std::hypot(t.re, t.im), at = k;
    }
    EXPECT_EQ(eq.GetEqualiserDelay(), at);
    if (expect.empty()) {
      expect.resize(in.size());
      for (std::size_t n = 0; n < in.size(); ++n) {
        Cd sum = 0.0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(taps) && k <= n; ++k) {
          const DSPL::Cplx32 t = eq.GetEqualiserTaps()[static_cast<int>(k)];
          sum += Cd(t.re, t.im) * in[n - k];
        }
        expect[n] = sum;
      }
    }
    std::vector<Cd> out;
    std::size_t pos = 0;
    for (const int size : cut) {
      DSPL::VecCplx32 block(size);
      for (int i = 0; i < size; ++i) {
        const Cd v = in[pos + static_cast<std::size_t>(i)];
        block[i] = DSPL::Cplx32{static_cast<float>(v.real()), static_cast<float>(v.imag())};
      }
      ASSERT_TRUE(eq.Mix2AndEqualise(block));
      for (int i = 0; i < size; ++i) out.emplace_back(block[i].re, block[i].im);
      pos += static_cast<std::size_t>(size);
    }
    ASSERT_EQ(out.size(), expect.size());
    double power = 0.0, worst = 0.0;
    for (std::size_t n = 0; n < out.size(); ++n) {
      power += std::norm(expect[n]);
      worst = std::max(worst, std::abs(out[n] - expect[n]));
    }
    EXPECT_LE(worst, 1e-5 * std::sqrt(power / static_cast<double>(out.size()))) << cut.size() << " blocks";
  }
}

TEST(IQStreamDownConverterSignal, EqualiserSingleTapFailedAndShortResponses) {
  DSPL::VecCplx32 block(4);
  for (int i = 0; i < 4; ++i) block[i] = DSPL::Cplx32{1.0f + i, 2.0f};
  const DSPL::VecCplx32 before = block;
  {
    SCOPED_TRACE("single tap");
    KernelCorrection one({{0.5, 0.25}}, 0);
    IQStreamDownConverter c;
    c.SetChannelCorrection(&one);
    ASSERT_TRUE(Configure(c, 28e6, 40e6));
    ASSERT_EQ(c.GetEqualiserTaps().GetSize(), 1);
    EXPECT_EQ(c.GetEqualiserDelay(), 0.0);
    EXPECT_EQ(c.GetTotalDelay(), 15.0);
    DSPL::VecCplx32 b = before;
    ASSERT_TRUE(c.Mix2AndEqualise(b));
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(b[i].re, 0.5f * before[i].re - 0.25f * before[i].im);
      EXPECT_FLOAT_EQ(b[i].im, 0.5f * before[i].im + 0.25f * before[i].re);
    }
  }
  {
    SCOPED_TRACE("failing correction");
    KernelCorrection failing({{1.0, 0.0}}, 0);
    failing.SetStatus(VYX_API::errorNotSupported);
    IQStreamDownConverter c;
    c.SetChannelCorrection(&failing);
    ASSERT_TRUE(Configure(c, 28e6, 40e6));
    EXPECT_EQ(c.GetEqualiserTaps().GetSize(), 0);
    EXPECT_EQ(c.GetEqualiserFullLength(), 0);
    DSPL::VecCplx32 b = before;
    ASSERT_TRUE(c.Mix2AndEqualise(b));
    EXPECT_TRUE(b == before);
  }
  {
    SCOPED_TRACE("response shorter than the impulse");
    KernelCorrection shorter({{0.5, 0.0}, {1.0, 0.0}, {0.5, 0.0}}, 1);
    shorter.SetShortening(1000);
    IQStreamDownConverter c;
    c.SetChannelCorrection(&shorter);
    ASSERT_TRUE(Configure(c, 28e6, 40e6));
    EXPECT_EQ(c.GetEqualiserFullLength(), 9000);
    EXPECT_EQ(c.GetEqualiserTaps().GetSize(), 3);
    EXPECT_EQ(c.GetEqualiserDelay(), 1.0);
    EXPECT_EQ(c.GetTotalDelay(), 15.0 + 2.0);
  }
  {
    SCOPED_TRACE("no correction");
    IQStreamDownConverter c;
    ASSERT_TRUE(Configure(c, 28e6, 40e6));
    EXPECT_EQ(c.GetEqualiserTaps().GetSize(), 0);
    DSPL::VecCplx32 b = before;
    ASSERT_TRUE(c.Mix2AndEqualise(b));
    EXPECT_TRUE(b == before);
  }
}

}  // namespace
}  // namespace vyx_test
