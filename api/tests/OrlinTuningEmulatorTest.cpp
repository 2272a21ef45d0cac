// Centre-frequency tuning of the Orlin hardware model over the real RF
// control, its synthesizer drivers and the live USB controller against the
// emulated instrument: the packets of Initialize against a golden list
// (api/tests/golden/), and the device manager's search, connect and tunes
// through the C interface: the synthesizer words and path fields the
// instrument receives, the same-band re-tune that sends only LO1 words, and
// the lock failure that ends the manager's re-tunes in 3009.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControl.h"
#include "api/manager/cDataManager.h"
#include "api/tests/GoldenPackets.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/usb/cUSBController.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cHWOrlin.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;
using VYXOrlin_API::cHWOrlin;

// Chip selects of the Orlin synthesizers in the SPI control word.
constexpr std::uint16_t kOrlinLO1Select = 0x4;
constexpr std::uint16_t kOrlinLO2Select = 0x8;
// The LO1 lock bit of the Orlin lock-status register.
constexpr std::uint16_t kOrlinLO1LockBit = 0x0002;

// N and FRAC of a MAX2870 register-0 word (register address 0).
struct Max2870Register0 {
  bool isRegister0;
  std::uint32_t n, frac;
};

Max2870Register0 DecodeRegister0(std::uint32_t word) {
  return {(word & 0x7u) == 0u, (word >> 15) & 0xFFFFu, (word >> 3) & 0xFFFu};
}

