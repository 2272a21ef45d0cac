// The bench program's pieces on their own: the command line, the console's
// reads and refusals, the prompts of every key, the batch arguments of
// playback and the byte-count report.
#include "tools/fpgadspbench/bench/BenchCommandLine.h"
#include "tools/fpgadspbench/bench/BenchConsole.h"
#include "tools/fpgadspbench/bench/BenchPrompts.h"
#include "tools/fpgadspbench/bench/BenchReports.h"
#include "tools/fpgadspbench/bench/CountReport.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyx::fpgabench::test {
namespace {

// A console reading `input` and writing into a captured stream.
class ScriptedConsole {
public:
    // Members are set up in the order of their declaration: m_in reads from the buffer of m_input,
    // and console uses both m_in and out. Moving a declaration would hand console a stream that
    // does not exist yet. The input should not be empty, because fmemopen may refuse a size of
    // zero.
    explicit ScriptedConsole(const std::string& input)
        : m_input(input), m_in(::fmemopen(m_input.data(), m_input.size(), "r")), console(m_in, out.File()) {}
    ~ScriptedConsole() { std::fclose(m_in); }
    std::string Text() { return out.Text(); }

private:
    std::string m_input;
    std::FILE* m_in;

public:
    CapturedStream out;
    BenchConsole console;
};

TEST(BenchCommandLineParse, ModesSlotsAndInternalCharacters) {
    struct Case {
        std::vector<const char*> argv;
        bool hasBitfile, batch;
        char command;
        std::vector<std::string> slots;
    };
    // Only the first letter of the command counts, so "Rx" is 'R', and its further arguments are
    // dropped. '1' needs exactly 8 arguments, '3' exactly 2 and '9' exactly 4. A wrong count
    // becomes 'E', or 'P' for '9', and leaves the slots empty.
    const Case cases[] = {
        {{"bench"}, false, false, ' ', {}},
        {{"bench", "top.bit"}, true, false, ' ', {}},
        {{"bench", "top.bit", "Rx", "a", "b"}, true, true, 'R', {}},
        {{"bench", "top.bit", "1", "in", "out", "1e8", "1.0", "-40", "4", "u", "v"}, true, true, '1',
         {"in", "out", "1e8", "1.0", "-40", "4", "u", "v"}},
        {{"bench", "top.bit", "1", "in", "out", "1e8", "1.0", "-40", "4", "u", "v", "w"}, true, true, 'E', {}},
        {{"bench", "top.bit", "1"}, true, true, 'E', {}},
        {{"bench", "top.bit", "3", "a", "b"}, true, true, '3', {"a", "b"}},
        {{"bench", "top.bit", "3", "a"}, true, true, 'E', {}},
        {{"bench", "top.bit", "9", "play.bin", "0", "0", "1"}, true, true, '9', {"play.bin", "0", "0", "1"}},
        {{"bench", "top.bit", "9", "play.bin", "0", "0"}, true, true, 'P', {}},
    };
    for (const Case& c : cases) {
        // The first two cases have no command argument, so argv[2] may be read only when it
        // exists.
        SCOPED_TRACE(c.argv.size() > 2 ? c.argv[2] : "-");
        const BenchCommandLine line = BenchCommandLine::Parse(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(line.hasBitfile, c.hasBitfile);
        EXPECT_EQ(line.batch, c.batch);
        EXPECT_EQ(line.command, c.command);
        std::vector<std::string> slots = c.slots;
        // The parsed line has a fixed number of slots and unused ones are empty, so the expected
        // list is filled up to the same length.
        slots.resize(kBatchSlotCount);
        EXPECT_EQ(std::vector<std::string>(line.slots.begin(), line.slots.end()), slots);
    }
}

TEST(BenchCount, ThousandsSeparatorsAndTheKilobyteReport) {
    // 1000001 checks that zeros inside a group are kept ("001", not "1"). The last value is the
    // largest of 64 bits and has the most separators.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},           {999, "999"},           {1000, "1,000"},
        {1000000, "1,000,000"}, {1000001, "1,000,001"}, {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto& [count, text] : cases) {
        CapturedStream out;
        PrintCount(out.File(), count);
        EXPECT_EQ(out.Text(), text);
    }
    CapturedStream report;
    // The kilobytes are whole units of 1024, rounded down: 1234567 / 1024 = 1205.6, printed as
    // 1205 and without separators.
    ReportByteCount(report.File(), "DAC Bytes:\t", 1234567);
    EXPECT_EQ(report.Text(), "DAC Bytes:\t1,234,567 (1205 KB)\n");
}

TEST(BenchConsoleReads, KeysSkipTheScriptsLineEndsAndNumbersAreCheckedWholly) {
    // Spaces and line ends before the key are skipped. Then "zz" is refused and "0x1F" taken with
    // its prefix; "-3" and "100000000", which needs 33 bits, are refused before "ff".
    // 18446744073709551616 is 2 to the power 64, one too many, so 12 is taken. "x1.5" is refused
    // and 0.25 accepted.
    ScriptedConsole s(" \nR\r\n zz 0x1F -3 100000000 ff 18446744073709551616 12 x1.5 0.25");
    EXPECT_EQ(s.console.ReadKey(), 'R');
    std::uint32_t hex = 0;
    EXPECT_TRUE(s.console.AskHex("A: 0x", hex));
    EXPECT_EQ(hex, 0x1Fu);
    EXPECT_TRUE(s.console.AskHex("B: 0x", hex));
    EXPECT_EQ(hex, 0xFFu);
    std::uint64_t count = 0;
    EXPECT_TRUE(s.console.AskDecimal("C: ", count));
    EXPECT_EQ(count, 12u);
    double v = 0;
    EXPECT_TRUE(s.console.AskDouble("D: ", v));
    EXPECT_EQ(v, 0.25);
    // The script is used up. The prompt is still printed, the call returns false, and a later
    // ReadKey gives EOF.
    EXPECT_FALSE(s.console.AskHex("E: 0x", hex));
    EXPECT_TRUE(s.console.Ended());
    EXPECT_EQ(s.console.ReadKey(), EOF);
    // Each refused word costs one message and one repeated prompt. B has two refusals and so shows
    // its prompt three times.
    EXPECT_EQ(s.Text(),
              "A: 0x\nNot a hexadecimal number of 32 bits.\nA: 0x"
              "B: 0x\nNot a hexadecimal number of 32 bits.\nB: 0x\nNot a hexadecimal number of 32 bits.\nB: 0x"
              "C: \nNot a decimal number of 64 bits.\nC: "
              "D: \nNot a number.\nD: "
              "E: 0x");
}

TEST(BenchPromptsScale, OneIsAcceptedZeroAndNanAreRefused) {
    // The range leaves out 0 and includes 1. A comparison with nan is false, so a check that only
    // looked for values too small or too large would let it through.
    ScriptedConsole s("0.0 nan 1.5 1.0");
    double scale = -1;
    ASSERT_TRUE(AskScaleFactor(s.console, scale));
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(s.Text(),
              "Enter Scale Factor (0.0, 1.0]: "
              "\nError: Scale Factor 0.000000 is out of range. Valid range is (0.0, 1.0].\n"
              "Enter Scale Factor (0.0, 1.0]: "
              "\nError: Scale Factor nan is out of range. Valid range is (0.0, 1.0].\n"
              "Enter Scale Factor (0.0, 1.0]: "
              "\nError: Scale Factor 1.500000 is out of range. Valid range is (0.0, 1.0].\n"
              "Enter Scale Factor (0.0, 1.0]: ");
}

TEST(BenchPromptsGain, SevenFfIsAcceptedEightHundredRefused) {
    ScriptedConsole s("800 7FF 800 0");
    std::uint32_t i = 0, q = 1;
    ASSERT_TRUE(AskDacIQGain(s.console, i, q));
    EXPECT_EQ(i, 0x7FFu);
    EXPECT_EQ(q, 0u);
    EXPECT_EQ(s.Text(),
              "\nDAC I Gain [0x000, 0x7FF]: 0x"
              "Error: 0x800 is out of range. Valid range is [0x000, 0x7FF]."
              "\nDAC I Gain [0x000, 0x7FF]: 0x"
              "DAC Q Gain [0x000, 0x7FF]: 0x"
              "Error: 0x800 is out of range. Valid range is [0x000, 0x7FF].\n"
              "DAC Q Gain [0x000, 0x7FF]: 0x");
}

TEST(BenchPromptsKeys, EachKeyAsksForItsFilesAndScale) {
    struct Case {
        char key;
        const char* input;
        const char* text;
        std::vector<std::string> files;
        double scale;
    };
    // The files are kept in the order of the prompts, the output file last. Keys 6, 7 and 8 do not
    // ask for a scale and leave it at 0.0. Key 8 ends at its prompt, without a progress line.
    const Case cases[] = {
        {'2', "p.txt 0.5", "\nInput File Name: Enter Scale Factor (0.0, 1.0]: Pulse Creation (To DAC)...\n",
         {"p.txt"}, 0.5},
        {'3', "p.txt o.bin 1",
         "\nInput File Name: Output File Name: Enter Scale Factor (0.0, 1.0]: Pulse Creation (To File)...\n",
         {"p.txt", "o.bin"}, 1.0},
        {'4', "a b 0.25",
         "\nInput File Name #1: Input File Name #2: Enter Scale Factor (0.0, 1.0]: "
         "Pulse Creation - Dual (To DAC)...\n",
         {"a", "b"}, 0.25},
        // Key '5' asks once: its command checks the range.
        {'5', "a b o 2.0",
         "\nInput File Name #1: Input File Name #2: Output File Name: Enter Scale Factor (0.0, 1.0]: "
         "Pulse Creation - Dual (To File)...\n",
         {"a", "b", "o"}, 2.0},
        {'6', "p.txt", "\nInput File Name: Pulse Creation Phase Continuous (To DAC)...\n", {"p.txt"}, 0.0},
        {'7', "p.txt o.bin", "\nInput File Name: Output File Name: Pulse Creation Phase Continuous (To File)...\n",
         {"p.txt", "o.bin"}, 0.0},
        {'8', "play.bin", "\nPlayback File Name: ", {"play.bin"}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ScriptedConsole s(c.input);
        KeyArguments args;
        ASSERT_TRUE(AskKeyArguments(s.console, c.key, args));
        EXPECT_EQ(s.Text(), c.text);
        EXPECT_EQ(args.files, c.files);
        EXPECT_EQ(args.scale, c.scale);
    }
    ScriptedConsole other("x");
    KeyArguments args;
    // 'R' is not a key of this function: it returns false and prints nothing, which leaves the
    // prompts to the caller.
    EXPECT_FALSE(AskKeyArguments(other.console, 'R', args));
    EXPECT_EQ(other.Text(), "");
}

TEST(BenchPromptsKeys, AFileNameLongerThan127CharactersIsAskedAgain) {
    const std::string longest(127, 'n');
    // The first name has 128 characters, one above the limit. It is dropped as a whole; if its
    // last letter were left in the input, the second prompt would take "x" as the name.
    ScriptedConsole s(longest + "x " + longest);
    KeyArguments args;
    ASSERT_TRUE(AskKeyArguments(s.console, '8', args));
    EXPECT_EQ(args.files, std::vector<std::string>{longest});
    EXPECT_EQ(s.Text(), "\nPlayback File Name: \nFile name longer than 127 characters.\n\nPlayback File Name: ");
}

TEST(BenchPromptsKeys, TheEndOfInputEndsThePrompt) {
    ScriptedConsole s("a.txt");
    KeyArguments args;
    // Key 3 needs two names and a scale, but the input holds one name. The second prompt is
    // printed before the end is noticed, and the scale is not asked for.
    EXPECT_FALSE(AskKeyArguments(s.console, '3', args));
    EXPECT_EQ(s.Text(), "\nInput File Name: Output File Name: ");
}

TEST(BenchPromptsSpeedTests, EachTestAsksForItsFileOrCount) {
    struct Case {
        char key;
        const char* input;
        const char* text;
        std::string file;
        std::uint64_t count;
    };
    // The keys work in either case, as 'd' shows. Only 'C' fills the file, and only the other two
    // fill the count. The last count is 2 to the power 64 minus 1, the largest one accepted.
    const Case cases[] = {
        {'C', "disk.bin", "\nFile Name: File Read Speed Test in Progress...\n", "disk.bin", 0},
        {'d', "x 1048576", "\nNumber of bytes to write: \nNot a decimal number of 64 bits.\n"
                           "\nNumber of bytes to write: USB Write Speed Test in Progress...\n", "", 1048576},
        {'E', "18446744073709551615", "\nNumber of bytes to read: USB read speed test in progress...\n", "",
         18446744073709551615ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ScriptedConsole s(c.input);
        SpeedTestArguments args;
        ASSERT_TRUE(AskSpeedTest(s.console, c.key, args));
        EXPECT_EQ(s.Text(), c.text);
        EXPECT_EQ(args.file, c.file);
        EXPECT_EQ(args.byteCount, c.count);
    }
}

TEST(BenchReportsLines, TheResultLinesOfTheCommands) {
    CapturedStream out;
    // The calls cover the special cases: a failed threaded playback prints no byte count, while a
    // failed single-threaded one prints its message and the count 0 as well. The test pattern
    // result -1 prints nothing, so three calls leave two lines.
    ReportDacBytesAndIQMax(out.File(), 1234567, 0x7FFF, 0x12);
    ReportIQMax(out.File(), 0, 0x8000);
    ReportThreadedPlayback(out.File(), kPlaybackFailed);
    ReportThreadedPlayback(out.File(), 2048);
    ReportSingleThreadedPlayback(out.File(), false, 0);
    ReportSingleThreadedPlayback(out.File(), true, 1000000);
    ReportTestPattern(out.File(), -1);
    ReportTestPattern(out.File(), 0);
    ReportTestPattern(out.File(), 0x8001);
    ReportDacIQGain(out.File(), 0x7FF, 0x3);
    EXPECT_EQ(out.Text(),
              "DAC Bytes:\t1,234,567 (1205 KB)\nABS(I_MAX):\t0x7FFF\nABS(Q_MAX):\t0x12\n"
              "ABS(I_MAX):\t0x0\nABS(Q_MAX):\t0x8000\n"
              "\nFile Playback failed.\n"
              "\nDAC Bytes : 2,048 (2 KB)\n"
              "File Playback Failed.\nDAC Bytes : 0 (0 KB)\n"
              "DAC Bytes : 1,000,000 (976 KB)\n"
              "Results: 0x0 (Non-zero bits represent an error on the 16-bit LVDS bus).\n"
              "Results: 0x8001 (Non-zero bits represent an error on the 16-bit LVDS bus).\n"
              "\nDAC I Gain: 0x7FF\nDAC Q Gain: 0x3\n");
}

TEST(BenchPromptsPlayback, BatchArgumentsAreDecimalNumbersOrRefused) {
    // After the bitfile and the command, the file, start offset, end offset and repeat count land
    // in slots 0 to 3; the table of refusals below counts its slots the same way.
    const char* base[] = {"bench", "top.bit", "9", "play.bin", "16", "0", "3"};
    BenchCommandLine line = BenchCommandLine::Parse(7, base);
    PlaybackBatchArguments args;
    CapturedStream ok;
    ASSERT_TRUE(PreparePlaybackBatch(line, ok.File(), args));
    EXPECT_EQ(args.file, "play.bin");
    EXPECT_EQ(args.startOffset, 16);
    EXPECT_EQ(args.endOffset, 0);
    EXPECT_EQ(args.repeatCount, 3);
    EXPECT_EQ(ok.Text(), "");

    struct Bad {
        std::size_t slot;
        const char* text;
        const char* message;
    };
    // The large numbers lie just outside their types: 9223372036854775808 is 2 to the power 63,
    // one above the largest signed 64-bit offset, and 2147483648 is 2 to the power 31, one above
    // the largest signed 32-bit repeat count. The message quotes the text as it was given.
    const Bad bad[] = {
        {1, "0x10", "\nInvalid start offset \"0x10\": a decimal number is expected.\n"},
        {2, "", "\nInvalid end offset \"\": a decimal number is expected.\n"},
        {2, "9223372036854775808", "\nInvalid end offset \"9223372036854775808\": a decimal number is expected.\n"},
        {3, "2147483648", "\nInvalid repeat count \"2147483648\": a decimal number is expected.\n"},
        {3, "1.5", "\nInvalid repeat count \"1.5\": a decimal number is expected.\n"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        // Only one slot of a valid line is changed, so the message can come from that slot alone.
        BenchCommandLine changed = line;
        changed.slots[b.slot] = b.text;
        CapturedStream out;
        EXPECT_FALSE(PreparePlaybackBatch(changed, out.File(), args));
        EXPECT_EQ(out.Text(), b.message);
    }
    const char* interactive[] = {"bench", "top.bit"};
    CapturedStream refused;
    // A line without a command carries no playback arguments. It gets the hint about batch mode
    // instead of a complaint about an offset.
    EXPECT_FALSE(PreparePlaybackBatch(BenchCommandLine::Parse(2, interactive), refused.File(), args));
    EXPECT_EQ(refused.Text(),
              "\nSingle-threaded playback runs in batch mode only: "
              "<program> bitfile 9 file start-offset end-offset repeat-count\n");
}

}  // namespace
}  // namespace vyx::fpgabench::test
