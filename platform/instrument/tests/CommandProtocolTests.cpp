// Reply layout, sequence numbers, byte counts and status rules of the command channel.
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

struct LayoutCase {
  const char* name;
  std::uint16_t command;
  std::vector<std::uint16_t> args;
  std::vector<std::uint16_t> data;  // expected reply words from w5, terminator excluded
};

// Reply words: w0 the sequence number, w1 the byte count, w2 the command, data from w5 and 0xFFFF
// last. A command without data, such as Echo, therefore answers with six words, 12 bytes.
TEST(CommandProtocol, ReplyEchoesSequenceAndCommandAndCountsItsBytes) {
  InstrumentTestBench bench("bexel:B1,fx3=2.9");
  ASSERT_TRUE(bench.Open());
  bench.Firmware().SetPostCodes({3, 7});
  // GetRev returns the 2.9 of the description as 0x0902, with the 9 in the high byte. GetPOST and
  // RdReg put a count before their values, so the two POST codes 3 and 7 come back as 2, 3, 7.
  const LayoutCase cases[] = {
      {"Run", 1, {}, {}},
      {"Stop", 2, {}, {}},
      {"Echo", 22, {}, {}},
      {"GetRev", 3, {}, {0x0902}},
      {"GetPOST", 23, {}, {2, 3, 7}},
      {"RdReg", 4, {2, 0x10E8, 0x10F8}, {2, 1, 1}},
      {"WrReg", 5, {1, 0x43, 0x1234}, {}},
      {"WrGPIO", 13, {1, 22, 1}, {}},
      {"Mode", 11, {1}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Noted before sending, as the reply must carry the number the request went out with.
    const std::uint16_t seq = bench.sequence;
    const Reply r = bench.Send(c.command, c.args);
    ASSERT_TRUE(r.sent && r.received);
    // Guards the range from w5 to the terminator below, which would be invalid on a shorter reply.
    ASSERT_GE(r.w.size(), 6u);
    EXPECT_EQ(r.w[0], seq);
    EXPECT_EQ(r.w[1], 2 * r.w.size());
    EXPECT_EQ(r.w[2], c.command);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(r.w.begin() + 5, r.w.end() - 1), c.data);
    EXPECT_EQ(r.w.back(), 0xFFFF);
  }
  // The cases share one bench, so the effects of Mode, WrGPIO and WrReg are still there to be
  // checked after the loop.
  EXPECT_TRUE(bench.Firmware().FlashMode());
  EXPECT_EQ(bench.Firmware().Gpio22(), 1);
  EXPECT_EQ(bench.ReadReg(0x43), 0x1234);
}

TEST(CommandProtocol, RunAndStopSwitchTheRunState) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(1);
  EXPECT_TRUE(bench.Firmware().Running());
  bench.Send(2);
  EXPECT_FALSE(bench.Firmware().Running());
}

