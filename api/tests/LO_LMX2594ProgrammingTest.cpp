// The LMX2594 driver programming the chip: construction and Initialize, the
// tuning forms with the reset and reload frequencies, what one tuning writes
// (path switches, output level, VCO calibration row, registers, scratch pad),
// the register window reads, the two engineering files, the retune from the
// scratch pad, the false-lock test and the powered-down mode.

#include "api/hardware/LO_LMX2594.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using LMX = LO_LMX2594;
using Kind = RecordingUSBController::Kind;

// Scratch-pad registers are addressed as this base OR-ed with an identifier, so identifier 12 is
// kMailbox | 12. Pauses queued for the hardware appear here too, in two units: identifier 214
// carries 10 for 10 ms, while 195 carries 50000 for 50 ms.
constexpr std::uint32_t kMailbox = RFControl::kScratchPadBase;

// RF control whose path switches and synchronised sleep are noted instead of
// reaching the register map or the clock; the sleep notes the write packets
// sent before it.
class NotingRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;

  void SetLO1ClockInHighFreqPathSelect(bool on) override { clockHighPath = on; }
  void SetLO1OutFilteredPathSelect(bool on) override { filteredPath = on; }
  void SetLO1OutMFCPathSelect(bool on) override { mfcPath = on; }
  // Nothing waits here, so the 500 ms of the reset command cost a test no time. The recorder
  // pointer is dereferenced, so it has to be set before the driver can sleep; SetUp of the fixture
  // does that.
  void SynchronizedSleep(unsigned ms) override {
    slept.push_back(ms);
    packetsBeforeSleep = recorder->WritePackets().size();
    openAtSleep = TransactionOpen();
  }

  RecordingUSBController* recorder = nullptr;
  // The switches are ints that start at -1, so a test can tell a path that was set to 0 from one
  // that was not set at all. They belong to the fixture and keep their values from one tuning to
  // the next.
  int clockHighPath = -1, filteredPath = -1, mfcPath = -1;
  std::vector<unsigned> slept;
  // Besides being a count, this is the index of the first write packet sent after the latest
  // sleep, which is how the reset test splits the traffic into a part before and a part after.
  std::size_t packetsBeforeSleep = 0;
  bool openAtSleep = false;
};

// Output levels the calibration answers, per path; noted look-ups.
class PathLevelCalibration : public FakeCalibration {
 public:
  using FakeCalibration::FakeCalibration;
  // Both outputs are filled whatever status holds. std::to_string prints a double with six
  // decimals, which is why the expected look-ups read like "RF 4620000000.000000".
  ReturnStatus CalLO1Level_GetOutputLevel(double freq, std::int32_t* power, std::int32_t* iSel) override {
    lookups.push_back("RF " + std::to_string(freq));
    *power = 20;
    *iSel = 1;
    return status;
  }
  // 40 and 2 differ from the 20 and 1 of the other path, so the programmed level alone shows which
  // look-up the driver used. In the log the pair appears as 0x28 and 0x2.
  ReturnStatus CalLO1MFCLevel_GetOutputLevel(double freq, std::int32_t* power, std::int32_t* iSel) override {
    lookups.push_back("MFC " + std::to_string(freq));
    *power = 40;
    *iSel = 2;
    return status;
  }
  ReturnStatus status = noError;
  std::vector<std::string> lookups;
};

class TestLMX : public LMX {
 public:
  using LMX::LMX;
  // Looks up the register that holds the field and cuts the field out of the image word, so it
  // tells what the driver intends to write. Whether that word reached the chip is checked
  // separately with LastWrittenWord or the packets.
  std::uint32_t Field(LMX::Field f) { return FieldOf(f, ImageWord(LmxFieldTable()[f].reg)); }
};

// The register window's part of a write packet: (chip register, data).
std::vector<std::pair<int, std::uint32_t>> WindowWrites(const std::vector<RegisterEntry>& items) {
  std::vector<std::pair<int, std::uint32_t>> out;
  for (const RegisterEntry& e : items) {
    // A window address is the base plus a 7-bit chip register number. 0x3024 masked with 0xFF80
    // gives 0x3000, so it belongs to the window, and its low seven bits 0x24 are register 36.
    // Scratch-pad and other FPGA writes fall out here.
    if ((e.address & 0xFF80u) == kWindowBase) out.emplace_back(static_cast<int>(e.address & 0x7Fu), e.value);
  }
  return out;
}

// Gives the value of the last write to the identifier, because later matches overwrite earlier
// ones. 0xFFFFFFFF stands for "not written", so a test can also assert that a scratch-pad word was
// left alone.
std::uint32_t MailboxIn(const std::vector<RegisterEntry>& items, unsigned id) {
  std::uint32_t v = 0xFFFFFFFFu;
  for (const RegisterEntry& e : items) {
    if (e.address == (kMailbox | id)) v = e.value;
  }
  return v;
}

class LMX2594ProgrammingTest : public ::testing::Test {
 protected:
  // Engineering files left by an interrupted run would change the tables of the next test, so both
  // are removed before a driver is constructed. The directories are created first because
  // WriteFile opens a stream and a stream does not create missing directories.
  void SetUp() override {
    manager.usbController = &usb;
    rf.recorder = &usb;
    rf.InstallFamily(1);
    for (const char* f : {LMX::kVcoCalibrationFile, LMX::kPfdTableOverrideFile}) {
      const std::string path = vyx::os::engineeringFilePath(f);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::filesystem::remove(path);
    }
    StartLog(LOG_LMX_DETAIL | LOG_LO_DETAIL | LOG_ERROR | LOG_INFO_ALL);
  }
  // The VCO calibration rows are static and outlive each driver object. The files have to be
  // deleted before the rows are read again, otherwise the read would load the same rows once more
  // and hand them to the next test. The option mask is global too and is cleared for the same
  // reason.
  void TearDown() override {
    for (const char* f : {LMX::kVcoCalibrationFile, LMX::kPfdTableOverrideFile}) {
      std::filesystem::remove(vyx::os::engineeringFilePath(f));
    }
    LMX::readVcoCalibrationFile();  // the shared rows go with the file
    GLOGGER().setCurrentOptionMask(0);
    GLOGGER().setDefaultLogMask();
  }

