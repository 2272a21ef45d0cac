// The ADF5355 driver of LO1 and the tracking-generator LO: the register words
// of a tune (pinned from a hand calculation), the two write paths, the VCO
// cache and its table, the output power, the read-back of the frequency and
// the override file.

#include "api/hardware/LO_ADF5355.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/LoOverrideFiles.h"
#include "devices/common/iVcoCalibConstant.h"

namespace VYX_API::test {
namespace {

// The driver with the field decoding of the base open to the tests.
class LO : public LO_ADF5355 {
 public:
  using LO_ADF5355::LO_ADF5355;
  using TableDrivenLO::FieldOf;
};

// RF control with the lock indicators, VCO read-back and switches the driver
// uses answered and recorded here.
class AdfRFControl : public TestRFControl {
 public:
  using TestRFControl::LO1Locked;
  using TestRFControl::TestRFControl;

  // Takes effect at the driver's next QueryPCBRevision, so a test can change the board under a
  // driver that already exists.
  void SetPcbRevision(std::uint8_t revision) { m_pcbRevision = revision; }
  unsigned QueryPCBRevision() override { return m_pcbRevision; }
  // Lock answered from the lockAfterPolls-th poll on (never when negative).
  bool LO1VcoLocked() override { return Poll("LO1 VCO"); }
  bool TGLocked() override { return Poll("TG"); }
  bool LO1Locked() override {
    calls.push_back("LO1Locked");
    return true;
  }
  void SetNarrowTGLoopBWFilterEnable(bool enable) override { narrowFilter.push_back(enable); }
  void SetDisableRefToLO1(bool enable) override { calls.push_back(enable ? "DisableRef(1)" : "DisableRef(0)"); }
  void StartLO1VcoReadback() override { calls.push_back("StartLO1VcoReadback"); }
  std::uint32_t GetLO1VcoReadback() override { return NextReadback(); }
  void StartTGVcoReadback() override { calls.push_back("StartTGVcoReadback"); }
  std::uint32_t GetTGVcoReadback() override { return NextReadback(); }

  // Counted from the last reset of polls, not per tune: with 3, polls 1 and 2 answer unlocked, the
  // third and later ones locked. A test that counts the polls of one tune sets polls to 0 first,
  // because Initialize tunes as well.
  int lockAfterPolls = 1;
  int polls = 0;
  // One entry per call, so a tune that leaves the filter alone (no entry) differs from one that
  // switches it off (false).
  std::vector<bool> narrowFilter;
  std::vector<std::string> calls;
  std::vector<std::uint32_t> readbackWords;  // answered in turn

 private:
  bool Poll(const char* which) {
    ++polls;
    calls.push_back(std::string(which) + " lock poll");
    return lockAfterPolls >= 0 && polls >= lockAfterPolls;
  }
  std::uint32_t NextReadback() {
    calls.push_back("ReadVcoReadback");
    // An empty list answers 0 instead of failing, so tests that don't care about the VCO settings
    // need not fill it.
    if (readbackWords.empty()) return 0;
    const std::uint32_t word = readbackWords.front();
    readbackWords.erase(readbackWords.begin());
    return word;
  }
};

// A VCO pre-selection table of the test's own.
class SmallVcoTable : public DSPL::iVcoCalibConstant {
 public:
  struct Point {
    double freqHz;
    float core, band, bias;
  };
  std::vector<Point> points;
  ReturnStatus status = noError;
  // Lets the announced count disagree with the points held, as a damaged table would; GetTable
  // still delivers the real points.
  std::int32_t reportedPoints = -1;  // the point count answered, when not negative

  // The caller provides the buffers: freqs needs one entry per point and settings three. On
  // failure nothing is written, not even the count.
  ReturnStatus GetTable(std::int32_t* n, float* settings, double* freqs) override {
    if (n == nullptr || settings == nullptr || freqs == nullptr) return 302;
    if (status != noError) return status;
    const std::size_t count = points.size();
    *n = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
      freqs[i] = points[i].freqHz;
      // Settings are stored row by row, not point by point. With two points the cores are at 0 and
      // 1, the bands at 2 and 3 and the biases at 4 and 5.
      settings[i] = points[i].core;
      settings[count + i] = points[i].band;
      settings[2 * count + i] = points[i].bias;
    }
    return noError;
  }
  std::int32_t GetPointCount() override {
    return reportedPoints >= 0 ? reportedPoints : static_cast<std::int32_t>(points.size());
  }
  std::int32_t GetRowCount() override { return 3; }
};

// Each LO gets a table of its own, so loading one driver's point leaves the other's table as it
// was.
class VcoConstants : public FakeCalibrationConstants {
 public:
  using FakeCalibrationConstants::FakeCalibrationConstants;
  DSPL::iVcoCalibConstant* GetLo1VcoConstant() override { return &lo1; }
  DSPL::iVcoCalibConstant* GetTgVcoConstant() override { return &tg; }
  SmallVcoTable lo1;
  SmallVcoTable tg;
};

// The LO1 output level a calibration answers, and the frequencies it was asked for.
class LevelCalibration : public FakeCalibration {
 public:
  using FakeCalibration::FakeCalibration;
  // The request is recorded before the status is checked, so a failed look-up counts as asked too.
  // On failure the output values stay untouched.
  ReturnStatus CalLO1Level_GetOutputLevel(double freqHz, std::int32_t* powerCode, std::int32_t* currentSel) override {
    asked.push_back(freqHz);
    if (status != noError) return status;
    *powerCode = levelDbm;
    *currentSel = 1;
    return noError;
  }
  std::int32_t levelDbm = 2;
  ReturnStatus status = noError;
  std::vector<double> asked;
};

// What the write packets carried, one line per SPI word, pause, mailbox or bulk block.
std::vector<std::string> Events(const RecordingUSBController& usb) {
  return WritePacketEvents(usb, [](unsigned mask) { return std::string(mask == kSelectTG ? "TG" : "SA"); });
}

// Formats a word exactly as the recorded events show it, so expected and sent words compare as
// text. The same holds for Bulk below.
std::string Spi(std::uint32_t word, bool tg = false) {
  char text[32];
  std::snprintf(text, sizeof text, "spi%s 0x%08X", tg ? "TG" : "SA", word);
  return text;
}

std::string Bulk(unsigned device, const std::vector<std::uint32_t>& words) {
  std::string line = "bulk " + std::to_string(device) + ":";
  char text[16];
  for (std::uint32_t w : words) {
    std::snprintf(text, sizeof text, " 0x%08X", w);
    line += text;
  }
  return line;
}

class LO_ADF5355Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    rf.SetPcbRevision(7);
    rf.EnableBulkSpi(true);
    StartLog(LOG_ERROR);
  }
  // The override file outlives the fixture; left in place, its lines would change the register
  // words of later tests.
  void TearDown() override { ResetLoOverrides(); }

  LO& Make(int instance) {
    // The vector holds pointers, so a reference handed out earlier stays valid when a further Make
    // lets the vector grow.
    los.push_back(std::make_unique<LO>(&rf, instance, instance == LO::kTG ? kSelectTG : kSelectSA));
    LO& lo = *los.back();
    lo.SetMicrosecondCounter([this] { return clockUs += 1000; });
    return lo;
  }
  // One tune in a transaction of its own; the events it sent.
  std::vector<std::string> Tune(LO& lo, double freqHz, double centerHz, bool writeAll = true,
                                double refHz = 112e6) {
    // Packets of an earlier tune or of Initialize are dropped first, so the result holds this tune
    // alone. An auto-calibration may send in several packets; the events are read after the
    // transaction closes and cover them all.
    usb.ClearPackets();
    rf.openTransaction();
    lo.SetLOFreq(freqHz, centerHz, writeAll, refHz);
    rf.closeTransaction();
    return Events(usb);
  }
  // Initialize as RF control runs it, in a transaction that is then sent.
  void Init(LO& lo, CalibrationBase* cal) {
    // Initialize tunes the LO itself, to 5.62 GHz for the receive LO, so afterwards the last
    // written words are filled and the lock may have been polled.
    rf.openTransaction();
    lo.Initialize(cal);
    rf.closeTransaction();
  }
  // Replaces the table of this driver's instance by one point and loads it, so that a tune to the
  // same 1 MHz key takes the pre-selection path instead of the auto-calibration.
  void Preload(LO& lo, double freqHz, float core, float band, float bias) {
    SmallVcoTable& table = lo.Instance() == LO::kTG ? constants.tg : constants.lo1;
    table.points = {{freqHz, core, band, bias}};
    lo.LoadVcoTable(&constants);
  }

  RecordingUSBController usb;
  AdfRFControl rf{nullptr, &usb};
  FakeDataManager manager;
  FakeRFControl otherRf;
  FakeHW hw{manager, &otherRf};
  FakeUSBController otherUsb;
  FakeIQConsumer iq;
  LevelCalibration calibration{manager, otherRf, hw, otherUsb, iq};
  VcoConstants constants{manager};
  // Declared after rf and usb, so the drivers are destroyed before the RF control they point to.
  std::vector<std::unique_ptr<LO>> los;
  std::uint64_t clockUs = 0;
};

