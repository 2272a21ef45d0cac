#pragma once
// The whole text of a file, for tests that compare reports and logs the
// code under test wrote (empty when the file cannot be read).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VYX_API::test {

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace VYX_API::test
