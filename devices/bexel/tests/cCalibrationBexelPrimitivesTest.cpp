// The measurement primitives of the Bexel/Cazmir calibration engine over the
// recording device manager and the synthetic IQ consumer: one ADC capture
// (run, wait, read, stop; the status word's overrange and unlock findings
// and the non-blocking engineering pauses), the tone level in its window
// and its averaging, the capture power and codes, the path mode, the
// process-wide path-gain normalisation, the CW alignment drift and the
// calibration bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::GLOGGER;
using VYX_API::OPT_PAUSE_ADC_OVERRANGE;
using VYX_API::OPT_PAUSE_OSC_UNLOCK;

// Copies the values out into a standard vector, so that whole captures can be compared with == and
// a mismatch is printed element by element.
std::vector<float> ToStd(const DSPL::VecReal32& v) { return std::vector<float>(v.DataPtr(), v.DataPtr() + v.GetSize()); }

// Fixture for one engine over the fakes. A test sets the status word, the tone, the wait result or
// the hardware information on the fakes, builds the engine, and then reads the outcome from the
// return status, the recorded calls and the log. The fakes can be changed between two captures of
// one engine, which several tests use to compare a clean reading with a flagged one.
class CalibrationBexelPrimitivesTest : public CalibrationBexelBench {
 protected:
  void SetUp() override {
    CalibrationBexelBench::SetUp();
    // The two hooks convert between the engine's VecReal32 and the consumer's std::vector<float>,
    // in either direction. They are set after the base set-up, so that they are the ones in force
    // when the engine is built.
    iq.writeSamples = [](DSPL::VecReal32& out, const std::vector<float>& v) {
      out.Import(v.data(), static_cast<int>(v.size()));
    };
    iq.readSamples = [](const DSPL::VecReal32& in) { return ToStd(in); };
    iq.signal = FakeIQConsumer::Signal::CW;
  }
  // The messages shown in place of the engineering pauses reach standard
  // error as one line each (the library's own copy of the message function
  // keeps its callback apart from the test's).
  static void StartMessages() { ::testing::internal::CaptureStderr(); }
  // Reading the captured text also ends the capture, so each StartMessages() needs one Messages()
  // before the next; the test framework allows one standard error capture at a time.
  static std::string Messages() { return ::testing::internal::GetCapturedStderr(); }
  // An RF tuning at cf with a tone at the 28 MHz digital IF.
  void ToneAtIF(double cf, double dBm) {
    // The tone stays at 28 MHz whatever cf is: on the RF path cf changes the log text and the
    // low-RF offset, not the place where the tone is looked for.
    hw.freqSettings.LFPath = false;
    hw.freqSettings.CenterFreq = cf;
    iq.cwFrequencyHz = 28e6;
    iq.cwLevelDbm = dBm;
  }
  // An LF tuning at cf with a tone at toneHz.
  void ToneOnLF(double cf, double toneHz, double dBm) {
    // On the LF path the reading window follows cf, so the tone's own frequency decides whether it
    // falls inside; that is why toneHz is given apart from cf.
    hw.freqSettings.LFPath = true;
    hw.freqSettings.CenterFreq = cf;
    iq.cwFrequencyHz = toneHz;
    iq.cwLevelDbm = dBm;
  }
  // Through the slot table, as the interface library calls it.
  VYX_API::CalibrationBase& Slots() { return Build(); }
  // Looks for the text anywhere in the log since the last resetLog(), so a test clears the log
  // after building when it must not match lines written earlier.
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
};

// ---- one ADC capture

TEST_F(CalibrationBexelPrimitivesTest, ACaptureRunsWaitsReadsAndStops) {
  // The engine is built before the call list is cleared, so the exact comparison below sees the
  // calls of the capture alone.
  cCalibrationBexel& cal = Build();
  manager.calls.clear();
  DSPL::VecReal32 samples;
  ASSERT_EQ(cal.CalGP_AcquireADcData(samples), 0);
  // The order is part of the check: the run must be started before the wait, and it is stopped
  // last so that the manager is idle for the next capture.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"Run", "WaitForIQDataReady", "Stop"}));
  EXPECT_EQ(manager.waitTimeoutMs, 1000);
  EXPECT_FALSE(manager.running);
  EXPECT_EQ(iq.captures, 1);
  // The capture length, scaled to full scale 1.0.
  EXPECT_EQ(samples.GetSize(), 8192);
  // The factor is 1/32767, so code 32767 becomes 1.0. Both sides scale the same generated codes,
  // which is why exact equality can be asked for.
  EXPECT_EQ(ToStd(samples), iq.Capture(8192, 3.0518509e-05f));
}

TEST_F(CalibrationBexelPrimitivesTest, ACaptureOfAnotherLengthTakesThatLength) {
  cCalibrationBexel& cal = Build();
  // A length that is no power of two is accepted and rounded up: 1000 becomes 1024, not 512.
  ASSERT_EQ(cal.SetAdcCaptureLength(1000), 0);
  DSPL::VecReal32 samples;
  ASSERT_EQ(cal.CalGP_AcquireADcData(samples), 0);
  EXPECT_EQ(samples.GetSize(), 1024);
}

