// The Bexel/Cazmir calibration engine over recording fakes and an in-memory
// flash: construction (the container first and handed to the hardware
// model, the corrections filled only from enabled tables, an unwound failure),
// a destruction that touches neither the hardware model nor the RF control,
// the structural slots and the default bodies it keeps, the IF and RF
// channel-response loaders and families, and the hardware set-up of the
// calibration measurements.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/bexel/tests/CalibrationBexelBench.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::CalibrationBase;
using VYX_API::GLOGGER;

using CalibrationBexelTest = CalibrationBexelBench;

// ---- construction and destruction

TEST_F(CalibrationBexelTest, EmptyFlashBuildsWithEveryCorrectionAtItsDefaults) {
  // The flash holds no table yet, so these are the values the constructor leaves when nothing can
  // be loaded. The other tests write their tables before calling Build(), because the loading
  // happens during construction.
  cCalibrationBexel& cal = Build();
  ASSERT_NE(cal.GetCalibrationConstants(), nullptr);
  // Both accessors must name the same container object, since the hardware model keeps the pointer
  // and the tests change tables through the reference.
  EXPECT_EQ(cal.GetCalibrationConstants(), &cal.GetConstants());
  // The container loaded all its tables before the hardware model got it, and once.
  ASSERT_EQ(hw.handOvers.size(), 1u);
  EXPECT_EQ(hw.handOvers[0], cal.GetCalibrationConstants());
  EXPECT_GT(hw.requestsAtHandOver, 0u);
  // The count taken at the hand-over equals the count after construction, so a table requested
  // from flash after the hardware model got the container would fail here.
  EXPECT_EQ(hw.requestsAtHandOver, manager.flashRequests.size());

  // No correction is selected by construction; the pointer stays null although the correction
  // objects themselves exist and can be reached by index.
  EXPECT_EQ(cal.GetChannelCorrection(), nullptr);
  EXPECT_FALSE(cal.GetUseSingleCorrection());
  EXPECT_EQ(cal.GetAdcCaptureLength(), 8192);
  // Walks every correction slot, including slot 4, which neither the IF nor the RF loader fills.
  for (int i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i) {
    ChannelCorrection& c = cal.GetCorrection(i);
    EXPECT_FALSE(c.HasResponse()) << i;
    EXPECT_FALSE(c.GetCorrectionEnable()) << i;
    EXPECT_FALSE(c.GetFlatnessCorrectionEnable()) << i;
    EXPECT_FALSE(c.GetHighBandPhase().present) << i;
  }
  EXPECT_FALSE(cal.GetPlaybackChannelCorrection().HasResponse());
  EXPECT_FALSE(cal.GetIFNormCorrection(0).HasMeasurement());
  EXPECT_FALSE(cal.GetHDRNormCorrection().IsValid());
  // Building touched no hardware.
  EXPECT_TRUE(rf.Journal().empty());
  // Reading the tables must not enter the calibration mode; the InitCalibData call of the IF
  // family is what switches it on.
  EXPECT_FALSE(manager.calibrationMode);
}

