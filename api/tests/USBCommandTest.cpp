// cUSBController's command channel against the emulated instrument: the
// packets it puts on the wire (sequence numbers, byte counts, terminator,
// padding, packet limits), the reply checks (status rules, wait for lock,
// stale replies) and the failures the emulator injects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// Item i gets address firstAddress + i and value 0x1000 + i. A test can therefore work out what
// any register must hold: with the default start, register 0x0201 ends up as 0x1001.
std::vector<RegisterEntry> Writes(int n, std::uint32_t firstAddress = 0x0200) {
  std::vector<RegisterEntry> items;
  for (int i = 0; i < n; ++i) {
    items.push_back({firstAddress + static_cast<std::uint32_t>(i), 0x1000u + static_cast<std::uint32_t>(i)});
  }
  return items;
}

// The nomenclature the controller read at construction.
std::wstring StoredNomenclature(cUSBController& usb) {
  std::wstring name;
  // An ASSERT macro returns without a value and cannot be used in a function that returns a
  // string. On failure the test is marked failed and the name read so far is returned.
  EXPECT_TRUE(usb.GetDeviceNomenclature(name, true));
  return name;
}

TEST(USBCommand, ConstructionSendsEchoThenReadsBlockZeroInFlashMode) {
  USBTestBench bench("bexel:B0000007,model=VYXB03A");
  auto usb = bench.MakeController();
  // Echo; Mode 1; block 0 header; its four pages; Mode back (a Bexel always gets 1).
  const std::vector<std::uint16_t> expected = {22, 11, 17, 19, 19, 19, 19, 11};
  EXPECT_EQ(bench.Firmware().CommandHistory(), expected);
  // A packet is the sequence number, the byte count, the command, any arguments and 0xFFFF. Echo
  // has no arguments, so four words make 8 bytes; the mode command that follows has one, which
  // makes 10.
  EXPECT_EQ(bench.Wire().Words(0), (std::vector<std::uint16_t>{0, 8, 22, 0xFFFF})) << "sequence starts at 0";
  EXPECT_EQ(bench.Wire().Words(1), (std::vector<std::uint16_t>{1, 10, 11, 1, 0xFFFF}));
  EXPECT_EQ(StoredNomenclature(*usb), L"VYXB03A");
}

TEST(USBCommand, OrlinLeavesFlashModeWithModeZero) {
  USBTestBench bench("orlin:O0000001");
  auto usb = bench.MakeController();
  // Leaving flash mode is the final step of construction, so the mode command has to be the last
  // packet. Its argument is word 3.
  const std::size_t last = bench.Wire().Count() - 1;
  EXPECT_EQ(bench.Wire().Words(last)[2], 11);
  EXPECT_EQ(bench.Wire().Words(last)[3], 0) << "run mode";
  EXPECT_FALSE(bench.Firmware().FlashMode());
}

TEST(USBCommand, MissingBlockZeroGivesPlaceholderNomenclature) {
  USBTestBench bench("bexel:B0000001,model=");
  auto usb = bench.MakeController();
  EXPECT_EQ(StoredNomenclature(*usb), L"VYXxxx");
}

TEST(USBCommand, BlockLargerThanTheCallersBufferIsRefused) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  // The fill value makes a write visible, since any byte copied by the refused read would replace
  // 0xAB.
  std::vector<std::uint8_t> buffer(1024, 0xAB);
  // The length goes in as the buffer's capacity and comes back as the block's size. One byte less
  // than the 1,024-byte block is the tightest capacity that must be refused, and the refusal has
  // to come before the copy.
  std::int32_t length = 1023;
  EXPECT_EQ(usb->CalConfigRead(0, &length, buffer.data()), 3211);
  EXPECT_EQ(buffer[0], 0xAB) << "nothing written";
  length = 1024;
  ASSERT_EQ(usb->CalConfigRead(0, &length, buffer.data()), 0);
  EXPECT_EQ(length, 1024);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "VYXB01A");
  EXPECT_EQ(usb->CalConfigRead(20, &length, buffer.data()), 302);
}

TEST(USBCommand, BlockReadFailuresMapToTheirStatus) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  std::vector<std::uint8_t> buffer(1024);
  struct Case {
    std::uint16_t command;
    ReturnStatus expected;
  } cases[] = {{11, 3006}, {17, 3303}, {19, 3304}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The arguments are the command to hit, the status to answer with, the auxiliary word and the
    // number of replies affected. Only one reply is spoiled, so each case starts with a working
    // channel.
    bench.Instrument().ForceStatus(c.command, 2, 0, 1);
    // Set again for each case because the call also uses this variable for output.
    std::int32_t length = 1024;
    EXPECT_EQ(usb->CalConfigRead(0, &length, buffer.data()), c.expected);
  }
  // Data that no longer matches the header's CRC, and sizes out of range.
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
  ASSERT_TRUE(bench.Firmware().Blocks().ReadHeader(0, crc, size));
  // Flipping one bit of the stored CRC while keeping the size lets the whole block be read, so
  // only the comparison at the end can fail.
  ASSERT_TRUE(bench.Firmware().Blocks().WriteHeader(0, static_cast<std::uint16_t>(crc ^ 1), size));
  std::int32_t length = 1024;
  EXPECT_EQ(usb->CalConfigRead(0, &length, buffer.data()), 3005);
  for (std::uint32_t bad : {0u, 10000001u}) {
    // The correct CRC is put back here, which leaves the size as the only thing wrong with the
    // header. Both 0 and 10,000,001 bytes must be refused.
    ASSERT_TRUE(bench.Firmware().Blocks().WriteHeader(0, crc, bad));
    length = 1024;
    EXPECT_EQ(usb->CalConfigRead(0, &length, buffer.data()), 3306) << bad;
  }
}