TEST_F(CalibrationBexelPrimitivesTest, NoDataWithinTheWaitGives303AndStopsTheRun) {
  // The wait itself succeeds here but reports no data, a case apart from the failed wait of the
  // next test. It must give 303 without asking the consumer for samples.
  manager.dataReady = false;
  cCalibrationBexel& cal = Build();
  manager.calls.clear();
  DSPL::VecReal32 samples;
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 303);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"Run", "WaitForIQDataReady", "Stop"}));
  EXPECT_FALSE(manager.running);
  EXPECT_EQ(iq.captures, 0);
}

TEST_F(CalibrationBexelPrimitivesTest, AFailedWaitIsPassedOnAndTheRunStopped) {
  // A status that the engine does not produce itself shows that the wait's own failure comes
  // through unchanged, and not as the 303 of missing data.
  manager.waitStatus = 3010;
  cCalibrationBexel& cal = Build();
  manager.calls.clear();
  DSPL::VecReal32 samples;
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 3010);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"Run", "WaitForIQDataReady", "Stop"}));
  EXPECT_FALSE(manager.running);
}

TEST_F(CalibrationBexelPrimitivesTest, AFailedRunIsPassedOnAtOnce) {
  // When the run never started there is nothing to wait for and nothing to stop, so the call list
  // ends after Run.
  manager.runStatus = 3010;
  cCalibrationBexel& cal = Build();
  manager.calls.clear();
  DSPL::VecReal32 samples;
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 3010);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"Run"}));
  EXPECT_EQ(iq.captures, 0);
}

TEST_F(CalibrationBexelPrimitivesTest, AConsumerFailureIsPassedOnAndTheRunStopped) {
  // This failure comes after the wait succeeded, the last point at which a return could leave the
  // run going; Stop must still be called exactly once.
  iq.captureValid = false;
  cCalibrationBexel& cal = Build();
  manager.calls.clear();
  DSPL::VecReal32 samples;
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 303);
  EXPECT_EQ(manager.CallCount("Stop"), 1u);
  EXPECT_FALSE(manager.running);
}

TEST_F(CalibrationBexelPrimitivesTest, OverrangeGives9000WithTheSamplesDelivered) {
  // Bit 0 is the overrange flag. The result is a finding about the samples and not a failed read,
  // so the samples are compared in full below.
  iq.statusWord = 0x0001;
  cCalibrationBexel& cal = Build();
  DSPL::VecReal32 samples;
  StartMessages();
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 9000);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(ToStd(samples), iq.Capture(8192, 3.0518509e-05f));
  EXPECT_EQ(manager.CallCount("Stop"), 1u);
  // Without the pause option: neither a log line nor a message.
  EXPECT_FALSE(Logged("CalGP_AcquireADcData(pts=")) << Log();
  // Overrange is reported before any unlock bit.
  iq.statusWord = 0x000F;
  // 0x000F carries bit 0 together with the unlock bits 1 to 3, so testing the unlock bits first
  // would turn this into 9001.
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 9000);
}

TEST_F(CalibrationBexelPrimitivesTest, TheOverrangePauseIsALogLineAndAMessageThatDoesNotWait) {
  // The option decides whether the finding is logged and shown; the status 9000 is the same
  // without it, as the test before this one checks.
  GLOGGER().setCurrentOptionMask(OPT_PAUSE_ADC_OVERRANGE);
  iq.statusWord = 0x0001;
  cCalibrationBexel& cal = Build();
  GLOGGER().resetLog();
  DSPL::VecReal32 samples;
  StartMessages();
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 9000);
  // Comparing the whole text proves that the message appears once and that nothing else is
  // written, such as a prompt for a key.
  EXPECT_EQ(Messages(), "Error: ADC Overrange detected.\n");
  EXPECT_TRUE(Logged(std::string("CalGP_AcquireADcData(pts=8192)  *** ERROR ") + manager.GetErrorString(9000) +
                     " (9000)"))
      << Log();
  EXPECT_EQ(manager.CallCount("Stop"), 1u);
}

// One status word, the LO architecture it is read under, and the status that the capture must
// return for the pair.
struct UnlockCase {
  std::uint16_t word;
  std::int32_t architecture;
  ReturnStatus expected;
};

// Runs the same capture for each row of the table below, on top of the fixture's fakes.
class UnlockTest : public CalibrationBexelPrimitivesTest, public ::testing::WithParamInterface<UnlockCase> {};

