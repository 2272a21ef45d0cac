// The register-field table, register image and last-written words, single
// and bulk writes, shadow read-back and field overrides that the table-driven
// synthesizer drivers share, on a small chip of four registers.

#include "api/hardware/TableDrivenLO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// The tests follow a register word through TableDrivenLO: SetShadowRegister, SetField and
// SetImageWords change the image, and a single write or the bulk queue then makes the image word
// the last written one. GetField and ReadShadowRegister answer from that last written word,
// refreshed over SPI when read-back is on. A recording USB controller keeps the packets, so each
// stage can be checked for what was sent as well as for what was stored. The enumerators double as
// indexes into kSmallTable, so both have to keep the same order.
enum LoField : std::uint8_t { kInt, kPrescaler, kFrac, kMux, kWhole };
// Each row gives name, register, shift and length in bits. Int fills bits 4 to 19 of register 0
// and Prescaler sits right above it at bit 20, so a value not cut to its length would spill into
// the neighbour. Whole takes all 32 bits.
const LoFieldTableEntry kSmallTable[] = {
    {"Int", 0, 4, 16},
    {"Prescaler", 0, 20, 1},
    {"Frac", 1, 4, 24},
    {"MuxOut", 2, 27, 3},
    {"Whole", 3, 0, 32},
};

// Written last to 0x20 with each single SPI word; a read-back sends it with 0x8000 added.
constexpr std::uint16_t kChipSelect = 0x0040;
// Goes in the high byte of a bulk packet's first item, above the word count: three words give
// 0x0903.
constexpr std::uint8_t kBulkDevice = 9;

// The using-declarations make the base's members callable from the test bodies.
class SmallLO : public TableDrivenLO {
 public:
  // With four image registers and five known ones, register 4 can be read back or queued with an
  // explicit word, but it has no image word to set or write.
  explicit SmallLO(RFControl* rf, bool refreshOnGetField = true)
      : TableDrivenLO(rf,
                      ChipAccess{.deviceNumber = 1234,
                                 .chipName = "TST1234",
                                 .chipSelectMask = kChipSelect,
                                 .bulkDeviceId = kBulkDevice,
                                 .imageRegisters = 4,
                                 .knownRegisters = 5,  // register 4: read back only
                                 .refreshOnGetField = refreshOnGetField},
                      kSmallTable, std::size(kSmallTable)) {}
  using TableDrivenLO::ApplyFieldOverrides;
  using TableDrivenLO::ClearBulkQueue;
  using TableDrivenLO::CommitBulkQueue;
  using TableDrivenLO::FieldBits;
  using TableDrivenLO::FieldOf;
  using TableDrivenLO::NamedOverride;
  using TableDrivenLO::QueueBulkWord;
  using TableDrivenLO::SetImageWords;
  using TableDrivenLO::TakeMayDiffer;
  // A sequence's block of (register, word) pairs, queued and committed
  // under its own lock or under the caller's.
  void CommitBlock(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& words, bool callerLock) {
    // A commit leaves its words in the queue, so without this the previous block would go out
    // again. It also has to come first because the queue's logging is decided here.
    ClearBulkQueue();
    // The word is passed in rather than taken from the image, which lets one register appear twice
    // and lets register 4 be queued.
    for (const auto& [reg, word] : words) QueueBulkWordAs(reg, word);
    if (callerLock) {
      // The temporary lock lives until the commit returns. It dereferences m_rf, so this branch
      // needs an RF control; a driver built on nullptr has to take the other one.
      CommitBulkQueue(RFControl::OperationLock(*m_rf));
    } else {
      CommitBulkWrite();
    }
  }
};

// RF control whose SPI read-back can be switched on.
class ReadbackRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  // While this is off, ReadShadowRegister answers the cached word without any USB traffic.
  void EnableSpiReadback(bool on) { m_spiReadbackEnabled = on; }
};