  // Binary mode keeps the "\r\n" endings of some test rows as they are on every platform. The
  // stream is a temporary that closes at the end of the statement, so the text is complete on disk
  // before the caller constructs a driver.
  static void WriteFile(const char* windowsPath, const std::string& text) {
    std::ofstream(vyx::os::engineeringFilePath(windowsPath), std::ios::binary | std::ios::trunc) << text;
  }

  // One write packet of everything f writes.
  std::vector<RegisterEntry> Transaction(const std::function<void()>& f) {
    usb.ClearPackets();
    rf.openTransaction();
    f();
    rf.closeTransaction();
    const auto packets = usb.WritePackets();
    std::vector<RegisterEntry> items;
    for (const auto& p : packets) items.insert(items.end(), p.items.begin(), p.items.end());
    return items;
  }

  // Members are constructed in the order they are declared, and each of the later ones takes
  // pointers or references to earlier ones: rf needs manager and usb, hw needs rf, and cal needs
  // all of them. Reordering these lines would hand out objects that do not exist yet.
  RecordingUSBController usb;
  FakeDataManager manager;
  NotingRFControl rf{&manager, &usb};
  FakeHW hw{manager, &rf};
  FakeIQConsumer iq;
  PathLevelCalibration cal{manager, rf, hw, usb, iq};
};

// Counts 115 writes and checks each by position. The size is an ASSERT because the indexing below
// it would run past the end of a shorter list.
TEST_F(LMX2594ProgrammingTest, InitializeResetsTheChipAndWritesEveryRegister) {
  TestLMX lo(&rf, kWindowBase);
  const auto items = Transaction([&] { lo.Initialize(&cal); });
  // R0 with RESET, the 10 ms pause, R0 again, R109 down to R0, R0 once more, the 50 ms pause.
  ASSERT_EQ(items.size(), 2u + 1u + 110u + 1u + 1u);
  // 0x211E and 0x211C differ in bit 1 alone, which is the RESET bit; the second write of R0
  // releases it after the pause.
  EXPECT_EQ(items[0], Pair(0x3000, 0x211E));
  EXPECT_EQ(items[1], Pair(kMailbox | 214, 10));
  EXPECT_EQ(items[2], Pair(0x3000, 0x211C));
  // R109 sits at index 3 and R0 at index 112, since the two R0 writes and the pause come first.
  // The order runs downwards so that R0 is the last register of the sweep.
  for (int r = 109; r >= 0; --r) EXPECT_EQ(items[3 + (109 - r)], Pair(0x3000 | r, lo.ImageWord(r))) << r;
  EXPECT_EQ(items[113], Pair(0x3000, 0x211C));
  EXPECT_EQ(items[114], Pair(kMailbox | 195, 50000));

  // The state read back from the power-on words: fPfd 1,120 MHz / 7, N 76 + 160 / 320, MASH order 3.
  const auto& s = lo.CurrentState();
  // The numbers follow from each other: 1,120 MHz / 7 is 160 MHz, and 76 + 160 / 320 = 76.5 times
  // 160 MHz is 12.24 GHz. A changed power-on word for the divider, N, NUM or DEN breaks this chain
  // here.
  EXPECT_EQ(s.oscInHz, 1120e6);
  EXPECT_DOUBLE_EQ(s.fPfdHz, 160e6);
  EXPECT_EQ(s.pllN, 76u);
  EXPECT_EQ(s.pllNum, 160u);
  EXPECT_EQ(s.pllDen, 320u);
  EXPECT_DOUBLE_EQ(s.vcoFreqHz, 12.24e9);
  EXPECT_EQ(s.mashOrder, 3u);
  EXPECT_EQ(s.pfdDelay, 4);
  EXPECT_EQ(s.calClkDiv, 3);
  EXPECT_FALSE(s.outAPoweredDown);
  EXPECT_TRUE(s.outBPoweredDown);
  EXPECT_FALSE(LogHas("validateLMXsettings")) << "the power-on set breaks no limit";
  EXPECT_TRUE(LogHas("Entered LO_LMX2594::Initialize()"));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Validated fPfd entry for 186.666667MHz [5]"));
}

