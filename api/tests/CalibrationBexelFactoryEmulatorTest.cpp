// The Bexel/Cazmir factory calibration families end to end on the emulated
// instrument, through the engine of a connected manager: the LO1 level tune
// with its retries against lock waits that time out (each try one write
// packet carrying the pause, the lock wait's time and the two LOs' mask),
// and the RF 1 dB attenuator calibrated point by point from the converter's
// readings of an input tone, stored, and read back after a new connect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/CalibrationBase.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;

constexpr std::uint16_t kLo1LevelPauseMailbox = 0x1000 + 195;
constexpr std::uint16_t kLo1LevelLockTimeMailbox = 0x1000 + 204;
constexpr std::uint16_t kLo1LevelLockMaskMailbox = 0x1000 + 206;

// The log lines of the LO1 level tune, from the operation's name on.
std::vector<std::string> Lo1LevelLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::size_t at = line.find("ERROR: CalLO1Level_SetOutputPower");
    if (at == std::string::npos) at = line.find("CalLO1Level_SetOutputPower");
    if (at == std::string::npos) continue;
    // Error lines carry the interface's version after the text.
    const std::size_t version = line.find(", API: ", at);
    out.push_back(line.substr(at, version == std::string::npos ? std::string::npos : version - at));
  }
  return out;
}

class FactoryCalibrationOnTheEmulator : public ::testing::Test {
 protected:
  void Start(const std::string& description) {
    bench = DeviceLibraryBench(description);
    Connect();
  }
  void Connect() { ConnectBexelEngine(manager, engine); }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  // The scratch-pad words 195, 204 and 206 of the write packets since
  // `from`, in order, cut after each 206 (a lock wait): one group per try,
  // what follows the last wait left out.  The LO1 driver's own lock reads may
  // send a try's words before the wait in packets of their own, and its
  // pauses (word 195 too) come between; the group holds them all.
  using Item = std::pair<std::uint16_t, std::uint16_t>;
  std::vector<std::vector<Item>> TryWords(std::size_t from) {
    std::vector<std::vector<Item>> out(1);
    for (std::size_t i = from; i < bench->Wire().Count(); ++i) {
      const std::vector<std::uint16_t> w = bench->Wire().Words(i);
      if (w.size() < 5 || (w[2] != 5 && w[2] != 30)) continue;
      for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) {
        const Item item{w[4 + 2 * k], w[5 + 2 * k]};
        if (item.first != kLo1LevelPauseMailbox && item.first != kLo1LevelLockTimeMailbox && item.first != kLo1LevelLockMaskMailbox) continue;
        out.back().push_back(item);
        if (item.first == kLo1LevelLockMaskMailbox) out.emplace_back();
      }
    }
    out.pop_back();
    return out;
  }

  // Declared first: the ProgramData root outlives the manager.
  ScopedProgramDataRoot root{"engine-factory"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  cCalibrationBexel* engine = nullptr;
};

