// The GNSS receiver driver over RF control and a register channel that
// models the instrument's UART registers (control 0x60 with the FIFO flags,
// transmit data 0x61, receive data 0x62): the words of the sentences it
// sends, the lines it takes apart, its time-outs on a fake counter, the
// enable cache and the remembered settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/GPS_SL869v2.h"
#include "api/hardware/IRegisterChannel.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/FakeUSBController.h"

namespace VYX_API::test {
namespace {

constexpr std::uint32_t kControl = 0x60;
constexpr std::uint32_t kTxData = 0x61;
constexpr std::uint32_t kRxData = 0x62;
constexpr std::uint16_t kRxEmpty = 0x0100;
constexpr std::uint16_t kTxFull = 0x0800;

// The instrument's UART registers behind the register channel, on a counter
// of 1 MHz ticks that the driver's 1 ms sleeps move on.
class UartChannel : public FakeUSBController, public IRegisterChannel {
 public:
  bool WriteRegisters(RegisterEntry* pairs, std::int32_t count) override {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint32_t address = pairs[i].address & 0xFFFFu;
      const auto value = static_cast<std::uint16_t>(pairs[i].value);
      if (address == kTxData) {
        txWords.push_back(value);
        if (afterTxWord) afterTxWord();
      } else if ((address & 0x8000u) != 0) {
        registers[address & 0x3FFFu] |= value;
      } else if ((address & 0x4000u) != 0) {
        registers[address & 0x3FFFu] &= static_cast<std::uint16_t>(~value);
      } else {
        registers[address] = value;
      }
    }
    return true;
  }
  bool ReadRegisters(RegisterEntry* entries, std::int32_t count) override {
    if (failReads) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint32_t address = entries[i].address & 0xFFFFu;
      if (address == kControl) {
        ++controlReads;
        std::uint16_t value = registers[kControl];
        if (rx.empty()) value |= kRxEmpty;
        if (txFull && txFull()) value |= kTxFull;
        entries[i].value = value;
      } else if (address == kRxData) {
        entries[i].value = rx.empty() ? 0 : rx.front();
        if (!rx.empty()) rx.pop_front();
      } else {
        entries[i].value = registers[address];
      }
    }
    return true;
  }
  std::int64_t RegistersPerPacket() const override { return 253; }
  bool IsConnected() override { return true; }

  // Characters into the receive FIFO, two a word.
  void QueueText(const std::string& text) {
    for (std::uint16_t word : PackTwoPerWord(text)) rx.push_back(word);
  }

  GPS_SL869v2::Timing Timing() {
    GPS_SL869v2::Timing t;
    t.count = [this] { return nowUs; };
    t.frequency = 1000000;
    t.sleepMs = [this](unsigned ms) {
      nowUs += 1000 * static_cast<std::int64_t>(ms);
      ++sleeps;
    };
    return t;
  }

  std::map<std::uint32_t, std::uint16_t> registers;
  std::vector<std::uint16_t> txWords;
  std::deque<std::uint16_t> rx;
  std::function<bool()> txFull;
  std::function<void()> afterTxWord;
  bool failReads = false;
  std::int64_t nowUs = 0;
  int sleeps = 0;
  int controlReads = 0;
};

// The words a sentence leaves as, the zero word that closes it included.
std::vector<std::uint16_t> WordsOf(const std::string& text) {
  std::vector<std::uint16_t> words = PackTwoPerWord(text);
  words.push_back(0);
  return words;
}

// RF control with a hold point after a field read has its answer from the
// bus and has let go of the register lock, before the driver uses it: where
// another thread's call can fall between the two.
class HoldingFieldReadsRF : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  std::uint32_t readRegisterField(unsigned reg, const FieldDescriptor* field) override {
    const std::uint32_t value = TestRFControl::readRegisterField(reg, field);
    if (afterFieldRead) std::exchange(afterFieldRead, nullptr)();
    return value;
  }
  // Runs once, at the next field read.
  std::function<void()> afterFieldRead;
};

