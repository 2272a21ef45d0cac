// Pulse detection against the simulated board's pulse detector: a run's
// register and pipe sequence and its report as golden text, the flush block
// at the input's end, the checks of the buffer, threshold and window, the
// interactive prompts with their refusals, the end checks that keep the
// report, a detector that never drains, and a failed register read.
#include "tools/fpgadspbench/analysis/PulseDetection.h"
#include "tools/fpgadspbench/analysis/tests/AnalysisTestSupport.h"

#include <algorithm>

namespace vyx::fpgabench::test {
namespace {

using Seq = std::vector<std::string>;

// Spelled out again rather than shared with the detector's source, so a changed header fails these
// tests.
constexpr const char* kReportHeader = "PEAK_PWR\tAVG_PWR\tSTART_TIME\tDURATION\tPRI\n";

// Three pulses in 64 samples at 1 MHz: power 10000 at sample 8 for 4
// samples, 2500 at 24 for 8, 100 at 48 for 4.  At scale 1e-7 and -20 dB the
// threshold word is 23.
std::string threePulses() {
    // Powers are i * i + q * q, and the pulses use i alone, q alone and both: 100 * 100, 50 * 50,
    // and 36 + 64. The stream is 64 * 4 = 256 bytes, a whole number of 16-byte units, so nothing
    // is left over for the flush block.
    std::vector<IqSample> s(64, IqSample{0, 0});
    putSamples(s, 8, 4, {100, 0});
    putSamples(s, 24, 8, {0, 50});
    putSamples(s, 48, 4, {6, 8});
    return sampleText(s);
}

// Holds a detector wired to the simulated board. Its console has an empty script, so a batch run
// that wrongly prompted would meet the end of input. The stepping clock lets the 5-second limit
// pass without real waiting. script and clock are declared before detection because its
// initializer uses them.
class Detection : public PulseFixture {
protected:
    // Sample rate and scale are fixed at the values the golden reports were worked out for; the
    // two spare slots are filled but have no influence.
    bool Batch(const std::string& in, const std::string& outFile, const std::string& threshold = "-20",
               const std::string& window = "1", unsigned bufferLength = 16384) {
        return detection.Run(device, bufferLength, in, outFile, "1e6", "1e-7", threshold, window, "0", "0");
    }
    std::string Report() {
        const auto b = Bytes(Path("report.txt"));
        return std::string(b.begin(), b.end());
    }
    // Keeps only the block transfers, in call order, so a test can check the data flow without the
    // register polling around it.
    std::vector<std::string> PipeCalls() {
        Seq calls;
        for (const auto& c : board.Calls())
            if (c.rfind("WriteToBlockPipeIn", 0) == 0 || c.rfind("ReadFromBlockPipeOut", 0) == 0) calls.push_back(c);
        return calls;
    }
    ScriptedConsole script{"", out.File()};
    SteppingClock clock;
    // std::ref matters: std::function would otherwise copy the clock, and the fixture's own would
    // stand still.
    PulseDetection detection{ops, script.Console(), std::ref(clock), std::chrono::seconds(5)};
};

TEST_F(Detection, ARunsSequenceAndItsReport) {
    const std::string in = File("three.iq", threePulses());
    ASSERT_TRUE(Batch(in, Path("report.txt")));
    // The 256 input bytes and the 128-byte flush go out in the first pass. The 96 bytes of records
    // are one read by the detector, which reaches the board as transfers of 64 and 32. The next
    // count is 0, so the pending input is read, then the count again, and once more after the
    // sleep, before the two error registers and the closing writes.
    EXPECT_EQ(board.Calls(),
              (Seq{writeCall(0x01, 23), writeCall(0x02, 1), writeCall(0x00, 0x1EF), writeCall(0x00, 0x18E),
                   writeCall(0x06, 1), readCall(0x82), pipeInCall(0x80, 256, 256), pipeInCall(0x80, 128, 128),
                   readCall(0x84), pipeOutCall(64, 64), pipeOutCall(32, 32), readCall(0x84), readCall(0x83),
                   readCall(0x84), "Sleep(100)", readCall(0x84), readCall(0x82), readCall(0x85), writeCall(0x06, 0),
                   writeCall(0x00, 0xEF)}));
    // The third pulse is the block's last record: no line.
    EXPECT_EQ(Report(), std::string(kReportHeader) + "-20\t-20\t8e-06\t4e-06\t1.6e-05\n" +
                            "-26.0206\t-26.0206\t2.4e-05\t8e-06\t2.4e-05\n");
    EXPECT_EQ(out.Text(), "");
}

// With one record there is no following start time to take an interval from, so the line loop does
// not run at all.
TEST_F(Detection, ABlockOfOneRecordWritesOnlyTheHeader) {
    std::vector<IqSample> s(16, IqSample{0, 0});
    putSamples(s, 4, 4, {100, 0});
    ASSERT_TRUE(Batch(File("one.iq", sampleText(s)), Path("report.txt")));
    EXPECT_EQ(Report(), kReportHeader);
}

TEST_F(Detection, TheInputsEndIsFlushedWithAZeroBlock) {
    struct Case {
        std::size_t inputBytes;
        Seq pipeIns;
    };
    const Case cases[] = {
        // 96 whole units, then the 4 leftover bytes and 124 zeros.
        {100, {pipeInCall(0x80, 64, 64), pipeInCall(0x80, 32, 32), pipeInCall(0x80, 128, 128)}},
        // Two whole buffers, a read of 0 bytes and a block of zeros.
        {32768, {pipeInCall(0x80, 16384, 16384), pipeInCall(0x80, 16384, 16384), pipeInCall(0x80, 128, 128)}},
    };
    for (const Case& c : cases) {
        // Both cases share the fixture's board, so the calls and received bytes of the first must
        // be gone before the second is compared.
        board.ClearCalls();
        board.Reset();
        std::string bytes(c.inputBytes, '\0');
        // A changing pattern rather than zeros, so that lost, repeated or misplaced bytes show,
        // and the leftover can be told from the padding.
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 + 1);
        ASSERT_TRUE(Batch(File("in.iq", bytes), Path("report.txt"))) << c.inputBytes;
        Seq ins;
        for (const auto& call : PipeCalls())
            if (call.rfind("WriteToBlockPipeIn", 0) == 0) ins.push_back(call);
        EXPECT_EQ(ins, c.pipeIns) << c.inputBytes;
        // For 100 bytes whole is 96 and the expected stream is 224 bytes: the 100 of the file and
        // 124 zeros. For 32768 nothing is left over, and 128 zeros follow the data.
        const std::size_t whole = c.inputBytes / 16 * 16;
        std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
        expected.resize(whole + 128, 0);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), expected.begin() + whole);
        EXPECT_EQ(board.PipeInBytes(0x80), expected) << c.inputBytes;
    }
}