// The first three packets start well formed and are then spoilt in one place, so the status has a
// single cause. Status 1 answers a command that is not carried out, status 2 a known command with
// bad contents.
TEST(CommandProtocol, MalformedRequestsAreRefused) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  auto wrongCount = bench.Packet(22, {});
  // Word 1 is the byte count. The bare Echo packet has four words, 8 bytes, so 10 claims one word
  // too many.
  wrongCount[1] = 10;
  auto noTerminator = bench.Packet(4, {1, 0x43});
  noTerminator.back() = 0x0000;
  auto countTooSmall = bench.Packet(4, {2, 0x43, 0x44});
  countTooSmall[3] = 1;  // one address announced, two sent
  struct Case {
    const char* name;
    std::vector<std::uint16_t> words;
    std::uint16_t status;
  } cases[] = {
      {"byte count differs from the terminator's place", wrongCount, 2},
      {"terminator missing", noTerminator, 2},
      {"item count does not match", countTooSmall, 2},
      {"command 0", bench.Packet(0, {}), 1},
      {"command 31", bench.Packet(31, {}), 1},
      {"command not carried out here (9 ErFlash)", bench.Packet(9, {}), 1},
      {"mode other than 0 or 1", bench.Packet(11, {2}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = bench.SendWords(c.words);
    ASSERT_TRUE(r.received);
    // Even a refusal echoes the sequence number and command, so the host can match it to its
    // request.
    EXPECT_EQ(r.w[0], c.words[0]);
    EXPECT_EQ(r.w[2], c.words[2]);
    EXPECT_EQ(r.Status(), c.status);
  }
}

TEST(CommandProtocol, TransferLengthMustFollowTheByteCountRule) {
  InstrumentTestBench bench("bexel:B1,large=0");
  ASSERT_TRUE(bench.Open());
  auto w = bench.Packet(22, {});
  std::vector<std::uint8_t> bytes(1024, 0);
  for (std::size_t i = 0; i < w.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(w[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
  }
  // A short packet sent padded to 1,024 bytes: the host sends exactly B bytes below 1,024.
  std::int32_t length = 1024;
  // The first 8 bytes are a valid Echo; the transfer length alone makes the packet wrong.
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(bytes.data(), length));
  EXPECT_EQ(bench.Read(Reply{}).Status(), 2);
  // A 3,072-byte transfer to an instrument without large packets.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> items(272, {0x2000, 1});
  // Three header words, the item count, 544 item words and the terminator make 549 words, which is
  // more than one 1,024-byte packet can hold.
  std::vector<std::uint16_t> args = {272};
  for (const auto& [a, d] : items) {
    args.push_back(a);
    args.push_back(d);
  }
  const auto big = bench.Packet(5, args);  // 1,098 bytes
  std::vector<std::uint8_t> large(3072, 0);
  for (std::size_t i = 0; i < big.size(); ++i) {
    large[2 * i] = static_cast<std::uint8_t>(big[i]);
    large[2 * i + 1] = static_cast<std::uint8_t>(big[i] >> 8);
  }
  length = 3072;
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(large.data(), length));
  EXPECT_EQ(bench.Read(Reply{}, 3072).Status(), 2);
}

// A packet of n items takes 4n + 10 bytes: five fixed words and two for each item. The cases sit
// on both sides of the limit: 253 items give 1,022 bytes and 254 give 1,026; 765 give 3,070 and
// 766 give 3,074.
TEST(CommandProtocol, WriteRegisterPacketLimits) {
  struct Case {
    const char* description;
    std::uint16_t command;
    std::size_t items;
    std::size_t packet;
    std::uint16_t status;
  } cases[] = {
      {"bexel:B1,large=0", 5, 253, 1024, 0},  // 1,022 bytes, sent as is
      {"bexel:B1,large=0", 5, 254, 1024, 2},  // 1,026 bytes do not fit
      {"bexel:B1", 5, 765, 3072, 0},          // 3,070 bytes, padded to 3,072
      {"bexel:B1", 30, 765, 3072, 0},
      {"bexel:B1", 5, 766, 3072, 2},
      {"bexel:B1,ov=0", 30, 1, 3072, 1},      // no override-write support
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " items " + std::to_string(c.items));
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    std::vector<std::pair<std::uint16_t, std::uint16_t>> items;
    for (std::size_t i = 0; i < c.items; ++i) {
      items.emplace_back(static_cast<std::uint16_t>(0x2000 + i), static_cast<std::uint16_t>(i));
    }
    const Reply r = bench.WriteRegs(items, c.command, c.packet);
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.Status(), c.status);
    // The last item shows that the whole packet was applied, not just its start: with 253 items it
    // is register 0x20FC, holding 252.
    const std::uint16_t last = static_cast<std::uint16_t>(0x2000 + c.items - 1);
    if (c.status == 0) {
      EXPECT_EQ(bench.Firmware().Registers().Peek(last), c.items - 1);
    } else {
      EXPECT_EQ(bench.Firmware().Registers().Peek(0x2000), 0) << "a refused packet writes nothing";
    }
  }
}

TEST(CommandProtocol, LockWaitPacketReportsElapsedTimeOrTheUnlockedMask) {
  // The Bexel/Cazmir mask names sticky loss-of-lock flags (LO1 0x20, LO2 0x40), which
  // must read clear; the Orlin mask names lock bits (LO1 0x02, LO2 0x04), which must
  // read set.
  struct Case {
    const char* description;
    std::uint16_t mask;
    std::uint16_t lo1Unlocked;  // lock status with LO1 unlocked
  } cases[] = {{"bexel:B1", 0x0060, InstrumentFirmware::LOCK_BITS & ~0x0002},
               {"orlin:O1", 0x0006, InstrumentFirmware::LOCKED_ALL & ~0x0002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    bench.Firmware().SetLockTimeUs(55);
    // 0x10CE carries the mask and makes the packet a lock wait. With the loops locked the reply's
    // Aux is the lock time set above, 55.
    Reply r = bench.WriteRegs({{0x10CC, 300}, {0x10CD, 20000}, {0x10CE, c.mask}});
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.Aux(), 55);

    bench.Firmware().SetLockStatus(c.lo1Unlocked);
    r = bench.WriteRegs({{0x10CC, 300}, {0x10CD, 20000}, {0x10CE, c.mask}});
    EXPECT_EQ(r.Status(), 29);
    // Bit 0x0020 is LO1 in the Bexel/Cazmir mask and 0x0002 in the Orlin one, so one expression
    // serves both: 0x0060 gives 0x0020, and 0x0006 gives 0x0002.
    EXPECT_EQ(r.Aux(), c.mask & (0x0020 | 0x0002)) << "the LO1 position of the mask";
    // A packet without 0x10CE is no wait-for-lock packet, locked or not.
    EXPECT_EQ(bench.WriteRegs({{0x43, 1}}).Status(), 0);
  }
}

