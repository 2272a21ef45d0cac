// The factory calibration operations of the Orlin engine over the recording
// stand-ins: which table operation each slot reaches (with its 302 cases),
// the point set-ups, the level corrections, the save that writes the debug
// file even when the instrument refuses the block, the table files by kind,
// the reference-oscillator DAC search against a modelled tuning voltage, the
// gain normalisation report and the self-test dispatcher without an engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iVoltSense.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/CalibrationSelfTestOrlin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "sigcore/utils/Utilities.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::cCalibrationOrlin;
using VYXOrlin_API::CalibConstantBase;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;

// A controller whose block writes can be refused.
class FactoryRefusingUSB : public VYX_API::test::FakeUSBController {
 public:
  // The attempt is counted before the refusal is decided, so writes includes refused ones. A
  // refused block never reaches the base class and is therefore not stored in blocks.
  ReturnStatus CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) override {
    ++writes;
    if (writeStatus != 0) return writeStatus;
    return FakeUSBController::CalConfigWrite(blockId, length, data);
  }
  // Zero lets writes through; another value is returned to the caller as it stands.
  ReturnStatus writeStatus = 0;
  int writes = 0;
};

// The reference oscillator's tuning voltage on monitor channel 6: a straight
// line through (matchCode, referenceVolts) with slopeVolts per code, read at
// the DAC's last code; while the external reference is selected the
// oscillator follows it and the monitor reads referenceVolts.
class FactoryTuningVoltage : public VYX_API::iVoltSense {
 public:
  explicit FactoryTuningVoltage(OrlinCalibBench& bench) : m_bench(bench) {}
  // With the defaults, code 612 reads 1.5 + 0.002 * (612 - 512) = 1.7 V. Before a code has been
  // written the DAC counts as 0, which gives 0.476 V. The result is not clamped.
  double ReadVoltage(unsigned channel) override {
    // The channel is noted before the external-reference shortcut, so target readings are checked
    // for their channel too.
    channels.push_back(channel);
    if (external) return referenceVolts;
    const double code = m_bench.dac.codes.empty() ? 0.0 : m_bench.dac.codes.back();
    return referenceVolts + slopeVolts * (code - matchCode);
  }
  double referenceVolts = 1.5;
  double slopeVolts = 0.002;
  double matchCode = 512;
  bool external = false;
  std::vector<unsigned> channels;

 private:
  OrlinCalibBench& m_bench;
};

// Joins the reference switch to the voltage model: a granted request changes what the monitor
// reads next, which is how the search obtains its target voltage.
class FactoryManager : public VYX_API::test::FakeDataManager {
 public:
  explicit FactoryManager(FactoryTuningVoltage& voltage) : m_voltage(voltage) {}
  // The request is recorded before it can be refused, so tests also see failed attempts. Only
  // switching on can fail; switching off succeeds even while externalStatus is set.
  ReturnStatus SetExternalRefEnable(bool on) override {
    externalCalls.push_back(on);
    if (on && externalStatus != 0) return externalStatus;
    m_voltage.external = on;
    return 0;
  }
  std::vector<bool> externalCalls;
  ReturnStatus externalStatus = 0;

 private:
  FactoryTuningVoltage& m_voltage;
};

// Runs the engine on a modelled board. The order of the members matters: voltage refers to bench,
// manager refers to voltage, and the engine uses them all, so it is declared last and destroyed
// first.
class OrlinFactoryTest : public OrlinCalibFolderTest {
 protected:
  OrlinFactoryTest() : voltage(bench), manager(voltage) {
    bench.hw.rf.fwMajorRev = 1;
    // The RF control keeps a plain pointer to the fixture's own voltage model.
    bench.hw.rf.voltageMonitor = &voltage;
    VYXOrlin_API::test::WireEngineSamples(iq);
    engine = std::make_unique<cCalibrationOrlin>(manager, bench.hw.rf, *bench.hw.hw, usb, iq);
  }
  // The base set-up runs first. Whatever was recorded up to here is then dropped, so a test sees
  // only the calls it causes itself.
  void SetUp() override {
    OrlinCalibFolderTest::SetUp();
    bench.hw.Forget();
    manager.calls.clear();
  }
  // Keeps only the synchronized millisecond sleeps, in order; pauses of other kinds are left out.
  std::vector<unsigned> SleepsMs() const {
    std::vector<unsigned> out;
    for (const auto& p : bench.hw.rf.pauses) {
      if (p.kind == VYX_API::test::FakeRFControl::PauseKind::SynchronizedSleepMs) out.push_back(p.amount);
    }
    return out;
  }

