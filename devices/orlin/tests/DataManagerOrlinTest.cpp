// The Orlin product part of the device manager.  The external reference on
// the recording RF control, with one fake clock that moves 1 ms at every
// reading of the reference-clock lock (a USB round trip) and by the length
// of every synchronised sleep: the first-call rule, the lock wait and its
// time-out, the settles and the flag slot 7 reports, as sequences of calls.
// The band-plan choice on the Orlin hardware model and calibration engine of
// the recording stand-ins, with the RF path gain block stored in either
// format and the process command line overridden; and the small slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iCGen.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/CommandLineScope.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/orlin/DataManagerOrlin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"
#include "hostutil/LogMasks.h"

namespace {

using VYX_API::test::CommandLineScope;
using VYX_API::test::FakeRFControl;
using VYXOrlin_API::DataManagerOrlin;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::OrlinCalibBench;

// ------------------------------------------------------------ the external reference

// RF control on a fake clock: a lock reading takes 1 ms, a synchronised
// sleep its length.  The reference reads locked from lockAtMs on (never when
// negative).  The clock generator's switches go into the accessor calls
// beside the select, so that their order shows.
class ReferenceClockRF : public FakeRFControl {
 public:
  std::int64_t nowMs = 1000;
  std::int64_t lockAtMs = -1;

  ReferenceClockRF() {
    refClkLocked = [this] {
      ++nowMs;
      return lockAtMs >= 0 && nowMs >= lockAtMs;
    };
    clockGenerator = &m_generator;
  }
  void SynchronizedSleep(unsigned milliseconds) override {
    FakeRFControl::SynchronizedSleep(milliseconds);
    nowMs += milliseconds;
  }

 private:
  class Generator : public VYX_API::iCGen {
   public:
    explicit Generator(FakeRFControl& rf) : m_rf(rf) {}
    void EnableExternalReference() override { m_rf.accessorCalls.push_back({"CGen.External", 1.0}); }
    void DisableExternalReference() override { m_rf.accessorCalls.push_back({"CGen.Internal", 0.0}); }

   private:
    FakeRFControl& m_rf;
  };
  Generator m_generator{*this};
};

// The product as the manager gets it: made out of sight, so that every call
// goes through its table of operations (the library exports only the
// constructor, the destructor and the clock).
[[gnu::noinline]] std::unique_ptr<DataManagerOrlin> MakeOrlinProduct(VYX_API::RFControlBase& rf, VYX_API::cHW& hw,
                                                                     VYX_API::CalibrationBase& calibration) {
  return std::make_unique<DataManagerOrlin>(rf, hw, calibration);
}

struct ReferenceBench {
  ReferenceBench() { product->SetSteadyClock([this] { return rf.nowMs; }); }
  // The accessor calls and the sleeps since the last look, "name value".
  std::vector<std::string> NewCalls() {
    std::vector<std::string> out;
    for (std::size_t i = seenCalls; i < rf.accessorCalls.size(); ++i) {
      out.push_back(rf.accessorCalls[i].name + " " + std::to_string(static_cast<int>(rf.accessorCalls[i].value)));
    }
    seenCalls = rf.accessorCalls.size();
    return out;
  }
  std::vector<unsigned> NewSleeps() {
    std::vector<unsigned> out;
    for (std::size_t i = seenSleeps; i < rf.pauses.size(); ++i) out.push_back(rf.pauses[i].amount);
    seenSleeps = rf.pauses.size();
    return out;
  }