TEST_F(CalibrationBexelTest, EnabledTablesFillTheirCorrections) {
  // All five tables must be in flash before Build(), because the constructor is what copies them
  // into the corrections.
  WriteIFTable();
  WriteLFTable();
  WriteRFTable();
  WriteCombTable<VYXBexel_API::PRBSNormCalibConstant>(9, 43e6);
  WriteCombTable<VYXBexel_API::HighPhaseCalibConstant>(9, 4.501e9);
  cCalibrationBexel& cal = Build();

  // Correction 0 (low first IF) took response 1, correction 1 response 0.
  for (int index : {0, 1}) {
    // The indices are crossed: correction 0 is compared with response 1 and correction 1 with
    // response 0. A loader that used the same index on both sides would fail on the frequencies
    // below.
    const int response = index == 0 ? 1 : 0;
    ChannelCorrection& c = cal.GetCorrection(index);
    SCOPED_TRACE(index);
    EXPECT_TRUE(c.GetCorrectionEnable());
    EXPECT_EQ(c.GetMode(), ChannelCorrection::kModeRF);
    ASSERT_EQ(c.GetTableFreqs().GetSize(), 5);
    for (int k = 0; k < 5; ++k) {
      // The table stores a first bin and a step, and the correction holds the expanded axis: bin k
      // lies at first + k * step, so five bins end at first + 4 * step.
      EXPECT_DOUBLE_EQ(c.GetTableFreqs()[k], kIFFirstBin[response] + k * kIFStep[response]);
      EXPECT_DOUBLE_EQ(c.GetTableAmpl()[k], kIFResponse[response][k]);
    }
    EXPECT_DOUBLE_EQ(c.GetIFCenterFreq(), kIFCentre[response]);
    EXPECT_DOUBLE_EQ(c.GetResponseOffset(), kIFTuningOffset[response]);
    // The RF records switch the flatness correction on; the high-band phase is present.
    EXPECT_TRUE(c.GetFlatnessCorrectionEnable());
    EXPECT_TRUE(c.GetHighBandPhase().present);
    // The comb was written with 4.501 GHz as its frequency argument, and that value must arrive as
    // the first parameter of the phase record.
    EXPECT_DOUBLE_EQ(c.GetHighBandPhase().a, 4.501e9);
  }
  // Corrections 2 and 3: the LF path gains with the preamp on and off.
  for (int index : {2, 3}) {
    // The gain rows are indexed by preamp state, so correction 2 takes row 1 (preamp on) and
    // correction 3 takes row 0 (preamp off).
    const int preamp = index == 2 ? 1 : 0;
    ChannelCorrection& c = cal.GetCorrection(index);
    SCOPED_TRACE(index);
    EXPECT_TRUE(c.GetCorrectionEnable());
    EXPECT_TRUE(c.GetFlatnessCorrectionEnable());
    EXPECT_EQ(c.GetMode(), ChannelCorrection::kModeLF);
    ASSERT_EQ(c.GetTableFreqs().GetSize(), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_DOUBLE_EQ(c.GetTableFreqs()[k], kLFFreqs[k]);
      EXPECT_DOUBLE_EQ(c.GetTableAmpl()[k], kLFGain[preamp][k]);
    }
    // The high-band phase belongs to the two RF corrections; the LF ones must stay without it even
    // though its table is valid.
    EXPECT_FALSE(c.GetHighBandPhase().present);
  }
  // Correction 4 and the playback correction receive none of these.
  EXPECT_FALSE(cal.GetCorrection(4).HasResponse());
  EXPECT_FALSE(cal.GetCorrection(4).GetCorrectionEnable());
  EXPECT_FALSE(cal.GetPlaybackChannelCorrection().HasResponse());
  // The factory PRBS comb is the IF normalisation's reference.
  EXPECT_TRUE(cal.GetIFNormCorrection(0).HasMeasurement());
  EXPECT_FALSE(cal.GetIFNormCorrection(1).HasMeasurement());
}

TEST_F(CalibrationBexelTest, RFRecordsGiveTheFlatnessOfEachPreampState) {
  // The flatness is evaluated on the frequency grid of the IF response, so the IF table is needed
  // here as well as the RF records.
  WriteIFTable();
  WriteRFTable();
  cCalibrationBexel& cal = Build();
  ChannelCorrection& c = cal.GetCorrection(1);
  // The response grid of response 0 lies at -20, -10, 0, 10 and 20 MHz from its centre.
  c.SetCenterFreq(2e9);
  for (int preamp : {0, 1}) {
    // The preamp state selects the set of RF records, and UpdateFlatness() has to run again after
    // the change for GetFlatness() to be compared with the new state.
    c.SetPreampSetting(preamp);
    ASSERT_EQ(c.UpdateFlatness(), 0);
    ASSERT_EQ(c.GetFlatness().GetSize(), 5);
    // The two record sets are mirror images: with the preamp off the flatness runs from +1.5 at
    // -20 MHz to -1.5 at +20 MHz, and with it on from -1.5 to +1.5. Mixing up the sets flips the
    // sign.
    const double sign = preamp == 1 ? -1.0 : 1.0;
    EXPECT_NEAR(c.GetFlatness()[0], sign * 1.5, 1e-6) << preamp;  // row of 2 GHz
    EXPECT_NEAR(c.GetFlatness()[4], -sign * 1.5, 1e-6) << preamp;
  }
}