// Bits 1, 2 and 3 count as an unlock without regard to the architecture, while bit 11 (0x0800)
// counts on architecture 1 alone. The samples must be delivered in either case.
TEST_P(UnlockTest, UnlockBitsGive9001WithBit11OnlyOnArchitecture1) {
  const UnlockCase c = GetParam();
  iq.statusWord = c.word;
  hw.hardwareInfo.LOArchitecture = c.architecture;
  cCalibrationBexel& cal = Build();
  GLOGGER().resetLog();
  DSPL::VecReal32 samples;
  StartMessages();
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), c.expected);
  EXPECT_EQ(Messages(), "");  // no pause option
  EXPECT_EQ(ToStd(samples), iq.Capture(8192, 3.0518509e-05f));
  // The expected line carries the whole status word and not just the bits that count: 0x0810 must
  // appear as mask=0x810, although 0x0010 alone is no unlock.
  char line[96];
  std::snprintf(line, sizeof line, "CalGP_AcquireADcData(pts=8192) UNLOCK, mask=0x%x  *** ERROR ", c.word);
  // Compared as a pair of truths, so the rows that expect 0 also prove that no unlock line is
  // written. Unlike the overrange line, this one needs no pause option.
  EXPECT_EQ(Logged(line), c.expected == 9001) << Log();
}

// The three 0x0800 rows differ in architecture alone. 0x0810 shows that an extra bit does not hide
// bit 11, and 0x0010 and 0xF000 show that bits 4 and 12 to 15 are ignored even on architecture 1.
INSTANTIATE_TEST_SUITE_P(StatusWord, UnlockTest,
                         ::testing::Values(UnlockCase{0x0002, 0, 9001}, UnlockCase{0x0004, 0, 9001},
                                           UnlockCase{0x0008, 2, 9001}, UnlockCase{0x0800, 1, 9001},
                                           UnlockCase{0x0800, 0, 0}, UnlockCase{0x0800, 2, 0},
                                           UnlockCase{0x0810, 1, 9001}, UnlockCase{0x0010, 1, 0},
                                           UnlockCase{0xF000, 1, 0}));

TEST_F(CalibrationBexelPrimitivesTest, TheUnlockPauseIsAMessageThatDoesNotWait) {
  // No log check is needed here, since the unlock line is written without the option too; what the
  // option adds is the message.
  GLOGGER().setCurrentOptionMask(OPT_PAUSE_OSC_UNLOCK);
  iq.statusWord = 0x0004;
  cCalibrationBexel& cal = Build();
  DSPL::VecReal32 samples;
  StartMessages();
  EXPECT_EQ(cal.CalGP_AcquireADcData(samples), 9001);
  EXPECT_EQ(Messages(), "Error: Oscillator Unlock detected.\n");
}

TEST_F(CalibrationBexelPrimitivesTest, TheQuietFormPassesTheTimeStampOnAndNeitherLogsNorShows) {
  // Both pause options are on, so the silence checked below comes from the quiet form itself and
  // not from options that happen to be off.
  GLOGGER().setCurrentOptionMask(OPT_PAUSE_ADC_OVERRANGE | OPT_PAUSE_OSC_UNLOCK);
  iq.timestamp = 0x123456789ull;
  cCalibrationBexel& cal = Build();
  GLOGGER().resetLog();
  DSPL::VecReal32 samples;
  std::uint64_t stamp = 0;
  StartMessages();
  EXPECT_EQ(cal.CalGP_AcquireADcDataEx(samples, &stamp), 0);
  EXPECT_EQ(stamp, 0x123456789ull);
  EXPECT_EQ(ToStd(samples), iq.Capture(8192, 3.0518509e-05f));
  iq.statusWord = 0x0001;
  // A null time stamp is allowed and simply not written; the status word is still judged, giving
  // 9000 and then 9001.
  EXPECT_EQ(cal.CalGP_AcquireADcDataEx(samples, nullptr), 9000);
  iq.statusWord = 0x0002;
  EXPECT_EQ(cal.CalGP_AcquireADcDataEx(samples, nullptr), 9001);
  EXPECT_EQ(Messages(), "");
  EXPECT_FALSE(Logged("CalGP_AcquireADcData")) << Log();
  // Three captures, three stops: the two flagged ones are ended just like the good one.
  EXPECT_EQ(manager.CallCount("Stop"), 3u);
}

// ---- the tone level

TEST_F(CalibrationBexelPrimitivesTest, PeakPowerWindows) {
  // Start and width are fractions of a 56 MHz span. At 250 kHz the LF window runs from 248 to 252
  // kHz; at 1 MHz it runs from 950 kHz to 1.05 MHz. The start is the lower edge and not the
  // centre, so a change of width must move it too.
  float start = 0.0f, width = 0.0f;
  cCalibrationBexel::PeakPowerWindow(true, 250e3, start, width);
  EXPECT_EQ(start, static_cast<float>((250e3 - 2e3) / 56e6));
  EXPECT_EQ(width, static_cast<float>(4e3 / 56e6));
  cCalibrationBexel::PeakPowerWindow(true, 1e6, start, width);
  EXPECT_EQ(start, static_cast<float>((1e6 - 50e3) / 56e6));
  EXPECT_EQ(width, static_cast<float>(100e3 / 56e6));
  cCalibrationBexel::PeakPowerWindow(true, 400e3, start, width);  // 400 kHz is wide
  EXPECT_EQ(width, static_cast<float>(100e3 / 56e6));
  // On the RF path the frequency argument has no effect: 0.48 and 0.04 of 56 MHz give 26.88 to
  // 29.12 MHz, centred on the 28 MHz IF.
  cCalibrationBexel::PeakPowerWindow(false, 250e3, start, width);
  EXPECT_EQ(start, 0.48f);
  EXPECT_EQ(width, 0.04f);
}