// The declaration order matters: rf is given the address of usb and lo that of rf, so each must be
// built after, and destroyed before, the one it points to.
class TableDrivenLOTest : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }

  // The items of the one write packet sent.
  std::vector<RegisterEntry> OnePacket() {
    // EXPECT lets the test go on, so an empty list is returned when no packet was sent instead of
    // indexing past the end.
    const auto packets = usb.WritePackets();
    EXPECT_EQ(packets.size(), 1u);
    return packets.empty() ? std::vector<RegisterEntry>{} : packets[0].items;
  }
  // The low half goes to 0x22, the high half to 0x23 and the chip select last: 0x12345672 gives
  // 0x5672, 0x1234, 0x0040.
  static std::vector<RegisterEntry> SpiWord(std::uint32_t word) {
    return {Pair(0x22, word & 0xFFFF), Pair(0x23, word >> 16), Pair(0x20, kChipSelect)};
  }

  RecordingUSBController usb;
  ReadbackRFControl rf{nullptr, &usb};
  SmallLO lo{&rf};
};

TEST_F(TableDrivenLOTest, FieldsChangeTheImageAndAreReadFromTheLastWrittenWord) {
  struct Case {
    std::uint8_t field;
    std::uint32_t value;
    std::uint8_t reg;
    std::uint32_t image;  // after the set, from the image word 0xA5A5A5A5
  };
  // For Int the mask is 0x000FFFF0: 0xA5A5A5A5 keeps 0xA5A00005, and 0x1234 shifted by 4 adds
  // 0x00012340, which makes 0xA5A12345. Bit 20 is already clear in the starting word, so Prescaler
  // 0 leaves it as it was.
  const Case cases[] = {
      {kInt, 0x1234, 0, 0xA5A12345},
      {kInt, 0x71234, 0, 0xA5A12345},    // cut to the field's 16 bits
      {kPrescaler, 0, 0, 0xA5A5A5A5 & ~(1u << 20)},
      {kPrescaler, 3, 0, 0xA5B5A5A5},    // one bit: 3 sets it
      {kFrac, 0, 1, 0xA0000005},
      {kMux, 7, 2, 0xBDA5A5A5},
      {kWhole, 0x01234567, 3, 0x01234567},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << int(c.field) << " value " << c.value);
    // Each case starts from the same image word, while the last written word carries over from an
    // earlier case on that register.
    lo.SetShadowRegister(c.reg, 0xA5A5A5A5);
    lo.SetField(c.field, c.value);
    EXPECT_EQ(lo.ImageWord(c.reg), c.image);
    const LoFieldTableEntry& e = kSmallTable[c.field];
    // Taken after SetField and before the write, when the two words can differ: in the second
    // Prescaler case bit 20 is set in the image but clear in the last written word, so GetField
    // still answers 0.
    const std::uint32_t lastBefore = lo.LastWrittenWord(c.reg);
    EXPECT_EQ(lo.GetField(e.reg, e.length, e.shift), lo.FieldOf(c.field, lastBefore))
        << "GetField reads the last written word, not the image";
    lo.WriteRegister(c.reg);
    EXPECT_EQ(lo.LastWrittenWord(c.reg), c.image);
    // Now the cut value comes back: 0x71234 reads as 0x1234, and Prescaler 3 reads as 1.
    EXPECT_EQ(lo.GetField(e.reg, e.length, e.shift), c.value & TableDrivenLO::FieldMask(e.length));
  }
  EXPECT_EQ(lo.FieldBits(kMux, 0xF), 7u << 27) << "words composed from the table";
  // A full-width field needs care, since shifting a 32-bit one by 32 is undefined in C++.
  EXPECT_EQ(TableDrivenLO::FieldMask(32), 0xFFFFFFFFu);
}

