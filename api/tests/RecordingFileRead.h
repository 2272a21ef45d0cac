#pragma once
// Reads a raw-frame recording back for the recorder's tests: its 16,384-byte
// header block through the header reader, and the whole file's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "api/consumers/VYXVersionedHeaderFile.h"

namespace VYX_API::test {

// The file's bytes (empty, with a test failure, when it cannot be opened);
// header is filled from its first block.
inline std::string ReadRecording(const std::filesystem::path& path, VYXVersionedHeaderFile& header) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  header.Read(file);
  std::fclose(file);
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace VYX_API::test