  OrlinCalibBench bench;
  FactoryTuningVoltage voltage;
  FactoryManager manager;
  FactoryRefusingUSB usb;
  VYX_API::test::FakeIQConsumer iq;
  std::unique_ptr<cCalibrationOrlin> engine;
};

// ------------------------------------------------------------ the slot table

TEST_F(OrlinFactoryTest, EachSlotReachesItsTableOperation) {
  cCalibrationOrlin& e = *engine;
  // The cases run in the order listed on one engine and build on each other. The two-range 171
  // call, for example, has to precede the 175 call that stores gains for identifier 35.
  struct Case {
    const char* slot;
    std::function<ReturnStatus()> call;
    ReturnStatus expected;
  };
  const double freqs10[10] = {1e8, 7e8, 1.3e9, 1.9e9, 2.5e9, 3.1e9, 3.7e9, 4.3e9, 4.9e9, 5.5e9};
  const float gains10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::int32_t ids[2] = {2, 35};
  // Identifier 7 occurs only in the refused three-range call. That 175 later refuses it shows that
  // the refused call registered nothing.
  const std::int32_t threeIds[3] = {2, 35, 7};
  float value = 0.0f;
  const Case cases[] = {
      {"119 answers unsupported", [&] { return e.CalIFChanResp_ReadFromDevice(); }, 9901},
      {"171 three ranges", [&] { return e.CalLFPathGainOrlin_GetHWSettings(46, 3, threeIds, 10, freqs10); }, 302},
      {"171 starts the LF table", [&] { return e.CalLFPathGainOrlin_GetHWSettings(46, 2, ids, 10, freqs10); }, 0},
      {"175 an identifier 171 gave", [&] { return e.CalLFPathGainOrlin_SetCalibData(35, 10, gains10); }, 0},
      {"175 an identifier it did not", [&] { return e.CalLFPathGainOrlin_SetCalibData(7, 10, gains10); }, 302},
      {"174 fewer gains than settings", [&] { return e.CalLFPathGainOrlin_InitCalibData(10, gains10); }, 302},
      {"173 point 46", [&] { return e.CalLFPathGainOrlin_GetPoint(46, &value); }, 302},
      {"173 a null setting", [&] { return e.CalLFPathGainOrlin_GetPoint(0, nullptr); }, 302},
      {"182 point 32", [&] { return e.CalRFSPIFVgaOrlin_GetPoint(32, &value); }, 302},
      {"184 31 gains", [&] { return e.CalRFSPIFVgaOrlin_SetCalibData(31, gains10); }, 302},
      {"189 point 9", [&] { return e.CalRFSPRFAttenOrlin_GetPoint(9, &value); }, 302},
      {"190 starts the RF attenuator table", [&] { return e.CalRFSPRFAttenOrlin_GetCalibData(10, freqs10); }, 0},
      {"191 setting 9", [&] { return e.CalRFSPRFAttenOrlin_SetCalibData(9, 10, gains10); }, 302},
      {"191 setting 4", [&] { return e.CalRFSPRFAttenOrlin_SetCalibData(4, 10, gains10); }, 0},
      {"196 combination 4", [&] { return e.CalRFSPGainOrlin_SetCalibData(4, &value); }, 302},
      {"197 sets the frequencies", [&] { return e.CalRFSPGainOrlin_InitCalibData(10, freqs10); }, 0},
      {"199 combination 2", [&] { return e.CalRFSPGainOrlin_SetCalibDataEx(2, 10, gains10); }, 0},
      {"199 combination 4", [&] { return e.CalRFSPGainOrlin_SetCalibDataEx(4, 10, gains10); }, 302},
      {"198 a null level", [&] { return e.CalRFSPGainOrlin_GetTable(nullptr); }, 302},
      {"205 before any measurement", [&] {
         std::int32_t n = 0;
         double* f = nullptr;
         float* d = nullptr;
         return e.CalRFSPGainNormOrlin_GetCalibData(0, &n, &f, &d);
       }, 3004},
      {"63 without a calibration temperature", [&] {
         double t = 0.0;
         return e.CalRefOsc_GetCalibData(&t);
       }, 3004},
      {"82 a null level", [&] { return e.CalGP_AlignCW(false, nullptr); }, 302},
  };
  // EXPECT rather than ASSERT lets the remaining slots run after a mismatch, though a failed
  // starting call can then make its dependants fail as well.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.slot;

  // What the successful calls stored comes back through the reading slots.
  std::int32_t count = 0;
  // The reading slots return arrays that the caller frees with delete[]. The same two pointers are
  // reused for each read, so they must be freed before the next call overwrites them.
  float* gains = nullptr;
  double* freqs = nullptr;
  ASSERT_EQ(e.CalLFPathGainOrlin_GetCalibDataEx(35, &count, &gains, &freqs), 0);
  ASSERT_EQ(count, 10);
  EXPECT_EQ(gains[9], 10.0f);
  EXPECT_EQ(freqs[9], 5.5e9);
  delete[] gains;
  delete[] freqs;
  std::int32_t rows = 0;
  std::int32_t* readIds = nullptr;
  // Despite "Set" in its name, this slot reads: it fills the row count and an array of the
  // registered identifiers.
  ASSERT_EQ(e.CalLFPathGainOrlin_SetCalibDataEx(&rows, &readIds), 0);
  ASSERT_EQ(rows, 2);
  EXPECT_EQ(readIds[1], 35);
  delete[] readIds;
  // Setting 4 was filled by the successful 191 case. The refused call for setting 9 carried the
  // same gains.
  ASSERT_EQ(e.CalRFSPRFAttenOrlin_GetTable(4, &count, &gains, &freqs), 0);
  ASSERT_EQ(count, 10);
  EXPECT_EQ(gains[3], 4.0f);
  EXPECT_EQ(freqs[1], 7e8);
  delete[] gains;
  delete[] freqs;
  ASSERT_EQ(e.CalRFSPGainOrlin_GetCalibData(2, &count, &gains, &freqs), 0);
  ASSERT_EQ(count, 10);
  EXPECT_EQ(gains[0], 1.0f);
  EXPECT_EQ(freqs[2], 1.3e9);
  delete[] gains;
  delete[] freqs;
  // Points step by 1 dB from -11 dB, so the last of the 32 points is -11 + 31 = 20 dB.
  ASSERT_EQ(e.CalRFSPIFVgaOrlin_GetPoint(31, &value), 0);
  EXPECT_EQ(value, 20.0f);
  ASSERT_EQ(e.CalRFSPRFAttenOrlin_GetPoint(8, &value), 0);
  EXPECT_EQ(value, 31.0f);
  ASSERT_EQ(e.CalLFPathGainOrlin_GetPoint(0, &value), 0);
  EXPECT_EQ(value, -11.0f);
}