TEST_F(TableDrivenLOTest, WriteRegisterSendsTheImageWordAsOneSpiWord) {
  lo.SetShadowRegister(2, 0x12345672);
  EXPECT_EQ(lo.LastWrittenWord(2), 0u) << "setting the image sends nothing";
  EXPECT_EQ(usb.PacketCount(), 0u);
  // The transaction gathers the word's three register writes, so OnePacket finds them together.
  rf.openTransaction();
  EXPECT_EQ(lo.WriteRegister(2), 0x12345672u);
  rf.closeTransaction();
  EXPECT_EQ(OnePacket(), SpiWord(0x12345672));
  EXPECT_EQ(lo.LastWrittenWord(2), 0x12345672u);
  EXPECT_TRUE(lo.HasImageWord(2));
  EXPECT_FALSE(lo.HasImageWord(1));
}

TEST_F(TableDrivenLOTest, BulkBlockHoldsTheChosenRegistersInOrder) {
  // The low digit repeats the register number, so a word in the block shows where it came from:
  // register 1 holds 0x22220001 and register 3 holds 0x44440003.
  for (std::uint8_t r = 0; r < 4; ++r) lo.SetShadowRegister(r, 0x11110000u * (r + 1) + r);
  rf.EnableBulkSpi(true);
  rf.openTransaction();
  lo.ClearBulkQueue();
  EXPECT_EQ(lo.BulkWriteRegister(3), 0x44440003u);
  lo.BulkWriteRegister(1);
  lo.BulkWriteRegister(0);
  EXPECT_EQ(usb.PacketCount(), 0u) << "queued only";
  EXPECT_EQ(lo.LastWrittenWord(1), 0x22220001u) << "a queued word counts as written";
  // Register 2 has an image word but was not queued, so it does not count as written.
  EXPECT_EQ(lo.LastWrittenWord(2), 0u);
  lo.CommitBulkWrite();
  rf.closeTransaction();
  const std::vector<std::uint32_t> block = {0x44440003u, 0x22220001u, 0x11110000u};
  EXPECT_EQ(usb.SpiWords(), block);
  // After the header item each pair carries one whole word, its high half in the address place and
  // its low half in the value place.
  EXPECT_EQ(OnePacket(), (std::vector<RegisterEntry>{Pair(0x10F5, (kBulkDevice << 8) | 3), Pair(0x4444, 0x0003),
                                                      Pair(0x2222, 0x0001), Pair(0x1111, 0x0000)}));
  EXPECT_EQ(lo.BulkQueue(), block) << "the next write sequence empties the queue";
  lo.ClearBulkQueue();
  usb.ClearPackets();
  lo.CommitBulkWrite();
  EXPECT_EQ(usb.PacketCount(), 0u) << "an empty queue sends nothing";
}

