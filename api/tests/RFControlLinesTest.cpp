// RFControl numbered control lines of the frequency-converter module: the
// line table (register, bit, access), active-low lines, pulse lines, refused
// lines and list operations.

#include <gtest/gtest.h>

#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

using Kind = RecordingUSBController::Kind;

// The expected behaviour decides which branch of the write test a line takes. ReadWrite sets the
// bit for state 1, ActiveLow clears it for state 1, Pulse accepts state 1 alone, and ReadOnly and
// None must both be refused on a write.
enum class Access { ReadWrite, ActiveLow, Pulse, ReadOnly, None };

struct LineCase {
  unsigned line;
  std::uint32_t reg;
  std::uint16_t mask;
  Access access;
};

// The table as the module's registers carry it.
const LineCase kLines[] = {
    {1000, 0x2820, 0x8, Access::ReadWrite},    {1001, 0x280A, 0x100, Access::ReadWrite},
    {1002, 0x280A, 0x20, Access::ReadWrite},   {1003, 0, 0, Access::None},
    {1004, 0x280A, 0x40, Access::ReadWrite},   {1005, 0x280A, 0x80, Access::ReadWrite},
    {1006, 0x280A, 0x8, Access::ReadWrite},    {1007, 0x2820, 0x400, Access::ReadWrite},
    {1008, 0x2820, 0x1000, Access::ReadWrite}, {1009, 0x2828, 0x1, Access::ReadWrite},
    {1010, 0x2828, 0x2, Access::ReadWrite},    {1011, 0x2828, 0x4, Access::ReadWrite},
    {1012, 0x2828, 0x8, Access::ReadWrite},    {1013, 0x2828, 0x10, Access::ReadWrite},
    {1014, 0x2828, 0x20, Access::ReadWrite},   {1015, 0x2820, 0x4000, Access::ReadWrite},
    {1016, 0x2820, 0x200, Access::ReadWrite},  {1017, 0x2820, 0x2000, Access::ReadWrite},
    {1018, 0x2826, 0x1, Access::ReadWrite},    {1019, 0x2826, 0x2, Access::ReadWrite},
    {1020, 0x2826, 0x4, Access::ReadWrite},    {1021, 0x2826, 0x8, Access::ReadWrite},
    {1022, 0x2826, 0x10, Access::ReadWrite},   {1023, 0x2826, 0x20, Access::ReadWrite},
    {1024, 0x2826, 0x40, Access::ReadWrite},   {1025, 0x2826, 0x80, Access::ReadWrite},
    {1026, 0x2826, 0x100, Access::ReadWrite},  {1027, 0x2826, 0x200, Access::ReadWrite},
    {1028, 0x2824, 0x1, Access::ReadWrite},    {1029, 0x2824, 0x2, Access::ReadWrite},
    {1030, 0x2824, 0x4, Access::ReadWrite},    {1031, 0x2824, 0x8, Access::ReadWrite},
    {1032, 0x2824, 0x8000, Access::ReadWrite}, {1033, 0x2826, 0x400, Access::ReadWrite},
    {1034, 0x2826, 0x800, Access::ReadWrite},  {1035, 0x2826, 0x1000, Access::ReadWrite},
    {1036, 0x2826, 0x2000, Access::ReadWrite}, {1037, 0x2826, 0x4000, Access::ReadWrite},
    {1038, 0x2826, 0x8000, Access::ReadWrite}, {1039, 0x2820, 0x100, Access::ReadWrite},
    {1040, 0x2820, 0x800, Access::ReadWrite},  {1041, 0x2828, 0x40, Access::ReadWrite},
    {1042, 0x2828, 0x80, Access::ReadWrite},   {1043, 0x2828, 0x400, Access::ReadWrite},
    {1044, 0x2828, 0x800, Access::ReadWrite},  {1045, 0x2828, 0x1000, Access::ReadWrite},
    {1046, 0x2828, 0x2000, Access::ReadWrite}, {1047, 0x2820, 0x1, Access::Pulse},
    {1048, 0x2820, 0x2, Access::Pulse},        {1049, 0x2822, 0x10, Access::ActiveLow},
    {1050, 0x2822, 0x1, Access::ActiveLow},    {1051, 0x2822, 0x2, Access::ActiveLow},
    {1052, 0x2822, 0x4, Access::ActiveLow},    {1053, 0x2822, 0x8, Access::ActiveLow},
    {1054, 0x2820, 0x4, Access::ReadWrite},    {1055, 0x280C, 0x4, Access::ReadOnly},
    {1056, 0x280C, 0x2, Access::ReadOnly},     {1057, 0x280C, 0x1, Access::ReadOnly},
    {1058, 0x280A, 0x10, Access::ReadWrite},   {1059, 0x280A, 0x2, Access::ReadWrite},
    {1060, 0x280A, 0x1, Access::ReadWrite},    {1061, 0x280C, 0x8, Access::ReadOnly},
    {1062, 0x280C, 0x4, Access::ReadOnly},     {1063, 0x280C, 0x1, Access::ReadOnly},
    {1064, 0x280C, 0x8, Access::ReadOnly},     {1065, 0x2826, 0x400, Access::ReadWrite},
    {1066, 0x2826, 0x800, Access::ReadWrite},  {1067, 0x2826, 0x1000, Access::ReadWrite},
    {1068, 0x2826, 0x2000, Access::ReadWrite}, {1069, 0x2826, 0x4000, Access::ReadWrite},
    {1070, 0x2826, 0x8000, Access::ReadWrite},
};
static_assert(sizeof kLines / sizeof kLines[0] == 71);