TEST_F(Detection, MoreRecordsThanOneBufferAreReadInBufferSizedBlocks) {
    // 600 one-sample pulses: 19,200 bytes of records wait at once, more
    // than the 16,384-byte buffer.  The first block takes 512 records (511
    // lines), the second the other 88 (87 lines).
    std::vector<IqSample> s(1200, IqSample{0, 0});
    // Every second sample is a pulse, and the zero between two of them keeps them apart: 600
    // records of 32 bytes.
    for (std::size_t k = 0; k < 600; ++k) s[2 * k] = {100, 0};
    ASSERT_TRUE(Batch(File("many.iq", sampleText(s)), Path("report.txt")));
    const std::string report = Report();
    // One newline for the header, and one line less than the records in each block, because the
    // last record of a block has no successor there.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1 + 511 + 87);
    EXPECT_EQ(out.Text(), "");
    Seq outs;
    for (const auto& call : PipeCalls())
        if (call.rfind("ReadFromBlockPipeOut", 0) == 0) outs.push_back(call);
    // The second block of 88 records is 2816 bytes, which the board sees as 2048 + 512 + 256.
    EXPECT_EQ(outs, (Seq{pipeOutCall(16384, 16384), pipeOutCall(2048, 2048), pipeOutCall(512, 512),
                         pipeOutCall(256, 256)}));
}