TEST_F(CalibrationBexelPrimitivesTest, PeakPowerPassesFollowTheFirstReading) {
  // The next double below -10 tests the limit exactly: -10 itself still takes one pass, and the
  // smallest step below it takes two.
  const double below = [](double x) { return std::nextafter(x, -1e9); }(-10.0);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(5.0), 1);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-10.0), 1);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(below), 2);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-20.0), 2);
  // The passes double as the reading falls, because a weaker tone needs more averaging. A limit
  // belongs to the stronger side (-50 takes 16, -50.01 takes 32), and 32 is the ceiling, so a
  // reading of no power at all, minus infinity, still ends.
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-20.5), 4);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-35.0), 8);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-45.0), 16);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-50.0), 16);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-50.01), 32);
  EXPECT_EQ(cCalibrationBexel::PeakPowerPasses(-std::numeric_limits<double>::infinity()), 32);
}

TEST_F(CalibrationBexelPrimitivesTest, AStrongToneAtTheIFTakesOneCapture) {
  // -9.9 dBm lies just above the -10 dBm limit, so the first reading is also the final one and no
  // further capture is made.
  ToneAtIF(1e9, -9.9);
  VYX_API::CalibrationBase& cal = Slots();
  manager.calls.clear();
  GLOGGER().resetLog();
  float dBm = 0.0f;
  ASSERT_EQ(cal.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -9.9, 0.05);
  EXPECT_EQ(iq.captures, 1);
  EXPECT_EQ(manager.CallCount("Run"), 1u);
  EXPECT_EQ(manager.CallCount("Stop"), 1u);
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower RF CF=1000.000 MHz")) << Log();
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower(samp=8192), power read=")) << Log();
  EXPECT_TRUE(Logged(" dBm, taking 1 averages")) << Log();
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower(nAvg=1) RF CF=1000.000 MHz pwr=")) << Log();
  EXPECT_TRUE(Logged(" ifGainOffset=0.00 dB")) << Log();
}

TEST_F(CalibrationBexelPrimitivesTest, AWeakToneIsAveragedOverSixteenCaptures) {
  // -45 dBm asks for 16 passes. Exactly 16 captures, not 17, means that the first reading, which
  // chose the number, is itself part of the average.
  ToneAtIF(2e9, -45.0);
  VYX_API::CalibrationBase& cal = Slots();
  GLOGGER().resetLog();
  float dBm = 0.0f;
  ASSERT_EQ(cal.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -45.0, 0.05);
  EXPECT_EQ(iq.captures, 16);
  EXPECT_EQ(manager.CallCount("Run"), 16u);
  EXPECT_EQ(manager.CallCount("Stop"), 16u);
  EXPECT_TRUE(Logged(" dBm, taking 16 averages")) << Log();
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower(nAvg=16) RF CF=2000.000 MHz pwr=")) << Log();
}

TEST_F(CalibrationBexelPrimitivesTest, ARFToneOutsideTheIFWindowIsNotRead) {
  ToneAtIF(1e9, -20.0);
  // 31 MHz lies above the window's upper edge of 29.12 MHz, so the -20 dBm tone must all but
  // vanish; a reading of the whole capture would still show it.
  iq.cwFrequencyHz = 31e6;
  VYX_API::CalibrationBase& cal = Slots();
  float dBm = 0.0f;
  cal.CalGP_GetAdcPeakPower(&dBm);
  EXPECT_LT(dBm, -80.0);
}

TEST_F(CalibrationBexelPrimitivesTest, LFWindowsAboutTheCentreFrequency) {
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& slots = cal;
  // 4 kHz below 400 kHz: a long capture resolves it.
  ASSERT_EQ(cal.SetAdcCaptureLength(65536), 0);
  // The window is now 248 to 252 kHz. Eight times the usual length gives eight times finer
  // frequency resolution, without which a tone 12 kHz away could not be told from one inside.
  ToneOnLF(250e3, 250e3, -20.0);
  float dBm = 0.0f;
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -20.0, 0.1);
  iq.cwFrequencyHz = 262e3;  // 12 kHz off
  slots.CalGP_GetAdcPeakPower(&dBm);
  EXPECT_LT(dBm, -60.0);
  // 100 kHz at 1 MHz.
  ASSERT_EQ(cal.SetAdcCaptureLength(8192), 0);
  // The tone is 30 kHz off the centre and still inside the ±50 kHz window, whereas it would be far
  // outside the narrow one. At 1.2 MHz, below, it is 200 kHz off and must not be read.
  ToneOnLF(1e6, 1.03e6, -20.0);
  GLOGGER().resetLog();
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -20.0, 0.1);
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower LF CF=1.000 MHz")) << Log();
  iq.cwFrequencyHz = 1.2e6;
  slots.CalGP_GetAdcPeakPower(&dBm);
  EXPECT_LT(dBm, -60.0);
}