// Each case uses a new driver on the shared rf, tunes once inside a transaction and then compares
// three views of the same tuning: the driver state, the register fields and the scratch pad.
TEST_F(LMX2594ProgrammingTest, TuningClampsDividesAndProgramsThePath) {
  struct Case {
    double requestHz, centerHz, loHz;
    std::uint16_t divider;
    double vcoHz;
    std::uint32_t outAMux;
    int filtered, mfc;
    // Without calibration the output level falls back to power 31, and the current setting differs
    // by output: 3 for the divided 6 GHz case and 0 for the direct 9 GHz case.
    bool calibrated;
    std::uint32_t power, iSel;
    const char* lookup;  // nullptr: none
  };
  // The first row asks for an LO equal to the centre, yet the MFC path stays off, because the
  // clamp moves the LO to 4.62 GHz. In the third row 9 GHz needs no clamping, still equals the
  // centre, and the MFC path and its level table are used.
  const Case cases[] = {
      {1e9, 1e9, 4.62e9, 2, 9.24e9, 0, 1, 0, true, 20, 1, "RF 4620000000.000000"},
      {20e9, 1e9, 13.59e9, 1, 13.59e9, 1, 0, 0, true, 20, 1, "RF 13590000000.000000"},
      {9e9, 9e9, 9e9, 1, 9e9, 1, 0, 1, true, 40, 2, "MFC 9000000000.000000"},  // 168 MHz from 336 MHz
      {6e9, 1e9, 6e9, 2, 12e9, 0, 1, 0, false, 31, 3, nullptr},
      {9e9, 1e9, 9e9, 1, 9e9, 1, 0, 0, false, 31, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestHz);
    TestLMX lo(&rf, kWindowBase);
    lo.Initialize(c.calibrated ? &cal : nullptr);
    // Any look-up made while initializing is discarded, so the list compared below belongs to this
    // tuning alone.
    cal.lookups.clear();
    const auto items = Transaction([&] { lo.SetLOFreq(c.requestHz, c.centerHz, false); });
    EXPECT_EQ(lo.GetLOFreq(), c.loHz);
    EXPECT_EQ(lo.OutputDivider(), c.divider);
    EXPECT_EQ(lo.CurrentState().vcoFreqHz, c.vcoHz);
    EXPECT_EQ(lo.Field(LMX::kOUTA_MUX), c.outAMux);
    EXPECT_EQ(lo.Field(LMX::kOUTA_PWR), c.power);
    EXPECT_EQ(lo.Field(LMX::kOUT_ISEL), c.iSel);
    // The clock path follows the reference the driver chose: 1 for 1,120 MHz and 0 for 336 MHz. It
    // is derived from the state here, since the choice of fPfd decides the reference.
    EXPECT_EQ(rf.clockHighPath, lo.CurrentState().oscInHz == 1120e6 ? 1 : 0);
    EXPECT_EQ(rf.filteredPath, c.filtered);
    EXPECT_EQ(rf.mfcPath, c.mfc);
    EXPECT_EQ(cal.lookups, c.lookup ? std::vector<std::string>{c.lookup} : std::vector<std::string>{});
    // N, NUM and DEN as the registers carry them, the chip's own calibration started.
    const auto& s = lo.CurrentState();
    // N, NUM and DEN are wider than a 16-bit chip register and are split over two fields each. The
    // shift binds tighter than the OR, so the upper field lands above the lower 16 bits before
    // they are joined.
    EXPECT_EQ(lo.Field(LMX::kPLL_N) | lo.Field(LMX::kPLL_N_18_16) << 16, s.pllN);
    EXPECT_EQ(lo.Field(LMX::kPLL_DEN) | lo.Field(LMX::kPLL_DEN_31_16) << 16, s.pllDen);
    EXPECT_EQ(lo.Field(LMX::kPLL_NUM) | lo.Field(LMX::kPLL_NUM_31_16) << 16, s.pllNum);
    EXPECT_EQ(lo.Field(LMX::kMASH_ORDER), s.mashOrder);
    // SetUp removed the calibration file, so there is no stored VCO row for these frequencies and
    // the chip has to calibrate itself instead of being forced.
    EXPECT_EQ(lo.Field(LMX::kFCAL_EN), 1u);
    EXPECT_EQ(lo.Field(LMX::kVCO_SEL_FORCE), 0u);
    // Scratch pad: the LO as a double (words 1 to 3), in 250 kHz units, and fPfd in 10 kHz units.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &c.loHz, sizeof bits);
    EXPECT_EQ(MailboxIn(items, 3), (bits >> 48) & 0xFFFF);
    // 4.62 GHz / 250 kHz is 18480. The fPfd word on the next line is truncated and not rounded:
    // 186.666667 MHz / 10 kHz is 18666.67 and is written as 18666.
    EXPECT_EQ(MailboxIn(items, 12), static_cast<std::uint32_t>(std::lround(c.loHz / 250e3)));
    EXPECT_EQ(MailboxIn(items, 22), static_cast<std::uint32_t>(s.fPfdHz / 1e4));
    const auto window = WindowWrites(items);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window.back().first, 0) << "R0 last";
    EXPECT_EQ(items.back().address, 0x3000u) << "after the scratch pad too";
  }
  EXPECT_TRUE(LogHas("LO_LMX2594::SetLOFreq(9000.000000 MHz, MFC Path) LO1 OutputPower: 0x28  LO1 OutISel: 0x2"));
  EXPECT_TRUE(LogHas("LMX2594: CF == 1000MHz, LO1 == 4620MHz, fPfd == "));
}

