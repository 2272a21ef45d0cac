// The Orlin channel correction as its callers see it: the slots of the
// interface, the pass-through without a table, the filter delay, the level
// factors of every path with the same tone level through GetChannel's
// filter, ApplyToIQ and the Lumo trace, the change tracking, failures, the
// playback table and the equalisation table recordings store.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "devices/common/ChannelCorrectionFilter.h"
#include "devices/orlin/IFNormCorrection.h"
#include "devices/orlin/tests/ChannelCorrectionProbe.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/math/Spline.h"

namespace {

using namespace orlin_cc_test;
using VYX_API::ChannelCorrectionBase;
using VYX_API::ChannelCorrectionFilter;
using VYXOrlin_API::ChannelCorrection;
using VYXOrlin_API::IFNormCorrection;

// Nonzero so that a missing or doubled gain shows: 2 dB of external gain is corrected by
// 10^(-2/20), about 0.794, while the levels it is added to in a stored table move by a full 2 dB.
constexpr double kExternalGainDb = 2.0;
// Trace grids: 801 bins centred on the channel, one design-grid step apart.
constexpr int kTraceBins = 801;

// Gives null when the holder is empty or holds another filter type, so tests check the result
// before using it. The holder keeps ownership: the pointer is valid until the holder is given
// another filter, which a later successful GetChannel does.
ChannelCorrectionFilter* AsCorrectionFilter(std::unique_ptr<VYX_API::ChannelCorrectionFilterBase>& holder) {
  return dynamic_cast<ChannelCorrectionFilter*>(holder.get());
}

// GoogleTest constructs a new fixture for each test, so cc starts from its default state, and the
// log reset in SetUp means Logged finds lines of the running test alone.
class OrlinCC : public LogFixture {
 protected:
  Probe cc;
};

// ---- the interface's slots ----------------------------------------------------------------

TEST_F(OrlinCC, SlotsAsTheirListSays) {
  // The calls go through the base reference, as from a caller that knows the interface and not the
  // Orlin type; the results are then read from the probe's opened members.
  ChannelCorrectionBase& base = cc;
  base.SetFlatnessCorrectionEnable(true);
  base.SetLevelCorrectionEnable(true);
  base.SetHDRMode(true);
  base.SetHDREnable(true);
  base.SetHDRNormCorrection(nullptr);
  base.SetIFFreqRange(1.0, 2.0);
  base.SetRFFreqRange(1.0, 2.0);
  base.ReservedNoOp2();
  base.SetPathIndex(1);
  // The flatness, level and HDR getters are expected to answer false although their setters were
  // just given true. For the flatness this says nothing about the switch itself, which does change
  // the response in the flatness tests below, so these getters cannot be used to read the state
  // back.
  EXPECT_TRUE(base.GetPhaseCorrectionEnable());
  EXPECT_FALSE(base.GetFlatnessCorrectionEnable());
  EXPECT_FALSE(base.GetLevelCorrectionEnable());
  EXPECT_FALSE(base.GetHDRMode());
  EXPECT_FALSE(base.GetHDREnable());
  EXPECT_EQ(base.GetIFCenterFreq(), 0.0);
  EXPECT_FALSE(base.GetCorrectionEnable());
  base.SetCorrectionEnable(true);
  EXPECT_TRUE(base.GetCorrectionEnable());

  // The tuning goes into the slots the calibration engine uses for it.
  base.SetIFOffsetFreq(-125e3);
  // In spite of its name this slot stores the LO1 side of the tuning: 1 arrives in loHighSide here
  // and 0 replaces it below. Dropping the call as a no-op would leave the mirroring of the IF
  // table undecided.
  base.ReservedNoOp(1);
  base.SetCenterFreq(3.1e9);
  base.SetPreampSetting(2);
  base.SetSampleRateAndBandwidth(56e6, 20e6);
  // The phase switch is kept as m_ifNormEnable: on this device it decides whether the attached IF
  // drift is added to the response.
  base.SetPhaseCorrectionEnable(true);
  EXPECT_EQ(cc.m_msmtParams.ifOffsetFreq, -125e3);
  EXPECT_EQ(cc.m_msmtParams.loHighSide, 1);
  EXPECT_EQ(cc.m_msmtParams.crCtrFreqHz, 3.1e9);
  EXPECT_EQ(cc.m_settingIndex, 2);
  EXPECT_EQ(cc.m_msmtParams.sampleRate, 56e6);
  EXPECT_EQ(cc.m_msmtParams.bandwidth, 20e6);
  EXPECT_EQ(cc.m_ifNormEnable, 1);
  base.ReservedNoOp(0);
  EXPECT_EQ(cc.m_msmtParams.loHighSide, 0);

  // The correction keeps the address and no copy, so the drift must live as long as it is
  // attached. Passing null detaches it.
  IFNormCorrection drift;
  base.SetIFNormCorrection(&drift);
  EXPECT_EQ(cc.m_ifNorm, &drift);
  base.SetIFNormCorrection(nullptr);
  EXPECT_EQ(cc.m_ifNorm, nullptr);

  // The factor undoes the gain, hence the reversed sign: 6 dB gives 10^(-6/20), about 0.501.
  base.SetExternalGainDb(6.0);
  EXPECT_EQ(cc.m_extGain.gainDb, 6.0);
  EXPECT_NEAR(cc.m_extGain.correctionFactor, V(-6.0), 1e-15);

  // With 11 bins the centre is bin 5, at 1e6 + 5 * 2e4 = 1.1e6. For an even count the integer
  // division rounds down: (10 - 1) / 2 is 4, not 4.5.
  base.SetMeasurementParams(1e6, 2e4, 11, 1, 3);
  EXPECT_EQ(cc.m_traceStart, 1e6);
  EXPECT_EQ(cc.m_traceStep, 2e4);
  EXPECT_EQ(cc.m_traceCount, 11);
  EXPECT_EQ(cc.m_traceCenterBinFreq, 1e6 + 5 * 2e4);
  base.SetMeasurementParams(0.0, 1.0, 10, 0, 0);
  EXPECT_EQ(cc.m_traceCenterBinFreq, 4.0);  // (count - 1) / 2 bins in
}

// The correction is switched on here, so it is the absence of a table alone that leaves the filter
// disabled, the gain at one and the trace at ones. All requests still return 0: having no table is
// a normal state and no failure.
TEST_F(OrlinCC, WithoutATableEverythingPassesThrough) {
  cc.SetCorrectionEnable(true);
  cc.SetSampleRateAndBandwidth(56e6, 40e6);
  cc.SetMeasurementParams(-1e6, 1e4, 7, 0, 0);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  ChannelCorrectionFilter* filter = AsCorrectionFilter(holder);
  ASSERT_NE(filter, nullptr);
  EXPECT_FALSE(filter->IsEnabled());
  EXPECT_EQ(filter->GetDelay(), 0);
  EXPECT_EQ(filter->GetGain(), 1.0f);

  const DSPL::VecCplx32 in = Tone(64, 3.0, 64);
  DSPL::VecCplx32 out;
  ASSERT_EQ(cc.ApplyToIQ(out, in), 0);
  // Exact comparison: the output must have the input's length and the same sample values, with no
  // delay and no rounding.
  EXPECT_TRUE(out == in);

  VecReal64 trace;
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_TRUE(trace == Ramp(7, 1.0, 0.0));
  // A negative bin count is accepted and gives an empty trace with status 0.
  cc.SetMeasurementParams(0.0, 1.0, -1, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_EQ(trace.GetSize(), 0);
}

// The filter counts as needed strictly above 40 kHz on the IF path and strictly above 10 kHz on
// the LF path. The reported length is twice the delay, so both are zero together.
TEST_F(OrlinCC, FilterDelayFollowsTheBandwidthThresholdOfThePath) {
  struct Case {
    std::uint8_t path;
    double bandwidth;
    int delay;
  };
  // Each threshold is tested at the limit and half a hertz above it. The IF case at 10000.5 Hz
  // shows that the LF threshold is not applied to the IF path.
  const Case cases[] = {
      {ChannelCorrection::kPathIF, 40000.0, 0},    {ChannelCorrection::kPathIF, 40000.5, 1001},
      {ChannelCorrection::kPathIF, 10000.5, 0},    {ChannelCorrection::kPathLF, 10000.0, 0},
      {ChannelCorrection::kPathLF, 10000.5, 1001}, {ChannelCorrection::kPathLF, 40e6, 1001},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.path) << " " << k.bandwidth);
    Probe p;
    // A table of four points is enough, since no request is made and nothing is built. The
    // correction is left off, so the reported delay follows from the path and the bandwidth and
    // not from the switch.
    p.SetChannelResponse(k.path, Ramp(4, 1e6, 1e6), Ramp(4, 0.0, 0.0), 0.0, 0.0, true);
    p.SetSampleRateAndBandwidth(56e6, k.bandwidth);
    EXPECT_EQ(p.GetFilterDelay(), k.delay);
    EXPECT_EQ(p.GetFilterLength(), 2 * k.delay);
  }
}