// Words 0..12 of a tune, from a hand calculation of each case.
struct Adf5355GoldenCase {
  const char* name;
  int instance;
  double freqHz, centerHz, refHz;
  std::uint8_t pcbRevision;
  bool cached;  // core 3, band 0x5A, bias 9 (SA) or core 2, band 0x21, bias 5 (TG) at the request's key
  // The index is the register number, which is also the low hex digit of each word. Uncached cases
  // have the counter reset, bit 4 of word 4, still set; cached ones have it clear.
  std::uint32_t words[13];
};

// The first case worked through: 5.62 GHz / 56 MHz = 100.357, so word 0 holds N 100 (0x64 from bit
// 4). Word 1 holds the first 24 bits of the fraction, 0x5B6DB6, and word 2 the remainder as 48 /
// 56, FRAC2 over MOD2. In the TG cases the reference is also halved ahead of the R counter: with R
// 8 the PFD is 112 / 2 / 8 = 7 MHz, and 7 MHz / 500 Hz gives MOD2 14,000.
const Adf5355GoldenCase kAdf5355Golden[] = {
    {"SA 5.62 GHz, calibrated 2 dBm: R 2 for N >= 75", LO::kSA, 5.62e9, 1e9, 112e6, 7, false,
     {0x00100640, 0x05B6DB61, 0x00C00382, 0x00000003, 0x38014BB4, 0x00800025, 0x3501E466, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x0061300B, 0x0000041C}},
    {"SA 20 GHz clamped to 13.6 GHz: doubler, fixed -4 dBm", LO::kSA, 20e9, 0, 112e6, 7, false,
     {0x00100790, 0x06DB6DB1, 0x00600382, 0x00000003, 0x38014BB4, 0x00800025, 0x3501A046, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x0061300B, 0x0000041C}},
    {"SA 10 MHz clamped to 54 MHz: divider 2^6, R 1", LO::kSA, 10e6, 1e9, 112e6, 7, false,
     {0x000001E0, 0x0DB6DB61, 0x01800702, 0x00000003, 0x3800CBB4, 0x00800025, 0x35C62466, 0x12006367, 0x102D0428,
      0x2F2EFCC9, 0x00C03FFA, 0x0061300B, 0x0000041C}},
    {"TG 6.8005 GHz: key 6.801 GHz, doubler, R 2, spacing 2.5 kHz", LO::kTG, 6.8005e9, 0, 112e6, 7, false,
     {0x00000790, 0x07000001, 0x0002BC02, 0x00000003, 0x32014994, 0x00800025, 0x3501A006, 0x12006367, 0x102D0428,
      0x0C0BFCC9, 0x00C011BA, 0x0061300B, 0x0000041C}},
    {"SA 6.8005 GHz: key 6.800 GHz, fundamental", LO::kSA, 6.8005e9, 1e9, 112e6, 7, false,
     {0x00100790, 0x07000001, 0x00000382, 0x00000003, 0x38014BB4, 0x00800025, 0x3501A446, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x0061300B, 0x0000041C}},
    {"TG 4.62 GHz: residue 0 keeps R 1, CP 2, 5 kHz", LO::kTG, 4.62e9, 1e9, 112e6, 7, false,
     {0x00000520, 0x08000001, 0x0002BC02, 0x00000003, 0x3200C994, 0x00800025, 0x35026446, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x0061300B, 0x0000041C}},
    {"TG residue 1,500 Hz on 56 MHz: gcd 500, R 8, narrow, bleed 0, LD count 0", LO::kTG, 4.6200015e9, 1e9, 112e6,
     7, false,
     {0x00002940, 0x0000E0B1, 0x19C36B02, 0x00000003, 0x32044994, 0x00800025, 0x35000446, 0x12006067, 0x102D0428,
      0x03033CC9, 0x00C0047A, 0x0061300B, 0x0000041C}},
    {"TG residue 2,500 Hz on 56 MHz: gcd 2,500, R 2, CP 4", LO::kTG, 4.6200025e9, 1e9, 112e6, 7, false,
     {0x00000A50, 0x00005D91, 0xA902BC02, 0x00000003, 0x32015194, 0x00800025, 0x35014446, 0x12006367, 0x102D0428,
      0x0C0BFCC9, 0x00C011BA, 0x0061300B, 0x0000041C}},
    {"TG residue 1,500 Hz on revision 6: no spacing step", LO::kTG, 4.6200015e9, 1e9, 112e6, 6, false,
     {0x00000520, 0x08001C11, 0x4436BC02, 0x00000003, 0x3200C994, 0x00800025, 0x35026446, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x0061300B, 0x0000041C}},
    {"SA cached, centre 2.4 GHz: pre-selected integer N 46", LO::kSA, 5.62e9, 2.4e9, 112e6, 7, true,
     {0x000002E0, 0x00000001, 0x00000002, 0x00000003, 0x38014BA4, 0x00800025, 0x3501E466, 0x12006367, 0x102D0428,
      0x1817BCC9, 0x00C0233A, 0x006495AB, 0x0000041C}},
    {"TG cached 8.0000007 GHz: spacing 700 doubled, R 10, MOD2 16000", LO::kTG, 8.0000007e9, 0, 112e6, 11,
     true,
     {0x00002CA0, 0x04928AA1, 0xD76FE802, 0x00000003, 0x32055984, 0x00800025, 0x35006006, 0x12006367, 0x102D0428,
      0x0302BCC9, 0x00C003BA, 0x0062521B, 0x0000041C}},
    {"SA 5.62 GHz on a 100 MHz reference", LO::kSA, 5.62e9, 1e9, 100e6, 7, false,
     {0x00100700, 0x06666661, 0x00500322, 0x00000003, 0x38014BB4, 0x00800025, 0x3501C466, 0x12006367, 0x102D0428,
      0x15153CC9, 0x00C01F7A, 0x0061300B, 0x0000041C}},
};