TEST_F(CalibrationBexelTest, DisabledIFTableLeavesTheRFCorrectionsSwitchedAsTheyWere) {
  // The LF table alone is written, so the IF table counts as disabled while the LF corrections are
  // still filled.
  WriteLFTable();
  cCalibrationBexel& cal = Build();
  EXPECT_FALSE(cal.GetCorrection(0).GetCorrectionEnable());
  // Switched on by hand so that the two corrections differ before the reload. A loader that forced
  // the flag either way would then be caught on one of them.
  cal.GetCorrection(0).SetCorrectionEnable(true);
  // A disabled table is not an error: the loader answers 0, supplies no response and leaves the
  // enable flag alone.
  EXPECT_EQ(cal.LoadIFChannelResponse(0), 0);
  EXPECT_EQ(cal.LoadIFChannelResponse(1), 0);
  EXPECT_TRUE(cal.GetCorrection(0).GetCorrectionEnable());
  EXPECT_FALSE(cal.GetCorrection(1).GetCorrectionEnable());
  EXPECT_FALSE(cal.GetCorrection(0).HasResponse());
  EXPECT_FALSE(cal.GetCorrection(1).HasResponse());
  EXPECT_EQ(cal.GetCorrection(0).GetTableFreqs().GetSize(), 0);
  // The LF correction still has its response.
  EXPECT_TRUE(cal.GetCorrection(2).HasResponse());
  EXPECT_EQ(cal.GetCorrection(2).GetTableFreqs().GetSize(), 4);
}

TEST_F(CalibrationBexelTest, LoadersRefuseIndicesOutsideTheirCorrections) {
  WriteIFTable();
  WriteRFTable();
  cCalibrationBexel& cal = Build();
  // Set to a known state first, so that a refused load that still switched the flatness correction
  // on would show below.
  cal.GetCorrection(4).SetFlatnessCorrectionEnable(false);
  // Index 4 is a real correction slot but has no IF response, -1 and 5 lie outside the array; all
  // three get the same status 302.
  for (std::int32_t index : {4, -1, 5}) EXPECT_EQ(cal.LoadIFChannelResponse(index), 302) << index;
  // The RF loader accepts fewer slots: 2 and 3 are the LF corrections, whose flatness comes from
  // their own table, so they are refused along with 4 and -1.
  for (std::int32_t index : {2, 3, 4, -1}) EXPECT_EQ(cal.LoadRFChannelResponse(index), 302) << index;
  EXPECT_FALSE(cal.GetCorrection(4).HasResponse());
  EXPECT_FALSE(cal.GetCorrection(4).GetFlatnessCorrectionEnable());
  EXPECT_FALSE(cal.GetCorrection(2).GetFlatnessCorrectionEnable());
}

TEST_F(CalibrationBexelTest, CombLoadersWithInvalidTablesClearTheirTargets) {
  WriteCombTable<VYXBexel_API::PRBSNormCalibConstant>(9, 43e6);
  WriteCombTable<VYXBexel_API::HighPhaseCalibConstant>(9, 4.501e9);
  cCalibrationBexel& cal = Build();
  // Proves that the phase was loaded at construction; without this the cleared state checked below
  // could simply be the default.
  ASSERT_TRUE(cal.GetCorrection(0).GetHighBandPhase().present);
  // Disabling the table in the container makes it invalid without touching flash, and calling the
  // loader again has to remove the old phase from both RF corrections.
  cal.GetConstants().GetHighPhaseCalibConstant().SetEnable(false);
  cal.LoadHighBandPhase();
  EXPECT_FALSE(cal.GetCorrection(0).GetHighBandPhase().present);
  EXPECT_FALSE(cal.GetCorrection(1).GetHighBandPhase().present);

  ASSERT_TRUE(cal.GetIFNormCorrection(0).HasMeasurement());
  cal.GetConstants().GetPRBSNormCalibConstant().SetEnable(false);
  // As with the IF loader, a disabled table gives status 0. The reference has to be dropped all
  // the same, so that no stale comb stays in use.
  EXPECT_EQ(cal.LoadPrbsNormReference(), 0);
  EXPECT_FALSE(cal.GetIFNormCorrection(0).HasMeasurement());
}

TEST_F(CalibrationBexelTest, FailedHandOverUnwindsTheContainer) {
  // The fake hardware model now throws when it is handed the container, which happens after the
  // tables have been loaded.
  hw.refuse = true;
  EXPECT_THROW(Build(), std::runtime_error);
  // The constructor threw, so the fixture has no engine to own, and the destructor of the engine
  // does not run; releasing the container is left to the unwinding of the members already built.
  EXPECT_EQ(engine, nullptr);
  // The hardware model is not left holding the container that went (the
  // container itself is released: the sanitizer build checks).
  EXPECT_EQ(hw.calibrationConstants, nullptr);
}