TEST_F(CalibrationBexelPrimitivesTest, LowRFReadingsTakeTheIFAttenuatorSetting31Back) {
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& slots = cal;
  // The IF attenuator table is not valid: its correction at 31 dB is 17 - 31.
  const double offset = -cal.GetConstants().GetRFPathIFAttenConstant()->GetAttenCorrection_dB(31.0);
  // -(17 - 31) = 14. Fixing the number here keeps the checks below from passing with an offset of
  // zero.
  ASSERT_EQ(offset, 14.0);
  float dBm = 0.0f;
  // At 20 MHz the tone of -30 dBm must be reported as -30 + 14 = -16 dBm.
  ToneAtIF(20e6, -30.0);
  GLOGGER().resetLog();
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -30.0 + offset, 0.05);
  EXPECT_TRUE(Logged(" ifGainOffset=14.00 dB")) << Log();
  ToneAtIF(25e6, -30.0);  // at 25 MHz still
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -30.0 + offset, 0.05);
  // One hertz above the limit the offset is gone completely; it is a switch at 25 MHz and not a
  // gradual change.
  ToneAtIF(25.000001e6, -30.0);
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -30.0, 0.05);
  // Not on the LF path.
  ToneOnLF(20e6, 20e6, -30.0);
  // 20 MHz is below the limit, so by frequency alone the offset would apply; the LF path has to be
  // tested as well.
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&dBm), 0);
  EXPECT_NEAR(dBm, -30.0, 0.1);
}

TEST_F(CalibrationBexelPrimitivesTest, AnOverdrivenReadingIsWrittenAndLoggedAsAnEvent) {
  // -25 dBm falls in the range of four passes, so the single capture counted below is due to the
  // overrange and not to a strong tone.
  ToneAtIF(1e9, -25.0);
  iq.statusWord = 0x0001;
  VYX_API::CalibrationBase& cal = Slots();
  GLOGGER().resetLog();
  float dBm = 0.0f;
  EXPECT_EQ(cal.CalGP_GetAdcPeakPower(&dBm), 9000);
  EXPECT_NEAR(dBm, -25.0, 0.05);
  // The later passes read the first capture again.
  EXPECT_EQ(iq.captures, 1);
  EXPECT_TRUE(Logged(" dBm, taking 4 averages")) << Log();
  EXPECT_TRUE(Logged("CalGP_GetAdcPeakPower(nAvg=4)=")) << Log();
  EXPECT_TRUE(Logged(std::string("  ") + manager.GetErrorString(9000) + " (9000)")) << Log();
  // An overrange leaves a usable level, so its line ends with the status text alone; the error
  // marking is kept for a capture that gave no data, as in the next test.
  EXPECT_FALSE(Logged("*** ERROR")) << Log();
}

TEST_F(CalibrationBexelPrimitivesTest, AFailedCaptureIsLoggedAsAnErrorAndPassedOn) {
  ToneAtIF(1e9, -30.0);
  manager.waitStatus = 3010;
  VYX_API::CalibrationBase& cal = Slots();
  GLOGGER().resetLog();
  // A start value that the reading cannot equal by chance shows whether the output was written.
  float dBm = 1.0f;
  EXPECT_EQ(cal.CalGP_GetAdcPeakPower(&dBm), 3010);
  EXPECT_NE(dBm, 1.0f);  // written all the same
  // The failure ends the passes at once: no second run is started, and the one that was started is
  // stopped.
  EXPECT_EQ(manager.CallCount("Run"), 1u);
  EXPECT_EQ(manager.CallCount("Stop"), 1u);
  EXPECT_TRUE(Logged("  *** ERROR ")) << Log();
  EXPECT_TRUE(Logged(" (3010)")) << Log();
  EXPECT_EQ(cal.CalGP_GetAdcPeakPower(nullptr), 302);
}

