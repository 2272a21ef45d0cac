// The LMX2571 LO1 clock synthesizer driver: the reference-parameter rows a
// request is served by, the register words of a tune and the bulk block of
// the changed ones, the output power, the frequency table, the lock wait and
// the reference-parameter override file.
#include "api/hardware/LO_LMX2571.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/support/LoOverrideFiles.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// Chip select mask given to both the shared driver and the second instances made in some tests.
// Events() names a packet by it, and the read-back test expects it with bit 15 added.
constexpr std::uint16_t kLmx2571Select = 0x4000;

// Makes the field decoder public so that tests can take a single field out of a whole register
// word and compare it with the row's number.
class Lmx : public LO_LMX2571 {
 public:
  using LO_LMX2571::LO_LMX2571;
  using TableDrivenLO::FieldOf;
};

// The default image, registers 60 down to 0: what Initialize sends.
const std::vector<std::uint32_t> kInitialBlock = {
    0x3CA000, 0x3A8C00, 0x357806, 0x2F0000, 0x2A0210, 0x290812, 0x28121C, 0x2711FB, 0x230000, 0x221000, 0x210000,
    0x200000, 0x1F0000, 0x1E0000, 0x1D0000, 0x1C0000, 0x1B0000, 0x1A0000, 0x190000, 0x180000, 0x170004, 0x16ED81,
    0x150101, 0x140014, 0x1303E8, 0x120000, 0x110000, 0x100000, 0x0F0000, 0x0E0000, 0x0D0000, 0x0C0000, 0x0B0000,
    0x0A0000, 0x090000, 0x080000, 0x070744, 0x06ED81, 0x050101, 0x040014, 0x031200, 0x020000, 0x017A00, 0x000083,
};

// Built from the driver's own file name constant, so the tests write and remove the same file that
// the driver reads.
std::string RefParamsPath() { return vyx::os::engineeringFilePath(LO_LMX2571::kRefParamsFile); }

// Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
// its statement, before the driver opens the file.
void WriteRefParams(const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(RefParamsPath()).parent_path());
  std::ofstream(RefParamsPath(), std::ios::trunc) << text;
}

// Runs the driver against a recording USB controller, so a test can compare both the register
// image and the packets sent. The row table outlives an instance, which is why the fixture also
// cleans up after itself.
class LO_LMX2571Test : public ::testing::Test {
 protected:
  // Bulk SPI is switched on because most tests judge a tune by its bulk queue. The log starts here
  // with the masks that the LogHas checks depend on.
  void SetUp() override {
    rf.InstallFamily(1);
    rf.EnableBulkSpi(true);
    StartLog(LOG_ERROR | LOG_HW | LOG_LO_DETAIL);
  }
  // The override file is removed before the Initialize below. Should that call still look for the
  // file, it finds none and falls back to the built-in rows.
  void TearDown() override {
    ResetLoOverrides();
    std::filesystem::remove(RefParamsPath());
    // The working table is shared: leave the built-in rows behind.
    Lmx other(&rf, kLmx2571Select);
    other.Initialize(nullptr);
  }

  // The mailbox write is only queued by the driver, so it is committed before the transaction
  // closes; the first test then finds it as the last of three events.
  void Initialize(Lmx& l) {
    rf.openTransaction();
    l.Initialize(nullptr);
    rf.CommitScratchPadQueue();
    rf.closeTransaction();
  }
  // One tune in a transaction of its own (the queued mailbox committed); the bulk queue it sent.
  std::vector<std::uint32_t> Tune(Lmx& l, double freqHz, bool writeAll = false) {
    // Drops the packets of earlier steps, so that a mailbox check after this call sees this tune
    // alone.
    usb.ClearPackets();
    rf.openTransaction();
    l.SetLOFreq(freqHz, writeAll);
    rf.CommitScratchPadQueue();
    rf.closeTransaction();
    return l.BulkQueue();
  }
  std::vector<std::string> Events() {
    // An unexpected select mask turns into "?", which makes a word sent to the wrong chip fail the
    // text comparison.
    return WritePacketEvents(usb, [](unsigned mask) { return std::string(mask == kLmx2571Select ? "LMX" : "?"); });
  }

