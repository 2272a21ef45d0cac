/*
 * Runs one bench session on one device, from loading the FrontPanel library to releasing it.
 * RunFpgaDspBench parses the command line and hands it to a session, whose Run goes through
 * BringUp, CommandLoop and Shutdown. The loop sends each key to a command method, which typically
 * gathers arguments, checks address limits, calls a board, pulse, playback or diagnostics object
 * and prints the outcome. The commands share one device handle, one console and one BoardOps
 * object. Failures show up as printed lines, while the exit code stays 0.
 */
#include "tools/fpgadspbench/bench/FpgaDspBench.h"

#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/os/ThreadPriority.h"
#include "tools/fpgadspbench/analysis/PulseDetection.h"
#include "tools/fpgadspbench/analysis/StreamingFFT.h"
#include "tools/fpgadspbench/bench/BenchCommandLine.h"
#include "tools/fpgadspbench/bench/BenchConsole.h"
#include "tools/fpgadspbench/bench/BenchPrompts.h"
#include "tools/fpgadspbench/bench/BenchReports.h"
#include "tools/fpgadspbench/bench/CountReport.h"
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/board/BoardRegisters.h"
#include "tools/fpgadspbench/diagnostics/BenchDiagnostics.h"
#include "tools/fpgadspbench/playback/FilePlayback.h"
#include "tools/fpgadspbench/pulse/PulseCreation.h"

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyx::fpgabench {

namespace {

// Transfer settings that BringUp applies once the board steps are done.
constexpr int kAsyncTransfersOn = 1;
constexpr int kPipePollingIntervalMs = 5;
constexpr int kTransferTimeoutMs = 3000;

// Display text only: the keys are bound in the switch of AdvancedMenu, so the two must be kept in
// step.
constexpr const char* kAdvancedMenu =
    "\n\nSelect an option from the menu below:\n"
    "1 - Initialize Clock Generator (56 MHz)\n"
    "2 - Calibrate Clock Generator\n"
    "3 - Write Clock Generator Register\n"
    "4 - Read Clock Generator Register\n"
    "5 - Read All Clock Generator Registers\n"
    "6 - Initialize DAC\n"
    "7 - Write DAC Register\n"
    "8 - Read DAC Register\n"
    "9 - Read All DAC Registers\n"
    "A - DAC Test Pattern\n"
    "B - Read Sensors\n"
    "C - Disk Read Speed Test\n"
    "D - USB Write Speed Test\n"
    "E - USB Read Speed Test\n"
    "F - Set DAC I/Q Gain\n"
    "G - Get DAC I/Q Gain\n"
    "Z - Return To Main Menu\n\n";

// One run of the program: the device, the console and the board operations.
class BenchSession {
public:
    // Members are initialized in the order they are declared, not in the order of this list.
    // m_console and m_ops must therefore stay declared ahead of the pulse, detection, FFT,
    // playback and diagnostics members that are built from them.
    BenchSession(const BenchCommandLine& line, const BenchEnvironment& env)
        : m_line(line), m_env(env), m_out(env.out), m_console(env.in, env.out),
          m_ops(BoardStyle::Bench(), env.out, env.sleep), m_pulses(m_ops),
          m_detection(m_ops, m_console), m_fft(m_ops), m_playback(m_ops), m_diagnostics(m_ops, env.clockMs) {}

    int Run();

private:
    void PrintTime(const char* format);
    bool BringUp();
    void Shutdown();
    void CommandLoop();
    void RunCommand(char command);
    void ReadRegisterCommand();
    void WriteRegisterCommand();
    void PlaybackThreadedCommand();
    void PlaybackBatchCommand();
    void UsbCountersAfterPlayback();
    void TestPatternCommand();
    void SpeedTestCommand(char key);
    void SetGainCommand();
    void GetGainCommand();
    void PulseCreationCommand(char key);
    void AdvancedMenu();
    void ClkGenWriteCommand();
    void ClkGenReadCommand();
    void DacWriteCommand();
    void DacReadCommand();

    // References, not copies: the command line and the environment must both outlive the session.
    const BenchCommandLine& m_line;
    const BenchEnvironment& m_env;
    std::FILE* m_out;
    BenchConsole m_console;
    BoardOps m_ops;
    PulseCreation m_pulses;
    PulseDetection m_detection;
    StreamingFFT m_fft;
    FilePlayback m_playback;
    BenchDiagnostics m_diagnostics;
    // The key being run. 'X' or 'x' ends CommandLoop, and the initial blank matches no command.
    char m_command = ' ';
    // Set by Run after the library is loaded and null again after Shutdown.
    okFrontPanel_HANDLE m_device = nullptr;
};

// format must hold exactly one %s. The text from ctime_r already ends in a newline, so a format
// ending in "\n" leaves a blank line after the time.
void BenchSession::PrintTime(const char* format) {
    // An environment without a clock function falls back to the system time.
    const std::time_t now = m_env.now ? m_env.now() : std::time(nullptr);
    // ctime_r needs at least 26 bytes. If it fails, the time is printed as empty text.
    char text[64];
    if (::ctime_r(&now, text) == nullptr) text[0] = '\0';
    std::fprintf(m_out, format, text);
}

// The two early returns come before a device handle exists, so they have nothing to release. Once
// the handle is constructed, every path goes through Shutdown.
int BenchSession::Run() {
    PrintTime("%s\n");
    if (!m_line.hasBitfile) {
        std::fprintf(m_out, "\nUsage: %s bitfile\n", m_line.programName.c_str());
        std::fputs("   bitfile   - Configuration file to download.\n", m_out);
        std::fflush(m_out);
        return 0;
    }
    // In batch mode this is the one command to run. In interactive mode the first key replaces it,
    // unless it is already 'X', which keeps the loop from starting.
    m_command = m_line.command;
    std::fputs("\n---- KM-714 Control Application 02-17-2017 ----\n", m_out);
    if (okFrontPanelDLL_LoadLib(nullptr) == 0) {
        std::fputs("FrontPanel DLL could not be loaded.\n", m_out);
        std::fflush(m_out);
        return 0;
    }
    char date[32] = "";
    char time[32] = "";
    okFrontPanelDLL_GetVersion(date, time);
    std::fprintf(m_out, "DLL loaded. Built: %s  %s\n", date, time);
    m_device = okFrontPanel_Construct();
    // A failed BringUp skips the commands but not the shutdown, since the handle and the library
    // are held either way.
    if (BringUp()) CommandLoop();
    Shutdown();
    return 0;
}

// Configuration, the version read and memory setup are required, and the first failure among them
// ends the session. The order matters: the version register can be read only once the FPGA has
// been configured. The DAC and clock steps that follow just print a line on failure, so the
// advanced menu stays reachable to repeat initialization or calibration by hand.
bool BenchSession::BringUp() {
    if (!m_ops.InitializeFPGA(m_device, m_line.bitfile.c_str(), "")) {
        std::fputs("\nFPGA could not be initialized.\n", m_out);
        return false;
    }
    std::uint32_t version = 0;
    // FrontPanel calls return 0 for success, so any other value is a failure.
    if (okFrontPanel_ReadRegister(m_device, REG_FPGA_VERSION, &version) != 0) {
        std::fputs("\nRegister Read Failed.\n", m_out);
        return false;
    }
    std::fprintf(m_out, "FPGA Version: %X\n", version);
    if (!m_ops.InitializeMemory(m_device)) {
        std::fputs("\nError: DDR3 memory initialization failed.\n", m_out);
        return false;
    }
    // The board steps after the memory each go on after a failure.
    if (!m_ops.InitializeDAC(m_device)) std::fputs("\nError: DAC initialization failed.\n", m_out);
    if (!m_ops.InitializeClkGen(m_device)) std::fputs("\nError: ClkGen initialization failed.\n", m_out);
    if (!m_ops.CalClkGen(m_device)) std::fputs("\nError: ClkGen calibration failed.\n", m_out);
    if (!m_ops.DacFifoSync(m_device)) std::fputs("\nError: DAC FIFO synchronization failed.\n", m_out);
    if (!m_ops.DacOutputEnable(m_device)) std::fputs("\nError: DAC output enable failed.\n", m_out);
    // A missing function counts as a refusal. Either way only a line is printed and start-up goes
    // on.
    const bool raised = m_env.raisePriority ? m_env.raisePriority() : false;
    if (!raised) std::fputs("\nSet process priority failed.\n", m_out);
    // These settings come last, so they are not yet in force during the board steps above.
    okFrontPanel_EnableAsynchronousTransfers(m_device, kAsyncTransfersOn);
    okFrontPanel_SetBTPipePollingInterval(m_device, kPipePollingIntervalMs);
    okFrontPanel_SetTimeout(m_device, kTransferTimeoutMs);
    return true;
}

// The order is fixed: the handle is closed before it is destroyed, and the library is released
// only afterwards because both calls live in it. The flush at the end pushes out buffered lines
// when the output is redirected.
void BenchSession::Shutdown() {
    okFrontPanel_Close(m_device);
    okFrontPanel_Destruct(m_device);
    m_device = nullptr;
    okFrontPanelDLL_FreeLib();
    std::fflush(m_out);
}

// Interactive mode reads a key per pass, while batch mode runs the stored command once. An 'X' key
// still goes through RunCommand, which does nothing with it, so its start and end times are
// printed before the loop condition stops the loop.
void BenchSession::CommandLoop() {
    while (m_command != 'X' && m_command != 'x') {
        if (!m_line.batch) {
            // Kept as an int until EOF has been ruled out; in a char, EOF could not be told from a
            // byte of 0xFF.
            const int key = m_console.ReadKey();
            // The end of the input ends the program as 'X' would.
            if (key == EOF) break;
            m_command = static_cast<char>(key);
        }
        PrintTime("Start Time: %s\n");
        RunCommand(m_command);
        PrintTime("End Time: %s\n");
        // Ended covers input that ran out inside a command's own prompts, so no further key is
        // awaited.
        if (m_line.batch || m_console.Ended()) break;
    }
}

// Letters work in both cases. Key '8' asks for its file on the console, while '9' takes its
// arguments from the command-line slots.
void BenchSession::RunCommand(char command) {
    switch (command) {
    case 'R':
    case 'r':
        ReadRegisterCommand();
        break;
    case 'W':
    case 'w':
        WriteRegisterCommand();
        break;
    case 'A':
    case 'a':
        AdvancedMenu();
        break;
    case '1': {
        // All eight slots are handed over in both modes, so the detection command receives them
        // even when it was started by a key press.
        const auto& s = m_line.slots;
        m_detection.Run(m_device, kBenchBufferLength, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        break;
    }
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
        PulseCreationCommand(command);
        break;
    case 'F':
    case 'f':
        m_fft.Command(m_device, m_console, kBenchBufferLength);
        break;
    case '8':
        PlaybackThreadedCommand();
        break;
    case '9':
        PlaybackBatchCommand();
        break;
    default:
        // 'X' ends the loop; any other key runs nothing.
        break;
    }
}

// The address is checked before the device is touched. It is unsigned, so an upper limit is
// enough.
void BenchSession::ReadRegisterCommand() {
    std::uint32_t address = 0;
    if (!m_console.AskHex("\nRead Addr: 0x", address)) return;
    if (address > kLastReadableRegister) {
        std::fputs("Invalid Address.\n", m_out);
        return;
    }
    std::uint32_t data = 0;
    // data is printed only after a successful read; after a failure its 0 would look like a
    // register value.
    if (okFrontPanel_ReadRegister(m_device, address, &data) != 0) std::fputs("Register Read failed.\n", m_out);
    else std::fprintf(m_out, "Read Data: 0x%X\n", data);
}

// Both values are asked for before the address is checked, so scripted input must supply the data
// even for an address that is refused. The limit is a separate constant from the one for reading.
void BenchSession::WriteRegisterCommand() {
    std::uint32_t address = 0;
    std::uint32_t data = 0;
    if (!m_console.AskHex("\nWrite Addr: 0x", address) || !m_console.AskHex("Write Data: 0x", data)) return;
    if (address > kLastWritableRegister) {
        std::fputs("Invalid Address.\n", m_out);
        return;
    }
    if (okFrontPanel_WriteRegister(m_device, address, data) != 0) std::fputs("Register Write failed.\n", m_out);
}

// Relies on AskKeyArguments having sized the file list for this key: one name for '2' and '6', two
// for '3', '4' and '7', three for '5'. Adding a key means changing the prompt table, this switch
// and the one in RunCommand. A result is printed only when the pulse call returns true, since the
// counts and maxima are otherwise still the zeros set here or partial.
void BenchSession::PulseCreationCommand(char key) {
    KeyArguments args;
    if (!AskKeyArguments(m_console, key, args)) return;
    const std::vector<std::string>& f = args.files;
    std::uint32_t iMax = 0;
    std::uint32_t qMax = 0;
    std::uint64_t count = 0;
    switch (key) {
    case '2':
        if (m_pulses.PulseCreationToDac(m_device, f[0].c_str(), kBenchBufferLength, args.scale, count, iMax, qMax))
            ReportDacBytesAndIQMax(m_out, count, iMax, qMax);
        break;
    case '3':
        if (m_pulses.PulseCreationToFile(m_device, f[0].c_str(), f[1].c_str(), kBenchBufferLength, args.scale, iMax,
                                         qMax))
            ReportIQMax(m_out, iMax, qMax);
        break;
    case '4':
        // The second input has a buffer length of its own, passed right after its name.
        if (m_pulses.PulseCreationDualToDac(m_device, f[0].c_str(), kBenchBufferLength, f[1].c_str(),
                                            kSecondPulseBufferLength, args.scale, count, iMax, qMax))
            ReportDacBytesAndIQMax(m_out, count, iMax, qMax);
        break;
    case '5':
        // The argument order differs from the dual call for '4': all three names come first, then
        // both buffer lengths. The scale may lie outside (0, 1] here because the prompt for '5'
        // accepts any number.
        if (m_pulses.PulseCreationDualToFile(m_device, f[0].c_str(), f[1].c_str(), f[2].c_str(), kBenchBufferLength,
                                             kSecondPulseBufferLength, args.scale, iMax, qMax))
            ReportIQMax(m_out, iMax, qMax);
        break;
    case '6':
        // The phase-continuous calls take no scale and return no maxima, so there is only a byte
        // count to report.
        if (m_pulses.PulseCreationPhaseContinuousToDac(m_device, f[0].c_str(), kBenchBufferLength, count))
            ReportByteCount(m_out, "DAC Bytes:\t", count);
        break;
    case '7':
        if (m_pulses.PulseCreationPhaseContinuousToFile(m_device, f[0].c_str(), f[1].c_str(), kBenchBufferLength,
                                                        count))
            ReportByteCount(m_out, "File Bytes:\t", count);
        break;
    default:
        break;
    }
}

// The 64-bit program reports the design's USB counters after each playback.
void BenchSession::UsbCountersAfterPlayback() {
    // Decided at compile time from the pointer size; a 32-bit build prints no counters.
    if constexpr (sizeof(void*) == 8) m_diagnostics.PrintUsbCounters(m_device);
}

// The single return value of the playback carries either the byte count or the failure mark, and
// ReportThreadedPlayback tells them apart. The counters are printed after a failed playback as
// well.
void BenchSession::PlaybackThreadedCommand() {
    KeyArguments args;
    if (!AskKeyArguments(m_console, '8', args)) return;
    ReportThreadedPlayback(m_out, m_playback.PlaybackFileThreaded(m_device, args.files[0].c_str(), kBenchBufferLength));
    UsbCountersAfterPlayback();
}

// Interactive use is turned away by PreparePlaybackBatch, which prints the reason, and the menu
// loop then carries on.
void BenchSession::PlaybackBatchCommand() {
    PlaybackBatchArguments args;
    if (!PreparePlaybackBatch(m_line, m_out, args)) return;
    std::fputs("Single-Threaded File Playback...\n", m_out);
    // Both keep these values when the offsets are refused, so the report then prints the failure
    // line and a count of 0 (0 KB).
    std::uint64_t dacBytes = 0;
    bool played = false;
    // A negative offset would be taken as one beyond any file.
    if (args.startOffset < 0 || args.endOffset < 0) {
        std::fputs("Error: The offsets must not be negative.\n", m_out);
    } else {
        // The casts keep the values because negative offsets were excluded just above.
        played = m_playback.PlaybackFile(m_device, args.file.c_str(), kBenchBufferLength, dacBytes,
                                         static_cast<std::uint64_t>(args.startOffset),
                                         static_cast<std::uint64_t>(args.endOffset), args.repeatCount);
    }
    ReportSingleThreadedPlayback(m_out, played, dacBytes);
    UsbCountersAfterPlayback();
    // Makes the loop condition end the program after the playback, whether it succeeded or not.
    m_command = 'X';
}

// The FIFO is synchronized again after the pattern whatever the test returned, and a failure there
// gets its own line.
void BenchSession::TestPatternCommand() {
    std::fputs("\nWriting Test Pattern To DAC...\n", m_out);
    ReportTestPattern(m_out, m_diagnostics.DacTestPattern(m_device, kBenchTestPattern));
    if (!m_ops.DacFifoSync(m_device)) std::fputs("\nDAC FIFO sync failure.\n", m_out);
}

// AskSpeedTest has already refused any key that is not one of the three, so exactly one of the
// tests below runs.
void BenchSession::SpeedTestCommand(char key) {
    SpeedTestArguments args;
    if (!AskSpeedTest(m_console, key, args)) return;
    // Starts as a failure value. Only a result above 0 is passed on as a rate; 0 and negative
    // results print nothing here.
    std::int64_t result = -1;
    // The disk test is the only one that takes a file name and no device.
    if (key == 'C' || key == 'c') result = m_diagnostics.DiskReadSpeedTest(args.file.c_str(), kBenchBufferLength);
    if (key == 'D' || key == 'd') result = m_diagnostics.UsbWriteSpeedTest(m_device, args.byteCount, kBenchBufferLength);
    if (key == 'E' || key == 'e') result = m_diagnostics.UsbReadSpeedTest(m_device, args.byteCount, kBenchBufferLength);
    if (result > 0) m_diagnostics.PrintTransferRate(static_cast<std::uint64_t>(result));
}

// Nothing is written to the DAC until both gains have been entered and are in range.
void BenchSession::SetGainCommand() {
    std::uint32_t iGain = 0;
    std::uint32_t qGain = 0;
    if (AskDacIQGain(m_console, iGain, qGain)) m_diagnostics.SetDacIQGain(m_device, iGain, qGain);
}

// The gains are shown only when the read succeeded, so the initial zeros are not mistaken for
// settings.
void BenchSession::GetGainCommand() {
    std::uint32_t iGain = 0;
    std::uint32_t qGain = 0;
    if (m_diagnostics.GetDacIQGain(m_device, iGain, qGain)) ReportDacIQGain(m_out, iGain, qGain);
}

// Shows the menu before every key. The keys have their own meanings here: '1' initializes the
// clock generator, while in the main loop it starts pulse detection. Returning leads back to
// CommandLoop, which goes on with the next main key unless the input has ended.
void BenchSession::AdvancedMenu() {
    for (;;) {
        std::fputs(kAdvancedMenu, m_out);
        const int key = m_console.ReadKey();
        if (key == EOF) return;
        switch (key) {
        case '1':
            m_ops.InitializeClkGen(m_device);
            break;
        case '2':
            m_ops.CalClkGen(m_device);
            break;
        case '3':
            ClkGenWriteCommand();
            break;
        case '4':
            ClkGenReadCommand();
            break;
        case '5':
            m_ops.ClkGenReadRegAll(m_device);
            break;
        case '6':
            m_ops.InitializeDAC(m_device);
            break;
        case '7':
            DacWriteCommand();
            break;
        case '8':
            DacReadCommand();
            break;
        case '9':
            m_ops.DacReadRegAll(m_device);
            break;
        case 'A':
        case 'a':
            TestPatternCommand();
            break;
        case 'B':
        case 'b':
            m_diagnostics.ReadSensors(m_device);
            break;
        case 'C':
        case 'c':
        case 'D':
        case 'd':
        case 'E':
        case 'e':
            // key is an int so that EOF could be tested; by now it is known to be one of six
            // letters, so narrowing it is harmless.
            SpeedTestCommand(static_cast<char>(key));
            break;
        case 'F':
        case 'f':
            SetGainCommand();
            break;
        case 'G':
        case 'g':
            GetGainCommand();
            break;
        case 'Z':
        case 'z':
            return;
        default:
            // Any other key shows the menu again.
            break;
        }
        // Catches input that ran out inside a command, so the menu is not printed once more for
        // nobody to answer.
        if (m_console.Ended()) return;
    }
}

// As with the FPGA registers, the address and data are both read before the address is judged.
void BenchSession::ClkGenWriteCommand() {
    std::uint32_t address = 0;
    std::uint32_t data = 0;
    if (!m_console.AskHex("\nClkGen Write Addr: 0x", address) || !m_console.AskHex("ClkGen Write Data: 0x", data))
        return;
    if (address > kLastClkGenWritable) {
        std::fputs("Invalid ClkGen Register Address.\n", m_out);
        return;
    }
    m_ops.ClkGenWriteReg(m_device, address, data);
}

// Reading has its own limit, kLastClkGenReadable, so an address accepted here may be refused for
// writing.
void BenchSession::ClkGenReadCommand() {
    std::uint32_t address = 0;
    if (!m_console.AskHex("\nClkGen Read Addr: 0x", address)) return;
    if (address > kLastClkGenReadable) {
        std::fputs("Invalid Address.\n", m_out);
        return;
    }
    std::uint32_t data = 0;
    // A failed read prints no data line.
    if (m_ops.ClkGenReadReg(m_device, address, data)) std::fprintf(m_out, "ClkGen Read Data: 0x%X\n", data);
}

// Writes stop at kLastDacRegister without exception, unlike reads.
void BenchSession::DacWriteCommand() {
    std::uint32_t address = 0;
    std::uint32_t data = 0;
    if (!m_console.AskHex("\nDAC Write Addr: 0x", address) || !m_console.AskHex("DAC Write Data: 0x", data)) return;
    if (address > kLastDacRegister) {
        std::fputs("Invalid DAC Register Address.\n", m_out);
        return;
    }
    m_ops.DacWriteReg(m_device, address, data);
}

void BenchSession::DacReadCommand() {
    std::uint32_t address = 0;
    if (!m_console.AskHex("\nDAC Read Addr: 0x", address)) return;
    // The version register may be read even if it lies above the last DAC register;
    // DacWriteCommand makes no such allowance.
    if (address > kLastDacRegister && address != kDacVersionRegister) {
        std::fputs("Invalid Address.\n", m_out);
        return;
    }
    std::uint32_t data = 0;
    if (m_ops.DacReadReg(m_device, address, data)) std::fprintf(m_out, "DAC Read Data: 0x%X\n", data);
}

}  // namespace

// Sets only the clock and the priority function. The streams keep their defaults of stdin and
// stdout, and sleep and clockMs stay empty, which selects the real wait and the process clock.
BenchEnvironment BenchEnvironment::Console() {
    BenchEnvironment env;
    env.now = [] { return std::time(nullptr); };
    // Acts on the thread that calls it, which is the one running BringUp. A return of 0 means the
    // request was granted; firstRefusal only receives an output that is not used here.
    env.raisePriority = [] {
        bool firstRefusal = false;
        return vyx::os::requestThreadPriority(::pthread_self(), vyx::os::ThreadPriority::Highest, &firstRefusal) == 0;
    };
    return env;
}

// line is declared before session because the session keeps a reference to it, and locals are
// destroyed in reverse order.
int RunFpgaDspBench(int argc, const char* const* argv, const BenchEnvironment& env) {
    const BenchCommandLine line = BenchCommandLine::Parse(argc, argv);
    BenchSession session(line, env);
    return session.Run();
}

}  // namespace vyx::fpgabench