// ---- level factors and the same level on every path ----------------------------------------

enum class LevelSource { None, IFTable, IFPlayback, LFTable, LFPlayback };
// One bit for each level factor: external gain, external correction at the centre, IF level at the
// offset, playback level. The test multiplies the factors whose bits are set, so a row's mask
// states its whole expected gain.
enum LevelFactorBit : unsigned { kLevelEG = 1, kLevelER = 2, kLevelIFL = 4, kLevelPB = 8 };

// A row may name a factor that is one for its source: kLevelPB on calibration-table rows, kLevelEG
// and kLevelER on playback rows, where the recorded levels already hold the gain and the external
// correction. Such bits do not change the expected product.
struct LevelRow {
  const char* name;
  LevelSource source;
  bool correctionOn;
  bool wide;         // bandwidth above the path's threshold (the filter is used when on)
  unsigned factors;  // GetChannel's gain and ApplyToIQ's factor
};

// The rows of the level-factor table, for the calibration table and for a
// recording played back.  They differ on purpose from the table's first
// form, which multiplied the IF level into the IF filter's gain again and
// left the playback level out of GetChannel's gain: the IF level counts
// once (the IF filter's taps hold it) and the playback level belongs to
// GetChannel's gain as it belongs to ApplyToIQ, so that IQ blocks,
// corrected blocks and Lumo spectra read one level.
const LevelRow kLevelRows[] = {
    {"NoTable", LevelSource::None, true, true, 0},
    {"IFFilterUsed", LevelSource::IFTable, true, true, kLevelEG | kLevelER | kLevelPB},
    {"IFFilterNotUsed", LevelSource::IFTable, true, false, kLevelEG | kLevelER | kLevelIFL | kLevelPB},
    {"IFCorrectionOff", LevelSource::IFTable, false, true, kLevelIFL | kLevelPB},
    {"LFFilterUsed", LevelSource::LFTable, true, true, kLevelEG | kLevelER | kLevelPB},
    {"LFFilterNotUsed", LevelSource::LFTable, true, false, kLevelEG | kLevelER | kLevelPB},
    {"LFCorrectionOff", LevelSource::LFTable, false, true, kLevelPB},
    {"IFPlaybackFilterUsed", LevelSource::IFPlayback, true, true, kLevelEG | kLevelER | kLevelPB},
    {"IFPlaybackFilterNotUsed", LevelSource::IFPlayback, true, false, kLevelEG | kLevelER | kLevelIFL | kLevelPB},
    {"IFPlaybackCorrectionOff", LevelSource::IFPlayback, false, true, kLevelIFL | kLevelPB},
    {"LFPlaybackFilterUsed", LevelSource::LFPlayback, true, true, kLevelEG | kLevelER | kLevelPB},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages in place of the struct's bytes.
void PrintTo(const LevelRow& row, std::ostream* os) { *os << row.name; }

class OrlinCCLevels : public LogFixture, public testing::WithParamInterface<LevelRow> {};

// The recording the playback rows play: the calibration object's table at
// another tuning (IF offset 0) with the external gain and corrections.
void RecordPlaybackTable(Probe& rec, LevelSource source, DSPL::VecReal32& f, DSPL::VecReal32& m, DSPL::VecReal32& ph) {
  // The results come back through references because the ASSERT macros need a function that
  // returns void. The offset and centre set after LoadIF replace its 250 kHz and 2.4 GHz, so the
  // recording differs in tuning from the object that plays it.
  if (source == LevelSource::IFPlayback) {
    LoadIF(rec);
    rec.SetIFOffsetFreq(0.0);
    rec.SetCenterFreq(2.3e9);
  } else {
    LoadLF(rec);
  }
  rec.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
  rec.SetExternalGainDb(kExternalGainDb);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  // GetChannel has to come before GetEqualizationData: it evaluates the external terms for this
  // tuning, which the stored levels then include.
  ASSERT_EQ(rec.GetChannel(holder), 0);
  ASSERT_EQ(rec.GetEqualizationData(f, m, ph), 0);
}

TEST_P(OrlinCCLevels, EveryPathReadsTheSameLevel) {
  const LevelRow& row = GetParam();
  const bool lf = row.source == LevelSource::LFTable || row.source == LevelSource::LFPlayback;
  const bool playback = row.source == LevelSource::IFPlayback || row.source == LevelSource::LFPlayback;
  const double fs = lf ? kLFSampleRateHz : kIFSampleRateHz;
  // The narrow bandwidths sit exactly on the thresholds, the largest values for which the filter
  // is still left out.
  const double bandwidth = row.wide ? (lf ? kLFBandwidthHz : kIFBandwidthHz) : (lf ? 10000.0 : 40000.0);
  const double centre = lf ? kLFCentreHz : kTunedCentreHz;
  // 50.05 MHz / 1001 is 50 kHz and 14.014 MHz / 1001 is 14 kHz, the steps of the IF and LF tables.
  // A tone on this grid meets table points, so interpolation error stays out of the level
  // comparison.
  const int N = 1001;  // the design grid: multiples of fs / N, knots of the response grid
  Probe cc;
  double expectEG = 1.0, expectER = 1.0, expectIFL = 1.0, expectPB = 1.0;
  // On the IF table the correction at 2.40025 GHz is 1.5 + 2e-8 * 1.40025e9 = 29.505 dB. The IF
  // level compares the table at 100 kHz and at 350 kHz, about 0.0150 - 0.0525 = -0.0375 dB, a
  // factor near 0.9957. Keeping this value apart from one shows whether it is counted once, twice
  // or not at all.
  if (row.source == LevelSource::IFTable || row.source == LevelSource::LFTable) {
    if (lf) {
      LoadLF(cc, bandwidth);
    } else {
      LoadIF(cc, bandwidth);
    }
    cc.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
    cc.SetExternalGainDb(kExternalGainDb);
    expectEG = V(-kExternalGainDb);
    // The external correction at the requested centre frequency.
    expectER = V(SlopedExternalDb(lf ? kLFCentreHz : kTunedCentreHz + kIFOffsetHz));
    // The table's level at the tuned centre over the one at the requested centre.
    if (!lf) expectIFL = V(IFCal(kIFTableOffsetHz) - IFCal(kIFTableOffsetHz + kIFOffsetHz));
  } else if (playback) {
    // A second object makes the recording, so that only the three float tables pass to the playing
    // object and none of the recorder's tuning or external settings do.
    Probe rec;
    DSPL::VecReal32 f, m, ph;
    RecordPlaybackTable(rec, row.source, f, m, ph);
    // No external gain or correction table is set on the playing object: both are contained in the
    // recorded levels and would otherwise count twice.
    cc.SetPlaybackChannelResponse(lf ? ChannelCorrection::kPathLF : ChannelCorrection::kPathIF, f, m, ph);
    cc.SetIFOffsetFreq(lf ? 0.0 : kIFOffsetHz);
    cc.ReservedNoOp(1);
    cc.SetCenterFreq(centre);
    cc.SetSampleRateAndBandwidth(fs, bandwidth);
    if (!lf) {
      // The recorded level at its middle (external gain and correction)
      // becomes the playback level; the recorded shape moves by the IF offset.
      expectPB = V(SlopedExternalDb(2.3e9) - kExternalGainDb);
      // The recording stores negated levels, so the minus signs bring back the response. Index 600
      // is the middle of 1201 points, and index 605 lies 5 * 50 kHz = 250 kHz above it.
      const double recorded0 = -m[600], recordedX = -m[605];  // 0 Hz and the IF offset, 50 kHz apart
      expectIFL = V(recorded0 - recordedX);
    }
  } else {
    cc.SetSampleRateAndBandwidth(fs, bandwidth);
  }
  cc.SetCorrectionEnable(row.correctionOn);
  const double step = fs / N;
  const double traceCentre = lf ? centre : 0.0;
  // The trace grid is relative to the channel centre on the IF path and in absolute frequency on
  // the LF path. Its first bin is 400 steps below the centre: -20 MHz for IF, and 2.8 MHz - 5.6
  // MHz = -2.8 MHz for LF, so the LF grid also covers negative frequencies.
  cc.SetMeasurementParams(traceCentre - (kTraceBins - 1) / 2 * step, step, kTraceBins, 0, 0);

  // The expectation is a plain product of amplitude factors, in which a factor left out counts as
  // one.
  double want = 1.0;
  if (row.factors & kLevelEG) want *= expectEG;
  if (row.factors & kLevelER) want *= expectER;
  if (row.factors & kLevelIFL) want *= expectIFL;
  if (row.factors & kLevelPB) want *= expectPB;

  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  ChannelCorrectionFilter* filter = AsCorrectionFilter(holder);
  ASSERT_NE(filter, nullptr);
  const bool used = row.source != LevelSource::None && row.correctionOn && row.wide;
  EXPECT_EQ(filter->IsEnabled(), used);
  // A filter in use reports the middle of its 1001 taps, (1001 - 1) / 2 = 500. One that is not in
  // use repeats the object's GetFilterDelay, which is 1001 for a wide band with the correction off
  // and 0 for a narrow band.
  EXPECT_EQ(filter->GetDelay(), used ? 500 : row.source == LevelSource::None ? 0 : cc.GetFilterDelay());
  // The tolerance is relative because the filter's gain is a float and the expected factors reach
  // about 30, where a fixed tolerance of 2e-6 would be near the float's own resolution.
  EXPECT_NEAR(filter->GetGain(), want, 2e-6 * want);
  if (!row.wide) {
    EXPECT_EQ(cc.GetFilterDelay(), 0);
    EXPECT_EQ(cc.GetFilterLength(), 0);
  }

  // A tone on the design grid inside the band: 147 steps (LF: 30) above the
  // channel centre, or at the centre where the band is a few kilohertz.
  const int cycles = row.wide ? (lf ? 30 : 147) : 0;
  // The tone lies at 147 * 50 kHz = 7.35 MHz on the IF path and 30 * 14 kHz = 420 kHz on the LF
  // path, inside both bands. The block of 6000 samples is several times longer than the 1001 taps.
  const DSPL::VecCplx32 in = Tone(6000, cycles, N);
  std::unique_ptr<DSPL::SFIRFilter> state;
  DSPL::VecCplx32 viaFilter, viaApply;
  ASSERT_EQ(filter->Apply(viaFilter, in, state), 0);
  ASSERT_EQ(cc.ApplyToIQ(viaApply, in), 0);
  // ToneAmplitude divides by the block length, so an empty output has to be stopped here before it
  // turns the levels into NaN.
  ASSERT_GT(viaFilter.GetSize(), 3000);
  ASSERT_GT(viaApply.GetSize(), 3000);
  // The input tone has amplitude one, so the projected amplitude is the gain of the path. Its
  // absolute value drops the phase, so a delay between the two outputs does not matter.
  const double levelFilter = Db20(ToneAmplitude(viaFilter, cycles, N));
  const double levelApply = Db20(ToneAmplitude(viaApply, cycles, N));
  EXPECT_NEAR(levelApply, levelFilter, 0.01);

  VecReal64 trace;
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  ASSERT_EQ(trace.GetSize(), kTraceBins);
  // Bin 400 is the channel centre and the bins are as far apart as the tone grid, so the tone
  // falls exactly on a bin: 547 for the wide IF band, 430 for the wide LF band.
  const int bin = (kTraceBins - 1) / 2 + cycles;
  if (row.correctionOn) {
    // The trace holds power factors, so it is converted with 10 log10, while the tone levels are
    // amplitudes and use 20 log10.
    EXPECT_NEAR(10.0 * std::log10(trace[bin]), levelFilter, 0.01);
  } else {
    // The Lumo display is not corrected with the correction off: ones,
    // while the IQ paths keep the factor of their row.
    EXPECT_TRUE(trace == Ramp(kTraceBins, 1.0, 0.0));
    EXPECT_NEAR(levelFilter, Db20(want), 0.01);
  }
  // Without the filter the output is the input times one factor, with no ripple from a tap design,
  // so the level must agree a hundred times more closely than above.
  if (!used) {
    EXPECT_NEAR(levelFilter, Db20(want), 1e-4);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so a new row needs a name in the same style.
INSTANTIATE_TEST_SUITE_P(LevelFactorTable, OrlinCCLevels, testing::ValuesIn(kLevelRows),
                         [](const testing::TestParamInfo<LevelRow>& info) { return std::string(info.param.name); });

// ---- change tracking ------------------------------------------------------------------------

struct TrackedWork {
  // Expected number of builds of each stage after one change. A rebuild of the flatness or the
  // external terms brings one of the response with it, and a rebuilt response brings a new filter
  // and a new trace; the table below follows this in every row.
  int flatness, external, response, filter, trace;
};

// A plain function pointer is enough because the lambdas capture nothing: both objects they may
// alter are handed to them, the drift for the row that measures it anew.
struct TrackedChange {
  const char* name;
  void (*change)(Probe&, IFNormCorrection&);
  TrackedWork want;
};

// Every row starts from the state of BuildTrackedIFCorrection, and its numbers depend on the
// values set there: 2.4 GHz counts as no change because the builder set it. A bandwidth or sample
// rate touches only the filter design, and an external gain only the trace, since GetChannel
// applies the gain without designing new taps. When a setter gains a new dependency, its row has
// to change with it.
const TrackedChange kTrackedChanges[] = {
    {"centre frequency", [](Probe& c, IFNormCorrection&) { c.SetCenterFreq(2.41e9); }, {1, 1, 1, 1, 1}},
    {"same centre frequency", [](Probe& c, IFNormCorrection&) { c.SetCenterFreq(2.4e9); }, {0, 0, 0, 0, 0}},
    {"IF offset", [](Probe& c, IFNormCorrection&) { c.SetIFOffsetFreq(-100e3); }, {0, 0, 1, 1, 1}},
    {"LO1 side", [](Probe& c, IFNormCorrection&) { c.ReservedNoOp(0); }, {0, 0, 1, 1, 1}},
    {"flatness row", [](Probe& c, IFNormCorrection&) { c.SetPreampSetting(1); }, {1, 0, 1, 1, 1}},
    {"band columns", [](Probe& c, IFNormCorrection&) { c.SetFlatnessColumns(2, 18); }, {1, 0, 1, 1, 1}},
    {"flatness switched off", [](Probe& c, IFNormCorrection&) { c.SetFlatnessCorrectionEnable(false); },
     {0, 0, 1, 1, 1}},
    {"bandwidth", [](Probe& c, IFNormCorrection&) { c.SetSampleRateAndBandwidth(kIFSampleRateHz, 30e6); },
     {0, 0, 0, 1, 0}},
    {"sample rate", [](Probe& c, IFNormCorrection&) { c.SetSampleRateAndBandwidth(56e6, kIFBandwidthHz); },
     {0, 0, 0, 1, 0}},
    {"trace grid", [](Probe& c, IFNormCorrection&) { c.SetMeasurementParams(-1e6, 5e3, 401, 0, 0); },
     {0, 0, 0, 0, 1}},
    {"external corrections", [](Probe& c, IFNormCorrection&) { c.Invalidate(); }, {0, 1, 1, 1, 1}},
    {"another external table",
     [](Probe& c, IFNormCorrection&) {
       c.SetCorrectionTable(std::make_shared<FunctionCorrection>([](double) { return 0.5; }));
     },
     {0, 1, 1, 1, 1}},
    {"external gain", [](Probe& c, IFNormCorrection&) { c.SetExternalGainDb(-1.0); }, {0, 0, 0, 0, 1}},
    {"correction switched off", [](Probe& c, IFNormCorrection&) { c.SetCorrectionEnable(false); }, {0, 0, 0, 0, 0}},
    {"new drift",
     [](Probe& c, IFNormCorrection& d) {
       // The drift changes in place while its address stays the same, so the correction is told
       // through InvalidateExternal. The expected external count of 0 shows that this call marks
       // the response and not the external terms; Invalidate is the one that does that.
       d.Normalize(IFTableFreqs(), Ramp(1201, 0.0, 0.001), kIFCentreHz, 0.0, true);
       c.InvalidateExternal();
     },
     {0, 0, 1, 1, 1}},
    {"drift switched off", [](Probe& c, IFNormCorrection&) { c.SetPhaseCorrectionEnable(false); }, {0, 0, 1, 1, 1}},
    {"drift detached", [](Probe& c, IFNormCorrection&) { c.SetIFNormCorrection(nullptr); }, {0, 0, 1, 1, 1}},
};

void PrintTo(const TrackedChange& change, std::ostream* os) { *os << change.name; }

class OrlinCCTracking : public LogFixture, public testing::WithParamInterface<TrackedChange> {};

// An IF object with flatness on, a drift attached and every result built.
void BuildTrackedIFCorrection(Probe& c, IFNormCorrection& drift) {
  // The columns run from 2.30 to 2.50 GHz with the tuned centre on column 10. Two rows with
  // opposite slopes let the row change select different values: row 0 rises to 0.2 dB and row 1
  // falls to -0.4 dB.
  const VecReal64 columns = Ramp(21, 2.30e9, 10e6);
  DSPL::MatReal64 table(2, 21);
  for (int j = 0; j < 21; ++j) {
    table[0][j] = 0.01 * j;
    table[1][j] = -0.02 * j;
  }
  c.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                       kIFTableOffsetHz, true, columns, table);
  c.SetIFOffsetFreq(kIFOffsetHz);
  c.ReservedNoOp(1);
  c.SetCenterFreq(2.4e9);
  c.SetPreampSetting(0);
  c.SetFlatnessColumns(0, 20);
  c.SetFlatnessCorrectionEnable(true);
  c.SetSampleRateAndBandwidth(kIFSampleRateHz, kIFBandwidthHz);
  c.SetCorrectionEnable(true);
  c.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
  // The reference comes first because Normalize measures the drift against it; with a reference of
  // zeros the drift equals the given values, here 0 to 0.6 dB. Both use the grid of the channel
  // table, as a drift on another grid is not added to the response.
  ASSERT_EQ(drift.SetReference(IFTableFreqs(), Ramp(1201, 0.0, 0.0), kIFCentreHz, 0.0, true), 0);
  ASSERT_EQ(drift.Normalize(IFTableFreqs(), Ramp(1201, 0.0, 0.0005), kIFCentreHz, 0.0, true), 0);
  // Only the address is stored, so the caller's drift must outlive the requests made on c.
  c.SetIFNormCorrection(&drift);
  c.SetPhaseCorrectionEnable(true);
  c.SetMeasurementParams(-2e7, 5e4, kTraceBins, 0, 0);
  // Builds every stage once, so that nothing is pending when the test takes its counts. Otherwise
  // the first builds would be counted as effects of the change.
  ASSERT_EQ(c.RequestFilterAndTrace(), 0);
}

TEST_P(OrlinCCTracking, AChangeRebuildsWhatItAffectsOnce) {
  const TrackedChange& k = GetParam();
  Probe c;
  IFNormCorrection drift;
  BuildTrackedIFCorrection(c, drift);
  // A copy, because the counts in the object go on rising; the later reference to them reads the
  // current values.
  const Probe::WorkCounts before = c.m_workCounts;
  k.change(c, drift);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  VecReal64 trace;
  // The requests share their results: if GetChannel, the trace and ApplyToIQ each did their own
  // rebuild, a count would exceed the one that the table allows.
  for (int request = 0; request < 2; ++request) {  // the second finds nothing to do
    ASSERT_EQ(c.GetChannel(holder), 0);
    ASSERT_EQ(c.GetLumoTraceCorrection(trace), 0);
    DSPL::VecCplx32 out;
    ASSERT_EQ(c.ApplyToIQ(out, Tone(4000, 1.0, 100)), 0);
  }
  const Probe::WorkCounts& after = c.m_workCounts;
  EXPECT_EQ(after.flatnessBuilds - before.flatnessBuilds, k.want.flatness);
  EXPECT_EQ(after.externalBuilds - before.externalBuilds, k.want.external);
  EXPECT_EQ(after.responseBuilds - before.responseBuilds, k.want.response);
  EXPECT_EQ(after.filterDesigns - before.filterDesigns, k.want.filter);
  EXPECT_EQ(after.traceBuilds - before.traceBuilds, k.want.trace);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OrlinCCTracking, testing::ValuesIn(kTrackedChanges),
                         [](const testing::TestParamInfo<TrackedChange>& info) {
                           // Turns the readable row names into valid test names, so "centre
                           // frequency" becomes "centre_frequency". Two names that differ only in
                           // such characters would collide.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(OrlinCC, TheDriftNoticeRebuildsOnlyWhenADriftIsAdded) {
  LoadIF(cc);
  cc.SetPhaseCorrectionEnable(true);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  const int builds = cc.m_workCounts.responseBuilds;
  // Returns the number of response rebuilds that one notice and one update cause. It uses EXPECT
  // and not ASSERT because a lambda that returns a value cannot contain a fatal assertion.
  const auto noticeRebuilds = [&] {
    cc.InvalidateExternal();
    const int before = cc.m_workCounts.responseBuilds;
    EXPECT_EQ(cc.UpdateFilter(), 0);
    return cc.m_workCounts.responseBuilds - before;
  };
  EXPECT_EQ(noticeRebuilds(), 0);  // nothing attached
  IFNormCorrection drift;
  ASSERT_EQ(drift.SetReference(IFTableFreqs(), Ramp(1201, 0.0, 0.0), kIFCentreHz, 0.0, true), 0);
  cc.SetIFNormCorrection(&drift);
  EXPECT_EQ(noticeRebuilds(), 0);  // attached, no drift measured yet
  ASSERT_EQ(drift.Normalize(IFTableFreqs(), Ramp(1201, 0.0, 0.001), kIFCentreHz, 0.0, true), 0);
  // Both notices rebuild, although the drift is the same the second time: the notice itself marks
  // the response, and the drift values are not compared.
  EXPECT_EQ(noticeRebuilds(), 1);
  EXPECT_EQ(noticeRebuilds(), 1);
  EXPECT_EQ(cc.m_workCounts.responseBuilds, builds + 2);
}

TEST_F(OrlinCC, LFPathRebuildsOnTheCentreFrequencyAndTheExternalCorrections) {
  LoadLF(cc);
  // The grid is in absolute frequency on this path: 2.8 MHz - 400 * 14 kHz = -2.8 MHz, with the
  // channel centre on bin 400.
  cc.SetMeasurementParams(kLFCentreHz - 400 * 14e3, 14e3, kTraceBins, 0, 0);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  VecReal64 trace;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  const Probe::WorkCounts first = cc.m_workCounts;
  EXPECT_EQ(first.responseBuilds, 1);
  EXPECT_EQ(first.filterDesigns, 1);
  EXPECT_EQ(first.traceBuilds, 1);
  cc.SetIFOffsetFreq(123.0);  // the LF response does not depend on it
  ASSERT_EQ(cc.GetChannel(holder), 0);
  EXPECT_EQ(cc.m_workCounts.responseBuilds, 1);
  // Two changes follow, but the trace is requested only after the second. The response and the
  // filter are therefore built twice more, giving 3 each, and the trace once more, giving 2: a
  // result is rebuilt when it is asked for and not when an input changes.
  cc.SetCenterFreq(3.0e6);
  ASSERT_EQ(cc.GetChannel(holder), 0);
  cc.Invalidate();
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  ASSERT_EQ(cc.GetChannel(holder), 0);
  EXPECT_EQ(cc.m_workCounts.responseBuilds, 3);
  EXPECT_EQ(cc.m_workCounts.filterDesigns, 3);
  EXPECT_EQ(cc.m_workCounts.traceBuilds, 2);
  EXPECT_TRUE(Logged("CC: m_msmtParams.crCtrFreqHz()  prev: 2.80 MHz, new: 3.00 MHz  "));
}

TEST_F(OrlinCC, AFailedInterpolationKeepsTheFilterAndTraceOfTheLastSuccess) {
  // Flatness columns that stop ascending from column 11 on.
  VecReal64 columns = Ramp(21, 2.30e9, 10e6);
  // Columns 11 and 12 both become 2.41 GHz. Columns 0 to 10 end at 2.40 GHz and leave the pair
  // out, so the same table serves for a build that succeeds and for one that fails.
  columns[12] = columns[11];
  DSPL::MatReal64 table(1, 21);
  for (int j = 0; j < 21; ++j) table[0][j] = 0.01 * j;
  LoadIF(cc);
  // Replaces the table that LoadIF set, which has no flatness data, and leaves the tuning as it
  // is.
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                        kIFTableOffsetHz, true, columns, table);
  cc.SetFlatnessCorrectionEnable(true);
  cc.SetCenterFreq(2.4e9);
  cc.SetFlatnessColumns(0, 10);
  cc.SetMeasurementParams(-2e7, 5e4, kTraceBins, 0, 0);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  VecReal64 trace;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  // Copies of the last good results: a failed rebuild must leave the members equal to them and not
  // half replaced.
  const DSPL::VecCplx64 taps = cc.m_taps;
  const VecReal64 builtTrace = cc.m_traceCorrection;
  // Kept to compare addresses and not to be dereferenced: the holder owns the filter and destroys
  // it when a later request succeeds.
  VYX_API::ChannelCorrectionFilterBase* const held = holder.get();

  // The band of columns 0 .. 20 covers the span, and its Hermite
  // interpolation refuses the repeated column.
  cc.SetFlatnessColumns(0, 20);
  cc.SetCenterFreq(2.401e9);
  // The failure is returned by all three requests, not just the first one, and the caller's holder
  // keeps the filter it had.
  EXPECT_EQ(cc.GetChannel(holder), ChannelCorrection::kRebuildFailed);
  EXPECT_EQ(holder.get(), held);
  EXPECT_EQ(cc.GetLumoTraceCorrection(trace), ChannelCorrection::kRebuildFailed);
  DSPL::VecCplx32 out;
  EXPECT_EQ(cc.ApplyToIQ(out, Tone(4000, 1.0, 100)), ChannelCorrection::kRebuildFailed);
  EXPECT_TRUE(cc.m_taps == taps);
  EXPECT_TRUE(cc.m_traceCorrection == builtTrace);

  // The inputs stay marked: the next request with a sound band rebuilds.
  cc.SetFlatnessColumns(0, 10);
  // The 2.401 GHz centre is not set again, so it has to be still pending from the failed request;
  // the new taps show that it has now taken effect.
  ASSERT_EQ(cc.GetChannel(holder), 0);
  EXPECT_NE(holder.get(), held);
  EXPECT_FALSE(cc.m_taps == taps);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_FALSE(cc.m_traceCorrection == builtTrace);
}

TEST_F(OrlinCC, TheSameTraceGridTwiceCausesNoTraceRebuild) {
  LoadIF(cc);
  cc.SetMeasurementParams(-2e7, 5e4, kTraceBins, 0, 0);
  VecReal64 trace;
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  const int builds = cc.m_workCounts.traceBuilds;
  // A new grid given twice before the next request: the remembered grid is
  // then the current one.
  cc.SetMeasurementParams(-1e7, 2.5e4, kTraceBins, 0, 0);
  cc.SetMeasurementParams(-1e7, 2.5e4, kTraceBins, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_EQ(cc.m_workCounts.traceBuilds, builds);
  // A grid of another length is built whatever the remembered grid says.
  cc.SetMeasurementParams(-1e7, 2.5e4, 401, 0, 0);
  cc.SetMeasurementParams(-1e7, 2.5e4, 401, 0, 0);
  ASSERT_EQ(cc.GetLumoTraceCorrection(trace), 0);
  EXPECT_EQ(cc.m_workCounts.traceBuilds, builds + 1);
  EXPECT_EQ(trace.GetSize(), 401);
}

// ---- rebuilds the change tracking must not miss or repeat -----------------------------------

TEST_F(OrlinCC, TheExternalFactorIsTakenFromTheCentreOnEveryRebuild) {
  LoadIF(cc);
  cc.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
  // The first offset returns after another one, so a factor left from an earlier tuning would be
  // noticed. An offset change rebuilds the response but not the external terms, so the factor must
  // be taken anew at the centre: 29.505 dB at 250 kHz, 29.494 dB at -300 kHz and 29.5 dB at zero.
  for (const double x : {kIFOffsetHz, -300e3, kIFOffsetHz, 0.0}) {
    SCOPED_TRACE(x);
    cc.SetIFOffsetFreq(x);
    ASSERT_EQ(cc.UpdateFilter(), 0);
    EXPECT_NEAR(cc.m_extResponse.correctionFactorAtCF, V(SlopedExternalDb(kTunedCentreHz + x)), 1e-12);
  }
}

TEST_F(OrlinCC, SwitchingTheFlatnessOnOrOffAndANewTableRebuildTheResponse) {
  const VecReal64 columns = Ramp(21, 2.30e9, 10e6);
  DSPL::MatReal64 table(1, 21);
  // A curved row: around 2.37 GHz, near column 7, it gives about 0.1 dB and at the centre, column
  // 10, about 0.2 dB. The edge of the response therefore moves by about ten times the 0.01 dB
  // asked for below.
  for (int j = 0; j < 21; ++j) table[0][j] = 0.002 * j * j;
  LoadIF(cc);
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                        kIFTableOffsetHz, true, columns, table);
  cc.SetFlatnessColumns(0, 20);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  const VecReal64 without = cc.m_respMagsDb;
  cc.SetFlatnessCorrectionEnable(true);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  const VecReal64 with = cc.m_respMagsDb;
  EXPECT_GT(std::fabs(with[0] - without[0]), 0.01);
  cc.SetFlatnessCorrectionEnable(false);
  ASSERT_EQ(cc.UpdateFilter(), 0);
  // Exact comparison, because switching off must compute the response from the table again and not
  // subtract the flatness, which would leave rounding behind.
  EXPECT_TRUE(cc.m_respMagsDb == without);

  // Another table at the same tuning.
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), [](double) { return 0.0; }),
                        kIFCentreHz, kIFTableOffsetHz, true);
  // A table of zeros without flatness data must give zeros everywhere; anything else would be left
  // from the previous table or its flatness.
  ASSERT_EQ(cc.UpdateFilter(), 0);
  EXPECT_TRUE(cc.m_respMagsDb.IsEqual(Ramp(1201, 0.0, 0.0), 1e-12));
}