class GPS_SL869v2Test : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }

  void Enable() {
    gps.SetEnable(true);
    uart.txWords.clear();
  }
  std::string Retrieve(std::int32_t length = 128, std::uint32_t timeoutUs = 5000) {
    std::vector<char> buffer(static_cast<std::size_t>(length), '#');
    const char* text = gps.RetrieveDataMessage(buffer.data(), length, timeoutUs);
    EXPECT_EQ(text, buffer.data());
    return std::string(text);
  }

  UartChannel uart;
  HoldingFieldReadsRF rf{nullptr, &uart};
  GPS_SL869v2 gps{rf, uart.Timing()};
};

TEST_F(GPS_SL869v2Test, FirmwareQueryLeavesWithItsChecksumAndLineEnd) {
  Enable();
  ASSERT_TRUE(gps.QueryRxFirmwareVersion());
  EXPECT_EQ(uart.txWords, WordsOf("$PMTK605*31\r\n"));
  EXPECT_EQ(uart.txWords.size(), 8u) << "13 characters in seven words, the last with a zero low byte, then 0";
  EXPECT_EQ(uart.txWords[6], 0x0A00);
  EXPECT_EQ(GPS_SL869v2::CompleteChecksum("$PMTK605"), "$PMTK605*31\r\n") << "the '*' is appended when missing";
}

TEST_F(GPS_SL869v2Test, OddLengthSentenceEndsWithAZeroLowByteThenTheZeroWord) {
  ASSERT_TRUE(gps.SendControlMessage("$AB", 0));
  EXPECT_EQ(uart.txWords, (std::vector<std::uint16_t>{0x2441, 0x4200, 0x0000}));
  EXPECT_EQ(uart.controlReads, 0) << "a time-out of 0 never looks at the FIFO";
  uart.txWords.clear();
  ASSERT_TRUE(gps.SendControlMessage("$ABC", 1000));
  EXPECT_EQ(uart.txWords, (std::vector<std::uint16_t>{0x2441, 0x4243, 0x0000}));
  EXPECT_EQ(uart.controlReads, 2) << "one FIFO check before each word";
}

TEST_F(GPS_SL869v2Test, ConfigurationSentences) {
  struct Case {
    const char* name;
    std::function<bool(GPS_SL869v2&)> call;
    const char* sent;  // nullptr: nothing sent and false answered
  };
  const Case cases[] = {
      {"nav 0x4000", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0x4000); }, "$PMTK314,-1*04\r\n"},
      {"nav 0", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0); }, "$PMTK314,-1*04\r\n"},
      {"nav 0x7F", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0x7F); },
       "$PMTK314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,1,0*29\r\n"},
      {"nav RMC and GGA", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0x0A); },
       "$PMTK314,0,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0*28\r\n"},
      {"nav 0x80", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0x80); }, nullptr},
      {"nav 0x4080", [](GPS_SL869v2& g) { return g.SetEnableOutputNavMessages(0x4080); }, nullptr},
      {"sat 1", [](GPS_SL869v2& g) { return g.SetSatSystem(1); }, "$PMTK353,1,1,0,0,0*2B\r\n"},
      {"sat 2", [](GPS_SL869v2& g) { return g.SetSatSystem(2); }, "$PMTK353,1,0,0,0,1*2B\r\n"},
      {"sat 3", [](GPS_SL869v2& g) { return g.SetSatSystem(3); }, "$PMTK353,1,0,0,0,0*2A\r\n"},
      {"sat 4", [](GPS_SL869v2& g) { return g.SetSatSystem(4); }, "$PMTK353,0,1,0,0,0*2A\r\n"},
      {"sat 5", [](GPS_SL869v2& g) { return g.SetSatSystem(5); }, "$PMTK353,0,0,0,0,1*2A\r\n"},
      {"sat 7", [](GPS_SL869v2& g) { return g.SetSatSystem(7); }, "$PMTK353,0,0,0,0,0*2B\r\n"},
      {"sync on", [](GPS_SL869v2& g) { return g.SetSyncPPSNMEA(true); }, "$PMTK255,1*2D\r\n"},
      {"sync off", [](GPS_SL869v2& g) { return g.SetSyncPPSNMEA(false); }, "$PMTK255,0*2C\r\n"},
  };
  Enable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uart.txWords.clear();
    const bool sent = c.call(gps);
    if (c.sent == nullptr) {
      EXPECT_FALSE(sent);
      EXPECT_TRUE(uart.txWords.empty());
    } else {
      EXPECT_TRUE(sent);
      EXPECT_EQ(uart.txWords, WordsOf(c.sent));
    }
  }
}

