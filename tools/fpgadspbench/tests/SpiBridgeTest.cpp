// The SPI bridge: the DAC and clock-generator words, the transfer sequence
// with its bounded busy wait, the failure messages of each operation and the
// print-all listings.
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"

#include <functional>

namespace vyx::fpgabench::test {
namespace {

// A DAC word has a read flag in bit 31, a 7-bit address from bit 24 and a 16-bit value from bit 8.
// Excess bits are cut: address 0xFF becomes 0x7F and value 0x1FFFF becomes 0xFFFF. A clock write
// puts the value above a 4-bit address, so address 0x13 with value 1 gives 0x13. A clock read puts
// the address above the constant 0xE, so register 8 gives 0x8E.
TEST(SpiWords, DacAndClockGeneratorFormats) {
    struct Case {
        std::uint32_t word, expected;
    };
    const Case cases[] = {
        {dacWriteWord(0x05, 0x1234), 0x05123400},  {dacWriteWord(0xFF, 0x1FFFF), 0x7FFFFF00},
        {dacWriteWord(0x03, 1), 0x03000100},       {dacReadWord(0x05), 0x85000000},
        {dacReadWord(0x7F), 0xFF000000},           {clkGenWriteWord(6, 0x084CF3D6), 0x84CF3D66},
        {clkGenWriteWord(0x13, 0x1), 0x13},        {clkGenReadWord(8), 0x8E},
        {clkGenReadWord(0x1F), 0xFE},              {clkGenReadWord(0), 0x0E},
    };
    for (const Case& c : cases) EXPECT_EQ(c.word, c.expected) << std::hex << c.expected;
}

using SpiBridge = BoardFixture;

// The two reads return different things. The DAC read gives the bare value 0x3FF, while the clock
// read gives the stored word with its address nibble: 0x8140030 written to register 2 comes back
// as 0x81400302.
TEST_F(SpiBridge, AWriteAndAReadGoThroughTheBridgeInOrder) {
    BoardOps ops = Ops();
    ASSERT_TRUE(ops.DacWriteReg(device, 0x0C, 0x3FF));
    std::uint32_t data = 0;
    ASSERT_TRUE(ops.DacReadReg(device, 0x0C, data));
    EXPECT_EQ(data, 0x3FFu);
    ASSERT_TRUE(ops.ClkGenWriteReg(device, 2, 0x8140030));
    ASSERT_TRUE(ops.ClkGenReadReg(device, 2, data));
    EXPECT_EQ(data, 0x81400302u);
    // The first argument selects the transfer: 2 and 0 write and read the DAC, 3 and 1 the clock
    // generator. Only the reads end with a read of the data register 0x90.
    std::vector<std::string> expected = spiCalls(2, 0x0C03FF00, false);
    appendCalls(expected, spiCalls(0, 0x8C000000, true));
    appendCalls(expected, spiCalls(3, 0x81400302, false));
    appendCalls(expected, spiCalls(1, 0x2E, true));
    EXPECT_EQ(board.Calls(), expected);
    EXPECT_EQ(out.Text(), "");
}

// The bit stays set for 15 status reads and is clear on the sixteenth, the last one allowed.
TEST_F(SpiBridge, ABusyBitClearingOnTheSixteenthReadSucceeds) {
    board.SetSpiBusyReads(15);
    ASSERT_TRUE(Ops().ClkGenWriteReg(device, 1, 0x4040032));
    std::vector<std::string> expected = spiCalls(3, 0x40400321, false);
    // The first status read is already part of spiCalls, so the fifteen pairs bring the total to
    // sixteen reads with 1500 ms of waiting between them.
    for (int i = 0; i < 15; ++i) {
        expected.push_back("Sleep(100)");
        expected.push_back("ReadRegister(0x91)");
    }
    EXPECT_EQ(board.Calls(), expected);
    EXPECT_EQ(out.Text(), "");
}

// Each of the sixteen reads is followed by a wait, the last one included, which makes 16 * 100 =
// 1600 ms. The data register is not read after a time-out, so the expected calls are built without
// that read although the operation is one.
TEST_F(SpiBridge, ABusyBitStillSetTimesOutAfterSixteenReadsAndWaits) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.spiBusyStuck = true; });
    std::uint32_t data = 0;
    EXPECT_FALSE(Ops().DacReadReg(device, 5, data));
    std::vector<std::string> expected = spiCalls(0, 0x85000000, false);
    for (int i = 0; i < 15; ++i) {
        expected.push_back("Sleep(100)");
        expected.push_back("ReadRegister(0x91)");
    }
    expected.push_back("Sleep(100)");
    EXPECT_EQ(board.Calls(), expected);
    EXPECT_EQ(board.SleptMs(), 1600u);
    EXPECT_EQ(out.Text(), "\nSPI busy timeout.\n");
}