  // Declared ahead of rf and lmx because rf keeps a pointer to it and lmx one to rf. Members are
  // destroyed in reverse order, so the pointers stay valid until the end.
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  Lmx lmx{&rf, kLmx2571Select};
};

TEST_F(LO_LMX2571Test, InitializeWritesEveryRegisterAt112MHzAndARetuneSendsOnlyR0) {
  EXPECT_EQ(lmx.BulkQueue().size(), 0u) << "construction sends nothing";
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_EQ(lmx.GetLOFreq(), 0.0) << "nothing written: no frequency (the R divider reads 0)";
  Initialize(lmx);
  EXPECT_EQ(lmx.BulkQueue(), kInitialBlock) << "the 112 MHz row is the default image";
  const std::vector<std::string> events = Events();
  ASSERT_EQ(events.size(), 3u);
  // rfind with start position 0 compares the beginning of the text only, so the rest of the long
  // block is left to the queue check above.
  EXPECT_EQ(events[0].rfind("bulk 14: 0x003CA000 0x003A8C00", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "reg 0x10D6=20") << "20 ms sequencer pause";
  EXPECT_EQ(events[2], "reg 0x1016=11200") << "mailbox 22: 112 MHz in 10 kHz";
  EXPECT_EQ(lmx.GetLOFreq(), 112e6);
  EXPECT_TRUE(LogHas("Entered LO_LMX2571::Initialize() - freq=112.000000 MHz, writeAllRegs=1)"));
  EXPECT_TRUE(LogHas("enter LO_LMX2571::SetLOFreq(freq=112.000000 MHz, writeAllRegs=1)"));

  // R0 goes out even when no register has changed, so a repeated tune still sends one word.
  EXPECT_EQ(Tune(lmx, 112e6), std::vector<std::uint32_t>{0x000083});
  for (std::uint32_t word : kInitialBlock) {
    // The bits above the 16 data bits hold the register number: 0x3CA000 >> 16 is 0x3C, register
    // 60.
    const auto reg = static_cast<std::uint8_t>(word >> 16);
    EXPECT_EQ(lmx.ImageWord(reg), word) << "register " << int{reg};
    EXPECT_EQ(lmx.LastWrittenWord(reg), word) << "register " << int{reg};
  }
  EXPECT_EQ(Tune(lmx, 112e6, true), kInitialBlock) << "write-all sends the whole image again";
  // The requests so far matched a row exactly, and the notice about another row is logged only
  // when the two differ.
  EXPECT_FALSE(LogHas("served by"));
}

TEST_F(LO_LMX2571Test, RequestsAreServedByTheNearestRowTiesGoingHigher) {
  struct Case {
    const char* name;
    // currentHz is the request after clamping and rowHz is what the registers really produce. A
    // 300 MHz request gives 192 MHz for the first and 140 MHz for the second.
    double requestHz, currentHz, rowHz;
    // Values as they stand in the registers. The first divider is stored less 4 and the second as
    // a power of two: N 20 with fields 0 and 4 gives 112 MHz x 2 x 20 / 4 / 16 = 70 MHz.
    std::uint32_t n, chDiv1Field, chDiv2;
    std::vector<std::uint32_t> block;  // after the 112 MHz state
    std::uint16_t mailbox22;
  };
  // The halfway case lies 1.75 MHz from both 70 and 73.5 MHz and goes to the higher row. The
  // mailbox takes the clamped request in 10 kHz units, not the row's frequency, hence 7100 for 71
  // MHz served at 70 MHz.
  const Case cases[] = {
      {"71 MHz: the 70 MHz row is nearer", 71e6, 71e6, 70e6, 20, 0, 4, {0x06F081, 0x000083}, 7100},
      {"71.75 MHz, halfway: the 73.5 MHz row", 71.75e6, 71.75e6, 73.5e6, 21, 0, 4, {0x06F081, 0x040015, 0x000083},
       7175},
      {"80.2 MHz: the 80 MHz row", 80.2e6, 80.2e6, 80e6, 20, 3, 3, {0x06EF81, 0x000083}, 8020},
      {"300 MHz: clamped to 192 MHz, the last row", 300e6, 192e6, 140e6, 20, 0, 3, {0x06EC81, 0x000083}, 19200},
      {"50 MHz: clamped to 70 MHz, the first row", 50e6, 70e6, 70e6, 20, 0, 4, {0x06F081, 0x000083}, 7000},
      {"exactly a row", 93333333.0, 93333333.0, 93333333.0, 20, 2, 3, {0x06EE81, 0x000083}, 9333},
  };
  Initialize(lmx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns to the 112 MHz state first, because a block holds just the differences from the
    // last-written words. Without this, each expected block would depend on the case before it.
    Tune(lmx, 112e6);
    EXPECT_EQ(Tune(lmx, c.requestHz), c.block);
    EXPECT_EQ(MailboxWrites(usb, LO_LMX2571::kFrequencyMailbox), std::vector<std::uint16_t>{c.mailbox22});
    // The driver remembers the clamped request apart from the registers, so this differs from
    // GetLOFreq() whenever another row serves it.
    EXPECT_EQ(lmx.CurrentFrequency(), c.currentHz);
    EXPECT_EQ(lmx.FieldOf(Lmx::kPLL_N_F1, lmx.LastWrittenWord(4)), c.n);
    EXPECT_EQ(lmx.FieldOf(Lmx::kCHDIV1_F1, lmx.LastWrittenWord(6)), c.chDiv1Field);
    EXPECT_EQ(lmx.FieldOf(Lmx::kCHDIV2_F1, lmx.LastWrittenWord(6)), c.chDiv2);
    EXPECT_NEAR(lmx.GetLOFreq(), c.rowHz, 1.0) << "the row's frequency, not the request";
  }
  // Another row's frequency and a clamp are told in the log.
  EXPECT_TRUE(LogHas("LO_LMX2571::SetLOFreq(71.000000 MHz) - served by the 70.000000 MHz row"));
  // The clamp comes first and the row search then works on the clamped value, so this one request
  // leaves two log lines, the second naming 192 MHz.
  EXPECT_TRUE(LogHas("LO_LMX2571::SetLOFreq(300.000000 MHz) - outside 70 to 192 MHz, clamped to 192.000000 MHz"));
  EXPECT_TRUE(LogHas("LO_LMX2571::SetLOFreq(192.000000 MHz) - served by the 140.000000 MHz row"));
  EXPECT_FALSE(LogHas("SetLOFreq(93.333333 MHz) - served by"));
}

TEST_F(LO_LMX2571Test, EveryRowProgramsItsOwnFrequency) {
  Initialize(lmx);
  // Walks the driver's own table, so a new row is covered without a change here, provided that it
  // keeps the charge pump value 18 and the filter value 4 checked below.
  for (const auto& [freqHz, row] : LO_LMX2571::BuiltInRefParams()) {
    Tune(lmx, freqHz);
    // 93,333,333 and 102,666,667 Hz stand for thirds of a hertz.
    EXPECT_NEAR(lmx.GetLOFreq(), freqHz, 1.0) << freqHz;
    EXPECT_EQ(lmx.FieldOf(Lmx::kCP_IUP, lmx.LastWrittenWord(40)), 18u);
    EXPECT_EQ(lmx.FieldOf(Lmx::kLF_R4_F1, lmx.LastWrittenWord(7)), 4u);
  }
}

TEST_F(LO_LMX2571Test, OutputPowerOverridesTheRowsPower) {
  struct Case {
    double level;
    std::int32_t code;
    double reported;
  };
  // Levels above 31 are clamped, fractions are cut off (12.9 gives 12), and a negative level
  // selects the row's own power, 7. Zero is a real code, not a request for the default. Each code
  // differs from the one before it, so each call has a change to send.
  const Case cases[] = {{40.0, 31, 31.0}, {-2.0, 7, 7.0}, {12.9, 12, 12.0}, {0.0, 0, 0.0}, {31.0, 31, 31.0}};
  Initialize(lmx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    usb.ClearPackets();
    rf.openTransaction();
    lmx.SetOutputPower(c.level);
    rf.closeTransaction();
    // The power code sits from bit 8 upwards over the row's other R7 bits: code 12 gives 0x070C44.
    const std::uint32_t r7 = 0x070044u | static_cast<std::uint32_t>(c.code) << 8;
    EXPECT_EQ(Events(), std::vector<std::string>{SpiEvent("LMX", r7)}) << "R7 at once, one SPI word";
    EXPECT_EQ(lmx.GetOutputPower(), c.reported);
    EXPECT_EQ(lmx.LastWrittenWord(7), r7);
  }
  lmx.SetOutputPower(12.9);
  EXPECT_EQ(Tune(lmx, 112e6), std::vector<std::uint32_t>{0x000083}) << "a tune keeps the override";
  // The 80 MHz row has a power of 7 itself, so reading 12 here shows that the override also
  // survives a change of row.
  Tune(lmx, 80.2e6);
  EXPECT_EQ(lmx.FieldOf(Lmx::kOUTBUF_RX_PWR_F1, lmx.LastWrittenWord(7)), 12u);
  lmx.SetOutputPower(-1.0);
  EXPECT_EQ(lmx.GetOutputPower(), 7.0) << "back to the row's power";
  EXPECT_EQ(lmx.FieldOf(Lmx::kOUTBUF_RX_PWR_F1, lmx.LastWrittenWord(7)), 7u);
}

TEST_F(LO_LMX2571Test, FrequencyTableAndLockWait) {
  Initialize(lmx);
  // Larger than the 19 rows and filled with zeros, so the untouched fourth slot proves that a
  // count of 3 is respected.
  std::uint64_t values[32] = {};
  EXPECT_EQ(lmx.GetFrequencyTable(values, 3), 3);
  EXPECT_EQ(std::bit_cast<double>(values[0]), 70e6);
  EXPECT_EQ(std::bit_cast<double>(values[1]), 73.5e6);
  EXPECT_EQ(std::bit_cast<double>(values[2]), 77e6);
  EXPECT_EQ(values[3], 0u);
  // The result is the number of rows written, not the capacity that was passed in.
  EXPECT_EQ(lmx.GetFrequencyTable(values, 32), 19);
  EXPECT_EQ(std::bit_cast<double>(values[18]), 140e6);
  EXPECT_EQ(lmx.GetFrequencyTable(nullptr, 3), 0);
  EXPECT_EQ(lmx.GetFrequencyTable(values, -1), 0);

  EXPECT_EQ(lmx.GetLockWaitTime(), 0) << "without OPT_USE_LO_OVERRIDES";
  // Both 2571 rules match above 100 MHz. The 2594 rule is there to be passed over: had it been
  // applied, the wait would read 7 instead of 250.
  WriteLoOverrides("SA > 100 2571 LockWait 250\nSA > 100 2571 CP_IUP 9\nSA > 100 2594 LockWait 7\n");
  StartLog(LOG_INFO_ALL | LOG_ERROR);
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  EXPECT_EQ(lmx.GetLockWaitTime(), 0) << "the file is read at the next tune";
  Tune(lmx, 112e6);  // the current 112 MHz is not above the request: no reading
  // This step down gets the file read, so it has to come before the tune to 112 MHz that satisfies
  // the rules.
  Tune(lmx, 80e6);
  EXPECT_EQ(lmx.GetLockWaitTime(), 0) << "80 MHz is not above 100 MHz";
  Tune(lmx, 112e6);
  EXPECT_EQ(lmx.GetLockWaitTime(), 250);
  EXPECT_TRUE(LogHas("Applying LO override LockWait: mode SA, device 2571, freq 112.000000 MHz, value: 250"));
  EXPECT_EQ(lmx.FieldOf(Lmx::kCP_IUP, lmx.LastWrittenWord(40)), 9u) << "field overrides before the write";
}

TEST_F(LO_LMX2571Test, OverrideFileAddsAndReplacesRows) {
  // A row needs ten numbers. Leading blanks, tabs and trailing words are accepted, while the
  // comment, the empty line and the nine-number row are skipped. That leaves three entries: one
  // new frequency and two replacements, so 19 rows become 20.
  WriteRefParams(
      "# frequency N CHDIV1 CHDIV2 CP_IUP CP_IDN CP_GAIN LF_R3 LF_R4 power\n"
      "100800000 18 5 3 18 18 0 7 4 9\n"
      "  112000000\t21 5 3 10 11 1 6 3 5 trailing words\n"
      "80000000 21 7 3 18 18 0 7 4\n"
      "\n"
      "77000000 22 4 4 18 18 0 7 4 300\n");
  // Set before Initialize, which reads the file and then programs 112 MHz from the resulting
  // table.
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  Initialize(lmx);
  const LO_LMX2571::RefParamsTable table = LO_LMX2571::WorkingRefParams();
  EXPECT_EQ(table.size(), 20u);
  ASSERT_EQ(table.count(100.8e6), 1u);
  EXPECT_EQ(table.at(100.8e6), (LO_LMX2571::RefParamsEntry{18, 5, 3, 18, 18, 0, 7, 4, 9}));
  EXPECT_EQ(table.at(112e6), (LO_LMX2571::RefParamsEntry{21, 5, 3, 10, 11, 1, 6, 3, 5}));
  EXPECT_EQ(table.at(80e6), LO_LMX2571::BuiltInRefParams().at(80e6)) << "nine numbers: ignored";
  // 300 does not fit into 8 bits, so 300 - 256 = 44 is stored.
  EXPECT_EQ(table.at(77e6).power, 300 & 0xFF) << "the low 8 bits";
  EXPECT_TRUE(LogHas("Ref Freq parameter file override for Ref Freq=100800000.000000 Hz loaded."));
  EXPECT_TRUE(LogHas("Finished parsing reference frequency parameter override file. 3 entries parsed successfully."));

  // Initialize programmed 112 MHz from the replaced row.
  EXPECT_EQ(lmx.FieldOf(Lmx::kPLL_N_F1, lmx.LastWrittenWord(4)), 21u);
  // The low bits of R41 carry CP_IDN: 18 (0x12) in the default image, 11 (0x0B) from the replaced
  // row.
  EXPECT_EQ(lmx.LastWrittenWord(41), 0x290800u | 11u);
  EXPECT_EQ(lmx.GetOutputPower(), 5.0);
  // The added row is 0.3 MHz away, nearer than the built-in one at 102.67 MHz that serves the same
  // request once the table is restored.
  Tune(lmx, 100.5e6);
  EXPECT_NEAR(lmx.GetLOFreq(), 100.8e6, 1.0) << "112 MHz x 2 x 18 / 5 / 8";
  EXPECT_EQ(lmx.GetOutputPower(), 9.0);

  // Another instance's Initialize without the option restores the built-in rows for all.
  GLOGGER().setCurrentOptionMask(0);
  Lmx other(&rf, kLmx2571Select);
  other.Initialize(nullptr);
  EXPECT_EQ(LO_LMX2571::WorkingRefParams(), LO_LMX2571::BuiltInRefParams());
  Tune(lmx, 100.5e6);
  EXPECT_NEAR(lmx.GetLOFreq(), 102666667.0, 1.0) << "the first instance tunes from the shared table";
}

TEST_F(LO_LMX2571Test, OutOfRangeValueEndsTheReadingWithALogLine) {
  // A one with 400 zeros, far above the largest double of about 1.8e308.
  const std::string hugeFrequency = "1" + std::string(400, '0');
  // The second line's N is too big for a 32-bit integer. The valid third line is there to show
  // that reading stops rather than skipping the bad row.
  WriteRefParams(
      "100800000 18 5 3 18 18 0 7 4 9\n"
      "90000000 99999999999 5 3 18 18 0 7 4 9\n"
      "150000000 18 5 3 18 18 0 7 4 9\n");
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  // The result tells that the file was there to read, not that all its lines were accepted.
  EXPECT_TRUE(lmx.ReadRefParamsOverrideFile());
  LO_LMX2571::RefParamsTable table = LO_LMX2571::WorkingRefParams();
  EXPECT_EQ(table.size(), 20u) << "the row before stays, the reading ends at line 2";
  EXPECT_EQ(table.count(150e6), 0u);
  EXPECT_TRUE(LogHas("LO_LMX2571::ReadRefParamsOverrideFile() - value out of range in line 2: [90000000 99999999999 5 3 "
                     "18 18 0 7 4 9]; reading ended"));
  EXPECT_TRUE(LogHas("1 entries parsed successfully."));

  // A new reading starts again from the built-in rows, so the 100.8 MHz row of the previous file
  // is gone. The valid second line is not reached, which leaves the plain built-in table.
  WriteRefParams(hugeFrequency + " 18 5 3 18 18 0 7 4 9\n100800000 18 5 3 18 18 0 7 4 9\n");
  EXPECT_TRUE(lmx.ReadRefParamsOverrideFile());
  EXPECT_EQ(LO_LMX2571::WorkingRefParams(), LO_LMX2571::BuiltInRefParams()) << "a frequency beyond a double";
  EXPECT_TRUE(LogHas("value out of range in line 1"));

  // Only the start of a very long line is matched (the pattern engine recurses per character).
  WriteRefParams("100800000 18 5 3 18 18 0 7 4 9" + std::string(200000, ' ') + "x\n");
  EXPECT_TRUE(lmx.ReadRefParamsOverrideFile());
  EXPECT_EQ(LO_LMX2571::WorkingRefParams().count(100.8e6), 1u);

  std::filesystem::remove(RefParamsPath());
  // The reading before left an extra row in the table, so the comparison below shows that a
  // missing file also resets it.
  EXPECT_FALSE(lmx.ReadRefParamsOverrideFile());
  EXPECT_EQ(LO_LMX2571::WorkingRefParams(), LO_LMX2571::BuiltInRefParams());
}

// A tune sends every register whose image differs from its last-written
// word, also one the tune itself does not compute, and each change once.
TEST_F(LO_LMX2571Test, ARetuneSendsEveryChangedRegisterOnce) {
  Initialize(lmx);
  // Changes the image without sending anything; the difference goes out with the next tune.
  lmx.SetShadowRegister(9, 0x090005);
  lmx.SetField(Lmx::kPLL_NUM_F2_HIGH, 3);
  // The field set above lies in R17, hence 0x110003. Words go out from the highest register down,
  // with R0 last.
  EXPECT_EQ(Tune(lmx, 112e6), (std::vector<std::uint32_t>{0x110003, 0x090005, 0x000083}));
  EXPECT_EQ(Tune(lmx, 112e6), std::vector<std::uint32_t>{0x000083}) << "each change is sent once";
  // The comparison is by value, so setting a register to what was last written leaves nothing to
  // send.
  lmx.SetShadowRegister(9, 0x090005);
  EXPECT_EQ(Tune(lmx, 112e6), std::vector<std::uint32_t>{0x000083}) << "the word already written";
  // Puts R9 and R17 back to their defaults, otherwise the write-all below would not equal the
  // initial block.
  lmx.SetShadowRegister(9, 0x090000);
  lmx.SetShadowRegister(17, 0x110000);
  EXPECT_EQ(Tune(lmx, 112e6, true), kInitialBlock) << "write-all sends the whole image";
  EXPECT_EQ(Tune(lmx, 112e6), std::vector<std::uint32_t>{0x000083}) << "and leaves nothing to send";
}

TEST_F(LO_LMX2571Test, ShadowReadBackUsesTheRegisterInTheHighHalf) {
  Initialize(lmx);
  // Plays the chip's answer: 0x24 returns the data and 0x25 the register number, which combine to
  // 0x0004 << 16 | 0x0015 = 0x040015.
  usb.SetReadHook([](std::uint32_t address) -> std::uint16_t {
    if (address == 0x24) return 0x0015;
    if (address == 0x25) return 0x0004;
    return 0;
  });
  EXPECT_EQ(lmx.ReadShadowRegister(4), 0x040014u) << "read-back off: the last-written word";
  rf.EnableSpiReadback(true);
  usb.ClearPackets();
  EXPECT_EQ(lmx.ReadShadowRegister(4), 0x040015u);
  rf.closeTransaction();
  ASSERT_FALSE(usb.WritePackets().empty());
  // The read request puts the register number in the high half (0x23) with zero data, then writes
  // the select mask with bit 15 set.
  EXPECT_EQ(usb.WritePackets()[0].items,
            (std::vector<RegisterEntry>{Pair(0x22, 0x0000), Pair(0x23, 0x0004), Pair(0x20, kLmx2571Select | 0x8000)}));
  // The word read back replaces the last-written one. The image still holds 0x0014 against 0x0015
  // from the chip, so the next tune sends R4 again.
  EXPECT_EQ(Tune(lmx, 112e6), (std::vector<std::uint32_t>{0x040014, 0x000083})) << "the chip's word differs";
  EXPECT_TRUE(LogHas("Read shadow LMX2571 reg  4, 0x00040015"));
}

}  // namespace
}  // namespace VYX_API::test
