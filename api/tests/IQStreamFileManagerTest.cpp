// The device manager's file source of the IQ streaming consumer: connected
// to the emulated instrument, the manager hands the stream its identity,
// its reference time and its sources, so that a ".siq" header written
// through the manager's consumer names the instrument and the library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/ManagerTestBench.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

std::string Line(const std::string& header, const std::string& key) {
  const std::size_t at = header.find(key);
  if (at == std::string::npos) return {};
  return header.substr(at, header.find("\r\n", at) - at);
}

TEST(IQStreamFileManager, HeaderNamesTheConnectedInstrument) {
  ManagerTestBench bench("bexel:B0000001");
  bench.factory->realIQConsumer = true;
  bench.factory->realIQStreamConsumer = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager& manager = *cDataManager::Current();
  IQStreamConsumer* stream = manager.GetIQStreamConsumer();
  ASSERT_NE(stream, nullptr);

  std::string pattern = (fs::temp_directory_path() / "vyx-iqsfile-dm-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  ASSERT_EQ(stream->SetDiskFilenameBase(dir.wstring().c_str(), L"dm"), 0);
  stream->SetDiskFilenameSuffix(-2);
  ASSERT_EQ(stream->SetOutputConfiguration(2, 2), 0);
  ASSERT_EQ(stream->Start(), 0);
  stream->Stop();

  std::ifstream in(dir / "dm.siq", std::ios::binary);
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  ASSERT_EQ(header.size(), 1024u);
  std::string nomenclature;
  ASSERT_EQ(manager.GetNomenclature(nomenclature), noError);
  // The hardware version is the board revision RF control reports.
  std::uint8_t hw = 0;
  const std::string hardware = manager.GetHWVersion(&hw) == noError ? "V" + std::to_string(hw) : "";
  EXPECT_EQ(Line(header, "Hardware:"), "Hardware:" + nomenclature + ",B0000001," + hardware);
  std::uint8_t major = 0, minor = 0;
  ASSERT_EQ(manager.GetFirmwareVersion(&major, &minor), noError);
  const std::string firmware = "V" + std::to_string(major) + "." + std::to_string(minor);
  EXPECT_EQ(Line(header, "Software/Firmware:").rfind("Software/Firmware:3.23.0022.0," + firmware + ",V", 0), 0u);
  // No sample: the record time is the manager's reference time (set from
  // the system clock at the connect).
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  manager.ReferenceTime().GetReferenceTime(&seconds, &nanoseconds, nullptr);
  char expected[64];
  std::snprintf(expected, sizeof expected, "RecordUtcSec:%012llu.%09llu", static_cast<unsigned long long>(seconds),
                static_cast<unsigned long long>(nanoseconds));
  EXPECT_EQ(Line(header, "RecordUtcSec:"), expected);
  EXPECT_EQ(Line(header, "RefTimeSource:"), "RefTimeSource:System");
}

}  // namespace
}  // namespace VYX_API::test
