// The ADF5355 driver through the real RF control and USB controller against
// the emulated instrument: a cached tune reaches the SPI engine as one bulk
// block with the mailboxes in the register file, an uncached one as single
// SPI transfers whose lock poll the instrument's lock status answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "api/hardware/LO_ADF5355.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/iVcoCalibConstant.h"

namespace VYX_API::test {
namespace {

constexpr std::uint16_t kLockStatus = 0x16;
constexpr std::uint16_t kTgLockBit = 1u << 3;
constexpr std::uint16_t kLo1VcoLockBit = 1u << 4;

// The family product's LO1 VCO lock query: bit 4 of the lock-status register.
class LockReadingProduct : public RFControlProduct {
 public:
  using RFControlProduct::RFControlProduct;
  // Reads the register anew on each call, so a lock poll sees whatever lock status the emulated
  // instrument reports at that moment.
  bool LO1VcoLocked() override { return (m_rfControl->readRegister(kLockStatus) & kLo1VcoLockBit) != 0; }
};

class OnePointTable : public DSPL::iVcoCalibConstant {
 public:
  // With a single point, the row-by-row layout shrinks to one value per row: settings[0] is the
  // core, settings[1] the band and settings[2] the bias. The cached tune must show them again in
  // the word of register 11.
  ReturnStatus GetTable(std::int32_t* n, float* settings, double* freqs) override {
    *n = 1;
    freqs[0] = 5.62e9;
    settings[0] = 3;
    settings[1] = 0x5A;
    settings[2] = 9;
    return noError;
  }
  std::int32_t GetPointCount() override { return 1; }
  std::int32_t GetRowCount() override { return 3; }
};

class OnePointConstants : public FakeCalibrationConstants {
 public:
  using FakeCalibrationConstants::FakeCalibrationConstants;
  DSPL::iVcoCalibConstant* GetLo1VcoConstant() override { return &table; }
  OnePointTable table;
};

class LO_ADF5355EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    rf->InstallProduct(new LockReadingProduct(*rf));
    rf->EnableBulkSpi(true);
    rf->SetPCBRevision(7);
    StartLog(LOG_ERROR);
  }
  // StartLog in SetUp changes the mask of the shared logger, so it is put back for the tests that
  // follow.
  void TearDown() override { GLOGGER().setDefaultLogMask(); }

  std::unique_ptr<LO_ADF5355> Make(int instance) {
    auto lo = std::make_unique<LO_ADF5355>(rf.get(), instance, instance == LO_ADF5355::kTG ? kSelectTG : kSelectSA);
    // Time moves only when the driver reads it, by 1 ms a read, so clockUs also counts the reads:
    // one at the start of the lock wait and one per poll. The lambda keeps a pointer to the
    // fixture, so a driver must not be used after it.
    lo->SetMicrosecondCounter([this] { return clockUs += 1000; });
    return lo;
  }
  void Tune(LO_ADF5355& lo, double freqHz, double centerHz) {
    rf->openTransaction();
    lo.SetLOFreq(freqHz, centerHz, false);
    rf->CommitScratchPadQueue();  // as the device library does after its tuning step
    rf->closeTransaction();
  }
  RegisterFile& Registers() { return bench.Firmware().Registers(); }

  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<TestRFControl> rf;
  std::uint64_t clockUs = 0;
};

TEST_F(LO_ADF5355EmulatorTest, UncachedTuneIsTheAutoCalibrationsSingleWords) {
  auto sa = Make(LO_ADF5355::kSA);
  Tune(*sa, 5.62e9, 1e9);
  const std::vector<std::uint32_t>& words = bench.Firmware().SpiTransfers(kSelectSA);
  // Thirteen registers, then register 4 for the lock detect and register 0 to start the
  // calibration.
  ASSERT_EQ(words.size(), 15u);
  // The low four bits of each word are the register's address, so they prove the descending order;
  // register 0 comes last.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(words[i] & 0xF, 12u - i) << "registers 12 down to 0";
  EXPECT_EQ(words[13], sa->LastWrittenWord(4));
  EXPECT_EQ(words[13] & 0xF, 4u);
  EXPECT_EQ(words[14], sa->LastWrittenWord(0));
  EXPECT_EQ(words[14] & (1u << 21), 1u << 21) << "register 0 again, with the VCO calibration";
  EXPECT_TRUE(bench.Firmware().BulkSpiWords().empty());
  EXPECT_EQ(Registers().Peek(0x1000 + RFControl::kMailboxSequencerPauseMs), 5);
  // 5.62 GHz / 250 kHz = 22,480.
  EXPECT_EQ(Registers().Peek(0x1000 + LO_ADF5355::kMailboxLoFreq250kHz), 22480);
  EXPECT_EQ(clockUs, 2000u) << "locked at the first poll";
  EXPECT_EQ(sa->GetLockWaitTime(), 2000);
  EXPECT_FALSE(LogHas("not locked"));
}