// The expected list is built from the image before and after the tuning, so the test fixes the
// rule and not a list of register numbers: changed registers in descending order, then R0 even
// when its word is the same.
TEST_F(LMX2594ProgrammingTest, SecondTuneWritesOnlyTheChangedRegistersAndR0Last) {
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  // VCO 11.2 GHz / 186.67 MHz is exactly 60. The next tuning needs 11.1 GHz / 186.67 MHz = 59.46,
  // which forces a fraction and so changes several registers at once.
  lo.SetLOFreq(5.6e9, 1e9, false);  // integer mode, N 60
  std::vector<std::uint32_t> before(110);
  for (int r = 0; r < 110; ++r) before[r] = lo.ImageWord(r);

  const auto items = Transaction([&] { lo.SetLOFreq(5.55e9, 1e9, true); });  // fractional, N 59
  std::vector<std::pair<int, std::uint32_t>> expected;
  for (int r = 109; r >= 1; --r) {
    if (lo.ImageWord(r) != before[r]) expected.emplace_back(r, lo.ImageWord(r));
  }
  expected.emplace_back(0, lo.ImageWord(0));
  EXPECT_EQ(WindowWrites(items), expected) << "the write-all flag changes nothing";
  EXPECT_GE(expected.size(), 5u) << "N, NUM, DEN and the MASH order changed";
  EXPECT_LT(expected.size(), 20u);

  // The same tune again: R0 alone.
  const auto again = Transaction([&] { lo.SetLOFreq(5.55e9, 1e9, false); });
  EXPECT_EQ(WindowWrites(again), (std::vector<std::pair<int, std::uint32_t>>{{0, lo.ImageWord(0)}}));
  EXPECT_TRUE(LogHas("LMX2594: CF == 1000MHz, LO1 == 5550MHz, fPfd == 186.666667MHz, Fract Mode"));
  EXPECT_TRUE(LogHas("LMX2594: CF == 1000MHz, LO1 == 5600MHz, fPfd == 186.666667MHz, Integer Mode"));
}

// A request of 1000000.7 Hz is taken as a command and not as a frequency. The sequence matters:
// pending writes and POWERDN have to be sent before the sleep, and the transaction has to be
// closed while it lasts.
TEST_F(LMX2594ProgrammingTest, ResetCommandPowersDownSleepsAndInitializesAgain) {
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  lo.SetLOFreq(5.55e9, 1e9, false);
  usb.ClearPackets();
  rf.openTransaction();
  rf.writeRegister(0x30, 1);  // the caller's pending write leaves with the power-down
  lo.SetLOFreq(1000000.7, 1e9, false);
  rf.closeTransaction();

  EXPECT_EQ(rf.slept, std::vector<unsigned>{500});
  EXPECT_FALSE(rf.openAtSleep);
  const auto packets = usb.WritePackets();
  // At least two packets guarantee that the index packetsBeforeSleep - 1 is valid; that packet is
  // the last one sent before the sleep and has to end with the power-down of R0.
  ASSERT_GE(rf.packetsBeforeSleep, 2u);
  const auto& powerDown = packets[rf.packetsBeforeSleep - 1].items;
  EXPECT_EQ(packets[0].items.front(), Pair(0x30, 1));
  EXPECT_EQ(powerDown.back().address, 0x3000u);
  EXPECT_EQ(powerDown.back().value & 1u, 1u) << "POWERDN";
  // Then POWERDN cleared, the power-on words and Initialize's reset.
  std::vector<RegisterEntry> after;
  // The packets after the sleep are joined, because the first three expected writes need not share
  // one packet.
  for (std::size_t i = rf.packetsBeforeSleep; i < packets.size(); ++i) {
    after.insert(after.end(), packets[i].items.begin(), packets[i].items.end());
  }
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0].address, 0x3000u);
  EXPECT_EQ(after[0].value & 1u, 0u);
  EXPECT_EQ(after[1], Pair(0x3000, 0x211E)) << "the defaults are back before the reset";
  EXPECT_EQ(MailboxIn(after, 195), 50000u);
  EXPECT_DOUBLE_EQ(lo.CurrentState().fPfdHz, 160e6) << "the power-on state read back";
  EXPECT_EQ(lo.ImageWord(36), 76u);
  // The registers are back at the power-on set, N 76 included, while the remembered LO is still
  // 5.55 GHz. A caller has to tune again before the two agree.
  EXPECT_EQ(lo.GetLOFreq(), 5.55e9) << "the reset is no tuning";
  EXPECT_TRUE(LogHas("Powerdown, powerup, reset, and reinitializing LMX2594"));
}

// The same request has two meanings. Without the override option 99.987654 MHz is an ordinary
// tuning and is clamped to 4.62 GHz; with it the file is read, nothing is sent and the LO stays as
// it was.
TEST_F(LMX2594ProgrammingTest, ReloadFrequencyReadsTheOverrideFilesOnlyWithOverrides) {
  WriteFile(LMX::kPfdTableOverrideFile, "7,1120,160,0,7,1,1,2,320,-1,1\n");
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  EXPECT_TRUE(lo.OverrideIntegerTable().empty()) << "read at Initialize only with the option";

  usb.ClearPackets();
  lo.SetLOFreq(99987654.2, 1e9, false);
  EXPECT_EQ(lo.GetLOFreq(), 4.62e9) << "without the option it is a tuning";
  EXPECT_GT(usb.PacketCount(), 0u);
  EXPECT_TRUE(lo.OverrideIntegerTable().empty());

  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  usb.ClearPackets();
  lo.SetLOFreq(99987654.2, 1e9, false);
  EXPECT_EQ(usb.PacketCount(), 0u) << "nothing programmed";
  EXPECT_EQ(lo.GetLOFreq(), 4.62e9);
  ASSERT_EQ(lo.OverrideIntegerTable().size(), 1u);
  EXPECT_EQ(lo.OverrideIntegerTable().at(7).fPfdHz, 160e6);
  lo.SetLOFreq(5.6e9, 1e9, false);
  // VCO 11.2 GHz / 160 MHz is 70. The built-in table would have picked 186.67 MHz and N 60, so 70
  // shows that the two tables are not merged.
  EXPECT_EQ(lo.CurrentState().pllN, 70u) << "the override table is the only integer table";
}

