// ParsePulseFile's range checks, their messages, the batches of one buffer
// and what reaches the pipe; the phase-continuous batches.
#include "tools/fpgadspbench/pulse/PulseFileParser.h"
#include "tools/fpgadspbench/pulse/PulseRecords.h"
#include "tools/fpgadspbench/pulse/tests/PulseTestSupport.h"

#include <cstring>

namespace vyx::fpgabench::test {
namespace {

using PulseParser = PulseFixture;

// Record r starts at byte 32 * r and its word w at 4 * w beyond that, so word 3 of record 1 is
// read from byte 44. The copy avoids a misaligned read and takes the bytes in the host's order. No
// bounds are checked here, so a test has to assert the size of the bytes before it asks for a
// word.
std::uint32_t parserWord(const std::vector<std::uint8_t>& bytes, std::size_t record, int word) {
    std::uint32_t w;
    std::memcpy(&w, bytes.data() + record * 32 + 4 * word, 4);
    return w;
}

// One descriptor line with the return value and the whole console text it must give. An accepted
// pulse returns its 32 record bytes and prints nothing; a refused one returns -1.
struct RangeCase {
    const char* pulse;
    std::int32_t result;
    const char* message;
};

// Both ends of the frequency and power ranges are accepted, and one step beyond is refused. The
// time limit follows from the 32-bit sample count: at 56 MHz, 2^32 samples last 76.695845 s, so
// 76.69 passes and 76.8 does not.
TEST_F(PulseParser, RangeChecksInTheirOrderWithTheirMessages) {
    const RangeCase cases[] = {
        {"0 0 28000000 0", 32, ""},
        {"0 0 -28000000 -60", 32, ""},
        {"0 0 28000001 0", -1, "\nError: Pulse frequency 28000001 Hz is out of range. Valid range is +/- 28000000 Hz.\n"},
        {"0 0 -28000001 0", -1,
         "\nError: Pulse frequency -28000001 Hz is out of range. Valid range is +/- 28000000 Hz.\n"},
        {"0 0 0 0.1", -1, "\nError: Pulse power 0.100000 dbFS is out of range. Valid range is 0 dBFS to -60 dBFS.\n"},
        {"0 0 0 -60.5", -1,
         "\nError: Pulse power -60.500000 dbFS is out of range. Valid range is 0 dBFS to -60 dBFS.\n"},
        {"76.69 76.69 0 0", 32, ""},
        {"76.8 0 0 0", -1, "\nError: Pulse idle time 76.800000s is out of range. Valid range is 0s to 76.695845s.\n"},
        {"-0.5 0 0 0", -1, "\nError: Pulse idle time -0.500000s is out of range. Valid range is 0s to 76.695845s.\n"},
        {"0 76.8 0 0", -1,
         "\nError: Pulse duration 76.800000s is out of range. Valid range is 0s to 76.695845ss.\n"},
        // The first failing check names the pulse, whatever else is wrong.
        {"-1 -1 99999999 5", -1,
         "\nError: Pulse idle time -1.000000s is out of range. Valid range is 0s to 76.695845s.\n"},
    };
    std::vector<unsigned char> buffer(1024);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.pulse);
        // The stream and the operations are built anew for each case, so that the exact comparison
        // below sees the text of this pulse alone.
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File());
        // The pipe's bytes are counted per case. Without a fresh board, the 32 bytes of an
        // accepted pulse would still be there when the next case expects none.
        board.Reset();
        ASSERT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
        board.ClearCalls();
        DescriptorStream s{std::string_view(c.pulse)};
        EXPECT_EQ(ParsePulseFile(caseOps, device, s, buffer.data(), 1024, PIPE_IN_MAIN, 56000000), c.result);
        EXPECT_EQ(console.Text(), c.message);
        EXPECT_EQ(board.PipeInBytes(PIPE_IN_MAIN).size(), c.result > 0 ? 32u : 0u);
    }
}

// The 1024-byte buffer has room for 32 records, so all three pulses belong to one batch. The third
// has a power of 1 dBFS, above the limit of 0, and the two good records already encoded must not
// go out without it.
TEST_F(PulseParser, ARejectedPulseSendsNoneOfTheRecordsBeforeIt) {
    DescriptorStream s{std::string_view("0 1e-6 1000 0\n0 1e-6 1000 0\n0 1e-6 1000 1\n")};
    std::vector<unsigned char> buffer(1024);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 1024, PIPE_IN_MAIN, 56000000), -1);
    EXPECT_TRUE(board.Calls().empty());
}