TEST(USBCommand, SequenceAdvancesPerPacketAlsoAfterFailuresAndWraps) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Wire().Clear();
  // The failing packet is still recorded on the wire, so it can be seen that it used up a sequence
  // number: the next packet carries first + 1 rather than repeating first.
  bench.Instrument().FailNextOutTransfers(1);
  RegisterEntry r{0x10, 0};
  EXPECT_FALSE(usb->ReadRegisters(&r, 1));
  EXPECT_TRUE(usb->ReadRegisters(&r, 1)) << "the failed packet leaves nothing behind";
  const std::uint16_t first = bench.Wire().Words(0)[0];
  EXPECT_EQ(bench.Wire().Words(1)[0], static_cast<std::uint16_t>(first + 1));

  // Close to 65,536 packets follow, and none of them is looked at, so recording is paused to keep
  // them out of memory.
  bench.Wire().recordPackets = false;
  // The numbers first and first + 1 are used, so the next packet carries first + 2. Sending up to
  // and including 0xFFFF takes 0x10000 - (first + 2) packets: with first = 8 that is 65,526,
  // numbered 10 to 65,535. The two echoes after the loop then have to carry 0 and 1.
  const int toWrap = 0x10000 - (first + 2);
  for (int i = 0; i < toWrap; ++i) ASSERT_TRUE(usb->Echo());
  bench.Wire().recordPackets = true;
  bench.Wire().Clear();
  EXPECT_TRUE(usb->Echo());
  EXPECT_TRUE(usb->Echo());
  EXPECT_EQ(bench.Wire().Words(0)[0], 0x0000) << "low 16 bits of the counter";
  EXPECT_EQ(bench.Wire().Words(1)[0], 0x0001);
}

TEST(USBCommand, RequestsCarryTheirByteCountAndTerminator) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  std::uint8_t major = 0, minor = 0;
  std::int32_t count = 0, codes[8] = {};
  std::vector<RegisterEntry> reads = {{0x10, 0}, {0x11, 0}, {0x12, 0}};
  std::vector<RegisterEntry> writes = Writes(2);
  // The byte count is twice the number of words, terminator included. Reading 3 registers takes 3
  // leading words, the item count, 3 addresses and the terminator: 8 words, 16 bytes. Writing 2
  // takes two words an item: 3 + 1 + 4 + 1 = 9 words, 18 bytes.
  struct Case {
    const char* name;
    // The lambdas capture the controller and the buffers by reference, so they need std::function
    // instead of a plain pointer.
    std::function<bool()> send;
    std::uint16_t command;
    std::uint16_t bytes;
  } cases[] = {
      {"Echo", [&] { return usb->Echo(); }, 22, 8},
      {"GetVersion", [&] { return usb->GetVersion(&major, &minor); }, 3, 8},
      {"GetPOST", [&] { return usb->GetPOST(&count, codes, 8); }, 23, 8},
      {"ReadRegisters(3)", [&] { return usb->ReadRegisters(reads.data(), 3); }, 4, 16},
      {"WriteRegisters(2)", [&] { return usb->WriteRegisters(writes.data(), 2); }, 5, 18},
      {"Set3_3VEn", [&] { return usb->Set3_3VEn(true); }, 13, 14},
      {"ChangeControllerMode", [&] { return usb->ChangeControllerMode(0); }, 11, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Wire().Clear();
    ASSERT_TRUE(c.send());
    ASSERT_EQ(bench.Wire().Count(), 1u);
    const auto w = bench.Wire().Words(0);
    EXPECT_EQ(w.size() * 2, c.bytes) << "exactly B bytes go out below 1,024";
    EXPECT_EQ(w[1], c.bytes);
    EXPECT_EQ(w[2], c.command);
    EXPECT_EQ(w.back(), 0xFFFF);
  }
  // The calls in the table had real effects, so their results are checked after the loop: the
  // version that was read, and the second written item in its register.
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 4);
  EXPECT_EQ(bench.Firmware().Gpio22(), 1);
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x0201), 0x1001);
}

TEST(USBCommand, CommandsOutsideOneToThirtyAreRefusedBeforeSending) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  for (std::uint16_t command : {0, 31}) {
    bench.Wire().Clear();
    USBCommandPacket packet;
    // The packet is built by hand because the controller's own methods use fixed command numbers.
    // It is complete and terminated, so the number is the only reason left to refuse it: 0 lies
    // just below the range and 31 just above.
    packet.Begin(7, command);
    packet.Terminate();
    EXPECT_FALSE(usb->xferPacket(packet, false)) << command;
    EXPECT_EQ(bench.Wire().Count(), 0u);
  }
}

TEST(USBCommand, ReadRegistersOfNoneSendsNothing) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Wire().Clear();
  // A count of zero succeeds at once and never touches the pointer, so null is acceptable here.
  EXPECT_TRUE(usb->ReadRegisters(nullptr, 0));
  EXPECT_EQ(bench.Wire().Count(), 0u);
}

