// The auxiliary-data monitor and the GNSS receiver driver against the
// emulated Bexel/Cazmir instrument, through the real USB controller: the
// monitor's items carry the instrument's battery, temperature, ADC, GNSS
// text and 1PPS records; the driver's PMTK sentences reach the emulated
// receiver and its answers and NMEA lines come back line by line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/AuxMonitor.h"
#include "api/hardware/GPS_SL869v2.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

// True when line ends in "*HH" with HH the XOR of the characters between '$' and '*'.
bool ChecksumHolds(const std::string& line) {
  const std::size_t star = line.find('*');
  // The text must end exactly two characters after the first '*', so a trailing CR or LF makes
  // this false and callers cut it off first. With "$A*41" the star is at 2 and the size is 5,
  // which passes.
  if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  char digits[3];
  // An XOR of single bytes stays within 0xFF, so two digits and the terminator fill the three
  // bytes exactly. The digits are upper case, so a sentence with a lower-case checksum such as
  // "*2b" is refused.
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return line.compare(star + 1, 2, digits) == 0;
}

class GnssAuxEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
  }

  USBTestBench bench{"bexel:B0000001"};
  // Declared after the bench so that it is destroyed first, while the bench that made it still
  // exists.
  std::unique_ptr<cUSBController> usb;
};

TEST_F(GnssAuxEmulatorTest, MonitorYieldsTheInstrumentsRecords) {
  AuxMonitor monitor(usb.get());
  // Stopping half a second past the edge leaves room on both sides: the text and the stamp belong
  // to second 3, and the 0.2 s step further down reaches 3.7 s without crossing into second 4.
  bench.clock->AdvanceUs(3500000);
  monitor.Poll();

  auto battery = TakeItem<BatteryAuxData>(monitor, AUX_BATTERY_STATUS);
  ASSERT_NE(battery, nullptr);
  const AUX_DATA_BatteryStatus& b = battery->Payload();
  EXPECT_EQ(AuxWords({b.powerSource, b.chargePercent, b.batteryStatus, b.batteryTemperature, b.batteryWords[0],
                   b.batteryWords[1], b.batteryWords[2]}),
            AuxWords({0x0003, 87, 0x00C0, 2982, 12100, 500, 4200}));
  auto temperature = TakeItem<TemperatureAuxData>(monitor, AUX_TEMPERATURE);
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(AuxWords(temperature->Payload().words, temperature->Payload().words + 4),
            AuxWords({0x2380, 0x2A00, 0x1F40, 0x2600}));
  auto adc = TakeItem<ADCAuxData>(monitor, AUX_ADC_DIAGNOSTICS);
  ASSERT_NE(adc, nullptr);
  ASSERT_EQ(adc->Payload().count, 23);
  // The expected readings form a ramp from 1000 to 1000 + 37 * 22 = 1814, so a shifted or swapped
  // reading shows up at its index.
  for (int i = 0; i < 23; ++i) EXPECT_EQ(adc->Payload().readings[i], 1000 + 37 * i) << i;
  for (int key : {AUX_GNSS_MESSAGE, AUX_GNSS_MESSAGE_STREAM2}) {
    auto text = TakeItem<GNSSMessageAuxData>(monitor, key);
    ASSERT_NE(text, nullptr) << key;
    const std::string sentence(text->Payload().text);
    EXPECT_EQ(sentence.rfind("$GPGGA,120003.00,", 0), 0u) << sentence;
    ASSERT_GE(sentence.size(), 2u);
    EXPECT_EQ(sentence.substr(sentence.size() - 2), "\r\n");
    EXPECT_TRUE(ChecksumHolds(sentence.substr(0, sentence.size() - 2))) << sentence;
  }
  for (int key : {AUX_GNSS_TIMESTAMP, AUX_GNSS_TIMESTAMP_STREAM2}) {
    auto stamp = TakeItem<GNSSTimeStampAuxData>(monitor, key);
    ASSERT_NE(stamp, nullptr) << key;
    EXPECT_TRUE(stamp->Payload().valid);
    // The stamp is that of the edge at second 3, 336000000 ticks, and not of the poll half a
    // second later.
    EXPECT_EQ(stamp->Payload().timestamp, 3 * 112000000ll);
  }

  // Within the same second the instrument repeats its 1PPS stamp and sends no
  // new text: nothing new is queued.  The next second brings both.
  bench.clock->AdvanceUs(200000);
  monitor.Poll();
  // The loops above took the first poll's items out of the monitor, so an item found here could
  // only come from the second poll.
  EXPECT_FALSE(monitor.GetAuxData(AUX_GNSS_MESSAGE));
  EXPECT_FALSE(monitor.GetAuxData(AUX_GNSS_TIMESTAMP));
  EXPECT_TRUE(monitor.GetAuxData(AUX_BATTERY_STATUS)) << "every poll renews the battery item";
  bench.clock->AdvanceUs(1000000);
  monitor.Poll();
  auto stamp = TakeItem<GNSSTimeStampAuxData>(monitor, AUX_GNSS_TIMESTAMP);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->Payload().timestamp, 4 * 112000000ll);
  auto text = TakeItem<GNSSMessageAuxData>(monitor, AUX_GNSS_MESSAGE);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->Payload().text).rfind("$GPGGA,120004.00,", 0), 0u);
}

