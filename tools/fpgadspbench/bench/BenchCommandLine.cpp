/*
 * Turns argc and argv into a BenchCommandLine in one pass, from bitfile to batch command to batch
 * slots, and returns as soon as an argument is missing or the command takes none. A wrong argument
 * count is reported through the command character, with the slots left empty.
 */
#include "tools/fpgadspbench/bench/BenchCommandLine.h"

namespace vyx::fpgabench {

namespace {

// Argument counts (program name included) of the batch commands with arguments.
constexpr int kDetectionArgc = 11;
constexpr int kFileCreationArgc = 5;
constexpr int kPlaybackArgc = 7;

}  // namespace

BenchCommandLine BenchCommandLine::Parse(int argc, const char* const* argv) {
    BenchCommandLine line;
    line.programName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (argc < 2) return line;
    line.hasBitfile = true;
    line.bitfile = argv[1];
    if (argc == 2) return line;
    line.batch = true;
    line.command = argv[2][0];
    int wanted = 0;
    char wrong = ' ';
    if (line.command == '1') wanted = kDetectionArgc, wrong = kWrongDetectionArguments;
    if (line.command == '3') wanted = kFileCreationArgc, wrong = kWrongDetectionArguments;
    if (line.command == '9') wanted = kPlaybackArgc, wrong = kWrongPlaybackArguments;
    if (wanted == 0) return line;
    if (argc != wanted) {
        line.command = wrong;
        return line;
    }
    // The largest count, 11, ends at slots[7], the last of the eight.
    for (int i = 3; i < argc; ++i) line.slots[static_cast<std::size_t>(i - 3)] = argv[i];
    return line;
}

}  // namespace vyx::fpgabench
