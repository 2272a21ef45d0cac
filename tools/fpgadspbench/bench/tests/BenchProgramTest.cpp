// Scripted runs of the bench program against the simulated board: the start
// and its failures, the module calls in order, the command loop with its
// time lines, the register keys, the advanced menu and the batch commands.
#include "tools/fpgadspbench/bench/FpgaDspBench.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"

#include "platform/os/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace vyx::fpgabench::test {
namespace {

// Time line n shows this value plus n seconds, because the clock that Run installs moves on by one
// at each reading.
constexpr std::time_t kBenchT0 = 1766189261;  // the first time line of every run

// Fixture for whole runs of the program. Run feeds it a script and fake clocks and returns its
// output; Start, Pass and Time build the text expected, and CommandCalls cuts the part of the
// board's call log that belongs to the keys. The board is one object shared by the whole process,
// so it is reset before and after each test.
class BenchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma joins both assignments under the if. The flag is kept apart from the text
        // because a variable set to an empty string differs from one that is not set.
        if (const char* tz = std::getenv("TZ")) m_tz = tz, m_hadTz = true;
        if (const char* pd = std::getenv("VYX_PROGRAMDATA")) m_pd = pd, m_hadPd = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // No settings file: the module library answers with the simulated board.
        ::setenv("VYX_PROGRAMDATA", m_root.Path().c_str(), 1);
        // The build strings set after the reset appear in the "DLL loaded. Built:" line that Start
        // expects. Tests that reset the board between cases set them again for that reason.
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
    }
    void TearDown() override {
        // Puts the environment back as it was, removing a variable that did not exist before, so
        // that later tests in this process see no change. tzset must follow, since the C library
        // keeps the zone it read last.
        if (m_hadTz) ::setenv("TZ", m_tz.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        if (m_hadPd) ::setenv("VYX_PROGRAMDATA", m_pd.c_str(), 1);
        else ::unsetenv("VYX_PROGRAMDATA");
        board.Reset();
    }

    // Runs the program with `args` after the program name and `input` as its console.
    std::string Run(std::vector<const char*> args, const std::string& input = "") {
        // The program name takes the place of argv[0]; the usage text prints it. Tests therefore
        // pass the bitfile as their first argument.
        args.insert(args.begin(), "FpgaDspBench");
        // fmemopen takes a writable buffer and reads straight from it, so the script is copied and
        // must live until the stream is closed.
        std::string script = input;
        // fmemopen may refuse a buffer of size zero, so an empty script is read from /dev/null,
        // which reports the end of input at once.
        std::FILE* in = script.empty() ? std::fopen("/dev/null", "r") : ::fmemopen(script.data(), script.size(), "r");
        CapturedStream out;
        BenchEnvironment env;
        env.in = in;
        env.out = out.File();
        int tick = 0;
        // The count starts at 0 in every Run, so each run has the same time lines. The lambdas
        // hold references to locals, which is sound because env does not outlive this call.
        env.now = [&tick] { return kBenchT0 + tick++; };
        // Read when the program asks, not when env is filled, so a test sets priorityGranted
        // before it calls Run.
        env.raisePriority = [this] { return priorityGranted; };
        env.sleep = [this](unsigned ms) { board.Sleep(ms); };
        // Each reading of the speed tests' clock is 1,250 ms after the last.
        std::uint64_t clockMs = 0;
        // Adding first and subtracting again returns the value from before the step: the readings
        // are 0, 1250, 2500 and so on. A test that reads the clock at its start and its end thus
        // measures 1.250 seconds.
        env.clockMs = [&clockMs] { return (clockMs += 1250) - 1250; };
        exitCode = RunFpgaDspBench(static_cast<int>(args.size()), args.data(), env);
        std::fclose(in);
        return out.Text();
    }

    // ctime_r ends its text with a line break of its own, so the extra "\n" that callers add makes
    // an empty line. It works in local time, which is why SetUp fixes the zone to UTC.
    static std::string Time(int tick) {
        const std::time_t t = kBenchT0 + tick;
        char text[64];
        ::ctime_r(&t, text);
        return text;
    }
    // The output up to the bring-up's end (time line 0).
    std::string Start() {
        // The device lines come from the board's own description, so they follow it if it changes.
        // The FPGA version is the content of register 0x81 printed in hexadecimal, the same value
        // that the key script "R 81" shows.
        return Time(0) + "\n" + "\n---- KM-714 Control Application 02-17-2017 ----\n" +
               "DLL loaded. Built: Feb 17 2017  09:30:00\n" + "Found a device.\n" + deviceLines(board.DeviceInfo()) +
               "Support is enabled.\n" + "FPGA Version: 20170217\n";
    }
    // One pass of the command loop with time lines `tick` and `tick` + 1.
    static std::string Pass(int tick, const std::string& body) {
        // A pass reads the clock twice, and the start has used reading 0. Successive passes
        // therefore begin at 1, 3, 5 and so on; a wrong step here shows up as wrong seconds in the
        // expected text.
        return "Start Time: " + Time(tick) + "\n" + body + "End Time: " + Time(tick + 1) + "\n";
    }
    // The register and pipe calls between the transfer settings and the shutdown.
    std::vector<std::string> CommandCalls() {
        // The setting of the 3000 timeout is the last call of the bring-up, and Close is the first
        // of the shutdown. What lies between them was caused by the keys or the batch command.
        const auto calls = board.Calls();
        auto from = std::find(calls.begin(), calls.end(), "SetTimeout(3000)");
        auto to = std::find(calls.begin(), calls.end(), "Close");
        // A run that did not get through the bring-up gives a marker text instead of an empty
        // list. Otherwise a test expecting no calls would pass although the command phase was not
        // reached.
        if (from == calls.end() || to == calls.end() || to < from) return {"<no command phase>"};
        std::vector<std::string> inner(from + 1, to);
        // The 100 ms waits are taken out so that the lists compared hold the calls to the module.
        // Waits of another length would stay in.
        inner.erase(std::remove(inner.begin(), inner.end(), "Sleep(100)"), inner.end());
        return inner;
    }

    // A reference to the shared board that the program also reaches through the module library;
    // the fixture does not own it.
    vyx::fpga::SimulatedBoard& board = vyx::fpga::SimulatedBoard::instance();
    vyx::test::ScratchFolder m_root;
    bool priorityGranted = true;
    // Holds -1 until Run stores the program's result, so a test that forgot to run the program
    // could not take it for success.
    int exitCode = -1;
    std::string m_tz, m_pd;
    bool m_hadTz = false, m_hadPd = false;
};