TEST_F(LO_ADF5355Test, GoldenRegisterWords) {
  for (const Adf5355GoldenCase& c : kAdf5355Golden) {
    SCOPED_TRACE(c.name);
    // Set before Initialize, because the driver takes part of its revision-dependent settings from
    // there.
    rf.SetPcbRevision(c.pcbRevision);
    // A new driver for each case, so no last written word or cached VCO setting carries over from
    // the case before.
    LO& lo = Make(c.instance);
    Init(lo, &calibration);
    if (c.cached) {
      if (c.instance == LO::kSA) {
        Preload(lo, c.freqHz, 3, 0x5A, 9);
      } else {
        Preload(lo, c.freqHz, 2, 0x21, 5);
      }
    }
    const std::vector<std::string> events = Tune(lo, c.freqHz, c.centerHz, true, c.refHz);
    const bool tg = c.instance == LO::kTG;
    const std::uint32_t* w = c.words;
    if (c.cached) {
      ASSERT_EQ(events.size(), 1u);
      // The VCO is forced by writing register 11 after each of two strobes in the top bits of
      // register 10, value 1 and then 3. Register 12 goes ahead of them and registers 9 to 0
      // follow, with register 0 last. The number in front is the bulk device: 10 for TG, 6 for SA.
      EXPECT_EQ(events[0], Bulk(tg ? 10 : 6, {w[12], w[10] | 1u << 29, w[11], w[10] | 3u << 29, w[11], w[9], w[8],
                                              w[7], w[6], w[5], w[4], w[3], w[2], w[1], w[0]}));
    } else {
      // Only the thirteen register words matter here; what the auto-calibration sends after them
      // is pinned in its own test.
      ASSERT_GE(events.size(), 13u);
      for (int r = 12; r >= 0; --r) EXPECT_EQ(events[12 - r], Spi(w[r], tg)) << "register " << r;
    }
  }
}

TEST_F(LO_ADF5355Test, ClampedRequestFeedsCacheMailboxesAndFieldOverridesButNotPowerOrPfd) {
  LO& lo = Make(LO::kSA);
  Init(lo, &calibration);
  // Initialize has already asked for a level, so its entry is removed before the tune under test.
  calibration.asked.clear();
  // 5 dBm differs from the default 2 dBm, so setting 3 below proves that the level came from this
  // look-up.
  calibration.levelDbm = 5;
  WriteLoOverrides(
      "SA < 50 5355 RDivByTwo 1\n"  // PFD lines: looked up at the request
      "SA < 50 5355 RCounter 3\n"
      "SA < 50 5355 BleedCurrent 7\n"  // field lines: at the clamped LO
      "SA = 54 5355 PhaseResyncDivider 9\n");
  usb.ClearPackets();
  rf.openTransaction();
  lo.SetLOFreq(10e6, 1e9, true);
  // The mailbox values wait in a queue; without this commit the register checks below would not
  // find them.
  rf.CommitScratchPadQueue();
  rf.closeTransaction();
  ASSERT_EQ(calibration.asked, std::vector<double>{10e6}) << "the power is looked up at the request";
  EXPECT_EQ(lo.OutputPowerSetting(), 3);
  EXPECT_EQ(lo.CurrentLOFreq(), 54e6);
  // 54 MHz x 64 = 3.456 GHz; PFD 112 / 2 / 3 MHz from the override at the request's 10 MHz.
  EXPECT_EQ(lo.FieldOf(LO::kRCounter, lo.LastWrittenWord(4)), 3u);
  EXPECT_EQ(lo.FieldOf(LO::kRDivByTwo, lo.LastWrittenWord(4)), 1u);
  // 3,456 / 18.667 = 185.14, so the integer part is 185.
  EXPECT_EQ(lo.FieldOf(LO::kInt, lo.LastWrittenWord(0)), 185u) << "3.456 GHz / 18.667 MHz";
  EXPECT_NE(lo.FieldOf(LO::kBleedCurrent, lo.LastWrittenWord(6)), 7u) << "54 MHz is not below 50 MHz";
  EXPECT_EQ(lo.FieldOf(LO::kPhaseResyncDivider, lo.LastWrittenWord(12)), 9u);
  EXPECT_EQ(usb.Register(0x100C), 216) << "mailbox 12: 54 MHz in 250 kHz units";
  double lo1 = 0;
  std::uint64_t bits = 0;
  // Register 0x1000 holds the lowest 16 bits of the double and is skipped: they are zero for a
  // whole number of hertz as small as 54e6.
  for (unsigned w = 1; w < 4; ++w) bits |= std::uint64_t{usb.Register(0x1000 + w)} << (16 * w);
  std::memcpy(&lo1, &bits, sizeof lo1);
  EXPECT_EQ(lo1, 54e6) << "mailbox 0: the clamped LO in hertz";

  calibration.asked.clear();
  Tune(lo, 14e9, 1e9);
  EXPECT_TRUE(calibration.asked.empty()) << "above 6.8 GHz the level is fixed";
  EXPECT_EQ(lo.OutputPowerSetting(), 0);
  EXPECT_EQ(lo.CurrentLOFreq(), 13.6e9);
  // The LO is below 6.8 GHz, so it is the centre frequency alone that keeps the calibration from
  // being asked.
  Tune(lo, 5e9, 8e9);
  EXPECT_TRUE(calibration.asked.empty()) << "a centre above 7.5 GHz fixes 5 dBm";
  EXPECT_EQ(lo.OutputPowerSetting(), 3);
}