TEST_F(CalibrationBexelPrimitivesTest, TheCorrectedLevelAddsThePathGainNormalisation) {
  ToneAtIF(1e9, -30.0);
  cCalibrationBexel& cal = Build();
  // A drift of the internal source on the RF path, preamp off.
  VYXBexel_API::RFPathGainNormCalibConstant& gain = cal.GetConstants().GetRFPathGainNormCalibConstant();
  // The table gets two points but only point 1, the RF one, is filled. Its stored level is -21 and
  // its alignment level -23.5, so the path has drifted by 2.5 dB. The row must be selected before
  // its point is set, and the preamp state must be the one that the reading uses.
  ASSERT_EQ(gain.InitCalibData(2), 0);
  ASSERT_EQ(gain.SelectPreampRow(false), 0);
  ASSERT_EQ(gain.SetCalibData(1, 112e6, -10.0f, -20.0f, -21.0f), 0);
  const float align[2] = {0.0f, -23.5f};
  ASSERT_EQ(gain.SetAlignLevels(2, align), 0);
  gain.SetEnable(true);
  // The expected correction is taken from the constants themselves, so this test checks that it is
  // added and not how it is formed. It must not be zero, or a reading without any correction would
  // pass too.
  const double norm = cal.GetConstants().GetPathGainNorm();
  ASSERT_NE(norm, 0.0);

  VYX_API::CalibrationBase& slots = cal;
  float plain = 0.0f, corrected = 0.0f;
  ASSERT_EQ(slots.CalGP_GetAdcPeakPower(&plain), 0);
  ASSERT_EQ(slots.GetAdcPeakPowerCorrected(&corrected), 0);
  // The sum is formed in double and narrowed once at the end, as a float result would be; the two
  // readings agree because the consumer generates the same capture again.
  EXPECT_FLOAT_EQ(corrected, static_cast<float>(plain + norm));
  EXPECT_EQ(slots.GetAdcPeakPowerCorrected(nullptr), 302);
  // The capture's status is passed on, the level corrected all the same.
  iq.statusWord = 0x0002;
  EXPECT_EQ(slots.GetAdcPeakPowerCorrected(&corrected), 9001);
  EXPECT_FLOAT_EQ(corrected, static_cast<float>(plain + norm));
}

// ---- the capture power and codes

TEST_F(CalibrationBexelPrimitivesTest, CapturePowerAndCodeExtremes) {
  ToneAtIF(1e9, -3.0);
  // Moving the tone from 28 to 10.3 MHz puts it outside the window of the peak reading. The power
  // must still be -3 dBm, because it is taken over the whole capture.
  iq.cwFrequencyHz = 10.3e6;
  VYX_API::CalibrationBase& cal = Slots();
  const std::vector<float> capture = iq.Capture(8192, 3.0518509e-05f);
  const std::vector<std::int16_t> codes = iq.Codes(8192);
  // Start values beyond the 16-bit range, so that the first code replaces both.
  std::int32_t highest = -40000, lowest = 40000;
  for (std::int16_t c : codes) highest = std::max<std::int32_t>(highest, c), lowest = std::min<std::int32_t>(lowest, c);

  float power = 0.0f;
  std::int32_t maxCode = 0, minCode = 0;
  ASSERT_EQ(cal.CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode), 0);
  EXPECT_EQ(power, static_cast<float>(FakeIQConsumer::PowerDbm(capture)));
  // Scaled back and truncated: a code may come back one nearer zero.
  EXPECT_NEAR(maxCode, highest, 1);
  EXPECT_NEAR(minCode, lowest, 1);
  EXPECT_NEAR(power, -3.0, 0.05);

  float only = 0.0f;
  ASSERT_EQ(cal.CalGP_GetAdcPower(&only), 0);
  EXPECT_EQ(only, power);
  // The code outputs are optional and a null one is skipped; the power is required, and without it
  // the answer is 302. The 7 makes a missing write visible.
  maxCode = 7;
  ASSERT_EQ(cal.CalGP_GetAdcPowerAndCodes(&only, &maxCode, nullptr), 0);
  EXPECT_NEAR(maxCode, highest, 1);
  EXPECT_EQ(cal.CalGP_GetAdcPowerAndCodes(nullptr, &maxCode, &minCode), 302);
  EXPECT_EQ(cal.CalGP_GetAdcPower(nullptr), 302);
}

TEST_F(CalibrationBexelPrimitivesTest, CodesAreTruncatedTowardZero) {
  // A level whose scaled-back samples are not whole codes everywhere.
  ToneAtIF(1e9, -40.0);
  cCalibrationBexel& cal = Build();
  VYX_API::CalibrationBase& slots = cal;
  DSPL::VecReal32 samples;
  ASSERT_EQ(cal.CalGP_AcquireADcData(samples), 0);
  DSPL::VecReal32 scaled(samples);
  // Repeats the way back from full scale to codes in single precision, so the rounding errors are
  // the same. The cast then cuts toward zero: 327.9 would give 327 and -327.9 would give -327,
  // where rounding would give 328 and -328.
  scaled.Mul(32767.0f);
  std::int32_t maxCode = 0, minCode = 0;
  float power = 0.0f;
  ASSERT_EQ(slots.CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode), 0);
  EXPECT_EQ(maxCode, static_cast<std::int32_t>(scaled.Max()));
  EXPECT_EQ(minCode, static_cast<std::int32_t>(scaled.Min()));
}

TEST_F(CalibrationBexelPrimitivesTest, AnUnlockedCaptureStillGivesItsPower) {
  ToneAtIF(1e9, -6.0);
  // Bit 3 marks an unlock. The power and both codes are still worked out from the delivered
  // samples, and the 9001 is passed on beside them.
  iq.statusWord = 0x0008;
  VYX_API::CalibrationBase& cal = Slots();
  float power = 0.0f;
  std::int32_t maxCode = 0, minCode = 0;
  EXPECT_EQ(cal.CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode), 9001);
  EXPECT_NEAR(power, -6.0, 0.05);
  EXPECT_GT(maxCode, 0);
  EXPECT_LT(minCode, 0);
}