// The accepted rows sit on the limits: a buffer of 16400 is a multiple of 16 without being a power
// of two, and -60 and 0 dB both belong to the range. reportCreated records the order of the
// checks: buffer and input are refused before the report is opened, threshold and window after it.
// The window text x reads as 0.
TEST_F(Detection, TheRunsChecksInTheirOrder) {
    struct Case {
        unsigned bufferLength;
        const char* threshold;
        const char* window;
        bool input;  // the input file exists
        bool ok;
        const char* message;
        bool reportCreated;
    };
    const Case cases[] = {
        {16384, "-20", "1", true, true, "", true},
        {16400, "-60", "16", true, true, "", true},
        {16384, "0", "8", true, true, "", true},
        {16376, "-20", "1", true, false, "Error: Invalid buffer size: 16376\n", false},
        {16385, "-20", "1", true, false, "Error: Invalid buffer size: 16385\n", false},
        {16384, "-20", "1", false, false, "Error: Failed to open input file %s\n", false},
        {16384, "0.5", "1", true, false, "Error: 0.500000 dbFS is out of range [-60 dBFS, 0 dBFS].\n", true},
        {16384, "-60.5", "1", true, false, "Error: -60.500000 dbFS is out of range [-60 dBFS, 0 dBFS].\n", true},
        {16384, "-20", "3", true, false, "Error: 3 is out of range. Valid window size is 1, 2, 4, 8 or 16.\n", true},
        {16384, "-20", "x", true, false, "Error: 0 is out of range. Valid window size is 1, 2, 4, 8 or 16.\n", true},
    };
    const std::string in = File("three.iq", threePulses());
    for (const Case& c : cases) {
        board.Reset();
        CapturedStream console;
        // Each case has its own output stream and BoardOps, so the text compared below comes from
        // that case alone.
        BoardOps caseOps(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        PulseDetection d(caseOps, script.Console(), std::ref(clock));
        // Removed first, or a report left by an earlier case would pass for one made by this case.
        std::filesystem::remove(Path("report.txt"));
        const std::string input = c.input ? in : Path("missing.iq");
        EXPECT_EQ(d.Run(device, c.bufferLength, input, Path("report.txt"), "1e6", "1e-7", c.threshold, c.window, "",
                        ""),
                  c.ok)
            << c.threshold << " " << c.window;
        char message[512];
        // The message serves as the format: only the missing-input row has a %s to take the path,
        // and the other rows ignore the argument.
        std::snprintf(message, sizeof message, c.message, input.c_str());
        EXPECT_EQ(console.Text(), message);
        EXPECT_EQ(std::filesystem::exists(Path("report.txt")), c.reportCreated) << c.message;
        // A refused run leaves the board untouched.
        if (!c.ok) { EXPECT_TRUE(board.Calls().empty()) << c.message; }
    }
}

TEST_F(Detection, TheInteractivePromptsAskAgainUntilAValueFits) {
    const std::string in = File("three.iq", threePulses());
    // One refused value comes before each accepted one: a path in a missing directory, a rate of
    // 0, a scale of 0, a threshold of 30.5 and a window of 3. The accepted threshold of 0.5 then
    // fails in the run itself, which is why Run returns false.
    ScriptedConsole typed(in + " " + Path("no/such/dir/r.txt") + " " + Path("report.txt") +
                              " 0 1e6 0 1e-7 30.5 0.5 3 1",
                          out.File());
    PulseDetection d(ops, typed.Console(), std::ref(clock));
    EXPECT_FALSE(d.Run(device, 16384, "", "", "", "", "", "", "", ""));
    EXPECT_EQ(out.Text(), "Input File Name: Output File Name: Error: Failed to open output file " +
                              Path("no/such/dir/r.txt") +
                              "\nOutput File Name: Sample Rate (Hz): "
                              "Error: 0.000000 Sample Rate is out of range. Must be greater than 0.\n"
                              "Sample Rate (Hz): Scale Factor: Error: 0.000000 Scale Factor must be greater than 0.\n"
                              "Scale Factor: Power Threshold (dB): "
                              "Error: 30.500000 db is out of range. Valid range is 30 dB to -160 dBFS.\n"
                              "Power Threshold (dB): Window Size (1, 2, 4, 8, 16): "
                              "Error: 3 is out of range. Valid window size is 1, 2, 4, 8 or 16.\n"
                              "Window Size (1, 2, 4, 8, 16): "
                              // 0.5 dB passed the prompt; the run refuses it.
                              "Error: 0.500000 dbFS is out of range [-60 dBFS, 0 dBFS].\n");
    EXPECT_TRUE(board.Calls().empty());
}

// Typing the batch test's values must give the same report, which shows that both ways of entry
// lead to the same run.
TEST_F(Detection, TheInteractiveFormRunsWithTheTypedValues) {
    const std::string in = File("three.iq", threePulses());
    ScriptedConsole typed(in + " " + Path("report.txt") + " 1e6 1e-7 -20 1", out.File());
    PulseDetection d(ops, typed.Console(), std::ref(clock));
    ASSERT_TRUE(d.Run(device, 16384, "", "", "", "", "", "", "", ""));
    EXPECT_EQ(Report(), std::string(kReportHeader) + "-20\t-20\t8e-06\t4e-06\t1.6e-05\n" +
                            "-26.0206\t-26.0206\t2.4e-05\t8e-06\t2.4e-05\n");
}

// Each row forces one register to a value that fails its check at the end of an otherwise normal
// run. Masking 0x10208 drops 0x200 and leaves the 0x10008 that is printed.
TEST_F(Detection, TheEndChecksReportTheFirstProblemAndKeepTheReport) {
    struct Case {
        std::uint32_t address;
        std::uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        // Bit 9 is no FIFO flag: only the masked bits are shown.
        {0x82, 0x10208, "Error: DDR3 FIFO OVERFLOW/UNDERFLOW (0x10008)\n"},
        {0x85, 0x1000000, "Error: PDW Overflow Error\n"},
    };
    const std::string in = File("three.iq", threePulses());
    for (const Case& c : cases) {
        // Reset comes before the new value is set: a status still forced by the first row would be
        // reported before the overflow of the second.
        board.Reset();
        board.SetReadValue(c.address, c.value);
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        PulseDetection d(caseOps, script.Console(), std::ref(clock));
        EXPECT_FALSE(d.Run(device, 16384, in, Path("report.txt"), "1e6", "1e-7", "-20", "1", "", ""));
        EXPECT_EQ(console.Text(), c.message);
        // The full report is there because it is closed before either register is checked.
        EXPECT_EQ(Report(), std::string(kReportHeader) + "-20\t-20\t8e-06\t4e-06\t1.6e-05\n" +
                                "-26.0206\t-26.0206\t2.4e-05\t8e-06\t2.4e-05\n");
        // The job words stay: no idle words after a failed check.
        EXPECT_EQ(board.Register(0x06), 1u);
        EXPECT_EQ(board.Register(0x00), 0x18Eu);
    }
}

TEST_F(Detection, ADetectorThatNeverDrainsEndsAfterTheWaitLimit) {
    // Pending input never reads 0, so the two-zero exit cannot be reached. The clock shows 1
    // before the loop, 2 when the input ends and 3 after the only block, which sets the deadline
    // to 8; the looks at 4, 5, 6 and 7 go on and the one at 8 gives up.
    board.SetReadValue(0x83, 16);  // input always pending
    EXPECT_FALSE(Batch(File("three.iq", threePulses()), Path("report.txt")));
    EXPECT_EQ(out.Text(), "Error: Timed out waiting for the pulse detector to drain.\n");
    EXPECT_EQ(Report().substr(0, std::string(kReportHeader).size()), kReportHeader);
    EXPECT_EQ(board.Register(0x06), 1u);
}

TEST_F(Detection, AFailedRegisterReadEndsTheRunWithTheJobRaised) {
    // 0x84 is the output count, first read after the input and the flush block have been sent, so
    // the run stops with the detector started and no record fetched.
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = 0x84; });
    EXPECT_FALSE(Batch(File("three.iq", threePulses()), Path("report.txt")));
    // Detect prints nothing for a failed register access; this line comes from BoardOps.
    EXPECT_EQ(out.Text(), "Error: Register Read Failed.\n");
    EXPECT_EQ(board.Register(0x06), 1u);
    // The early return still closes the report, which writes out the buffered header.
    EXPECT_EQ(Report(), kReportHeader);
}

}  // namespace
}  // namespace vyx::fpgabench::test
