// The streaming FFT against the simulated board's FFT job: the
// configuration word, the window tables, the checks before any board call,
// a run's register and pipe sequence, its output in the three text forms
// and in binary, the end checks after the file is closed, a design that
// never finishes, and key 'F' with its prompts.
#include "tools/fpgadspbench/analysis/FftWindows.h"
#include "tools/fpgadspbench/analysis/StreamingFFT.h"
#include "tools/fpgadspbench/analysis/tests/AnalysisTestSupport.h"

#include <cmath>

namespace vyx::fpgabench::test {
namespace {

using Seq = std::vector<std::string>;

// The top hex digit is the mode, the next is log2 of the averages less one, and the next two are
// log2 of the length: {512, 1024, 3} gives 3, 10 - 1 = 9 and 09, so 0x3909 above the low half.
TEST(FftConfig, WordFromLengthAveragesAndMode) {
    struct Case {
        std::uint32_t length, averages, mode, word;
    };
    const Case cases[] = {
        {128, 8, 0, 0x0207006A},      {2048, 65536, 1, 0x1F0B06AA}, {256, 16, 0, 0x030800AA},
        {512, 1024, 3, 0x390901AA}, {1024, 32, 1, 0x140A02AA},
    };
    for (const Case& c : cases) EXPECT_EQ(FftConfigWord(c.length, c.averages, c.mode), c.word) << c.length;
}

// Table words count in units of 1/32768, so 1.0 is 0x8000 and the Hamming edge 0.08 becomes
// 2621.44, stored as 2621 (0x0A3D).
TEST(FftWindows, CoefficientsAndTheirTableWords) {
    EXPECT_NEAR(HammingWindowCoef(0, 128), 0.08, 1e-15);
    EXPECT_EQ(HanningWindowCoef(0, 128), 0.0);
    EXPECT_EQ(BlackmanWindowCoef(0, 128), 0.0);
    // The written constants for 2 pi and 4 pi make the raw Blackman value
    // at the last index slightly negative: it is clamped.
    const double n1 = 127.0;
    const double raw = 0.42 - 0.5 * std::cos(6.2831853 * 127 / n1) + 0.08 * std::cos(12.5663706 * 127 / n1);
    EXPECT_LT(raw, 0.0);
    EXPECT_EQ(BlackmanWindowCoef(127, 128), 0.0);
    const auto hamming = FftWindowTable('3', 128);
    ASSERT_EQ(hamming.size(), 128u);
    EXPECT_EQ(hamming[0], 0x0A3D);
    EXPECT_EQ(FftWindowTable('2', 256)[0], 0);
    EXPECT_EQ(FftWindowTable('1', 256)[0], 0);
    // Near the middle the tapered windows come close to 1.0 (0x8000).
    EXPECT_GT(FftWindowTable('1', 256)[128], 0x7F00);
    EXPECT_GT(FftWindowTable('2', 256)[128], 0x7F00);
    // Keys without a window of their own get the flat table of 1.0 and no error; the menu test
    // below types 'x' as its window key and depends on this.
    for (char key : {'4', '0', 'x'}) EXPECT_EQ(FftWindowTable(key, 128), std::vector<std::int32_t>(128, 0x8000));
}

// Runs StreamingFFT on the simulated board and compares the recorded calls and the output file.
// The constant signal makes the result known by hand: bin 0 has 1,000,000, above the mask value
// 100,000, so its flag is set and no other is.
class Fft : public PulseFixture {
protected:
    void SetUp() override {
        PulseFixture::SetUp();
        board.SetDdr3ReadyAfterTries(0);  // a board brought up
    }
    // `runs` runs of `length` samples of a constant (DC) signal: bin 0 has
    // power 1000^2, every other bin 0.
    std::string Dc(std::size_t runs, std::size_t length) {
        return File("dc.iq", sampleText(std::vector<IqSample>(runs * length, IqSample{1000, 0})));
    }
    bool RunFft(std::uint32_t length, std::uint32_t averages, std::uint32_t mode, bool text,
                const std::string& in, unsigned bufferLength = 16384) {
        return fft.Run(device, in.c_str(), Path("fft.out").c_str(), bufferLength, length, averages,
                       std::vector<std::int32_t>(length, 0x8000), mode, text,
                       std::vector<std::int32_t>(length, kBenchMaskValue));
    }
    std::string Output() {
        const auto b = Bytes(Path("fft.out"));
        return std::string(b.begin(), b.end());
    }
    static std::string Repeat(const std::string& s, std::size_t n) {
        std::string r;
        for (std::size_t k = 0; k < n; ++k) r += s;
        return r;
    }
    // Declared before the FFT, which keeps a reference to it and measures the five-second wait
    // limit on it.
    SteppingClock clock;
    StreamingFFT fft{ops, std::ref(clock), std::chrono::seconds(5)};
};

TEST_F(Fft, TheChecksBeforeAnyBoardCall) {
    struct Case {
        std::uint32_t length, averages, mode;
        unsigned bufferLength;
        const char* message;
    };
    // 24 lies between 8 and 65536 but is no power of two. The last row also has bad averages and a
    // bad mode, yet prints one line: the first failed check ends the run.
    const Case cases[] = {
        {4096, 8, 0, 16384, "Error: Invalid FFT Length: 4096\n"},
        {128, 4, 0, 16384, "Error: Invalid FFT Average Value: 4\n"},
        {128, 100000, 0, 16384, "Error: Invalid FFT Average Value: 100000\n"},
        {128, 24, 0, 16384, "Error: Invalid FFT Average Value: 24\n"},
        {128, 8, 0, 16376, "Error: Invalid buffer size: 16376\n"},
        {128, 8, 2, 16384, "Error: Invalid Mode Value: 2\n"},
        // The length is checked before the averages.
        {100, 4, 2, 16, "Error: Invalid FFT Length: 100\n"},
    };
    const std::string in = Dc(8, 128);
    for (const Case& c : cases) {
        board.ClearCalls();
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        StreamingFFT f(caseOps);
        // 2,048 entries are enough for the longest valid length, so no row can fail on the table
        // check in place of its own.
        EXPECT_FALSE(f.Run(device, in.c_str(), Path("fft.out").c_str(), c.bufferLength, c.length, c.averages,
                           std::vector<std::int32_t>(2048, 0x8000), c.mode, true,
                           std::vector<std::int32_t>(2048, kBenchMaskValue)));
        EXPECT_EQ(console.Text(), c.message);
        EXPECT_TRUE(board.Calls().empty()) << c.message;
    }
}

TEST_F(Fft, TablesShorterThanTheLengthAreRefused) {
    const std::string in = Dc(8, 128);
    // Mode 0 runs with an empty mask, so the refusal here is for the window of 128 entries. In the
    // second call the window is long enough and the mask of 64 entries is too short.
    EXPECT_FALSE(fft.Run(device, in.c_str(), Path("fft.out").c_str(), 16384, 256, 8,
                         std::vector<std::int32_t>(128, 0x8000), 0, true, {}));
    EXPECT_FALSE(fft.Run(device, in.c_str(), Path("fft.out").c_str(), 16384, 128, 8,
                         std::vector<std::int32_t>(128, 0x8000), 1, true, std::vector<std::int32_t>(64, 1)));
    EXPECT_EQ(out.Text(), "Error: FFT tables shorter than the FFT Length: 256\n"
                          "Error: FFT tables shorter than the FFT Length: 128\n");
    EXPECT_TRUE(board.Calls().empty());
}

TEST_F(Fft, ARunsSequenceLoadsEveryEntryTwiceAndDrains) {
    ASSERT_TRUE(RunFft(128, 8, 1, true, Dc(8, 128)));
    // The configuration word goes out three times. The middle write adds bits 12 and 20
    // (0x1207006A + 0x00101000), and the last one clears them again.
    Seq expected{writeCall(0x00, 0x350001EF), writeCall(0x00, 0x3500008F), writeCall(0x0D, 0x1207006A),
                 writeCall(0x0D, 0x1217106A), writeCall(0x0D, 0x1207006A)};
    for (int i = 0; i < 128; ++i) {
        // The second write of an entry repeats it with a marker bit. The window uses bit 16, just
        // above its largest entry 0x8000; the mask needs bit 31, because 100000 is 0x186A0 and has
        // bit 16 set already.
        expected.push_back(writeCall(0x0E, 0x8000));
        expected.push_back(writeCall(0x0E, 0x18000));
    }
    for (int i = 0; i < 128; ++i) {
        expected.push_back(writeCall(0x0F, 100000));
        expected.push_back(writeCall(0x0F, 0x80000000 | 100000));
    }
    // The 8 * 128 samples, four bytes each, go in as one transfer of 4,096 bytes, and the eight
    // runs average to one line of 128 words, 512 bytes. Register 0x06 is raised only after both
    // tables are loaded and lowered before the last reads of 0x82 and 0x86.
    appendCalls(expected, {writeCall(0x06, 1), readCall(0x84), readCall(0x82), pipeInCall(0x80, 4096, 4096),
                           readCall(0x84), pipeOutCall(512, 512), readCall(0x84), readCall(0x82), "Sleep(10)",
                           readCall(0x84), writeCall(0x06, 0), readCall(0x82), readCall(0x86),
                           writeCall(0x00, 0x350001EF)});
    EXPECT_EQ(board.Calls(), expected);
    EXPECT_EQ(board.FftConfig(), 0x1207006Au);
    EXPECT_EQ(out.Text(), "");
}

TEST_F(Fft, WithoutMaskNoMaskEntryIsWritten) {
    ASSERT_TRUE(RunFft(128, 8, 0, true, Dc(8, 128)));
    for (const auto& call : board.Calls()) EXPECT_EQ(call.rfind("WriteRegister(0x0F", 0), std::string::npos);
    EXPECT_TRUE(board.FftMaskTable().empty());
}

TEST_F(Fft, TheOutputForms) {
    struct Case {
        std::uint32_t length, mode;
        bool text;
        std::string expected;
    };
    // Sixteen runs averaged by eight give two lines. In mode 0 a binary line is 128 words of 32
    // bits, with the power 1,000,000 in the first and zeros after it.
    std::string binary0(2 * 512, '\0');
    for (std::size_t line = 0; line < 2; ++line) {
        const std::uint32_t w = 1000000;
        std::memcpy(binary0.data() + line * 512, &w, 4);
    }
    std::string binary1(2 * 512, '\0');
    for (std::size_t line = 0; line < 2; ++line) {
        // In mode 1 the flag shares the word with the power: bit 31 is set because 1,000,000 is
        // above the mask value, and the lower 31 bits keep the power.
        const std::uint32_t w = 0x80000000u | 1000000;
        std::memcpy(binary1.data() + line * 512, &w, 4);
    }
    // A text line starts with its line break, and each value ends with a tab. Mode 1 splits the
    // words into a line of flags and a line of values; mode 3 has flags alone, one bit a bin, so
    // 1,024 bins take 1,024 / 8 = 128 bytes.
    const Case cases[] = {
        {128, 0, true, Repeat("\n1000000\t" + Repeat("0\t", 127), 2)},
        {128, 1, true, Repeat("\n1\t" + Repeat("0\t", 127) + "\n1000000\t" + Repeat("0\t", 127), 2)},
        {128, 3, true, Repeat("\n1\t" + Repeat("0\t", 127), 2)},
        // 1,024 bins: lines of 128 bytes, 1,024 flags a text line.
        {1024, 3, true, Repeat("\n1\t" + Repeat("0\t", 1023), 2)},
        {128, 0, false, binary0},
        {128, 1, false, binary1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " mode " + std::to_string(c.mode) + (c.text ? " text" : " binary"));
        board.Reset();
        board.SetDdr3ReadyAfterTries(0);
        ASSERT_TRUE(RunFft(c.length, 8, c.mode, c.text, Dc(16, c.length)));
        EXPECT_EQ(Output(), c.expected);
        if (c.length == 1024) {
            const auto calls = board.Calls();
            EXPECT_NE(std::find(calls.begin(), calls.end(), pipeOutCall(128, 128)), calls.end());
        }
    }
}

TEST_F(Fft, TheEndChecksRunAfterTheFileIsClosed) {
    struct Case {
        std::uint32_t address, value;
        const char* message;
    };
    // 0x10000B is the planted 0x8 joined with 0x100003, bits the test does not plant, so the
    // message prints the whole register.
    const Case cases[] = {
        {0x82, 0x8, "Error: REG 0x82: 0x10000B\n"},
        {0x86, 0x5, "Error: REG 0x86: 0x5\n"},
    };
    for (const Case& c : cases) {
        board.Reset();
        board.SetDdr3ReadyAfterTries(0);
        board.SetReadValue(c.address, c.value);
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        StreamingFFT f(caseOps);
        const std::string in = Dc(8, 128);
        EXPECT_FALSE(f.Run(device, in.c_str(), Path("fft.out").c_str(), 16384, 128, 8,
                           std::vector<std::int32_t>(128, 0x8000), 0, true, {}));
        EXPECT_EQ(console.Text(), c.message);
        // The run returns false, yet its output is complete and register 0x06 is already lowered:
        // the end checks come after the last line is written.
        EXPECT_EQ(Output(), "\n1000000\t" + Repeat("0\t", 127));
        EXPECT_EQ(board.Register(0x06), 0u);
        EXPECT_EQ(board.Register(0x00), 0x3500008Fu);  // no idle word after a failed check
    }
}

TEST_F(Fft, ADesignThatNeverFinishesEndsAfterTheWaitLimit) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) { f.ddr3NeverReady = true; });
    EXPECT_FALSE(RunFft(128, 8, 0, true, Dc(8, 128)));
    EXPECT_EQ(out.Text(), "Error: Timed out waiting for the FFT to finish.\n");
    // The timeout returns without the closing write of 0, so the register still holds the 1 that
    // started the run.
    EXPECT_EQ(board.Register(0x06), 1u);
}