// GoogleTest builds a new fixture for each test, so registers and recorded packets do not carry
// over. The controller is declared before the RF control that holds its address, and so outlives
// it on destruction.
class RFControlLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

TEST_F(RFControlLinesTest, EveryLineWritesAndReadsItsBit) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(testing::Message() << "line " << c.line);
    // State 1 goes first so that state 0 has to change the bit back, instead of finding it already
    // in the wanted position.
    for (unsigned state : {1u, 0u}) {
      // Drops the packets of the previous state or line, so the counts below belong to this one
      // call.
      usb.ClearPackets();
      const ReturnStatus status = rf.SetControlLine(c.line, state);
      const auto packets = usb.WritePackets();
      switch (c.access) {
        case Access::None:
        case Access::ReadOnly:
          EXPECT_EQ(status, errorParameter);
          EXPECT_TRUE(packets.empty());
          break;
        case Access::Pulse:
          // With no transaction open, the pulse leaves as three separate packets: set the bit,
          // write 20 to 0x10D6, clear the same bit. In a list the same three writes share one
          // packet.
          if (state == 1) {
            EXPECT_EQ(status, noError);
            ASSERT_EQ(packets.size(), 3u);
            EXPECT_EQ(packets[0].items[0], Pair(c.reg | 0x8000, c.mask));
            EXPECT_EQ(packets[1].items[0], Pair(0x10D6, 20));
            EXPECT_EQ(packets[2].items[0], Pair(c.reg | 0x4000, c.mask));
          } else {
            EXPECT_EQ(status, errorParameter);
            EXPECT_TRUE(packets.empty());
          }
          break;
        case Access::ReadWrite:
        case Access::ActiveLow: {
          EXPECT_EQ(status, noError);
          const bool setAlias = (state == 1) == (c.access == Access::ReadWrite);
          ASSERT_EQ(packets.size(), 1u);
          EXPECT_EQ(packets[0].items[0], Pair(c.reg | (setAlias ? 0x8000u : 0x4000u), c.mask));
          // 9 is no valid state, so a getter that reports success without storing a result is
          // caught.
          unsigned readBack = 9;
          ASSERT_EQ(rf.GetControlLine(c.line, &readBack), noError);
          EXPECT_EQ(readBack, state);
          break;
        }
      }
    }
  }
}

TEST_F(RFControlLinesTest, ReadsFollowTheBitAndActiveLowLinesInvert) {
  struct Case {
    unsigned line;
    std::uint32_t reg;
    std::uint16_t value;
    unsigned state;
  };
  const Case cases[] = {
      {1050, 0x2822, 0x0000, 1}, {1050, 0x2822, 0x0001, 0}, {1049, 0x2822, 0x00EF, 1},
      {1055, 0x280C, 0x0004, 1}, {1055, 0x280C, 0x0003, 0}, {1064, 0x280C, 0x0008, 1},
      {1047, 0x2820, 0x0001, 1}, {1032, 0x2824, 0x8000, 1}, {1032, 0x2824, 0x7FFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " register value " << c.value);
    usb.SetRegister(c.reg, c.value);
    unsigned state = 9;
    ASSERT_EQ(rf.GetControlLine(c.line, &state), noError);
    EXPECT_EQ(state, c.state);
  }
}