TEST_F(OrlinFactoryTest, PointsOutsideTheirRangeTouchNoHardware) {
  // Each value is the first one past its range, plus -1 for the lower end. The range has to be
  // tested before anything is set, or a refused point would leave the board half configured.
  const std::function<ReturnStatus()> calls[] = {
      [&] { return engine->CalLFPathGainOrlin_SetupHw(46); },
      [&] { return engine->CalLFPathGainOrlin_SetupHw(-1); },
      [&] { return engine->CalRFSPIFVgaOrlin_SetupHw(32); },
      [&] { return engine->CalRFSPRFAttenOrlin_SetupHw(9); },
      [&] { return engine->CalRFSPGainOrlin_SetupHw(4); },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), 302);
  EXPECT_TRUE(bench.hw.rf.accessorCalls.empty());
  // The manager is checked as well, because a set-up could otherwise have tuned before it refused.
  EXPECT_TRUE(manager.calls.empty());
}

TEST_F(OrlinFactoryTest, PointSetUpsWriteTheTablesRecordWithTheSweptElement) {
  struct Case {
    const char* what;
    std::function<ReturnStatus()> setup;
    std::vector<std::string> expected;
  };
  // The swept element takes its value from the point number, while the others keep the fixed
  // values of the table's record. LF point 20 gives -11 + 20 = 9 dB.
  const Case cases[] = {
      {"LF point 20: the 20 dB attenuator on, IF VGA 20 dB, LF VGA 9 dB",
       [&] { return engine->CalLFPathGainOrlin_SetupHw(20); },
       {"RFAtten.SetAttenuation 0", "IFGain.SetGain 20", "LFGain.SetGain 9"}},
      {"IF VGA point 0: -11 dB, LF VGA off", [&] { return engine->CalRFSPIFVgaOrlin_SetupHw(0); },
       {"RFAtten.SetAttenuation 0", "IFGain.SetGain -11", "LFGain.SetGain 0"}},
      {"RF attenuator point 8: 31 dB, IF VGA 20 dB", [&] { return engine->CalRFSPRFAttenOrlin_SetupHw(8); },
       {"RFAtten.SetAttenuation 31", "IFGain.SetGain 20", "LFGain.SetGain 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the chip calls of the previous case would be counted again.
    bench.hw.Forget();
    ASSERT_EQ(c.setup(), 0);
    std::vector<std::string> chips;
    for (const auto& call : bench.hw.rf.accessorCalls) {
      // Calls on a gain or attenuator chip are recorded with a dot in their name, as in
      // "IFGain.SetGain". The plain RF control accessors have none and are skipped, so the
      // comparison covers just the three chips.
      if (call.name.find('.') != std::string::npos) {
        char text[64];
        // %g prints whole numbers without decimals, which is why the expected texts read "20" and
        // not "20.000000".
        std::snprintf(text, sizeof text, "%s %g", call.name.c_str(), call.value);
        chips.emplace_back(text);
      }
    }
    EXPECT_EQ(chips, c.expected);
  }
}

TEST_F(OrlinFactoryTest, AlignCWSubtractsTheGainOfTheLastLFSetting) {
  auto& lf = engine->Constants().GetLFPathGainCalibConstant();
  // Without any LF set-up: the gain of the 0 dB setting.
  float level = 5.0f;
  ASSERT_EQ(engine->CalGP_AlignCW(false, &level), 0);
  EXPECT_FLOAT_EQ(level, 5.0f - static_cast<float>(lf.GetVGAGain_dB(0.0)));
  // The set-up leaves its LF setting behind in the engine, and the next CalGP_AlignCW call looks
  // up the gain for it. Point 30 is -11 + 30 = 19 dB.
  ASSERT_EQ(engine->CalLFPathGainOrlin_SetupHw(30), 0);  // 19 dB
  // The level is both input and output, so it has to be reset after the first correction.
  level = 5.0f;
  ASSERT_EQ(engine->CalGP_AlignCW(true, &level), 0);
  EXPECT_FLOAT_EQ(level, 5.0f - static_cast<float>(lf.GetVGAGain_dB(19.0)));
  // Guards the test itself: if the two settings had equal gains, the checks above could not tell
  // which one was used.
  EXPECT_NE(lf.GetVGAGain_dB(19.0), lf.GetVGAGain_dB(0.0));
}

TEST_F(OrlinFactoryTest, RFPathLevelCorrectionTakesOutAttenuatorAndIFVGAAtTheCentre) {
  // The attenuator's gain depends on frequency, so the manager's centre and the frequency used for
  // the expected value have to agree.
  manager.centerFreq = 2.0e9;
  VYXOrlin_API::RFPathGainCalSetup setup;
  engine->Constants().GetRFPathGainCalibConstant().GetCalSetup(&setup);
  // Both terms come from the settings in the table's own record, and their sum is what the slot
  // has to subtract from the measured level.
  const double expected = engine->Constants().GetRFAttenCalibConstant().GetAttenGain_dB(setup.RFAttenSetting, 2.0e9) +
                          engine->Constants().GetIFVGACalibConstant().GetGainCorrection_dB(setup.IFVGASetting);
  float level = -30.0f;
  ASSERT_EQ(engine->CalRFSPGainOrlin_GetTable(&level), 0);
  EXPECT_FLOAT_EQ(level, static_cast<float>(-30.0 - expected));
}

// ------------------------------------------------------------ save, load and files

TEST_F(OrlinFactoryTest, SaveWritesTheDebugFileEvenWhenTheInstrumentRefuses) {
  // The gains run from -10.75 to 20.25 dB. The quarter keeps them apart from the whole-dB settings
  // and is exact in a float.
  float gains[32];
  for (int i = 0; i < 32; ++i) gains[i] = static_cast<float>(i - 11) + 0.25f;
  ASSERT_EQ(engine->CalRFSPIFVgaOrlin_SetCalibData(32, gains), 0);
  usb.writeStatus = 3305;
  // The instrument's own status has to reach the caller, even though the file was written
  // successfully.
  EXPECT_EQ(engine->CalRFSPIFVgaOrlin_WriteToDevice(), 3305);
  // Kind 3 names both the debug file and the instrument block, as the lookup of block 3 below
  // shows.
  const auto path = HostPath(CalibConstantBase::DebugFileOf(3));
  ASSERT_TRUE(std::filesystem::exists(path));
  const auto saved = FileBytes(path);
  EXPECT_EQ(saved, VYXOrlin_API::test::SerializedBytes(engine->Constants().GetIFVGACalibConstant()));
  // A refused write counts as one attempt, so this also shows that the save does not retry.
  EXPECT_EQ(usb.writes, 1);

  usb.writeStatus = 0;
  EXPECT_EQ(engine->CalRFSPIFVgaOrlin_WriteToDevice(), 0);
  // The block has to equal the file byte for byte, since both are meant to hold the same
  // serialized table.
  EXPECT_EQ(usb.blocks.at(3), saved);
  // The gain normalisation table goes to the instrument only.
  EXPECT_EQ(engine->CalRFSPGainNormOrlin_WriteToDevice(), 3004) << "nothing measured yet";
}

TEST_F(OrlinFactoryTest, TableFilesLoadByKindAndOtherKindsAre302) {
  // This test writes no file of that name, and a known kind answers 3003 for a missing file, as
  // kind 3 does below. Getting 302 therefore means the kind is tested before the file is opened.
  for (const std::int32_t kind : {0, 9, 10, 11, 12, -1}) {
    EXPECT_EQ(engine->ReadCalibrationTable(kind, "c:\\temp\\qx_refOscCC.bin"), 302) << kind;
  }
  // A reference-oscillator payload of version 0 with code 700.
  VYXOrlin_API::test::CalibBytes payload(8, 0);
  // The word at byte offset 4 carries the code. The first word stays zero and is the version.
  payload = VYXOrlin_API::test::WithWord(payload, 4, 700);
  WriteFile(HostPath("c:\\temp\\qx_refOscFile.bin"), payload);
  EXPECT_EQ(engine->ReadCalibrationTable(1, "c:\\temp\\qx_refOscFile.bin"), 0);
  std::int32_t code = 0;
  ASSERT_EQ(engine->CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 700);
  // The file exists and can be read, so this status is about its content not fitting the requested
  // kind.
  EXPECT_EQ(engine->ReadCalibrationTable(2, "c:\\temp\\qx_refOscFile.bin"), 3307) << "not an LF table";
  EXPECT_EQ(engine->ReadCalibrationTable(3, "c:\\temp\\qx_missing.bin"), 3003);
  std::filesystem::remove(HostPath("c:\\temp\\qx_refOscFile.bin"));
}

// ------------------------------------------------------------ reference oscillator run

TEST_F(OrlinFactoryTest, RefOscRunAtTheTargetAtOnceMeasuresTwiceThenTriesTheNeighbours) {
  // The table holds no code: the search starts at the hardware's default 512,
  // where the voltage matches.
  unsigned code = 0;
  // Although the slot is named after the LF path, it runs the reference-oscillator search and
  // returns the code it found.
  ASSERT_EQ(engine->CalLFPathGainOrlin_Run(&code, 0.0, 0.0), 0);
  EXPECT_EQ(code, 512u);
  // A neighbour is one code, or 2 mV, away from the target, so neither 511 nor 513 beats 512. The
  // last entry puts the best code back after the neighbours have been tried.
  EXPECT_EQ(bench.dac.codes, (std::vector<unsigned>{512, 512, 512, 511, 513, 512}));
  // Two target readings (the second equal to the first), the settle after
  // the first code, two readings of it with the confirmation wait between,
  // the two neighbours.
  EXPECT_EQ(SleepsMs(), (std::vector<unsigned>{1000, 1000, 5000, 1000, 2000, 1000, 2000, 2000}));
  // The external reference is on just while the target is read. It has to be off again before the
  // search, because the oscillator follows it and the monitor would not react to the DAC.
  EXPECT_EQ(manager.externalCalls, (std::vector<bool>{true, false}));
  for (unsigned channel : voltage.channels) EXPECT_EQ(channel, 6u);
}

TEST_F(OrlinFactoryTest, RefOscRunConvergesOnTheMatchingCode) {
  struct Case {
    double matchCode;
    double slope;
  };
  // The matches lie above and below the starting code 512, and one sits on the last code, 1023,
  // whose upper neighbour is outside the range.
  for (const Case c : {Case{700.4, 0.002}, Case{95.0, 0.003}, Case{1023.0, 0.002}}) {
    SCOPED_TRACE(c.matchCode);
    voltage.matchCode = c.matchCode;
    voltage.slopeVolts = c.slope;
    bench.dac.codes.clear();
    unsigned code = 0;
    ASSERT_EQ(engine->CalLFPathGainOrlin_Run(&code, 0.0, 0.0), 0);
    // For a match at 700.4, code 700 is 0.4 codes or 0.8 mV off and code 701 is 1.2 mV off, so the
    // search has to settle on the rounded value.
    EXPECT_EQ(code, static_cast<unsigned>(std::lround(c.matchCode)));
    // Reporting the code is not enough: the oscillator has to be left running on it.
    EXPECT_EQ(bench.dac.codes.back(), code);
  }
}

TEST_F(OrlinFactoryTest, RefOscSearchLeavingTheCodeRangeStopsWith3004) {
  struct Case {
    double matchCode;
    unsigned lastTried;
  };
  // The match lies beyond either end: the search walks out of 0..1023.
  for (const Case c : {Case{-40.0, 2}, Case{1100.0, 1022}}) {
    SCOPED_TRACE(c.matchCode);
    voltage.matchCode = c.matchCode;
    bench.dac.codes.clear();
    // 7 is neither expected result, so the check below shows that the code is written even when
    // the run fails.
    unsigned code = 7;
    EXPECT_EQ(engine->CalLFPathGainOrlin_Run(&code, 0.0, 0.0), 3004);
    // At code 2 the monitor still reads 1.5 + 0.002 * 42 = 1.584 V, and at 1022 it reads 1.344 V.
    // Neither reaches the 1.5 V target.
    EXPECT_EQ(code, c.lastTried);
    EXPECT_EQ(bench.dac.codes.back(), c.lastTried) << "the last code tried is left in the DAC";
  }
}

TEST_F(OrlinFactoryTest, RefOscRunStopsWhenTheExternalReferenceFails) {
  manager.externalStatus = 3009;
  unsigned code = 7;
  EXPECT_EQ(engine->CalLFPathGainOrlin_Run(&code, 0.0, 0.0), 3009);
  // The run still switches the external reference off after failing to switch it on.
  EXPECT_EQ(manager.externalCalls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(bench.dac.codes.empty());
  // On this early failure the caller's value is left alone, unlike the search that runs out of
  // range.
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(engine->CalLFPathGainOrlin_Run(nullptr, 0.0, 0.0), 302);
}

// ------------------------------------------------------------ gain normalisation report

TEST_F(OrlinFactoryTest, GainNormReportAppendsUpToItsLimitAndStartsAnewBeyond) {
  auto& table = engine->Constants().GetRFPathGainNormCalibConstant();
  table.Reset();
  VYXOrlin_API::GainNormCalSetup setup;
  table.GetCalSetup(&setup);
  // With no bands the report would have no level lines, and the comparison would prove little.
  ASSERT_GT(setup.BandCount, 0);
  iq.cwLevelDbm = -20.0;
  iq.cwFrequencyHz = 28e6;
  // This first measurement fills the table from which the expected text is built. The signal then
  // stays the same, so the later runs measure equal levels.
  ASSERT_EQ(engine->CalRFSPGainNormOrlin_Measure(), 0);
  bench.hw.config.settings.DumpGainNorm = true;
  const std::int64_t kSeconds = 1800000000;
  // A fixed clock makes the time line predictable. The lambda needs no capture, because kSeconds
  // is a constant integer initialised with a constant.
  engine->SetReportClock([] { return kSeconds; });

  // The expected block, from the table's stored levels.
  DSPL::VecReal64 freqs;
  DSPL::MatReal32 levels;
  // The levels are indexed as [row][band]; rows 0 to 2 become the three values after the band
  // centre.
  ASSERT_EQ(table.GetNormData(freqs, levels), 0);
  char time[DSPL::Utilities::TIME_BUFFER_CHARS];
  DSPL::Utilities::TimeStampAt(kSeconds, time);
  // A block is an empty line, the time, the serial number, the temperature and then one line for
  // each band.
  std::string block = std::string("\n") + time + "\nB010101\n25.000000 degC\n";
  char line[160];
  for (int b = 0; b < setup.BandCount; ++b) {
    std::snprintf(line, sizeof line, "%f,%f,%f,%f\n", setup.BandCenters[b], static_cast<double>(levels[0][b]),
                  static_cast<double>(levels[1][b]), static_cast<double>(levels[2][b]));
    block += line;
  }

  const auto path = HostPath(cCalibrationOrlin::kGainNormReportPath);
  struct Case {
    const char* what;
    std::size_t existingBytes;
    bool kept;
  };
  const Case cases[] = {
      {"at the limit: appended", 1000000, true},
      {"one byte beyond: started anew", 1000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string existing(c.existingBytes, 'x');
    {
      // Truncating gives the file exactly the size of this case and removes what the previous case
      // left.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << existing;
    }
    ASSERT_EQ(engine->CalRFSPGainNormOrlin_Normalize(), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The levels measured again on the same signal are the stored ones.
    EXPECT_EQ(text, (c.kept ? existing : std::string()) + block);
  }
  // The file has to be gone first, so that its absence below shows the next run did not create it.
  std::filesystem::remove(path);

  bench.hw.config.settings.DumpGainNorm = false;
  ASSERT_EQ(engine->CalRFSPGainNormOrlin_Normalize(), 0);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no report without DUMPGAINNORM";
}

TEST_F(OrlinFactoryTest, GainNormReportCutsALongSerialNumberAt100Characters) {
  engine->Constants().GetRFPathGainNormCalibConstant().Reset();
  bench.hw.config.settings.DumpGainNorm = true;
  manager.serialNumber = std::string(150, 'S');
  const auto path = HostPath(cCalibrationOrlin::kGainNormReportPath);
  // The report appends to an existing file, so a leftover one would supply the first lines read
  // below.
  std::filesystem::remove(path);
  ASSERT_EQ(engine->CalRFSPGainNormOrlin_Normalize(), 0);
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "") << "the block starts with an empty line";
  ASSERT_TRUE(std::getline(in, line));  // the time
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, std::string(100, 'S'));
  std::filesystem::remove(path);
}

// ------------------------------------------------------------ the self-test dispatcher

TEST_F(OrlinFactoryTest, SelfTestsAnswer3004WithoutAnEngineAndNumbersOutsideAnswer0) {
  // The engine is alive here, so the answer 0 and the untouched hardware come from the number
  // being outside 1 to 18.
  EXPECT_EQ(engine->RunCalibrationSelfTest(0, 5, 1.0, 2.0), 0);
  EXPECT_EQ(engine->RunCalibrationSelfTest(19, 5, 1.0, 2.0), 0);
  EXPECT_TRUE(manager.calls.empty());
  EXPECT_TRUE(bench.hw.rf.accessorCalls.empty());
  // Destroying the engine also withdraws it as the self-test instance, which the dispatcher then
  // finds missing.
  engine.reset();
  for (std::int32_t test = 1; test <= 18; ++test) {
    EXPECT_EQ(VYXOrlin_API::RunCalibrationSelfTestOrlin(test), 3004) << test;
  }
  // 19 still answers 0 without an engine, so the number is judged before the engine is looked for.
  EXPECT_EQ(VYXOrlin_API::RunCalibrationSelfTestOrlin(19), 0);
  EXPECT_TRUE(manager.calls.empty());
}

}  // namespace