// The stream keeps its place between calls, so a caller repeats the call until it returns 0 for
// the end or -1 for a failure.
TEST_F(PulseParser, CapacityPlusOnePulsesGoAsTwoBatchesAndThenZero) {
    // 64 bytes hold two records: three pulses are a batch of 2 and one of 1.
    DescriptorStream s{std::string_view("0 1e-6 1000 0\n1e-6 2e-6 -2000 -20\n2e-6 3e-6 3000 -6\n")};
    std::vector<unsigned char> buffer(64);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 64, PIPE_IN_SECOND, 1000000), 64);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 64, PIPE_IN_SECOND, 1000000), 32);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 64, PIPE_IN_SECOND, 1000000), 0);
    EXPECT_EQ(board.Calls(), (std::vector<std::string>{pipeInCall(0x82, 64, 64), pipeInCall(0x82, 32, 32)}));
    const auto bytes = board.PipeInBytes(PIPE_IN_SECOND);
    ASSERT_EQ(bytes.size(), 96u);
    // At 1 MHz a sample lasts 1 us, so idle times and durations in microseconds appear unchanged
    // as the counts in words 3 and 4.
    EXPECT_EQ(parserWord(bytes, 0, 4), 1u);
    EXPECT_EQ(parserWord(bytes, 1, 3), 1u);
    EXPECT_EQ(parserWord(bytes, 1, 4), 2u);
    // -20 dBFS is an amplitude of 0.1, and 0.1 * 32768 = 3276.8 is cut to 0xCCC. The negative
    // frequency of this pulse adds bit 16.
    EXPECT_EQ(parserWord(bytes, 1, 7), 0x10CCCu);
    EXPECT_EQ(parserWord(bytes, 2, 3), 2u);
    EXPECT_EQ(parserWord(bytes, 2, 5), RoundedLow32(4294967296.0 * 3000 / 1e6));
}

// The second group breaks off at its third value. The complete record before it is still sent, but
// the valid line after it is not picked up: the next call returns 0, as at the end of the input.
TEST_F(PulseParser, AnIncompleteGroupEndsTheReading) {
    DescriptorStream s{std::string_view("0 1e-6 1000 0\n0 1e-6 oops 0\n0 1e-6 1000 0\n")};
    std::vector<unsigned char> buffer(1024);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 1024, PIPE_IN_MAIN, 56000000), 32);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 1024, PIPE_IN_MAIN, 56000000), 0);
}

// The return value is the same as for a pulse out of range, so only the console text tells the two
// failures apart.
TEST_F(PulseParser, AFailedTransferIsMinusOne) {
    vyx::fpga::SimulatedBoardFaults f;
    f.failPipe = PIPE_IN_MAIN;
    board.SetFaults(f);
    DescriptorStream s{std::string_view("0 1e-6 1000 0\n")};
    std::vector<unsigned char> buffer(64);
    EXPECT_EQ(ParsePulseFile(ops, device, s, buffer.data(), 64, PIPE_IN_MAIN, 56000000), -1);
    EXPECT_NE(out.Text().find("Error: WriteToBlockPipeIn failed."), std::string::npos);
}

// Capacity and result are counted in records here, not in bytes as in ParsePulseFile. Two records
// of four words fill the 32-byte buffer.
TEST(PhaseContinuousBatch, GroupsOfFiveUpToTheBufferThenTheRest) {
    DescriptorStream s{std::string_view("1 2 3 0.5 1\n4 5 6 1.5 0\n7 8 9 0.25 0\n10 11 12 0.5 2\n")};
    unsigned char buffer[32];
    EXPECT_EQ(ReadPhaseContinuousBatch(s, buffer, 2), 2u);
    std::uint32_t w[8];
    std::memcpy(w, buffer, 32);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[2], 3u);
    EXPECT_EQ(w[3], 0x14000u);
    EXPECT_EQ(w[4], 4u);
    // A scale of 1.5 does not refuse the group: the record is counted and its scale word becomes
    // all ones.
    EXPECT_EQ(w[7], 0xFFFFFFFFu);
    // The group with flag 2 cannot be read whole.
    EXPECT_EQ(ReadPhaseContinuousBatch(s, buffer, 2), 1u);
    EXPECT_EQ(ReadPhaseContinuousBatch(s, buffer, 2), 0u);
}

}  // namespace
}  // namespace vyx::fpgabench::test
