// The factory calibration families of the engine against the recording
// stand-ins: the point set-ups of the attenuator, LF path and flatness
// families, the index check before any write, the generator's level
// controls, the LO1 level store and override, the VCO override read-out, and
// the device manager's calibration-mode bracket of each family.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"

namespace VYXBexel_API::test {
namespace {

// The tracking generator's level DAC and synthesizer, journalled.
class FactoryJournalDac : public VYX_API::iDAC {
 public:
  // Writes into the RF control's own journal, so a DAC call keeps its place among the other
  // hardware accesses and a test can check the order.
  explicit FactoryJournalDac(FakeRFControl& rf) : m_rf(rf) {}
  void SetValue(unsigned code, unsigned mode) override {
    // The mode goes into the text and the code into the value: code 1234 in mode 0 reads
    // "AuxDAC1.SetValue(mode0) 1234" in the journal.
    m_rf.accessorCalls.push_back({"AuxDAC1.SetValue(mode" + std::to_string(mode) + ")", static_cast<double>(code)});
  }

 private:
  FakeRFControl& m_rf;
};

class FactoryJournalLO : public VYX_API::iLO {
 public:
  // The name keeps the two synthesizers apart in the shared journal, and the differing lock waits
  // (300 and 150) show whose wait the engine took.
  FactoryJournalLO(FakeRFControl& rf, std::string name, std::uint16_t lockWaitUs)
      : m_rf(rf), m_name(std::move(name)), m_lockWaitUs(lockWaitUs) {}
  void SetOutputPower(double dBm) override { m_rf.accessorCalls.push_back({m_name + ".SetOutputPower", dBm}); }
  std::uint16_t GetLockWaitTime() override { return m_lockWaitUs; }