TEST_F(LO_ADF5355Test, CacheKeysAndThePathsTheyChoose) {
  LO& tg = Make(LO::kTG);
  LO& sa = Make(LO::kSA);
  // Keys are whole megahertz written in hertz. At a half the two instances differ: TG goes up to
  // 6,801, while SA takes the even neighbour, 6,800 here and 6,802 for 6,801.5.
  EXPECT_EQ(tg.CacheFreq(6.8005e9), 6801000000u);
  EXPECT_EQ(tg.CacheFreq(6.8e9), 6800000000u);
  EXPECT_EQ(tg.CacheFreq(6.801e9), 6801000000u);
  EXPECT_EQ(sa.CacheFreq(6.8005e9), 6800000000u) << "ties go to the even key";
  EXPECT_EQ(sa.CacheFreq(6.8015e9), 6802000000u);
  EXPECT_EQ(sa.CacheFreq(1234.4e6), 1234000000u);
  Tune(tg, 6.8005e9, 0);
  // The output path follows the key, not the request: key 6,801 lies above the 6.8 GHz limit and
  // needs the doubler, key 6,800 does not, although both drivers were asked for the same
  // frequency.
  EXPECT_TRUE(tg.Doubled());
  EXPECT_EQ(tg.DividerExponent(), 0);
  Tune(sa, 6.8005e9, 0);
  EXPECT_FALSE(sa.Doubled());
  EXPECT_EQ(sa.DividerExponent(), 0);
  Tune(sa, 100e6, 0);
  // The VCO starts at 3.4 GHz: 100 MHz x 32 = 3.2 GHz is too low, x 64 = 6.4 GHz fits, hence 2^6.
  EXPECT_EQ(sa.DividerExponent(), 6);
}

TEST_F(LO_ADF5355Test, TrackingGeneratorLoopFilterFollowsTheSpacingFromRevision7) {
  LO& tg = Make(LO::kTG);
  Tune(tg, 4.62e9, 1e9);
  Tune(tg, 4.6200015e9, 1e9);
  Tune(tg, 4.6200023e9, 1e9);  // residue 2,300 Hz: gcd 100 Hz
  // 56 MHz / 35 = 1.6 MHz, and 1.6 MHz / 100 Hz = 16,000, which fits the 14-bit MOD2. The finer
  // the spacing, the lower the PFD has to be.
  EXPECT_EQ(tg.FieldOf(LO::kRCounter, tg.LastWrittenWord(4)), 35u);
  Tune(tg, 4.6200049e9, 1e9);  // residue 4,900 Hz: gcd 700 Hz
  // 56 MHz / 5 = 11.2 MHz, and 11.2 MHz / 700 Hz is again 16,000.
  EXPECT_EQ(tg.FieldOf(LO::kRCounter, tg.LastWrittenWord(4)), 5u);
  EXPECT_EQ(tg.FieldOf(LO::kCPCurrent, tg.LastWrittenWord(4)), 6u);
  // One entry per tune, in order: no residue, then spacings of 500, 100 and 700 Hz. The narrow
  // filter is on for 500 Hz and finer and off again at 700 Hz.
  EXPECT_EQ(rf.narrowFilter, (std::vector<bool>{false, true, true, false}));
  rf.narrowFilter.clear();
  // The driver is not initialized again, so this shows that the filter decision asks for the
  // revision at the tune itself.
  rf.SetPcbRevision(6);
  Tune(tg, 4.6200015e9, 1e9);
  EXPECT_TRUE(rf.narrowFilter.empty()) << "older boards have no such filter";
  LO& sa = Make(LO::kSA);
  rf.SetPcbRevision(7);
  Tune(sa, 4.6200015e9, 1e9);
  EXPECT_TRUE(rf.narrowFilter.empty()) << "the receive LO keeps its loop";
}

TEST_F(LO_ADF5355Test, OutputPowerSettings) {
  LO& sa = Make(LO::kSA);
  LO& tg = Make(LO::kTG);
  struct Case {
    double dBm;
    std::uint8_t sa, tg;
  };
  // Settings 0 to 3 stand for -4, -1, 2 and 5 dBm. A request near a level takes it: -1.2 becomes
  // -1 and 4.6 becomes 5. One that matches none, such as 0.4 or -7, falls back to 2 dBm on SA and
  // to -4 dBm on TG.
  const Case cases[] = {{-4, 0, 0}, {-1.2, 1, 1}, {2, 2, 2}, {4.6, 3, 3}, {0.4, 2, 0}, {-7, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dBm);
    sa.SetOutputPower(c.dBm);
    tg.SetOutputPower(c.dBm);
    EXPECT_EQ(sa.OutputPowerSetting(), c.sa);
    EXPECT_EQ(tg.OutputPowerSetting(), c.tg);
  }
  sa.SetOutputPower(0.4);
  // The getter returns the level actually set, not the 0.4 dBm requested.
  EXPECT_EQ(sa.GetOutputPower(), 2.0);
  tg.SetOutputPower(0.4);
  EXPECT_EQ(tg.GetOutputPower(), -4.0);
  // TG gets no level from the calibration during a tune, so the caller's setting has to survive
  // into register 6.
  tg.SetOutputPower(-1);
  Tune(tg, 4.62e9, 1e9);
  EXPECT_EQ(tg.FieldOf(LO::kOutputPower, tg.LastWrittenWord(6)), 1u) << "TG keeps its caller's power";
}

TEST_F(LO_ADF5355Test, WithoutCalibrationTheReceiveLoUsesTheDefaultLevel) {
  LO& sa = Make(LO::kSA);
  StartLog(LOG_LO_DETAIL);
  Init(sa, nullptr);
  EXPECT_EQ(sa.OutputPowerSetting(), 1);
  // Also shows that Initialize tunes to 5,620 MHz, with no separate SetLOFreq call from the test.
  EXPECT_TRUE(LogHas("LO_ADF5355::SetLOFreq(5620.000000 MHz) DEFAULT LO1 OutputPower: -1 dBm (enum 1)"));
  calibration.status = 3309;
  Init(sa, &calibration);
  EXPECT_EQ(sa.OutputPowerSetting(), 1) << "a failed look-up falls back as well";
}

TEST_F(LO_ADF5355Test, AutoCalibrationWriteOrderPauseAndLockPoll) {
  LO& sa = Make(LO::kSA);
  Init(sa, &calibration);
  // Set after Init, whose own tune polls too; otherwise its polls would count towards the three.
  rf.lockAfterPolls = 3;
  rf.polls = 0;
  rf.calls.clear();
  // Nothing has changed since Init except the centre at most, and writeAll is off, yet all
  // thirteen registers are expected: the auto-calibration path does not skip unchanged ones.
  const std::vector<std::string> events = Tune(sa, 5.62e9, 1e9, false);
  const std::uint32_t* w = kAdf5355Golden[0].words;
  std::vector<std::string> expected;
  for (int r = 12; r >= 0; --r) expected.push_back(Spi(w[r]));
  // Register 4 has to release the counters before register 0 starts the calibration; the pause
  // between them separates the two steps.
  expected.push_back(Spi(w[4] & ~(1u << 4)));  // counter reset released, MUXOUT the lock detect
  expected.push_back("pause 300");
  expected.push_back(Spi(w[0] | 1u << 21));  // VCO auto-calibration starts with register 0
  expected.push_back("reg 0x10D6=5");       // the sequencer's pause after the calibration
  EXPECT_EQ(events, expected);
  EXPECT_EQ(rf.polls, 3);
  // Not a measured time: three polls give the same 2,000 us as a lock at the first poll.
  EXPECT_EQ(sa.GetLockWaitTime(), 2000);
  EXPECT_FALSE(LogHas("auto-calibration not locked"));

  LO& tg = Make(LO::kTG);
  rf.polls = 0;
  const std::vector<std::string> tgEvents = Tune(tg, 4.62e9, 1e9, false);
  const std::uint32_t* t = kAdf5355Golden[5].words;
  ASSERT_EQ(tgEvents.size(), 18u);
  // The tuning word carries MUXOUT 6 in bits 27 to 29, so those bits are cleared before 7 is set.
  // The receive LO needs no such change, as its tuning word already has 7.
  EXPECT_EQ(tgEvents[13], Spi((t[4] & ~(1u << 4) & ~(7u << 27)) | (7u << 27), true)) << "MUXOUT 7 for the poll";
  EXPECT_EQ(tgEvents[17], Spi(t[4] & ~(1u << 4), true)) << "MUXOUT back to 6 afterwards";
}