// The menu is printed on entry and again after each key that does not leave it. Tests add this
// text once for each printing, so a script with n such keys expects it n + 1 times.
constexpr const char* kBenchAdvancedMenuText =
    "\n\nSelect an option from the menu below:\n1 - Initialize Clock Generator (56 MHz)\n"
    "2 - Calibrate Clock Generator\n3 - Write Clock Generator Register\n4 - Read Clock Generator Register\n"
    "5 - Read All Clock Generator Registers\n6 - Initialize DAC\n7 - Write DAC Register\n8 - Read DAC Register\n"
    "9 - Read All DAC Registers\nA - DAC Test Pattern\nB - Read Sensors\nC - Disk Read Speed Test\n"
    "D - USB Write Speed Test\nE - USB Read Speed Test\nF - Set DAC I/Q Gain\nG - Get DAC I/Q Gain\n"
    "Z - Return To Main Menu\n\n";

// The time line comes even before the arguments are checked. An empty call log means that not even
// LoadLib was tried.
TEST_F(BenchProgram, WithoutTheBitfileItPrintsTheUsageAndLoadsNothing) {
    EXPECT_EQ(Run({}), Time(0) + "\n" + "\nUsage: FpgaDspBench bitfile\n" +
                           "   bitfile   - Configuration file to download.\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(board.Calls().empty());
}

TEST_F(BenchProgram, TheModuleCallsOfARunInOrder) {
    EXPECT_EQ(Run({"top.bit"}, "X"), Start() + Pass(1, ""));
    EXPECT_EQ(exitCode, 0);
    // The expected list follows the bring-up step by step: module start, DDR3, DAC table, clock
    // generator words, calibration, FIFO synchronisation, DAC output, transfer settings, shutdown.
    // The whole log is compared, so an additional, absent or moved call fails the test.
    std::vector<std::string> expected = moduleStartCalls("top.bit");
    appendCalls(expected, ddr3Tries(1, 0x1FF, 0x1EF));
    for (const DacTableEntry& e : kDacInitTable) appendCalls(expected, spiCalls(2, dacWriteWord(e.address, e.value), false));
    for (const std::uint32_t word : kClkGenInitWords) appendCalls(expected, spiCalls(3, word, false));
    // Calibration writes register 6 twice. The two words differ only in 0x00400000, so that bit is
    // first written as 0 and then as 1; swapping the writes would turn the edge round.
    appendCalls(expected, spiCalls(3, clkGenWriteWord(6, 0x080CF3D6), false));
    appendCalls(expected, spiCalls(3, clkGenWriteWord(6, 0x084CF3D6), false));
    appendCalls(expected, fifoSyncAttempt(0));
    appendCalls(expected, spiCalls(2, dacWriteWord(3, 1), false));
    appendCalls(expected, {"EnableAsynchronousTransfers(1)", "SetBTPipePollingInterval(5)", "SetTimeout(3000)", "Close",
                           "Destruct", "FreeLib"});
    EXPECT_EQ(board.Calls(), expected);
    // Checks the state of the board as well as the log: the write to DAC register 3 really arrived
    // and is still there after the shutdown.
    EXPECT_EQ(board.DacRegister(3), 1);
}

TEST_F(BenchProgram, AModuleLibraryThatCannotBeLoadedEndsTheStart) {
    vyx::fpga::SimulatedBoardFaults f;
    f.libraryNotLoadable = true;
    board.SetFaults(f);
    EXPECT_EQ(Run({"top.bit"}, "X"),
              Time(0) + "\n" + "\n---- KM-714 Control Application 02-17-2017 ----\n" +
                  "FrontPanel DLL could not be loaded.\n");
    EXPECT_EQ(exitCode, 0);
    // With no library loaded there is nothing to close, destruct or free, so the log ends after
    // the failed load.
    EXPECT_EQ(board.Calls(), std::vector<std::string>{"LoadLib"});
}

TEST_F(BenchProgram, EachFatalBringUpFailureShutsDownWithItsMessage) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, which lets each case set
        // just its own fault in the table.
        void (*fault)(vyx::fpga::SimulatedBoardFaults&);
        std::string tail;  // after the lines every case shares
    };
    // Shared by the cases in which the device was opened. The first case fails before that and
    // prints neither of these texts.
    const std::string opened = "Found a device.\n" + deviceLines(board.DeviceInfo());
    // The cases follow the order of the bring-up, so each tail shows how far the run came. The
    // DDR3 case, for example, already has its version line, while the version register case stops
    // just before it.
    const Case cases[] = {
        {"no module", [](vyx::fpga::SimulatedBoardFaults& f) { f.noModule = true; },
         "Device could not be opened.  Is one connected?\n\nFPGA could not be initialized.\n"},
        {"configuration", [](vyx::fpga::SimulatedBoardFaults& f) { f.configurationFails = true; },
         opened + "FPGA configuration failed.\n\nFPGA could not be initialized.\n"},
        {"version register", [](vyx::fpga::SimulatedBoardFaults& f) { f.failReadAddress = 0x81; },
         opened + "Support is enabled.\n\nRegister Read Failed.\n"},
        {"DDR3", [](vyx::fpga::SimulatedBoardFaults& f) { f.ddr3NeverReady = true; },
         opened + "Support is enabled.\nFPGA Version: 20170217\n\nError: DDR3 memory initialization failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh board the faults and logged calls of the previous case would mix with
        // those of this one.
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
        vyx::fpga::SimulatedBoardFaults f;
        c.fault(f);
        board.SetFaults(f);
        // The script holds keys that would work, yet no "Start Time" line is expected: after a
        // fatal failure the command loop is not entered.
        EXPECT_EQ(Run({"top.bit"}, "R 81 X"), Time(0) + "\n" + "\n---- KM-714 Control Application 02-17-2017 ----\n" +
                                                  "DLL loaded. Built: Feb 17 2017  09:30:00\n" + c.tail);
        EXPECT_EQ(exitCode, 0);
        const auto calls = board.Calls();
        ASSERT_GE(calls.size(), 3u);
        // The three closing calls must be the last ones and in this order. The size check before
        // keeps calls.end() - 3 inside the list.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                  (std::vector<std::string>{"Close", "Destruct", "FreeLib"}));
        // This call ends a complete bring-up, so its absence shows that the run broke off earlier.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetTimeout(3000)"), 0);
    }
}

