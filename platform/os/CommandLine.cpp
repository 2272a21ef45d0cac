/*
 * Answers which arguments the process was started with, from one of two sources.
 * commandLineArguments looks for the override variable on every call and splits its text; without
 * it, the list parsed once from /proc/self/cmdline is returned. setCommandLineOverride writes that
 * variable, so it takes effect even after the list was read.
 */
#include "platform/os/CommandLine.h"

#include "platform/os/SafeFs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vyx::os {

namespace {

std::vector<std::string> ReadProcCommandLine() {
    std::vector<std::string> args;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return args;
    std::string bytes;
    const int rc = readUpTo(fd, kMaxCommandLineBytes, bytes);
    ::close(fd);
    if (rc) return args;
    // Arguments end with a NUL; a cut last argument is dropped.
    std::size_t start = 0;
    // Two NULs in a row give an empty argument, which keeps its place in the list.
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        args.emplace_back(bytes, start, end - start);
    return args;
}

constexpr char kSeparator = '\x1f';

}  // namespace

std::vector<std::string> commandLineArguments() {
    if (const char* replaced = std::getenv(kCommandLineOverrideVariable)) {
        std::vector<std::string> args;
        std::string_view rest(replaced);
        for (;;) {
            const std::size_t end = rest.find(kSeparator);
            // At the last piece end is npos and substr takes all that is left, so text without a
            // separator is one argument.
            args.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return args;
    }
    // Never destroyed: library threads may still read it while the process exits.
    static const std::vector<std::string>* const args = new std::vector<std::string>(ReadProcCommandLine());
    return *args;
}

bool hasCommandLineArgument(std::string_view argument) {
    const std::vector<std::string> args = commandLineArguments();
    // Index 0 is the program name; an empty list ends the loop at once.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == argument) return true;
    return false;
}

void setCommandLineOverride(std::optional<std::vector<std::string>> arguments) {
    if (!arguments) {
        ::unsetenv(kCommandLineOverrideVariable);
        return;
    }
    std::string joined;
    for (std::size_t i = 0; i < arguments->size(); ++i) {
        if (i) joined += kSeparator;
        joined += (*arguments)[i];
    }
    ::setenv(kCommandLineOverrideVariable, joined.c_str(), 1);
}

}  // namespace vyx::os
