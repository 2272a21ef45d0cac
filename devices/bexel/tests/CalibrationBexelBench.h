#pragma once
// The bench of the calibration-engine tests: the engine over the recording
// stand-ins (device manager with an in-memory flash, journalling RF control
// with journalling attenuators and IF gain, hardware model, USB controller,
// synthetic IQ consumer) in the calibration-table fixture, and the writers of
// the tables whose contents the engine loads into its corrections.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/HWBexelBench.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {

using VYX_API::CalibrationBaseConstants;
using VYX_API::RFControlBase;
using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYX_API::test::FakeIQConsumer;
using VYX_API::test::FakeUSBController;

// The IF responses stored: response 0 (high first IF) and response 1 (low first IF).
inline constexpr double kIFCentre[2] = {2.0e9, 3.0e9};
inline constexpr double kIFFirstBin[2] = {1.98e9, 2.99e9};
inline constexpr double kIFStep[2] = {10e6, 5e6};
inline constexpr double kIFTuningOffset[2] = {125e3, -250e3};
inline constexpr float kIFResponse[2][5] = {{-1.5f, -0.25f, 0.0f, -0.75f, -3.0f}, {-0.5f, 0.5f, 0.0f, 0.25f, -1.0f}};
// LF path gain, type 0 row 0: preamp off and on.
inline constexpr double kLFFreqs[4] = {1e6, 5e6, 10e6, 20e6};
inline constexpr float kLFGain[2][4] = {{-3.0f, -3.25f, -3.5f, -4.0f}, {17.0f, 16.5f, 16.0f, 15.0f}};

// A journal entry of a named call with a value, as JournalRFControl writes it.
inline std::string Entry(const std::string& name, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return name + " " + text;
}

// A hardware model with a band plan: band 0 the direct path, then two RF bands.
inline void UseBandPlan(FakeHW& hw, double maxFreq) {
  VYX_API::BandRecord lf{};
  lf.StartFreq = 0.0;
  lf.StopFreq = 22e6;
  lf.LFPath = true;
  VYX_API::BandRecord low{};
  low.StartFreq = 22e6;
  low.StopFreq = 82e6;  // 60 MHz wide: 10 MHz points
  VYX_API::BandRecord wide{};
  wide.StartFreq = 82e6;
  wide.StopFreq = 3e9;
  hw.bandTable = {lf, low, wide};
  hw.hardwareInfo.MaxCenterFreq = maxFreq;
}

// A hardware model that records, when it receives the container, how many
// flash files had been asked for by then.
class HandOverHW : public FakeHW {
 public:
  HandOverHW(FakeDataManager& manager, RFControlBase* rf) : FakeHW(manager, rf), m_fake(manager) {}
  void SetCalibrationConstants(CalibrationBaseConstants* constants) override {
    if (constants != nullptr) requestsAtHandOver = m_fake.flashRequests.size();
    if (constants != nullptr && refuse) throw std::runtime_error("refused by the test");
    FakeHW::SetCalibrationConstants(constants);
    handOvers.push_back(constants);
  }
  // With journalCalls, the lock checks, tunes and generator switches go into
  // the RF control's journal too ("CheckLo1LockStatus 20000", "hw.SetCenterFreq
  // 1e+09", "hw.SetTgEnable 1"), in order with its own entries.
  ReturnStatus CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) override {
    Note("CheckLo1LockStatus", timeoutUsec);
    return FakeHW::CheckLo1LockStatus(locked, timeoutUsec);
  }
  ReturnStatus CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec) override {
    Note("CheckTgLockStatus", timeoutUsec);
    return FakeHW::CheckTgLockStatus(locked, timeoutUsec);
  }
  ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override {
    Note("hw.SetCenterFreq", cf);
    return FakeHW::SetCenterFreq(cf, donotSwapIQ, digitalIF);
  }
  ReturnStatus SetTgEnable(bool on) override {
    Note("hw.SetTgEnable", on ? 1.0 : 0.0);
    return FakeHW::SetTgEnable(on);
  }
  // LO1 alone, as "hw.SetLO1Freq <centre>,<flag> <lo1>"; answers 0.
  ReturnStatus SetLO1Freq(double lo1, double cf, bool flag) override {
    Note("hw.SetLO1Freq " + Entry("", cf).substr(1) + "," + (flag ? "1" : "0"), lo1);
    calls.push_back("SetLO1Freq");
    return VYX_API::noError;
  }
  // The generator attenuator as FakeHW keeps it, answering tgAttenuatorStatus.
  ReturnStatus SetTgAttenuator(double dB) override {
    FakeHW::SetTgAttenuator(dB);
    return tgAttenuatorStatus;
  }
  ReturnStatus tgAttenuatorStatus = VYX_API::noError;
  bool journalCalls = false;
  std::size_t requestsAtHandOver = 0;
  bool refuse = false;
  std::vector<CalibrationBaseConstants*> handOvers;

 private:
  void Note(const std::string& name, double value) {
    if (journalCalls && rfControl != nullptr) static_cast<FakeRFControl*>(rfControl)->accessorCalls.push_back({name, value});
  }
  FakeDataManager& m_fake;
};

