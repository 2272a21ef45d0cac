// The six pulse-creation commands against the simulated board's pulse
// generator: each command's register and pipe sequence, the output files
// against the samples the generator made, and the failures with their
// lines and the job words they leave.
#include "tools/fpgadspbench/pulse/PulseCreation.h"
#include "tools/fpgadspbench/pulse/tests/PulseTestSupport.h"

namespace vyx::fpgabench::test {
namespace {

// 56 MHz: pulse 1 is 6 samples (0.1 us), pulse 2 11 samples after 6 idle
// ones: 68 bytes of samples in all.
constexpr const char* kTwoPulses =
    "# two pulses of the VYXB03A bench\n#\n56000000\n0 1e-7 7000000 0\n1e-7 2e-7 -14000000 -6\n";
// 5.6 samples round to 6, so this train yields 24 bytes at 4 bytes a sample.
constexpr const char* kOnePulse = "# second train\n56000000\n0 1e-7 1000000 -20\n";
// The clock line is valid, so a command gets as far as looking for pulses and finds none.
constexpr const char* kNoPulses = "# nothing but the clock\n56000000\n";
// 8 and 4 samples: 48 bytes, a whole number of 16-byte units.
constexpr const char* kPhaseRecords = "# phase\n8 536870912 0 0.5 0\n4 536870912 0 0.5 1\n";

using Seq = std::vector<std::string>;

// Adds the command object and its result variables to the fixture that supplies the simulated
// board, the temporary files and the captured console.
class PulseCommands : public PulseFixture {
protected:
    PulseCreation pulses{ops};
    // The odd start values make it visible when a command returns without setting a result that a
    // test compares exactly.
    std::uint32_t iMax = 0xDEAD;
    std::uint32_t qMax = 0xDEAD;
    std::uint64_t bytes = 0xDEAD;
};

// The whole call list is compared, so an added, missing or reordered register access fails the
// test. This pins the order of the job: scale, two control writes, run, data, results, run off,
// control back to its first value.
TEST_F(PulseCommands, ToFileSequenceAndTheFileIsTheGeneratedSamples) {
    const std::string in = File("two.txt", kTwoPulses);
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 0.5, iMax, qMax));
    // Scale 0.5 is the word 0x4000, and the two 32-byte records go out as one 64-byte transfer.
    // The 68 bytes of samples are fetched as 80, five units of 16, which are split into blocks of
    // 64 and 16.
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x03, 0x4000), writeCall(0x00, 0x120001EF), writeCall(0x00, 0x1200018B),
                   writeCall(0x06, 1), readCall(0x82), pipeInCall(0x80, 64, 64), readCall(0x84), readCall(0x82),
                   readCall(0x84), readCall(0x84), pipeOutCall(64, 64), pipeOutCall(16, 16), readCall(0x92),
                   writeCall(0x06, 0), writeCall(0x00, 0x120001EF)}));
    const auto generated = board.GeneratedPulseSamples();
    // 17 samples of 4 bytes; the 6 idle samples before the second pulse produce no output.
    ASSERT_EQ(generated.size(), 68u);
    // The 12 surplus bytes of the 80 fetched must not reach the file.
    EXPECT_EQ(Bytes(outFile), generated);
    EXPECT_GT(iMax, 0u);
    EXPECT_LE(iMax, 0x4000u);  // full-scale pulses at scale 0.5
    EXPECT_GT(qMax, 0u);
    // A successful command prints nothing.
    EXPECT_EQ(out.Text(), "");
}