TEST_F(LO_ADF5355Test, AutoCalibrationThatNeverLocksEndsAfterTenMilliseconds) {
  LO& sa = Make(LO::kSA);
  // A negative value makes Poll answer unlocked forever, so the time limit alone can end the wait.
  rf.lockAfterPolls = -1;
  rf.polls = 0;
  sa.SetLOFreq(5.62e9, 1e9, true);
  // One counter read starts the wait and each poll adds one, so the tenth poll reaches the 10,000
  // us limit.
  EXPECT_EQ(rf.polls, 10) << "1 ms per poll on the injected counter";
  EXPECT_TRUE(LogHas("ERROR: LO_ADF5355 (SA) - VCO auto-calibration not locked after 10000 us, LO 5620.000000 MHz"));
  EXPECT_FALSE(rf.OwnsTransaction()) << "called outside a transaction, it leaves none open";
}

// The auto-calibration sends the queued words with its first lock poll and
// writes the sequencer's pause after it.  Inside the caller's transaction
// that transaction is open again at the end; outside one nothing stays open,
// so that the calling thread does not keep the register lock and a later
// write leaves at once.
TEST_F(LO_ADF5355Test, AutoCalibrationLeavesTheTransactionAsItFoundIt) {
  const struct {
    const char* name;
    int instance;
    bool callerTransaction;
  } cases[] = {
      {"SA outside a transaction", LO::kSA, false},
      {"SA inside the caller's transaction", LO::kSA, true},
      {"TG outside a transaction", LO::kTG, false},
      {"TG inside the caller's transaction", LO::kTG, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LO& lo = Make(c.instance);
    // Two polls, so that the driver goes through its wait loop again after the queued words have
    // left.
    rf.lockAfterPolls = 2;
    rf.polls = 0;
    usb.ClearPackets();
    if (c.callerTransaction) rf.openTransaction();
    lo.SetLOFreq(c.instance == LO::kSA ? 5.62e9 : 4.62e9, 1e9, false);
    EXPECT_EQ(rf.polls, 2);
    // Checks both the calling thread's ownership and the open state, since either one left behind
    // would hold up later writes.
    EXPECT_EQ(rf.OwnsTransaction(), c.callerTransaction);
    EXPECT_EQ(rf.TransactionOpen(), c.callerTransaction);
    const std::vector<std::string> sent = Events(usb);
    const bool pauseSent = std::find(sent.begin(), sent.end(), "reg 0x10D6=5") != sent.end();
    EXPECT_EQ(pauseSent, !c.callerTransaction) << "the pause waits in the caller's transaction";
    // Only now can the pause leave in the caller's case; the last check of the loop finds it among
    // all events.
    if (c.callerTransaction) rf.closeTransaction();
    EXPECT_FALSE(rf.OwnsTransaction());
    const std::size_t packets = usb.PacketCount();
    rf.writeRegister(0x0200, 1);
    // In a transaction still open the write would be queued and the packet count would stay the
    // same.
    EXPECT_EQ(usb.PacketCount(), packets + 1) << "a later write leaves at once";
    const std::vector<std::string> all = Events(usb);
    EXPECT_NE(std::find(all.begin(), all.end(), "reg 0x10D6=5"), all.end());
  }
}

TEST_F(LO_ADF5355Test, PreselectionWritesOnlyChangedRegistersAndSetsTheLockWait) {
  LO& sa = Make(LO::kSA);
  Init(sa, &calibration);
  Preload(sa, 5.62e9, 3, 0x5A, 9);
  // The first tune, with writeAll, fills the last written words that the second tune compares
  // against.
  Tune(sa, 5.62e9, 2.4e9, true);
  const std::uint32_t* w = kAdf5355Golden[9].words;
  const std::vector<std::string> events = Tune(sa, 5.62e9, 2.4e9, false);
  // The strobe pairs and register 0 are sent even when unchanged, because writing them is what
  // forces the VCO and makes the chip take over the new values. Registers 9 to 1 are left out when
  // equal.
  EXPECT_EQ(events, std::vector<std::string>{Bulk(6, {w[10] | 1u << 29, w[11], w[10] | 3u << 29, w[11], w[0]})})
      << "nothing else changed";
  // The strobe bits are not recorded. Were they kept, the next tune would take register 10 for
  // changed or build on strobe bits.
  EXPECT_EQ(sa.LastWrittenWord(10), w[10]) << "the image word counts as written";
  EXPECT_EQ(sa.GetLockWaitTime(), 500);

  LO& tg = Make(LO::kTG);
  Preload(tg, 4.62e9, 2, 0x21, 5);
  Tune(tg, 4.62e9, 1e9);
  // The lock wait uses the revision stored by Initialize, which this driver has not run, although
  // rf already answers 7. That is unlike the loop filter, which asks at each tune.
  EXPECT_EQ(tg.GetLockWaitTime(), 100) << "revision not yet read: an older board";
  rf.SetPcbRevision(11);
  Init(tg, &calibration);
  Tune(tg, 4.62e9, 1e9);
  EXPECT_EQ(tg.GetLockWaitTime(), 500);
}

// The pre-selection block logs each of its words once while LOG_LO_DETAIL
// is on, and nothing while it is off.
TEST_F(LO_ADF5355Test, PreselectionBlockLogsEachWordWhileTheDetailMaskIsOn) {
  LO& sa = Make(LO::kSA);
  Init(sa, &calibration);
  Preload(sa, 5.62e9, 3, 0x5A, 9);
  // Writes all registers once, so both tunes in the loop below send the same short block.
  Tune(sa, 5.62e9, 2.4e9, true);
  const std::uint32_t* w = kAdf5355Golden[9].words;
  char last[64];
  // The register number is padded to two places, hence the two spaces before the 0. Register 0
  // closes the block, so finding its line shows that logging reached the end.
  std::snprintf(last, sizeof last, "BulkWrite (SA) ADF5355 reg  0, 0x%08x", w[0]);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "LOG_LO_DETAIL on" : "LOG_LO_DETAIL off");
    StartLog(on ? LOG_LO_DETAIL : LOG_ERROR);
    Tune(sa, 5.62e9, 2.4e9, false);
    const std::string log = LogText();
    std::size_t lines = 0;
    for (std::size_t at = log.find("BulkWrite (SA) ADF5355 reg"); at != std::string::npos;
         at = log.find("BulkWrite (SA) ADF5355 reg", at + 1)) {
      ++lines;
    }
    // Compared with the queue's own size rather than a fixed number, so the check holds whatever
    // the block contains.
    EXPECT_EQ(lines, on ? sa.BulkQueue().size() : 0u);
    EXPECT_EQ(log.find(last) != std::string::npos, on);
  }
  StartLog(LOG_ERROR);
}