TEST_F(OrlinCC, ADriftIsAddedForTheTuningsSideWhenSwitchedOn) {
  // Odd about the centre, from -0.4 to 0.4 dB, so a drift added without mirroring shows as a wrong
  // sign on the other LO1 side.
  const auto driftDb = [](double g) { return 0.4 * g / 30e6; };
  IFNormCorrection drift;
  ASSERT_EQ(drift.SetReference(IFTableFreqs(), Ramp(1201, 0.0, 0.0), kIFCentreHz, 0.0, true), 0);
  ASSERT_EQ(drift.Normalize(IFTableFreqs(), Map(IFGrid(), driftDb), kIFCentreHz, 0.0, true), 0);
  LoadIF(cc);
  cc.SetIFOffsetFreq(0.0);
  // Sets the table's recorded offset to zero, so with an IF offset of zero the response is
  // normalised at 0 Hz and the expected values can subtract IFCal(0).
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz, 0.0, true);
  cc.SetIFNormCorrection(&drift);
  const VecReal64 g = IFGrid();
  struct Case {
    bool on;
    int side;  // the tuning's LO1 side; the table and the drift's reference are on side 1
  };
  // Each case differs from the one before it in a single input, so each step shows that this input
  // alone leads to a rebuild.
  for (const Case& k : {Case{false, 1}, Case{true, 1}, Case{true, 0}, Case{false, 0}}) {
    SCOPED_TRACE(testing::Message() << k.on << " " << k.side);
    cc.SetPhaseCorrectionEnable(k.on);
    cc.ReservedNoOp(k.side);
    ASSERT_EQ(cc.UpdateFilter(), 0);
    for (int i = 0; i < 1201; i += 100) {
      // The other side mirrors the table and the drift.
      const double gi = k.side == 1 ? g[i] : -g[i];
      // At i = 0 the grid is at -30 MHz: side 1 adds -0.4 dB of drift there, while side 0 reads
      // the mirrored point at +30 MHz and adds 0.4 dB.
      const double want = IFCal(gi) - IFCal(0.0) + (k.on ? driftDb(gi) : 0.0);
      EXPECT_NEAR(cc.m_respMagsDb[i], want, 1e-9) << i;
    }
  }
  // A drift on another grid is not added point by point.
  ASSERT_EQ(drift.SetReference(Ramp(11, kIFCentreHz - 5e6, 1e6), Ramp(11, 0.0, 0.0), kIFCentreHz, 0.0, true), 0);
  ASSERT_EQ(drift.Normalize(Ramp(11, kIFCentreHz - 5e6, 1e6), Ramp(11, 0.0, 0.1), kIFCentreHz, 0.0, true), 0);
  cc.ReservedNoOp(1);
  cc.SetPhaseCorrectionEnable(true);
  cc.InvalidateExternal();
  // The mismatch of 11 against 1201 points is no failure of the update: it returns 0, builds the
  // response without the drift and logs an error line.
  ASSERT_EQ(cc.UpdateFilter(), 0);
  EXPECT_NEAR(cc.m_respMagsDb[0], IFCal(g[0]) - IFCal(0.0), 1e-9);
  EXPECT_TRUE(Logged("ERROR: ChannelCorrection: IF normalization drift of 11 points on a response of 1201 points"));
}