TEST_F(PulseCommands, ToFileInBatchesOfOneBufferWithWholeBufferReads) {
    // Three pulses, two records a buffer: batches of 64 and 32 bytes, and
    // the output read in 64-byte blocks while it grows.
    const std::string in = File("three.txt", std::string(kTwoPulses) + "0 1e-7 1000000 -20\n");
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 64, 1.0, iMax, qMax));
    const auto calls = board.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), pipeInCall(0x80, 64, 64)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), pipeInCall(0x80, 32, 32)), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), pipeOutCall(64, 64)), 1);
    // Three records of 32 bytes, whatever the batches they were sent in.
    EXPECT_EQ(board.PipeInBytes(PIPE_IN_MAIN).size(), 96u);
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());
    // 6 + 11 + 6 samples of 4 bytes.
    EXPECT_EQ(Bytes(outFile).size(), 92u);
}

TEST_F(PulseCommands, ToFileSendsNoBatchWhileTheFifoIsFull) {
    // The first three status polls show the FIFO of pipe-in 0x80 full.
    board.SetFifoFullReads(PIPE_IN_MAIN, 3);
    const std::string in = File("two.txt", kTwoPulses);
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 1.0, iMax, qMax));
    const auto calls = board.Calls();
    const auto first = std::find(calls.begin(), calls.end(), pipeInCall(0x80, 64, 64));
    ASSERT_NE(first, calls.end());
    // Three polls that see a full FIFO and the fourth that lets the batch go.
    EXPECT_EQ(std::count(calls.begin(), first, readCall(0x82)), 4);
    // One read of 0x84 follows each poll that found the FIFO full, so the output is still watched
    // while the input has to wait.
    EXPECT_EQ(std::count(calls.begin(), first, readCall(0x84)), 3);
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());
}

// Covers the edge of the rounding to 16-byte units: a count that already fills its units still
// gets one more, where 68 bytes are only rounded up to 80.
TEST_F(PulseCommands, AWholeNumberOfUnitsIsReadWith16BytesMoreAndOnlyNWritten) {
    // Two pulses of 4 samples: 32 bytes, read as 48.
    const std::string in = File("units.txt", "1000000\n0 4e-6 1000 0\n0 4e-6 2000 0\n");
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 1.0, iMax, qMax));
    const auto calls = board.Calls();
    // The 48 bytes go as blocks of 32 and 16.
    EXPECT_NE(std::find(calls.begin(), calls.end(), pipeOutCall(32, 32)), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), pipeOutCall(16, 16)), calls.end());
    // The file gets the 32 bytes that were generated, without the extra unit.
    EXPECT_EQ(Bytes(outFile).size(), 32u);
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());
}

// Differs from the single command in its order: both pipes get their first batch before the run
// word is written, and 0x82 is then read twice, with two input files to finish.
TEST_F(PulseCommands, DualToFileSequence) {
    const std::string in1 = File("one.txt", kTwoPulses);
    const std::string in2 = File("two.txt", kOnePulse);
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationDualToFile(device, in1.c_str(), in2.c_str(), outFile.c_str(), 1024, 64, 1.0,
                                               iMax, qMax));
    // 0x18000 is full scale (0x8000) with the dual bit. The trains give 68 and 24 bytes, 92 in
    // all, fetched as 96 in blocks of 64 and 32.
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x03, 0x18000), writeCall(0x00, 0x120001EF), writeCall(0x00, 0x1200018B),
                   pipeInCall(0x80, 64, 64), pipeInCall(0x82, 32, 32), writeCall(0x06, 1), readCall(0x82),
                   readCall(0x82), readCall(0x84), readCall(0x84), pipeOutCall(64, 64), pipeOutCall(32, 32),
                   readCall(0x92), writeCall(0x06, 0), writeCall(0x00, 0x120001EF)}));
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());
    EXPECT_EQ(Bytes(outFile).size(), 92u);
}