TEST_F(LO_ADF5355Test, FrequencyReadBackAndIntegerBoundary) {
  LO& sa = Make(LO::kSA);
  Tune(sa, 5.62e9, 1e9);
  EXPECT_EQ(sa.GetPfdFreq(), 56e6);
  // Recomputed from the last written words: N, both fractions and the PFD give the VCO, and the
  // doubler or divider is then applied. The 100 MHz tune below covers the divider by 64 and the
  // 13.6 GHz tune the doubler.
  EXPECT_EQ(sa.GetLOFreq(), 5.62e9);
  EXPECT_EQ(sa.GetIntegerBoundaryOffset(), 8e6) << "1 GHz lies 8 MHz above 17 x 56 MHz";
  Tune(sa, 100e6, 1e9);
  EXPECT_EQ(sa.GetLOFreq(), 100e6);
  Tune(sa, 13.6e9, 1e9);
  EXPECT_EQ(sa.GetLOFreq(), 13.6e9);

  Preload(sa, 5.62e9, 3, 0x5A, 9);
  Tune(sa, 5.62e9, 2.4e9);
  EXPECT_EQ(sa.FieldOf(LO::kMod2, sa.LastWrittenWord(2)), 0u);
  // 2.576 GHz is what the registers say, since the pre-selection here writes a plain integer N; it
  // is not the 5.62 GHz requested.
  EXPECT_EQ(sa.GetLOFreq(), 46 * 56e6) << "MOD2 0: no fractional term, no division by zero";

  LO& tg = Make(LO::kTG);
  Tune(tg, 4.6200015e9, 1e9);
  EXPECT_EQ(tg.GetPfdFreq(), 7e6);
  EXPECT_EQ(tg.GetLOFreq(), 4.6200015e9);
  // Before the first tune the R counter of the last word is 0, so the driver has to answer 0
  // instead of dividing by it.
  EXPECT_EQ(Make(LO::kSA).GetPfdFreq(), 0.0) << "nothing written yet";
}

TEST_F(LO_ADF5355Test, MuteAndUnmute) {
  LO& tg = Make(LO::kTG);
  Tune(tg, 4.62e9, 1e9);
  const std::uint32_t tuned = tg.LastWrittenWord(6);
  // Bits 6 and 10 are the two output enables that muting clears; asserting both first makes the
  // comparison below meaningful.
  ASSERT_EQ(tuned & (1u << 6 | 1u << 10), 1u << 6 | 1u << 10);
  usb.ClearPackets();
  tg.SetOutputMute(true);
  // No transaction is open here, so the word leaves on its own, and the rest of register 6 has to
  // stay as tuned.
  EXPECT_EQ(Events(usb), std::vector<std::string>{Spi(tuned & ~(1u << 6 | 1u << 10), true)}) << "written at once";
  tg.SetOutputMute(false);
  EXPECT_EQ(tg.LastWrittenWord(6), tuned) << "unmuting gives back the tuning's enables";
  LO& sa = Make(LO::kSA);
  // Unmuting must restore the enables of the last tune, not set both bits: in the doubled case bit
  // 10 was already clear and has to stay so.
  for (double f : {5.62e9, 8e9}) {  // fundamental: A and B; doubled: A only
    SCOPED_TRACE(f);
    Tune(sa, f, 1e9);
    const std::uint32_t word = sa.LastWrittenWord(6);
    sa.SetOutputMute(true);
    EXPECT_EQ(sa.LastWrittenWord(6), word & ~(1u << 6 | 1u << 10));
    sa.SetOutputMute(false);
    EXPECT_EQ(sa.LastWrittenWord(6), word) << "the other output stays off";
  }
}

TEST_F(LO_ADF5355Test, CacheOperationsAndTheVcoReadback) {
  LO& sa = Make(LO::kSA);
  Tune(sa, 5.62e9, 1e9);
  rf.calls.clear();
  // The first word carries the core in the top hex digit and the band in the next two, 3 and 0x5A;
  // the second carries the bias, 9, in bits 20 to 23. The third word must never be fetched.
  rf.readbackWords = {0x35A00000u, 0x00900000u, 0x11111111u};
  usb.ClearPackets();
  sa.CacheVcoSettings();
  sa.CacheVcoSettings();
  // The reference to LO1 is switched around the two reads, and the LO1 lock is checked at the end.
  // The second CacheVcoSettings adds no calls, because the key is already cached.
  EXPECT_EQ(rf.calls, (std::vector<std::string>{"DisableRef(0)", "StartLO1VcoReadback", "ReadVcoReadback",
                                                "StartLO1VcoReadback", "ReadVcoReadback", "DisableRef(1)",
                                                "LO1Locked"}))
      << "the chip is read once";
  ASSERT_EQ(sa.VcoCache().count(5620000000u), 1u);
  const LO::VcoSettings s = sa.VcoCache().at(5620000000u);
  EXPECT_EQ(s.core, 3);
  EXPECT_EQ(s.band, 0x5A);
  EXPECT_EQ(s.bias, 9);
  std::uint8_t core = 0, band = 0, bias = 0;
  sa.GetVcoSettings(&core, &band, &bias);
  EXPECT_EQ(core, 3);
  // The expected words are built from the image with the read-back selections cleared, bits 26 to
  // 28 of register 10 and bits 12 to 14 of register 7, so they hold whatever the other fields
  // contain.
  const std::uint32_t r10 = sa.ImageWord(10) & ~(7u << 26);
  const std::uint32_t r7 = sa.ImageWord(7) & ~(7u << 12);
  rf.closeTransaction();
  const std::vector<std::string> events = Events(usb);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], "pause 10");
  EXPECT_EQ(events[1], Spi(r10 | 1u << 26)) << "core and band selected";
  EXPECT_EQ(events[2], Spi(r7 | 7u << 12));
  EXPECT_EQ(events[3], Spi(r10 | 3u << 26)) << "then the bias";
  EXPECT_EQ(events[4], Spi(r7 | 7u << 12));

  EXPECT_TRUE(sa.IsVcoCached(5.6204e9)) << "same 1 MHz key";
  sa.RemoveVcoCacheEntry(5.62e9);
  EXPECT_FALSE(sa.IsVcoCached(5.62e9));
  // Removing a key that is no longer there has to be harmless.
  sa.RemoveVcoCacheEntry(5.62e9);
  Preload(sa, 5e9, 1, 2, 3);
  sa.ClearVcoTable();
  EXPECT_TRUE(sa.VcoCache().empty());

  LO& tg = Make(LO::kTG);
  Tune(tg, 4.62e9, 1e9);
  rf.calls.clear();
  // Same layout as above: core 2 and band 0x21, then bias 5.
  rf.readbackWords = {0x22100000u, 0x00500000u};
  tg.CacheVcoSettings();
  rf.closeTransaction();
  // TG has no reference switch in this sequence and checks its lock through its own query.
  EXPECT_EQ(rf.calls, (std::vector<std::string>{"StartTGVcoReadback", "ReadVcoReadback", "StartTGVcoReadback",
                                                "ReadVcoReadback", "TG lock poll"}));
  ASSERT_EQ(tg.VcoCache().count(4620000000u), 1u);
  EXPECT_EQ(tg.VcoCache().at(4620000000u).core, 2);
  EXPECT_EQ(tg.VcoCache().at(4620000000u).band, 0x21);
  EXPECT_EQ(tg.VcoCache().at(4620000000u).bias, 5);
  EXPECT_EQ(tg.FieldOf(LO::kMuxOut, tg.LastWrittenWord(4)), 6u) << "MUXOUT back to the lock detect";
}