TEST_F(CalibrationBexelTest, DestructionTouchesNeitherTheHardwareModelNorTheRFControl) {
  WriteIFTable();
  WriteLFTable();
  // Deleted in the manager's order: the hardware model and the RF control first.
  auto ownRF = std::make_unique<FakeRFControl>();
  auto ownHW = std::make_unique<FakeHW>(manager, ownRF.get());
  // Held by a raw pointer and not by the fixture, so that the test decides the order in which the
  // three objects go.
  auto* cal = new cCalibrationBexel(manager, *ownRF, *ownHW, usb, iq);
  // Taken after construction, so that the comparison at the end sees just the calls made by the
  // destructor.
  const std::size_t managerCalls = manager.calls.size();
  // Both collaborators are gone before the engine, so its references to them dangle by now. A
  // destructor that used either one would access freed memory.
  ownHW.reset();
  ownRF.reset();
  CalibrationBase* base = cal;
  delete base;  // through the interface's virtual destructor
  EXPECT_EQ(manager.calls.size(), managerCalls);
}

// ---- structural slots and the default bodies kept

TEST_F(CalibrationBexelTest, UnsupportedSlotsAnswer9901AndChangeNothing) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  // Cleared after Build(), so that the empty checks at the end cover the slot calls alone.
  rf.ClearJournal();
  manager.calls.clear();
  // The output arguments start with recognisable values, because an unsupported slot must return
  // 9901 and also leave its outputs unwritten. The checks below compare them with 7, 2.5 and 1.5
  // and the null pointers.
  int arg = 7;
  double value = 2.5;
  unsigned code = 7;
  float level = 1.5f;
  const float gains[1] = {1.0f};
  const double freqs[1] = {1e6};
  float* gainArray = nullptr;
  double* freqArray = nullptr;
  EXPECT_EQ(base.CalRefOsc_GetCalibData(&value), 9901);
  EXPECT_EQ(base.RunCalibrationSelfTest(1, 2, 3.0, 4.0), 9901);
  EXPECT_EQ(base.CalLFPathGainOrlin_Run(&code, 1.0, 2.0), 9901);
  EXPECT_EQ(base.CalLFPathGainOrlin_GetHWSettings(1, 2, &arg, 1, freqs), 9901);
  EXPECT_EQ(base.CalRFSPIFVgaOrlin_SetupHw(1), 9901);
  EXPECT_EQ(base.CalRFSPRFAttenOrlin_GetTable(1, &arg, &gainArray, &freqArray), 9901);
  EXPECT_EQ(base.CalRFSPGainOrlin_SetCalibDataEx(1, 1, gains), 9901);
  EXPECT_EQ(base.CalRFSPGainOrlin_GetTable(&level), 9901);
  EXPECT_EQ(base.CalRFSPGainNormOrlin_Measure(), 9901);
  EXPECT_EQ(base.CalIFChanRespNormOrlin_GetCalibData(1, &arg, &freqArray, &gainArray), 9901);
  EXPECT_EQ(base.NormDataOrlin_Run(), 9901);
  EXPECT_EQ(arg, 7);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(level, 1.5f);
  EXPECT_EQ(gainArray, nullptr);
  EXPECT_EQ(freqArray, nullptr);
  // (The LO1 VCO override slots, which release their path argument, are the
  // engine's own now: cCalibrationBexelFactoryTest.cpp.)
  EXPECT_TRUE(rf.Journal().empty());
  EXPECT_TRUE(manager.calls.empty());
  EXPECT_EQ(cal.GetChannelCorrection(), nullptr);
}

TEST_F(CalibrationBexelTest, SingleCorrectionFlagAndTestStationText) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  base.SetUseSingleCorrection(true);
  EXPECT_TRUE(base.GetUseSingleCorrection());
  base.SetUseSingleCorrection(false);
  EXPECT_FALSE(base.GetUseSingleCorrection());

  // Longer than the stored text may be: of the 60 characters the first 49 are kept, and the call
  // still answers 0.
  const std::string text(60, 's');
  EXPECT_EQ(base.SetTestStationVersion(text.c_str()), 0);
  // The text is read back without an object, so it is shared by all calibration tables and
  // outlives this engine; a test that depends on it has to set it itself.
  EXPECT_EQ(std::string(CalibConstantBase::GetTestStationVersion()), std::string(49, 's'));
  EXPECT_EQ(base.SetTestStationVersion("Station 7"), 0);
  // The shorter text must replace the long one completely, with none of the earlier characters
  // left behind it.
  EXPECT_STREQ(CalibConstantBase::GetTestStationVersion(), "Station 7");
}