// ---- path mode, normalisation values, CW alignment drift

TEST_F(CalibrationBexelPrimitivesTest, PathModesOneToThreeReachTheHardwareModel) {
  VYX_API::CalibrationBase& cal = Slots();
  hw.calls.clear();
  // A mode outside 1 to 3 is refused before the hardware model is touched, which the empty call
  // list then proves.
  for (std::int32_t bad : {0, 4, -1}) EXPECT_EQ(cal.SetCalibrationPathMode(bad), 302) << bad;
  EXPECT_TRUE(hw.calls.empty());
  for (std::int32_t mode : {1, 2, 3}) {
    EXPECT_EQ(cal.SetCalibrationPathMode(mode), 0);
    EXPECT_EQ(hw.signalPathMode, mode);
  }
  EXPECT_EQ(hw.calls, std::vector<std::string>(3, "SetSignalPathMode"));
}

TEST_F(CalibrationBexelPrimitivesTest, PathGainNormalisationValuesAreTheProcesssRegistry) {
  VYX_API::CalibrationBase& cal = Slots();
  // The value set through the engine is read back both through it and through the static function
  // of CalibConstantBase, so the two share one store and other engines in the process see it as
  // well.
  EXPECT_EQ(cal.SetRFPathGainNorm(1.25e9, -2.5f), 0);
  float v = 0.0f;
  ASSERT_EQ(cal.GetRFPathGainNorm(1.25e9, &v), 0);
  EXPECT_EQ(v, -2.5f);
  ASSERT_EQ(CalibConstantBase::GetNormAt(1.25e9, &v), 0);
  EXPECT_EQ(v, -2.5f);
  EXPECT_EQ(cal.GetRFPathGainNorm(1.25e9, nullptr), 302);
  // Fill the registry: a frequency without an entry then fails.
  for (int i = 1; i <= 10; ++i) CalibConstantBase::SetNormAt(2e9 + i, 0.0f);
  // With no entry for 5 GHz and no room to add one, setting and reading both answer 3004.
  // Frequencies already held are not affected by this check.
  EXPECT_EQ(cal.SetRFPathGainNorm(5e9, 1.0f), 3004);
  EXPECT_EQ(cal.GetRFPathGainNorm(5e9, &v), 3004);
}

TEST_F(CalibrationBexelPrimitivesTest, AlignCWTakesTheLFDriftOfThePreampState) {
  cCalibrationBexel& cal = Build();
  VYXBexel_API::RFPathGainNormCalibConstant& gain = cal.GetConstants().GetRFPathGainNormCalibConstant();
  ASSERT_EQ(gain.InitCalibData(2), 0);
  // The calibration is written to the preamp-on row alone, so the two calls below can tell the
  // rows apart.
  ASSERT_EQ(gain.SelectPreampRow(true), 0);
  ASSERT_EQ(gain.SetCalibData(0, 10e6, -10.0f, -20.0f, -21.0f), 0);  // CAL -21 at 10 MHz
  ASSERT_EQ(gain.SetCalibData(1, 112e6, -10.0f, -20.0f, -30.0f), 0);
  const float align[2] = {-22.5f, -35.0f};
  ASSERT_EQ(gain.SetAlignLevels(2, align), 0);
  gain.SetEnable(true);
  VYX_API::CalibrationBase& slots = cal;
  // The argument is both input and output: the drift is added to the value it already holds.
  float dB = 5.0f;
  ASSERT_EQ(slots.CalGP_AlignCW(true, &dB), 0);
  // Point 0 drifted from -21 to -22.5, which is -1.5 dB, so 5 becomes 3.5. Point 1 drifted by -5
  // dB; taking it by mistake would give 0.
  EXPECT_FLOAT_EQ(dB, 5.0f - 1.5f);
  dB = 5.0f;
  ASSERT_EQ(slots.CalGP_AlignCW(false, &dB), 0);  // nothing calibrated with the preamp off
  EXPECT_EQ(dB, 5.0f);
  EXPECT_EQ(slots.CalGP_AlignCW(true, nullptr), 302);
}

// ---- calibration bands

VYX_API::BandRecord Band(double start, double stop) {
  // The fields other than the two limits are zeroed, so a test's band is described by its range
  // alone.
  VYX_API::BandRecord b{};
  b.StartFreq = start;
  b.StopFreq = stop;
  return b;
}

// What the band functions return, as plain vectors: two values for each counted band, lower then
// upper. The count starts at -1 so that a call which writes nothing is not taken for zero bands.
struct BandArrays {
  std::int32_t count = -1;
  std::vector<double> start, edges, stop;
};