// A re-tune may take the words of a recent tune with the same inputs: one
// driver tunes with that store, a twin takes the same steps with every
// tune computed afresh (LOG_LO_AUTOCAL on), and each step must send the
// same words and leave the same registers, whichever input changed.
TEST_F(LO_ADF5355Test, RecentTuningBlocksGiveTheWordsOfAFreshComputation) {
  // The steps run in sequence on the same two drivers, so their order matters: each one changes
  // one input or returns to earlier ones, where a stale block could be picked up.
  struct Step {
    const char* name;
    double freqHz, centerHz, refHz;
    std::function<void(LO&)> change;  // applied to both drivers before the tune
  };
  const auto none = [](LO&) {};
  // The return steps matter most. After another reference, level or VCO entry the frequency is the
  // same as before, so a store keyed by frequency alone would hand out old words.
  const std::vector<Step> saSteps = {
      {"first frequency", 5.62e9, 1e9, 112e6, none},
      {"second frequency", 5.9e9, 1e9, 112e6, none},
      {"first again", 5.62e9, 1e9, 112e6, none},
      {"second again", 5.9e9, 1e9, 112e6, none},
      {"another centre", 5.62e9, 2.4e9, 112e6, none},
      {"another reference", 5.62e9, 1e9, 100e6, none},
      {"the first inputs after the reference", 5.62e9, 1e9, 112e6, none},
      {"another calibrated level", 5.62e9, 1e9, 112e6, [this](LO&) { calibration.levelDbm = 5; }},
      {"a VCO setting cached", 5.62e9, 2.4e9, 112e6, [this](LO& lo) { Preload(lo, 5.62e9, 3, 0x5A, 9); }},
      {"the other frequency", 5.9e9, 1e9, 112e6, none},
      {"the cached one again", 5.62e9, 2.4e9, 112e6, none},
      {"its VCO entry dropped", 5.62e9, 2.4e9, 112e6, [](LO& lo) { lo.RemoveVcoCacheEntry(5.62e9); }},
      {"cached again from the table", 5.62e9, 2.4e9, 112e6, [this](LO& lo) { Preload(lo, 5.62e9, 2, 0x40, 7); }},
      {"the VCO table cleared", 5.62e9, 2.4e9, 112e6, [](LO& lo) { lo.ClearVcoTable(); }},
  };
  // Spacing depends on the board revision, so the same request must give different words on
  // revision 6 and its former ones again on revision 7.
  const std::vector<Step> tgSteps = {
      {"TG fine residue on revision 7", 4.6200015e9, 1e9, 112e6, none},
      {"TG second frequency", 4.62e9, 1e9, 112e6, none},
      {"TG fine residue on revision 6", 4.6200015e9, 1e9, 112e6, [this](LO&) { rf.SetPcbRevision(6); }},
      {"TG back on revision 7", 4.6200015e9, 1e9, 112e6, [this](LO&) { rf.SetPcbRevision(7); }},
  };
  const auto walk = [this](int instance, const std::vector<Step>& steps) {
    LO& kept = Make(instance);
    LO& fresh = Make(instance);
    Init(kept, &calibration);
    Init(fresh, &calibration);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      // Applied to both drivers before either tunes, so a change to shared state, such as the
      // revision or the calibrated level, reaches both alike. The changes may run twice without
      // harm.
      step.change(kept);
      step.change(fresh);
      GLOGGER().setCurrentLogMask(LOG_ERROR);
      const std::vector<std::string> keptEvents = Tune(kept, step.freqHz, step.centerHz, false, step.refHz);
      // This mask bit makes the driver compute the tune afresh. It is set for the twin alone and
      // removed right after, so the other driver can go on using its stored blocks.
      GLOGGER().setCurrentLogMask(LOG_ERROR | LOG_LO_AUTOCAL);
      const std::vector<std::string> freshEvents = Tune(fresh, step.freqHz, step.centerHz, false, step.refHz);
      GLOGGER().setCurrentLogMask(LOG_ERROR);
      EXPECT_EQ(keptEvents, freshEvents);
      // The sent words alone would miss a wrong image or last written word of a register skipped
      // as unchanged; such a difference would show up only in a later tune.
      for (std::uint8_t r = 0; r < LO::kRegisterCount; ++r) {
        EXPECT_EQ(kept.ImageWord(r), fresh.ImageWord(r)) << "image of register " << int{r};
        EXPECT_EQ(kept.LastWrittenWord(r), fresh.LastWrittenWord(r)) << "register " << int{r};
      }
      EXPECT_EQ(kept.GetLOFreq(), fresh.GetLOFreq());
      EXPECT_EQ(kept.Doubled(), fresh.Doubled());
      EXPECT_EQ(kept.DividerExponent(), fresh.DividerExponent());
      EXPECT_EQ(kept.GetLockWaitTime(), fresh.GetLockWaitTime());
    }
  };
  walk(LO::kSA, saSteps);
  walk(LO::kTG, tgSteps);
}

// The VCO read-back opens a transaction for its own words; without one of
// the caller's, it closes it again, so that a later write is not held back.
TEST_F(LO_ADF5355Test, VcoReadBackClosesTheTransactionItOpened) {
  LO& sa = Make(LO::kSA);
  Tune(sa, 5.62e9, 1e9);
  usb.ClearPackets();
  sa.ReadbackVcoSettings(nullptr, nullptr);
  EXPECT_FALSE(rf.TransactionOpen());
  EXPECT_FALSE(rf.OwnsTransaction());
  // The packet count is taken after the read-back, so the extra packet can only be the register
  // write.
  const std::size_t packets = usb.PacketCount();
  rf.writeRegister(0x0200, 1);
  EXPECT_EQ(usb.PacketCount(), packets + 1) << "a later write leaves at once";

  // The second half nests the read-back in a transaction of the caller's, which has to survive
  // until the caller closes it.
  rf.openTransaction();
  sa.ReadbackVcoSettings(nullptr, nullptr);
  EXPECT_TRUE(rf.TransactionOpen()) << "the caller's transaction stays open";
  EXPECT_TRUE(rf.OwnsTransaction());
  rf.closeTransaction();
  EXPECT_FALSE(rf.OwnsTransaction());
}