 private:
  FakeRFControl& m_rf;
  std::string m_name;
  std::uint16_t m_lockWaitUs;
};

// The engine is given this Windows path while the test writes the file below its own root folder;
// the import must lead the one to the other.
constexpr const char* kFactoryOverrideCsv = "c:\\temp\\_pelterra\\factory-overrides.csv";

// Looks for a whole entry, not a part of one: "IFGain.SetGain 12" does not match an entry that
// ends in 12.5.
bool FactoryHolds(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

class FactoryCalibration : public CalibrationBexelBench {
 protected:
  void SetUp() override {
    CalibrationBexelBench::SetUp();
    rf.controlRegisters = &map;
    rf.lo1 = &lo1;
    rf.tgLO = &tgLO;
    rf.auxDAC1 = &levelDac;
    hw.journalCalls = true;
    // Tuned on the RF path well above the low band, where the common set-up
    // keeps the record's IF attenuation.
    hw.freqSettings.CenterFreq = 2e9;
    Build();
    Forget();
  }
  // Starts a new recording. The settings are not erased but marked by their present number, and
  // Settings returns what was added beyond that mark.
  void Forget() {
    rf.ClearJournal();
    manager.calls.clear();
    hw.calls.clear();
    settingsBefore = manager.SettingCalls().size();
    VYX_API::GLOGGER().resetLog();
  }
  // The manager's settings since Forget.
  std::vector<std::string> Settings() const {
    // Kept in a named copy, because both iterators must come from the same vector.
    const std::vector<std::string> all = manager.SettingCalls();
    return {all.begin() + static_cast<std::ptrdiff_t>(settingsBefore), all.end()};
  }

  // These members outlive each test body, and the journalling ones refer to rf, which belongs to
  // the base class and so exists before them.
  cControlRegistersBexel map;
  FactoryJournalLO lo1{rf, "LO1", 300};
  FactoryJournalLO tgLO{rf, "TG", 150};
  FactoryJournalDac levelDac{rf};
  std::size_t settingsBefore = 0;
};

// The cases share one engine and run in the order listed, and some build on earlier ones: the case
// with a frequency that is no number expects the LO1 table and the module override that the cases
// before it stored. Moving or removing a case can therefore break a later one.
TEST_F(FactoryCalibration, TheEdgeCasesOfTheFamilies) {
  struct Case {
    const char* what;
    std::function<void()> arrange;  // may be empty
    std::function<ReturnStatus()> call;
    ReturnStatus status;
    std::function<void()> check;
  };
  const double freqs[3] = {1e9, 2e9, 3e9};
  // Start values that no call should leave behind by chance; a refused read-out must return with
  // them unchanged.
  double sentinelTemperature = -7.0;
  double core = -1.0, ref = -2.0, range = -3.0;
  std::int32_t offset = -4;
  const std::vector<Case> cases = {
      {"1 dB point 3 is measured at the 31 dB nominal step", nullptr,
       [&] { return engine->CalRFSPRF1dBAtten_SetupHw(3); }, 0,
       [&] {
         // Point 3 stands for 31 dB, not 3 dB, and both attenuators receive it.
         const auto j = rf.Journal();
         EXPECT_TRUE(FactoryHolds(j, "RFAtten.SetAttenuation 31"));
         EXPECT_TRUE(FactoryHolds(j, "StepAtten.SetAttenuation 31"));
         EXPECT_TRUE(FactoryHolds(j, "IFGain.SetGain 12"));
         EXPECT_TRUE(FactoryHolds(j, "IFAtten.SetAttenuation 17"));
         EXPECT_TRUE(FactoryHolds(j, "SetMFC10dBEnable 0,0"));
         EXPECT_EQ(manager.iqBandwidth, 40e6);
       }},
      {"1 dB point 4 is refused before anything is set", nullptr,
       [&] { return engine->CalRFSPRF1dBAtten_SetupHw(4); }, 302,
       [&] {
         // An empty journal shows that the index is checked before the first hardware access, not
         // after part of the set-up.
         EXPECT_EQ(rf.Journal(), std::vector<std::string>{});
         EXPECT_EQ(manager.CallCount("SetIQBandwidth"), 0u);
       }},
      {"10 dB point 1 switches the module attenuator in at the record's RF attenuation", nullptr,
       [&] { return engine->CalRFSPRF10dBAtten_SetupHw(1); }, 0,
       [&] {
         const auto j = rf.Journal();
         // Differs from the 1 dB family, where both of these values are 0.
         EXPECT_TRUE(FactoryHolds(j, "SetMFC10dBEnable 1,0"));
         EXPECT_TRUE(FactoryHolds(j, "RFAtten.SetAttenuation 0"));
       }},
      {"20 dB point 2 is refused before anything is set", nullptr,
       [&] { return engine->CalRFSPRF20dBAtten_SetupHw(2); }, 302,
       [&] { EXPECT_EQ(rf.Journal(), std::vector<std::string>{}); }},
      {"the LF path gain is always measured on the LF path with the IF stage fixed",
       [&] { hw.freqSettings.LFPath = false; }, [&] { return engine->CalLFPathGain_SetupHw(0, 2); }, 0,
       [&] {
         // The case starts with the LF path switched off, so the LF settings below prove that the
         // set-up itself forces the path.
         const auto j = rf.Journal();
         // The common set-up takes the LF path's own IF gain once it is forced there.
         EXPECT_TRUE(FactoryHolds(j, "IFGain.SetGain -11.5"));
         EXPECT_TRUE(FactoryHolds(j, "IFAtten.SetAttenuation 31"));
         EXPECT_TRUE(FactoryHolds(j, "StepAtten.SetAttenuation 8")) << "the LF step attenuator's point 2";
         // The log shows the gain as a whole number, -11 for the -11.5 set above.
         EXPECT_NE(Log().find("rfAttn=8 ifvga=-11 ifAtten=31 meSelect=1 forceLF=1"), std::string::npos) << Log();
       }},
      {"an LO1 level store the table refuses writes nothing to flash", nullptr,
       [&] {
         // A count of 0 is what the table refuses, although the pointers are valid.
         const std::int32_t code = 2, sel = 1;
         return engine->CalLO1Level_SetCalibData(0, freqs, &code, &sel);
       },
       302, [&] { EXPECT_EQ(manager.CallCount("AddFlashFile"), 0u); }},
      {"an LO1 level store the table takes goes to flash at once", nullptr,
       [&] {
         // Three different codes, so the code read back tells which entry answered.
         const std::int32_t codes[3] = {1, 2, 3}, sels[3] = {0, 1, 0};
         return engine->CalLO1Level_SetCalibData(3, freqs, codes, sels);
       },
       0,
       [&] {
         EXPECT_GT(manager.CallCount("AddFlashFile"), 0u);
         std::int32_t code = 0, sel = 0;
         // 2.5 GHz lies between the entries at 2 and 3 GHz and is answered by the lower one: code
         // 2 and select 1, not a value in between.
         EXPECT_EQ(engine->CalLO1Level_GetOutputLevel(2.5e9, &code, &sel), 0);
         EXPECT_EQ(code, 2);
         EXPECT_EQ(sel, 1);
       }},
      {"the module's LO1 level is set without a tune", nullptr,
       [&] { return engine->CalLO1MFCLevel_SetOutputPower(9e9, 3, 1); }, 0,
       [&] {
         EXPECT_EQ(hw.calls, std::vector<std::string>{});
         EXPECT_EQ(rf.Journal(), std::vector<std::string>{});
         std::int32_t code = 0, sel = 0;
         // Set at 9 GHz and asked at 12 GHz: the override does not depend on the frequency.
         EXPECT_EQ(engine->CalLO1MFCLevel_GetOutputLevel(12e9, &code, &sel), 0);
         EXPECT_EQ(code, 3);
         EXPECT_EQ(sel, 1);
       }},
      {"an LO1 level at a frequency that is no number tunes nothing and keeps the override", nullptr,
       [&] {
         // Both paths are tried with codes (4 and 5) that no earlier case stored, so the check
         // below would notice if either had been taken.
         EXPECT_EQ(engine->CalLO1MFCLevel_SetOutputPower(std::nan(""), 4, 0), 302);
         return engine->CalLO1Level_SetOutputPower(std::nan(""), 5, 0);
       },
       302,
       [&] {
         EXPECT_EQ(rf.Journal(), std::vector<std::string>{});
         std::int32_t code = 0, sel = 0;
         // An override taken by mistake would answer 5 here.
         EXPECT_EQ(engine->CalLO1Level_GetOutputLevel(2.5e9, &code, &sel), 0);
         EXPECT_EQ(code, 2) << "the stored entries still answer";
         EXPECT_EQ(engine->CalLO1MFCLevel_GetOutputLevel(12e9, &code, &sel), 0);
         EXPECT_EQ(code, 3) << "the module path's override as it was";
       }},
      {"the reference oscillator's calibration data are not offered", nullptr,
       [&] { return engine->CalRefOsc_GetCalibData(&sentinelTemperature); }, 9901,
       [&] { EXPECT_EQ(sentinelTemperature, -7.0); }},
      {"the VCO override count needs somewhere to go", nullptr,
       [&] { return engine->CalLO1VcoFreqOverride_GetCount(nullptr); }, 302, nullptr},
      {"a VCO override entry beyond the count fills nothing",
       [&] {
         // The stream is a temporary that closes at the end of this statement, so the rows are on
         // disk before the import reads them.
         std::ofstream(root / "_pelterra" / "factory-overrides.csv")
             << "5620.5, 112, 0.5, 1000\n7123.25, 96.125, 1.75, -250\n";
         ASSERT_EQ(engine->CalLO1VcoFreqOverride_ImportCSV(kFactoryOverrideCsv), 0);
       },
       [&] {
         std::int32_t n = -1;
         EXPECT_EQ(engine->CalLO1VcoFreqOverride_GetCount(&n), 0);
         EXPECT_EQ(n, 2);
         // Reads the last valid entry first: index 1 gives -250, the fourth column of the second
         // row. This shows that the read-out works before the refusal is tried.
         EXPECT_EQ(engine->CalLO1VcoFreqOverride_GetEntry(1, &core, &ref, &range, &offset), 0);
         EXPECT_EQ(offset, -250);
         // The successful read has overwritten the start values, so they are set again before the
         // refused one.
         core = -1.0, ref = -2.0, range = -3.0, offset = -4;
         // Entries count from 0, so with two rows the index n = 2 is the first one beyond the end.
         return engine->CalLO1VcoFreqOverride_GetEntry(n, &core, &ref, &range, &offset);
       },
       302,
       [&] {
         EXPECT_EQ(core, -1.0);
         EXPECT_EQ(ref, -2.0);
         EXPECT_EQ(range, -3.0);
         EXPECT_EQ(offset, -4);
       }},
      {"a flatness column of the wrong length is not stored",
       [&] { ASSERT_EQ(engine->CalTGFlatness_InitCalibData(3, freqs), 0); },
       [&] {
         // Four values for a table of three points. The 7 serves as a marker that must not turn up
         // in the stored column.
         const std::int32_t values[4] = {7, 7, 7, 7};
         return engine->CalTGFlatness_SetPowerTable(0, 4, values);
       },
       302,
       [&] {
         std::int32_t n = 0;
         std::int32_t* values = nullptr;
         // The engine allocates the array and the caller owns it, hence the delete[] at the end.
         ASSERT_EQ(engine->CalTGFlatness_GetCalibData(0, &n, &values), 0);
         ASSERT_EQ(n, 3);
         EXPECT_NE(values[0], 7);
         delete[] values;
       }},
      {"the generator's level DAC is set in mode 0", nullptr, [&] { return engine->CalTG_SetLevelDAC(1234); }, 0,
       [&] { EXPECT_EQ(rf.Journal(), std::vector<std::string>{"AuxDAC1.SetValue(mode0) 1234"}); }},
      {"the generator's synthesizer power", nullptr, [&] { return engine->CalTG_SetLOOutputPower(-4); }, 0,
       [&] { EXPECT_EQ(rf.Journal(), std::vector<std::string>{"TG.SetOutputPower -4"}); }},
      {"7 dB of generator attenuation reach the hardware model", nullptr,
       [&] { return engine->CalTG_SetAttenuator(7); }, 0, [&] { EXPECT_EQ(hw.tgAttenuator, 7.0); }},
      // Changed on purpose: a refused setting used to read as success; the
      // factory software now learns of it.
      {"a generator attenuation the hardware model refuses is reported",
       [&] { hw.tgAttenuatorStatus = 302; }, [&] { return engine->CalTG_SetAttenuator(7); }, 302,
       [&] { EXPECT_EQ(hw.tgAttenuator, 7.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    // Reset for each case, because a case may set a refusal and the fake would keep it for the
    // next one.
    hw.tgAttenuatorStatus = 0;
    if (c.arrange) c.arrange();
    // Cleared a second time, so that what a case's preparation recorded is not mistaken for the
    // work of the call. The log is left as it is.
    rf.ClearJournal();
    manager.calls.clear();
    EXPECT_EQ(c.call(), c.status);
    if (c.check) c.check();
  }
}

// The three cases differ in whether the generator is already on and in whether the receiver's
// bandwidth setting fails. The generator's part must come out the same in the last case as in the
// first, with the receiver's status still returned.
TEST_F(FactoryCalibration, TheFlatnessSetUpLeavesTheGeneratorReadyWhateverTheReceiverSetUpReturned) {
  struct Case {
    const char* what;
    bool generatorOn;
    ReturnStatus bandwidthStatus;
    std::vector<std::string> settings;
  };
  const std::vector<Case> cases = {
      {"off: switched on", false, 0,
       {"GetTgEnable()", "SetTgEnable(1)", "SetTgAttenuator(0)", "SetTgBridgeSelect(3)"}},
      {"already on: not switched again", true, 0, {"GetTgEnable()", "SetTgAttenuator(0)", "SetTgBridgeSelect(3)"}},
      {"the receiver's set-up failing", false, 3004,
       {"GetTgEnable()", "SetTgEnable(1)", "SetTgAttenuator(0)", "SetTgBridgeSelect(3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager.tgEnable = c.generatorOn;
    // This makes the receiver's part of the set-up fail, and the same value is expected back from
    // the call below.
    manager.iqBandwidthStatus = c.bandwidthStatus;
    Forget();
    EXPECT_EQ(engine->CalTGFlatness_SetupHw(), c.bandwidthStatus);
    // Compared as a whole list, so the order and the absence of a second switch-on are checked
    // together.
    EXPECT_EQ(Settings(), c.settings);
    const auto j = rf.Journal();
    ASSERT_FALSE(j.empty());
    // The level DAC must be the last hardware access, after the receiver's set-up has finished or
    // failed.
    EXPECT_EQ(j.back(), "AuxDAC1.SetValue(mode0) 200");
    EXPECT_TRUE(manager.tgEnable);
  }
}

// Starting a table switches calibration mode on, and writing it to the device switches it off.
// Each family is checked after both halves, since a mode left on would carry over into the next.
TEST_F(FactoryCalibration, EveryTableFamilyIsBracketedByCalibrationMode) {
  const double freqs[4] = {1e9, 2e9, 3e9, 4e9};
  struct Case {
    const char* family;
    std::function<ReturnStatus()> init;
    std::function<ReturnStatus()> write;
  };
  const std::vector<Case> cases = {
      {"LF path gain", [&] { return engine->CalLFPathGain_InitCalibData(0, false, 4, 4, kLFFreqs); },
       [&] { return engine->CalLFPathGain_WriteToDevice(); }},
      {"RF 1 dB", [&] { return engine->CalRFSPRF1dBAtten_InitCalibData(false, 4, freqs); },
       [&] { return engine->CalRFSPRF1dBAtten_WriteToDevice(); }},
      {"RF 20 dB", [&] { return engine->CalRFSPRF20dBAtten_InitCalibData(false, 4, freqs); },
       [&] { return engine->CalRFSPRF20dBAtten_WriteToDevice(); }},
      {"RF 10 dB", [&] { return engine->CalRFSPRF10dBAtten_InitCalibData(false, 4, freqs); },
       [&] { return engine->CalRFSPRF10dBAtten_WriteToDevice(); }},
      {"TG flatness", [&] { return engine->CalTGFlatness_InitCalibData(4, freqs); },
       [&] { return engine->CalTGFlatness_WriteToDevice(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Forget();
    EXPECT_EQ(c.init(), 0);
    EXPECT_EQ(Settings(), std::vector<std::string>{"SetCalibrationMode(1)"});
    EXPECT_TRUE(manager.calibrationMode);
    // The status of the write is not compared; what matters here is that the mode is left.
    c.write();
    EXPECT_EQ(Settings(), (std::vector<std::string>{"SetCalibrationMode(1)", "SetCalibrationMode(0)"}));
    EXPECT_FALSE(manager.calibrationMode);
  }

  // The reference oscillator and the LO1 levels store at once: no bracket.
  Forget();
  // The same array serves as codes and as selects, as this part looks at the calls to the manager
  // and not at the stored values.
  const std::int32_t codes[4] = {1, 1, 1, 1};
  EXPECT_EQ(engine->CalRefOsc_SetDAC(300), 0);
  EXPECT_EQ(engine->CalRefOsc_WriteToDevice(), 0);
  EXPECT_EQ(engine->CalLO1Level_SetCalibData(4, freqs, codes, codes), 0);
  EXPECT_EQ(engine->CalLO1MFCLevel_SetCalibData(4, freqs, codes, codes), 0);
  EXPECT_EQ(engine->CalLO1Level_SetOutputPower(2e9, 1, 0), 0);
  EXPECT_EQ(engine->CalLO1MFCLevel_SetOutputPower(9e9, 1, 0), 0);
  // Counted over all six calls since Forget, so a single bracket in one of them fails the test.
  EXPECT_EQ(manager.CallCount("SetCalibrationMode"), 0u);
}

// The first lock check answers no and the second yes, which must give exactly two tries. Each try
// repeats the whole sequence between its own braces, and the lock is checked after the closing
// one.
TEST_F(FactoryCalibration, EachLo1LevelTryIsOneTransactionWithItsLockWait) {
  hw.lo1LockAnswers = {false, true};
  ASSERT_EQ(engine->CalLO1Level_SetOutputPower(2.5e9, 3, 1), 0);
  std::vector<std::string> want;
  for (int i = 0; i < 2; ++i) {
    Append(want, {"{", "SetDisableRefToLO1 0", "S 195 10", "Q clear", "hw.SetLO1Freq 1e+08,0 2.5e+09", "Q commit",
                  "S 204 300", "S 206 96", "}", "CheckLo1LockStatus 10000"});
  }
  EXPECT_EQ(rf.Journal(), want);
  std::int32_t code = 0, sel = 0;
  // Set at 2.5 GHz and asked at 7 GHz, with the values from the call and not from a table.
  EXPECT_EQ(engine->CalLO1Level_GetOutputLevel(7e9, &code, &sel), 0) << "the override answers every frequency";
  EXPECT_EQ(code, 3);
  EXPECT_EQ(sel, 1);
}

}  // namespace
}  // namespace VYXBexel_API::test