TEST(USBCommand, ReadRegistersReturnsValuesInRequestOrder) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Firmware().Registers().Poke(0x30, 0x1234);
  bench.Firmware().Registers().Poke(0x31, 0xBEEF);
  // The addresses are deliberately out of order, with one repeated after truncation, so results
  // stored by sorted or unique address would end up in the wrong items.
  std::vector<RegisterEntry> items = {{0x31, 0}, {0x30, 0}, {0x10031, 0}};
  ASSERT_TRUE(usb->ReadRegisters(items.data(), 3));
  EXPECT_EQ(items[0].value, 0xBEEFu);
  EXPECT_EQ(items[1].value, 0x1234u);
  EXPECT_EQ(items[2].value, 0xBEEFu) << "only the low 16 bits of the address are sent";
}

// A reply whose byte count does not cover every requested value fails the
// read; only the values it carried are stored, none from the request that is
// still in the record behind them.
TEST(USBCommand, ReadRegistersFailsOnAReplyShorterThanItsValues) {
  struct Case {
    std::int32_t count;
    std::size_t replyWords;
  };
  // A reply has six words besides its values, so 5 and 6 words carry none, 106 carry 100 of 253,
  // and 770 carry 764 of 765, one short. The counts run from a single register to the largest
  // packet.
  const Case cases[] = {{1, 5}, {253, 5}, {765, 5}, {1, 6}, {253, 106}, {765, 770}};
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  ASSERT_EQ(usb->RegistersPerPacket(), 765);
  for (std::uint16_t i = 0; i < 765; ++i) bench.Firmware().Registers().Poke(0x0200 + i, 0x3000 + i);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " registers, reply of " << c.replyWords << " words");
    std::vector<RegisterEntry> items;
    // The registers hold 0x3000 and up, so 0xA5A5 marks an item that the reply did not fill.
    for (std::int32_t i = 0; i < c.count; ++i) items.push_back({0x0200u + static_cast<std::uint32_t>(i), 0xA5A5u});
    StartLog(LOG_ERROR);
    bench.Instrument().TruncateNextReplies(1, c.replyWords);
    EXPECT_FALSE(usb->ReadRegisters(items.data(), c.count));
    EXPECT_TRUE(LogHas("ReadRegisters() - ERROR short reply"));
    // For a reply of 5 words this is -1, and the signed comparison below then expects every item
    // to be untouched. With an unsigned type it would become a huge number and turn the
    // expectation round.
    const std::int32_t carried = static_cast<std::int32_t>(c.replyWords) - 6;
    for (std::int32_t i = 0; i < c.count; ++i) {
      const std::uint32_t expected = i < carried ? 0x3000u + static_cast<std::uint32_t>(i) : 0xA5A5u;
      ASSERT_EQ(items[i].value, expected) << "item " << i;
    }
    EXPECT_TRUE(usb->ReadRegisters(items.data(), c.count)) << "the channel stays in step";
    EXPECT_EQ(items[c.count - 1].value, 0x3000u + static_cast<std::uint32_t>(c.count - 1));
  }
}

// Packet limits: 253 items fit 1,024 bytes, 765 fit 3,072; the outbound
// length is B below 1,024, else the whole packet, padded with zeros.
TEST(USBCommand, SmallPacketLimitIs253Writes) {
  USBTestBench bench("orlin:O0000001");
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  EXPECT_EQ(usb->RegistersPerPacket(), 253);
  auto items = Writes(254);
  bench.Wire().Clear();
  // A write of n items takes 5 + 2n words: sequence, byte count, command, item count and
  // terminator, plus two for each item. For 253 that is 511 words or 1,022 bytes, while 254 would
  // need 513 words or 1,026 bytes.
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 253));
  ASSERT_EQ(bench.Wire().Count(), 1u);
  EXPECT_EQ(bench.Wire().Words(0).size(), 511u) << "1,022 bytes";
  EXPECT_EQ(bench.Wire().Words(0)[1], 1022);
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x0200 + 252), 0x1000 + 252);

  EXPECT_FALSE(usb->WriteRegisters(items.data(), 254)) << "1,026 bytes exceed the packet";
  // The count has not moved from the packet before, so the size is checked ahead of the transfer
  // and no shortened packet goes out.
  EXPECT_EQ(bench.Wire().Count(), 1u) << "nothing sent";
}

TEST(USBCommand, LargePacketLimitIs765WritesAndLongPacketsArePadded) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  ASSERT_TRUE(usb->IsLargePacket());
  EXPECT_EQ(usb->RegistersPerPacket(), 765);
  auto items = Writes(766);

  bench.Wire().Clear();
  // 273 items need 5 + 546 = 551 words. That is over 1,024 bytes, so the full 1,536-word packet is
  // sent, while word 1 still gives the real length of 1,102 bytes. The terminator is therefore at
  // index 550 and the padding starts at 551.
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 273));  // 1,102 bytes
  auto w = bench.Wire().Words(0);
  ASSERT_EQ(w.size(), 1536u) << "3,072 bytes on the wire";
  EXPECT_EQ(w[1], 1102);
  EXPECT_EQ(w[550], 0xFFFF);
  EXPECT_TRUE(std::all_of(w.begin() + 551, w.end(), [](std::uint16_t x) { return x == 0; })) << "zero padding";

  bench.Wire().Clear();
  // 765 items fill 1,535 of the 1,536 words, which leaves one word of padding. One more item would
  // need 1,537 words.
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 765));
  w = bench.Wire().Words(0);
  EXPECT_EQ(w.size(), 1536u);
  EXPECT_EQ(w[1], 3070);
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x0200 + 764), 0x1000 + 764);

  EXPECT_FALSE(usb->WriteRegisters(items.data(), 766)) << "more than the largest packet holds";
  EXPECT_EQ(bench.Wire().Count(), 1u);
}

