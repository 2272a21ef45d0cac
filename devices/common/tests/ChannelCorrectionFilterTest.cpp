// The channel-correction filter: its bypass and filter paths against a
// double-precision convolution oracle, the caller's FIR state across blocks
// and filters, the gain rule, Clone and the empty-taps log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "devices/common/ChannelCorrectionFilter.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/VecCplx32.h"

namespace {

using DSPL::VecCplx32;
using VYX_API::ChannelCorrectionFilter;
using VYX_API::GLOGGER;
using Signal = std::vector<std::complex<double>>;

// The oracle works in double precision and the filter in single, so this is where a test signal is
// narrowed. An empty signal gives an empty vector, which is how the case without taps is built.
VecCplx32 ToVec(const Signal& s) {
  VecCplx32 v(static_cast<int>(s.size()));
  for (std::size_t i = 0; i < s.size(); ++i) {
    v.DataPtr()[i] = DSPL::Cplx32{static_cast<float>(s[i].real()), static_cast<float>(s[i].imag())};
  }
  return v;
}

// Values exactly representable in single precision, so the oracle sees what
// the filter sees.
Signal Random(int n, unsigned seed) {
  std::mt19937 gen(seed);
  // The distribution draws floats, and a float widened to double comes back unchanged in ToVec.
  // The sequence may differ between standard libraries, which does no harm because the expected
  // values are computed from the same signal.
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Signal s(static_cast<std::size_t>(n));
  for (auto& x : s) x = {u(gen), u(gen)};
  return s;
}

// y[n] = sum_k h[k] x[n - k], zero before the signal starts.
Signal Convolve(const Signal& h, const Signal& x) {
  Signal y(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    // The k <= n bound supplies the zeros before the start: both are unsigned, so n - k would
    // otherwise wrap to a huge index. For n = 1 and five taps just h[0] x[1] + h[1] x[0] is
    // summed.
    for (std::size_t k = 0; k < h.size() && k <= n; ++k) y[n] += h[k] * x[n - k];
  }
  return y;
}

Signal Slice(const Signal& s, std::size_t first, std::size_t count) {
  return Signal(s.begin() + static_cast<std::ptrdiff_t>(first),
                s.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Single-precision rounding of a sum of |h| |x| with |x| <= sqrt(2).
double Tolerance(const Signal& h) {
  // Starting at 1 keeps the bound above zero when there are no taps, where applying a gain may
  // still round; it is then about 1.35e-6.
  double sum = 1.0;
  for (const auto& t : h) sum += std::abs(t);
  return 8.0 * std::numeric_limits<float>::epsilon() * std::sqrt(2.0) * sum;
}

void ExpectNear(const Signal& want, const VecCplx32& got, double tol, double scale = 1.0) {
  // A fatal assertion leaves just this helper, before a short result could be indexed out of
  // range.
  ASSERT_EQ(static_cast<std::size_t>(got.GetSize()), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::complex<double> g{got[static_cast<int>(i)].re, got[static_cast<int>(i)].im};
    // The bound grows with a gain above 1 but does not shrink below it: gain 2 doubles it, gain
    // 0.25 leaves it as it is.
    EXPECT_LE(std::abs(g - want[i] * scale), tol * std::max(1.0, std::abs(scale))) << "sample " << i;
  }
}

// The logger is reached through a global accessor, so masks set by one test would reach the next
// unless put back. The fixture saves both masks, opens the log mask fully, clears the options so
// that the bypass option starts off, and resets the log so that LogCount starts from zero.
class ChannelCorrectionFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = {GLOGGER().getCurrentLogMask(), GLOGGER().getCurrentOptionMask()};
    GLOGGER().setCurrentLogMask(~0ull);
    GLOGGER().setCurrentOptionMask(0);
    GLOGGER().resetLog();
  }
  void TearDown() override {
    GLOGGER().setCurrentLogMask(saved.first);
    GLOGGER().setCurrentOptionMask(saved.second);
  }
  static int LogCount(const std::string& line) {
    std::vector<char> buf(VYX_API::LogBlock::kBlockSize);
    GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
    const std::string log(buf.data());
    int n = 0;
    for (auto p = log.find(line); p != std::string::npos; p = log.find(line, p + 1)) ++n;
    return n;
  }
  std::pair<std::uint64_t, std::uint64_t> saved;
};

struct PathCase {
  const char* name;
  bool enabled;
  bool bypassOption;
  int ntaps;  // 0: no taps
  int delay;
  float gain;
  int inSize;
  // Bypass starts at delay and keeps inSize - delay samples: 10 - 3 = 7. The filter path starts at
  // (ntaps - 1) / 2 + delay and keeps at most inSize - 2 * delay: 561 taps with delay 1001 give
  // 280 + 1001 = 1281 and 4096 - 2002 = 2094.
  int wantFirst;  // index of the input (bypass) or of the filtered block (filter path)
  int wantCount;
  bool filtered;
};

// Every case builds its own filter, output and state, so no history passes between them. Two
// windows are cut short: 11 taps with delay 1 would keep 18 samples, but 14 are left after sample
// 6; and 10 - 2 * 6 is negative, which has to give an empty output with status 0.
TEST_F(ChannelCorrectionFilterTest, PathsAgainstTheOracle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PathCase cases[] = {
      {"disabled, delay 3", false, false, 5, 3, 1.0f, 10, 3, 7, false},
      {"enabled, bypass option", true, true, 5, 3, 1.0f, 10, 3, 7, false},
      {"disabled, gain 0.5", false, false, 5, 3, 0.5f, 10, 3, 7, false},
      {"disabled, NaN gain", false, false, 5, 3, nan, 10, 3, 7, false},
      {"enabled, no taps", true, false, 0, 3, 2.0f, 10, 3, 7, false},
      {"5 taps, delay 2", true, false, 5, 2, 1.0f, 100, 4, 96, true},
      {"5 taps, delay 2, gain 0.25", true, false, 5, 2, 0.25f, 100, 4, 96, true},
      {"5 taps, NaN gain", true, false, 5, 2, nan, 100, 4, 96, true},
      {"561 taps, delay 1001", true, false, 561, 1001, 1.0f, 4096, 1281, 2094, true},
      // A delay shorter than the group delay: the window stops at the block's end.
      {"11 taps, delay 1", true, false, 11, 1, 1.0f, 20, 6, 14, true},
      {"block shorter than twice the delay", true, false, 5, 6, 1.0f, 10, 0, 0, true},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    GLOGGER().setCurrentOptionMask(c.bypassOption ? VYX_API::OPT_BYPASS_CHANNEL_CORR : 0);
    const Signal h = Random(c.ntaps, 7), x = Random(c.inSize, 11);
    ChannelCorrectionFilter filter(c.enabled, c.delay, c.gain, ToVec(h));
    std::unique_ptr<DSPL::SFIRFilter> state;
    VecCplx32 out;
    EXPECT_EQ(filter.Apply(out, ToVec(x), state), 0);
    ASSERT_EQ(out.GetSize(), c.wantCount);
    const Signal want = Slice(c.filtered ? Convolve(h, x) : x, static_cast<std::size_t>(c.wantFirst),
                              static_cast<std::size_t>(c.wantCount));
    // The holder is filled whenever the filter path is taken, even if the output is empty, and
    // stays null on bypass.
    EXPECT_EQ(state != nullptr, c.filtered);
    if (std::isnan(c.gain)) {
      for (int i = 0; i < out.GetSize(); ++i) EXPECT_TRUE(std::isnan(out[i].re) && std::isnan(out[i].im));
    } else if (!c.filtered && c.gain == 1.0f) {
      // The bypass copies: bit for bit.
      for (int i = 0; i < out.GetSize(); ++i) {
        EXPECT_EQ(out[i].re, static_cast<float>(want[static_cast<std::size_t>(i)].real()));
        EXPECT_EQ(out[i].im, static_cast<float>(want[static_cast<std::size_t>(i)].imag()));
      }
    } else {
      ExpectNear(want, out, Tolerance(h), c.gain);
    }
  }
}

TEST_F(ChannelCorrectionFilterTest, HeldStateContinuesTheStreamAcrossBlocksAndFilters) {
  const Signal ha = Random(5, 1), hb = Random(9, 2), x = Random(300, 3);
  const Signal x1 = Slice(x, 0, 100), x2 = Slice(x, 100, 100), x3 = Slice(x, 200, 100);
  ChannelCorrectionFilter a(true, 4, 1.0f, ToVec(ha)), b(true, 4, 1.0f, ToVec(hb));

  std::unique_ptr<DSPL::SFIRFilter> state;
  VecCplx32 out;
  a.Apply(out, ToVec(x1), state);
  const DSPL::SFIRFilter* held = state.get();
  // The same filter again: the second block continues the first.
  a.Apply(out, ToVec(x2), state);
  EXPECT_EQ(state.get(), held);
  // The oracle runs over both blocks, hence the offset of 100. The 2 is the group delay of five
  // taps, the 4 is the filter's delay, and 100 - 2 * 4 leaves 92 samples.
  ExpectNear(Slice(Convolve(ha, Slice(x, 0, 200)), 100 + 2 + 4, 92), out, Tolerance(ha));
  // Another filter on the same state: its taps, over the history kept.
  b.Apply(out, ToVec(x3), state);
  EXPECT_EQ(state.get(), held);
  EXPECT_EQ(state->GetTapCount(), 9);
  // Nine taps have a group delay of 4 instead of 2, so the window starts at 208 of the whole
  // stream.
  ExpectNear(Slice(Convolve(hb, x), 200 + 4 + 4, 92), out, Tolerance(hb));

  // A fresh holder starts a new stream.
  std::unique_ptr<DSPL::SFIRFilter> fresh;
  a.Apply(out, ToVec(x2), fresh);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh.get(), state.get());
  ExpectNear(Slice(Convolve(ha, x2), 2 + 4, 92), out, Tolerance(ha));
}