// With the DAC as the target no pipe-out transfer takes place; the samples are accounted for by
// the byte count that the command returns.
TEST_F(PulseCommands, ToDacSequenceAndTheDacByteCount) {
    const std::string in = File("two.txt", kTwoPulses);
    ASSERT_TRUE(pulses.PulseCreationToDac(device, in.c_str(), 1024, 1.0, bytes, iMax, qMax));
    // Here the run word precedes the first batch, and 0x04 is set to 1 and back to 0 once that
    // batch is in. 0x8C is then read until the job is over, before 0x8B and 0x92 are read and the
    // run word is cleared.
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x03, 0x8000), writeCall(0x00, 0x121001EF), writeCall(0x00, 0x12100183),
                   writeCall(0x06, 1), pipeInCall(0x80, 64, 64), writeCall(0x04, 1), writeCall(0x04, 0),
                   readCall(0x82), readCall(0x8C), readCall(0x8C), readCall(0x8B), readCall(0x92), writeCall(0x06, 0),
                   writeCall(0x00, 0x121001EF)}));
    EXPECT_EQ(bytes, 68u);
    // At scale 1.0 the first pulse, at 0 dBFS, must come close to the full scale of 0x8000.
    EXPECT_GT(iMax, 0x7000u);
}

// Unlike the dual command that writes a file, this one sets the run word before it fills the two
// pipes. Both batches are in before 0x04 is toggled.
TEST_F(PulseCommands, DualToDacSequence) {
    const std::string in1 = File("one.txt", kTwoPulses);
    const std::string in2 = File("two.txt", kOnePulse);
    ASSERT_TRUE(pulses.PulseCreationDualToDac(device, in1.c_str(), 1024, in2.c_str(), 2048, 1.0, bytes, iMax, qMax));
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x03, 0x18000), writeCall(0x00, 0x121001EF), writeCall(0x00, 0x12100183),
                   writeCall(0x06, 1), pipeInCall(0x80, 64, 64), pipeInCall(0x82, 32, 32), writeCall(0x04, 1),
                   writeCall(0x04, 0), readCall(0x82), readCall(0x82), readCall(0x8C), readCall(0x8C),
                   readCall(0x8B), readCall(0x92), writeCall(0x06, 0), writeCall(0x00, 0x121001EF)}));
    // 68 bytes from the first train and 24 from the second.
    EXPECT_EQ(bytes, 92u);
}

// This command takes no scale and returns no maxima, so its sequence has neither the write to 0x03
// nor the read of 0x92.
TEST_F(PulseCommands, PhaseContinuousToFileSequence) {
    const std::string in = File("pc.txt", kPhaseRecords);
    const std::string outFile = Path("out.bin");
    ASSERT_TRUE(pulses.PulseCreationPhaseContinuousToFile(device, in.c_str(), outFile.c_str(), 1024, bytes));
    // Two 16-byte records make the 32 bytes sent. The 48 bytes of samples already fill three
    // units, so a fourth is added and 64 bytes are fetched in one block.
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x00, 0x240001EF), writeCall(0x00, 0x2400010F), writeCall(0x06, 1), readCall(0x82),
                   pipeInCall(0x80, 32, 32), readCall(0x84), readCall(0x82), readCall(0x84), readCall(0x84),
                   pipeOutCall(64, 64), writeCall(0x06, 0), writeCall(0x00, 0x240001EF)}));
    // (8 + 4) samples of 4 bytes, without the added unit.
    EXPECT_EQ(bytes, 48u);
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());
    EXPECT_EQ(Bytes(outFile).size(), 48u);
}

// The DAC variant keeps the same control scheme with its own words: run first, then the batch,
// then 0x04 to 1 and 0. 0x8C is read once before 0x82 and again after it.
TEST_F(PulseCommands, PhaseContinuousToDacSequence) {
    const std::string in = File("pc.txt", kPhaseRecords);
    ASSERT_TRUE(pulses.PulseCreationPhaseContinuousToDac(device, in.c_str(), 1024, bytes));
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x00, 0x241001EF), writeCall(0x00, 0x24100107), writeCall(0x06, 1),
                   pipeInCall(0x80, 32, 32), writeCall(0x04, 1), writeCall(0x04, 0), readCall(0x8C), readCall(0x82),
                   readCall(0x8C), readCall(0x8C), readCall(0x8B), writeCall(0x06, 0), writeCall(0x00, 0x241001EF)}));
    EXPECT_EQ(bytes, 48u);
}