TEST(USBCommand, WritesUseTheOverrideCommandUnlessWaitLockOrMarkedOrDisabled) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  ASSERT_TRUE(usb->IsOverrideWrite());
  // Command 30 is the override write and 5 the ordinary one. Each row after the first adds one
  // reason to fall back to 5: an item at 0x10CE, an item at 0x10BC, whatever its place in the
  // list, or the option that switches the override off.
  struct Case {
    const char* name;
    std::vector<RegisterEntry> items;
    std::uint64_t options;
    std::uint16_t command;
  } cases[] = {
      {"plain", {{0x20, 1}}, 0, 30},
      {"wait for lock", {{0x20, 1}, {0x10CE, 0x0001}}, 0, 5},
      {"0x10BC", {{0x10BC, 1}, {0x20, 1}}, 0, 5},
      {"switched off", {{0x20, 1}}, DISABLE_WRITE_REGISTER_OVERLAPPED, 5},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLOGGER().setCurrentOptionMask(c.options);
    bench.Wire().Clear();
    EXPECT_TRUE(usb->WriteRegisters(c.items.data(), static_cast<std::int32_t>(c.items.size())));
    EXPECT_EQ(bench.Wire().Words(0)[2], c.command);
  }
  // The mask belongs to the shared logger, not to this controller, and would otherwise carry over
  // into later tests.
  GLOGGER().setCurrentOptionMask(0);
}

TEST(USBCommand, BulkSpiItemsAfter0x10F5AreSentRawEvenWhenTheyLookLikeWaitLock) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // The low byte of the header's value is the number of raw items after it: 0x0203 announces
  // three. The second item is therefore data even though its address is that of a wait for lock,
  // and the fifth is a register write again.
  std::vector<RegisterEntry> items = {{0x10F5, 0x0203}, {0x10CE, 0xAAAA}, {0x1234, 0x5678}, {0x9ABC, 0xDEF0},
                                      {0x20, 7}};
  bench.Wire().Clear();
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 5));
  const auto w = bench.Wire().Words(0);
  EXPECT_EQ(w[2], 30) << "not a wait-for-lock packet";
  EXPECT_EQ(std::vector<std::uint16_t>(w.begin() + 3, w.end()),
            (std::vector<std::uint16_t>{5, 0x10F5, 0x0203, 0x10CE, 0xAAAA, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x20, 7,
                                        0xFFFF}));
  // Each raw item forms one 32-bit word with the address as the upper half and the value as the
  // lower half, so {0x10CE, 0xAAAA} becomes 0x10CEAAAA.
  EXPECT_EQ(bench.Firmware().BulkSpiWords(), (std::vector<std::uint32_t>{0x10CEAAAA, 0x12345678, 0x9ABCDEF0}));
  EXPECT_EQ(bench.Firmware().Registers().Peek(0x20), 7);
}

// A wait-for-lock or no-override item keeps the packet on command 5 wherever
// it stands in a list of any length, and the same addresses as the payload
// of a bulk block that starts in an earlier group of four items do not.
TEST(USBCommand, MarkedItemsCountAtEveryPositionAndNeverAsPayload) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  ASSERT_TRUE(usb->IsOverrideWrite());
  for (const std::uint32_t marked : {0x10CEu, 0x10BCu}) {
    // Lengths up to 10 cover lists with no full group of four, with one and with two, each with
    // the different remainders. The inner loop puts the marked item in every place, so both the
    // grouped and the leftover items are searched.
    for (std::int32_t length = 1; length <= 10; ++length) {
      for (std::int32_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << std::hex << marked << std::dec << " at " << at << " of " << length);
        std::vector<RegisterEntry> items;
        for (std::int32_t i = 0; i < length; ++i) items.push_back({0x0200u + static_cast<std::uint32_t>(i), 1u});
        items[static_cast<std::size_t>(at)] = {marked, 1u};
        bench.Wire().Clear();
        ASSERT_TRUE(usb->WriteRegisters(items.data(), length));
        EXPECT_EQ(bench.Wire().Words(0)[2], 5);
      }
    }
    SCOPED_TRACE(testing::Message() << std::hex << marked << " as payload");
    // Items 3 to 7 are the block's payload: they span two groups of four.
    std::vector<RegisterEntry> items = {{0x20, 1}, {0x21, 2}, {0x10F5, 0x0205}};
    for (std::uint32_t i = 0; i < 5; ++i) items.push_back({marked, 0x0100u + i});
    items.push_back({0x22, 3});
    items.push_back({0x23, 4});
    bench.Wire().Clear();
    ASSERT_TRUE(usb->WriteRegisters(items.data(), static_cast<std::int32_t>(items.size())));
    // The five payload items carry the marked address but have to be skipped, so the packet keeps
    // the override command.
    EXPECT_EQ(bench.Wire().Words(0)[2], 30);
    // The last item stands behind the payload. Its value in the register shows that the
    // instrument, too, took exactly five items as raw data.
    EXPECT_EQ(bench.Firmware().Registers().Peek(0x23), 4);
  }
}

