#pragma once
// The bench of the Orlin hardware-model tests: the model on the recording RF
// control, with two synthesizer stand-ins and stand-ins of the RF attenuator,
// the IF gain and the LF gain chips whose calls go to its list of accessor
// calls ("LO1.SetLOFreq", "LO2.SetToHighFreq", "RFAtten.SetAttenuation",
// "IFGain.SetGain", "LFGain.SetGain"), a stand-in of the interface library's
// hardware configuration file, and the shared log read back as lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/LFGain_AD8370.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/FakeConfigFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/orlin/cHWOrlin.h"
#include "hostutil/GlobalLogger.h"

namespace VYXOrlin_API::test {

using VYX_API::test::FakeRFControl;

// A synthesizer that records its tunes and produces its request plus offsetHz
// (a grid that does not hit every frequency).
class RecordingLO : public VYX_API::iLO {
 public:
  RecordingLO(FakeRFControl& rf, std::string name, double offsetHz) : m_rf(rf), m_name(std::move(name)), m_offsetHz(offsetHz) {}
  void SetLOFreq(double freqHz) override {
    m_freqHz = freqHz + m_offsetHz;
    m_rf.accessorCalls.push_back({m_name + ".SetLOFreq", freqHz});
  }
  void SetToLowFreq() override { m_rf.accessorCalls.push_back({m_name + ".SetToLowFreq", 0.0}); }
  void SetToHighFreq() override { m_rf.accessorCalls.push_back({m_name + ".SetToHighFreq", 0.0}); }
  double GetLOFreq() override { return m_freqHz; }

 private:
  FakeRFControl& m_rf;
  std::string m_name;
  double m_offsetHz;
  double m_freqHz = 0.0;
};

// An attenuator or gain chip that records what it is set to.
class RecordingAttenuator : public VYX_API::iAttenuator {
 public:
  explicit RecordingAttenuator(FakeRFControl& rf) : m_rf(rf) {}
  void SetAttenuation(double db) override { m_rf.accessorCalls.push_back({"RFAtten.SetAttenuation", db}); }

 private:
  FakeRFControl& m_rf;
};

class RecordingGain : public VYX_API::iGain {
 public:
  explicit RecordingGain(FakeRFControl& rf) : m_rf(rf) {}
  void SetGain(double db) override { m_rf.accessorCalls.push_back({"IFGain.SetGain", db}); }

 private:
  FakeRFControl& m_rf;
};

// The LF gain chip with its own arithmetic (the gain it realises for a
// request), recording its settings instead of sending them.
class RecordingLFGain : public VYX_API::LFGain_AD8370 {
 public:
  explicit RecordingLFGain(FakeRFControl& rf) : LFGain_AD8370(nullptr), m_rf(rf) {}
  void SetGain(double db) override { m_rf.accessorCalls.push_back({"LFGain.SetGain", db}); }

 private:
  FakeRFControl& m_rf;
};

// The recording RF control with its transaction brackets in the list of
// accessor calls ("{", "}").
class BracketRecordingRFControl : public FakeRFControl {
 public:
  void openTransaction() override {
    accessorCalls.push_back({"{", 0.0});
    FakeRFControl::openTransaction();
  }
  void closeTransaction() override {
    FakeRFControl::closeTransaction();
    accessorCalls.push_back({"}", 0.0});
  }
};

struct OrlinBench {
  // The offset of the LO1 stand-in's output from its request.
  static constexpr double kLO1OffsetHz = 1250.0;

  explicit OrlinBench(std::uint8_t pcbRevision = 3) {
    rf.pcbRevision = pcbRevision;
    rf.lo1 = &lo1;
    rf.lo2 = &lo2;
    rf.rfAttenuator = &rfAtten;
    rf.ifGain = &ifGain;
    rf.lfGain = &lfGain;
    hw = std::make_unique<cHWOrlin>(manager, rf);
  }
  // The object as the manager has it after connecting: limits read, the
  // configuration file attached, Initialize run; nothing recorded yet.
  cHWOrlin& Initialized() {
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    hw->SetConfigFile(&config);
    hw->Initialize();
    Forget();
    return *hw;
  }
  void Forget() {
    rf.accessorCalls.clear();
    rf.sentWrites.clear();
  }
  // The accessor calls since the last Forget, "name value" (value left out
  // of the synthesizers' parking calls); the transaction brackets only with
  // brackets set.
  std::vector<std::string> Calls(bool brackets = false) const {
    std::vector<std::string> out;
    for (const FakeRFControl::AccessorCall& c : rf.accessorCalls) {
      if (c.name == "{" || c.name == "}") {
        if (brackets) out.push_back(c.name);
        continue;
      }
      if (c.name.ends_with("Freq") && c.name.find(".SetTo") != std::string::npos) {
        out.push_back(c.name);
        continue;
      }
      char text[96];
      std::snprintf(text, sizeof text, "%s %.15g", c.name.c_str(), c.value);
      out.push_back(text);
    }
    return out;
  }
  // A reference-level change as the manager makes it (inside one
  // transaction); its status.
  VYX_API::ReturnStatus Level(double refLevel) {
    rf.openTransaction();
    const VYX_API::ReturnStatus status = hw->SetReferenceLevel(refLevel);
    rf.closeTransaction();
    return status;
  }
  // A tune as the manager makes it (inside one transaction); its status.
  VYX_API::ReturnStatus Tune(double cf, bool donotSwapIQ = false, double digitalIF = -1.0) {
    rf.openTransaction();
    const VYX_API::ReturnStatus status = hw->SetCenterFreq(cf, donotSwapIQ, digitalIF);
    rf.closeTransaction();
    return status;
  }

  VYX_API::test::FakeDataManager manager;
  BracketRecordingRFControl rf;
  RecordingLO lo1{rf, "LO1", kLO1OffsetHz};
  RecordingLO lo2{rf, "LO2", 0.0};
  RecordingAttenuator rfAtten{rf};
  RecordingGain ifGain{rf};
  RecordingLFGain lfGain{rf};
  VYX_API::test::FakeConfigFile config;
  std::unique_ptr<cHWOrlin> hw;
};

// A file's bytes as text (empty when it cannot be read).
inline std::string OrlinFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path of a golden file of these tests.
inline std::string OrlinGoldenPath(const char* name) {
  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  const std::string file = __FILE__;
  const std::string base =
      root != nullptr ? std::string(root) + "/devices/orlin/tests" : file.substr(0, file.find_last_of('/'));
  return base + "/golden/" + name;
}

// The shared log with only mask switched on, emptied.
inline void StartOrlinLog(std::uint64_t mask) {
  VYX_API::GLOGGER().setCurrentLogMask(mask);
  VYX_API::GLOGGER().resetLog();
}

// The log's text, and the number of times text stands in it.
inline std::string OrlinLogText() {
  std::vector<char> buffer(1 << 20);
  VYX_API::GLOGGER().dumpLogData(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

inline int OrlinLogCount(const std::string& text) {
  const std::string log = OrlinLogText();
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace VYXOrlin_API::test
