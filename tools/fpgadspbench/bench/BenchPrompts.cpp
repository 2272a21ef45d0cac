/*
 * Collects and checks the arguments a bench command needs, so that a command starts only with a
 * complete set. A table drives the pulse-creation and playback keys, the gains and speed tests
 * have prompt sequences of their own, and batch playback takes its values from the command-line
 * slots instead of the console. Each Ask function gives up with false as soon as a console read
 * fails. The output arguments may be partly filled by then, so callers use them only after true.
 */
#include "tools/fpgadspbench/bench/BenchPrompts.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vyx::fpgabench {

namespace {

// Checked repeats the question until the value is in range, Unchecked takes the first number the
// console accepts, and None leaves KeyArguments::scale as it was.
enum class ScalePrompt { None, Checked, Unchecked };

// One row per main-menu key. The number of prompts in a row fixes the size of KeyArguments::files,
// which the command for that key then indexes directly, so a row and its command must change
// together.
struct KeyPromptSet {
    char key;
    std::vector<const char*> files;
    ScalePrompt scale;
    const char* announcement;  // printed once the arguments are in; may be empty
};

// The table is built on the first call and deliberately stays allocated, so no destructor runs for
// it at exit.
const std::vector<KeyPromptSet>& keyPromptSets() {
    static const auto* sets = new std::vector<KeyPromptSet>{
        {'2', {"\nInput File Name: "}, ScalePrompt::Checked, "Pulse Creation (To DAC)...\n"},
        {'3', {"\nInput File Name: ", "Output File Name: "}, ScalePrompt::Checked, "Pulse Creation (To File)...\n"},
        {'4', {"\nInput File Name #1: ", "Input File Name #2: "}, ScalePrompt::Checked,
         "Pulse Creation - Dual (To DAC)...\n"},
        // The dual command to a file checks the range itself.
        {'5', {"\nInput File Name #1: ", "Input File Name #2: ", "Output File Name: "}, ScalePrompt::Unchecked,
         "Pulse Creation - Dual (To File)...\n"},
        {'6', {"\nInput File Name: "}, ScalePrompt::None, "Pulse Creation Phase Continuous (To DAC)...\n"},
        {'7', {"\nInput File Name: ", "Output File Name: "}, ScalePrompt::None,
         "Pulse Creation Phase Continuous (To File)...\n"},
        {'8', {"\nPlayback File Name: "}, ScalePrompt::None, ""},
    };
    return *sets;
}

constexpr const char* kScalePrompt = "Enter Scale Factor (0.0, 1.0]: ";

// Accepts an optional sign followed by digits only, and writes value only on success. "-12"
// passes, while "", "+", " 5" and "12x" are refused.
bool promptsParseSigned(const std::string& text, long long low, long long high, long long& value) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return false;
    // strtoll would skip leading blanks and stop quietly at a trailing letter, so each character
    // is checked first.
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    // strtoll reports overflow through errno, which it does not reset itself. The range test
    // cannot replace this: 9223372036854775808 comes back clamped to the largest long long, which
    // is within the limits of the offsets.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

// 1.0 is accepted and 0.0 is asked again. When the input ends during a repeat, scale may still
// hold a refused number, so it means something only after true.
bool AskScaleFactor(BenchConsole& console, double& scale) {
    if (!console.AskDouble(kScalePrompt, scale)) return false;
    // Written so that a NaN is refused too.
    while (!(scale > 0.0 && scale <= 1.0)) {
        std::fprintf(console.Out(), "\nError: Scale Factor %f is out of range. Valid range is (0.0, 1.0].\n", scale);
        if (!console.AskDouble(kScalePrompt, scale)) return false;
    }
    return true;
}

bool AskKeyArguments(BenchConsole& console, char key, KeyArguments& args) {
    for (const KeyPromptSet& set : keyPromptSets()) {
        if (set.key != key) continue;
        // Sizing the list first drops earlier names and gives each answer its slot by index.
        args.files.assign(set.files.size(), std::string());
        for (std::size_t i = 0; i < set.files.size(); ++i)
            if (!console.AskFileName(set.files[i], args.files[i])) return false;
        if (set.scale == ScalePrompt::Checked && !AskScaleFactor(console, args.scale)) return false;
        if (set.scale == ScalePrompt::Unchecked && !console.AskDouble(kScalePrompt, args.scale)) return false;
        // Comes last, so a command whose input ended is not announced.
        console.Print(set.announcement);
        return true;
    }
    return false;
}

bool AskDacIQGain(BenchConsole& console, std::uint32_t& iGain, std::uint32_t& qGain) {
    if (!console.AskHex("\nDAC I Gain [0x000, 0x7FF]: 0x", iGain)) return false;
    while (iGain > kMaxDacGain) {
        std::fprintf(console.Out(), "Error: 0x%X is out of range. Valid range is [0x000, 0x7FF].", iGain);
        if (!console.AskHex("\nDAC I Gain [0x000, 0x7FF]: 0x", iGain)) return false;
    }
    if (!console.AskHex("DAC Q Gain [0x000, 0x7FF]: 0x", qGain)) return false;
    while (qGain > kMaxDacGain) {
        std::fprintf(console.Out(), "Error: 0x%X is out of range. Valid range is [0x000, 0x7FF].\n", qGain);
        if (!console.AskHex("DAC Q Gain [0x000, 0x7FF]: 0x", qGain)) return false;
    }
    return true;
}

// Fills only the field its key uses: file for 'C', byteCount for 'D' and 'E'. The other field
// keeps its value.
bool AskSpeedTest(BenchConsole& console, char key, SpeedTestArguments& args) {
    switch (key) {
    case 'C':
    case 'c':
        if (!console.AskFileName("\nFile Name: ", args.file)) return false;
        console.Print("File Read Speed Test in Progress...\n");
        return true;
    case 'D':
    case 'd':
        if (!console.AskDecimal("\nNumber of bytes to write: ", args.byteCount)) return false;
        console.Print("USB Write Speed Test in Progress...\n");
        return true;
    case 'E':
    case 'e':
        if (!console.AskDecimal("\nNumber of bytes to read: ", args.byteCount)) return false;
        console.Print("USB read speed test in progress...\n");
        return true;
    default:
        return false;
    }
}

// Fills args only after all three numbers have parsed, so a refusal leaves it unchanged.
bool PreparePlaybackBatch(const BenchCommandLine& line, std::FILE* out, PlaybackBatchArguments& args) {
    if (!line.batch) {
        std::fputs("\nSingle-threaded playback runs in batch mode only: "
                   "<program> bitfile 9 file start-offset end-offset repeat-count\n",
                   out);
        return false;
    }
    struct Field {
        const char* name;
        const std::string& text;
        long long low, high;
    };
    // The rows follow the order of values: slots 1 to 3 become values 0 to 2, and slot 0 is the
    // file name, taken without a check here. Negative numbers pass, and the caller refuses
    // negative offsets.
    const Field fields[] = {
        {"start offset", line.slots[1], std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        {"end offset", line.slots[2], std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        {"repeat count", line.slots[3], std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max()},
    };
    long long values[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!promptsParseSigned(fields[i].text, fields[i].low, fields[i].high, values[i])) {
            std::fprintf(out, "\nInvalid %s \"%s\": a decimal number is expected.\n", fields[i].name,
                         fields[i].text.c_str());
            return false;
        }
    }
    args.file = line.slots[0];
    args.startOffset = values[0];
    args.endOffset = values[1];
    // The cast loses nothing because the row for the repeat count limits it to 32 bits; 2147483648
    // has already been refused.
    args.repeatCount = static_cast<std::int32_t>(values[2]);
    return true;
}

}  // namespace vyx::fpgabench