// Every item, register write or bulk payload, travels as the low 16 bits of
// its address and of its value, in list order, whatever the list's length
// (the items are copied several at a time, the rest one by one).
TEST(USBCommand, ItemsTravelAsTheLowHalvesOfTheirAddressAndValueAtEveryListLength) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  for (std::uint32_t length = 1; length <= 11; ++length) {
    SCOPED_TRACE(testing::Message() << length << " items");
    // A bulk block of two raw items in the middle of register writes whose
    // upper halves carry bits that must not reach the wire.
    std::vector<RegisterEntry> items;
    for (std::uint32_t i = 0; i < length; ++i) {
      // Both numbers have bits set in their upper halves. Item 2, for example, is 0xA5000202 with
      // 0x5A001202, and must appear on the wire as 0x0202 and 0x1202.
      items.push_back({0xA5000200u + i, 0x5A001000u + 0x0101u * i});
    }
    // The block takes places 2 to 4, so from six items on at least one register write stands on
    // each side of it. Shorter lists hold register writes only.
    if (length >= 6) {
      items[2] = {0x7F0010F5u, 0x00FF0202u};
      items[3] = {0x0000FFFFu, 0xFFFF8000u};
      items[4] = {0x12340001u, 0x0000FFFEu};
    }
    // The comparison starts at word 3 of the packet, behind the sequence number, byte count and
    // command, so the first expected word is the item count.
    std::vector<std::uint16_t> expected = {static_cast<std::uint16_t>(length)};
    for (const RegisterEntry& item : items) {
      expected.push_back(static_cast<std::uint16_t>(item.address));
      expected.push_back(static_cast<std::uint16_t>(item.value));
    }
    expected.push_back(0xFFFF);
    bench.Wire().Clear();
    ASSERT_TRUE(usb->WriteRegisters(items.data(), static_cast<std::int32_t>(length)));
    const auto w = bench.Wire().Words(0);
    EXPECT_EQ(std::vector<std::uint16_t>(w.begin() + 3, w.end()), expected);
    if (length >= 6) {
      // The last raw item is {0x12340001, 0x0000FFFE}. Its low halves 0x0001 and 0xFFFE join to
      // 0x0001FFFE.
      EXPECT_EQ(bench.Firmware().BulkSpiWords().back(), 0x0001FFFEu) << "the block's last raw word";
    }
  }
}

// A header that announces more raw items than the list holds: the packet
// carries the list as given and ends where it ends (nothing read past it),
// and the items after the header still count as raw.
TEST(USBCommand, ABulkSpiHeaderAnnouncingMoreItemsThanTheListHoldsSendsTheListAsGiven) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // The storage ends with the list, so that a read past it is caught by the
  // address sanitizer.
  std::vector<RegisterEntry> items = {{0x10F5, 0x0205}, {0x1234, 0x5678}, {0x10CE, 0x0001}};
  bench.Wire().Clear();
  // The header announces five raw items and two follow. The result is not checked here, only the
  // packet is; the table of payload cases further down expects such a write to report failure.
  usb->WriteRegisters(items.data(), 3);
  const auto w = bench.Wire().Words(0);
  EXPECT_EQ(w[2], 30) << "the raw 0x10CE item makes no wait-for-lock packet";
  EXPECT_EQ(std::vector<std::uint16_t>(w.begin() + 3, w.end()),
            (std::vector<std::uint16_t>{3, 0x10F5, 0x0205, 0x1234, 0x5678, 0x10CE, 0x0001, 0xFFFF}));
}

// Statuses 1, 25, 31 and 0xFFFF are "ignored" in the log (LOG_USBDETAIL)
// but fail the transfer all the same; others are errors (LOG_ERROR).
TEST(USBCommand, EveryNonZeroStatusFailsIgnoredOnesAreNotLoggedAsErrors) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  struct Case {
    std::uint16_t status;
    bool ignored;
  } cases[] = {{1, true}, {25, true}, {31, true}, {0xFFFF, true}, {2, false}, {7, false}, {29, false}};
  RegisterEntry r{0x10, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The status is forced twice because the two halves of the loop look at the log under
    // different masks, and each forced reply is used up by one read. The auxiliary word 0x55
    // appears in the log in decimal, as 85.
    bench.Instrument().ForceStatus(4, c.status, 0x55, 1);
    StartLog(LOG_ERROR);
    EXPECT_FALSE(usb->ReadRegisters(&r, 1));
    // Both results are tied to the same flag: an ignored status must be missing from the error
    // log, and any other must be present there.
    EXPECT_EQ(LogHas("Recv Err:" + std::to_string(c.status) + ", Aux:85"), !c.ignored);
    EXPECT_FALSE(LogHas("Ignored error"));

    bench.Instrument().ForceStatus(4, c.status, 0x55, 1);
    StartLog(LOG_USBDETAIL);
    EXPECT_FALSE(usb->ReadRegisters(&r, 1));
    EXPECT_EQ(LogHas("Ignored error - Resp [ 4:RdReg  ]"), c.ignored);
    EXPECT_FALSE(LogHas("Recv Err:"));
  }
  StartLog(DEFAULT_LOG_MASK);
  // A clean read after all the forced failures shows that none of them left a reply behind.
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
}