TEST_F(Fft, AFailedRegisterWriteEndsTheRun) {
    Faults([](vyx::fpga::SimulatedBoardFaults& f) {
        f.failWriteAddress = 0x0E;
        f.failWriteAfter = 3;
    });
    EXPECT_FALSE(RunFft(128, 8, 0, true, Dc(8, 128)));
    EXPECT_EQ(out.Text(), "Error: Register Write Failed.\n");
    EXPECT_EQ(board.Register(0x06), 0u);  // never raised
    EXPECT_EQ(Output(), "");
}

// Drives the same FFT through Command. The typed words are the input file, the output file, the
// length and the averages, followed by one key each for the window, the mode and the file format.
class FftKey : public Fft {
protected:
    bool Key(const std::string& typed) {
        ScriptedConsole script(typed, out.File());
        return fft.Command(device, script.Console(), 16384);
    }
    std::string Prompts(const std::string& in) {
        return "\nInput File Name: Output File Name: FFT Length {128, 256, 512, 1024, 2048}: "
               "FFTs To Average {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}: " +
               in;
    }
    static constexpr const char* kMenus =
        "FFT Window:\n\t1 - Blackman\n\t2 - Hanning\n\t3 - Hamming\n\t4 - Rectangular\n\t"
        "FFT Mode:\n\t1 - Streaming FFT w/o Mask\n\t2 - Streaming FFT w/ Mask\n\t3 - Mask Only\n\t"
        "FFT Output File Format:\n\t1 - Text\n\t2 - Binary\n\tFFT In Progress...\n";
};