// A sequence's queued words leave as one bulk block, stay the bulk queue,
// count as written and log their lines in order; under the caller's lock or
// their own, and without RF control they only become the bulk queue.
TEST_F(TableDrivenLOTest, QueuedBlockLeavesAsOneBulkBlockUnderEitherLock) {
  // Register 1 comes twice, to show that both words are sent in order and that neither replaces
  // the other in the queue. Register 4 shows that a register without an image word can be queued
  // too.
  const std::vector<std::pair<std::uint8_t, std::uint32_t>> words = {
      {2, 0x33330002u}, {1, 0x2222AAAAu}, {1, 0x22220001u}, {4, 0x55550004u}, {0, 0x11110000u}};
  const std::vector<std::uint32_t> block = {0x33330002u, 0x2222AAAAu, 0x22220001u, 0x55550004u, 0x11110000u};
  rf.EnableBulkSpi(true);
  for (const bool callerLock : {false, true}) {
    SCOPED_TRACE(callerLock ? "the caller's lock" : "its own lock");
    usb.ClearPackets();
    // The mask has to be set before CommitBlock, whose ClearBulkQueue asks the log once for the
    // whole block.
    StartLog(LOG_LO_DETAIL);
    rf.openTransaction();
    lo.CommitBlock(words, callerLock);
    rf.closeTransaction();
    const std::string text = LogText();
    StartLog(LOG_ERROR);
    EXPECT_EQ(usb.SpiWords(), block);
    EXPECT_EQ(OnePacket(), (std::vector<RegisterEntry>{Pair(0x10F5, (kBulkDevice << 8) | 5), Pair(0x3333, 0x0002),
                                                        Pair(0x2222, 0xAAAA), Pair(0x2222, 0x0001),
                                                        Pair(0x5555, 0x0004), Pair(0x1111, 0x0000)}));
    EXPECT_EQ(lo.BulkQueue(), block);
    EXPECT_EQ(lo.LastWrittenWord(1), 0x22220001u) << "the later word of a register is its last written";
    EXPECT_EQ(lo.LastWrittenWord(4), 0x55550004u);
    // Each search starts just past the previous match, so a line logged too early is not found.
    // After a miss the position stays, so the remaining lines are still checked.
    std::size_t at = 0;
    for (const auto& [reg, word] : words) {
      char line[64];
      std::snprintf(line, sizeof line, "BulkWrite TST1234 reg %2d, 0x%08x", reg, word);
      const std::size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in order";
      at = found == std::string::npos ? at : found + 1;
    }
  }
  // Without RF control there is no lock to take, hence callerLock is false; the word still counts
  // as written.
  SmallLO alone{nullptr};
  alone.CommitBlock({{3, 7u}}, false);
  EXPECT_EQ(alone.BulkQueue(), (std::vector<std::uint32_t>{7u}));
  EXPECT_EQ(alone.LastWrittenWord(3), 7u);
}

// A block of image words: every register of it holds its word and counts as
// set, and each is among those that may differ from the last-written word.
TEST_F(TableDrivenLOTest, ImageBlockSetsEveryRegisterOfIt) {
  // Takes any marks already there, so that the visit further down reports just the registers of
  // the block.
  lo.TakeMayDiffer([](std::uint8_t) {});
  const std::uint32_t words[3] = {0x10u, 0x11u, 0x12u};
  lo.SetImageWords(words, 3);
  for (std::uint8_t r = 0; r < 3; ++r) {
    EXPECT_EQ(lo.ImageWord(r), words[r]);
    EXPECT_TRUE(lo.HasImageWord(r));
  }
  EXPECT_FALSE(lo.HasImageWord(3));
  std::vector<std::uint8_t> visited;
  lo.TakeMayDiffer([&visited](std::uint8_t r) { visited.push_back(r); });
  // The visit goes from the highest register down.
  EXPECT_EQ(visited, (std::vector<std::uint8_t>{2, 1, 0}));
}

// A write sequence asks the log once, as it begins: each word it queues then
// logs its line while LOG_LO_DETAIL is on, and nothing is formatted while it
// is off.  The public slot asks the log for itself.
TEST_F(TableDrivenLOTest, QueuedWordsLogOneLineEachWhileTheDetailMaskIsOn) {
  for (std::uint8_t r = 0; r < 4; ++r) lo.SetShadowRegister(r, 0x100u + r);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "LOG_LO_DETAIL on" : "LOG_LO_DETAIL off");
    StartLog(on ? LOG_LO_DETAIL : LOG_ERROR);
    // The mask set just above is read here, so swapping the two lines would log according to the
    // earlier mask.
    lo.ClearBulkQueue();
    EXPECT_EQ(lo.QueueBulkWord(3), 0x103u);
    EXPECT_EQ(lo.QueueBulkWord(0), 0x100u);
    EXPECT_EQ(LogHas("BulkWrite TST1234 reg  3, 0x00000103"), on);
    EXPECT_EQ(LogHas("BulkWrite TST1234 reg  0, 0x00000100"), on);
    EXPECT_EQ(lo.BulkQueue(), (std::vector<std::uint32_t>{0x103u, 0x100u}));
  }
  lo.ClearBulkQueue();  // begun with the mask off
  StartLog(LOG_LO_DETAIL);
  // Had this call used the answer kept from the clear above, the line would be missing from the
  // log.
  lo.BulkWriteRegister(1);
  EXPECT_TRUE(LogHas("BulkWrite TST1234 reg  1, 0x00000101"));
  StartLog(LOG_ERROR);
}