// Occurrences of text in the shared log.
std::size_t LogCount(const std::string& text) {
  const std::string log = LogText();
  std::size_t n = 0;
  // The search goes on one character after the start of the last match, so overlapping matches
  // count too: "aa" is found twice in "aaa".
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// The walk that finds the wait-for-lock and 0x10BC items steps over bulk SPI
// payloads whole, and finds the same with the item lines on as off.
TEST(USBCommand, RegisterItemsAfterABulkPayloadAreReadWithTheItemLinesOnAndOff) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // In the first row the header 0x0202 covers the next two items, so the last 0x10CE is a real
  // wait for lock and the command is 5. In the last row each header covers one item, which again
  // leaves the final 0x10CE outside a payload.
  struct Case {
    const char* name;
    std::vector<RegisterEntry> items;
    std::uint16_t command;
    bool accepted;  // the instrument refuses a payload cut short
  } cases[] = {
      {"wait for lock after the payload", {{0x10F5, 0x0202}, {0x10CE, 1}, {0x10BC, 1}, {0x10CE, 1}}, 5, true},
      {"0x10BC after the payload", {{0x10F5, 0x0201}, {0x1234, 0x5678}, {0x10BC, 0}}, 5, true},
      {"look-alikes inside the payload only", {{0x10F5, 0x0202}, {0x10CE, 1}, {0x10BC, 1}, {0x20, 1}}, 30, true},
      {"a payload announced past the end", {{0x10F5, 0x0205}, {0x10CE, 1}}, 30, false},
      {"two payloads", {{0x10F5, 0x0201}, {0x10CE, 1}, {0x10F5, 0x0301}, {0x10BC, 1}, {0x10CE, 1}}, 5, true},
  };
  // The whole table runs with both masks, because the walk over the items must choose the same
  // command whether or not it also writes a log line for each of them.
  for (const std::uint64_t mask : {std::uint64_t{0}, std::uint64_t{LOG_REGISTER}}) {
    for (Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (mask != 0 ? ", item lines on" : ", item lines off"));
      StartLog(mask);
      bench.Wire().Clear();
      EXPECT_EQ(usb->WriteRegisters(c.items.data(), static_cast<std::int32_t>(c.items.size())), c.accepted);
      EXPECT_EQ(bench.Wire().Words(0)[2], c.command);
      // Raw payload items get a line as well, so the number of lines equals the full length of the
      // list.
      EXPECT_EQ(LogCount("WriteRegisters - Index:"), mask != 0 ? c.items.size() : 0u);
    }
  }
  StartLog(DEFAULT_LOG_MASK);
}

TEST(USBCommand, ProfilingLogsEveryItemWithTheInstrumentsTime) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  StartLog(LOG_REGISTER);
  GLOGGER().setCurrentOptionMask(OPT_FX3_PROFILE);
  // A register write, a bulk SPI header announcing one raw item, the raw item.  The
  // emulated instrument takes 1.5 us an item: 0.5 us once the stamp's own 1 us is taken off.
  std::vector<RegisterEntry> items = {{0x0200, 0x1234}, {0x10F5, 0x0001}, {0xABCD, 0x5678}};
  bench.Wire().Clear();
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 3));
  ASSERT_EQ(bench.Wire().Count(), 2u) << "the write, then one read of the profiling registers";
  const auto read = bench.Wire().Words(1);
  // For n items n + 2 registers are read: a count, a starting stamp and one stamp for each item.
  // Three items need five registers from 0x1200 on, and the request is 10 words or 20 bytes. The
  // comparison leaves out the sequence number.
  EXPECT_EQ(std::vector<std::uint16_t>(read.begin() + 1, read.end()),
            (std::vector<std::uint16_t>{20, 4, 5, 0x1200, 0x1201, 0x1202, 0x1203, 0x1204, 0xFFFF}));
  EXPECT_EQ(LogCount("WriteRegisters - Index:  0, Addr: 0x0200, Data: 0x1234  Time:    0.50 usec"), 1u);
  EXPECT_EQ(LogCount("WriteRegisters - Index:  1, Addr: 0x10f5, Data: 0x0001  Time:    0.50 usec"), 1u);
  EXPECT_EQ(LogCount("WriteRegisters - Index:  2, Data: 0xabcd5678            Time:    0.50 usec"), 1u);
  EXPECT_EQ(LogCount("Addr: 0x0200, Data: 0x1234"), 1u) << "no untimed item lines";
  // The overall time is the raw span without the deduction made for each item: 3 times 1.5 us is
  // 4.50 us.
  EXPECT_EQ(LogCount("msec overall]                      3:    4.50 usec"), 1u);
  EXPECT_EQ(LogCount("Data: 0x1200"), 0u) << "the profiling read itself is not logged";

  std::vector<RegisterEntry> regs = {{0x0200, 0}, {0x0201, 0}};
  StartLog(LOG_REGISTER);
  GLOGGER().setCurrentOptionMask(OPT_FX3_PROFILE);
  ASSERT_TRUE(usb->ReadRegisters(regs.data(), 2));
  // The first register still holds the value written above, and the second was never written, so
  // it reads 0. For two items the span is 2 times 1.5 us, or 3.00 us, shown as 0.003 msec.
  EXPECT_EQ(LogCount("ReadRegisters  - Index:  0, Addr: 0x0200, Data: 0x1234, Time:    0.50 usec"), 1u);
  EXPECT_EQ(LogCount("ReadRegisters  - Index:  1, Addr: 0x0201, Data: 0x0000, Time:    0.50 usec"), 1u);
  EXPECT_EQ(LogCount("ReadRegisters - [0.003 msec overall]                       2:    3.00 usec"), 1u);

  // Without the option: the plain item lines and no profiling read.
  GLOGGER().setCurrentOptionMask(0);
  StartLog(LOG_REGISTER);
  bench.Wire().Clear();
  ASSERT_TRUE(usb->WriteRegisters(items.data(), 3));
  EXPECT_EQ(bench.Wire().Count(), 1u);
  EXPECT_EQ(LogCount("Time:"), 0u);
  EXPECT_TRUE(LogHas("WriteRegisters - Index:  2, Data: 0xabcd5678"));
}