TEST_F(GPS_SL869v2Test, RememberedSettingsAreReportedOnlyWhileEnabled) {
  std::int32_t mask = 0;
  std::int32_t selection = -1;
  EXPECT_FALSE(gps.GetEnableOutputNavMessages(&mask));
  EXPECT_EQ(mask, 0x8000) << "nothing sent yet";
  Enable();
  EXPECT_TRUE(gps.GetEnableOutputNavMessages(&mask));
  EXPECT_EQ(mask, 0x8000);
  ASSERT_TRUE(gps.SetEnableOutputNavMessages(0x0A));
  ASSERT_TRUE(gps.SetSatSystem(7));
  EXPECT_TRUE(gps.GetEnableOutputNavMessages(&mask));
  EXPECT_EQ(mask, 0x0A);
  EXPECT_TRUE(gps.GetSatSystem(&selection));
  EXPECT_EQ(selection, 7);
  EXPECT_FALSE(gps.SetEnableOutputNavMessages(0x80));
  EXPECT_TRUE(gps.GetEnableOutputNavMessages(&mask));
  EXPECT_EQ(mask, 0x0A) << "a refused mask is not remembered";

  gps.SetEnable(false);
  uart.txWords.clear();
  EXPECT_FALSE(gps.GetEnableOutputNavMessages(&mask));
  EXPECT_EQ(mask, 0x8000) << "disabled, even after a mask was sent";
  EXPECT_FALSE(gps.GetSatSystem(&selection));
  EXPECT_EQ(selection, 0);
  EXPECT_FALSE(gps.SetSatSystem(1));
  EXPECT_FALSE(gps.SetEnableOutputNavMessages(0));
  EXPECT_FALSE(gps.QueryRxFirmwareVersion());
  EXPECT_FALSE(gps.SetSyncPPSNMEA(true));
  EXPECT_TRUE(uart.txWords.empty()) << "nothing is sent to a disabled receiver";
}

TEST_F(GPS_SL869v2Test, EnableIsCachedAfterTheFirstReadAndArmsThe1PPSInput) {
  uart.registers[kControl] = 0x0001;
  EXPECT_TRUE(gps.GetEnable());
  const int reads = uart.controlReads;
  uart.registers[kControl] = 0x0000;
  EXPECT_TRUE(gps.GetEnable()) << "answered from the cache";
  EXPECT_EQ(uart.controlReads, reads);

  gps.SetEnable(false);
  EXPECT_EQ(uart.registers[kControl] & 0x0001, 0);
  EXPECT_FALSE(gps.GetEnable());
  EXPECT_EQ(uart.registers[0x40] & 0x0082, 0) << "switching off leaves the 1PPS input alone";
  gps.SetEnable(true);
  EXPECT_EQ(uart.registers[kControl] & 0x0001, 1);
  EXPECT_EQ(uart.registers[0x40] & 0x0082, 0x0082) << "1PPS enable (bit 1) and GNSS 1PPS select (bit 7)";
  EXPECT_TRUE(gps.GetEnable());
  EXPECT_EQ(uart.controlReads, reads);
}