TEST_F(TableDrivenLOTest, ShadowReadBackRefreshesTheLastWrittenWordWhenEnabled) {
  // 0x24 holds the low half and 0x25 the high half, so the word read back is 0x00120568.
  usb.SetReadHook([](std::uint32_t address) -> std::uint16_t {
    if (address == 0x24) return 0x0568;
    if (address == 0x25) return 0x0012;
    return 0;
  });
  lo.SetShadowRegister(0, 0x00099990);
  lo.WriteRegister(0);
  usb.ClearPackets();
  EXPECT_EQ(lo.ReadShadowRegister(0), 0x00099990u) << "read-back off: the cached word";
  EXPECT_EQ(usb.PacketCount(), 0u);

  rf.EnableSpiReadback(true);
  EXPECT_EQ(lo.ReadShadowRegister(0), 0x00120568u);
  ASSERT_FALSE(usb.Packets().empty());
  // The packet ahead of the read selects the register: its number goes out as the subaddress, with
  // 0x8040 as the chip select.
  EXPECT_EQ(usb.Packets()[0].items,
            (std::vector<RegisterEntry>{Pair(0x22, 0x0000), Pair(0x23, 0x0000), Pair(0x20, kChipSelect | 0x8000)}))
      << "subaddress: the register number";
  EXPECT_EQ(lo.ImageWord(0), 0x00099990u) << "the image is not touched";
  EXPECT_EQ(lo.ReadShadowRegister(4), 0x00120568u) << "a read-back-only register";

  const LoFieldTableEntry& i = kSmallTable[kInt];
  // The word is now 0x00000070, and Int, at shift 4, reads 7. GetField's refresh also stores this
  // word, which the failed read at the end of the test relies on.
  usb.SetReadHook([](std::uint32_t address) -> std::uint16_t { return address == 0x24 ? 0x0070 : 0; });
  EXPECT_EQ(lo.GetField(i.reg, i.length, i.shift), 7u) << "refreshed before the field is taken";

  // Read-back is still on in rf, so it is the constructor's false that keeps GetField on the
  // stored word: 0x30 shifted down by 4 is 3. This object has its own stored words and leaves
  // those of lo alone.
  SmallLO stored(&rf, false);
  stored.SetShadowRegister(0, 0x30);
  stored.WriteRegister(0);
  usb.ClearPackets();
  EXPECT_EQ(stored.GetField(i.reg, i.length, i.shift), 3u) << "a driver that reads its stored words";
  EXPECT_EQ(usb.PacketCount(), 0u);

  usb.FailAllReads(true);
  EXPECT_EQ(lo.ReadShadowRegister(0), 0x00000070u) << "a failed read-back keeps the last word";
}

