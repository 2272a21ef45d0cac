// The reference-level gain plan of the Orlin hardware model end to end: the
// C interface on the device manager with the series' hardware model and the
// real RF control, its attenuator and gain chip drivers over the emulated
// instrument.  What the instrument holds after each level: the front-end
// switch fields, and the RF attenuator, IF gain and LF gain words in its SPI
// log; on the LF path a level change that sends only the LF gain word and the
// 20 dB attenuator's field.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/LFGain_AD8370.h"
#include "api/manager/cDataManager.h"
#include "api/usb/cUSBController.h"
#include "api/tests/ManagerTestBench.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

// Chip selects of the Orlin gain elements in the SPI control word.
constexpr std::uint16_t kOrlinRFAttenSelect = 0x2;
constexpr std::uint16_t kOrlinIFGainSelect = 0x10;
constexpr std::uint16_t kOrlinLFGainSelect = 0x1;
// The RF front-end register and its switch fields; the 20 dB attenuator's
// field is active low (set while the attenuator is out of the path).
constexpr std::uint16_t kOrlinFrontEndRegister = 0x30;
constexpr std::uint16_t kOrlinMEAmpSelectBit = 0x20;
constexpr std::uint16_t kOrlinPreampSelectBit = 0x08;
constexpr std::uint16_t kOrlin20dBAttenOutBit = 0x01;

class OrlinGainPlanConnect : public ::testing::Test {
 protected:
  OrlinGainPlanConnect() : bench("orlin:O0000001") {
    bench.factory->realRFControl = true;
    bench.factory->defaultOrlinObjects = true;
    bench.factory->orlinLockPollClock = [this] { return lockClockUs += 1000; };
  }
  InstrumentFirmware& Orlin() { return bench.Firmware(0); }
  std::uint16_t FrontEnd() { return Orlin().Registers().Peek(kOrlinFrontEndRegister); }
  std::uint32_t LastWord(std::uint16_t select) {
    const std::vector<std::uint32_t>& words = Orlin().SpiTransfers(select);
    return words.empty() ? 0xDEADBEEFu : words.back();
  }
  const GainSettings& Gains() { return *cDataManager::Current()->GetHW()->GetGainSettings(); }

  ManagerTestBench bench;
  std::int64_t lockClockUs = 0;
};

TEST_F(OrlinGainPlanConnect, ReferenceLevelsReachTheFrontEndAndTheGainChips) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);

  // -30 dBm: the preamplifier and the ME amplifier in, the 20 dB attenuator
  // out, 7 dB on the RF attenuator and the planned IF VGA setting.
  ASSERT_EQ(CONFIG_SetReferenceLevel(-30.0), noError);
  EXPECT_EQ(Gains().IFVGASetting, 15.0);
  EXPECT_EQ(FrontEnd() & (kOrlinMEAmpSelectBit | kOrlinPreampSelectBit | kOrlin20dBAttenOutBit),
            kOrlinMEAmpSelectBit | kOrlinPreampSelectBit | kOrlin20dBAttenOutBit);
  // The HMC624 takes the inverted half-dB count (-15, sign-extended), the
  // ADL5201 40 - 2 g.
  EXPECT_EQ(LastWord(kOrlinRFAttenSelect), 0xFFFFFFF1u);
  EXPECT_EQ(LastWord(kOrlinIFGainSelect), 10u);

  // +20 dBm: the 20 dB attenuator in, both amplifiers out, 15 dB.
  ASSERT_EQ(CONFIG_SetReferenceLevel(20.0), noError);
  EXPECT_EQ(FrontEnd() & (kOrlinMEAmpSelectBit | kOrlinPreampSelectBit | kOrlin20dBAttenOutBit), 0u);
  EXPECT_EQ(LastWord(kOrlinRFAttenSelect), 0xFFFFFFE1u);
  EXPECT_EQ(Gains().IFVGASetting, 14.0);
  EXPECT_EQ(LastWord(kOrlinIFGainSelect), 12u);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST_F(OrlinGainPlanConnect, OnTheLFPathALevelChangeSendsOnlyTheLFGainWordAndThe20dBAttenuator) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-30.0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(10e6), noError);
  ASSERT_TRUE(cDataManager::Current()->GetHW()->GetLFPathSelected());

  const std::size_t selects = Orlin().SpiSelectOrder().size();
  const std::size_t packets = bench.Wire().Count();
  const std::uint16_t frontEnd = FrontEnd();
  std::vector<std::uint16_t> path;
  for (std::uint16_t r = 0x32; r <= 0x35; ++r) path.push_back(Orlin().Registers().Peek(r));
  ASSERT_EQ(frontEnd & kOrlin20dBAttenOutBit, kOrlin20dBAttenOutBit) << "the attenuator still out from -30 dBm";

  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  ASSERT_EQ(bench.Wire().Count(), packets + 1) << "one packet";
  EXPECT_EQ(bench.Commands().back(), cUSBController::CMD_WR_REG) << "a write packet";
  const std::vector<std::uint16_t>& order = Orlin().SpiSelectOrder();
  ASSERT_EQ(order.size(), selects + 1);
  EXPECT_EQ(order.back(), kOrlinLFGainSelect);
  EXPECT_EQ(LastWord(kOrlinLFGainSelect), LFGain_AD8370::CodeFor(Gains().Reserved2));
  EXPECT_EQ(Gains().Reserved2, 10.0);
  EXPECT_EQ(FrontEnd(), frontEnd & ~kOrlin20dBAttenOutBit) << "only the 20 dB attenuator's field: in";
  for (std::uint16_t r = 0x32; r <= 0x35; ++r) EXPECT_EQ(Orlin().Registers().Peek(r), path[r - 0x32]) << r;
  // The RF settings stay in the record for the way back.
  EXPECT_TRUE(Gains().PreampEnable);
  EXPECT_EQ(Gains().RF1dBAttenSetting, 7.0);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