// The GNSS handler's thread reads the enable for the first time while a
// client switches the receiver: a switch that lands after the bus answered
// but before the driver kept the answer is newer than it, and is what the
// driver reports from then on (the older answer kept would gate every
// receiver function and the handler itself until the next switch).
TEST_F(GPS_SL869v2Test, ASwitchDuringTheFirstEnableReadOutlivesTheReadsAnswer) {
  struct Case {
    std::uint16_t controlBefore;  // what the first read finds
    bool switchedTo;              // the client's switch in the middle of it
  };
  for (const Case c : {Case{0x0000, true}, Case{0x0001, false}}) {
    SCOPED_TRACE(c.switchedTo);
    GPS_SL869v2 driver{rf, uart.Timing()};  // nothing cached yet
    uart.registers[kControl] = c.controlBefore;
    rf.afterFieldRead = [&] { driver.SetEnable(c.switchedTo); };
    EXPECT_EQ(driver.GetEnable(), c.switchedTo);
    ASSERT_FALSE(rf.afterFieldRead) << "the switch fell into the read";
    EXPECT_EQ(uart.registers[kControl] & 0x0001, c.switchedTo ? 1 : 0);
    const int reads = uart.controlReads;
    EXPECT_EQ(driver.GetEnable(), c.switchedTo);
    EXPECT_EQ(uart.controlReads, reads) << "answered from the cache";
  }
}

TEST_F(GPS_SL869v2Test, FailedEnableReadIsNotCached) {
  uart.failReads = true;
  EXPECT_FALSE(gps.GetEnable());
  EXPECT_FALSE(gps.GetAntennaPower());
  uart.failReads = false;
  uart.registers[kControl] = 0x0001;
  EXPECT_TRUE(gps.GetEnable()) << "read again after the failure";
}

TEST_F(GPS_SL869v2Test, ControlFields) {
  gps.SetAntennaPower(true);
  gps.ResetIO(true);
  EXPECT_TRUE(gps.SetEnableAllNavMessagesInDataStream(true));
  EXPECT_EQ(uart.registers[kControl], 0x0016);
  EXPECT_TRUE(gps.GetAntennaPower());
  bool all = false;
  EXPECT_TRUE(gps.GetEnableAllNavMessagesInDataStream(&all));
  EXPECT_TRUE(all);
  gps.ResetIO(false);
  gps.SetAntennaPower(false);
  EXPECT_TRUE(gps.SetEnableAllNavMessagesInDataStream(false));
  EXPECT_EQ(uart.registers[kControl], 0x0000);
  EXPECT_FALSE(gps.GetAntennaPower());
  EXPECT_TRUE(gps.GetEnableAllNavMessagesInDataStream(&all));
  EXPECT_FALSE(all);
}

TEST_F(GPS_SL869v2Test, SendTimeOutCoversTheWholeMessage) {
  // The FIFO stays full for 3 ms after each word: every single wait is far
  // below the 10 ms time-out, their sum is not.
  std::int64_t fullUntil = 0;
  uart.txFull = [&] { return uart.nowUs < fullUntil; };
  uart.afterTxWord = [&] { fullUntil = uart.nowUs + 3000; };
  const std::string sentence = "$PMTK605*31\r\n";
  EXPECT_FALSE(gps.SendControlMessage(sentence.c_str(), 10000));
  std::vector<std::uint16_t> expected = WordsOf(sentence);
  expected.resize(4);
  expected.push_back(0);
  EXPECT_EQ(uart.txWords, expected) << "four words, then the zero word that closes the cut message";

  uart.txWords.clear();
  uart.txFull = [] { return true; };
  EXPECT_FALSE(gps.SendControlMessage("$PMTK605*31\r\n", 2000));
  EXPECT_EQ(uart.txWords, (std::vector<std::uint16_t>{0}));
  EXPECT_GE(uart.sleeps, 2) << "the full FIFO was polled in 1 ms steps";
}