TEST_F(OrlinCC, AFlatnessRowOutsideTheTableContributesNothing) {
  const VecReal64 columns = Ramp(21, 2.30e9, 10e6);
  DSPL::MatReal64 table(4, 21);
  for (int r = 0; r < 4; ++r) {
    // Each row has its own slope, so a row index forced into the range 0 to 3 would give nonzero
    // values and not the expected zeros.
    for (int j = 0; j < 21; ++j) table[r][j] = 0.003 * (r + 1) * j * j;
  }
  LoadIF(cc);
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz,
                        kIFTableOffsetHz, true, columns, table);
  cc.SetFlatnessCorrectionEnable(true);
  cc.SetFlatnessColumns(0, 20);
  for (const int row : {4, -1}) {
    // Row 3 is built before each invalid row, so the zeros must come from a new build and cannot
    // be left over from the previous round. The indices 4 and -1 lie just beyond the two ends of
    // the table.
    cc.SetPreampSetting(3);
    ASSERT_EQ(cc.UpdateFilter(), 0);
    EXPECT_GT(std::fabs(cc.m_flatnessDb[0]), 0.01);
    cc.SetPreampSetting(row);  // a setting without a calibrated combination
    ASSERT_EQ(cc.UpdateFilter(), 0);
    EXPECT_TRUE(cc.m_flatnessDb == Ramp(1201, 0.0, 0.0)) << row;
  }
}