TEST_F(LMX2594ProgrammingTest, NoUsableFpfdKeepsWhatTheChipHolds) {
  // 373.33 MHz divides 11.2 GHz (N 30) but is too high to be rated for 11.1 GHz.
  WriteFile(LMX::kPfdTableOverrideFile, "9,1120,373.333333,0,3,1,1,2,1120,-1,1\n");
  // The option has to be set before Initialize, because that is where the override file is read.
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  lo.SetLOFreq(5.6e9, 1e9, false);
  ASSERT_EQ(lo.CurrentState().pllN, 30u);
  // From here on the count covers the refused request alone. All values checked below are those of
  // the 5.6 GHz tuning, so a refusal must also undo the target that was set before the search for
  // an fPfd.
  usb.ClearPackets();
  lo.SetLOFreq(5.55e9, 1e9, false);
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_EQ(lo.GetLOFreq(), 5.6e9);
  EXPECT_EQ(lo.LoFreqHz(), 5.6e9);
  EXPECT_EQ(lo.OutputDivider(), 2);
  EXPECT_EQ(lo.CurrentState().vcoFreqHz, 11.2e9);
  EXPECT_TRUE(LogHas("LMX2594: No suitable PFD found for L01 frequency of 5550.000000 MHz"));
}

// The row is keyed by the LO in MHz and not by the VCO, which runs at 11.2 GHz here. Columns two
// to five and anything after the eighth are ignored, and the first line is skipped as a header.
TEST_F(LMX2594ProgrammingTest, VcoCalibrationRowForcesTheVcoForExactlyItsFrequency) {
  WriteFile(LMX::kVcoCalibrationFile,
            "LO MHz,a,b,c,d,VCO_SEL,VCO_CAPCTRL,VCO_DACISET\n"
            "5600,0,0,0,0,5,183,301,extra\n");
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  lo.SetLOFreq(5.6e9, 1e9, false);
  EXPECT_EQ(lo.Field(LMX::kVCO_SEL_FORCE), 1u);
  EXPECT_EQ(lo.Field(LMX::kVCO_CAPCTRL_FORCE), 1u);
  EXPECT_EQ(lo.Field(LMX::kVCO_DACISET_FORCE), 1u);
  EXPECT_EQ(lo.Field(LMX::kVCO_SEL), 5u);
  EXPECT_EQ(lo.Field(LMX::kVCO_CAPCTRL), 183u);
  EXPECT_EQ(lo.Field(LMX::kVCO_DACISET), 301u);
  EXPECT_EQ(lo.Field(LMX::kFCAL_EN), 0u);
  EXPECT_EQ(lo.LastWrittenWord(20), lo.ImageWord(20)) << "written";

  // One hertz off is already no match. The force bits have to be cleared and FCAL_EN set again, or
  // the chip would keep the VCO settings of the former frequency.
  lo.SetLOFreq(5.6e9 + 1, 1e9, false);
  EXPECT_EQ(lo.Field(LMX::kVCO_SEL_FORCE), 0u);
  EXPECT_EQ(lo.Field(LMX::kVCO_CAPCTRL_FORCE), 0u);
  EXPECT_EQ(lo.Field(LMX::kVCO_DACISET_FORCE), 0u);
  EXPECT_EQ(lo.Field(LMX::kFCAL_EN), 1u);
}

TEST_F(LMX2594ProgrammingTest, VcoCalibrationFileRows) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t count;
    std::vector<std::pair<double, int>> vcoSel;  // rows checked
    const char* log;
  };
  const std::string header = "5000,0,0,0,0,1,1,1\n";  // would be a row if read
  const std::vector<Case> cases = {
      {"header skipped", header + "5600,0,0,0,0,2,3,4\n", 1, {{5.6e9, 2}}, "for 1 frequencies."},
      {"'#' anywhere and empty lines skipped",
       header + "# note\n\n5600,0,0,0,0,2,3,4\n5700,0,0,0,0,3,3,4 # later\r\n\r\n5800.5,0,0,0,0,4,3,4\r\n", 2,
       {{5.6e9, 2}, {5.8005e9, 4}},
       "for 2 frequencies."},
      {"first row of a frequency kept", header + "5600,0,0,0,0,2,3,4\n5600.000,0,0,0,0,6,3,4\n", 1, {{5.6e9, 2}},
       "for 2 frequencies."},
      {"short line: its number logged, the map emptied", header + "5600,0,0,0,0,2,3,4\n\n5700,0,0,0,0,3,3\n", 0, {},
       "LO_LMX2594::readVcoCalibrationFile(): Syntax error at line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLog(LOG_ERROR | LOG_INFO_ALL);
    WriteFile(LMX::kVcoCalibrationFile, c.text);
    TestLMX lo(&rf, kWindowBase);
    EXPECT_EQ(LMX::VcoCalibrationCount(), c.count);
    for (const auto& [hz, sel] : c.vcoSel) {
      LMX::VcoCalEntry e;
      // This is an ASSERT because e is meaningful only when a row was found.
      ASSERT_TRUE(LMX::FindVcoCalibration(hz, &e)) << hz;
      EXPECT_EQ(e.vcoSel, sel);
    }
    EXPECT_TRUE(LogHas(c.log)) << LogText();
    EXPECT_TRUE(LogHas("Found LO1 VCO cal data "));
  }
  std::filesystem::remove(vyx::os::engineeringFilePath(LMX::kVcoCalibrationFile));
  StartLog(LOG_ERROR | LOG_INFO_ALL);
  TestLMX lo(&rf, kWindowBase);
  EXPECT_EQ(LMX::VcoCalibrationCount(), 0u) << "each construction reads again";
  EXPECT_FALSE(LogHas("VCO cal")) << "a missing file is silent";
}