// An input without pulses is found only after the job has been started, so the command returns
// false with the run word still 1 and the control word at its running value. The closing writes
// belong to the successful path.
TEST_F(PulseCommands, FilesWithoutPulsesNameTheEmptyFile) {
    const std::string full = File("full.txt", kTwoPulses);
    const std::string empty = File("empty.txt", kNoPulses);
    const std::string outFile = Path("out.bin");
    EXPECT_FALSE(pulses.PulseCreationToDac(device, empty.c_str(), 1024, 1.0, bytes, iMax, qMax));
    EXPECT_EQ(out.Text(), "Error: File Contains 0 Pulses.\n");
    EXPECT_EQ(board.Register(REG_RUN), 1u);
    EXPECT_EQ(board.Register(REG_CONTROL), 0x12100183u);

    // The words "full" and "empty" stand for the two files made above. The file and DAC commands
    // word their messages differently, and with two empty inputs the file command names both.
    const struct {
        const char* first;
        const char* second;
        bool dac;
        const char* message;
    } cases[] = {
        {"full", "empty", false, "Error: Input File #2 Contains 0 Pulses.\n"},
        {"empty", "full", false, "Error: Input File #1 Contains 0 Pulses.\n"},
        {"empty", "empty", false, "Error: Input File #1 Contains 0 Pulses.\nError: Input File #2 Contains 0 Pulses.\n"},
        {"empty", "full", true, "Error: File #1 Contains 0 Pulses.\n"},
        {"full", "empty", true, "Error: File #2 Contains 0 Pulses.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh console for each case, so that the text can be compared whole; the board is
        // shared and keeps its registers from one case to the next.
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File());
        PulseCreation p(caseOps);
        const std::string a = std::string(c.first) == "full" ? full : empty;
        const std::string b = std::string(c.second) == "full" ? full : empty;
        const bool ok = c.dac ? p.PulseCreationDualToDac(device, a.c_str(), 1024, b.c_str(), 2048, 1.0, bytes, iMax, qMax)
                              : p.PulseCreationDualToFile(device, a.c_str(), b.c_str(), outFile.c_str(), 1024, 2048,
                                                          1.0, iMax, qMax);
        EXPECT_FALSE(ok);
        EXPECT_EQ(console.Text(), c.message);
        EXPECT_EQ(board.Register(REG_CONTROL), c.dac ? 0x12100183u : 0x1200018Bu);
    }
}

