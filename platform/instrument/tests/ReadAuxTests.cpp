// ReadAux (25): controller log, ADC capture and auxiliary data, told apart by their words.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace VYX_API {
namespace {

TEST(ReadAux, ControllerLogComesInBlocksUntilAnEmptyOne) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // The 307 appended characters follow whatever the log holds since it started, so the checks
  // below look for the start-up line at the front and search for this text anywhere.
  bench.Firmware().AppendLog(std::string(300, 'x') + "\r\nend\r\n");
  std::string text;
  // The word 768 starts reading from the beginning of the log and 512 carries on from there. Ten
  // requests bound the loop in case no empty block comes.
  for (int request = 0; request < 10; ++request) {
    const Reply r = bench.Send(25, {0, static_cast<std::uint16_t>(request == 0 ? 768 : 512)});
    ASSERT_EQ(r.Status(), 0);
    ASSERT_GE(r.w.size(), 9u);
    EXPECT_EQ(r.w[7], 9);
    const std::uint16_t n = r.w[8];
    if (n == 0) break;
    // Nine words precede the characters, which come one to a word, and one more word closes the
    // reply.
    ASSERT_EQ(r.w.size(), 9u + n + 1);
    for (std::uint16_t i = 0; i < n; ++i) text.push_back(static_cast<char>(r.w[9 + i]));
  }
  EXPECT_EQ(text.rfind("FX3 firmware 2.4 started", 0), 0u) << text;
  EXPECT_NE(text.find(std::string(300, 'x') + "\r\nend\r\n"), std::string::npos);
  // A first request starts over.
  const Reply again = bench.Send(25, {0, 768});
  // The loop has read the log through by now, so text here shows that 768 went back to the start
  // rather than carrying on.
  EXPECT_GT(again.w[8], 0);
  EXPECT_EQ(static_cast<char>(again.w[9]), 'F');
}

TEST(ReadAux, TriggeredAdcCaptureWaitsThenDeliversChunks) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // Reads of 0x72 count as polls: two show bit 0 set and the third shows it clear, so an extra
  // read of that register would shift the expectations below.
  bench.Firmware().SetAdcTriggerPolls(2);
  bench.WriteRegs({{0x71, 20}, {0x71, 21}});  // 2,048 samples, then reset/arm
  EXPECT_EQ(bench.ReadReg(0x72) & 1, 1) << "waiting for trigger";
  EXPECT_EQ(bench.ReadReg(0x72) & 1, 1);
  EXPECT_EQ(bench.ReadReg(0x72) & 1, 0) << "triggered";
  bench.WriteRegs({{0x71, 6}});
  std::vector<std::int16_t> samples;
  // The third request word is the number of samples wanted, and the three chunks add up to 1,024.
  // Word 8 of the reply counts the word after it as well as the samples, hence k + 1.
  for (std::uint16_t k : {500, 500, 24}) {
    const Reply r = bench.Send(25, {0, 2048, k});
    ASSERT_EQ(r.Status(), 0);
    ASSERT_GT(r.w[1], 17);
    EXPECT_EQ(r.w[7], 11);
    EXPECT_EQ(r.w[8], k + 1);
    EXPECT_EQ(r.w[9], 0x0002);
    for (std::uint16_t i = 0; i < k; ++i) samples.push_back(static_cast<std::int16_t>(r.w[10 + i]));
  }
  ASSERT_EQ(samples.size(), 1024u);
  // The expected sine repeats every 50 samples and the step of 97 shares no factor with 50, so the
  // eleven checks hit different phases. At n = 97 the phase is 47/50 of a turn, which gives -663.
  for (std::size_t n = 0; n < samples.size(); n += 97) {
    EXPECT_EQ(samples[n], std::lround(1800.0 * std::sin(2.0 * 3.14159265358979323846 * n / 50.0))) << n;
  }
  EXPECT_EQ(bench.Send(25, {0, 2048, 501}).Status(), 2) << "at most 500 samples a chunk";
}