// ---- playback and the stored table ----------------------------------------------------------

TEST_F(OrlinCC, APlaybackTableCarriesItsMiddleLevelAsThePlaybackFactor) {
  DSPL::VecReal32 freqs(5), mags(5), phases(5);
  // The middle is index 2, at 28 MHz, with a stored value of 3 dB. It gives the factor 10^(3/20),
  // about 1.41, and the log shows it with the sign reversed. The neighbours all differ, so taking
  // the wrong point would be noticed.
  const float m[5] = {0.5f, 1.0f, 3.0f, 2.0f, 0.0f};
  for (int i = 0; i < 5; ++i) {
    freqs[i] = static_cast<float>(28e6 + (i - 2) * 1e6);
    mags[i] = m[i];
    phases[i] = 0.0f;
  }
  cc.SetPlaybackChannelResponse(ChannelCorrection::kPathIF, freqs, mags, phases);
  EXPECT_NEAR(cc.m_pbLevelFactor, V(3.0), 1e-12);
  EXPECT_TRUE(Logged("CC PB IF: MagAtMidPoint = -3.00 dB"));
  // The LF path keeps the factor at one even though the middle level is 3 dB: on this path the
  // level is not split off as a separate factor.
  cc.SetPlaybackChannelResponse(ChannelCorrection::kPathLF, freqs, mags, phases);
  EXPECT_EQ(cc.m_pbLevelFactor, 1.0);

  // A table without ascending frequencies is no table.
  freqs[3] = freqs[2];
  cc.SetPlaybackChannelResponse(ChannelCorrection::kPathIF, freqs, mags, phases);
  EXPECT_EQ(cc.m_playbackTableValid, 0);
  EXPECT_EQ(cc.m_pbLevelFactor, 1.0);
  // An empty frequency vector beside filled levels is also treated as no table, and GetChannel
  // then succeeds with a gain of one.
  cc.SetPlaybackChannelResponse(ChannelCorrection::kPathIF, DSPL::VecReal32(), mags, phases);
  EXPECT_EQ(cc.m_playbackTableValid, 0);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  EXPECT_EQ(AsCorrectionFilter(holder)->GetGain(), 1.0f);
}

