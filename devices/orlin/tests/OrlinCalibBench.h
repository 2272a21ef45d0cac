#pragma once
// The bench of the Orlin calibration-table tests: the hardware model on the
// recording RF control (OrlinBench, initialised, of a chosen PCB revision),
// the recording USB controller that keeps the calibration blocks, a
// reference-oscillator DAC that records its codes and a temperature sensor
// that answers a script; the engineering folder of the debug files; and the
// payload helpers (a table's serialised bytes, a parse from a buffer of
// exactly the payload's size so that a read past its end is caught under the
// address sanitizer, and a file's bytes).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iDAC.h"
#include "api/hardware/iTempSense.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/orlin/calibration/CalibConstantBase.h"
#include "devices/orlin/tests/HWOrlinBench.h"
#include "platform/os/EngineeringDir.h"

namespace VYXOrlin_API::test {

using CalibBytes = std::vector<std::uint8_t>;

// The reference-oscillator DAC: every code written, in order.
class CodeRecordingDAC : public VYX_API::iDAC {
 public:
  void SetValue(unsigned code) override { codes.push_back(code); }
  void SetValue(unsigned code, unsigned mode) override { codes.push_back(code); }
  unsigned GetValue() override { return codes.empty() ? 0u : codes.back(); }
  std::vector<unsigned> codes;
};

// A temperature sensor answering readings in turn, then the last one again.
class ScriptedTempSensor : public VYX_API::iTempSense {
 public:
  double ReadTemperature() override {
    ++reads;
    if (readings.empty()) return 0.0;
    const double t = readings[next < readings.size() ? next : readings.size() - 1];
    ++next;
    return t;
  }
  std::vector<double> readings{25.0};
  std::size_t next = 0;
  int reads = 0;
};

struct OrlinCalibBench {
  explicit OrlinCalibBench(std::uint8_t pcbRevision = 3) : hw(pcbRevision) {
    hw.rf.refOscDAC = &dac;
    hw.rf.tempSensor = &sensor;
    hw.Initialized();
  }
  cHWOrlin* Hardware() { return hw.hw.get(); }

  OrlinBench hw;
  VYX_API::test::FakeUSBController usb;
  CodeRecordingDAC dac;
  ScriptedTempSensor sensor;
};

// The engineering folder of the debug files, emptied before and after each test.
class OrlinCalibFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = vyx::os::engineeringRoot();
    std::filesystem::create_directories(root);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    RemoveDebugFiles();
  }
  void TearDown() override { RemoveDebugFiles(); }

  // The host path of an engineering file ("c:\temp\x.bin").
  static std::filesystem::path HostPath(const char* windowsPath) {
    return vyx::os::engineeringFilePath(windowsPath);
  }
  static CalibBytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return CalibBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::filesystem::path& path, const CalibBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static void RemoveDebugFiles() {
    std::error_code ec;
    for (std::int32_t block = 1; block <= 8; ++block) {
      if (const char* path = CalibConstantBase::DebugFileOf(block)) std::filesystem::remove(HostPath(path), ec);
    }
  }

  std::filesystem::path root;
};

// The synthetic IQ consumer with its samples carried in and out of the
// signal-library vectors.
inline void WireEngineSamples(VYX_API::test::FakeIQConsumer& iq) {
  iq.writeSamples = [](DSPL::VecReal32& out, const std::vector<float>& v) {
    out.Import(v.data(), static_cast<int>(v.size()));
  };
  iq.readSamples = [](const DSPL::VecReal32& in) {
    return std::vector<float>(in.GetPtr(), in.GetPtr() + in.GetSize());
  };
}

// The payload a table serialises (empty when it fails; status receives its status).
inline CalibBytes SerializedBytes(CalibConstantBase& table, VYX_API::ReturnStatus* status = nullptr) {
  std::uint8_t* p = nullptr;
  std::int32_t n = 0;
  const VYX_API::ReturnStatus rc = table.Serialize(&p, &n);
  if (status != nullptr) *status = rc;
  CalibBytes out(p, p + (p != nullptr && rc == 0 ? n : 0));
  delete[] p;
  return out;
}

// Deserialize of a copy of bytes in a buffer of exactly its size (null when empty).
inline VYX_API::ReturnStatus DeserializeExact(CalibConstantBase& table, const CalibBytes& bytes) {
  std::unique_ptr<std::uint8_t[]> exact(bytes.empty() ? nullptr : new std::uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  return table.Deserialize(exact.get(), static_cast<std::int32_t>(bytes.size()));
}

// The little-endian int32 at offset of bytes replaced by value.
inline CalibBytes WithWord(CalibBytes bytes, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
  return bytes;
}

}  // namespace VYXOrlin_API::test