// One thread looks up while the other replaces the rows 20 times. The results of the concurrent
// look-ups are not checked; the test needs them to run without a crash and the row to be there
// afterwards. A null entry pointer asks merely whether the row exists.
TEST_F(LMX2594ProgrammingTest, VcoCalibrationIsSharedSafelyBetweenInstances) {
  WriteFile(LMX::kVcoCalibrationFile, "h\n5600,0,0,0,0,2,3,4\n");
  std::thread reader([] {
    for (int i = 0; i < 200; ++i) LMX::FindVcoCalibration(5.6e9, nullptr);
  });
  for (int i = 0; i < 20; ++i) LMX::readVcoCalibrationFile();
  reader.join();
  EXPECT_TRUE(LMX::FindVcoCalibration(5.6e9, nullptr));
}

// A line needs at least eleven columns; the twelfth is optional. A syntax error empties both
// tables and returns false, even when earlier lines were good. A refused denominator or a repeated
// identifier costs just that line, and a file without entries still returns true.
TEST_F(LMX2594ProgrammingTest, PfdTableOverrideFile) {
  struct Case {
    const char* what;
    std::string text;
    bool result;
    std::vector<std::int32_t> integerIds, fractionalIds;
    const char* log;
  };
  const std::string e3 = "3,1120,160,0,7,1,1,2,320,-1,1";
  const std::vector<Case> cases = {
      {"identifiers of 100 and above are fractional", "# id,ref,...\n\n" + e3 + "\n150,336,168,0,2,1,1,1,336,2.5,0\n",
       true, {3}, {150}, "Finished parsing Pfd table override file. 2 entries parsed successfully."},
      {"a ten-column line stops the parse", e3 + "\n4,336,168,0,2,1,1,2,336,-1\n" + e3 + "\n", false, {}, {},
       "LO_LMX2594::readPfdTableOverrideFile(): Syntax error at line 2"},
      {"an identifier keeps its first line", e3 + "\n3,1120,140,0,8,1,1,2,280,-1,1\n", true, {3}, {}, "1 entries"},
      {"a base denominator of 0 is refused", e3 + "\n5,1120,186.666667,0,6,1,1,2,0,-1,1\n", true, {3}, {},
       "base denominator 0 at line 2, entry [5] refused"},
      {"nothing stored", "# only a comment\n", true, {}, {}, "Error parsing Pfd table override file. No overrides found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLog(LOG_ERROR | LOG_LMX_DETAIL);
    WriteFile(LMX::kPfdTableOverrideFile, c.text);
    TestLMX lo(&rf, kWindowBase);
    EXPECT_EQ(lo.readPfdTableOverrideFile(), c.result);
    std::vector<std::int32_t> ids, fids;
    for (const auto& [id, e] : lo.OverrideIntegerTable()) ids.push_back(id);
    for (const auto& [id, e] : lo.OverrideFractionalTable()) fids.push_back(id);
    EXPECT_EQ(ids, c.integerIds);
    EXPECT_EQ(fids, c.fractionalIds);
    EXPECT_TRUE(LogHas(c.log)) << LogText();
  }

  // Columns, the 336 MHz reference and the twelfth column carried to the next line.
  WriteFile(LMX::kPfdTableOverrideFile,
            "4,336,168,0,2,1,1,1,336,2.5,-3,-2\n3,1120,160,0,7,1,1,2,320,-1,1\n150,1120,160,1,14,1,1,0,640,-1,1,250\n");
  TestLMX lo(&rf, kWindowBase);
  ASSERT_TRUE(lo.readPfdTableOverrideFile());
  const auto& e4 = lo.OverrideIntegerTable().at(4);
  EXPECT_EQ(e4.refSelect, 0);
  EXPECT_EQ(e4.fPfdHz, 168e6);
  EXPECT_EQ(e4.pllRPre, 2);
  EXPECT_EQ(e4.fractionType, 1u);
  EXPECT_EQ(e4.baseDenominator, 336u);
  EXPECT_EQ(e4.spare, 2.5);
  EXPECT_EQ(e4.numeratorOffset, -3);
  EXPECT_EQ(e4.delayOffset, -2);
  EXPECT_EQ(lo.OverrideIntegerTable().at(3).refSelect, 1);
  EXPECT_EQ(lo.OverrideIntegerTable().at(3).delayOffset, -2) << "carried over";
  // The twelfth column is stored in a signed byte: 250 - 256 = -6. The reference on that line is
  // doubled, so its fPfd is 1120 x 2 / 14 = 160 MHz.
  EXPECT_EQ(lo.OverrideFractionalTable().at(150).delayOffset, -6) << "250 as a signed byte";
  EXPECT_EQ(lo.OverrideFractionalTable().at(150).osc2x, 1);

  std::filesystem::remove(vyx::os::engineeringFilePath(LMX::kPfdTableOverrideFile));
  EXPECT_FALSE(lo.readPfdTableOverrideFile());
  EXPECT_EQ(lo.OverrideIntegerTable().size(), 2u) << "a missing file changes nothing";
}

// Both files hold an integer entry and the fractional entry 150, and differ in whether the integer
// one can be rated at VCO 11.1 GHz. At 373.33 MHz N would be 29, so the search moves on to entry
// 150.
TEST_F(LMX2594ProgrammingTest, FractionalOverrideIsUsedOnlyWhenNoIntegerEntryIsRated) {
  const std::string fractional = "150,1120,160,0,7,1,1,1,320,-1,0\n";
  struct Case {
    const char* what;
    std::string integer;
    std::int32_t expectedId;  // of the entry whose fPfd is tuned
    double fPfdHz;
  };
  const Case cases[] = {
      {"a rated integer entry wins", "5,1120,186.666667,0,6,1,1,2,560,-1,1\n", 5, 1120e6 / 6},
      {"no integer entry can be rated", "9,1120,373.333333,0,3,1,1,2,1120,-1,1\n", 150, 160e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(LMX::kPfdTableOverrideFile, c.integer + fractional);
    GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
    TestLMX lo(&rf, kWindowBase);
    lo.Initialize(&cal);
    lo.SetLOFreq(5.55e9, 1e9, false);
    EXPECT_NEAR(lo.CurrentState().fPfdHz, c.fPfdHz, 1.0);
    // The denominator identifies the fraction type. Entry 150 keeps its base of 320, while type 2
    // scales its base 560 by 7669584, the largest factor that still fits in 32 bits, giving
    // 4294967040.
    EXPECT_EQ(lo.CurrentState().pllDen, c.expectedId == 150 ? 320u : 4294967040u) << "entry 150: the plain fraction";
  }
}

// Covers three sources that must agree: the value returned, the packet on the bus and the
// last-known word that GetField cuts a field from. A count of 114 and null pointers are refused
// before anything is sent.
TEST_F(LMX2594ProgrammingTest, RegisterWindowReads) {
  TestLMX lo(&rf, kWindowBase);
  usb.SetRegister(0x3048, 0x1234);
  usb.SetRegister(0x306F, 0x00B7);

  std::vector<std::uint8_t> regs(114, 1);
  std::vector<std::uint32_t> values(114, 7);
  EXPECT_FALSE(lo.ReadRegisters(regs.data(), values.data(), 114));
  EXPECT_EQ(usb.PacketCount(), 0u) << "nothing read";
  EXPECT_FALSE(lo.ReadRegisters(nullptr, values.data(), 1));
  EXPECT_FALSE(lo.ReadRegisters(regs.data(), nullptr, 1));

  const std::uint8_t two[] = {200, 111};
  std::uint32_t got[2] = {};
  ASSERT_TRUE(lo.ReadRegisters(two, got, 2));
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, Kind::Read);
  EXPECT_EQ(packets[0].items[0].address, 0x3048u) << "200 is register 72";
  EXPECT_EQ(packets[0].items[1].address, 0x306Fu);
  EXPECT_EQ(got[0], 0x1234u);
  EXPECT_EQ(got[1], 0xB7u);
  EXPECT_EQ(lo.GetField(72, 16, 0), 0x1234u) << "last-known";
  EXPECT_EQ(lo.GetField(LMX::LmxFieldTable()[LMX::kRB_VCO_CAPCTRL].reg, 8, 0), 0xB7u);

  usb.SetRegister(0x3024, 0x0042);
  EXPECT_EQ(lo.ReadShadowRegister(36 | 0x80), 0x42u) << "register numbers modulo 128";
  EXPECT_EQ(lo.ReadShadowRegister(36), 0x42u);
  EXPECT_EQ(lo.GetField(36, 16, 0), 0x42u);
  EXPECT_TRUE(LogHas("Read LMX2594 reg  36, 0x0042"));

  // A failed read is no value.
  usb.FailAllReads(true);
  // A failed read returns the marker value and must not replace the last-known word, so GetField
  // still gives the 0x42 and 0x1234 of the earlier reads.
  EXPECT_EQ(lo.ReadShadowRegister(36), RFControl::kRegisterReadFailed);
  EXPECT_FALSE(lo.ReadRegisters(two, got, 2));
  EXPECT_EQ(lo.GetField(36, 16, 0), 0x42u);
  EXPECT_EQ(lo.GetField(72, 16, 0), 0x1234u);
}

// The copy returns how many entries it wrote, at most the capacity passed in; asking for 8 gives
// the 5 built-in entries. Each fPfd travels as the bit pattern of a double inside a 64-bit
// integer, hence the memcpy.
TEST_F(LMX2594ProgrammingTest, PfdTableCopyAndLockWait) {
  TestLMX lo(&rf, kWindowBase);
  std::uint16_t ids[8] = {};
  std::uint64_t pfds[8] = {};
  ASSERT_EQ(lo.GetPfdTable(ids, pfds, 2), 2);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 0) << "exactly two";
  double first = 0;
  std::memcpy(&first, &pfds[0], sizeof first);
  EXPECT_EQ(first, 1120e6 / 9);
  EXPECT_EQ(lo.GetPfdTable(ids, pfds, 8), 5);
  EXPECT_EQ(ids[4], 5);
  EXPECT_EQ(lo.GetPfdTable(nullptr, pfds, 8), 0);
  EXPECT_EQ(lo.GetPfdTable(ids, nullptr, 8), 0);

  EXPECT_EQ(lo.GetLockWaitTime(), 500);
  lo.Overrides().ProcessConfigFileCmd("SA > 0 2594 LockWait 800");
  EXPECT_EQ(lo.GetLockWaitTime(), 500) << "the file counts only with the option";
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  EXPECT_EQ(lo.GetLockWaitTime(), 800);
  EXPECT_TRUE(LogHas("Applying LO override LockWait: mode SA, device 2594, freq 112.000000 MHz, value: 800"));
}