// Each SPI operation's message for a failed register write, a failed
// register read and a busy time-out.
TEST_F(SpiBridge, EachOperationReportsItsFailureMessages) {
    using Op = std::function<void(BoardOps&, okFrontPanel_HANDLE)>;
    // The three texts belong to the three faults tried below. In the Bench style the DAC writes,
    // and the table built on them, use the "Error:" form; the other operations start their message
    // with an empty line.
    struct Case {
        const char* name;
        Op op;
        const char* write;
        const char* read;
        const char* busy;
    };
    std::uint32_t data = 0;
    const Case cases[] = {
        {"ClkGenWriteReg", [](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.ClkGenWriteReg(d, 1, 2)); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
        {"ClkGenReadReg", [&](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.ClkGenReadReg(d, 1, data)); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
        {"DacReadReg", [&](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.DacReadReg(d, 1, data)); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
        {"InitializeClkGen", [](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.InitializeClkGen(d)); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
        {"DacWriteReg", [](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.DacWriteReg(d, 1, 2)); },
         "Error: Register Write Failed.\n", "Error: Register Read Failed.\n", "Error: SPI busy timeout.\n"},
        {"InitializeDAC", [](BoardOps& o, okFrontPanel_HANDLE d) { EXPECT_FALSE(o.InitializeDAC(d)); },
         "Error: Register Write Failed.\n", "Error: Register Read Failed.\n", "Error: SPI busy timeout.\n"},
        {"ClkGenReadRegAll", [](BoardOps& o, okFrontPanel_HANDLE d) { o.ClkGenReadRegAll(d); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
        {"DacReadRegAll", [](BoardOps& o, okFrontPanel_HANDLE d) { o.DacReadRegAll(d); },
         "\nRegister Write Failed.\n", "\nRegister Read Failed.\n", "\nSPI busy timeout.\n"},
    };
    // Eight operations with three faults make 24 runs. Each run resets and reopens the board and
    // has its own stream, so neither a stuck busy bit nor a message carries over into the next.
    for (const Case& c : cases) {
        for (int fault = 0; fault < 3; ++fault) {
            SCOPED_TRACE(testing::Message() << c.name << " fault " << fault);
            board.Reset();
            ASSERT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
            vyx::fpga::SimulatedBoardFaults f;
            if (fault == 0) f.failWriteAddress = REG_SPI_DATA;
            if (fault == 1) f.failReadAddress = REG_SPI_STATUS;
            if (fault == 2) f.spiBusyStuck = true;
            board.SetFaults(f);
            CapturedStream text;
            BoardOps ops(BoardStyle::Bench(), text.File(), [this](unsigned ms) { board.Sleep(ms); });
            c.op(ops, device);
            // The whole text is compared, so an operation made of many transfers must stop at the
            // first failure: a second attempt would print the message again.
            EXPECT_EQ(text.Text(), fault == 0 ? c.write : fault == 1 ? c.read : c.busy);
        }
    }
}

// The transfer itself completes here and only fetching the result fails. The message is the same
// as for a failed status read.
TEST_F(SpiBridge, AFailedReadBackIsAReadFailure) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = REG_SPI_READ; });
    std::uint32_t data = 0;
    EXPECT_FALSE(Ops().ClkGenReadReg(device, 8, data));
    EXPECT_EQ(out.Text(), "\nRegister Read Failed.\n");
}

// The same two operations print the "Error:" form in the Bench style. InitializeDAC goes through
// many registers but ends at the first time-out, so each operation adds one message.
TEST_F(SpiBridge, TheBoardControlStyleUsesThePlainFormsForDacWrites) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.spiBusyStuck = true; });
    EXPECT_FALSE(Ops(BoardStyle::BoardControl()).DacWriteReg(device, 3, 1));
    EXPECT_FALSE(Ops(BoardStyle::BoardControl()).InitializeDAC(device));
    EXPECT_EQ(out.Text(), "\nSPI busy timeout.\n\nSPI busy timeout.\n");
}

// The tables are loaded first, so the listings can be predicted from them. Each listing has its
// own stream: clock registers 0 to 7 with their whole words, then DAC registers 0x00 to 0x30.
TEST_F(SpiBridge, PrintAllListsEveryRegister) {
    BoardOps ops = Ops();
    ASSERT_TRUE(ops.InitializeClkGen(device));
    ASSERT_TRUE(ops.InitializeDAC(device));
    CapturedStream clk;
    BoardOps(BoardStyle::Bench(), clk.File(), [this](unsigned ms) { board.Sleep(ms); }).ClkGenReadRegAll(device);
    std::string expected;
    char line[64];
    for (std::uint32_t r = 0; r < 8; ++r) {
        std::snprintf(line, sizeof line, "0x%X\t: 0x%X\n", r, kClkGenInitWords[r]);
        expected += line;
    }
    EXPECT_EQ(clk.Text(), expected);

    CapturedStream dac;
    BoardOps(BoardStyle::Bench(), dac.File(), [this](unsigned ms) { board.Sleep(ms); }).DacReadRegAll(device);
    expected.clear();
    for (std::uint32_t r = 0; r <= 0x30; ++r) {
        // A register that the table leaves out is expected to read as zero.
        std::uint32_t value = 0;
        for (const DacTableEntry& e : kDacInitTable)
            if (e.address == r) value = e.value;
        if (r == 5) value |= 0x3800;  // FIFO not yet synchronised
        std::snprintf(line, sizeof line, "0x%X\t: 0x%X\n", r, value);
        expected += line;
    }
    EXPECT_EQ(dac.Text(), expected);
}

// Two reads of the data register succeed and the third fails. The lines already printed stay, the
// message follows, and registers 2 to 7 are not listed. Both values are 0x0 because no table was
// loaded.
TEST_F(SpiBridge, PrintAllStopsAtTheFirstFailedCall) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) {
        f.failReadAddress = REG_SPI_READ;
        f.failReadAfter = 2;
    });
    Ops().ClkGenReadRegAll(device);
    EXPECT_EQ(out.Text(), "0x0\t: 0x0\n0x1\t: 0x0\n\nRegister Read Failed.\n");
}

}  // namespace
}  // namespace vyx::fpgabench::test
