#pragma once
// The bench program's command line: `<program> bitfile [command [arguments ...]]`.
// One argument is interactive mode; two or more are batch mode, in which
// only the first character of the command counts and the commands '1', '3'
// and '9' take their arguments into the eight batch slots.
#include <array>
#include <string>

namespace vyx::fpgabench {

inline constexpr std::size_t kBatchSlotCount = 8;

// Command characters that match no command: a '1' or '3' batch command, or a
// '9' one, with the wrong argument count.
inline constexpr char kWrongDetectionArguments = 'E';
inline constexpr char kWrongPlaybackArguments = 'P';

struct BenchCommandLine {
    bool hasBitfile = false;
    std::string programName;
    std::string bitfile;
    bool batch = false;
    char command = ' ';
    // BatchSlot 1 to 8 are slots[0] to slots[7]: arguments 3 to 10.  Kept
    // whole: a path is never cut to a fixed buffer (a cut path could name
    // another file).
    std::array<std::string, kBatchSlotCount> slots{};

    static BenchCommandLine Parse(int argc, const char* const* argv);
};

}  // namespace vyx::fpgabench