// A forced failure reports the full mask as unlocked whatever the lock model says. Once the armed
// count is used up, a wait succeeds again with the set lock time.
TEST(CommandProtocol, FailedLockWaitsTimeOutThenTheLockModelAnswersAgain) {
  for (const char* description : {"bexel:B1", "orlin:O1"}) {
    SCOPED_TRACE(description);
    InstrumentTestBench bench(description);
    ASSERT_TRUE(bench.Open());
    bench.Firmware().SetLockTimeUs(55);
    bench.Firmware().FailNextLockWaits(2);
    // rfind with position 0 tests for the prefix, which selects the mask layout of that instrument
    // kind.
    const std::uint16_t mask = std::string(description).rfind("bexel", 0) == 0 ? 0x0060 : 0x0006;
    for (int i = 0; i < 2; ++i) {
      const Reply r = bench.WriteRegs({{0x10CC, 300}, {0x10CE, mask}});
      EXPECT_EQ(r.Status(), 29) << "wait " << i;
      EXPECT_EQ(r.Aux(), mask) << "wait " << i;
    }
    // A packet without a wait does not use up the switch.
    bench.Firmware().FailNextLockWaits(1);
    EXPECT_EQ(bench.WriteRegs({{0x43, 1}}).Status(), 0);
    EXPECT_EQ(bench.WriteRegs({{0x10CC, 300}, {0x10CE, mask}}).Status(), 29);
    const Reply r = bench.WriteRegs({{0x10CC, 300}, {0x10CE, mask}});
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.Aux(), 55);
  }
}

TEST(CommandProtocol, BulkSpiWordsAreNotRegisterWrites) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // 0x10F5 announces three raw words; the first of them looks like a lock-wait item.
  bench.Firmware().SetLockStatus(0);
  // The lock status is 0, so a wait started by mistake would show as status 29. The low digit of
  // 0x0603 is the number of raw words that follow, each taking the place of one register item.
  const Reply r = bench.WriteRegs({{0x10F5, 0x0603}, {0x10CE, 0x0060}, {0x1234, 0x5678},
                                   {0x0000, 0x0001}, {0x43, 0x0042}});
  EXPECT_EQ(r.Status(), 0) << "the raw 0x10CE word must not start a lock wait";
  // A raw word is one item's two halves, the address half on top: 0x10CE and 0x0060 become
  // 0x10CE0060.
  EXPECT_EQ(bench.Firmware().BulkSpiWords(),
            (std::vector<std::uint32_t>{0x10CE0060u, 0x12345678u, 0x00000001u}));
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x1234), 0);
  // The item after the three raw words is an ordinary register write again.
  EXPECT_EQ(bench.ReadReg(0x43), 0x42);
  // More raw words announced than the packet holds.
  EXPECT_EQ(bench.WriteRegs({{0x10F5, 0x0602}, {0x1111, 0x2222}}).Status(), 2);
}

TEST(CommandProtocol, ReadRegistersWhoseReplyWouldNotFitAreRefused) {
  InstrumentTestBench bench("bexel:B1,large=0");
  ASSERT_TRUE(bench.Open());
  // The reply needs one count word more than the request's header, terminator and values suggest:
  // 505 registers give exactly 1,024 bytes, 506 give 1,026. The request for 506 is 1,022 bytes and
  // fits, so the refusal can only come from the reply's size.
  for (std::uint16_t n : {505, 506}) {
    std::vector<std::uint16_t> args = {n};
    args.insert(args.end(), n, 0x43);
    const Reply r = bench.Send(4, args);  // 2n + 10 bytes go out; 2n + 14 would come back
    ASSERT_TRUE(r.received);
    EXPECT_EQ(r.Status(), n == 505 ? 0 : 2) << n;
    EXPECT_LE(r.w.size() * 2, 1024u);
  }
}

TEST(CommandProtocol, ReadRegistersAnswersInRequestOrder) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{0x20, 0xAAAA}, {0x21, 0xBBBB}});
  // Register 0x21 is asked for twice and must be answered twice, in its own places. Five header
  // words, the count, three values and the terminator make the ten words checked below.
  const Reply r = bench.Send(4, {3, 0x21, 0x20, 0x21});
  EXPECT_EQ(r.w[1], 2 * 10);
  EXPECT_EQ(r.w[5], 3);
  EXPECT_EQ(std::vector<std::uint16_t>(r.w.begin() + 6, r.w.begin() + 9),
            (std::vector<std::uint16_t>{0xBBBB, 0xAAAA, 0xBBBB}));
}

}  // namespace
}  // namespace VYX_API