TEST_F(LO_ADF5355Test, VcoTableSkipsLowPointsAndTheLaterOfEqualKeysWins) {
  LO& sa = Make(LO::kSA);
  LO& tg = Make(LO::kTG);
  // Five points leave three keys: 3.3999 GHz is too low, and 5.0002 and 4.9998 GHz both round to
  // 5,000 MHz, where the later one replaces the earlier. Band 255 and bias 15 are the largest
  // values their 8-bit and 4-bit fields can hold.
  constants.lo1.points = {{3.3999e9, 1, 1, 1}, {3.4e9, 2, 10, 4}, {5.0002e9, 3, 20, 5}, {4.9998e9, 4, 30, 6},
                          {6.8005e9, 1, 255, 15}};
  constants.tg.points = {{6.8005e9, 2, 7, 8}};
  sa.LoadVcoTable(&constants);
  tg.LoadVcoTable(&constants);
  ASSERT_EQ(sa.VcoCache().size(), 3u);
  EXPECT_EQ(sa.VcoCache().count(3399000000u), 0u) << "below the lowest VCO frequency";
  EXPECT_EQ(sa.VcoCache().at(3400000000u).band, 10);
  EXPECT_EQ(sa.VcoCache().at(5000000000u).core, 4) << "the later point of key 5 GHz";
  EXPECT_EQ(sa.VcoCache().at(6800000000u).bias, 15);
  ASSERT_EQ(tg.VcoCache().size(), 1u);
  // The same 6.8005 GHz point goes under 6,801 MHz here and under 6,800 on SA, so that a tune with
  // either instance's rounding finds it.
  EXPECT_EQ(tg.VcoCache().count(6801000000u), 1u);

  sa.LoadVcoTable(nullptr);
  EXPECT_EQ(sa.VcoCache().size(), 3u) << "no container: nothing changes";
  // The cache still holds three entries here, so an empty one afterwards shows that loading clears
  // the old table before it fetches the new one.
  constants.lo1.status = 302;
  sa.LoadVcoTable(&constants);
  EXPECT_TRUE(sa.VcoCache().empty()) << "a table that cannot be fetched leaves the cache empty";
  constants.lo1.status = noError;
  // 2,147,483,647 points times 3 rows exceed 32 bits, so the count has to be rejected before any
  // buffer size is computed from it.
  constants.lo1.reportedPoints = 0x7FFFFFFF;
  StartLog(LOG_ERROR);
  sa.LoadVcoTable(&constants);
  EXPECT_TRUE(sa.VcoCache().empty()) << "a count from flash that no table can have sizes no buffer";
  EXPECT_TRUE(LogHas("ERROR: LO_ADF5355::LoadVcoTable (SA) - table of 2147483647 points and 3 rows not taken"));
}

TEST_F(LO_ADF5355Test, OverrideFileLinesReachTheirFields) {
  StartLog(LOG_INFO_ALL);
  WriteLoOverrides(
      "# bench overrides\n"
      "SA > 5000 5355 CPCurrent 9\n"
      "SA > 5000 5355 Frac1 1234\n"
      "SA > 5000 5355 Mod2 77\n"
      "SA > 5000 5355 LockWait 1500\n"
      "SA > 5000 5355 AutoCalBusyWait 700\n"
      "SA > 5000 5355 PreselectionBusyWait 40\n"
      "TG > 5000 5355 CPCurrent 3\n"
      "SA > 5000 4155 CPCurrent 1\n");
  LO& sa = Make(LO::kSA);
  rf.polls = 0;
  const std::vector<std::string> events = Tune(sa, 5.62e9, 1e9);
  // The TG line with 3 and the line for device 4155 with 1 match the frequency too, so a 9 shows
  // that mode and device are compared as well.
  EXPECT_EQ(sa.FieldOf(LO::kCPCurrent, sa.LastWrittenWord(4)), 9u);
  EXPECT_EQ(sa.FieldOf(LO::kFrac1, sa.LastWrittenWord(1)), 1234u);
  EXPECT_EQ(sa.FieldOf(LO::kMod2, sa.LastWrittenWord(2)), 77u);
  EXPECT_EQ(sa.GetLockWaitTime(), 1500);
  EXPECT_EQ(rf.polls, 0) << "the override's wait replaces the lock poll";
  ASSERT_GE(events.size(), 17u);
  // Events 0 to 12 are the registers, 13 is register 4, 14 the 300 us pause and 15 register 0; the
  // override's pause comes next, in place of the lock poll.
  EXPECT_EQ(events[16], "pause 700");
  EXPECT_TRUE(LogHas("Applying LO override AutoCalBusyWait: mode SA, device 5355, freq 5620.000000 MHz, value: 700"));

  Preload(sa, 5.62e9, 3, 0x5A, 9);
  const std::vector<std::string> cached = Tune(sa, 5.62e9, 2.4e9);
  // The pre-selection path sends one bulk block and then its own busy wait, 40 us, not the 700 of
  // the auto-calibration.
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[1], "pause 40");

  GLOGGER().setCurrentOptionMask(0);
  Tune(sa, 5.62e9, 1e9);
  EXPECT_EQ(sa.FieldOf(LO::kCPCurrent, sa.LastWrittenWord(4)), 2u) << "without the option the file is not read";
  // The VCO setting is still cached, so the usual 500 us of the pre-selection path applies again.
  EXPECT_EQ(sa.GetLockWaitTime(), 500);
}

TEST_F(LO_ADF5355Test, ReferenceOverrideReplacesTheReferenceInUse) {
  StartLog(LOG_ERROR);
  WriteLoOverrides("SA > 5000 5355 RefFrequency 100000000\n");
  LO& sa = Make(LO::kSA);
  Init(sa, &calibration);
  const std::vector<std::string> events = Tune(sa, 5.62e9, 1e9);
  EXPECT_EQ(sa.GetRefFrequency(), 100e6);
  ASSERT_GE(events.size(), 13u);
  // The tune passes the default 112 MHz, so these words can only come from the override.
  EXPECT_EQ(events[12], Spi(kAdf5355Golden[11].words[0])) << "the words of a 100 MHz reference";
  EXPECT_EQ(sa.GetLOFreq(), 5.62e9);

  WriteLoOverrides("SA < 6000 5355 RefFrequency 0\n");
  Tune(sa, 5.0e9, 1e9);  // below the last LO: the file is read again
  // A rejected value falls back to the reference passed with the tune, not to the 100 MHz of the
  // earlier override.
  EXPECT_EQ(sa.GetRefFrequency(), 112e6) << "a reference of 0 Hz would divide by zero";
  EXPECT_TRUE(LogHas("ERROR: LO_ADF5355::SetLOFreq (SA) - RefFrequency override 0 Hz ignored"));
}

}  // namespace
}  // namespace VYX_API::test