TEST_F(LMX2594ProgrammingTest, FieldOverridesApplyToEveryWriteAndBadFieldsAreRefused) {
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  lo.Overrides().ProcessConfigFileCmd("SA > 5000 2594 CP_IUP 3");
  // The index kFieldCount is one past the last entry of the field table. Following it would read
  // outside the table, so the driver has to log it and go on; bit 0 of R0 is watched because that
  // is POWERDN.
  lo.Overrides().AddField(2594, "NOT_A_FIELD", 0, 0, 1, LMX::kFieldCount);
  lo.Overrides().ProcessConfigFileCmd("SA > 0 2594 NOT_A_FIELD 1");
  const std::uint32_t r0 = lo.ImageWord(0);
  lo.SetLOFreq(5.6e9, 1e9, false);
  EXPECT_EQ(lo.Field(LMX::kCP_IUP), 5u) << "only with the option";

  StartLog(LOG_ERROR);  // options off
  // StartLog has just turned the options off, so the override option has to be set after it.
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  const auto items = Transaction([&] { lo.SetLOFreq(5.55e9, 1e9, false); });
  EXPECT_EQ(lo.Field(LMX::kCP_IUP), 3u);
  EXPECT_EQ(lo.LastWrittenWord(14), lo.ImageWord(14));
  EXPECT_EQ(lo.ImageWord(0) & 1u, r0 & 1u) << "no field outside the table is changed";
  EXPECT_TRUE(LogHas("field 67 is not in the field table"));
}

