// The VNA swept processor on synthetic capture pairs: the reflection factor
// of one tone given back from a reference and a reflection record taken at
// different times, the statuses of malformed or flagged captures, and the
// window the records are weighted with (its shapes, when it is made again,
// records of unequal length).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "api/swept/AcquisitionWindow.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNAMeasurementConfig.h"
#include "api/swept/VNAResult.h"
#include "api/swept/VNASweptProcessor.h"
#include "api/tests/SweptTestFrames.h"
#include "api/tests/support/FakeDataManager.h"
#include "meascore/CWPhasorEstimator.h"
#include "sigcore/dsp/WindowFactory.h"

namespace VYX_API::test {
namespace {

// Checks ProcessResult by feeding it tones whose answer is known beforehand. VNAProcTone makes the
// two records on one common sample clock, VNAProcData copies them into an acquisition, and
// VNAProcConfig picks the window selector. The expected factor is either the one put into the
// reflection record or one worked out here from the same records with the factory window and the
// phasor estimator. The processor weights samples in place inside the acquisition, so an
// acquisition serves one call and the pair keeps the untouched originals for comparison. Two tests
// drive AcquisitionWindow alone, without the processor.
constexpr double kVNAProcRate = 112e6;

// Samples k = 0..n-1 of Re(p * 2 * e^(j w (start + k))): a record whose
// phasor is p e^(j w start) (whole cycles), starting at sample clock start.
DSPL::VecReal32 VNAProcTone(int n, double toneHz, std::complex<double> p, std::uint64_t start) {
  DSPL::VecReal32 v(n);
  for (int k = 0; k < n; ++k) {
    // The clock is added up in integers and reduced to a fraction of a cycle before the
    // multiplication by 2 pi, so a large start costs no phase precision. With start 123456789 at
    // 28 MHz the first sample lies at 30864197.25 cycles, which leaves 0.25.
    const double cycles = std::fmod(static_cast<double>(start + static_cast<std::uint64_t>(k)) * toneHz / kVNAProcRate, 1.0);
    // A real tone splits into p and its conjugate at the negative frequency, so the factor 2
    // leaves p itself as the phasor. For p = 0.375 - 0.25j at 0.25 cycle the sample is 2 * 0.25 =
    // 0.5.
    v[k] = static_cast<float>(std::real(2.0 * p * std::polar(1.0, 2.0 * std::numbers::pi * cycles)));
  }
  return v;
}

// With both stamps left at 0 there is no delay to turn back, so tests that leave them alone
// compare plain phasor ratios.
struct VNAProcPair {
  DSPL::VecReal32 reference;
  DSPL::VecReal32 reflection;
  std::uint64_t referenceStamp = 0;
  std::uint64_t reflectionStamp = 0;
  std::uint16_t referenceFlags = 0;
  std::uint16_t reflectionFlags = 0;
};

// One acquisition as the consumer hands it over: keys {0, 1}.
std::unique_ptr<SweptAcquisitionData> VNAProcData(const VNAProcPair& pair, double toneHz,
                                                  std::vector<std::uint16_t> keys = {0, 1}) {
  auto data = std::make_unique<SweptAcquisitionData>();
  data->Initialize(std::make_unique<VNAMeasurementConfig>(2.4e9, kVNAProcRate, toneHz, 2.4e9 + 3.5), keys);
  // A record's slot follows the position of its key, not the key's value, so {1, 0} puts the
  // reflection into channels[0]. Any key other than 0 gets the reflection's data; {1, 2} therefore
  // carries it twice and has no reference.
  for (std::size_t place = 0; place < keys.size(); ++place) {
    SweptChannelRecord& r = data->channels[place];
    const bool reference = keys[place] == 0;
    r.samples = reference ? pair.reference : pair.reflection;
    r.timestamp = reference ? pair.referenceStamp : pair.reflectionStamp;
    r.statusFlags = reference ? pair.referenceFlags : pair.reflectionFlags;
  }
  data->UpdateComplete();
  return data;
}

VNAControllerAcquisitionConfig VNAProcConfig(std::int32_t window) {
  VNAControllerAcquisitionConfig c;
  c.frequencies = {2.4e9};
  // This count stays the same while the tests use records of 100 to 112000 samples. The processor
  // goes by the records' own length: with 1000 samples in the shorter one, the window it makes has
  // 1000 points.
  c.defaultSampleCount = 8176;
  c.windowSelector = window;
  return c;
}

// The coefficients of a factory window of n points.
DSPL::VecReal32 VNAProcWindow(DSPL::WindowType type, int n) {
  // The factory hands over a raw pointer that the caller owns. The length has to be set before the
  // coefficients are fetched, since it decides how many there are.
  std::unique_ptr<DSPL::Window> w(DSPL::WindowFactory::MakeWindow(type));
  w->SetParameters(n);
  DSPL::VecReal32 c;
  w->GetCoefficients(c);
  return c;
}

// Gives the phasor of the first n samples, referred to the record's own first sample. No capture
// delay is taken out here, so callers with different stamps apply that turn themselves. Truncate
// changes its vector, which is why it works on a copy.
std::complex<double> VNAProcPhasor(const DSPL::VecReal32& x, int n, double toneHz) {
  DSPL::CWPhasorEstimator e(n, toneHz, kVNAProcRate);
  DSPL::VecReal32 head = x;
  head.Truncate(0, n);
  const DSPL::Cplx64 p = e.EstimatePhasor(head);
  return {p.re, p.im};
}

std::complex<double> VNAProcAsComplex(const DSPL::Cplx64& c) { return {c.re, c.im}; }

// The processor is built on the manager, so the manager must be declared first. Each test gets a
// new fixture and with it a processor whose window has not been made yet.
class VNASweptProcessorTest : public ::testing::Test {
 protected:
  FakeDataManager manager;
  VNASweptProcessor processor{manager};
};

TEST_F(VNASweptProcessorTest, GivesBackTheReflectionFactorOfOneToneAcrossTheCaptureDelay) {
  struct Case {
    const char* name;
    double toneHz;
    int n;
    std::complex<double> referencePhasor;  // at the reference's first sample
    std::complex<double> factor;
    std::uint64_t referenceStamp;
    std::uint64_t delay;  // samples from the reference's start to the reflection's
  };
  // Tones with whole cycles over the record: at the quarter rate with
  // phasors whose samples floats hold exactly; off it over a record long
  // enough that the samples' float rounding stays below the tolerance.
  const Case cases[] = {
      {"quarter rate, odd delay", 28e6, 8176, {0.375, -0.25}, {0.5, 0.125}, 123456789, 8178 * 2 + 1},
      {"quarter rate, delay of whole frames", 28e6, 114240 - 2240, {-0.125, 0.5}, {-0.75, -0.5}, 0, 8178 * 14},
      {"tone 12 kHz off the quarter rate", 28.012e6, 112000, {0.3, 0.2}, {0.2, -0.6}, 40000, 16357},
      {"reflection first", 28e6, 8176, {0.25, 0.25}, {0.0625, 0.5}, 1000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VNAProcPair pair;
    pair.referenceStamp = c.referenceStamp;
    pair.reflectionStamp = c.referenceStamp + c.delay;
    pair.reference = VNAProcTone(c.n, c.toneHz, c.referencePhasor, pair.referenceStamp);
    // Both records belong to one continuous tone, so the bare ratio of their phasors holds the
    // factor and also the turn over the delay. In the first case the delay is 16357 samples, or
    // 4089.25 cycles at the quarter rate, so the bare ratio is j times the factor until the
    // processor turns it back.
    pair.reflection = VNAProcTone(c.n, c.toneHz, c.factor * c.referencePhasor, pair.reflectionStamp);
    if (c.delay == 0) {
      // The reflection taken earlier than the reference: the distance counts.
      pair.reflectionStamp = c.referenceStamp - 8179;
      // The samples are made as if taken 8179 later while the stamp says 8179 earlier, so only a
      // correction by the absolute distance gives the factor back. 8179 samples are 2044.75
      // cycles; a signed correction would turn the wrong way and end at minus the factor.
      pair.reflection = VNAProcTone(c.n, c.toneHz, c.factor * c.referencePhasor, c.referenceStamp + 8179);
    }
    auto data = VNAProcData(pair, c.toneHz);
    VNAResult result;
    ASSERT_EQ(processor.ProcessResult(VNAProcConfig(0), *data, result), noError);
    const std::complex<double> got = VNAProcAsComplex(result.reflection);
    // The error is taken relative to the factor's size, so the same limit is equally strict for
    // each case.
    EXPECT_LT(std::abs(got - c.factor) / std::abs(c.factor), 1e-9) << got;
    EXPECT_EQ(result.requestedFrequency, 2.4e9);
    EXPECT_EQ(result.tgFrequency, 2.4e9 + 3.5);
    EXPECT_EQ(result.statusFlags, 0);
  }
}

// The result's flags are the flags of the channels present, ORed together, and the status is
// chosen from that union. Bit 0x0001 gives 9000 and wins over 0x0020, which gives 303; 0x0002,
// 0x0004 and 0x0008 give 9001. Bits 0x0010, 0x0040 and 0x0100 are reported but leave the status
// alone. For example 0x0010 on one channel and 0x0020 on the other give 0x0030 and status 303.
TEST_F(VNASweptProcessorTest, FlagsAndMalformedAcquisitionsGiveTheirStatus) {
  struct Case {
    const char* name;
    std::uint16_t referenceFlags;
    std::uint16_t reflectionFlags;
    std::vector<std::uint16_t> keys;
    ReturnStatus status;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"clean", 0, 0, {0, 1}, noError, 0},
      {"overrange on the reference", 0x0001, 0, {0, 1}, 9000, 0x0001},
      {"overrange on the reflection", 0, 0x0041, {0, 1}, 9000, 0x0041},
      {"overrange before missing frames", 0x0021, 0, {0, 1}, 9000, 0x0021},
      {"unlock bit 1", 0x0002, 0, {0, 1}, 9001, 0x0002},
      {"unlock bit 2 on the reflection", 0, 0x0004, {0, 1}, 9001, 0x0004},
      {"unlock bit 3", 0x0008, 0, {0, 1}, 9001, 0x0008},
      {"missing frames on the reference", 0x0020, 0, {0, 1}, 303, 0x0020},
      {"missing frames on the reflection", 0x0010, 0x0020, {0, 1}, 303, 0x0030},
      {"flags outside the tests", 0x0050, 0x0100, {0, 1}, noError, 0x0150},
      {"keys in the other order", 0, 0, {1, 0}, noError, 0},
      {"no reference key", 0, 0, {1, 2}, 3004, 0},
      {"no reflection key", 0x0010, 0, {0, 2}, 3004, 0x0010},
      {"no keys", 0, 0, {}, 3004, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VNAProcPair pair;
    pair.reference = VNAProcTone(8176, 28e6, {0.25, 0.125}, 0);
    pair.reflection = VNAProcTone(8176, 28e6, {0.125, 0.125}, 0);
    pair.referenceFlags = c.referenceFlags;
    pair.reflectionFlags = c.reflectionFlags;
    auto data = VNAProcData(pair, 28e6, c.keys);
    VNAResult result;
    // This does not stop the case on a mismatch, because flags and frequencies must be filled in
    // for failing acquisitions too.
    EXPECT_EQ(processor.ProcessResult(VNAProcConfig(0), *data, result), c.status);
    EXPECT_EQ(result.statusFlags, c.flags);
    // The frequencies come with every acquisition that has a configuration.
    EXPECT_EQ(result.requestedFrequency, 2.4e9);
    EXPECT_EQ(result.tgFrequency, 2.4e9 + 3.5);
  }
}

TEST_F(VNASweptProcessorTest, AnAcquisitionWithoutConfigurationOrUsableSamplesFails) {
  VNAProcPair pair;
  pair.reference = VNAProcTone(100, 28e6, {0.25, 0.0}, 0);
  pair.reflection = pair.reference;
  auto data = VNAProcData(pair, 28e6);
  // The records are still valid at this point, so the lost configuration alone causes the 3004,
  // and the requested frequency keeps its initial 0.
  data->measurementConfig.reset();
  VNAResult result;
  EXPECT_EQ(processor.ProcessResult(VNAProcConfig(0), *data, result), 3004);
  EXPECT_EQ(result.requestedFrequency, 0.0);

  // A record without samples gives no phasor.
  pair.reflection = DSPL::VecReal32();
  data = VNAProcData(pair, 28e6);
  EXPECT_EQ(processor.ProcessResult(VNAProcConfig(2), *data, result), 3004);
}

TEST_F(VNASweptProcessorTest, SelectorsMakeTheirShapes) {
  struct Case {
    std::int32_t selector;
    DSPL::WindowType shape;
  };
  const Case cases[] = {{1, DSPL::BlackmanHarris}, {2, DSPL::Hamming}, {3, DSPL::Hann}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // Each selector gets a new window, so each shape is made from the empty state and nothing is
    // left over from the case before.
    AcquisitionWindow<DSPL::VecReal32> window;
    ASSERT_EQ(window.Update(257, c.selector), noError);
    EXPECT_EQ(window.type, c.selector);
    EXPECT_TRUE(window.coefficients == VNAProcWindow(c.shape, 257));
  }
}

TEST_F(VNASweptProcessorTest, WindowIsMadeAgainOnlyForANewLengthOrSelector) {
  AcquisitionWindow<DSPL::VecReal32> window;
  EXPECT_EQ(window.type, 0);
  EXPECT_EQ(window.coefficients.GetSize(), 0);
  ASSERT_EQ(window.Update(300, 2), noError);
  // A mark in the coefficients stays while nothing asks for new ones.
  window.coefficients[0] = 42.0f;
  ASSERT_EQ(window.Update(300, 2), noError);
  EXPECT_EQ(window.coefficients[0], 42.0f);
  // Selectors it does not know leave it as it is.
  EXPECT_EQ(window.Update(300, 4), 302);
  EXPECT_EQ(window.Update(100, -1), 302);
  EXPECT_EQ(window.type, 2);
  EXPECT_EQ(window.coefficients.GetSize(), 300);
  EXPECT_EQ(window.coefficients[0], 42.0f);
  // A new length, a new selector: made afresh.
  ASSERT_EQ(window.Update(301, 2), noError);
  EXPECT_TRUE(window.coefficients == VNAProcWindow(DSPL::Hamming, 301));
  ASSERT_EQ(window.Update(301, 3), noError);
  EXPECT_TRUE(window.coefficients == VNAProcWindow(DSPL::Hann, 301));
  // Selector 0 frees them.
  ASSERT_EQ(window.Update(301, 0), noError);
  EXPECT_EQ(window.type, 0);
  EXPECT_EQ(window.coefficients.GetSize(), 0);
}

TEST_F(VNASweptProcessorTest, HammingWeightsBothRecordsAndIsMadeAgainAfterRelease) {
  const int n = 8176;
  // A tone off the bin grid: weighting changes the phasors.
  const double tone = 112e6 * 1023.4 / n;
  VNAProcPair pair;
  pair.reference = VNAProcTone(n, tone, {0.3, 0.1}, 0);
  pair.reflection = VNAProcTone(n, tone, {0.05, -0.2}, 9000);
  pair.reflectionStamp = 9000;
  const DSPL::VecReal32 hamming = VNAProcWindow(DSPL::Hamming, n);
  DSPL::VecReal32 weightedRef = pair.reference;
  weightedRef.Mul(hamming);
  DSPL::VecReal32 weightedRefl = pair.reflection;
  weightedRefl.Mul(hamming);
  // The reflection starts 9000 samples after the reference, which is about 1126.541 cycles, so the
  // ratio is turned back by 0.541 of a cycle.
  const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * std::fmod(9000.0 * tone / kVNAProcRate, 1.0));
  const std::complex<double> expected = VNAProcPhasor(weightedRefl, n, tone) / VNAProcPhasor(weightedRef, n, tone) * turn;
  const std::complex<double> unweighted =
      VNAProcPhasor(pair.reflection, n, tone) / VNAProcPhasor(pair.reference, n, tone) * turn;
  // Guards the test itself: if weighting hardly moved the result, the comparison below would pass
  // even with no window applied.
  ASSERT_GT(std::abs(expected - unweighted), 1e-4) << "the case must tell weighting apart";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first" : "after ReleaseBuffers");
    // The acquisition is built anew in each round because the processor multiplies its samples in
    // place; a second pass over the same one would weight them twice.
    auto data = VNAProcData(pair, tone);
    VNAResult result;
    ASSERT_EQ(processor.ProcessResult(VNAProcConfig(2), *data, result), noError);
    EXPECT_TRUE(data->channels[0].samples == weightedRef);
    EXPECT_TRUE(data->channels[1].samples == weightedRefl);
    EXPECT_LT(std::abs(VNAProcAsComplex(result.reflection) - expected), 1e-12);
    EXPECT_EQ(processor.Window().type, 2);
    EXPECT_TRUE(processor.Window().coefficients == hamming);
    // Releasing empties the window and resets its type, so the next round has to make it again
    // although length and selector are unchanged.
    ASSERT_EQ(processor.ReleaseBuffers(), noError);
    EXPECT_EQ(processor.Window().type, 0);
    EXPECT_EQ(processor.Window().coefficients.GetSize(), 0);
  }
}

TEST_F(VNASweptProcessorTest, UnknownSelectorOnAFreshWindowWeightsNothing) {
  const int n = 4000;
  const double tone = 112e6 * 500.3 / n;
  VNAProcPair pair;
  pair.reference = VNAProcTone(n, tone, {0.3, 0.1}, 0);
  pair.reflection = VNAProcTone(n, tone, {0.1, 0.1}, 0);
  const std::complex<double> expected = VNAProcPhasor(pair.reflection, n, tone) / VNAProcPhasor(pair.reference, n, tone);
  // Window.Update refuses such selectors with 302, yet ProcessResult still succeeds and works on
  // the raw samples. The window stays at type 0 after each pass, so the later selectors also meet
  // a fresh one.
  for (const std::int32_t selector : {4, -1, 8}) {
    SCOPED_TRACE(selector);
    auto data = VNAProcData(pair, tone);
    VNAResult result;
    ASSERT_EQ(processor.ProcessResult(VNAProcConfig(selector), *data, result), noError);
    EXPECT_TRUE(data->channels[0].samples == pair.reference);
    EXPECT_LT(std::abs(VNAProcAsComplex(result.reflection) - expected), 1e-12);
    EXPECT_EQ(processor.Window().type, 0);
  }
}

TEST_F(VNASweptProcessorTest, RecordsOfUnequalLengthUseTheShorterAndOnlyItIsWeighted) {
  const double tone = 112e6 * 100.3 / 1000;
  struct Case {
    const char* name;
    int referenceLength;
    int reflectionLength;
  };
  const Case cases[] = {{"reference shorter", 1000, 1200}, {"reflection shorter", 1300, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = 1000;
    VNAProcPair pair;
    pair.reference = VNAProcTone(c.referenceLength, tone, {0.3, 0.1}, 0);
    pair.reflection = VNAProcTone(c.reflectionLength, tone, {0.1, -0.2}, 0);
    const DSPL::VecReal32 hamming = VNAProcWindow(DSPL::Hamming, n);
    DSPL::VecReal32 ref = pair.reference;
    DSPL::VecReal32 refl = pair.reflection;
    // The window has the shorter length and multiplies only a record of exactly that length. With
    // 1000 and 1200 samples, the reference is weighted while the reflection enters with its first
    // 1000 samples as they are.
    if (ref.GetSize() == n) ref.Mul(hamming);
    if (refl.GetSize() == n) refl.Mul(hamming);
    const std::complex<double> expected = VNAProcPhasor(refl, n, tone) / VNAProcPhasor(ref, n, tone);
    auto data = VNAProcData(pair, tone);
    VNAResult result;
    ASSERT_EQ(processor.ProcessResult(VNAProcConfig(2), *data, result), noError);
    EXPECT_LT(std::abs(VNAProcAsComplex(result.reflection) - expected), 1e-12);
    EXPECT_EQ(processor.Window().coefficients.GetSize(), n);
    // The longer record's head is as it came.
    const DSPL::VecReal32& longer = c.referenceLength > n ? data->channels[0].samples : data->channels[1].samples;
    const DSPL::VecReal32& original = c.referenceLength > n ? pair.reference : pair.reflection;
    // Looks at every 97th sample from 0 to 970; a window applied to the head would show as changed
    // values.
    for (int k = 0; k < n; k += 97) EXPECT_EQ(longer[k], original[k]) << k;
  }
}

}  // namespace
}  // namespace VYX_API::test
