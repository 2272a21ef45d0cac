#pragma once
// Test helper: the process's command line ("vyx-client" followed by the
// given switches) for the scope's time, and the real one again afterwards.
// Every library of the process sees the replacement.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/CommandLine.h"

namespace VYX_API::test {

class CommandLineScope {
 public:
  explicit CommandLineScope(std::vector<std::string> switches) {
    switches.insert(switches.begin(), "vyx-client");
    vyx::os::setCommandLineOverride(std::move(switches));
  }
  ~CommandLineScope() { vyx::os::setCommandLineOverride(std::nullopt); }
  CommandLineScope(const CommandLineScope&) = delete;
  CommandLineScope& operator=(const CommandLineScope&) = delete;
};

}  // namespace VYX_API::test