TEST_F(BenchProgram, LaterBringUpFailuresArePrintedAndTheRunGoesOn) {
    vyx::fpga::SimulatedBoardFaults f;
    // One stuck busy flag makes every step that uses SPI fail, while the module start, the version
    // register and DDR3 do not depend on it; Start is therefore still expected in full.
    f.spiBusyStuck = true;
    board.SetFaults(f);
    priorityGranted = false;
    // The two devices report the same timeout differently: the DAC's text begins with "Error: ",
    // the clock generator's with an empty line. The expected output alternates between them in the
    // order of the steps.
    const std::string busy = "Error: SPI busy timeout.\n";
    const std::string clkBusy = "\nSPI busy timeout.\n";
    EXPECT_EQ(Run({"top.bit"}, "X"),
              Start() + busy + "\nError: DAC initialization failed.\n" + clkBusy +
                  "\nError: ClkGen initialization failed.\n" + clkBusy + "\nError: ClkGen calibration failed.\n" +
                  busy + "\nError: DAC FIFO synchronization failed.\n" + busy +
                  "\nError: DAC output enable failed.\n" + "\nSet process priority failed.\n" + Pass(1, ""));
    const auto calls = board.Calls();
    // Proves that the run still reached the transfer settings after five failed steps and a
    // refused priority.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTimeout(3000)"), calls.end());
}

TEST_F(BenchProgram, AFifoThatNeverSynchronisesIsTheOnlyFailure) {
    vyx::fpga::SimulatedBoardFaults f;
    f.dacFifoNeverSyncs = true;
    board.SetFaults(f);
    // Enabling the DAC output comes after the synchronisation and prints no error here, so one
    // failed step does not stop the next.
    EXPECT_EQ(Run({"top.bit"}, "X"), Start() + "\nError: DAC FIFO synchronization failed.\n" + Pass(1, ""));
}