TEST(ReadAux, FreeRunningFirstChunkRestartsTheCapture) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // Here 3072 begins the capture again and 2048 continues it, so the first and third replies start
  // alike. The second is compared over all ten samples, since single samples from different places
  // can be equal.
  const Reply a = bench.Send(25, {0, 3072, 10});
  const Reply b = bench.Send(25, {0, 2048, 10});
  const Reply c = bench.Send(25, {0, 3072, 10});
  EXPECT_EQ(a.w[10], c.w[10]);
  EXPECT_NE(std::vector<std::uint16_t>(a.w.begin() + 10, a.w.begin() + 20),
            std::vector<std::uint16_t>(b.w.begin() + 10, b.w.begin() + 20));
}

// Walks the records of an auxiliary reply: {key, L, L payload words} from word 7.
std::map<std::uint16_t, std::vector<std::uint16_t>> Records(const Reply& r) {
  std::map<std::uint16_t, std::vector<std::uint16_t>> out;
  std::size_t at = 7;
  // The last word of the reply is not part of a record, so the walk stops short of it and needs
  // room for both a key and a length.
  while (at + 1 < r.w.size() - 1) {
    const std::uint16_t key = r.w[at];
    const std::uint16_t length = r.w[at + 1];
    // A length reaching past the records ends the walk; the records already read are kept.
    if (at + 2 + length > r.w.size() - 1) break;
    out[key] = std::vector<std::uint16_t>(r.w.begin() + at + 2, r.w.begin() + at + 2 + length);
    at += 2 + length;
  }
  return out;
}

TEST(ReadAux, AuxiliaryDataCarriesTheRequestedRecords) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // At 3.5 s the latest whole second is the third, which gives both the stamp of 3 x 112,000,000
  // ticks and the 120003 in the GNSS time.
  bench.clock->AdvanceUs(3500000);
  // Bits 0 to 4 of the mask ask for records 0 to 4, and word 6 of the reply tells which of them it
  // carries.
  Reply r = bench.Send(25, {0x1F, 0});
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.w[6], 0x1F);
  auto records = Records(r);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].size(), 7u);
  EXPECT_EQ(records[1][1], 87) << "battery percent";
  EXPECT_GE(records[1][3], 1536) << "battery temperature";
  EXPECT_EQ(records[2].size(), 4u);
  EXPECT_EQ(records[3].size(), 23u);
  ASSERT_EQ(records[4].size(), 5u);
  const std::uint64_t pps = records[4][1] | (std::uint64_t{records[4][2]} << 16) |
                            (std::uint64_t{records[4][3]} << 32) | (std::uint64_t{records[4][4]} << 48);
  EXPECT_EQ(pps, 3ull * 112000000ull);
  std::string gnss;
  // The text is packed two characters to a word, high byte first. A zero low byte is padding after
  // an odd last character and must stay out of the string.
  for (std::uint16_t w : records[0]) {
    gnss.push_back(static_cast<char>(w >> 8));
    if ((w & 0xFF) != 0) gnss.push_back(static_cast<char>(w & 0xFF));
  }
  EXPECT_EQ(gnss.rfind("$GPGGA,120003.00,", 0), 0u) << gnss;
  ASSERT_FALSE(NmeaTail(gnss).empty()) << gnss;
  EXPECT_EQ(gnss.substr(gnss.find('*')), NmeaTail(gnss));

  // Within the same second the GNSS text is not repeated; the mask selects records.
  r = bench.Send(25, {0x03, 0});
  // Records 0 and 1 were asked for, but the reply's mask names record 1 alone.
  EXPECT_EQ(r.w[6], 0x02);
  records = Records(r);
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(records.count(1), 1u);
}

TEST(ReadAux, TheBatteryRecordIsTheOneSet) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  const std::vector<std::uint16_t> words{0x0005, 42, 0x1020, 3001, 11800, 65036, 3900};
  bench.Firmware().SetBatteryRecord(words);
  auto records = Records(bench.Send(25, {0x02, 0}));
  EXPECT_EQ(records[1], words);
  records = Records(bench.Send(25, {0x02, 0}));
  EXPECT_EQ(records[1], words) << "every reply from then on";
}

TEST(ReadAux, OrlinHasNoLogNorAuxiliaryData) {
  InstrumentTestBench bench("orlin:O1");
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.Send(25, {0, 768}).Status(), 1);
  EXPECT_EQ(bench.Send(25, {0x1F, 0}).Status(), 1);
}

}  // namespace
}  // namespace VYX_API