// How many times text stands in the shared log.
int OrlinLogOccurrences(const std::string& text) {
  const std::string log = LogText();
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// The hardware model as the manager holds it: reached through the
// interface's virtual table (the device library exports no other symbol).
[[gnu::noinline]] std::unique_ptr<cHW> NewOrlinHW(DataManagerBase& manager, RFControlBase& rf) {
  return std::make_unique<cHWOrlin>(manager, rf);
}

TEST(OrlinTuningPackets, InitializeSendsItsTwoTransactionsAsTheGoldenListHasThem) {
  StartLog(LOG_ERROR);
  USBTestBench bench("orlin:O0000001");
  std::unique_ptr<cUSBController> usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  CalibratedManager calibrated;
  RFControl rf(&calibrated.manager, usb.get());
  rf.SetMillisecondSleep([](unsigned) {});
  rf.InitializeFamily(0);
  rf.InitializeComponents();
  std::unique_ptr<cHW> hw = NewOrlinHW(calibrated.manager, rf);
  InstrumentLimits limits{};
  hw->GetInstrumentLimits(&limits);
  const std::size_t first = bench.Wire().Count();
  ASSERT_EQ(hw->Initialize(), 0);
  ExpectGolden(PacketLines(bench.Wire(), first), "Tune_Orlin_Initialize.txt");
  EXPECT_EQ(hw->GetHardwareInfo()->PcbRevision, 3);
  // The low setting of LO2 on a board above revision 2: 1.05 GHz, the VCO at
  // 2.1 GHz (N = 525: B 65, A 5) divided by two (bit 22).
  ASSERT_FALSE(bench.Firmware().SpiTransfers(kOrlinLO2Select).empty());
  EXPECT_EQ(bench.Firmware().SpiTransfers(kOrlinLO2Select).back(), 0x404116u);
}

// ---- through the device manager and the C interface ----

class OrlinTuningConnect : public ::testing::Test {
 protected:
  OrlinTuningConnect() : bench("bexel:B0000001;orlin:O0000002") {
    bench.factory->realRFControl = true;
    bench.factory->defaultOrlinObjects = true;
    // The lock poll's clock moves 1 ms at every reading: each check reads
    // the lock bit 20 times before its 20 ms have passed.
    bench.factory->orlinLockPollClock = [this] { return lockClockUs += 1000; };
  }
  InstrumentFirmware& Orlin() { return bench.Firmware(1); }
  // The SPI words of chip select mask since its first index from.
  std::vector<std::uint32_t> Words(std::uint16_t mask, std::size_t from) {
    const std::vector<std::uint32_t>& all = Orlin().SpiTransfers(mask);
    return std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }
  std::uint16_t Register(std::uint16_t address) { return Orlin().Registers().Peek(address); }

  ManagerTestBench bench;
  std::int64_t lockClockUs = 0;
};

TEST_F(OrlinTuningConnect, SearchConnectAndTunesReachTheInstrument) {
  int count = 0;
  int ids[DEVSRCH_MAX_NUM_DEVICES] = {};
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN] = {};
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN] = {};
  ASSERT_EQ(DEVICE_Search(&count, ids, serials, types), noError);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[1], 1);
  EXPECT_STREQ(serials[1], "O0000002");
  EXPECT_STREQ(types[1], "VYXO01");

  ASSERT_EQ(DEVICE_Connect(1), noError);
  cHW* hw = cDataManager::Current()->GetHW();
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw, bench.factory->madeHW);
  EXPECT_EQ(bench.factory->hw, nullptr) << "the Orlin model, not the fake";
  double maxCf = 0.0;
  ASSERT_EQ(CONFIG_GetMaxCenterFreq(&maxCf), noError);
  EXPECT_EQ(maxCf, 6.2e9);

  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
  // LO1 at 3.44 GHz: 122 + 48/56 steps of 28 MHz in the last register-0 word.
  const std::vector<std::uint32_t> lo1 = Words(kOrlinLO1Select, 0);
  ASSERT_FALSE(lo1.empty());
  const Max2870Register0 r0 = DecodeRegister0(lo1.back());
  EXPECT_TRUE(r0.isRegister0);
  EXPECT_EQ(r0.n, 122u);
  EXPECT_EQ(r0.frac, 48u);
  // LO2 at its high setting, 2.3 GHz: N = 575 (B 71, A 7).
  ASSERT_FALSE(Orlin().SpiTransfers(kOrlinLO2Select).empty());
  EXPECT_EQ(Orlin().SpiTransfers(kOrlinLO2Select).back(), 0x00471Eu);
  // The path of the 700-1850 MHz row: filter band 2, IF1 high, data inverted.
  EXPECT_EQ(Register(0x33) & 0x7u, 2u);
  EXPECT_EQ(Register(0x34) & 0x4u, 0x4u);
  EXPECT_EQ(Register(0x40) & 0x1u, 0x1u);
  double cf = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_EQ(cf, 1e9);
  EXPECT_EQ(hw->GetHWSettings()->LO1Freq, 3.44e9);
  EXPECT_EQ(hw->GetHWSettings()->TunedCenterFreq, 1e9);

  // A re-tune in the band: one register-0 word of LO1 and no other SPI word
  // or path field (3.54 GHz: 126 + 24/56 steps).
  const std::size_t selects = Orlin().SpiSelectOrder().size();
  const std::size_t lo1Words = Orlin().SpiTransfers(kOrlinLO1Select).size();
  const std::uint16_t band = Register(0x33), firstIF = Register(0x34), trigger = Register(0x40);
  ASSERT_EQ(CONFIG_SetCenterFreq(1.1e9), noError);
  const std::vector<std::uint16_t>& order = Orlin().SpiSelectOrder();
  ASSERT_EQ(order.size(), selects + 1);
  EXPECT_EQ(order.back(), kOrlinLO1Select);
  const std::vector<std::uint32_t> retune = Words(kOrlinLO1Select, lo1Words);
  ASSERT_EQ(retune.size(), 1u);
  const Max2870Register0 next = DecodeRegister0(retune[0]);
  EXPECT_TRUE(next.isRegister0);
  EXPECT_EQ(next.n, 126u);
  EXPECT_EQ(next.frac, 24u);
  EXPECT_EQ(Register(0x33), band);
  EXPECT_EQ(Register(0x34), firstIF);
  EXPECT_EQ(Register(0x40), trigger);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST_F(OrlinTuningConnect, AnUnlockedLO1EndsTheFiveRetunesIn3009AndTheTuneSucceedsOnceLocked) {
  ASSERT_EQ(DEVICE_Connect(1), noError);
  StartLog(LOG_ERROR | LOG_LOLOCK);
  Orlin().SetLockStatus(InstrumentFirmware::LOCKED_ALL & ~kOrlinLO1LockBit);
  const std::size_t lo1Words = Orlin().SpiTransfers(kOrlinLO1Select).size();
  EXPECT_EQ(CONFIG_SetCenterFreq(2e9), 3009);
  // The tune and the manager's five re-tunes each reached the instrument
  // (LO1 at 3.19 GHz: 113 + 52/56 steps of 28 MHz) and each lock check failed.
  int tunes = 0;
  for (std::uint32_t word : Words(kOrlinLO1Select, lo1Words)) {
    const Max2870Register0 r0 = DecodeRegister0(word);
    if (r0.isRegister0 && r0.n == 113u && r0.frac == 52u) ++tunes;
  }
  EXPECT_EQ(tunes, 6);
  EXPECT_EQ(OrlinLogOccurrences("ERROR: cHWOrlin::CheckLo1LockStatus LO lock failure."), 6);
  Orlin().SetLockStatus(InstrumentFirmware::LOCKED_ALL);
  StartLog(LOG_ERROR | LOG_LOLOCK);
  EXPECT_EQ(CONFIG_SetCenterFreq(2e9), noError) << "the pending tune is tried again";
  EXPECT_EQ(OrlinLogOccurrences("LO lock failure"), 0);
  EXPECT_EQ(cDataManager::Current()->GetHW()->GetHWSettings()->CenterFreq, 2e9);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