TEST_F(GnssAuxEmulatorTest, FailedReadGivesAnEmptyMessage) {
  // Old contents make it visible that a read replaces the vector instead of appending to it.
  std::vector<std::uint16_t> words = {1, 2, 3};
  ASSERT_EQ(usb->ReadAuxilliaryData(0x1F, 0, words), noError);
  EXPECT_GE(words.size(), 7u);
  EXPECT_EQ(words[2], 25) << "the reply from its first word";
  EXPECT_EQ(words[6], 0x1F) << "all five records";
  bench.Instrument().Remove();
  // The status is still noError with the instrument gone. Only the emptied vector tells of the
  // failure, so a caller has to test for that.
  ASSERT_EQ(usb->ReadAuxilliaryData(0x1F, 0, words), noError);
  EXPECT_TRUE(words.empty());
}

// The poll thread over the real controller while another thread sends its own
// commands through the same controller (run under the thread sanitizer too).
TEST_F(GnssAuxEmulatorTest, PollThreadSharesTheControllerWithOtherCommands) {
  AuxMonitor monitor(usb.get());
  monitor.Start();
  int batteries = 0;
  // The limit is on real time, since the poll thread runs by itself. The loop normally ends at the
  // third battery item, and a smaller count below means that the deadline passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (batteries < 3 && std::chrono::steady_clock::now() < deadline) {
    RegisterEntry entry{0x02, 0};
    EXPECT_TRUE(usb->ReadRegisters(&entry, 1));
    if (monitor.GetAuxData(AUX_BATTERY_STATUS)) ++batteries;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  monitor.Stop();
  EXPECT_EQ(batteries, 3);
  EXPECT_FALSE(monitor.IsRunning());
}

// Adds RF control and the receiver driver on top of the USB controller, with the driver's waits
// running on the emulated clock.
class GnssReceiverOverRFControl : public GnssAuxEmulatorTest {
 protected:
  void SetUp() override {
    GnssAuxEmulatorTest::SetUp();
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    // The driver's counter is the instrument's clock (1 MHz); its polls move it on.
    GPS_SL869v2::Timing timing;
    auto clock = bench.clock;
    timing.count = [clock] { return static_cast<std::int64_t>(clock->NowUs()); };
    timing.frequency = 1000000;
    // A sleep takes no real time but pushes the emulated clock ahead. At 1 MHz one count is one
    // microsecond, so a time-out of 20000 is used up by 20 ms of requested sleeps.
    timing.sleepMs = [clock](unsigned ms) { clock->AdvanceMs(ms); };
    gps = std::make_unique<GPS_SL869v2>(*rf, timing);
  }
  EmulatedGnssReceiver& Receiver() { return bench.Firmware().GnssReceiver(); }
  // Lines until one starting with prefix (at most 50 lines), trailing CR removed.
  std::string LineStartingWith(const std::string& prefix) {
    // Lines that don't match are read and dropped, so tests must ask for lines in the order the
    // receiver sends them. An empty line ends the search early, and the empty result then fails
    // the caller's checks.
    for (int i = 0; i < 50; ++i) {
      char buffer[256];
      std::string line = gps->RetrieveDataMessage(buffer, sizeof buffer, 100000);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(prefix, 0) == 0) return line;
      if (line.empty()) break;
    }
    return {};
  }

  // The driver holds on to RF control, which holds the controller's raw pointer. Destruction runs
  // in reverse: driver, RF control, then the base fixture's controller and bench.
  std::unique_ptr<TestRFControl> rf;
  std::unique_ptr<GPS_SL869v2> gps;
};