TEST_F(GPS_SL869v2Test, SendRefusesNullAndOverLongSentences) {
  EXPECT_FALSE(gps.SendControlMessage(nullptr, 0));
  const std::string tooLong(GPS_SL869v2::kMaxSentenceLength + 1, 'A');
  EXPECT_FALSE(gps.SendControlMessage(tooLong.c_str(), 0));
  EXPECT_TRUE(uart.txWords.empty());
  const std::string longest(GPS_SL869v2::kMaxSentenceLength, 'A');
  EXPECT_TRUE(gps.SendControlMessage(longest.c_str(), 0));
  EXPECT_EQ(uart.txWords.size(), (GPS_SL869v2::kMaxSentenceLength + 1) / 2 + 1);
}

TEST_F(GPS_SL869v2Test, LineWhoseCRAndLFShareAWordComesWithoutEither) {
  uart.QueueText("$GPGGA,12*00\r\n$GPRMC*00\r\n");  // 12 characters: CR LF in the seventh word
  EXPECT_EQ(Retrieve(), "$GPGGA,12*00");
  EXPECT_EQ(Retrieve(), "$GPRMC*00\r") << "the second line's CR ends a word, its LF starts the next";
  EXPECT_EQ(Retrieve(), "") << "nothing left within the time-out";
}

TEST_F(GPS_SL869v2Test, LineEndingBetweenWordsCarriesTheNextCharacterOver) {
  uart.QueueText("$AB*0\r\nXYZ\r\n");  // the CR ends the third word, the LF starts the fourth
  EXPECT_EQ(Retrieve(), "$AB*0\r");
  EXPECT_EQ(Retrieve(), "XYZ") << "X came in the LF's word and starts this text";
}

TEST_F(GPS_SL869v2Test, RetrieveEdges) {
  // A carried character with nothing behind it is the whole text.
  uart.QueueText("A\r\nC");
  EXPECT_EQ(Retrieve(), "A\r");
  EXPECT_EQ(Retrieve(), "C") << "C carried over, then the FIFO ran dry";
  // A zero byte ends what a word adds.
  uart.rx = {0x4100, 0x0042, 0x0D0A};
  EXPECT_EQ(Retrieve(), "A");
  // Buffers of one byte or less read nothing.
  uart.QueueText("QR\r\n");
  char one = '#';
  EXPECT_EQ(gps.RetrieveDataMessage(&one, 1, 1000), &one);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(gps.RetrieveDataMessage(&one, 0, 1000), &one);
  EXPECT_EQ(gps.RetrieveDataMessage(nullptr, 16, 1000), nullptr);
  EXPECT_EQ(uart.rx.size(), 2u) << "the line is still queued";
  EXPECT_EQ(Retrieve(), "QR");
  // A time-out of 0 never waits for data.
  uart.QueueText("ST\r\n");
  EXPECT_EQ(Retrieve(128, 0), "");
}

TEST_F(GPS_SL869v2Test, OverLongLineIsCutToTheBufferAndItsRestDropped) {
  uart.QueueText("$GPGSV,1,2,3,45*00\r\nNEXT\r\n");
  std::vector<char> buffer(8, '#');
  buffer.push_back('!');  // a guard byte past the length handed in
  gps.RetrieveDataMessage(buffer.data(), 8, 5000);
  EXPECT_EQ(std::string(buffer.data()), "$GPGSV,") << "seven characters and the terminator";
  EXPECT_EQ(buffer[8], '!');
  EXPECT_EQ(Retrieve(), "NEXT") << "the rest of the long line was dropped";
}

TEST_F(GPS_SL869v2Test, RetrieveTimeOutCoversTheWholeCall) {
  EXPECT_EQ(Retrieve(128, 3000), "");
  EXPECT_GE(uart.nowUs, 3000);
  EXPECT_LE(uart.nowUs, 4000) << "polled in 1 ms steps until the time-out";
}

}  // namespace
}  // namespace VYX_API::test
