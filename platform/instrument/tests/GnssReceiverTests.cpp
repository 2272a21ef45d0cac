// The GNSS receiver behind registers 0x60-0x62 of a Bexel/Cazmir instrument: sentences
// collected from the transmit register up to the zero word, the answers to PMTK
// commands, the NMEA output of the receive register while enabled, the FIFO flags and
// the switch that keeps the transmit FIFO full.
#include <string>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

// Exercises an emulated GNSS receiver through register writes and reads on a bench whose time is
// moved by hand. Send packs text into transmit words, the firmware's receiver collects them, and
// what it puts out comes back through Drain, which Lines cuts into sentences to compare. The
// fixture's bench, its clock and the gnss reference are shared by these helpers, so a test that
// expects output has to enable the receiver first, and one that looks for answers alone has to
// drain the periodic sentences beforehand.
constexpr std::uint16_t CONTROL = 0x60;
constexpr std::uint16_t TX = 0x61;
constexpr std::uint16_t RX = 0x62;
constexpr std::uint16_t RX_EMPTY = 0x0100;
constexpr std::uint16_t TX_FULL = 0x0800;

class GnssReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bench.Open()); }

  // The text as transmit-register writes, two characters a word, then the zero word.
  void Send(const std::string& text) {
    // An odd length leaves a zero low byte: the 13 characters of "$PMTK605*31\r\n" become 7 words,
    // the last 0x0A00, and the terminator makes 8. Empty text writes the terminator alone.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> items;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      // Going through uint8_t keeps a negative char from sign-extending over the word in the shift
      // and OR.
      const auto high = static_cast<std::uint8_t>(text[i]);
      const auto low = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
      items.emplace_back(TX, static_cast<std::uint16_t>((high << 8) | low));
    }
    items.emplace_back(TX, 0);
    ASSERT_EQ(bench.WriteRegs(items).Status(), 0);
  }
  // Every character the receive register gives until the FIFO reads empty.
  std::string Drain() {
    std::string text;
    // The empty flag is tested before each read, since an empty FIFO also reads as 0. The guard
    // ends the loop after 10000 words, so a flag that never rises cannot hang the test.
    for (int guard = 0; guard < 10000 && (bench.ReadReg(CONTROL) & RX_EMPTY) == 0; ++guard) {
      const std::uint16_t w = bench.ReadReg(RX);
      text.push_back(static_cast<char>(w >> 8));
      // A zero low byte is the padding of an odd-length text and is dropped.
      if ((w & 0xFF) != 0) text.push_back(static_cast<char>(w & 0xFF));
    }
    return text;
  }
  // The lines of a text, each with its CR LF.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
      lines.push_back(text.substr(start, end + 2 - start));
      start = end + 2;
    }
    // The loop leaves start just past the last CR LF, so any remainder shows as a mismatch; empty
    // text gives no lines and passes. ASSERT cannot be used here because the function returns a
    // value.
    EXPECT_EQ(start, text.size()) << "a partial line at the end: " << text;
    return lines;
  }
  void Enable() { ASSERT_EQ(bench.WriteRegs({{0x8000 | CONTROL, 0x0001}}).Status(), 0); }

  InstrumentTestBench bench;
  // Must stay declared after bench, as members are initialized in declaration order and this one
  // is bound through it.
  EmulatedGnssReceiver& gnss = bench.Firmware().GnssReceiver();
};

TEST_F(GnssReceiverTest, DisabledReceiverOutputsNothingAndKeepsTheControlBits) {
  EXPECT_EQ(bench.ReadReg(CONTROL), RX_EMPTY);
  bench.clock->AdvanceUs(5000000);
  EXPECT_EQ(bench.ReadReg(CONTROL), RX_EMPTY);
  EXPECT_EQ(bench.ReadReg(RX), 0);
  // 0x0016 leaves bit 0, the enable, clear, so the FIFO stays empty.
  ASSERT_EQ(bench.WriteRegs({{0x8000 | CONTROL, 0x0016}}).Status(), 0);  // antenna, reset, stream
  EXPECT_EQ(bench.ReadReg(CONTROL), 0x0016 | RX_EMPTY);
  ASSERT_EQ(bench.WriteRegs({{CONTROL, 0xFFFF}}).Status(), 0);
  EXPECT_EQ(bench.ReadReg(CONTROL) & (RX_EMPTY | TX_FULL), 0)
      << "the status bits are computed, not stored; enabled, the receiver has output";
}