TEST_F(FftKey, ALengthOutsideTheFiveEndsBeforeTheTables) {
    EXPECT_FALSE(Key(Dc(8, 128) + " " + Path("fft.out") + " 4096 8 3 2 1"));
    // The averages are still asked for before the length is refused, but no menu is printed and
    // the three keys after them stay unread.
    EXPECT_EQ(out.Text(), Prompts("Error: Invalid FFT Length: 4096\n"));
    EXPECT_TRUE(board.Calls().empty());
}

TEST_F(FftKey, HammingWithMaskInText) {
    ASSERT_TRUE(Key(Dc(8, 128) + " " + Path("fft.out") + " 128 8 3 2 1"));
    EXPECT_EQ(out.Text(), Prompts(kMenus));
    EXPECT_EQ(board.FftConfig(), 0x1207006Au);
    const auto table = FftWindowTable('3', 128);
    std::vector<std::uint32_t> words(table.begin(), table.end());
    EXPECT_EQ(board.FftWindowTable(), words);
    // No prompt asks for mask values: Command fills the mask itself, with 100000 for each of the
    // 128 bins.
    EXPECT_EQ(board.FftMaskTable(), std::vector<std::uint32_t>(128, 100000));
    // Mode 1 in text: a line of flags, then a line of values.
    EXPECT_EQ(Output().substr(0, 3), "\n1\t");
}