TEST_F(OrlinCC, APlayedBackRecordingGivesTheFilterAndLevelOfTheLiveObject) {
  LoadIF(cc);
  // The stored table leaves the IF offset out, so the live filter can match the played one only
  // when it was built with an offset of zero.
  cc.SetIFOffsetFreq(0.0);
  cc.SetCorrectionTable(std::make_shared<FunctionCorrection>(SlopedExternalDb));
  cc.SetExternalGainDb(kExternalGainDb);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> live, played;
  ASSERT_EQ(cc.GetChannel(live), 0);
  DSPL::VecReal32 f, m, ph;
  ASSERT_EQ(cc.GetEqualizationData(f, m, ph), 0);

  Probe pb;
  // The playing object gets neither gain nor correction table. The recorded middle level carries
  // them: 29.5 dB at 2.4 GHz less 2 dB is 27.5 dB, a gain of about 23.7 on both objects.
  pb.SetPlaybackChannelResponse(ChannelCorrection::kPathIF, f, m, ph);
  pb.SetIFOffsetFreq(0.0);
  pb.SetCenterFreq(kTunedCentreHz);
  pb.SetSampleRateAndBandwidth(kIFSampleRateHz, kIFBandwidthHz);
  pb.SetCorrectionEnable(true);
  ASSERT_EQ(pb.GetChannel(played), 0);
  EXPECT_TRUE(Logged("PB CC: Going to AdjustChannelResponse()"));
  EXPECT_NEAR(AsCorrectionFilter(played)->GetGain(), AsCorrectionFilter(live)->GetGain(), 1e-6);
  const DSPL::VecCplx32& a = AsCorrectionFilter(live)->GetTaps();
  const DSPL::VecCplx32& b = AsCorrectionFilter(played)->GetTaps();
  ASSERT_EQ(a.GetSize(), b.GetSize());
  // The taps are compared with a tolerance because the recorded table passed through float values
  // before the second design.
  for (int i = 0; i < a.GetSize(); ++i) {
    EXPECT_NEAR(a[i].re, b[i].re, 2e-6) << i;
    EXPECT_NEAR(a[i].im, b[i].im, 2e-6) << i;
  }
}

