// The GNSS handler over the real device manager (DataManagerGNSSHost) on an
// emulated Bexel/Cazmir instrument: the real controller and RF control, the
// auxiliary-data monitor's poll and the handler's cycle stepped on the
// emulator's manual clock, the instrument's GGA sentence and 1PPS stamp of
// every second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "api/hardware/AuxMonitor.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/iGPS.h"
#include "api/manager/DataManagerGNSSHost.h"
#include "api/manager/cDataManager.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/ReferenceOscillator.h"

namespace VYX_API::test {
namespace {

class GNSSHandlerEmulatorTest : public ::testing::Test {
 protected:
  void Connect(const std::string& bus) {
    GNSSHandler::SetControlFileAllowed(false);
    bench = std::make_unique<ManagerTestBench>(bus);
    bench->factory->realRFControl = true;
    ASSERT_EQ(DEVICE_Connect(0), noError);
    manager = cDataManager::Current();
    ASSERT_NE(manager, nullptr);
    rf = dynamic_cast<RFControl*>(manager->GetRFControl());
    ASSERT_NE(rf, nullptr);
    ASSERT_NE(rf->GnssReceiver(), nullptr);
    monitor = std::make_unique<AuxMonitor>(manager->USBController());
    host = std::make_unique<DataManagerGNSSHost>(*manager, monitor.get());
  }
  GNSSHandlerClock Clock() {
    auto clock = bench->clock;
    GNSSHandlerClock c;
    c.hostSeconds = [clock] { return static_cast<double>(clock->NowUs()) / 1e6; };
    c.utcSeconds = [clock] { return kNoonUtc + static_cast<std::int64_t>(clock->NowUs() / 1000000u); };
    c.sleepMs = [clock](std::uint32_t ms) { clock->AdvanceMs(ms); };
    return c;
  }
  // 50 ms of the instrument's time: a cycle of the handler, and every second
  // time a poll of the monitor first.
  void Step() {
    bench->clock->AdvanceUs(50000);
    if (++steps % 2 == 0) monitor->Poll();
    handler->RunCycle();
  }
  void TearDown() override {
    if (handler) handler->Stop();
    handler.reset();
    host.reset();
    monitor.reset();
    bench.reset();
  }

  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  RFControl* rf = nullptr;
  std::unique_ptr<AuxMonitor> monitor;
  std::unique_ptr<DataManagerGNSSHost> host;
  std::unique_ptr<GNSSHandler> handler;
  int steps = 0;
};

TEST_F(GNSSHandlerEmulatorTest, TheInstrumentsGgaAndEdgeLockTheHandlerAndSetTheReferenceTime) {
  Connect("bexel:B0000001");
  rf->GnssReceiver()->SetEnable(true);
  handler = std::make_unique<GNSSHandler>(*host, Clock());
  EXPECT_EQ(handler->DeviceFamily(), 1);
  EXPECT_EQ(handler->TimestampRate(), kTicksPerSecond);
  handler->Start(false);
  ASSERT_TRUE(handler->IsRunning());
  ASSERT_EQ(manager->ReferenceTime().Source(), RefTime::SOURCE_SYSTEM);

  for (int i = 0; i < 100 && manager->ReferenceTime().Source() != RefTime::SOURCE_GNSS; ++i) Step();
  EXPECT_TRUE(handler->IsLocked());
  ASSERT_EQ(manager->ReferenceTime().Source(), RefTime::SOURCE_GNSS);
  EXPECT_TRUE(handler->IsTimeRefAligned());
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 1, timestamp = 0;
  manager->ReferenceTime().GetReferenceTime(&seconds, &nanoseconds, &timestamp);
  // The edge of the instrument's second s is stamped s x R and is 12:00:00 + s:
  // the GGA of the second before, plus one, with the host's date.
  ASSERT_EQ(timestamp % kTicksPerSecond, 0u);
  const std::int64_t s = static_cast<std::int64_t>(timestamp / kTicksPerSecond);
  EXPECT_GT(s, 0);
  EXPECT_EQ(seconds, kNoonUtc + s);
  EXPECT_EQ(nanoseconds, 0u);
  // The reference time converts the instrument's ticks of a later second.
  std::int64_t later = 0;
  manager->ReferenceTime().GetTimeFromTimestamp(static_cast<std::uint64_t>((s + 3) * kTicksPerSecond), &later, nullptr);
  EXPECT_EQ(later, kNoonUtc + s + 3);
}

TEST_F(GNSSHandlerEmulatorTest, ADisabledReceiverLeavesTheHandlerIdle) {
  Connect("bexel:B0000001");
  handler = std::make_unique<GNSSHandler>(*host, Clock());
  handler->Start(false);
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(manager->ReferenceTime().Source(), RefTime::SOURCE_SYSTEM);
}

TEST_F(GNSSHandlerEmulatorTest, TheManagersSideOfTheHandler) {
  Connect("bexel:B0000001,pcb=9");
  EXPECT_EQ(host->DeviceFamily(), 1);
  EXPECT_EQ(host->HardwareVersion(), 9);
  EXPECT_FALSE(host->GnssEnabled());
  rf->GnssReceiver()->SetEnable(true);
  EXPECT_TRUE(host->GnssEnabled());
  EXPECT_EQ(host->TimestampRate(), kTicksPerSecond);
  EXPECT_TRUE(host->HasMonitor());

  // The handler's queues of the monitor: the instrument's text and stamp.
  bench->clock->AdvanceUs(2000000);
  monitor->Poll();
  AUX_DATA_GNSSTimeStamp stamp{};
  ASSERT_TRUE(host->TakeGnssTimestamp(stamp));
  EXPECT_TRUE(stamp.valid);
  EXPECT_EQ(stamp.timestamp % kTicksPerSecond, 0);
  EXPECT_FALSE(host->TakeGnssTimestamp(stamp));
  EXPECT_FALSE(stamp.valid);
  AUX_DATA_GNSSMessage text{};
  ASSERT_TRUE(host->TakeGnssText(text));
  EXPECT_EQ(std::string(text.text).rfind("$GPGGA,", 0), 0u) << text.text;
  bench->clock->AdvanceUs(1000000);
  monitor->Poll();
  host->ClearGnssText();
  EXPECT_FALSE(host->TakeGnssText(text));
  EXPECT_STREQ(text.text, "");
  AUX_DATA_GNSSMessage clientText{};
  for (int second = 0; second < 2; ++second) {
    EXPECT_EQ(cDataManager::ReadAuxData(monitor.get(), AUX_GNSS_MESSAGE, &clientText), noError)
        << "the client's queue keeps its own copies";
    EXPECT_EQ(std::string(clientText.text).rfind("$GPGGA,", 0), 0u);
  }
  EXPECT_EQ(cDataManager::ReadAuxData(monitor.get(), AUX_GNSS_MESSAGE, &clientText), 3502);
  AUX_DATA_BatteryStatus wrongKind{};
  EXPECT_EQ(cDataManager::ReadAuxData(monitor.get(), AUX_GNSS_TIMESTAMP, &wrongKind), 3502);
  EXPECT_EQ(cDataManager::ReadAuxData(nullptr, AUX_GNSS_MESSAGE, &clientText), 3501);

  // The reference DAC (the 18-bit one of this board) on the wire and in the manager.
  const std::size_t before = bench->Firmware().SpiTransfers(0x0004).size();
  host->WriteRefOscDAC(131072 + 64);
  const std::vector<std::uint32_t>& words = bench->Firmware().SpiTransfers(0x0004);
  ASSERT_EQ(words.size(), before + 1);
  EXPECT_EQ(words.back(), (131072u + 64u) << 2);
  EXPECT_EQ(host->RefOscDACCode(), 131072u + 64u);
  EXPECT_EQ(manager->GetRefOscDACCode(), 131072 + 64);

  // No edge in the data stream while it is stopped.
  std::uint64_t latch = 1;
  EXPECT_FALSE(host->TakePpsLatch(latch));
  EXPECT_EQ(latch, 0u);
  host->SetReferenceTime(kNoonUtc, 250, 5 * kTicksPerSecond, RefTime::SOURCE_GNSS);
  EXPECT_EQ(host->ReferenceTimeSource(), RefTime::SOURCE_GNSS);
  EXPECT_EQ(host->SecondsSinceReferenceTimeSet(), 0.0);
}

// The instrument's reference oscillator runs 1.5e-6 fast; the DAC pulls it
// by 1e-8 a code. The discipline steps the DAC once by the whole error,
// tracks and reaches the best quality with the oscillator corrected.
TEST_F(GNSSHandlerEmulatorTest, TheDisciplineCorrectsTheInstrumentsReferenceOscillator) {
  Connect("bexel:B0000001,refosc=1.5e-6");
  ReferenceOscillator& oscillator = bench->Firmware().RefOscillator();
  ASSERT_TRUE(oscillator.Modelled());
  ASSERT_EQ(oscillator.DacCode(), 2048u);
  ASSERT_EQ(manager->GetRefOscDACCode(), 2048);
  rf->GnssReceiver()->SetEnable(true);
  handler = std::make_unique<GNSSHandler>(*host, Clock());
  handler->Start(false);
  ASSERT_TRUE(handler->SetFreqRefCorrectionMode(GNSSHandler::REQUEST_RUN));
  Step();
  EXPECT_EQ(handler->GetFreqRefCorrectionState(), GNSS_FREQREF_ACQUIRING);

  // 20 cycles a second, a minute at most.
  int tracking = -1, best = -1;
  for (int i = 0; i < 60 * 20 && best < 0; ++i) {
    Step();
    if (tracking < 0 && handler->GetFreqRefCorrectionState() == GNSS_FREQREF_TRACKING) tracking = i;
    if (handler->GetFreqRefQuality() == 3) best = i;
  }
  ASSERT_GE(tracking, 0) << "never tracking";
  ASSERT_GE(best, 0) << "never quality 3";
  EXPECT_EQ(oscillator.DacCode(), 2048u - 150u);
  EXPECT_EQ(manager->GetRefOscDACCode(), 2048 - 150);
  EXPECT_LT(std::fabs(oscillator.FractionalError()), 1e-12);
  double error = 1.0;
  handler->GetFreqRefCorrectionOffset(&error, nullptr);
  EXPECT_LT(std::fabs(error), 2.5e-8);
  std::int32_t status = 0, quality = 0;
  handler->GetFreqRefCorrectionStatus(&status, &quality);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(quality, 3);
  // Two measurements of 5 s, the second one in tracking, after the lock.
  EXPECT_LT(tracking, 20 * 20);
  for (int i = 0; i < 5 * 20; ++i) Step();
  EXPECT_EQ(oscillator.DacCode(), 2048u - 150u) << "no further step";

  // Off: the DAC stays where the loop left it.
  ASSERT_TRUE(handler->SetFreqRefCorrectionMode(GNSSHandler::REQUEST_OFF));
  Step();
  EXPECT_EQ(handler->GetFreqRefCorrectionState(), GNSS_FREQREF_OFF);
  EXPECT_EQ(oscillator.DacCode(), 2048u - 150u);
}

}  // namespace
}  // namespace VYX_API::test