class CalibrationBexelBench : public VYX_API::test::CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    hw.hardwareInfo.PcbRevision = 9;
    hw.hardwareInfo.MaxCenterFreq = 7.5e9;
    hw.hardwareInfo.DefaultRefOscDacCode = 512;
    rf.rfAttenuator = &rfAtten;
    rf.stepAttenuator = &stepAtten;
    rf.ifAttenuator = &ifAtten;
    rf.ifGain = &ifGain;
    CalibConstantBase::SetTestStationVersion(nullptr);
  }
  void TearDown() override {
    engine.reset();
    CalibConstantBase::SetTestStationVersion(nullptr);
    CalibTableFixture::TearDown();
  }
  cCalibrationBexel& Build() {
    engine = std::make_unique<cCalibrationBexel>(manager, rf, hw, usb, iq);
    return *engine;
  }

  void WriteIFTable() {
    VYXBexel_API::IFChanRespCalibConstant t(manager, hw);
    DSPL::iIFChanRespCalibConstant& i = t;
    ASSERT_EQ(i.InitCalibData(2, 5), 0);
    for (int r = 0; r < 2; ++r) {
      hw.freqSettings.TuningOffset = kIFTuningOffset[r];
      ASSERT_EQ(i.SetCalibData(r, kIFCentre[r], kIFFirstBin[r], kIFStep[r], 5, kIFResponse[r]), 0);
    }
    hw.freqSettings.TuningOffset = 0.0;
    ASSERT_EQ(i.WriteToDevice(), 0);
  }
  void WriteLFTable() {
    VYXBexel_API::LFPathGainCalibConstant t(manager, hw);
    const double temps[4] = {30.0, 30.0, 30.0, 30.0};
    const int rows[3] = {4, 2, 2};
    for (int type = 0; type < 3; ++type)
      for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(t.InitCalibData(type, p == 1, rows[type], 4, kLFFreqs), 0);
        for (int r = 0; r < rows[type]; ++r) {
          float g[4];
          for (int k = 0; k < 4; ++k) g[k] = kLFGain[p][k] - 2.0f * r - 5.0f * type;
          ASSERT_EQ(t.SetCalibData(type, r, 4, g, temps), 0);
        }
      }
    ASSERT_EQ(t.WriteToDevice(), 0);
  }
  void WriteRFTable() {
    VYXBexel_API::RFChanRespCalibConstant t(manager, hw);
    DSPL::iRFChanRespCalibConstant& i = t;
    const double offsets[5] = {-20e6, -10e6, 0.0, 10e6, 20e6};
    const double freqs[3] = {1e9, 2e9, 3e9};
    for (bool preamp : {false, true}) {
      ASSERT_EQ(i.InitCalibData(preamp, 5, offsets, 3, freqs), 0);
      for (std::int32_t r = 0; r < 3; ++r) {
        const float sign = preamp ? -1.0f : 1.0f;
        const float row[5] = {sign * (0.5f + r), sign * 0.25f, 0.0f, -sign * 0.25f, -sign * (0.5f + r)};
        ASSERT_EQ(i.SetCalibData(r, 5, row), 0);
      }
    }
    ASSERT_EQ(i.WriteToDevice(), 0);
  }
  // A comb table (PRBS normalisation or high-band phase) of n lines.
  template <class Table>
  void WriteCombTable(int n, double centre) {
    Table t(manager, hw);
    DSPL::VecReal32 mag(n), phase(n);
    for (int k = 0; k < n; ++k) {
      mag[k] = -0.01f * static_cast<float>(k);
      phase[k] = 0.001f * static_cast<float>(k);
    }
    t.Resize(1, n);
    ASSERT_EQ(t.SetCalibData(0, mag, phase, centre, -1e6, 1e6 / static_cast<double>(n), 0.0, false), 0);
    ASSERT_EQ(t.WriteToDevice(), 0);
  }

  FakeDataManager manager;
  JournalRFControl rf;
  HandOverHW hw{manager, &rf};
  FakeUSBController usb;
  FakeIQConsumer iq;
  JournalAttenuator rfAtten{rf, "RFAtten"};
  JournalAttenuator stepAtten{rf, "StepAtten"};
  JournalAttenuator ifAtten{rf, "IFAtten"};
  JournalGain ifGain{rf};
  std::unique_ptr<cCalibrationBexel> engine;
};


}  // namespace VYXBexel_API::test