TEST_F(OrlinCC, EqualizationDataOfTheIFPath) {
  LoadIF(cc);
  cc.SetChannelResponse(ChannelCorrection::kPathIF, IFTableFreqs(), Map(IFGrid(), IFCal), kIFCentreHz, 0.0, true);
  // A constant correction adds level and no shape, so the expected curve is the table's own shape
  // plus one number.
  cc.SetCorrectionTable(std::make_shared<FunctionCorrection>([](double) { return 1.5; }));
  cc.SetExternalGainDb(kExternalGainDb);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  ASSERT_EQ(cc.GetChannel(holder), 0);  // the external terms of the tuning
  DSPL::VecReal32 f, m, ph;
  ASSERT_EQ(cc.GetEqualizationData(f, m, ph), 0);
  EXPECT_TRUE(Logged("CC PB: IF_EstimateChRespNoLoOffsetCorrection()"));
  ASSERT_EQ(f.GetSize(), 1201);
  const VecReal64 g = IFGrid();
  // The response without the IF offset, with the external level (-1.5 dB
  // sign reversed) and the gain added, negated.
  VecReal64 R = Map(g, [](double x) { return IFCal(x) - IFCal(0.0); });
  VecReal64 phase;
  // The expected phase comes from the object's own estimator, so this checks which response the
  // phase is made from, its sign and its unit, and not the estimate itself.
  ASSERT_EQ(cc.EstimateMinimumPhase(g, R, phase), 0);
  for (int i = 0; i < 1201; i += 60) {
    EXPECT_EQ(f[i], static_cast<float>(g[i] + 28e6)) << i;
    // At the middle, i = 600, R is 0 dB, so the stored value is -(0 - 1.5 + 2) = -0.5 dB.
    EXPECT_NEAR(m[i], -(R[i] - 1.5 + kExternalGainDb), 1e-5) << i;
    // The phase is stored negated like the level, and in degrees, while the estimator gives
    // radians.
    EXPECT_NEAR(ph[i], -phase[i] * 180.0 / std::numbers::pi, 1e-4) << i;
  }
  // The IF offset does not enter.
  cc.SetIFOffsetFreq(-350e3);
  DSPL::VecReal32 f2, m2, ph2;
  ASSERT_EQ(cc.GetEqualizationData(f2, m2, ph2), 0);
  EXPECT_TRUE(m2 == m);
  EXPECT_TRUE(ph2 == ph);

  // A failure (a one-point table has no minimum phase): the grid, zeros.
  cc.SetChannelResponse(ChannelCorrection::kPathIF, Ramp(1, kIFCentreHz + 1e6, 0.0), Ramp(1, 2.0, 0.0), kIFCentreHz,
                        0.0, true);
  // The status is 0 here and for the empty table below, so a caller recognises these cases by the
  // zeros or the size and not by the status.
  ASSERT_EQ(cc.GetEqualizationData(f, m, ph), 0);
  ASSERT_EQ(f.GetSize(), 1);
  EXPECT_EQ(f[0], static_cast<float>(1e6 + 28e6));
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(ph[0], 0.0f);
  // No table at all: an empty table.
  cc.SetChannelResponse(ChannelCorrection::kPathIF, VecReal64(), VecReal64(), kIFCentreHz, 0.0, true);
  ASSERT_EQ(cc.GetEqualizationData(f, m, ph), 0);
  EXPECT_EQ(f.GetSize(), 0);
}

