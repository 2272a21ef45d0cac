// Sample uses of the test-support fakes, so that the tests built on them can
// rely on what they record and answer.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"

namespace VYX_API::test {
namespace {

// Writes made inside a transaction wait until closeTransaction and leave together. A write outside
// one leaves at once and counts as a packet of its own, so the closed pair is transactions[1], not
// transactions[0].
TEST(FakeRFControl, TransactionSendsQueuedWritesAsOnePacket) {
  FakeRFControl rf;
  rf.writeRegister(0x10, 1);  // no transaction: leaves at once
  rf.openTransaction();
  rf.writeRegister(0x30, 0x12);
  rf.writeRegister(0x31, 0x34);
  EXPECT_EQ(rf.PendingWrites(), 2u);
  // Only the write to 0x10 has left so far. The two queued ones show up in PendingWrites instead.
  EXPECT_EQ(rf.sentWrites.size(), 1u);
  rf.closeTransaction();
  ASSERT_EQ(rf.transactions.size(), 2u);
  EXPECT_EQ(rf.transactions[1].size(), 2u);
  EXPECT_EQ(rf.transactions[1][1].address, 0x31u);
  EXPECT_EQ(rf.readRegister(0x30), 0x12u);
  rf.openTransaction();
  rf.writeRegister(0x40, 9);
  // Discarding drops the write to 0x40, so the close that follows has nothing to send and the
  // packet count stays at two.
  rf.discardTransaction();
  rf.closeTransaction();
  EXPECT_EQ(rf.transactions.size(), 2u);
  EXPECT_EQ(rf.discardedTransactions, 1);
}

TEST(FakeRFControl, FieldWritesChangeOnlyTheirBits) {
  FakeRFControl rf;
  rf.registers[0x36] = 0xFFFF;
  // The first two numbers are the field's lowest bit and its width, here bits 8 and 9. Writing 1
  // sets bit 8 and clears bit 9, which turns 0xFFFF into 0xFDFF and leaves the other fourteen bits
  // alone.
  const FieldDescriptor bridge{8, 2, 0};
  rf.writeRegisterField(0x36, &bridge, 1);
  EXPECT_EQ(rf.registers[0x36], 0xFDFFu);
  EXPECT_EQ(rf.readRegisterField(0x36, &bridge), 1u);
  // With a width of zero the field covers no bits: the write leaves the register as it was and the
  // read gives 0. The write is still recorded, so fieldWrites reaches two.
  const FieldDescriptor absent{3, 0, 0};
  rf.writeRegisterField(0x36, &absent, 0);
  EXPECT_EQ(rf.registers[0x36], 0xFDFFu);
  EXPECT_EQ(rf.readRegisterField(0x36, &absent), 0u);
  ASSERT_EQ(rf.fieldWrites.size(), 2u);
  EXPECT_EQ(rf.fieldWrites[0].value, 1u);
}

TEST(FakeRFControl, ScratchPadQueueLandsOnCommit) {
  FakeRFControl rf;
  rf.WriteScratchPadU16(214, 20);
  // A queued write can't be read back before the commit, so the read below still gives 0.0.
  rf.WriteScratchPadDoubleQueue(4, 2.5e9);
  EXPECT_EQ(rf.ReadScratchPadDouble(4), 0.0);
  rf.CommitScratchPadQueue();
  EXPECT_EQ(rf.ReadScratchPadDouble(4), 2.5e9);
  EXPECT_EQ(rf.ReadScratchPadU16(214), 20);
  rf.WriteScratchPadU16Queue(231, 1);
  // Clearing drops the queued write for good. The commit after it changes nothing at 231, and
  // scratchPadWrites holds just the two writes that took effect.
  rf.ClearScratchPadQueue();
  rf.CommitScratchPadQueue();
  EXPECT_EQ(rf.ReadScratchPadU16(231), 0);
  ASSERT_EQ(rf.scratchPadWrites.size(), 2u);
  EXPECT_TRUE(rf.scratchPadWrites[1].queued);
}

TEST(FakeRFControl, ControlLinesAndPauses) {
  FakeRFControl rf;
  // The start value 7 is neither line state, so the 1 read back must have come from the call.
  unsigned state = 7;
  EXPECT_EQ(rf.SetControlLine(1000, 1), 0);
  EXPECT_EQ(rf.GetControlLine(1000, &state), 0);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(rf.SetControlLine(1003, 1), 302);
  EXPECT_EQ(rf.SetControlLine(1071, 1), 302);
  const unsigned lines[] = {1001, 999};
  const unsigned states[] = {1, 1};
  EXPECT_EQ(rf.SetControlLines(lines, states, 2), 302);
  EXPECT_EQ(rf.controlLineWrites.size(), 1u);  // nothing written for a refused list

  rf.openTransaction();
  rf.writeRegister(0x50, 1);
  // A synchronized sleep has to follow the writes queued ahead of it, so the fake sends them
  // first. The transaction itself stays open for further writes.
  rf.SynchronizedSleep(5);
  EXPECT_TRUE(rf.TransactionOpen());
  EXPECT_EQ(rf.sentWrites.size(), 1u);  // queued writes left before the sleep
  rf.PauseMicroseconds(50000);
  ASSERT_EQ(rf.pauses.size(), 2u);
  EXPECT_EQ(rf.pauses[0].kind, FakeRFControl::PauseKind::SynchronizedSleepMs);
  EXPECT_EQ(rf.pauses[1].amount, 50000u);
}

TEST(FakeRFControl, NamedAccessorsRecordAndAnswer) {
  FakeRFControl rf;
  EXPECT_FALSE(rf.GetPreampEnable());
  EXPECT_EQ(rf.GetTGBridgeSelect(), 2u);  // the base value until set
  rf.SetPreampEnable(true);
  rf.SetTGBridgeSelect(1);
  EXPECT_TRUE(rf.GetPreampEnable());
  EXPECT_EQ(rf.GetTGBridgeSelect(), 1u);
  // The preset is filed under the setter's name, and the matching getter answers from it although
  // the setter was never called.
  rf.PresetAccessor("SetExtRefSelect", 1);
  EXPECT_TRUE(rf.GetExtRefSelect());
  EXPECT_EQ(rf.AccessorCallCount("SetPreampEnable"), 1u);
  iTempSense sensor;
  rf.tempSensor = &sensor;
  // The fake hands back the very pointer the test put in. The sensor is a local of the test, which
  // keeps ownership.
  EXPECT_EQ(rf.GetTempSensor(), &sensor);
  EXPECT_EQ(rf.GetLO1(), nullptr);
}

TEST(FakeDataManager, FlashFilesRoundTripThroughTheHostCache) {
  FakeDataManager dm;
  dm.PutFlashFile(0, "qz_refOscCC.bin", {1, 2, 3, 0xFF});
  wchar_t path[260];
  ASSERT_EQ(dm.RetrievePathToFlashFile(0, path, 260, "qz_refOscCC.bin"), 0);
  std::string narrow;
  // Each wide character is cut to one byte, which keeps the path intact as long as it is plain
  // ASCII.
  for (const wchar_t* p = path; *p; ++p) narrow.push_back(static_cast<char>(*p));
  std::ifstream in(narrow, std::ios::binary);
  // The extra parentheses around the first iterator stop the compiler from reading this line as a
  // function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, (std::vector<char>{1, 2, 3, static_cast<char>(0xFF)}));

  // Each refusal has its own code: 3406 for a file that isn't there, 3420 for an empty name, a
  // null destination or a name that climbs out of the folder, 3402 for the first argument 1, where
  // nothing was stored, and 3211 for a path buffer that is too short.
  EXPECT_EQ(dm.RetrievePathToFlashFile(0, path, 260, "missing.bin"), 3406);
  EXPECT_EQ(dm.RetrievePathToFlashFile(0, path, 260, ""), 3420);
  EXPECT_EQ(dm.RetrievePathToFlashFile(0, nullptr, 260, "qz_refOscCC.bin"), 3420);
  EXPECT_EQ(dm.RetrievePathToFlashFile(0, path, 260, "../escape.bin"), 3420);
  EXPECT_EQ(dm.RetrievePathToFlashFile(1, path, 260, "qz_refOscCC.bin"), 3402);
  EXPECT_EQ(dm.RetrievePathToFlashFile(0, path, 4, "qz_refOscCC.bin"), 3211);
}

TEST(FakeDataManager, AddFlashFileImportsAHostFile) {
  FakeDataManager dm;
  // The stream in the next block is a temporary that closes at the end of its statement, so all
  // three bytes are on disk before the import reads them.
  const auto host = dm.CacheDir() / "upload.bin";
  { std::ofstream(host, std::ios::binary) << "abc"; }
  const std::string hostText = host.string();
  const std::wstring wide(hostText.begin(), hostText.end());
  EXPECT_EQ(dm.AddFlashFile(0, wide.c_str(), "qz_table.bin", true), 0);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(dm.GetFlashFile(0, "qz_table.bin", &bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(dm.AddFlashFile(0, L"/nonexistent/file", "x.bin", true), 3413);
  // Mounting with true empties the flash, so the file imported above can no longer be found.
  EXPECT_EQ(dm.MountFlash(0, true), 0);
  EXPECT_FALSE(dm.GetFlashFile(0, "qz_table.bin", nullptr));
  // The count covers calls, not successes: the import that failed with 3413 is the second one.
  EXPECT_EQ(dm.CallCount("AddFlashFile"), 2u);
}

TEST(FakeDataManager, IdentityModesAndStatusTexts) {
  FakeDataManager dm;
  std::u16string serial;
  std::uint8_t major = 0, minor = 0;
  EXPECT_EQ(dm.GetSerialNumber(serial), 0);
  EXPECT_EQ(serial, u"B010101");
  EXPECT_EQ(dm.GetFirmwareVersion(&major, &minor), 0);
  EXPECT_EQ(major, 1);
  // A preset status makes the identity queries fail with that code. GetAPIVersion below still
  // answers 0, as it doesn't depend on it.
  dm.identityStatus = 3801;
  EXPECT_EQ(dm.GetHWVersion(&major), 3801);
  char version[100];
  EXPECT_EQ(dm.GetAPIVersion(version), 0);
  EXPECT_STREQ(version, "3.23.0022.0");
  dm.SetCalibrationMode(true);
  EXPECT_TRUE(dm.GetCalibrationMode());
  EXPECT_STREQ(dm.GetErrorString(3406), "errorFlashFileSystemReadFileMissing");
  bool ready = false;
  EXPECT_EQ(dm.Run(false), 0);
  EXPECT_EQ(dm.WaitForIQDataReady(1000, &ready), 0);
  EXPECT_TRUE(ready);
  EXPECT_EQ(dm.CallCount("Run"), 1u);
}

TEST(FakeHW, TunesAndReportsLock) {
  FakeDataManager dm;
  FakeRFControl rf;
  FakeHW hw(dm, &rf);
  // The offset goes into the tuned frequency only: 2.4 GHz asked for gives 2,400,001,000 Hz tuned,
  // while CenterFreq in the settings stays at 2.4 GHz.
  hw.freqSettings.TuningOffset = 1e3;
  EXPECT_EQ(hw.SetCenterFreq(2.4e9, false, -1.0), 0);
  double tuned = 0;
  EXPECT_EQ(hw.GetTunedCenterFreq(&tuned), 0);
  EXPECT_EQ(tuned, 2.4e9 + 1e3);
  hw.lo1Locked = false;
  // It starts as true so that the false below must have been written by the call. An unlocked
  // oscillator is an answer and not an error, so the status is still 0.
  bool locked = true;
  EXPECT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
  EXPECT_FALSE(locked);
  // A tune that fails returns the preset status and leaves the settings alone, so CenterFreq still
  // holds 2.4 GHz and not 1 GHz at the end.
  hw.tuneStatus = 3009;
  EXPECT_EQ(hw.SetCenterFreq(1e9, false, -1.0), 3009);
  EXPECT_EQ(hw.GetRFControl(), &rf);
  EXPECT_EQ(hw.GetHWSettings()->CenterFreq, 2.4e9);
}

TEST(FakeUSBController, CalibrationBlocksAndCapture) {
  FakeUSBController usb;
  const std::uint8_t data[] = {9, 8, 7};
  EXPECT_EQ(usb.CalConfigWrite(3, 3, data), 0);
  std::uint8_t buffer[8] = {};
  // The length goes both ways: the buffer's size in, the stored block's size out. It has to be set
  // again before each further read, because the first one leaves 3 in it.
  std::int32_t length = sizeof buffer;
  EXPECT_EQ(usb.CalConfigRead(3, &length, buffer), 0);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(buffer[2], 7);
  length = 2;
  EXPECT_EQ(usb.CalConfigRead(3, &length, buffer), 3211);  // larger than the buffer
  length = sizeof buffer;
  // Block 4 was never written, which is a different error from a buffer that is too small.
  EXPECT_EQ(usb.CalConfigRead(4, &length, buffer), 3303);
  EXPECT_EQ(usb.CalConfigWrite(20, 3, data), 302);

  usb.adcCapture.assign(1024, 5);
  usb.adcStatus = 1;
  std::int16_t samples[1024];
  std::uint16_t status = 0;
  // A request for 1000 samples is refused with 302 although 1024 are on hand, while the request
  // for 1024 succeeds.
  EXPECT_EQ(usb.GetCaptureADCData(samples, 1000, &status, false, false), 302);
  EXPECT_EQ(usb.GetCaptureADCData(samples, 1024, &status, false, false), 0);
  EXPECT_EQ(status, 1);
  std::wstring nomenclature;
  // These 25 characters come back cut to the first 15, "VYXB01A-LONG-NO".
  usb.nomenclature = L"VYXB01A-LONG-NOMENCLATURE";
  EXPECT_TRUE(usb.GetDeviceNomenclature(nomenclature, false));
  EXPECT_EQ(nomenclature.size(), 15u);
}

// Single-bin DFT of a real capture, in double precision: the component at f
// (its peak amplitude and its phase at the first sample), and its amplitude.
std::complex<double> ToneComponent(const std::vector<float>& x, double fHz, double fsHz) {
  std::complex<double> acc(0.0, 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) {
    // Each sample is turned back by the phase the tone has reached at n. A component at fHz then
    // adds up in one direction, while other frequencies keep rotating and largely cancel.
    acc += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * std::numbers::pi * fHz * static_cast<double>(n) / fsHz);
  }
  // A real tone splits evenly between +f and -f, so the mean holds half its amplitude: a 0.1 V
  // peak gives 0.05, and the factor 2 restores it. The capture must not be empty, as its size is
  // the divisor.
  return 2.0 * acc / static_cast<double>(x.size());
}

double ToneAmplitude(const std::vector<float>& x, double fHz, double fsHz) {
  return std::abs(ToneComponent(x, fHz, fsHz));
}

TEST(FakeIQConsumer, CwToneHasItsLevelAndFrequency) {
  FakeIQConsumer iq;
  iq.cwLevelDbm = -10.0;
  // This is 7 MHz, exactly 512 cycles in 8192 samples, so the tone doesn't leak into other bins.
  iq.cwFrequencyHz = 112e6 * 512.0 / 8192.0;  // on a bin of the capture
  const std::vector<float> volts = iq.Capture(8192, 1.0f / 32767.0f);
  EXPECT_NEAR(FakeIQConsumer::PowerDbm(volts), -10.0, 0.01);
  // -10 dBm is 1e-4 W, and the peak voltage is sqrt(2 x 50 x 1e-4) = 0.1 V.
  const double amplitude = std::sqrt(2.0 * 50.0 * 1e-4);  // -10 dBm into 50 ohm
  EXPECT_NEAR(ToneAmplitude(volts, iq.cwFrequencyHz, 112e6), amplitude, amplitude * 1e-3);
  // At 10.5 MHz, bin 768, the tone cancels completely and only rounding of the codes is left,
  // which must stay below 0.1 mV.
  EXPECT_LT(ToneAmplitude(volts, iq.cwFrequencyHz * 1.5, 112e6), amplitude * 1e-3);
}

TEST(FakeIQConsumer, CwToneSaturatesAtFullScale) {
  FakeIQConsumer iq;
  iq.cwLevelDbm = 20.0;  // 3.16 V peak against a 1 V full scale
  const std::vector<std::int16_t> codes = iq.Codes(4096);
  bool hitTop = false, hitBottom = false;
  for (std::int16_t c : codes) {
    // Codes beyond the range must stick at its ends, which are not symmetric: 32767 above and
    // -32768 below.
    hitTop |= c == 32767;
    hitBottom |= c == -32768;
  }
  EXPECT_TRUE(hitTop);
  EXPECT_TRUE(hitBottom);
}

TEST(FakeIQConsumer, PrbsCombCarriesEveryLine) {
  FakeIQConsumer iq;
  iq.signal = FakeIQConsumer::Signal::PRBSComb;
  iq.combLines = 8;
  // The spacing is 109,375 Hz, or 8 bins of the 8192-sample capture. The lines fall on bins 800,
  // 808 and so on to 856, so they can be measured without disturbing each other.
  iq.combSpacingHz = 112e6 / 1024.0;
  iq.combFirstLineHz = 100 * iq.combSpacingHz;
  iq.combLineLevelDbm = -30.0;
  const std::vector<float> volts = iq.Capture(8192, 1.0f / 32767.0f);
  const double amplitude = std::sqrt(2.0 * 50.0 * 1e-6);
  for (int k = 0; k < iq.combLines; ++k) {
    EXPECT_NEAR(ToneAmplitude(volts, iq.combFirstLineHz + k * iq.combSpacingHz, 112e6), amplitude,
                amplitude * 0.02)
        << "line " << k;
  }
  // Powers of separate lines add up: eight lines of -30 dBm give -30 + 9.03 = -20.97 dBm.
  EXPECT_NEAR(FakeIQConsumer::PowerDbm(volts), -30.0 + 10.0 * std::log10(8.0), 0.05);
}

// Each line at its own level and phase, the comb computed over one period of its lines
// when the spacing divides the sample rate (the first of the cases) and line by line when
// it does not.
TEST(FakeIQConsumer, PrbsCombLinesTakeTheirOwnLevelsAndPhases) {
  for (const double spacing : {112e6 / 2047.0, 112e6 / 2047.5}) {
    SCOPED_TRACE(spacing);
    FakeIQConsumer iq;
    iq.signal = FakeIQConsumer::Signal::PRBSComb;
    iq.combLines = 5;
    iq.combSpacingHz = spacing;
    iq.combFirstLineHz = 20.00123e6;
    iq.combLevelsDbm = {-30.0, -33.0, -36.0, -39.0, -42.0};
    iq.combPhasesRad = {0.1, 0.2, -1.0, 2.0, 3.0};
    // Over 8 x 2047 samples neighbouring lines of the first case differ by 8 whole cycles, so one
    // adds nothing to the measurement of the other, even though the first line itself is on no
    // bin. The second case comes close to this, within the tolerances below.
    const std::vector<float> volts = iq.Capture(8 * 2047, 1.0f / 32767.0f);
    for (int k = 0; k < iq.combLines; ++k) {
      const std::complex<double> acc = ToneComponent(volts, iq.combFirstLineHz + k * spacing, 112e6);
      // Taking off 30 turns dBm into decibels over one watt: -30 dBm is 1e-6 W, or a peak of 0.01
      // V.
      const double amplitude = std::sqrt(2.0 * 50.0 * std::pow(10.0, (iq.combLevelsDbm[k] - 30.0) / 10.0));
      EXPECT_NEAR(std::abs(acc), amplitude, amplitude * 2e-3) << "line " << k;
      // The remainder folds the difference into -pi to pi, so two phases that are nearly a full
      // turn apart count as equal.
      EXPECT_NEAR(std::remainder(std::arg(acc) - iq.combPhasesRad[k], 2.0 * std::numbers::pi), 0.0, 2e-3)
          << "line " << k;
    }
  }
}

TEST(FakeIQConsumer, StatusWordAndCaptureState) {
  FakeIQConsumer iq;
  iq.statusWord = 0x0803;
  iq.timestamp = 123456789;
  ConsumerAcqInfo info{};
  EXPECT_EQ(iq.GetAcqInfo(&info), 0);
  EXPECT_EQ(info.recordFlags, 0x0803);
  EXPECT_EQ(info.timestamp, 123456789u);
  EXPECT_EQ(info.reserved[0], 0u);
  EXPECT_EQ(iq.GetAcqInfo(nullptr), 302);
}

}  // namespace
}  // namespace VYX_API::test