TEST(USBCommand, ProfilingDataThatCannotBeReadOrDisagreesFails) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  RegisterEntry item{0x0200, 1};
  // A command has to run first, since the profiling registers describe the items of the last one.
  ASSERT_TRUE(usb->WriteRegisters(&item, 1));
  std::vector<float> durations;
  ASSERT_EQ(usb->ReadProfilingData(durations, 1), noError);
  // The vector holds one duration for each item, followed by the overall span. The item's 0.5 us
  // has the stamp's own 1 us taken off, and the span of 1.5 us does not.
  ASSERT_EQ(durations.size(), 2u) << "one item, then the span";
  EXPECT_NEAR(durations[0], 0.5, 1e-4);
  EXPECT_NEAR(durations[1], 1.5, 1e-4);

  StartLog(LOG_ERROR);
  // The profiling data is fetched with the ordinary register read, command 4, so a failure forced
  // there fails the fetch. The values from the successful call before must not remain in the
  // vector.
  bench.Instrument().ForceStatus(4, 2, 0, 1);
  EXPECT_EQ(usb->ReadProfilingData(durations, 1), errorFailed);
  EXPECT_TRUE(durations.empty());
  EXPECT_TRUE(LogHas("cUSBController::ReadProfilingData() failed due to error in ReadRegisters()"));

  // A reply that carries the count but not the stamps it names.
  StartLog(LOG_ERROR);
  // Seven words are six of framing and one value, so only the count arrives and both stamps are
  // absent.
  bench.Instrument().TruncateNextReplies(1, 7);
  EXPECT_EQ(usb->ReadProfilingData(durations, 1), errorFailed);
  EXPECT_TRUE(durations.empty());
  EXPECT_TRUE(LogHas("cUSBController::ReadProfilingData() failed due to error in ReadRegisters()"));

  // More registers filled than were read.
  bench.Firmware().Registers().OnRead(0x1200, [](std::uint16_t, std::uint16_t) { return std::uint16_t{9}; });
  // One item means three registers were read. A count of 9 would point past them, so it must be
  // refused before any stamp is used.
  EXPECT_EQ(usb->ReadProfilingData(durations, 1), errorFailed);
  EXPECT_TRUE(LogHas("cUSBController::ReadProfilingData() unexpected profile count readback = 9, numreg = 3"));
}

TEST(USBCommand, WaitLockRecordsResultAndMask) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // The value written to 0x10CE is the mask of bits to wait for, here bits 0 and 1.
  std::vector<RegisterEntry> wait = {{0x10CD, 500}, {0x10CE, 0x0003}};

  bench.Firmware().SetLockStatus(0x0001);  // bit 1 unlocked
  StartLog(LOG_LOLOCK);
  EXPECT_TRUE(usb->WriteRegisters(wait.data(), 2)) << "a lock time-out is not a transfer failure";
  EXPECT_FALSE(usb->GetLastLockWaitResult());
  // Bits 0 and 1 were awaited and only bit 0 is locked, so 0x0002 is left: the mask names what is
  // still unlocked, not what was asked for.
  EXPECT_EQ(usb->GetLastLockWaitMask(), 0x0002);
  EXPECT_TRUE(LogHas("Wait for Lock timeout, mask: 0x0002"));

  // The low byte 0xEF has bits 0 and 1 set, so everything awaited is locked and the remaining mask
  // is 0.
  bench.Firmware().SetLockStatus(0x08EF);
  bench.Firmware().SetLockTimeUs(40);
  StartLog(LOG_USBCTRL);
  EXPECT_TRUE(usb->WriteRegisters(wait.data(), 2));
  EXPECT_TRUE(usb->GetLastLockWaitResult());
  EXPECT_EQ(usb->GetLastLockWaitMask(), 0);
  EXPECT_TRUE(LogHas("LO wait for lock - success, 40 usec"));

  // This failure is not a time-out, so the auxiliary word 0x0003 must not be taken for a lock
  // mask. The mask becomes 0xFFFF instead, which keeps the success of the previous call from being
  // read again.
  bench.Instrument().ForceStatus(5, 2, 0x0003, 1);
  EXPECT_FALSE(usb->WriteRegisters(wait.data(), 2));
  EXPECT_FALSE(usb->GetLastLockWaitResult());
  EXPECT_EQ(usb->GetLastLockWaitMask(), 0xFFFF);

  // Status 29 outside a wait-for-lock packet is an ordinary failure.
  bench.Instrument().ForceStatus(30, 29, 0x0003, 1);
  RegisterEntry plain{0x20, 1};
  EXPECT_FALSE(usb->WriteRegisters(&plain, 1));
  StartLog(DEFAULT_LOG_MASK);
}