  VYX_API::test::FakeDataManager manager;
  ReferenceClockRF rf;
  VYX_API::test::FakeHW hw{manager, &rf};
  VYX_API::test::FakeUSBController usb;
  VYX_API::test::FakeIQConsumer iq;
  VYX_API::test::FakeCalibration calibration{manager, rf, hw, usb, iq};
  std::unique_ptr<DataManagerOrlin> product = MakeOrlinProduct(rf, hw, calibration);
  std::size_t seenCalls = 0;
  std::size_t seenSleeps = 0;
};

using Strings = std::vector<std::string>;
using Sleeps = std::vector<unsigned>;

struct ReferenceStep {
  bool enable;
  std::int64_t lockAfterMs;  // from the call's start; negative: never
  int status;
  Strings calls;       // the accessor calls the step makes
  Sleeps sleeps;       // its synchronised sleeps, ms
  std::int64_t lockMs; // the last lock time afterwards
};

struct ReferenceSequence {
  const char* what;
  std::vector<ReferenceStep> steps;
};

const Strings kToExternal{"SetExtRefSelect 1", "CGen.External 1"};
const Strings kToInternal{"SetExtRefSelect 0", "CGen.Internal 0"};

TEST(DataManagerOrlin, TheExternalReferenceSequences) {
  const ReferenceSequence sequences[] = {
      {"the very first disable settles 3 s although the reference was internal; the same again does nothing",
       {{false, -1, 0, kToInternal, {3000}, 0}, {false, -1, 0, {}, {}, 0}}},
      {"a later disable settles only after the external reference was on",
       {{false, -1, 0, kToInternal, {3000}, 0},
        {true, 0, 0, kToExternal, {100}, 1},
        {true, 0, 0, {}, {}, 1},
        {false, -1, 0, kToInternal, {3000}, 1}}},
      {"the first call runs even when the select is already internal or external",
       {{true, 1200, 0, kToExternal, {100}, 1200}, {false, -1, 0, kToInternal, {3000}, 1200}}},
      {"a lock just before the time-out",
       {{true, 4999, 0, kToExternal, {100}, 4999}}},
      {"a reference that never locks: 3009 after 5 s of polling without a sleep, the select left external",
       {{true, -1, 3009, kToExternal, {}, 5000},
        {true, 0, 0, {}, {}, 5000},
        {false, -1, 0, kToInternal, {3000}, 5000}}},
  };
  for (const ReferenceSequence& s : sequences) {
    SCOPED_TRACE(s.what);
    ReferenceBench bench;
    for (std::size_t k = 0; k < s.steps.size(); ++k) {
      const ReferenceStep& step = s.steps[k];
      SCOPED_TRACE("step " + std::to_string(k));
      bench.rf.lockAtMs = step.lockAfterMs < 0 ? -1 : bench.rf.nowMs + step.lockAfterMs;
      EXPECT_EQ(bench.product->SetExternalRefEnable(step.enable), step.status);
      EXPECT_EQ(bench.NewCalls(), step.calls);
      EXPECT_EQ(bench.NewSleeps(), step.sleeps);
      EXPECT_EQ(bench.product->GetLastElapsedExtRefLockTimeMilliseconds(), step.lockMs);
      EXPECT_EQ(bench.rf.GetExtRefSelect(), step.enable) << "the select as asked, also after a failed lock";
      bool enabled = !step.enable;
      EXPECT_EQ(bench.product->GetExternalRefEnable(&enabled), 0);
      EXPECT_EQ(enabled, step.enable) << "slot 7 reports the value last passed";
    }
  }
}

TEST(DataManagerOrlin, TheReferenceSlotsLogUnderTheirMasks) {
  using VYXOrlin_API::test::OrlinLogCount;
  const char* const setLine = "-DataManagerOrlin::SetExternalRefEnable(0)";
  const char* const delayLine = "Delay 3 seconds for internal reference to settle";
  const char* const getLine = "-DataManagerOrlin::GetExternalRefEnable()=0";
  const struct {
    std::uint64_t mask;
    int set, delay, get;
  } cases[] = {{VYX_API::LOG_TRACE, 1, 1, 1}, {VYX_API::LOG_SETTINGS, 1, 0, 0}, {VYX_API::LOG_ERROR, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    VYXOrlin_API::test::StartOrlinLog(c.mask);
    ReferenceBench bench;
    ASSERT_EQ(bench.product->SetExternalRefEnable(false), 0);
    bool enabled = true;
    ASSERT_EQ(bench.product->GetExternalRefEnable(&enabled), 0);
    EXPECT_EQ(OrlinLogCount(setLine), c.set);
    EXPECT_EQ(OrlinLogCount(delayLine), c.delay);
    EXPECT_EQ(OrlinLogCount(getLine), c.get);
  }
  VYXOrlin_API::test::StartOrlinLog(0);
}

TEST(DataManagerOrlin, ConstructionStateAndTheSmallSlots) {
  ReferenceBench bench;
  bool enabled = true;
  EXPECT_EQ(bench.product->GetExternalRefEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(bench.product->GetExternalRefEnable(nullptr), 0);
  EXPECT_EQ(bench.product->GetLastElapsedExtRefLockTimeMilliseconds(), 0);
  bool allow = true;
  EXPECT_EQ(bench.product->AllowResetOnError(&allow), 0);
  EXPECT_FALSE(allow) << "the base allows it; the series does not";
  EXPECT_EQ(bench.product->AllowResetOnError(nullptr), 0);
  // The stand-in engine holds no RF path gain table: there is no plan to choose.
  bench.product->GetProductData();
  EXPECT_TRUE(bench.rf.accessorCalls.empty()) << "nothing reaches the hardware before slot 6";
}

// A synthesizer that records the programming it receives, "name freq aux all".
class ProgrammedLO : public VYX_API::iLO {
 public:
  ProgrammedLO(Strings& log, const char* name, double readBackHz) : m_log(log), m_name(name), m_hz(readBackHz) {}
  void SetLOFreq(double freqHz, double auxHz, bool writeAll) override {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.10g %.10g %d", m_name, freqHz, auxHz, writeAll ? 1 : 0);
    m_log.emplace_back(text);
  }
  double GetLOFreq() override { return m_hz; }

 private:
  Strings& m_log;
  const char* m_name;
  double m_hz;
};

TEST(DataManagerOrlin, LO1IsReadAndProgrammedDirectlyAndAPllFollowsIt) {
  ReferenceBench bench;
  Strings programmed;
  ProgrammedLO lo1(programmed, "LO1", 3.44e9), pll(programmed, "PLL", 9.9e9);
  EXPECT_EQ(bench.product->GetLO1Freq(), 0.0) << "no synthesizer object";
  bench.product->SetLO1FreqOnly(3.5e9);
  EXPECT_TRUE(programmed.empty());

  bench.rf.lo1 = &lo1;
  EXPECT_EQ(bench.product->GetLO1Freq(), 3.44e9);
  bench.product->SetLO1FreqOnly(3.5e9);
  EXPECT_EQ(programmed, Strings{"LO1 3500000000 1000000 1"}) << "the series has no LO1 PLL";
  bench.product->SetLO1Freq(4e9, 1e9, true);
  EXPECT_EQ(programmed.size(), 1u) << "slot 4 does nothing";

  bench.rf.lo1Pll = &pll;
  programmed.clear();
  bench.product->SetLO1FreqOnly(3.6e9);
  EXPECT_EQ(programmed, (Strings{"LO1 3600000000 1000000 1", "PLL 3600000000 1000000 1"}));
  EXPECT_EQ(bench.product->GetLO1Freq(), 3.44e9) << "read from LO1, never the PLL";
}

// ------------------------------------------------------------ the band plan

// The Orlin engine on the bench, recording the LO RF output flag it is given.
class FlagRecordingEngine : public VYXOrlin_API::cCalibrationOrlin {
 public:
  FlagRecordingEngine(OrlinCalibBench& bench, VYX_API::IQConsumerInterface& iq)
      : cCalibrationOrlin(bench.hw.manager, bench.hw.rf, *bench.hw.hw, bench.usb, iq) {}
  void SetLoRfOutputAll(bool flag) override {
    loRfOutput.push_back(flag);
    cCalibrationOrlin::SetLoRfOutputAll(flag);
  }
  std::vector<bool> loRfOutput;
};

// A block 5 calibrated with the 16-row plan (so that its records change the
// first IF inside filter band 3 at 2.34 GHz), stored in the legacy format
// (version 0) when legacy.  The gains jump by 3 dB on the IF1-high stretch
// 2.34 to 2.42 GHz.
CalibBytes LegacyPlanGainBlock(cHWOrlin& hw, VYX_API::cUSBControlBase& usb, bool legacy) {
  hw.SelectSpurFixBandPlan();
  VYXOrlin_API::RFPathGainCalibConstant writer(&hw, &usb);
  writer.Reset();
  const std::vector<double> freqs{1.0e9, 2.0e9, 2.2e9, 2.3e9, 2.345e9, 2.38e9, 2.41e9, 2.5e9, 2.65e9, 3.0e9};
  EXPECT_EQ(writer.SetFreqs(static_cast<std::int32_t>(freqs.size()), freqs.data()), 0);
  for (std::int32_t k = 0; k < 4; ++k) {
    std::vector<float> gains;
    for (const double f : freqs) {
      const double highIF = f >= 2.34e9 && f < 2.42e9 ? 3.0 : 0.0;
      gains.push_back(static_cast<float>(-10.0 * k - f / 1e9 + highIF));
    }
    EXPECT_EQ(writer.SetCalibData(k, static_cast<std::int32_t>(gains.size()), gains.data()), 0);
  }
  // The records written are those of the plan in use.
  CalibBytes bytes = VYXOrlin_API::test::SerializedBytes(writer);
  hw.SelectDefaultBandPlan();
  return legacy ? VYXOrlin_API::test::WithWord(bytes, 0, VYXOrlin_API::RFPathGainCalibConstant::kLegacyVersion) : bytes;
}

// The IF-path step a table of block gives with the hardware's plan in use.
double StepWithPlanInUse(OrlinCalibBench& bench, const CalibBytes& block) {
  VYXOrlin_API::RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  EXPECT_EQ(VYXOrlin_API::test::DeserializeExact(table, block), 0);
  return table.GetLowIFPathDelta();
}

enum class GainBlock { None, Current, Legacy };

struct BandPlanCase {
  const char* what;
  std::vector<std::string> commandLine;
  GainBlock block;
  std::uint8_t pcb;
  std::int32_t rows;     // the band table in the end
  bool legacyPlan;       // handed to both normalisation tables
  bool mismatch;         // the gain table listed as not matching
  bool loRfOutput;
};

TEST(DataManagerOrlin, TheBandPlanFollowsTheGainTablesFormatAndTheSwitch) {
  const std::vector<std::string> none{};
  const std::vector<std::string> spurFix{"/spur2340fix"};
  const BandPlanCase cases[] = {
      {"legacy data: the 16-row plan", none, GainBlock::Legacy, 3, 16, true, false, false},
      {"legacy data with the switch: the 13-row plan, not matching", spurFix, GainBlock::Legacy, 3, 13, false, true,
       false},
      {"the switch among other arguments", {"/x", "/spur2340fix", "y"}, GainBlock::Legacy, 7, 13, false, true,
       true},
      {"the switch in capitals is none", {"/SPUR2340FIX"}, GainBlock::Legacy, 3, 16, true, false, false},
      {"a longer argument is none", {"/spur2340fixx"}, GainBlock::Legacy, 3, 16, true, false, false},
      {"current data keep the plan of Initialize", spurFix, GainBlock::Current, 3, 13, false, false, false},
      {"current data on a late board", none, GainBlock::Current, 7, 13, false, false, true},
      {"no data change nothing", spurFix, GainBlock::None, 7, 13, false, false, false},
      {"legacy data on a late board", none, GainBlock::Legacy, 7, 16, true, false, true},
  };
  for (const BandPlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLineScope commandLine(c.commandLine);
    OrlinCalibBench bench(c.pcb);
    VYX_API::test::FakeIQConsumer iq;
    FlagRecordingEngine engine(bench, iq);
    if (c.block != GainBlock::None) {
      bench.usb.blocks[5] = LegacyPlanGainBlock(*bench.Hardware(), bench.usb, c.block == GainBlock::Legacy);
    }
    engine.LoadNormalizationCache();
    VYXOrlin_API::CalibrationConstantsOrlin& constants = engine.Constants();
    ASSERT_EQ(constants.GetRFPathGainCalibConstant().IsLoaded(), c.block != GainBlock::None);
    const std::string errorsBefore = VYXOrlin_API::test::OrlinErrorText(constants);
    ASSERT_EQ(bench.Hardware()->GetBandIndex(2.38e9), 3) << "the 13-row plan of Initialize";

    std::unique_ptr<VYX_API::DataManagerProduct> product = MakeOrlinProduct(bench.hw.rf, *bench.Hardware(), engine);
    bench.hw.Forget();
    product->GetProductData();

    std::int32_t rows = 0;
    VYX_API::BandRecord* table = nullptr;
    bench.Hardware()->GetBandTable(&rows, &table);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(constants.GetRFPathGainNormCalibConstant().IsLegacyBandPlan(), c.legacyPlan);
    EXPECT_EQ(constants.GetIFChanRespNormCalibConstant().GetAltFreqPlan(), c.legacyPlan);
    EXPECT_EQ(constants.IsRFPathGainBandPlanMismatch(), c.mismatch);
    const std::string gainTitle = "RF signal path gain calibration constants\n";
    EXPECT_EQ(errorsBefore.find(gainTitle) != std::string::npos, c.block == GainBlock::None);
    EXPECT_EQ(VYXOrlin_API::test::OrlinErrorText(constants).find(gainTitle) != std::string::npos,
              c.mismatch || c.block == GainBlock::None);
    EXPECT_EQ(engine.loRfOutput, std::vector<bool>{c.loRfOutput});
    EXPECT_TRUE(bench.hw.rf.accessorCalls.empty()) << "the choice programs nothing";
  }
}

TEST(DataManagerOrlin, TheIFPathStepOfLegacyDataIsTakenWithThe16RowPlanEitherWay) {
  for (const bool spurFix : {false, true}) {
    SCOPED_TRACE(spurFix ? "with the switch" : "without the switch");
    CommandLineScope commandLine(spurFix ? std::vector<std::string>{"/spur2340fix"} : std::vector<std::string>{});
    OrlinCalibBench bench;
    VYX_API::test::FakeIQConsumer iq;
    FlagRecordingEngine engine(bench, iq);
    const CalibBytes block = LegacyPlanGainBlock(*bench.Hardware(), bench.usb, true);
    const double stepWith13Rows = StepWithPlanInUse(bench, block);
    bench.Hardware()->SelectSpurFixBandPlan();
    const double stepWith16Rows = StepWithPlanInUse(bench, block);
    bench.Hardware()->SelectDefaultBandPlan();
    ASSERT_GT(std::abs(stepWith16Rows - stepWith13Rows), 1.0) << "the data tell the two plans apart";

    bench.usb.blocks[5] = block;
    engine.LoadNormalizationCache();
    VYXOrlin_API::RFPathGainCalibConstant& gains = engine.Constants().GetRFPathGainCalibConstant();
    ASSERT_EQ(gains.GetLowIFPathDelta(), stepWith13Rows) << "loaded with the plan of Initialize";
    std::unique_ptr<VYX_API::DataManagerProduct> product = MakeOrlinProduct(bench.hw.rf, *bench.Hardware(), engine);
    product->GetProductData();
    EXPECT_EQ(gains.GetLowIFPathDelta(), stepWith16Rows);
  }
}

}  // namespace