TEST_F(FftKey, TheModeAndFormatKeys) {
    struct Case {
        const char* keys;
        bool ok;
        std::string tail;
        std::uint32_t config;  // loaded, 0 for none
        std::string output;
    };
    std::string binary(512, '\0');
    const std::uint32_t dc = 1000000;
    std::memcpy(binary.data(), &dc, 4);
    // The mode key is not the mode number: '1' gives mode 0, '2' mode 1 and '3' mode 3, seen in
    // the top digit of 0x3207006A. Key '5' becomes mode 2, which Run refuses; the window key 'x'
    // before it draws no message.
    const Case cases[] = {
        // Format key '2': binary, the pipe's bytes unchanged.
        {"4 1 2", true, "", 0x0207006A, binary},
        {"4 3 1", true, "", 0x3207006A, "\n1\t" + Repeat("0\t", 127)},
        {"x 5 1", false, "Error: Invalid Mode Value: 2\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        board.Reset();
        board.SetDdr3ReadyAfterTries(0);
        // Without this the refused row could find the output of the row before it and fail its
        // check for an empty file.
        std::filesystem::remove(Path("fft.out"));
        CapturedStream console;
        BoardOps caseOps(BoardStyle::Bench(), console.File(), [this](unsigned ms) { board.Sleep(ms); });
        StreamingFFT f(caseOps);
        ScriptedConsole script(Dc(8, 128) + " " + Path("fft.out") + " 128 8 " + c.keys, console.File());
        EXPECT_EQ(f.Command(device, script.Console(), 16384), c.ok);
        EXPECT_EQ(console.Text(), Prompts(kMenus) + c.tail);
        EXPECT_EQ(board.FftConfig(), c.config);
        EXPECT_EQ(Output(), c.output);
    }
}

TEST_F(FftKey, AveragesOutsideTheRangeAreRefusedByTheRun) {
    EXPECT_FALSE(Key(Dc(8, 128) + " " + Path("fft.out") + " 128 4 4 1 1"));
    // Command checks the length itself but leaves the averages to Run, so the refusal follows all
    // the menus and the progress line, still ahead of the first board call.
    EXPECT_EQ(out.Text(), Prompts(kMenus) + "Error: Invalid FFT Average Value: 4\n");
    EXPECT_TRUE(board.Calls().empty());
}

}  // namespace
}  // namespace vyx::fpgabench::test