// Parameters and files are checked before the board is touched, which is why each case also
// expects an empty call list.
TEST_F(PulseCommands, OpenFailuresAndTheScaleRange) {
    const std::string in = File("two.txt", kTwoPulses);
    const std::string missing = Path("missing.txt");
    // The folder does not exist, so the output file cannot be created.
    const std::string badOut = Path("no/such/folder/out.bin");
    const std::string outFile = Path("out.bin");
    // Each case is a function of the command object, because the loop makes a new one with its own
    // console for every case.
    const struct {
        std::function<bool(PulseCreation&)> run;
        std::string message;
    } cases[] = {
        {[&](PulseCreation& p) { return p.PulseCreationToFile(device, missing.c_str(), outFile.c_str(), 1024, 1.0, iMax, qMax); },
         "Error: Failed to open input file #1" + missing + "\n"},
        {[&](PulseCreation& p) { return p.PulseCreationToFile(device, in.c_str(), badOut.c_str(), 1024, 1.0, iMax, qMax); },
         "Error: Failed to open output file " + badOut + "\n"},
        {[&](PulseCreation& p) { return p.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 0.0, iMax, qMax); },
         "Error: Scale Factor 0.000000 is out of range. Valid range is (0.0, 1.0].\n"},
        {[&](PulseCreation& p) {
             return p.PulseCreationDualToFile(device, in.c_str(), in.c_str(), outFile.c_str(), 1024, 2048, 1.5, iMax, qMax);
         },
         "Error: Scale Factor 1.500000 is out of range. Valid range is (0.0, 1.0].\n"},
        {[&](PulseCreation& p) {
             return p.PulseCreationDualToFile(device, in.c_str(), missing.c_str(), outFile.c_str(), 1024, 2048, 1.0, iMax, qMax);
         },
         "Error: Failed to open input file #2" + missing + "\n"},
        {[&](PulseCreation& p) { return p.PulseCreationToDac(device, missing.c_str(), 1024, 1.0, bytes, iMax, qMax); },
         "Error: Failed to open input file " + missing + "\n"},
        {[&](PulseCreation& p) {
             return p.PulseCreationDualToDac(device, in.c_str(), 1024, missing.c_str(), 2048, 1.0, bytes, iMax, qMax);
         },
         "Error: Failed to open input file #2" + missing + "\n"},
        {[&](PulseCreation& p) { return p.PulseCreationPhaseContinuousToFile(device, in.c_str(), outFile.c_str(), 15, bytes); },
         "Error: Invalid Parameter\n"},
        {[&](PulseCreation& p) { return p.PulseCreationPhaseContinuousToDac(device, in.c_str(), 15, bytes); },
         "Error: Invalid Parameter\n"},
        {[&](PulseCreation& p) { return p.PulseCreationPhaseContinuousToDac(device, missing.c_str(), 16, bytes); },
         "Error: Failed to open input file " + missing + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Drops the calls recorded up to here, so the check at the end of the loop speaks for this
        // case alone.
        board.ClearCalls();
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File());
        PulseCreation p(caseOps);
        EXPECT_FALSE(c.run(p));
        EXPECT_EQ(console.Text(), c.message);
        EXPECT_TRUE(board.Calls().empty());
    }
}

// The range check runs batch by batch, so a bad pulse late in a file is found after earlier ones
// have been played. The command then stops where it is, without the closing writes.
TEST_F(PulseCommands, ARejectedPulseMidJobKeepsTheRunWordsAndTheOutputSoFar) {
    const std::string in = File("bad.txt", "56000000\n0 1e-7 7000000 0\n0 1e-7 7000000 0.5\n");
    const std::string outFile = Path("out.bin");
    // One record a batch: the first pulse is sent and generated, the second refused.
    EXPECT_FALSE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 32, 1.0, iMax, qMax));
    EXPECT_EQ(out.Text(),
              "\nError: Pulse power 0.500000 dbFS is out of range. Valid range is 0 dBFS to -60 dBFS.\n");
    EXPECT_EQ(board.Register(REG_RUN), 1u);
    EXPECT_EQ(board.Register(REG_CONTROL), 0x1200018Bu);
    // One record of 32 bytes; the refused pulse never reached the pipe.
    EXPECT_EQ(board.PipeInBytes(PIPE_IN_MAIN).size(), 32u);
    // The output file was created before the failure and is not removed by it.
    EXPECT_TRUE(std::filesystem::exists(outFile));
}

TEST_F(PulseCommands, TheLastWriteOfToFileFailsWithoutThePrefix) {
    vyx::fpga::SimulatedBoardFaults f;
    f.failWriteAddress = REG_CONTROL;
    // The job writes the control register three times. The first two writes pass and the third,
    // the closing one, fails.
    f.failWriteAfter = 2;
    board.SetFaults(f);
    const std::string in = File("two.txt", kTwoPulses);
    const std::string outFile = Path("out.bin");
    EXPECT_FALSE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 1.0, iMax, qMax));
    EXPECT_EQ(out.Text(), "Register Write Failed.\n");
    // The samples were all stored before the closing write, so the file is complete although the
    // command returns false.
    EXPECT_EQ(Bytes(outFile), board.GeneratedPulseSamples());

    // The dual command's last write has the prefix.
    board.Reset();
    // The device is opened again after the reset, and the faults are set anew before the second
    // job.
    ASSERT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
    board.SetFaults(f);
    CapturedStream console;
    BoardOps caseOps(BoardStyle::Bench(), console.File());
    PulseCreation p(caseOps);
    EXPECT_FALSE(p.PulseCreationDualToFile(device, in.c_str(), in.c_str(), outFile.c_str(), 1024, 2048, 1.0, iMax, qMax));
    EXPECT_EQ(console.Text(), "Error: Register Write Failed.\n");
}