TEST_F(CalibrationBexelTest, ReferenceOscillatorSlotsGoToItsTable) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  std::int32_t code = -1;
  EXPECT_EQ(base.CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 512);  // no table: the hardware's default
  // A null output pointer is refused with 302 and does not disturb the value set next.
  EXPECT_EQ(base.CalRefOsc_GetDAC(nullptr), 302);
  EXPECT_EQ(base.CalRefOsc_SetDAC(600), 0);
  EXPECT_EQ(base.CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 600);
  EXPECT_EQ(base.CalRefOsc_WriteToDevice(), 0);
  // Changes the value in memory after 600 was stored. Reading back 600 below then proves that
  // ReadFromDevice() fetched the flash copy and did not just keep what was in memory.
  ASSERT_EQ(base.CalRefOsc_SetDAC(700), 0);
  EXPECT_EQ(base.CalRefOsc_ReadFromDevice(), 0);
  EXPECT_EQ(base.CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 600);
  // Unlike the IF family, storing the oscillator value must not leave the calibration mode
  // switched on.
  EXPECT_FALSE(manager.calibrationMode);
}

// ---- the channel-response families

TEST_F(CalibrationBexelTest, IFFamilyBracketsTheCalibrationModeAndForwards) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  // The mode is entered even though the table refuses a single response with 302, so a failed
  // initialisation leaves it on.
  EXPECT_EQ(base.CalIFChanResp_InitCalibData(1, 5), 302);  // the table's status
  EXPECT_TRUE(manager.calibrationMode);
  // Reset by hand, so that the next check proves that the successful call switches the mode on by
  // itself.
  manager.calibrationMode = false;
  ASSERT_EQ(base.CalIFChanResp_InitCalibData(2, 5), 0);
  EXPECT_TRUE(manager.calibrationMode);
  // Both responses have to be filled in before the table is written; the values are the same ones
  // the loader tests use.
  for (int r = 0; r < 2; ++r)
    ASSERT_EQ(base.CalIFChanResp_SetCalibData(r, kIFCentre[r], kIFFirstBin[r], kIFStep[r], 5, kIFResponse[r]), 0);
  double centre = 0, first = 0, step = 0, offset = 1;
  std::int32_t bins = 0;
  float* response = nullptr;
  bool highSide = true;
  ASSERT_EQ(base.CalIFChanResp_GetCalibData(1, &centre, &first, &step, &bins, &response, &offset, &highSide), 0);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(bins, 5);
  EXPECT_DOUBLE_EQ(centre, kIFCentre[1]);
  EXPECT_EQ(std::memcmp(response, kIFResponse[1], sizeof kIFResponse[1]), 0);
  // The read-out allocates the array and passes ownership to the caller, which has to release it
  // with delete[].
  delete[] response;
  EXPECT_EQ(base.CalIFChanResp_WriteToDevice(), 0);
  // Writing ends the bracket that InitCalibData opened; the calls that set and get the data in
  // between do not touch the mode.
  EXPECT_FALSE(manager.calibrationMode);
  EXPECT_TRUE(manager.GetFlashFile(0, "qz_ifChanRespCC.bin", nullptr));
  // Reading the stored file back has to give an enabled table, which shows that the write marked
  // it as valid.
  EXPECT_EQ(base.CalIFChanResp_ReadFromDevice(), 0);
  EXPECT_TRUE(cal.GetConstants().GetIFChanRespCalibConstant().GetEnable());
  // Storing a table does not reload the corrections.
  EXPECT_FALSE(cal.GetCorrection(0).HasResponse());
}

