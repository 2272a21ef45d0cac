#pragma once
// The process's command line (the Windows GetCommandLine / __argv the
// libraries read their switches from): the arguments of /proc/self/cmdline,
// program name first, read once and kept.  Tests replace them with
// setCommandLineOverride, which keeps the replacement in the environment
// variable kCommandLineOverrideVariable (arguments separated by the unit
// separator 0x1F), so that every library of the process, each with its own
// copy of this code, sees it.  Not synchronised with a concurrent override.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyx::os {

// Longest command line read (a longer one is cut at an argument boundary).
inline constexpr std::size_t kMaxCommandLineBytes = 1 << 20;
inline constexpr const char* kCommandLineOverrideVariable = "VYX_COMMAND_LINE_OVERRIDE";

// The arguments, program name first; empty when they cannot be read.
std::vector<std::string> commandLineArguments();

// Whether an argument after the program name equals `argument` exactly.
bool hasCommandLineArgument(std::string_view argument);

// Replaces the arguments (program name first) until reset with nullopt.
void setCommandLineOverride(std::optional<std::vector<std::string>> arguments);

}  // namespace vyx::os