TEST_F(OrlinCC, EqualizationDataOfTheLFPathLeavesTheLiveResponse) {
  LoadLF(cc);
  cc.SetExternalGainDb(kExternalGainDb);
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> holder;
  ASSERT_EQ(cc.GetChannel(holder), 0);
  // Copies of the live response, taken before the stored table is made, to show that making it
  // leaves the response used by the filter unchanged.
  const VecReal64 liveGrid = cc.m_respFreqs, liveLevels = cc.m_respMagsDb;
  const double lfLevel = cc.m_lfLevelAtCF;
  EXPECT_NEAR(lfLevel, -LFCal(kLFCentreHz), 1e-9);  // the correction at the centre
  DSPL::VecReal32 f, m, ph;
  ASSERT_EQ(cc.GetEqualizationData(f, m, ph), 0);
  ASSERT_EQ(f.GetSize(), liveGrid.GetSize());
  for (int i = 0; i < f.GetSize(); i += 37) {
    EXPECT_EQ(f[i], static_cast<float>(liveGrid[i])) << i;
    // The live LF levels are relative to the centre, so the level there, about -0.2235 dB at 2.8
    // MHz, is added back together with the 2 dB gain before the sign is reversed.
    EXPECT_NEAR(m[i], -(liveLevels[i] + lfLevel + kExternalGainDb), 1e-5) << i;
  }
  EXPECT_TRUE(cc.m_respMagsDb == liveLevels);
  // A new bandwidth designs another filter but does not rebuild the response, so the level at the
  // centre must stay exactly as it was.
  cc.SetSampleRateAndBandwidth(kLFSampleRateHz, 3e6);
  ASSERT_EQ(cc.GetChannel(holder), 0);
  EXPECT_EQ(cc.m_lfLevelAtCF, lfLevel);

  // A failure: the live grid, zeros.
  Probe bad;
  VecReal64 g = LFTableFreqs();
  // The value still ascends after 10 kHz, but the next point is 42 kHz, so the even 14 kHz spacing
  // of this part of the table is broken.
  g[3] = 12e3;
  bad.SetChannelResponse(ChannelCorrection::kPathLF, g, Map(g, LFCal), 0.0, 0.0, true);
  // This object has served no request yet, so its live grid is empty and the stored table has no
  // points.
  ASSERT_EQ(bad.GetEqualizationData(f, m, ph), 0);
  EXPECT_EQ(f.GetSize(), 0);
}

TEST_F(OrlinCC, GetChannelLogsItsLevelCorrection) {
  LoadIF(cc);
  cc.SetExternalGainDb(kExternalGainDb);
  cc.SetMeasurementParams(-2e7, 5e4, kTraceBins, 0, 0);
  // Both requests are needed: the level lines come from GetChannel and the last line checked comes
  // from the trace.
  ASSERT_EQ(cc.RequestFilterAndTrace(), 0);
  EXPECT_TRUE(Logged("CC: Channel response was updated"));
  EXPECT_TRUE(Logged("CC: m_msmtParams.crCtrFreqHz()  prev: -0.00 MHz, new: 2400.00 MHz  "));
  // The factors are logged in dB: a gain of 2 dB appears as -2.00, and with no external table set
  // the correction at the centre is 0.00.
  EXPECT_TRUE(Logged("GetChannel(): Level Correction: m_extGain.correctionFactor -2.00  "
                     "m_extResponse.correctionFactorAtCF 0.00  cf: 2400.00 MHz  "));
  EXPECT_TRUE(Logged("GetChannel(): Level Correction: add m_ifLevelCorrectionAtOffsetFreq "));
  EXPECT_TRUE(Logged("CC: Lumo Trace correction updated"));
}

}  // namespace