TEST_F(RFControlLinesTest, ListReadIsOnePacketAndLeavesTheTransactionAlone) {
  usb.SetRegister(0x280A, 0x0101);
  const unsigned lines[] = {1001, 1060, 1059, 1001};
  unsigned states[4] = {};
  rf.openTransaction();
  rf.writeRegister(0x30, 1);
  ASSERT_EQ(rf.GetControlLines(lines, states, 4), noError);
  EXPECT_EQ(std::vector<unsigned>(states, states + 4), (std::vector<unsigned>{1, 1, 0, 1}));
  // Taken while the transaction is still open, so the queued write to 0x30 cannot be among the
  // packets.
  const auto packets = usb.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, Kind::Read);
  // One item for each requested line: neither the repeated line nor the shared register 0x280A is
  // merged.
  EXPECT_EQ(packets[0].items.size(), 4u);
  EXPECT_EQ(rf.QueueLength(), 1u) << "the pending write is neither sent nor dropped";
  rf.closeTransaction();
}

TEST_F(RFControlLinesTest, BadListReadsFailBeforeAnythingIsRead) {
  std::vector<unsigned> lines(254, 1000);
  std::vector<unsigned> states(254, 0);
  EXPECT_EQ(rf.GetControlLines(lines.data(), states.data(), 254), errorParameter);
  EXPECT_EQ(rf.GetControlLines(lines.data(), states.data(), 253), noError);
  // The accepted list of 253 did read, and its packets must not count against the refusals that
  // follow.
  usb.ClearPackets();
  // The gap stands last, so a reader that checked and read line by line would already have sent
  // packets for 1000 and 1001.
  const unsigned withGap[] = {1000, 1001, 1003};
  EXPECT_EQ(rf.GetControlLines(withGap, states.data(), 3), errorParameter);
  const unsigned outside[] = {999};
  EXPECT_EQ(rf.GetControlLines(outside, states.data(), 1), errorParameter);
  const unsigned above[] = {1071};
  EXPECT_EQ(rf.GetControlLine(above[0], states.data()), errorParameter);
  EXPECT_EQ(rf.GetControlLines(nullptr, states.data(), 1), errorParameter);
  EXPECT_EQ(rf.GetControlLines(withGap, nullptr, 1), errorParameter);
  EXPECT_EQ(usb.PacketCount(), 0u);

  // A valid line whose read fails reports errorFailed, so callers can tell a bus failure from a
  // bad argument.
  usb.FailAllReads(true);
  EXPECT_EQ(rf.GetControlLine(1000, states.data()), errorFailed);
}

TEST_F(RFControlLinesTest, LineListLeavesInOneTransaction) {
  const unsigned lines[] = {1059, 1060, 1047, 1050};
  const unsigned states[] = {1, 0, 1, 1};
  ASSERT_EQ(rf.SetControlLines(lines, states, 4), noError);
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0xA80A, 0x2), Pair(0x680A, 0x1), Pair(0xA820, 0x1),
                                                          Pair(0x10D6, 20), Pair(0x6820, 0x1), Pair(0x6822, 0x1)}));
  EXPECT_FALSE(rf.TransactionOpen());
}

// A refused line fails the whole list, and nothing of it is written.
TEST_F(RFControlLinesTest, LineListWithARefusedLineReportsFailureAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<unsigned> lines;
    std::vector<unsigned> states;
  };
  const Case cases[] = {
      {"read-only line", {1059, 1055}, {1, 1}},
      {"pulse line with state 0", {1059, 1047}, {1, 0}},
      {"the gap", {1003, 1059}, {1, 1}},
      {"outside the range", {1059, 1071}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    usb.ClearPackets();
    EXPECT_EQ(rf.SetControlLines(c.lines.data(), c.states.data(), static_cast<unsigned>(c.lines.size())),
              errorParameter);
    // Counts all packets, not just writes, so a refused list causes no reads either.
    EXPECT_EQ(usb.PacketCount(), 0u);
    EXPECT_FALSE(rf.TransactionOpen());
  }
  EXPECT_EQ(rf.SetControlLines(nullptr, nullptr, 2), errorParameter);
  // An empty list succeeds even with null pointers, since there is nothing to look up; the same
  // pointers with a count of 2 are refused.
  EXPECT_EQ(rf.SetControlLines(nullptr, nullptr, 0), noError);
}

}  // namespace
}  // namespace VYX_API::test