TEST_F(FactoryCalibrationOnTheEmulator, TheLo1LevelTuneRetriesUntilLockAndKeepsItsOverride) {
  Start("bexel:B0000001,model=VYXB03A,cal=nominal");
  // Each case tunes a frequency of its own, whose VCO setting no earlier tune cached.
  struct Case {
    const char* what;
    double hz;
    unsigned failedWaits;
    std::size_t tries;
    ReturnStatus status;
    std::vector<std::string> lines;
  };
  const std::string tried = "CalLO1Level_SetOutputPower - LO1 freq = ";
  const std::string settings = " MHz, Power 2 dBm  outIsel 1, ";
  const std::string done = " MHz, Power 2 dBm, outIsel 1, ";
  const std::vector<Case> cases = {
      {"locked on the first try", 4.62e9, 0, 1, noError, {tried + "4620.00" + done + "locked first try"}},
      {"locked on the third try", 4.63e9, 2, 3, noError,
       {tried + "4630.00" + settings + "unlocked", tried + "4630.00" + settings + "unlocked",
        tried + "4630.00" + settings + "locked", tried + "4630.00" + done + "locked (retries=2)"}},
      {"never locked", 4.64e9, 6, 6, cCalibrationBexel::kStatusOscUnlock,
       {tried + "4640.00" + settings + "unlocked", tried + "4640.00" + settings + "unlocked",
        tried + "4640.00" + settings + "unlocked", tried + "4640.00" + settings + "unlocked",
        tried + "4640.00" + settings + "unlocked", tried + "4640.00" + settings + "unlocked",
        "ERROR: CalLO1Level_SetOutputPower, LO1=4640.00 MHz, Power 2 dBm  outIsel 1 timed out after 5 retries."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLog(LOG_ERROR | LOG_LOLOCK | LOG_LO_DETAIL);
    const std::size_t from = bench->Wire().Count();
    {
      auto lock = bench->bus->Lock();
      bench->Firmware().FailNextLockWaits(c.failedWaits);
    }
    EXPECT_EQ(engine->CalLO1Level_SetOutputPower(c.hz, 2, 1), c.status);
    const std::string log = LogText();
    EXPECT_EQ(Lo1LevelLines(log), c.lines);
    char tuned[96];
    std::snprintf(tuned, sizeof tuned, "LO_ADF5355::SetLOFreq(%.6f MHz) CAL LO1 OutputPower: 2 dBm", c.hz / 1e6);
    EXPECT_NE(log.find(tuned), std::string::npos)
        << "the synthesizer takes the level under calibration";
    // Every try recalibrates the VCO (a failed lock drops its setting), so
    // each waits as long as the driver's last wait.
    const std::uint16_t lockWaitUs = manager->GetRFControl()->GetLO1()->GetLockWaitTime();
    const std::vector<std::vector<Item>> tries = TryWords(from);
    ASSERT_EQ(tries.size(), c.tries) << "one lock wait per try";
    for (const std::vector<Item>& words : tries) {
      ASSERT_GE(words.size(), 3u);
      EXPECT_EQ(words.front(), Item(kLo1LevelPauseMailbox, 10)) << "the transaction's pause comes first";
      EXPECT_EQ(words[words.size() - 2], Item(kLo1LevelLockTimeMailbox, lockWaitUs));
      EXPECT_EQ(words.back(), Item(kLo1LevelLockMaskMailbox, 0x60));
    }
    std::int32_t code = 0, sel = 0;
    ASSERT_EQ(engine->CalLO1Level_GetOutputLevel(3e9, &code, &sel), noError);
    EXPECT_EQ(code, 2) << "the override answers after the call";
    EXPECT_EQ(sel, 1);
  }
}

TEST_F(FactoryCalibrationOnTheEmulator, TheRF1dBAttenuatorIsCalibratedStoredAndReadBack) {
  Start("bexel:B0000001,model=VYXB03A,cal=nominal,tone=1000500000:-20dBm");
  constexpr double kToneDbm = -20.0;
  constexpr double kToneOffsetHz = 0.5e6;
  const double freqs[2] = {1e9, 2e9};
  constexpr int kPoints = 4;
  constexpr double kNominalStepsDb[kPoints] = {0.0, 7.0, 8.0, 31.0};
  float gains[kPoints][2] = {};
  const double temps[2] = {31.5, 32.0};

  ASSERT_EQ(engine->CalRFSPRF1dBAtten_InitCalibData(false, 2, freqs), noError);
  EXPECT_TRUE(manager->GetCalibrationMode());
  for (int f = 0; f < 2; ++f) {
    {
      auto lock = bench->bus->Lock();
      bench->Firmware().SetInputTones({{freqs[f] + kToneOffsetHz, kToneDbm}});
    }
    ASSERT_EQ(CONFIG_SetCenterFreq(freqs[f]), noError);
    for (int i = 0; i < kPoints; ++i) {
      SCOPED_TRACE(testing::Message() << freqs[f] << " Hz, point " << i);
      ASSERT_EQ(engine->CalRFSPRF1dBAtten_SetupHw(i), noError);
      float dBm = 0.0f;
      ASSERT_EQ(engine->CalGP_GetAdcPeakPower(&dBm), noError);
      double modelDbm = 0.0;
      {
        auto lock = bench->bus->Lock();
        const FrontEndModel::Settings settings = bench->Firmware().FrontEnd();
        EXPECT_EQ(settings.rfAttenuationDb, kNominalStepsDb[i]) << "the point's nominal step";
        modelDbm = kToneDbm + bench->Firmware().FrontEndGainDb();
      }
      EXPECT_NEAR(dBm, modelDbm, 0.1);
      gains[i][f] = static_cast<float>(dBm - kToneDbm);
    }
  }
  for (int i = 0; i < kPoints; ++i) ASSERT_EQ(engine->CalRFSPRF1dBAtten_SetCalibData(i, 2, gains[i], temps), noError);
  ASSERT_EQ(engine->CalRFSPRF1dBAtten_WriteToDevice(), noError);
  EXPECT_FALSE(manager->GetCalibrationMode());

  ASSERT_EQ(DEVICE_Disconnect(), noError);
  Connect();
  for (int i = 0; i < kPoints; ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i);
    std::int32_t count = 0;
    float* readGains = nullptr;
    double* readFreqs = nullptr;
    double* readTemps = nullptr;
    ASSERT_EQ(engine->CalRFSPRF1dBAtten_GetCalibData(i, &count, &readGains, &readFreqs, &readTemps), noError);
    ASSERT_EQ(count, 2);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(readFreqs[f], freqs[f]);
      EXPECT_EQ(readGains[f], gains[i][f]);
      EXPECT_EQ(readTemps[f], temps[f]);
    }
    delete[] readGains;
    delete[] readFreqs;
    delete[] readTemps;
  }
}

}  // namespace
}  // namespace VYX_API::test
