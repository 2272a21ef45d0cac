#include "platform/os/CommandLine.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vyx::os {

namespace {

std::vector<std::string> ReadProcCommandLine() {
    std::vector<std::string> args;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return args;
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < kMaxCommandLineBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Arguments end with a NUL; a cut last argument is dropped.
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        args.emplace_back(bytes, start, end - start);
    return args;
}

std::optional<std::vector<std::string>>& Override() {
    static std::optional<std::vector<std::string>> value;
    return value;
}

}  // namespace

const std::vector<std::string>& commandLineArguments() {
    if (Override()) return *Override();
    static const std::vector<std::string> args = ReadProcCommandLine();
    return args;
}

bool hasCommandLineArgument(std::string_view argument) {
    const std::vector<std::string>& args = commandLineArguments();
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == argument) return true;
    return false;
}

void setCommandLineOverride(std::optional<std::vector<std::string>> arguments) { Override() = std::move(arguments); }

}  // namespace vyx::os