TEST_F(TableDrivenLOTest, FieldTableIsRegisteredForOverrides) {
  const auto& fields = lo.Overrides().Fields();
  ASSERT_EQ(fields.size(), std::size(kSmallTable));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].device, 1234);
    EXPECT_STREQ(fields[i].name, kSmallTable[i].name);
    EXPECT_EQ(fields[i].reg, kSmallTable[i].reg);
    EXPECT_EQ(fields[i].bit, kSmallTable[i].shift);
    EXPECT_EQ(fields[i].length, kSmallTable[i].length);
    // The index is the row's place in the table, the same number that SetField takes.
    EXPECT_EQ(fields[i].fieldIndex, i);
  }
  EXPECT_TRUE(lo.Overrides().IsEnabled());

  OverrideLOSettingsFile& file = lo.Overrides();
  // A line gives the mode, a frequency that the tuned one must exceed, the chip, the field and its
  // value. Field names match whatever their case, as the next line shows.
  file.ProcessConfigFileCmd("SA > 1000 1234 Frac 5");
  file.ProcessConfigFileCmd("SA > 2000 1234 frac 6");
  file.ProcessConfigFileCmd("SA > 1000 1234 MuxOut 2");
  file.ProcessConfigFileCmd("SA > 1000 5355 Int 9");  // another chip's line
  file.ProcessConfigFileCmd("TG > 1000 1234 Int 9");  // another mode
  // Starts register 0 from zero, so that an Int 9 wrongly taken from either of the last two lines
  // would show as 0x90.
  lo.SetShadowRegister(0, 0);
  // The result counts the lines applied, not the fields changed: both Frac lines and the MuxOut
  // line make 3.
  EXPECT_EQ(lo.ApplyFieldOverrides(OverrideLOSettingsFile::kModeSA, 2500.0), 3);
  EXPECT_EQ(lo.ImageWord(1), 6u << 4) << "the later line wins";
  EXPECT_EQ(lo.ImageWord(2), 2u << 27);
  EXPECT_EQ(lo.ImageWord(0), 0u);
  // At 1500 the line for above 2000 no longer applies, so Frac goes back to 5 and two lines count.
  EXPECT_EQ(lo.ApplyFieldOverrides(OverrideLOSettingsFile::kModeSA, 1500.0), 2);
  EXPECT_EQ(lo.ImageWord(1), 5u << 4);
}

TEST_F(TableDrivenLOTest, NamedOverridesNeedTheOption) {
  // LockWait is not in the field table; such a name is looked up for its value and changes no
  // register.
  lo.Overrides().ProcessConfigFileCmd("SA > 1000 1234 LockWait 700");
  lo.Overrides().ProcessConfigFileCmd("SA > 1000 5355 BusyWait 800");
  std::uint16_t value = 0;
  GLOGGER().setCurrentOptionMask(0);
  EXPECT_FALSE(lo.NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, 1500.0, &value));
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  EXPECT_TRUE(lo.NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, 1500.0, &value));
  EXPECT_EQ(value, 700);
  EXPECT_FALSE(lo.NamedOverride("BusyWait", OverrideLOSettingsFile::kModeSA, 1500.0, &value)) << "another chip's";
  // 500 is not above the line's 1000.
  EXPECT_FALSE(lo.NamedOverride("LockWait", OverrideLOSettingsFile::kModeSA, 500.0, &value));
  // The logger's option mask outlives the test, so it is cleared for those that follow.
  GLOGGER().setCurrentOptionMask(0);
}

TEST_F(TableDrivenLOTest, UnknownRegistersAndFieldsChangeNothing) {
  StartLog(LOG_ERROR);
  lo.SetShadowRegister(4, 1);  // read back only: no image word
  // The table's last index is 4, so 5 is the first one past it.
  lo.SetField(5, 1);
  EXPECT_EQ(lo.WriteRegister(4), 0u);
  EXPECT_EQ(lo.BulkWriteRegister(200), 0u);
  EXPECT_EQ(lo.GetField(9, 4, 0), 0u);
  // Registers 0 to 4 are known, so 5 is the first that is refused, and no read is sent for it even
  // as a probe.
  EXPECT_EQ(lo.ReadShadowRegister(5), 0u);
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_TRUE(lo.BulkQueue().empty());
  EXPECT_TRUE(LogHas("ERROR: TST1234::SetShadowRegister - register 4 is not in the register image"));
  EXPECT_TRUE(LogHas("ERROR: TST1234::SetField - field 5 is not in the field table"));
  // The log mask is shared between tests and is put back here.
  GLOGGER().setDefaultLogMask();
}

}  // namespace
}  // namespace VYX_API::test