// The LO is read from scratch-pad word 0 and the centre from word 4, as a double fills four 16-bit
// words. Identifier 3 gives 11.2 GHz / 160 MHz = 70, where a free choice gives 60.
TEST_F(LMX2594ProgrammingTest, RetuneFromScratchPadForcesTheIdentifierOnce) {
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  rf.WriteScratchPadDouble(0, 5.6e9);
  rf.WriteScratchPadDouble(4, 1e9);
  lo.RetuneFromScratchPad(3);
  EXPECT_EQ(lo.CurrentState().pllN, 70u) << "160 MHz, forced";
  EXPECT_EQ(lo.CenterFreqHz(), 1e9);
  EXPECT_TRUE(LogHas("LMX2594: Forcing LO override for CF ==  1000MHz, PFD Unique ID == 3"));
  lo.SetLOFreq(5.6e9, 1e9, false);
  EXPECT_EQ(lo.CurrentState().pllN, 60u) << "the next tuning chooses freely";
}

TEST_F(LMX2594ProgrammingTest, FalseLockTestHalvesFpfdThenTunesNormally) {
  TestLMX lo(&rf, kWindowBase);
  lo.Initialize(&cal);
  std::vector<RegisterEntry> items;
  bool result = false;
  items = Transaction([&] { result = lo.SetupFalseLockTest(); });
  EXPECT_TRUE(result);
  EXPECT_EQ(lo.GetLOFreq(), 6.12e9);
  // The test mode doubles the pre-divider, which halves fPfd, so half of the field is the normal
  // value. The check for more than 0 catches a divider that was not doubled, since 1 / 2 would
  // give 0.
  const std::uint32_t normalPre = lo.Field(LMX::kPLL_R_PRE) / 2;
  EXPECT_GT(normalPre, 0u);
  EXPECT_EQ(lo.LastWrittenWord(12), lo.ImageWord(12)) << "the doubled divider was written";
  EXPECT_EQ(lo.Field(LMX::kFCAL_EN), 1u);
  EXPECT_EQ(items.back(), Pair(kMailbox | 195, 20000));

  lo.EndFalseLockTest();
  EXPECT_EQ(lo.Field(LMX::kPLL_R_PRE), normalPre);
  EXPECT_EQ(lo.LastWrittenWord(12), lo.ImageWord(12));
}

// A powered-down driver still keeps the LO and publishes it in the scratch pad, but sends nothing
// to the register window. Reads succeed with zeros and without a packet, although the simulated
// register 36 holds 0x42.
TEST_F(LMX2594ProgrammingTest, PoweredDownChipIsNeverProgrammed) {
  WriteFile(LMX::kVcoCalibrationFile, "h\n5600,0,0,0,0,2,3,4\n");
  GLOGGER().setCurrentOptionMask(OPT_DISABLE_INTERNAL_LO1);
  TestLMX lo(&rf, kWindowBase);
  EXPECT_EQ(LMX::VcoCalibrationCount(), 0u) << "the calibration file is not read";
  const auto init = Transaction([&] { lo.Initialize(&cal); });
  EXPECT_TRUE(init.empty());

  const auto tune = Transaction([&] { lo.SetLOFreq(20e9, 1e9, false); });
  EXPECT_EQ(lo.GetLOFreq(), 20e9) << "not clamped";
  EXPECT_TRUE(WindowWrites(tune).empty());
  // 20 GHz / 250 kHz is 80000, which does not fit in 16 bits; the word holds 80000 - 65536 =
  // 14464. The fPfd word further down is not written, because no fPfd is chosen.
  EXPECT_EQ(MailboxIn(tune, 12), 80000u & 0xFFFFu);
  EXPECT_NE(MailboxIn(tune, 3), 0xFFFFFFFFu);
  EXPECT_EQ(MailboxIn(tune, 22), 0xFFFFFFFFu);

  std::uint16_t ids[2];
  std::uint64_t pfds[2];
  EXPECT_EQ(lo.GetPfdTable(ids, pfds, 2), 0);
  usb.SetRegister(0x3024, 0x42);
  usb.ClearPackets();
  EXPECT_EQ(lo.ReadShadowRegister(36), 0u);
  const std::uint8_t regs[] = {36, 110};
  std::uint32_t values[] = {9, 9};
  EXPECT_TRUE(lo.ReadRegisters(regs, values, 2));
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 0u);
  lo.RetuneFromScratchPad(3);
  EXPECT_EQ(usb.PacketCount(), 0u);

  // What construction skipped stays skipped when the option goes.
  GLOGGER().setCurrentOptionMask(0);
  EXPECT_FALSE(lo.HasImageWord(36));
  EXPECT_TRUE(lo.Overrides().Fields().empty());
}

}  // namespace
}  // namespace VYX_API::test