// Interactive keys: the text between the time lines and the register calls.
TEST_F(BenchProgram, RegisterKeysCheckTheirAddresses) {
    struct Case {
        const char* script;
        std::string body;
        std::vector<std::string> calls;
    };
    // Addresses are hexadecimal. Reads go up to FF, so "r 100" is refused; writes go up to 7F, so
    // "w 80 5" is refused. A write checks its address only after both prompts, which uses up the
    // 5; otherwise it would be taken for the next key. "zz" is no number and is asked for again,
    // with the prompt repeated. A refused address makes no call.
    const Case cases[] = {
        {"R FF", "\nRead Addr: 0xRead Data: 0x0\n", {"ReadRegister(0xFF)"}},
        {"r 100", "\nRead Addr: 0xInvalid Address.\n", {}},
        {"R 81", "\nRead Addr: 0xRead Data: 0x20170217\n", {"ReadRegister(0x81)"}},
        {"W 7F 5", "\nWrite Addr: 0xWrite Data: 0x", {"WriteRegister(0x7F, 0x5)"}},
        {"w 80 5", "\nWrite Addr: 0xWrite Data: 0xInvalid Address.\n", {}},
        {"R zz 3", "\nRead Addr: 0x\nNot a hexadecimal number of 32 bits.\n\nRead Addr: 0xRead Data: 0x0\n",
         {"ReadRegister(0x03)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
        EXPECT_EQ(Run({"top.bit"}, std::string(c.script) + " X"), Start() + Pass(1, c.body) + Pass(3, ""));
        EXPECT_EQ(CommandCalls(), c.calls);
    }
}

TEST_F(BenchProgram, FailedRegisterCallsOfTheKeys) {
    vyx::fpga::SimulatedBoardFaults f;
    // The faults hit one read and one write address that the bring-up does not need, so the start
    // is unchanged and only the two keys fail.
    f.failReadAddress = 0x20;
    f.failWriteAddress = 0x21;
    board.SetFaults(f);
    EXPECT_EQ(Run({"top.bit"}, "R 20 W 21 1 X"),
              Start() + Pass(1, "\nRead Addr: 0xRegister Read failed.\n") +
                  Pass(3, "\nWrite Addr: 0xWrite Data: 0xRegister Write failed.\n") + Pass(5, ""));
}

TEST_F(BenchProgram, AnyOtherKeyPrintsOnlyTheTimeLines) {
    // Four keys make four passes. Q, B and K print nothing between their time lines and reach no
    // register.
    EXPECT_EQ(Run({"top.bit"}, "Q B K X"), Start() + Pass(1, "") + Pass(3, "") + Pass(5, "") + Pass(7, ""));
    EXPECT_TRUE(CommandCalls().empty());
}

TEST_F(BenchProgram, TheEndOfInputEndsTheRun) {
    // The end of the input is noticed when the key is read, before the "Start Time" line, so no
    // pass appears at all.
    EXPECT_EQ(Run({"top.bit"}, ""), Start());
    // Here the input ends inside a key. The prompt is left open without a line break, but the pass
    // still prints its end time and the program shuts down in the normal way.
    EXPECT_EQ(Run({"top.bit"}, "R"), Start() + Pass(1, "\nRead Addr: 0x"));
    EXPECT_EQ(exitCode, 0);
    const auto calls = board.Calls();
    EXPECT_EQ(calls.back(), "FreeLib");
}

TEST_F(BenchProgram, TheAdvancedMenuTextAndItsRegisterKeys) {
    const std::string menu = kBenchAdvancedMenuText;
    // The whole stay in the menu is one pass of the main loop. "?" only reprints the menu. "4 8"
    // reads clock generator register 8, but "3 8 1" may not write it, while "3 7 1" may. "8 7F"
    // reads a DAC register that "7 7F 1" may not write; "7 30 2" is allowed and "8 31" is refused.
    // A lower-case "z" leaves the menu too.
    EXPECT_EQ(Run({"top.bit"}, "A ? 4 8 3 8 1 3 7 1 8 7F 7 7F 1 7 30 2 8 31 z X"),
              Start() +
                  Pass(1, menu + menu + "\nClkGen Read Addr: 0xClkGen Read Data: 0x20001C08\n" + menu +
                              "\nClkGen Write Addr: 0xClkGen Write Data: 0xInvalid ClkGen Register Address.\n" +
                              menu + "\nClkGen Write Addr: 0xClkGen Write Data: 0x" + menu +
                              "\nDAC Read Addr: 0xDAC Read Data: 0x9\n" + menu +
                              "\nDAC Write Addr: 0xDAC Write Data: 0xInvalid DAC Register Address.\n" + menu +
                              "\nDAC Write Addr: 0xDAC Write Data: 0x" + menu +
                              "\nDAC Read Addr: 0xInvalid Address.\n" + menu) +
                  Pass(3, ""));
    // Only the four accepted entries appear, in script order. The first argument of spiCalls is 0
    // for a DAC read, 1 for a clock generator read, 2 for a DAC write and 3 for a clock generator
    // write; the last one is true for reads.
    std::vector<std::string> expected = spiCalls(1, clkGenReadWord(8), true);
    appendCalls(expected, spiCalls(3, clkGenWriteWord(7, 1), false));
    appendCalls(expected, spiCalls(0, dacReadWord(0x7F), true));
    appendCalls(expected, spiCalls(2, dacWriteWord(0x30, 2), false));
    EXPECT_EQ(CommandCalls(), expected);
}

TEST_F(BenchProgram, TheAdvancedMenuRepeatsTheBringUpSteps) {
    // Only the calls matter here, so the output is dropped. Keys 1, 2 and 6 must send the same
    // words as the start, and 5 and 9 then read the registers back.
    Run({"top.bit"}, "A 1 2 6 5 9 Z X");
    std::vector<std::string> expected;
    for (const std::uint32_t word : kClkGenInitWords) appendCalls(expected, spiCalls(3, word, false));
    appendCalls(expected, spiCalls(3, clkGenWriteWord(6, 0x080CF3D6), false));
    appendCalls(expected, spiCalls(3, clkGenWriteWord(6, 0x084CF3D6), false));
    for (const DacTableEntry& e : kDacInitTable) appendCalls(expected, spiCalls(2, dacWriteWord(e.address, e.value), false));
    for (std::uint32_t r = 0; r <= 7; ++r) appendCalls(expected, spiCalls(1, clkGenReadWord(r), true));
    // The bound is hexadecimal and included: 0x00 to 0x30 are 49 reads.
    for (std::uint32_t r = 0; r <= 0x30; ++r) appendCalls(expected, spiCalls(0, dacReadWord(r), true));
    EXPECT_EQ(CommandCalls(), expected);
}

TEST_F(BenchProgram, BatchCommands) {
    struct Case {
        std::vector<const char*> args;
        const char* script;
        std::string body;
    };
    const Case cases[] = {
        // '1' with 9 further arguments instead of 8 runs nothing.
        {{"top.bit", "1", "a", "b", "c", "d", "e", "f", "g", "h", "i"}, "", ""},
        // A key letter runs once with its prompt; the rest of the script is not read.
        {{"top.bit", "Read"}, "81 R 81", "\nRead Addr: 0xRead Data: 0x20170217\n"},
        {{"top.bit", "9", "play.bin", "0", "zero", "1"}, "", "\nInvalid end offset \"zero\": a decimal number is expected.\n"},
        {{"top.bit", "9", "play.bin", "0", "0"}, "", ""},
    };
    for (const Case& c : cases) {
        // args[0] is the bitfile here, since Run adds the program name later; args[1] is the
        // command.
        SCOPED_TRACE(c.args[1]);
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
        EXPECT_EQ(Run(c.args, c.script), Start() + Pass(1, c.body));
        EXPECT_EQ(exitCode, 0);
        const auto calls = board.Calls();
        EXPECT_EQ(calls.back(), "FreeLib");
    }
    // A batch 'X' ends before the loop's first pass.
    board.Reset();
    board.SetBuildVersion("Feb 17 2017", "09:30:00");
    // The command letter counts in either case, and "R 81" in the script stays unread.
    EXPECT_EQ(Run({"top.bit", "x"}, "R 81"), Start());
    // Nothing was sent for the refused playback arguments.
    board.Reset();
    // "0x10" is hexadecimal and the offsets must be decimal, so the command stops before it
    // touches the board.
    Run({"top.bit", "9", "play.bin", "0x10", "0", "1"});
    EXPECT_TRUE(CommandCalls().empty());
}

// The largest absolute I and Q of the samples the board's generator made.
std::pair<unsigned, unsigned> benchIqMax(const std::vector<std::uint8_t>& samples) {
    unsigned i = 0, q = 0;
    // A sample is four bytes: 16 bits of I, then 16 bits of Q. The condition k + 4 <= size leaves
    // out an incomplete sample at the end and makes an empty buffer give 0 and 0.
    for (std::size_t k = 0; k + 4 <= samples.size(); k += 4) {
        std::int16_t a, b;
        // memcpy avoids reading a 16-bit value through a byte pointer, which has no promised
        // alignment.
        std::memcpy(&a, &samples[k], 2);
        std::memcpy(&b, &samples[k + 2], 2);
        // The value is widened to int before abs, so -32768 becomes 32768, printed as 0x8000,
        // without overflow.
        i = std::max<unsigned>(i, static_cast<unsigned>(std::abs(a)));
        q = std::max<unsigned>(q, static_cast<unsigned>(std::abs(b)));
    }
    return {i, q};
}

std::string benchAbsLines(const std::pair<unsigned, unsigned>& iq) {
    char text[96];
    std::snprintf(text, sizeof text, "ABS(I_MAX):\t0x%X\nABS(Q_MAX):\t0x%X\n", iq.first, iq.second);
    return text;
}

TEST_F(BenchProgram, PulseKeysRunTheirCommandsAndReport) {
    const std::string pulses = m_root.Path().string() + "/pulses.txt";
    const std::string phase = m_root.Path().string() + "/phase.txt";
    const std::string output = m_root.Path().string() + "/out.bin";
    std::FILE* f = std::fopen(pulses.c_str(), "w");
    std::fputs("# VYXB03A bench pulses\n56000000\n0 1e-7 7000000 0\n1e-7 2e-7 -14000000 -6\n", f);
    std::fclose(f);
    f = std::fopen(phase.c_str(), "w");
    std::fputs("8 536870912 0 0.5 0\n4 536870912 0 0.5 1\n", f);
    std::fclose(f);
    struct Case {
        char key;
        std::string script;
        std::string prompts;
        std::string report;  // before the ABS lines ("-" for none)
    };
    // Each case types its answers in the order of its prompts. Key 3 first gives the scale 2, is
    // refused and asked again, then gives 0.5. At four bytes a sample, 68 bytes are 17 samples,
    // and the dual key doubles them to 136 by taking the same file twice. The phase file's rows
    // begin with 8 and 4: 12 samples, 48 bytes.
    const Case cases[] = {
        {'2', pulses + " 1", "\nInput File Name: Enter Scale Factor (0.0, 1.0]: Pulse Creation (To DAC)...\n",
         "DAC Bytes:\t68 (0 KB)\n"},
        {'3', pulses + " " + output + " 2 0.5",
         "\nInput File Name: Output File Name: Enter Scale Factor (0.0, 1.0]: "
         "\nError: Scale Factor 2.000000 is out of range. Valid range is (0.0, 1.0].\n"
         "Enter Scale Factor (0.0, 1.0]: Pulse Creation (To File)...\n",
         ""},
        {'4', pulses + " " + pulses + " 1",
         "\nInput File Name #1: Input File Name #2: Enter Scale Factor (0.0, 1.0]: "
         "Pulse Creation - Dual (To DAC)...\n",
         "DAC Bytes:\t136 (0 KB)\n"},
        {'5', pulses + " " + pulses + " " + output + " 1",
         "\nInput File Name #1: Input File Name #2: Output File Name: Enter Scale Factor (0.0, 1.0]: "
         "Pulse Creation - Dual (To File)...\n",
         ""},
        {'6', phase, "\nInput File Name: Pulse Creation Phase Continuous (To DAC)...\n", "DAC Bytes:\t48 (0 KB)\n-"},
        {'7', phase + " " + output, "\nInput File Name: Output File Name: Pulse Creation Phase Continuous (To File)...\n",
         "File Bytes:\t48 (0 KB)\n-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
        const std::string text = Run({"top.bit"}, std::string(1, c.key) + " " + c.script + " X");
        std::string report = c.report;
        // A trailing "-" is cut off and no ABS lines are added. An empty report, as for keys 3 and
        // 5, goes to the other branch and consists of the ABS lines alone; testing empty() first
        // keeps back() valid.
        if (!report.empty() && report.back() == '-') report.pop_back();
        else report += benchAbsLines(benchIqMax(board.GeneratedPulseSamples()));
        EXPECT_EQ(text, Start() + Pass(1, c.prompts + report) + Pass(3, ""));
    }
    // Batch '3' takes its two unused arguments and still asks for the files.
    board.Reset();
    board.SetBuildVersion("Feb 17 2017", "09:30:00");
    // The script needs no X, because a batch command ends the program after its single pass.
    const std::string text = Run({"top.bit", "3", "a", "b"}, pulses + " " + output + " 1");
    EXPECT_EQ(text, Start() + Pass(1, "\nInput File Name: Output File Name: Enter Scale Factor (0.0, 1.0]: "
                                      "Pulse Creation (To File)...\n" +
                                          benchAbsLines(benchIqMax(board.GeneratedPulseSamples()))));
    // A failed command prints its own line and no report.
    board.Reset();
    board.SetBuildVersion("Feb 17 2017", "09:30:00");
    EXPECT_EQ(Run({"top.bit"}, "2 " + m_root.Path().string() + "/none.txt 1 X"),
              Start() + Pass(1, "\nInput File Name: Enter Scale Factor (0.0, 1.0]: Pulse Creation (To DAC)...\n"
                                "Error: Failed to open input file " + m_root.Path().string() + "/none.txt\n") +
                  Pass(3, ""));
}

// Two pulses of power 10000 at samples 4 and 12, four samples each.
void benchWriteTwoPulses(const std::string& path) {
    std::vector<std::int16_t> iq(64, 0);
    for (int k : {4, 5, 6, 7, 12, 13, 14, 15}) iq[static_cast<std::size_t>(2 * k)] = 100;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(iq.data(), 2, iq.size(), f);
    std::fclose(f);
}

// Reads a whole file in blocks. A file that cannot be opened gives the same empty text as an empty
// file.
std::string benchFileText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

TEST_F(BenchProgram, DetectionRunsFromTheBatchSlotsOrItsPrompts) {
    const std::string samples = m_root.Path().string() + "/two.iq";
    const std::string report = m_root.Path().string() + "/pdw.txt";
    benchWriteTwoPulses(samples);
    // At 1e6 samples a second one sample lasts 1e-06 s. The first pulse starts at sample 4
    // (4e-06), lasts four samples (4e-06), and the next one starts 12 - 4 = 8 samples later
    // (8e-06).
    const std::string golden = "PEAK_PWR\tAVG_PWR\tSTART_TIME\tDURATION\tPRI\n-20\t-20\t4e-06\t4e-06\t8e-06\n";
    // The command takes exactly eight arguments, the last two being zeros here. The c_str()
    // pointers stay valid because both strings live to the end of the test.
    EXPECT_EQ(Run({"top.bit", "1", samples.c_str(), report.c_str(), "1e6", "1e-7", "-20", "1", "0", "0"}),
              Start() + Pass(1, ""));
    EXPECT_EQ(benchFileText(report), golden);
    const auto calls = CommandCalls();
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
              (std::vector<std::string>{"WriteRegister(0x01, 0x17)", "WriteRegister(0x02, 0x1)"}));
    // A window the run refuses, after the report was created.
    board.Reset();
    board.SetBuildVersion("Feb 17 2017", "09:30:00");
    // Window size 3 is not among the allowed ones. The report held a line from the run before, so
    // finding it empty shows that it was created anew before the refusal.
    EXPECT_EQ(Run({"top.bit", "1", samples.c_str(), report.c_str(), "1e6", "1e-7", "-20", "3", "0", "0"}),
              Start() + Pass(1, "Error: 3 is out of range. Valid window size is 1, 2, 4, 8 or 16.\n"));
    EXPECT_EQ(benchFileText(report), "");
    // Interactive: the prompts fill the empty slots.
    board.Reset();
    board.SetBuildVersion("Feb 17 2017", "09:30:00");
    // Only six answers are asked for, although the batch form has eight slots; the last two have
    // no prompt. The result must equal that of the batch run.
    EXPECT_EQ(Run({"top.bit"}, "1 " + samples + " " + report + " 1e6 1e-7 -20 1 X"),
              Start() +
                  Pass(1, "Input File Name: Output File Name: Sample Rate (Hz): Scale Factor: "
                          "Power Threshold (dB): Window Size (1, 2, 4, 8, 16): ") +
                  Pass(3, ""));
    EXPECT_EQ(benchFileText(report), golden);
}

TEST_F(BenchProgram, KeyFRunsTheStreamingFft) {
    const std::string samples = m_root.Path().string() + "/two.iq";
    const std::string spectra = m_root.Path().string() + "/fft.txt";
    benchWriteTwoPulses(samples);
    // After the two file names the answers are: length 128, average 8, window 4 (Rectangular),
    // mode 1 (without mask) and format 1 (Text). X then ends the run. The lists in the prompts
    // show which numbers are accepted.
    EXPECT_EQ(Run({"top.bit"}, "f " + samples + " " + spectra + " 128 8 4 1 1 X"),
              Start() +
                  Pass(1, "\nInput File Name: Output File Name: FFT Length {128, 256, 512, 1024, 2048}: "
                          "FFTs To Average {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, "
                          "65536}: FFT Window:\n\t1 - Blackman\n\t2 - Hanning\n\t3 - Hamming\n\t4 - Rectangular\n\t"
                          "FFT Mode:\n\t1 - Streaming FFT w/o Mask\n\t2 - Streaming FFT w/ Mask\n\t3 - Mask Only\n\t"
                          "FFT Output File Format:\n\t1 - Text\n\t2 - Binary\n\tFFT In Progress...\n") +
                  Pass(3, ""));
    // 64 samples are less than one run of 128: the file is created, no line.
    EXPECT_EQ(benchFileText(spectra), "");
    const auto calls = CommandCalls();
    // Looks at the final register write and one setting only, so the test does not fix the order
    // of the other writes.
    EXPECT_EQ(calls.back(), "WriteRegister(0x00, 0x350001EF)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "WriteRegister(0x0D, 0x207006A)"), calls.end());
}

TEST_F(BenchProgram, KeyNineWithoutBatchArgumentsIsRefused) {
    // The key is refused with a hint about the batch form, no call is made, and the loop carries
    // on with X.
    EXPECT_EQ(Run({"top.bit"}, "9 X"),
              Start() +
                  Pass(1,
                       "\nSingle-threaded playback runs in batch mode only: "
                       "<program> bitfile 9 file start-offset end-offset repeat-count\n") +
                  Pass(3, ""));
    EXPECT_TRUE(CommandCalls().empty());
}

// The USB counter lines that the 64-bit program adds after each playback.
std::string benchUsbLines(const std::string& count, unsigned kb) {
    if constexpr (sizeof(void*) != 8) return "";
    return "USB Bytes Transferred: " + count + " (" + std::to_string(kb) + " KB)\nUSB Data Rate:         0 MBps\n";
}

void benchWriteBytes(const std::string& path, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // All bytes are alike, so a comparison of what the board received depends on the length alone.
    const std::vector<unsigned char> bytes(n, 0x5A);
    std::fwrite(bytes.data(), 1, n, f);
    std::fclose(f);
}

TEST_F(BenchProgram, KeyEightPlaysAFileThroughTheThreadedPlayback) {
    const std::string file = m_root.Path().string() + "/play.bin";
    benchWriteBytes(file, 5000);
    EXPECT_EQ(Run({"top.bit"}, "8 " + file + " 8 " + file + ".none X"),
              Start() +
                  Pass(1, "\nPlayback File Name: DAC Triggered...   \nDAC Bytes : 4,992 (4 KB)\n" +
                              benchUsbLines("4,992", 4)) +
                  Pass(3, "\nPlayback File Name: \nError: Input file could not be opened.\nDAC Triggered...   "
                          "\nFile Playback failed.\n" +
                              benchUsbLines("0", 0)) +
                  Pass(5, ""));
    // The pipe holds the bytes of the first playback only, since the failed one added nothing.
    EXPECT_EQ(board.PipeInBytes(0x81), std::vector<std::uint8_t>(4992, 0x5A));
}

TEST_F(BenchProgram, BatchNinePlaysTheWindowAndEndsTheProgram) {
    const std::string file = m_root.Path().string() + "/play.bin";
    benchWriteBytes(file, 5000);
    const std::string none = file + ".none";
    struct Case {
        std::vector<const char*> args;
        std::string body;
    };
    // The first case plays bytes 1000 to 2000. A repeat count of 1 means once more, so the total
    // is 2 * 1000 = 2000, of which 1,984 are sent. In the third case "-1" is a valid decimal
    // number and passes the argument check; the playback itself then refuses it, so its failure
    // lines appear.
    const Case cases[] = {
        {{"top.bit", "9", file.c_str(), "1000", "2000", "1"},
         "Data in file: 1000, Total data: 2000\nRead Size: 1000  PtsRead 0\nSeek ptr: 1000DAC Bytes : 1,984 (1 KB)\n" +
             benchUsbLines("1,984", 1)},
        {{"top.bit", "9", none.c_str(), "0", "0", "0"},
         "Data in file: 0, Total data: 0\nError: Input file could not be opened.\nFile Playback Failed.\n"
         "DAC Bytes : 0 (0 KB)\n" + benchUsbLines("0", 0)},
        {{"top.bit", "9", file.c_str(), "-1", "0", "0"},
         "Error: The offsets must not be negative.\nFile Playback Failed.\nDAC Bytes : 0 (0 KB)\n" +
             benchUsbLines("0", 0)},
    };
    for (const Case& c : cases) {
        // All three cases use command 9, so the expected text tells them apart better than the key
        // would.
        SCOPED_TRACE(c.body);
        board.Reset();
        board.SetBuildVersion("Feb 17 2017", "09:30:00");
        // The script's key is never read: the program ends after the playback.
        EXPECT_EQ(Run(c.args, "R"), Start() + Pass(1, "Single-Threaded File Playback...\n" + c.body));
    }
}

TEST_F(BenchProgram, AdvancedTestPatternIsFollowedByTheFifoSync) {
    const std::string menu = kBenchAdvancedMenuText;
    // The same letter has two meanings: the first A opens the menu from the main loop, the second
    // starts the test pattern inside it.
    EXPECT_EQ(Run({"top.bit"}, "A A Z X"),
              Start() +
                  Pass(1, menu + "\nWriting Test Pattern To DAC...\n"
                                 "Results: 0x0 (Non-zero bits represent an error on the 16-bit LVDS bus).\n" +
                              menu) +
                  Pass(3, ""));
    const auto calls = CommandCalls();
    const auto sync = fifoSyncAttempt(0);
    ASSERT_GE(calls.size(), sync.size());
    // The last calls of the run must be one complete synchronisation attempt, and the line after
    // checks the register write directly before it. Repeating the synchronisation is thus tied to
    // the end of the pattern test, not just to its presence.
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(sync.size()), calls.end()), sync);
    EXPECT_EQ(calls.end()[-static_cast<std::ptrdiff_t>(sync.size()) - 1], "WriteRegister(0x00, 0x11001EF)");
}

TEST_F(BenchProgram, AdvancedSpeedTestsSensorsAndGains) {
    const std::string menu = kBenchAdvancedMenuText;
    const std::string file = m_root.Path().string() + "/speed.bin";
    // Two units of 0x100000 bytes and three bytes more. Read in 1.25 seconds, that gives 2 / 1.25
    // = 1.60 MB/s, and the three odd bytes do not show.
    benchWriteBytes(file, 2 * 0x100000 + 3);
    std::string sensors;
    char line[256];
    // The expected sensor text is built from the board's own list, so it does not depend on how
    // many sensors there are or on their values.
    for (const okTDeviceSensor& s : board.Sensors()) {
        std::snprintf(line, sizeof line, "\nDescription:\t%s\nName:\t%s\nValue:\t%f\n", s.description, s.name, s.value);
        sensors += line;
    }
    // Every test takes 1,250 ms on the fake clock; 15 bytes move nothing,
    // so no rate is printed.
    EXPECT_EQ(Run({"top.bit"}, "A D 100 D 15 E 47 C " + file + " B F 800 7FF 401 G Z X"),
              Start() +
                  Pass(1, menu + "\nNumber of bytes to write: USB Write Speed Test in Progress...\n"
                                 "Duration: 1.250 seconds -- 0.00 MB/s\n" +
                              menu + "\nNumber of bytes to write: USB Write Speed Test in Progress...\n" + menu +
                              "\nNumber of bytes to read: USB read speed test in progress...\n"
                              "Duration: 1.250 seconds -- 0.00 MB/s\n" +
                              menu + "\nFile Name: File Read Speed Test in Progress...\n"
                                     "Duration: 1.250 seconds -- 1.60 MB/s\n" +
                              menu + sensors + menu +
                              "\nDAC I Gain [0x000, 0x7FF]: 0xError: 0x800 is out of range. Valid range is "
                              "[0x000, 0x7FF].\nDAC I Gain [0x000, 0x7FF]: 0xDAC Q Gain [0x000, 0x7FF]: 0x" +
                              menu + "\nDAC I Gain: 0x7FF\nDAC Q Gain: 0x401\n" + menu) +
                  Pass(3, ""));
    EXPECT_EQ(board.DacRegister(12), 0x7FF);
    EXPECT_EQ(board.DacRegister(13), 0x401);
}

}  // namespace
}  // namespace vyx::fpgabench::test