TEST(USBCommand, EchoFlushesAStaleReplyAndTheChannelStaysInStep) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  // The queued reply names command 4 and packet 0x7777, which the log shows as 30583. Echo has to
  // discard it and then go on to fetch its own reply.
  bench.Instrument().QueueStaleReply(4, 0x7777);
  StartLog(LOG_USBCTRL);
  EXPECT_TRUE(usb->Echo());
  EXPECT_TRUE(LogHas("Flushed stale transfer, ignoring packet mismatch - Sent[22:Echo   ]"));
  EXPECT_TRUE(LogHas("Recv CmdID:4, Pkt:30583"));
  RegisterEntry r{0x10, 0};
  EXPECT_TRUE(usb->ReadRegisters(&r, 1)) << "the Echo's own reply was collected";
  // If one reply were still queued, each read would receive the answer to the one before it, so a
  // second read confirms that requests and replies match again.
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
  StartLog(DEFAULT_LOG_MASK);
}

TEST(USBCommand, StaleReplyQueuedBeforeConstructionIsAbsorbedByItsEcho) {
  USBTestBench bench;
  // Queued before the controller exists, because the first packet of construction is an Echo, the
  // command that tolerates a stale reply. A nomenclature read correctly afterwards shows that the
  // later commands were in step.
  bench.Instrument().QueueStaleReply(5, 0x0123);
  auto usb = bench.MakeController();
  EXPECT_EQ(StoredNomenclature(*usb), L"VYXB01A");
}

TEST(USBCommand, ReplyOfAnotherCommandOrSequenceFailsTheTransfer) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  RegisterEntry r{0x10, 0};
  for (auto kind : {EmulatedInstrument::Corruption::WrongSequence, EmulatedInstrument::Corruption::WrongCommand}) {
    bench.Instrument().CorruptNextReplies(kind, 1);
    StartLog(LOG_ERROR);
    EXPECT_FALSE(usb->ReadRegisters(&r, 1));
    EXPECT_TRUE(LogHas("ERROR invalid response - Sent[ 4:RdReg  ]"));
    // The mismatching reply was consumed by the failed read, so the next one must succeed without
    // an Echo in between.
    EXPECT_TRUE(usb->ReadRegisters(&r, 1));
  }
  StartLog(DEFAULT_LOG_MASK);
}

TEST(USBCommand, LateReplyToAFailedPacketDoesNotFailTheNextOne) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Firmware().Registers().Poke(0x10, 0x4242);
  RegisterEntry r{0x10, 0};
  // The delay is longer than the read waits, so the transfer times out while its reply is still on
  // the way. The time is that of the bench's clock, which the test moves on itself.
  bench.Instrument().DelayNextReplies(1, 60000);
  EXPECT_FALSE(usb->ReadRegisters(&r, 1)) << "the read times out";
  bench.clock->AdvanceMs(60000);  // the late reply arrives
  // Cleared so that 0x4242 can only come from the new read. The late reply is already waiting at
  // this point and carries the sequence number of the failed packet, so it has to be passed over.
  r.value = 0;
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
  EXPECT_EQ(r.value, 0x4242u);
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
}

TEST(USBCommand, TransferFailuresFailTheCommand) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  RegisterEntry r{0x10, 0};
  bench.Instrument().FailNextOutTransfers(1);
  StartLog(LOG_ERROR);
  EXPECT_FALSE(usb->ReadRegisters(&r, 1));
  EXPECT_TRUE(LogHas("outbound transfer failed"));
  bench.Instrument().FailNextInTransfers(1);
  EXPECT_FALSE(usb->ReadRegisters(&r, 1));
  EXPECT_TRUE(LogHas("inbound transfer failed"));
  bench.Instrument().FailNextOutTransfers(1);
  // Echo forgives a mismatching reply, but that tolerance must not hide a request that was never
  // sent.
  EXPECT_FALSE(usb->Echo()) << "an Echo that never went out";
  StartLog(DEFAULT_LOG_MASK);
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
}

// Threads of one process share a controller: each command holds the named
// mutex, so requests and replies never interleave.
TEST(USBCommand, ThreadsShareOneControllerWithoutMixingReplies) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // Switched off before the threads start. They send 1,200 packets in all, and none of them is
  // examined.
  bench.Wire().recordPackets = false;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has a register of its own, so no thread can overwrite another's value. A value
      // other than the one just written therefore means that a reply went to the wrong thread.
      const std::uint32_t address = 0x0400u + static_cast<std::uint32_t>(t);
      for (std::uint32_t i = 0; i < 200; ++i) {
        RegisterEntry w{address, i};
        RegisterEntry r{address, 0};
        // The steps run from left to right and stop at the first failure, so the value is compared
        // only after a successful read. The counter is atomic because all the threads add to it.
        if (!usb->WriteRegisters(&w, 1) || !usb->ReadRegisters(&r, 1) || r.value != i) failures.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(USBCommand, GetPostCopiesTheCodesWithinTheCallersArray) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Firmware().SetPostCodes({3, 7, 1});
  std::int32_t count = -1;
  std::int32_t codes[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(usb->GetPOST(&count, codes, 2));
  // The count is the number of codes copied, 2, and not the 3 that the instrument reported, so a
  // caller can loop up to it without leaving the array.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(codes[0], 3);
  EXPECT_EQ(codes[1], 7);
  EXPECT_EQ(codes[2], -1) << "nothing beyond the capacity";
  EXPECT_FALSE(usb->GetPOST(nullptr, codes, 4));
  bench.Instrument().ForceStatus(23, 2, 0, 1);
  EXPECT_FALSE(usb->GetPOST(&count, codes, 4));
  // A failed query sets the count to 0, so the 2 from the earlier call cannot be taken for a new
  // result.
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace VYX_API::test