TEST_F(ChannelCorrectionFilterTest, AccessorsAndClone) {
  const VecCplx32 taps = ToVec(Random(7, 5));
  ChannelCorrectionFilter withTaps(true, 12, 0.5f, taps);
  EXPECT_TRUE(withTaps.IsEnabled());
  EXPECT_EQ(withTaps.GetDelay(), 12);
  EXPECT_EQ(withTaps.GetTotalDelay(), 24);

  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> copy(withTaps.Clone());
  auto* c = dynamic_cast<ChannelCorrectionFilter*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(c->GetDelay(), 12);
  EXPECT_EQ(c->GetGain(), 0.5f);
  ASSERT_EQ(c->GetTaps().GetSize(), 7);
  // The clone needs its own tap storage, since either filter may be destroyed first; the values
  // must still match exactly.
  EXPECT_NE(c->GetTaps().DataPtr(), withTaps.GetTaps().DataPtr());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(c->GetTaps()[i].re, taps[i].re);
    EXPECT_EQ(c->GetTaps()[i].im, taps[i].im);
  }

  ChannelCorrectionFilter noTaps(false, 3, 2.0f);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> empty(noTaps.Clone());
  EXPECT_FALSE(empty->IsEnabled());
  EXPECT_EQ(empty->GetTotalDelay(), 6);
  EXPECT_EQ(dynamic_cast<ChannelCorrectionFilter&>(*empty).GetTaps().GetSize(), 0);
}

// The two log lines have different triggers: constructing an enabled filter with no taps logs the
// first, and applying it logs the second, once for two calls. A disabled filter without taps is a
// normal setup and logs nothing.
TEST_F(ChannelCorrectionFilterTest, EmptyTapsAreLoggedOnceAndBypassed) {
  ChannelCorrectionFilter disabled(false, 2, 1.0f);
  EXPECT_EQ(LogCount(ChannelCorrectionFilter::kEmptyTapsLine), 0);
  ChannelCorrectionFilter enabled(true, 2, 1.0f, VecCplx32());
  EXPECT_EQ(LogCount(ChannelCorrectionFilter::kEmptyTapsLine), 1);

  const Signal x = Random(10, 9);
  std::unique_ptr<DSPL::SFIRFilter> state;
  VecCplx32 out;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(enabled.Apply(out, ToVec(x), state), 0);
    EXPECT_EQ(state, nullptr);
    ExpectNear(Slice(x, 2, 8), out, 0.0);  // a copy: exact
  }
  EXPECT_EQ(LogCount(ChannelCorrectionFilter::kApplyWithoutTapsLine), 1);
  EXPECT_EQ(LogCount(ChannelCorrectionFilter::kEmptyTapsLine), 1);
}

}  // namespace