TEST_F(PulseCommands, RegisterAndTransferFailuresMidJob) {
    const std::string in = File("two.txt", kTwoPulses);
    const std::string outFile = Path("out.bin");
    vyx::fpga::SimulatedBoardFaults f;
    // Fails a read while the job is running; the command gives up at once and leaves the run word
    // at 1.
    f.failReadAddress = REG_OUTPUT_COUNT;
    board.SetFaults(f);
    EXPECT_FALSE(pulses.PulseCreationToFile(device, in.c_str(), outFile.c_str(), 1024, 1.0, iMax, qMax));
    EXPECT_EQ(out.Text(), "Error: Register Read Failed.\n");
    EXPECT_EQ(board.Register(REG_RUN), 1u);

    // A new fault set, so the failing read of the first half is not carried over into the pipe
    // test.
    vyx::fpga::SimulatedBoardFaults g;
    g.failPipe = PIPE_OUT_MAIN;
    board.SetFaults(g);
    CapturedStream console;
    BoardOps caseOps(BoardStyle::Bench(), console.File());
    PulseCreation p(caseOps);
    const std::string pc = File("pc.txt", kPhaseRecords);
    EXPECT_FALSE(p.PulseCreationPhaseContinuousToFile(device, pc.c_str(), outFile.c_str(), 1024, bytes));
    // rfind with position 0 tests for a prefix; what follows it in the message is left open.
    EXPECT_EQ(console.Text().rfind("Error: ReadFromBlockPipeOut failed.", 0), 0u);
    // The control word still has its running value, as the closing writes were not reached.
    EXPECT_EQ(board.Register(REG_CONTROL), 0x2400010Fu);
}

// The command takes its time from a function passed to the constructor, so the limit can be tested
// without real waiting.
TEST_F(PulseCommands, ADacThatStaysBusyEndsAfterTheWaitLimit) {
    // The busy bit never clears and the byte count stands still.
    board.SetDacByteCount(4096, 1 << 30);
    std::chrono::steady_clock::time_point t{};
    // Each look at the clock moves it on by one second, so the limit of 10 s is used up after some
    // ten looks. The lambda holds t by reference, so t has to outlive the command object.
    PulseCreation timed(ops, [&t] { return t += std::chrono::seconds(1); }, std::chrono::seconds(10));
    const std::string in = File("two.txt", kTwoPulses);
    EXPECT_FALSE(timed.PulseCreationToDac(device, in.c_str(), 1024, 1.0, bytes, iMax, qMax));
    EXPECT_EQ(out.Text(), "Error: Timed out waiting for the DAC to finish.\n");
    // A timeout leaves the control word as it was during the job, like the other failures after
    // the start.
    EXPECT_EQ(board.Register(REG_CONTROL), 0x12100183u);

    const std::string pc = File("pc.txt", kPhaseRecords);
    CapturedStream console;
    BoardOps caseOps(BoardStyle::Bench(), console.File());
    PulseCreation timed2(caseOps, [&t] { return t += std::chrono::seconds(1); }, std::chrono::seconds(10));
    // Set again so that the second job also meets a DAC that stays busy.
    board.SetDacByteCount(4096, 1 << 30);
    EXPECT_FALSE(timed2.PulseCreationPhaseContinuousToDac(device, pc.c_str(), 1024, bytes));
    EXPECT_EQ(console.Text(), "Error: Timed out waiting for the DAC to finish.\n");
}

}  // namespace
}  // namespace vyx::fpgabench::test