TEST_F(GnssReceiverTest, EnabledReceiverOutputsRmcAndGgaEverySecond) {
  // 7.25 s gives the time stamp 120007.00: the fraction of the second is cut off.
  bench.clock->AdvanceUs(7250000);
  Enable();
  EXPECT_EQ(bench.ReadReg(CONTROL) & RX_EMPTY, 0);
  std::vector<std::string> lines = Lines(Drain());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("$GPRMC,120007.00,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("$GPGGA,120007.00,", 0), 0u) << lines[1];
  for (const std::string& line : lines) EXPECT_EQ(line.substr(line.find('*')), NmeaTail(line));
  EXPECT_EQ(bench.ReadReg(CONTROL) & RX_EMPTY, RX_EMPTY) << "nothing more within the second";

  bench.clock->AdvanceUs(2000000);
  lines = Lines(Drain());
  ASSERT_EQ(lines.size(), 4u) << "two more seconds";
  // At 9.25 s the lines are RMC and GGA for second 8, then for second 9, so index 2 is the later
  // RMC.
  EXPECT_EQ(lines[2].rfind("$GPRMC,120009.00,", 0), 0u) << lines[2];

  // Lets another second's output fall due and leaves it unread, so that the switch-off has
  // something to discard.
  bench.clock->AdvanceUs(1000000);
  ASSERT_EQ(bench.WriteRegs({{0x4000 | CONTROL, 0x0001}}).Status(), 0);
  EXPECT_EQ(Drain(), "") << "switching off empties the output";
  bench.clock->AdvanceUs(3600000000ull);
  Enable();
  EXPECT_EQ(Lines(Drain()).size(), 2u) << "after a long pause only the current second";
}

TEST_F(GnssReceiverTest, SentencesAreCollectedUpToTheZeroWordAndAnswered) {
  Enable();
  // Removes the sentences that enabling produces at once; the clock is not advanced afterwards, so
  // the three answers stand alone.
  Drain();
  Send("$PMTK605*31\r\n");  // odd: the last word carries LF and a zero low byte
  Send("$PMTK314,-1*04\r\n");
  Send("$PMTK353,1,1,0,0,0*00\r\n");  // wrong checksum
  // The sentence with the wrong checksum is counted too: collecting does not depend on the check,
  // which shows in the answer.
  ASSERT_EQ(gnss.ReceivedSentences().size(), 3u);
  EXPECT_EQ(gnss.ReceivedSentences()[0], "$PMTK605*31\r\n");
  EXPECT_EQ(gnss.ReceivedSentences()[1], "$PMTK314,-1*04\r\n");
  const std::vector<std::string> answers = Lines(Drain());
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "$" + std::string(EmulatedGnssReceiver::FIRMWARE_BODY) +
                            NmeaTail("$" + std::string(EmulatedGnssReceiver::FIRMWARE_BODY) + "*"));
  EXPECT_EQ(answers[1], "$PMTK001,314,3*36\r\n");
  EXPECT_EQ(answers[2], "$PMTK001,353,1" + NmeaTail("$PMTK001,353,1*")) << "a bad checksum is answered 1";
}

TEST_F(GnssReceiverTest, DisabledReceiverTakesSentencesWithoutAnswering) {
  Send("$PMTK605*31\r\n");
  EXPECT_EQ(gnss.ReceivedSentences().size(), 1u);
  EXPECT_EQ(bench.ReadReg(CONTROL) & RX_EMPTY, RX_EMPTY);
}

TEST_F(GnssReceiverTest, FullSwitchLosesEveryWordWritten) {
  gnss.SetTxFull(true);
  EXPECT_EQ(bench.ReadReg(CONTROL) & TX_FULL, TX_FULL);
  Send("$PMTK605*31\r\n");
  // The 7 text words and the zero word are all lost, so no partial sentence is left to spoil the
  // one sent after the switch is cleared.
  EXPECT_EQ(gnss.LostTxWords(), 8u);
  EXPECT_TRUE(gnss.ReceivedSentences().empty());
  gnss.SetTxFull(false);
  EXPECT_EQ(bench.ReadReg(CONTROL) & TX_FULL, 0);
  Send("$PMTK605*31\r\n");
  EXPECT_EQ(gnss.ReceivedSentences().size(), 1u);
}

TEST(GnssReceiverOrlin, OrlinRegistersAreStorageOnly) {
  InstrumentTestBench bench("orlin:O0001");
  ASSERT_TRUE(bench.Open());
  // 0x2450 is "$P"; followed by the zero word it would form a sentence if a receiver were
  // listening on this register.
  ASSERT_EQ(bench.WriteRegs({{0x61, 0x2450}, {0x61, 0}}).Status(), 0);
  EXPECT_EQ(bench.ReadReg(0x61), 0);
  EXPECT_EQ(bench.ReadReg(0x60), 0) << "no FIFO flags";
  EXPECT_TRUE(bench.Firmware().GnssReceiver().ReceivedSentences().empty());
}

}  // namespace
}  // namespace VYX_API