TEST_F(LO_ADF5355EmulatorTest, TrackingGeneratorPollFollowsTheInstrumentsLockStatus) {
  auto tg = Make(LO_ADF5355::kTG);
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~kTgLockBit);
  Tune(*tg, 4.62e9, 1e9);
  const std::vector<std::uint32_t>& words = bench.Firmware().SpiTransfers(kSelectTG);
  // One word more than the receive LO sends: register 4 is written once again after the poll.
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[15] & 0xF, 4u) << "MUXOUT given back after the calibration";
  EXPECT_EQ(clockUs, 11000u) << "ten polls of 1 ms on the injected counter, all unlocked";
  EXPECT_TRUE(LogHas("ERROR: LO_ADF5355 (TG) - VCO auto-calibration not locked after 10000 us"));
  EXPECT_EQ(Registers().Peek(0x1000 + LO_ADF5355::kMailboxTgFreqMHz), 4620);

  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  // Back to zero, so that the count below covers the second tune alone: the start reading and one
  // poll make 2,000 us.
  clockUs = 0;
  Tune(*tg, 4.63e9, 1e9);
  EXPECT_EQ(clockUs, 2000u) << "locked at the first poll";
}

TEST_F(LO_ADF5355EmulatorTest, CachedTuneIsOneBulkBlockWithTheMailboxes) {
  auto sa = Make(LO_ADF5355::kSA);
  FakeDataManager manager;
  OnePointConstants constants(manager);
  sa->LoadVcoTable(&constants);
  // LoadVcoTable comes before this count, so any difference after the tune is the tune's own.
  const std::size_t singleBefore = bench.Firmware().SpiTransfers(kSelectSA).size();
  bench.Wire().Clear();
  Tune(*sa, 5.62e9, 2.4e9);
  EXPECT_EQ(bench.Firmware().SpiTransfers(kSelectSA).size(), singleBefore) << "no single SPI transfer";
  const std::vector<std::uint32_t>& block = bench.Firmware().BulkSpiWords();
  // Four strobe words (10, 11, 10, 11), nine for registers 9 to 1 and one for register 0. Register
  // 12 is absent because the tune does not ask for writeAll.
  ASSERT_EQ(block.size(), 14u) << "the VCO strobes, registers 9 to 1 (all new) and 0";
  EXPECT_EQ(block[0] >> 29, 1u);
  EXPECT_EQ(block[2] >> 29, 3u);
  // Read from the right: B is the address of register 11, 5A the band and 9 the bias; core 3 shows
  // as the 4 above them, one bit per core.
  EXPECT_EQ(block[1], 0x006495ABu) << "core 3, band 0x5A, bias 9 forced";
  // N starts at bit 4: 46 is 0x2E, hence 0x2E0.
  EXPECT_EQ(block.back(), 0x000002E0u) << "pre-selected N 46";
  EXPECT_EQ(Registers().Peek(0x10F5), (6 << 8) | 14) << "the block's header: device 6, 14 words";
  double lo1 = 0;
  std::uint64_t bits = 0;
  // The double lies in four 16-bit registers, lowest part first. The lowest can be left out:
  // 5.62e9 is a whole number below 2^33, so at least the last 20 bits of its mantissa are zero.
  for (unsigned w = 1; w < 4; ++w) {
    bits |= std::uint64_t{Registers().Peek(static_cast<std::uint16_t>(0x1000 + w))} << (16 * w);
  }
  std::memcpy(&lo1, &bits, sizeof lo1);
  EXPECT_EQ(lo1, 5.62e9) << "mailbox 0";
  EXPECT_EQ(Registers().Peek(0x1000 + LO_ADF5355::kMailboxLoFreq250kHz), 22480) << "mailbox 12";
  EXPECT_EQ(sa->GetLockWaitTime(), 500);
}

}  // namespace
}  // namespace VYX_API::test
