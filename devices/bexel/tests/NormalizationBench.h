#pragma once
// The bench of the normalisation-step tests of the Bexel/Cazmir engine: the
// engine of the calibration bench over a synthetic consumer whose CW tone
// follows what the engine set up (a plain front end: RF and IF attenuation,
// IF gain, preamplifier and pad in decibels), which remembers the set-up of
// every capture and fails the captures a test chooses; a fixed temperature
// sensor; the dumps' clock fixed; and the readers of the dump files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/iTempSense.h"
#include "api/tests/support/FakeConfigFile.h"
#include "api/tests/support/ZoneScope.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {

// The last value a journalled chip object (or a named setter) was given.
inline double LastJournalValue(const JournalRFControl& rf, const std::string& name, double fallback) {
  for (auto it = rf.accessorCalls.rbegin(); it != rf.accessorCalls.rend(); ++it)
    if (it->name == name) return it->value;
  return fallback;
}

// The calibration source route the named setters last made: 1 the 10 MHz
// tone, 2 the 112 MHz tone, 0 anything else.
inline std::int32_t RoutedSourcePath(const JournalRFControl& rf) {
  const bool on = rf.AccessorValue("SetNrmSourceEnable", 0) != 0 && rf.AccessorValue("SetNrmSourceSelect", 0) != 0 &&
                  rf.AccessorValue("SetNorm10MHzEnable", 0) != 0 && rf.AccessorValue("SetInputSwitchSelect", 1) == 0;
  if (!on) return 0;
  return rf.AccessorValue("SetNorm125MHzSelect", 0) != 0 ? 2 : 1;
}

class FrontEndIQConsumer : public FakeIQConsumer {
 public:
  // The engine's set-up when a capture was taken.
  struct Snapshot {
    double centreHz;  // the device manager's
    std::int32_t sourcePath;
    bool calibrationMode;
    double rfAttenDb, ifGainDb, ifAttenDb;
    bool preamp, pad;
  };

  FrontEndIQConsumer(JournalRFControl& rf, FakeDataManager& manager) : m_rf(rf), m_manager(manager) {
    writeSamples = [](DSPL::VecReal32& out, const std::vector<float>& v) {
      out.Import(v.data(), static_cast<int>(v.size()));
    };
    signal = Signal::CW;
    cwFrequencyHz = 28e6;
  }

  // The tone's level (dBm) at the reference settings (RF attenuation 0 dB,
  // IF gain 12 dB, IF attenuation 17 dB, preamplifier and pad out).
  double referenceDbm = -10.0;
  // A level added to the front end's (dB), by set-up.
  std::function<double(const Snapshot&)> extraDb;
  // A status the capture fails with (0: it does not), by set-up.
  std::function<ReturnStatus(const Snapshot&)> failure;
  std::vector<Snapshot> seen;

  Snapshot Now() const {
    return Snapshot{m_manager.centerFreq,
                    RoutedSourcePath(m_rf),
                    m_manager.calibrationMode,
                    LastJournalValue(m_rf, "RFAtten.SetAttenuation", 0.0),
                    LastJournalValue(m_rf, "IFGain.SetGain", 12.0),
                    LastJournalValue(m_rf, "IFAtten.SetAttenuation", 17.0),
                    m_rf.AccessorValue("SetPreampEnable", 0) != 0,
                    m_rf.AccessorValue("Set20dBAttenSelect", 0) != 0};
  }
  double LevelOf(const Snapshot& s) const {
    double level = referenceDbm - s.rfAttenDb + (s.ifGainDb - 12.0) - (s.ifAttenDb - 17.0);
    if (s.preamp) level += 25.0;
    if (s.pad) level -= 20.0;
    return level + (extraDb ? extraDb(s) : 0.0);
  }

  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                             std::uint64_t* timestampOut) override {
    const Snapshot s = Now();
    seen.push_back(s);
    if (failure) {
      if (const ReturnStatus status = failure(s)) return status;
    }
    cwLevelDbm = LevelOf(s);
    return FakeIQConsumer::GetADCSamples(out, count, scale, timestampOut);
  }

 private:
  JournalRFControl& m_rf;
  FakeDataManager& m_manager;
};

class FixedTemperatureSensor : public VYX_API::iTempSense {
 public:
  double degC = 31.25;
  double ReadTemperature() override { return degC; }
};

class NormalizationBench : public CalibrationBexelBench {
 protected:
  // 2024-06-05 15:06:40 UTC.
  static constexpr std::int64_t kDumpSeconds = 1717600000;

  void SetUp() override {
    CalibrationBexelBench::SetUp();
    // Tuned on the RF path above 25 MHz: the set-up keeps the IF settings it is given.
    hw.freqSettings.LFPath = false;
    hw.freqSettings.CenterFreq = 112e6;
    rf.tempSensor = &sensor;
    rf.ClearJournal();
  }
  cCalibrationBexel& BuildOnFrontEnd() {
    engine = std::make_unique<cCalibrationBexel>(manager, rf, hw, usb, frontEnd);
    engine->SetDumpClock([] { return kDumpSeconds; });
    return *engine;
  }

  static std::filesystem::path DumpFile(const char* windowsPath) {
    return vyx::os::engineeringFilePath(windowsPath);
  }
  static std::string ReadDump(const char* windowsPath) {
    std::ifstream in(DumpFile(windowsPath), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteDump(const char* windowsPath, const std::string& bytes) {
    std::filesystem::create_directories(DumpFile(windowsPath).parent_path());
    std::ofstream(DumpFile(windowsPath), std::ios::binary | std::ios::trunc) << bytes;
  }
  static void RemoveDumps() {
    for (const char* p : {cCalibrationBexel::kIFVgaDumpPath, cCalibrationBexel::kIFAttenDumpPath,
                          cCalibrationBexel::kGainNormDumpPath}) {
      std::error_code ec;
      std::filesystem::remove(DumpFile(p), ec);
    }
  }
  // A golden file of devices/bexel/tests/golden/.
  static std::string ReadGolden(const std::string& name) {
    const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
    const std::string folder = root != nullptr ? std::string(root) + "/devices/bexel/tests" : [] {
      const std::string file = __FILE__;
      return file.substr(0, file.find_last_of('/'));
    }();
    std::ifstream in(folder + "/golden/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read golden/" << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<float> ToFloats(const DSPL::VecReal32& v) {
    return std::vector<float>(v.DataPtr(), v.DataPtr() + v.GetSize());
  }

  FrontEndIQConsumer frontEnd{rf, manager};
  FixedTemperatureSensor sensor;
  VYX_API::test::FakeConfigFile config;
};

}  // namespace VYXBexel_API::test