TEST_F(CalibrationBexelTest, IFSetupHwAppliesThePointSettings) {
  hw.freqSettings.LFPath = false;
  hw.freqSettings.CenterFreq = 1e9;
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  // The point records are created by InitCalibData, so without it the set-up fails before any
  // hardware is written, as the empty journal shows.
  EXPECT_EQ(base.CalIFChanResp_SetupHw(0), 302);  // no calibration started: no point records
  EXPECT_TRUE(rf.Journal().empty());
  ASSERT_EQ(base.CalIFChanResp_InitCalibData(2, 5), 0);
  VYXBexel_API::IFChanRespCalibConstant::PointRecord point{};
  // The expected settings are read from the table itself, so this test checks that they are
  // forwarded and not how they were chosen.
  ASSERT_EQ(cal.GetConstants().GetIFChanRespCalibConstant().GetPointSettings(&point, 1), 0);
  rf.ClearJournal();
  ASSERT_EQ(base.CalIFChanResp_SetupHw(1), 0);
  EXPECT_EQ(manager.iqBandwidth, point.Span);
  EXPECT_EQ(cal.GetAdcCaptureLength(), point.SampleCount);
  // The journal is compared as a whole, which fixes the order too. The RF attenuation goes to both
  // attenuators, and preamp, 20 dB attenuator and ME amplifier stay off for this measurement.
  const std::vector<std::string> expected = {
      "SetMFC10dBEnable 0,0", "Set20dBAttenSelect 0", "SetPreampSelect 0", "SetPreampEnable 0",
      "SetMFC20dBThruPreampPath 1", "SetMEAmpSelect 0", "SetMEAmpEnable 0",
      Entry("RFAtten.SetAttenuation", point.RFAttenuation),
      Entry("StepAtten.SetAttenuation", point.RFAttenuation),
      Entry("IFGain.SetGain", point.IFVGAGain),
      Entry("IFAtten.SetAttenuation", point.IFAttenuation),
  };
  EXPECT_EQ(rf.Journal(), expected);
}

TEST_F(CalibrationBexelTest, RFFamilyListsTheCalibrationFrequencies) {
  // The band plan has to be in place before the engine is built and asked for its frequencies; the
  // calibration list follows from it.
  UseBandPlan(hw, 3e9);
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  DSPL::VecReal64 expected;
  // The container's own list is the reference: the family must pass on the same points, in the
  // same order and number.
  cal.GetConstants().GetRFChanRespConstant()->GetCalFrequencies(expected);
  ASSERT_GT(expected.GetSize(), 0);
  std::int32_t count = -1;
  EXPECT_EQ(base.CalRFChanResp_GetPointCount(&count), 0);
  EXPECT_EQ(count, expected.GetSize());
  double* freqs = nullptr;
  EXPECT_EQ(base.CalRFChanResp_GetFreqs(&freqs), 0);
  ASSERT_NE(freqs, nullptr);
  for (int i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(freqs[i], expected[i]) << i;
  // The frequency array belongs to the caller, as with the IF response, and is released with
  // delete[].
  delete[] freqs;
  EXPECT_EQ(base.CalRFChanResp_GetPointCount(nullptr), 302);
  EXPECT_EQ(base.CalRFChanResp_GetFreqs(nullptr), 302);
}

TEST_F(CalibrationBexelTest, RFFamilyForThirtySevenFrequencies) {
  // Band 1 (23 to 82 MHz, 10 MHz points and its top) gives 6; band 2 cut at
  // 500 MHz (4 edge points on each side, 15 MHz middle steps) the other 31.
  UseBandPlan(hw, 500e6);
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  std::int32_t count = 0;
  ASSERT_EQ(base.CalRFChanResp_GetPointCount(&count), 0);
  EXPECT_EQ(count, 37);
  double* freqs = nullptr;
  ASSERT_EQ(base.CalRFChanResp_GetFreqs(&freqs), 0);
  ASSERT_NE(freqs, nullptr);
  EXPECT_DOUBLE_EQ(freqs[0], 23e6);
  // The two bands give 6 + 31 = 37 points, so the last index is 36, and the list ends exactly at
  // the 500 MHz limit.
  EXPECT_DOUBLE_EQ(freqs[36], 500e6);
  delete[] freqs;
}

TEST_F(CalibrationBexelTest, RFFamilyLeavesTheCalibrationModeOnlyOnWrite) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  const double offsets[3] = {-10e6, 0.0, 10e6};
  const double freqs[2] = {1e9, 2e9};
  ASSERT_EQ(base.CalRFChanResp_InitCalibData(false, 3, offsets, 2, freqs), 0);
  EXPECT_FALSE(manager.calibrationMode);
  // The mode flag alone could hide a call that switched it on and off again, so the number of
  // calls is checked as well.
  EXPECT_EQ(manager.CallCount("SetCalibrationMode"), 0u);
  EXPECT_EQ(base.CalRFChanResp_InitCalibData(false, 0, offsets, 2, freqs), 302);  // the table's status
  const float row[3] = {0.5f, 0.0f, -0.5f};
  for (std::int32_t r = 0; r < 2; ++r) ASSERT_EQ(base.CalRFChanResp_SetCalibData(r, 3, row), 0);
  // The table was set up for two frequencies, so rows 0 and 1 exist and row 2 is refused.
  EXPECT_EQ(base.CalRFChanResp_SetCalibData(2, 3, row), 302);
  // The table keeps separate data for the two values of the first argument; both sets are filled
  // before it is written.
  ASSERT_EQ(base.CalRFChanResp_InitCalibData(true, 3, offsets, 2, freqs), 0);
  for (std::int32_t r = 0; r < 2; ++r) ASSERT_EQ(base.CalRFChanResp_SetCalibData(r, 3, row), 0);
  // The write has to end with the mode off whether it was on or off before, so both starting
  // states are tried.
  for (bool before : {true, false}) {
    manager.calibrationMode = before;
    EXPECT_EQ(base.CalRFChanResp_WriteToDevice(), 0);
    EXPECT_FALSE(manager.calibrationMode) << before;
  }
  EXPECT_EQ(base.CalRFChanResp_ReadFromDevice(), 0);
  EXPECT_TRUE(cal.GetConstants().GetRFChanRespConstant()->GetEnable());
}