// Reads the count first, because the arrays come without a length and are taken to hold twice that
// many values.
BandArrays ReadBands(VYX_API::CalibrationBase& cal) {
  BandArrays out;
  EXPECT_EQ(cal.GetCalBandCount(&out.count), 0);
  // The three array functions share one signature, so a pointer to member lets one lambda call
  // them all with the same checks.
  const auto take = [&](ReturnStatus (VYX_API::CalibrationBase::*slot)(double**), std::vector<double>& into) {
    double* pairs = nullptr;
    EXPECT_EQ((cal.*slot)(&pairs), 0);
    if (pairs != nullptr) into.assign(pairs, pairs + 2 * out.count);
    // The array is handed over to the caller, who frees it with delete[]. A null pointer, as for
    // no bands, is harmless here and leaves the vector empty.
    delete[] pairs;
  };
  take(&VYX_API::CalibrationBase::GetCalBandStartFreqs, out.start);
  take(&VYX_API::CalibrationBase::GetCalBandEdges, out.edges);
  take(&VYX_API::CalibrationBase::GetCalBandStopFreqs, out.stop);
  return out;
}

TEST_F(CalibrationBexelPrimitivesTest, BandsBeyondTheInstrumentsMaximumDoNotCount) {
  hw.bandTable = {Band(0.0, 3e9), Band(3e9, 7.5e9), Band(7.5e9, 9e9)};
  hw.hardwareInfo.MaxCenterFreq = 3e9;
  const BandArrays b = ReadBands(Slots());
  // A band counts if its start plus 1 Hz is within the maximum. The band starting at 3 GHz
  // therefore drops out although it touches the maximum, and the first band becomes the last and
  // keeps its stop of 3 GHz.
  EXPECT_EQ(b.count, 1);  // 3 GHz + 1 Hz is beyond 3 GHz
  EXPECT_EQ(b.start, (std::vector<double>{0.0, 3e9}));
  EXPECT_EQ(b.edges, (std::vector<double>{0.0, 3e9}));
  EXPECT_EQ(b.stop, (std::vector<double>{1e6, 3e9}));
}

TEST_F(CalibrationBexelPrimitivesTest, StartEdgeAndStopPairs) {
  hw.bandTable = {Band(0.0, 22e6), Band(22e6, 3e9), Band(3e9, 7.5e9)};
  hw.hardwareInfo.MaxCenterFreq = 7.5e9;
  const BandArrays b = ReadBands(Slots());
  ASSERT_EQ(b.count, 3);
  // The upper value is the band's stop less 1 Hz, which keeps it out of the next band that starts
  // at the same frequency. The last band has no neighbour and keeps 7.5 GHz in full.
  EXPECT_EQ(b.start, (std::vector<double>{0.0, 22e6 - 1, 22e6, 3e9 - 1, 3e9, 7.5e9}));
  // The edges are the start pairs moved up by 0.5 MHz, so 22 MHz - 1 Hz becomes 22.499999 MHz. The
  // very first and very last values stay put, since a shift would take the last one beyond the
  // range.
  EXPECT_EQ(b.edges, (std::vector<double>{0.0, 22e6 - 1 + 0.5e6, 22.5e6, 3e9 - 1 + 0.5e6, 3e9 + 0.5e6, 7.5e9}));
  // Here the pair is the start plus 1 MHz and the unshortened stop: the band from 22 MHz to 3 GHz
  // gives 23 MHz and 3 GHz.
  EXPECT_EQ(b.stop, (std::vector<double>{1e6, 22e6, 23e6, 3e9, 3.001e9, 7.5e9}));
}

TEST_F(CalibrationBexelPrimitivesTest, TheLastCoveredBandKeepsItsOwnStop) {
  hw.bandTable = {Band(0.0, 22e6), Band(22e6, 3e9), Band(3e9, 7.5e9)};
  hw.hardwareInfo.MaxCenterFreq = 3e9;
  const BandArrays b = ReadBands(Slots());
  ASSERT_EQ(b.count, 2);
  // With three counted bands the second one ended at 3 GHz - 1 Hz; now it is the last that counts
  // and ends at 3 GHz. Being last is judged among the counted bands, not by the place in the
  // table.
  EXPECT_EQ(b.start, (std::vector<double>{0.0, 22e6 - 1, 22e6, 3e9}));
  EXPECT_EQ(b.stop, (std::vector<double>{1e6, 22e6, 23e6, 3e9}));
}

TEST_F(CalibrationBexelPrimitivesTest, NoBandsNoArrays) {
  hw.bandTable.clear();
  VYX_API::CalibrationBase& cal = Slots();
  const BandArrays b = ReadBands(cal);
  EXPECT_EQ(b.count, 0);
  // An empty table is no error: each call in ReadBands answers 0 and there is nothing to copy. A
  // null output pointer is refused with 302 even so.
  EXPECT_TRUE(b.start.empty() && b.edges.empty() && b.stop.empty());
  EXPECT_EQ(cal.GetCalBandCount(nullptr), 302);
  EXPECT_EQ(cal.GetCalBandStartFreqs(nullptr), 302);
  EXPECT_EQ(cal.GetCalBandEdges(nullptr), 302);
  EXPECT_EQ(cal.GetCalBandStopFreqs(nullptr), 302);
}

}  // namespace
}  // namespace VYXBexel_API::test
