#pragma once
// HostUtil's tests use the shared scratch folder of the test helpers.
#include "platform/os/tests/ScratchFolder.h"

namespace hostutil_test {
using vyx::test::ScratchFolder;
inline std::vector<unsigned char> ReadAll(const std::string& path) { return vyx::test::ReadBytes(path); }
inline void WriteAll(const std::string& path, const std::string& content) { vyx::test::WriteText(path, content); }
}  // namespace hostutil_test