// ---- the hardware set-up of the calibration measurements

struct SetupCase {
  const char* name;
  bool lfPath;
  double centreHz;
  bool forceLF;
  bool preamp, atten20dB, meAmp;
  // On the LF path, reported or forced, -11.5 and 31 replace the passed values. At centres of 20
  // and 25 MHz on the RF path the gain stays 12 and just the attenuation becomes 31.
  double expectIFGain, expectIFAtten;
  // The preamp decides first and gives 0, even with the 20 dB attenuator on; without it the
  // attenuator gives 2, and neither gives 1.
  int expectPath;  // SetMFC20dBThruPreampPath
  // Becomes 1 when the ME amplifier is asked for or the LF path is forced. A path that is LF by
  // the reported settings does not set it by itself.
  int expectMESelect;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

// Adds the case parameter to the usual bench, so the parameterised test runs with the same fakes
// as the plain ones.
class SetupHwForCalibrationTest : public CalibrationBexelTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupHwForCalibrationTest, WritesTheSetUpInOrder) {
  const SetupCase& c = GetParam();
  hw.freqSettings.LFPath = c.lfPath;
  hw.freqSettings.CenterFreq = c.centreHz;
  cCalibrationBexel& cal = Build();
  rf.ClearJournal();
  manager.calls.clear();
  // The arguments are span, samples, 10 dB switch, 20 dB attenuator, preamp, ME amplifier, RF
  // attenuation, IF gain, IF attenuation and the forced LF path.
  ASSERT_EQ(cal.SetupHwForCalibration(20e6, 5000, true, c.atten20dB, c.preamp, c.meAmp, 15.0, 12.0, 17.0, c.forceLF),
            0);
  const std::vector<std::string> expected = {
      "SetMFC10dBEnable 1,0",
      std::string("Set20dBAttenSelect ") + (c.atten20dB ? "1" : "0"),
      std::string("SetPreampSelect ") + (c.preamp ? "1" : "0"),
      std::string("SetPreampEnable ") + (c.preamp ? "1" : "0"),
      "SetMFC20dBThruPreampPath " + std::to_string(c.expectPath),
      "SetMEAmpSelect " + std::to_string(c.expectMESelect),
      std::string("SetMEAmpEnable ") + (c.meAmp ? "1" : "0"),
      "RFAtten.SetAttenuation 15",
      "StepAtten.SetAttenuation 15",
      Entry("IFGain.SetGain", c.expectIFGain),
      Entry("IFAtten.SetAttenuation", c.expectIFAtten),
  };
  EXPECT_EQ(rf.Journal(), expected);
  // The bandwidth comes first and the trigger last; a failure of the bandwidth step therefore
  // leaves the later settings untouched.
  const std::vector<std::string> managerCalls = {"SetIQBandwidth", "SetIQRecordLength", "SetTriggerMode",
                                                 "SetTriggerPositionPercent"};
  EXPECT_EQ(manager.calls, managerCalls);
  EXPECT_EQ(manager.iqBandwidth, 20e6);
  // The 5000 samples asked for are rounded up to the next power of two, 8192, and the IQ record
  // length is half of that, 4096.
  EXPECT_EQ(cal.GetAdcCaptureLength(), 8192);
  EXPECT_EQ(manager.iqRecordLength, 4096);
  EXPECT_EQ(manager.triggerMode, 0);
  EXPECT_EQ(manager.triggerPositionPercent, 50.0);
}