TEST_F(GnssReceiverOverRFControl, SentencesReachTheReceiverAndItsLinesComeBack) {
  EXPECT_FALSE(gps->GetEnable());
  // A query to a receiver that is off must fail without putting anything on its line, as the empty
  // list below confirms.
  EXPECT_FALSE(gps->QueryRxFirmwareVersion());
  EXPECT_TRUE(Receiver().ReceivedSentences().empty());

  bench.clock->AdvanceUs(2000000);
  gps->SetEnable(true);
  EXPECT_TRUE(Receiver().Enabled());
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x40) & 0x0082, 0x0082) << "1PPS input armed from the receiver";
  ASSERT_TRUE(gps->QueryRxFirmwareVersion());
  ASSERT_TRUE(gps->SetSatSystem(1));
  ASSERT_TRUE(gps->SetEnableOutputNavMessages(0x4000));
  EXPECT_EQ(Receiver().ReceivedSentences(),
            (std::vector<std::string>{"$PMTK605*31\r\n", "$PMTK353,1,1,0,0,0*2B\r\n", "$PMTK314,-1*04\r\n"}));

  const std::string rmc = LineStartingWith("$GPRMC,120002.00,");
  EXPECT_TRUE(ChecksumHolds(rmc)) << rmc;
  const std::string gga = LineStartingWith("$GPGGA,120002.00,");
  EXPECT_TRUE(ChecksumHolds(gga)) << gga;
  const std::string version = LineStartingWith("$PMTK705,");
  // The expected text borrows the checksum from the received line, so this compares only the body.
  // The checksum itself is proved by the next check.
  EXPECT_EQ(version + "\r\n", "$" + std::string(EmulatedGnssReceiver::FIRMWARE_BODY) +
                                  version.substr(version.find('*')) + "\r\n");
  EXPECT_TRUE(ChecksumHolds(version)) << version;
  // Both acknowledgements share a prefix, so two equal calls return them in the order the commands
  // were sent: 353, then 314.
  EXPECT_EQ(LineStartingWith("$PMTK001,"), "$PMTK001,353,3*35");
  EXPECT_EQ(LineStartingWith("$PMTK001,"), "$PMTK001,314,3*36");

  char buffer[64];
  const std::uint64_t before = bench.clock->NowUs();
  EXPECT_STREQ(gps->RetrieveDataMessage(buffer, sizeof buffer, 20000), "") << "nothing left this second";
  EXPECT_GE(bench.clock->NowUs() - before, 20000u) << "the driver polled until its time-out";
}

TEST_F(GnssReceiverOverRFControl, FullTransmitFifoTimesTheSendOut) {
  // Enabling comes before the FIFO is made full, so that only the sends under test meet the
  // blockage.
  gps->SetEnable(true);
  Receiver().SetTxFull(true);
  EXPECT_FALSE(gps->SendControlMessage("$PMTK605*31\r\n", 5000));
  // The sentence has 13 characters, or 7 words at two characters each. A count of 1 shows that
  // none of them was pushed into the full FIFO.
  EXPECT_EQ(Receiver().LostTxWords(), 1u) << "only the zero word that closes the cut message";
  EXPECT_FALSE(gps->SetSatSystem(3));
  Receiver().SetTxFull(false);
  EXPECT_TRUE(gps->SetSatSystem(3));
  // Neither failed send leaves a fragment in front of this sentence. System 3 differs from system
  // 1 in one digit, '0' for '1', which flips the lowest checksum bit: 2B becomes 2A.
  EXPECT_EQ(Receiver().ReceivedSentences(), std::vector<std::string>{"$PMTK353,1,0,0,0,0*2A\r\n"});
}

}  // namespace
}  // namespace VYX_API::test