// The cases cover both paths, the low RF centres and each switch combination that changes the path
// selection. The last argument turns the case name into the test name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Paths, SetupHwForCalibrationTest,
    ::testing::Values(SetupCase{"RFAt1GHz", false, 1e9, false, false, false, false, 12.0, 17.0, 1, 0},
                      SetupCase{"RFAt20MHz", false, 20e6, false, false, false, true, 12.0, 31.0, 1, 1},
                      SetupCase{"RFAt25MHz", false, 25e6, false, false, true, false, 12.0, 31.0, 2, 0},
                      SetupCase{"RFPreampOn", false, 2e9, false, true, true, false, 12.0, 17.0, 0, 0},
                      SetupCase{"LFPath", true, 10e6, false, false, false, false, -11.5, 31.0, 1, 0},
                      SetupCase{"ForcedLF", false, 1e9, true, false, false, false, -11.5, 31.0, 1, 1}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

TEST_F(CalibrationBexelTest, SetupHwForCalibrationStopsOnABandwidthFailure) {
  // A manager whose bandwidth setting fails.
  class RefusingManager : public FakeDataManager {
   public:
    // Fails with a status used nowhere else here, so that the same number coming out of the set-up
    // proves that it was passed through.
    ReturnStatus SetIQBandwidth(double) override { return 1012; }
  } refusing;
  // The hardware model and the engine are built over the refusing manager and not over the
  // fixture's, otherwise the failing override would not be reached.
  FakeHW plainHW(refusing, &rf);
  cCalibrationBexel cal(refusing, rf, plainHW, usb, iq);
  rf.ClearJournal();
  EXPECT_EQ(cal.SetupHwForCalibration(40e6, 8192, false, false, false, false, 0.0, 0.0, 0.0, false), 1012);
  // The manager is set up before the RF path, so after the failure not a single RF switch may have
  // moved.
  EXPECT_TRUE(rf.Journal().empty());
  EXPECT_EQ(refusing.CallCount("SetTriggerMode"), 0u);
}

TEST_F(CalibrationBexelTest, SetupHwForCalibrationLogsTheValuesAsPassed) {
  hw.freqSettings.LFPath = true;
  cCalibrationBexel& cal = Build();
  // Drops what construction logged, so that the text found below comes from the set-up call.
  GLOGGER().resetLog();
  ASSERT_EQ(cal.SetupHwForCalibration(40e6, 8192, false, true, false, true, 10.0, 12.0, 17.0, false), 0);
  // On the LF path the hardware gets -11.5 and 31, but the log line must show the 12 and 17 that
  // the caller passed. The ME selection in it is the derived one, here 1 because the amplifier is
  // on.
  EXPECT_NE(Log().find("SetupHwForCalibration(LF=1  span=40000000.000000, samples=8192, 20dBAttn=1 preamp=0 meamp=1 "
                       "rfAttn=10 ifvga=12 ifAtten=17 meSelect=1 forceLF=0)"),
            std::string::npos)
      << Log();
}

// ---- the ADC capture length

TEST_F(CalibrationBexelTest, CaptureLengthIsAPowerOfTwoAndSetsHalfAsRecordLength) {
  cCalibrationBexel& cal = Build();
  CalibrationBase& base = cal;
  // 5000 lies between 4096 and 8192 and is rounded up, never down, so that the capture holds at
  // least the samples asked for.
  EXPECT_EQ(base.SetAdcCaptureLength(5000), 0);
  EXPECT_EQ(cal.GetAdcCaptureLength(), 8192);
  EXPECT_EQ(manager.iqRecordLength, 4096);
  manager.calls.clear();
  // Lengths below 2 have no half to use as a record length. They are refused before the stored
  // length or the manager is touched, as the two checks below show.
  for (std::int32_t bad : {1, 0, -8}) EXPECT_EQ(base.SetAdcCaptureLength(bad), 302) << bad;
  EXPECT_EQ(cal.GetAdcCaptureLength(), 8192);
  EXPECT_TRUE(manager.calls.empty());
  // The smallest length accepted: it is already a power of two, and its half is a record of one
  // sample.
  EXPECT_EQ(base.SetAdcCaptureLength(2), 0);
  EXPECT_EQ(cal.GetAdcCaptureLength(), 2);
  EXPECT_EQ(manager.iqRecordLength, 1);
}

}  // namespace
}  // namespace VYXBexel_API::test
