// The calibration-constants container: the tables it owns and hands out,
// the load sequence over an in-memory flash (order, seeding of the
// normalisation registry and the headrooms, the 10 dB temperature
// correction), the expected-table rules behind the two status texts, the
// path-gain normalisation with its log lines and configuration-file entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/ConfigFileBase.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/tests/BandHW.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::CalibrationConstantsBexel;
using VYXBexel_API::MFCGainConfig;
using VYXBexel_API::RFPathGainNormCalibConstant;
using VYXBexel_API::RFPathRF10dBAttenCalibConstant;

// The base container with only its pure operation filled.
class BareConstants : public CalibrationBaseConstants {
 public:
  using CalibrationBaseConstants::CalibrationBaseConstants;
  // Returns noError without touching its three out pointers, so a test can use this class only for
  // what the base itself answers, such as the default headrooms.
  ReturnStatus GetCalibConstantFilesVersion(char**, char**, std::int32_t*) override { return noError; }
};

// A hardware-configuration file holding a fixed settings record.
class FixedConfigFile : public ConfigFileBase {
 public:
  // Tests change these fields between calls. GetSettings copies the whole record each time, so a
  // change is seen at the next request, and a copy handed out earlier keeps its old values.
  HwConfigSettings settings{};
  // A null out is accepted: nothing is copied and the null comes back, so the caller can use the
  // result to tell whether it received a record.
  HwConfigSettings* GetSettings(HwConfigSettings* out) override {
    if (out) *out = settings;
    return out;
  }
  // Neither Reload nor Reset touches the record, so entries set by a test stay in force until that
  // test changes them.
  bool Reload() override { return false; }
  void Reset(bool) override {}
};

// The table writers and the container share one in-memory flash in manager. A test first writes
// its files and sets the hardware facts, then calls Build, because the files are read while the
// container is constructed. Googletest makes a new fixture object for each test, so no flash
// content passes from one test to the next.
class CalibrationConstantsBexelTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    // A revision 9 board with module and generator and an 18 GHz limit is the starting point.
    // These values decide which tables are expected, so tests of a smaller or newer instrument
    // overwrite them before Build.
    hw.hardwareInfo.PcbRevision = 9;
    hw.hardwareInfo.MfcPresent = true;
    hw.hardwareInfo.TgPresent = true;
    hw.hardwareInfo.MaxCenterFreq = 18e9;
  }
  std::unique_ptr<CalibrationConstantsBexel> Build() {
    // The journal is emptied first so that it afterwards holds just the requests made by the
    // constructor, whatever was asked for by an earlier Build or by the test itself.
    manager.flashRequests.clear();
    auto c = std::make_unique<CalibrationConstantsBexel>(manager, hw);
    return c;
  }
  // A gain-normalisation file: point levels for both preamplifier rows and
  // the headrooms, made at deviceTemperature (its stop temperature).
  void WriteGainNormFile(float lfHeadroom, float rfHeadroom, double temperature = 30.0) {
    // The temperature has to be in place before the table is written. It also stays set in the
    // manager after this function returns, so a later writer in the same test starts from it.
    manager.deviceTemperature = temperature;
    RFPathGainNormCalibConstant t(manager, hw);
    DSPL::iRFPathGainNormCalibConstant& i = t;
    ASSERT_EQ(i.InitCalibData(2), 0);
    for (bool preamp : {false, true}) {
      // SetCalibData and SetAlignLevels take no preamplifier argument: they go to the row selected
      // here, so the selection must come before them in each pass.
      t.SelectPreampRow(preamp);
      const float p = preamp ? 10.0f : 0.0f;
      ASSERT_EQ(i.SetCalibData(0, 10e6, -10.0f + p, -30.0f + p, -32.0f + p), 0);
      ASSERT_EQ(i.SetCalibData(1, 112e6, -10.5f + p, -31.0f + p, -33.25f + p), 0);
      // The alignment levels lie 0.5 dB and 0.75 dB below the last level of their points: -32 -
      // (-32.5) = 0.5 at 10 MHz and -33.25 - (-34) = 0.75 at 112 MHz. The preamplifier row shifts
      // all levels by 10 dB, so both rows give the same differences, and the path-gain tests rely
      // on that.
      const float align[2] = {-32.5f + p, -34.0f + p};
      ASSERT_EQ(i.SetAlignLevels(2, align), 0);
    }
    t.SelectPreampRow(false);
    ASSERT_EQ(i.SetHeadroom(lfHeadroom, rfHeadroom), 0);
    ASSERT_EQ(i.WriteToDevice(), 0);
  }
  // A 10 dB attenuator file (PAOFF and PAON data) with the given temperature.
  void Write10dBFile(double temperature) {
    // Row 1 lies 10 to 12 dB below row 0 at each frequency: -1 against -11 without the
    // preamplifier, 16 against 4 with it. One temperature is used for all three points, so a
    // temperature correction shifts the whole table by one amount.
    RFPathRF10dBAttenCalibConstant t(manager, hw);
    const double freqs[3] = {8e9, 9e9, 10e9};
    const float gains[2][2][3] = {{{-1, -2, -4}, {-11, -12.5f, -15}}, {{19, 18, 16}, {9, 7, 4}}};
    const double temps[3] = {temperature, temperature, temperature};
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(t.InitCalibData(p == 1, 3, freqs), 0);
      for (std::uint32_t r = 0; r < 2; ++r) ASSERT_EQ(t.SetCalibData(r, 3, gains[p][r], temps), 0);
    }
    ASSERT_EQ(static_cast<DSPL::iRFPathRF10dBAttenCalibConstant&>(t).WriteToDevice(), 0);
  }

  // The five MFC gain tables: 11 lines from 7.5 GHz, 33 gain columns.
  void PutMfcGainFiles() {
    for (int t = 0; t < MFCGainConfig::kTableCount; ++t) {
      std::string text = "FREQ(GHz),PA";
      for (int c = 0; c < 32; ++c) text += "," + std::to_string(c) + "dB";
      text += "\n";
      // The lines run from 7.5 to 12.5 GHz in steps of 0.5 GHz. Each has the frequency and 33
      // gains, matching the header's PA column plus the columns 0dB to 31dB.
      for (int k = 0; k < 11; ++k) {
        text += std::to_string(7.5 + 0.5 * k);
        for (int c = 1; c <= 33; ++c) text += ", " + std::to_string(100.0 * (t + 1) + c + 0.5 * k);
        text += "\n";
      }
      manager.PutFlashFile(0, MFCGainConfig::kFileNames[t], std::vector<std::uint8_t>(text.begin(), text.end()));
    }
  }

  // The order of these members matters: hw is built from manager and the address of rf, so both
  // must be declared before it. They are then also destroyed after it.
  FakeDataManager manager;
  FakeRFControl rf;
  BandHW hw{manager, &rf};
};

// ---- members, getters and the load sequence

TEST_F(CalibrationConstantsBexelTest, LoadsEveryTableInItsOrder) {
  // The flash is empty here, so the list shows that a missing file does not stop the load and that
  // files are requested even when the instrument does not expect them, such as the override table
  // on revision 9.
  auto c = Build();
  // The order carries dependencies. The 10 dB attenuator file comes before the gain-normalisation
  // file, whose stop temperature corrects it, and before the five gain tables, whose reading
  // depends on whether that attenuator file has preamplifier-on data.
  const std::vector<std::string> want = {
      "qz_refOscCC.bin",         "qz_rfspRF1dBAttenCC.bin",    "qz_rfspRF20dBAttenCC.bin",
      "qz_rfspRF10dBAttenCC.bin", "qz_rfspIFVGACC.bin",         "qz_rfspIFAttenCC.bin",
      "qz_ifChanRespCC.bin",     "qz_rfChanRespCC.bin",        "qz_lfspGainCC.bin",
      "qz_rfspGainNormCC.bin",   "qz_prbsNormCalCC.bin",       "qz_prbsHighCalCC.bin",
      "qz_tgFlatnessCC.bin",     "qz_lo1VcoCC.bin",            "qz_tgVcoCC.bin",
      "qz_vnaOnePortCC.bin",     "qz_lo1OutputPowerCC.qzt",    "qz_lo1MFCOutputPowerCC.qzt",
      "qz_lo1VcoFreqOverride.bin", "qz_lo1MFCVgaDacSetting.bin", "jx_MFCGainConfig_A.csv",
      "jx_MFCGainConfig_B.csv",  "jx_MFCGainConfig_C.csv",     "jx_MFCGainConfig_D.csv",
      "jx_MFCGainConfig_E.csv"};
  EXPECT_EQ(manager.flashRequests, want);
}

TEST_F(CalibrationConstantsBexelTest, GettersHandOutTheEmbeddedTables) {
  auto c = Build();
  CalibrationBaseConstants& b = *c;
  // This container has no table behind these three base getters, so callers working through the
  // base pointer must be ready for null.
  EXPECT_EQ(b.GetRFPathGainConstant(), nullptr);
  EXPECT_EQ(b.GetRFPathRFAttenConstant(), nullptr);
  EXPECT_EQ(b.GetIFChanRespNormConstant(), nullptr);
  EXPECT_EQ(b.GetRFPathIFAttenConstant(), &c->GetRFPathIFAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF1dBAttenConstant(), &c->GetRFPathRF1dBAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF20dBAttenConstant(), &c->GetRFPathRF20dBAttenCalibConstant());
  EXPECT_EQ(b.GetRFPathRF10dBAttenConstant(), &c->GetRFPathRF10dBAttenCalibConstant());
  EXPECT_EQ(b.GetIFChanRespConstant(), &c->GetIFChanRespCalibConstant());
  EXPECT_EQ(b.GetLFPathGainConstant(), &c->GetLFPathGainCalibConstant());
  EXPECT_EQ(b.GetRFPathGainNormConstant(), &c->GetRFPathGainNormCalibConstant());
  EXPECT_EQ(b.GetPRBSNormConstant(), &c->GetPRBSNormCalibConstant());
  EXPECT_EQ(b.GetHDRNormConstant(), &c->GetHDRNormConstantObject());
  EXPECT_EQ(b.GetHighPhaseConstant(), &c->GetHighPhaseCalibConstant());
  EXPECT_EQ(b.GetTGFlatnessConstant(), &c->GetTGFlatnessCalibConstant());
  EXPECT_EQ(b.GetLo1OutputPowerConstant(), &c->GetLo1OutputPowerCalibConstant());
  EXPECT_EQ(b.GetLo1MFCOutputPowerConstant(), &c->GetLo1MFCOutputPowerCalibConstant());
  EXPECT_EQ(b.GetLo1VcoFreqOverrideConstant(), &c->GetLo1VcoFreqOverrideCalibConstant());
  // The tables without an accessor: distinct objects with their own identity.
  const std::vector<std::pair<const void*, std::string>> others = {
      {b.GetRFPathIFVGAConstant(), "RF signal path IF-VGA calibration constants"},
      {b.GetRefOscConstant(), "Reference Oscillator calibration constants"},
      {b.GetRFChanRespConstant(), "RF channel response calibration constants"},
      {b.GetLo1VcoConstant(), "LO1 VCO preselection calibration constants"},
      {b.GetTgVcoConstant(), "TG VCO preselection calibration constants"},
      {b.GetVNAOnePortConstant(), "VNA One Port calibration constants"},
      {b.GetLo1MFCVgaDacSetting(), "LO1 MFC VGA DAC Amplitude Setting"}};
  // The pointers have different table types, hence the common void pointer. The text beside each
  // one serves as the label of a failure.
  for (const auto& [p, name] : others) EXPECT_NE(p, nullptr) << name;
  // Guards against one VCO table being handed out for both oscillators; the casts allow the
  // comparison whatever the two pointer types are.
  EXPECT_NE(static_cast<const void*>(b.GetLo1VcoConstant()), static_cast<const void*>(b.GetTgVcoConstant()));
}

TEST_F(CalibrationConstantsBexelTest, GainNormFileSeedsTheRegistryAndTheHeadrooms) {
  WriteGainNormFile(2.5f, 4.25f);
  // Drops what writing the file logged, so the headroom lines found below can only come from the
  // load.
  GLOGGER().resetLog();
  auto c = Build();
  float v = 0.0f;
  // The registry is read through a static function, without a container object: the load publishes
  // the levels for all tables, not just for the one that read them.
  ASSERT_EQ(CalibConstantBase::GetNormAt(10e6, &v), 0);
  EXPECT_EQ(v, -10.0f);  // the preamp-off power-meter levels
  ASSERT_EQ(CalibConstantBase::GetNormAt(112e6, &v), 0);
  EXPECT_EQ(v, -10.5f);
  // 2.5 and 4.25 have exact float and double forms, so the path through the file's floats can be
  // compared without a tolerance. The two values differ, which would expose swapped LF and RF
  // headrooms.
  EXPECT_EQ(c->GetPathHeadroom(true), 2.5);
  EXPECT_EQ(c->GetPathHeadroom(false), 4.25);
  const std::string log = Log();
  const auto lf = log.find("Updating LF Path headroom from 3.00 dB to 2.50 dB");
  const auto rf = log.find("Updating RF Path headroom from 4.00 dB to 4.25 dB");
  ASSERT_NE(lf, std::string::npos);
  ASSERT_NE(rf, std::string::npos);
  // Positions are compared because the LF headroom is restored before the RF one. The old values
  // in both lines, 3.00 and 4.00 dB, are those of a newly built container.
  EXPECT_LT(lf, rf);
}

TEST_F(CalibrationConstantsBexelTest, WithoutGainNormFileTheHeadroomsAndRegistryStayAsBuilt) {
  auto c = Build();
  EXPECT_EQ(c->GetPathHeadroom(true), 3.0);
  EXPECT_EQ(c->GetPathHeadroom(false), 4.0);
  // Nothing seeded: the registry holds no level.
  for (double f : {10e6, 112e6}) {
    // Starting at 1 makes a call that reports success but leaves the value alone fail the check.
    // Either an error or a level of exactly 0 is accepted as an empty registry.
    float v = 1.0f;
    if (CalibConstantBase::GetNormAt(f, &v) == noError) { EXPECT_EQ(v, 0.0f) << f; }
  }
  BareConstants base(manager);  // the base answers 10 dB
  EXPECT_EQ(base.GetPathHeadroom(true), 10.0);
  EXPECT_EQ(base.GetPathHeadroom(false), 10.0);
  // The flag is true for the LF path. Setting the RF value first and reading both afterwards shows
  // that each setter reaches its own path and leaves the other alone.
  c->SetRFPathHeadroom(5.5);
  c->SetLFPathHeadroom(1.25);
  EXPECT_EQ(c->GetPathHeadroom(false), 5.5);
  EXPECT_EQ(c->GetPathHeadroom(true), 1.25);
}

TEST_F(CalibrationConstantsBexelTest, TenDbTableIsCorrectedToTheGainNormStopTemperature) {
  // The attenuator data is taken at 35 degrees and the normalisation stops at 30, so the
  // correction is (35 - 30) * 0.09 = 0.45 dB. The first gain goes from -1 to -0.55 and the last
  // one of row 1 from -15 to -14.55.
  Write10dBFile(35.0);
  WriteGainNormFile(2.5f, 4.125f, 30.0);
  GLOGGER().resetLog();
  auto c = Build();
  const auto& g = c->GetRFPathRF10dBAttenCalibConstant().GetGainTable(false);
  ASSERT_EQ(g.GetCols(), 3);
  // The opposite corners of the table are checked, so the same shift is required in both
  // attenuator rows and at both ends of the frequency range. 0.09 has no exact binary form, hence
  // the float comparison.
  EXPECT_FLOAT_EQ(g[0][0], -1.0f + 5.0f * 0.09f);
  EXPECT_FLOAT_EQ(g[1][2], -15.0f + 5.0f * 0.09f);
  EXPECT_NE(Log().find("Alignment at calibration: 30.00 degC.   Applying correction: 0.09 dB/deg"),
            std::string::npos);
}

TEST_F(CalibrationConstantsBexelTest, MfcGainTablesAreRelativeWhenTheFactoryCalibratedPAOn) {
  using Id = MFCGainConfig::TableId;
  // Both containers read the same five gain files; only the attenuator file is added between the
  // two builds. Any difference in the gain tables therefore comes from the factory preamplifier
  // flag.
  PutMfcGainFiles();
  auto absolute = Build();
  ASSERT_TRUE(absolute->GetMFCGainConfig().IsAllLoaded());
  EXPECT_FALSE(absolute->GetRFPathRF10dBAttenCalibConstant().GetFactoryPAOn());
  Write10dBFile(35.0);  // PAON data above 7.5 GHz
  auto relative = Build();
  ASSERT_TRUE(relative->GetRFPathRF10dBAttenCalibConstant().GetFactoryPAOn());
  const MFCGainConfig& a = absolute->GetMFCGainConfig();
  const MFCGainConfig& r = relative->GetMFCGainConfig();
  // Tables A, C and D are taken as they stand in either mode. Only B and E change when the factory
  // data includes the preamplifier.
  for (Id id : {MFCGainConfig::kTableA, MFCGainConfig::kTableC, MFCGainConfig::kTableD})
    EXPECT_EQ(a.GetTable(id).GetRows(), r.GetTable(id).GetRows()) << id;
  for (Id id : {MFCGainConfig::kTableB, MFCGainConfig::kTableE})
    EXPECT_NE(a.GetTable(id).GetRows(), r.GetTable(id).GetRows()) << id;
}

// ---- which tables are expected, and the two status texts

constexpr const char* kLo1Power = "LO1 Output Power calibration constants";
// These names are compared letter for letter with the container's output. The version listing
// gives them as separate entries, the error text as lines each ended by a newline.
constexpr const char* kLo1MfcPower = "LO1 MFC Output Power calibration constants";
constexpr const char* kOverride = "LO1 VCO Frequency override calibration constants";
constexpr const char* kLo1Vco = "LO1 VCO preselection calibration constants";
constexpr const char* kIFVGA = "RF signal path IF-VGA calibration constants";
constexpr const char* kIFAtten = "RF signal path IF-Atten calibration constants";
constexpr const char* kRefOsc = "Reference Oscillator calibration constants";
constexpr const char* kRF1dB = "RF signal path RF 1dB attenuator calibration constants";
constexpr const char* kRF20dB = "RF signal path RF 20dB attenuator calibration constants";
constexpr const char* kRF10dB = "RF signal path RF 10dB attenuator calibration constants";
// One name stands for all five gain files in both texts, so the listing has fewer entries than the
// load has file requests.
constexpr const char* kMfc = "MFC Amplitude calibration constants";
constexpr const char* kIFCR = "IF channel response calibration constants";
constexpr const char* kRFCR = "RF channel response calibration constants";
constexpr const char* kLFGain = "LF signal path gain calibration constants";
constexpr const char* kGainNorm = "RF signal path gain normalization calibration constants";
constexpr const char* kPRBS = "PRBS normalization calibration constants";
constexpr const char* kHighPhase = "Highband phase calibration constants";
constexpr const char* kTGFlat = "TG Flatness calibration constants";
constexpr const char* kTgVco = "TG VCO preselection calibration constants";
constexpr const char* kVNA = "VNA One Port calibration constants";

struct VersionEntry {
  std::string name, version;
  // Lets whole lists and single entries be compared in one expectation.
  bool operator==(const VersionEntry&) const = default;
};
// Without this operator googletest would print a failed entry as raw bytes instead of its name and
// version.
std::ostream& operator<<(std::ostream& os, const VersionEntry& e) { return os << e.name << " = " << e.version; }

// The version listing through caller buffers of 200 and 100 characters.
std::vector<VersionEntry> Versions(CalibrationBaseConstants& c) {
  // The listing call is given no capacity, so the caller must supply enough slots. Twenty cover
  // the longest list in these tests, nineteen entries. The filler makes a text that was never
  // written, or written without a terminator, show up as a wrong string.
  std::vector<std::vector<char>> nameBuf(20, std::vector<char>(200, 'x')), versionBuf(20, std::vector<char>(100, 'x'));
  std::vector<char*> names, versions;
  for (int i = 0; i < 20; ++i) {
    names.push_back(nameBuf[i].data());
    versions.push_back(versionBuf[i].data());
  }
  // A count the call leaves untouched stays at -1 and gives an empty list, which then fails the
  // comparison in the test.
  std::int32_t count = -1;
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function with a
  // result.
  EXPECT_EQ(c.GetCalibConstantFilesVersion(names.data(), versions.data(), &count), 0);
  std::vector<VersionEntry> out;
  for (int i = 0; i < count && i < 20; ++i) out.push_back({names[i], versions[i]});
  return out;
}

std::string ErrorText(CalibrationBaseConstants& c) {
  // The non-zero filler means that the terminator ending the returned string must have been
  // written by the call.
  std::vector<char> text(4096, 'x');
  EXPECT_EQ(c.GetCalibConstantFilesErrorString(text.data(), static_cast<std::int32_t>(text.size())), 0);
  return text.data();
}

std::vector<std::string> Names(const std::vector<VersionEntry>& e) {
  std::vector<std::string> out;
  for (const VersionEntry& x : e) out.push_back(x.name);
  return out;
}

TEST_F(CalibrationConstantsBexelTest, SimulationModeGivesAnEmptyErrorText) {
  auto c = Build();
  // The text is first shown to be non-empty on the same container, so the empty one below is due
  // to the mode. The mode is looked up at each call, not fixed when the container is built.
  EXPECT_NE(ErrorText(*c), "");
  manager.simMode = true;
  EXPECT_EQ(ErrorText(*c), "");
}

TEST_F(CalibrationConstantsBexelTest, ExpectedLo1TablesFollowThePcbRevision) {
  struct Case {
    std::int32_t revision;
    bool mfc;
    std::vector<std::string> lo1;  // the entries before the LO1 VCO table
  };
  // Revision 6 expects no LO1 power table even with the module fitted, and revision 7 brings the
  // first one. The module's own power table needs both revision 9 and the module: it is gone
  // without the module and again at revision 10. The override table appears at revision 11.
  const Case cases[] = {{6, true, {}},
                        {7, false, {kLo1Power}},
                        {9, true, {kLo1Power, kLo1MfcPower}},
                        {9, false, {kLo1Power}},
                        {10, true, {kLo1Power}},
                        {11, true, {kLo1Power, kOverride}}};
  for (const Case& k : cases) {
    hw.hardwareInfo.PcbRevision = k.revision;
    hw.hardwareInfo.MfcPresent = k.mfc;
    // A new container is built for each case, after the hardware facts have been changed, so its
    // load and its listing see the same instrument.
    auto c = Build();
    const std::vector<std::string> names = Names(Versions(*c));
    std::vector<std::string> head;
    for (const std::string& n : names) {
      // The LO1 VCO table is expected in every case and follows the revision-dependent entries, so
      // it marks the end of the part to compare.
      if (n == kLo1Vco) break;
      head.push_back(n);
    }
    EXPECT_EQ(head, k.lo1) << "revision " << k.revision << " module " << k.mfc;
    // The override table reports itself enabled even without its file.
    if (k.revision == 11) { EXPECT_EQ(Versions(*c)[1], (VersionEntry{kOverride, "0"})); }
    const std::string text = ErrorText(*c);
    EXPECT_EQ(text.find(kOverride), std::string::npos);
    // A table appears in the error text only if it is expected and unusable. With an empty flash
    // this makes the module power line present exactly for revision 9 with the module.
    EXPECT_EQ(text.find(kLo1MfcPower) != std::string::npos, k.revision == 9 && k.mfc);
  }
}

TEST_F(CalibrationConstantsBexelTest, SmallInstrumentListsTwelveTablesInOrder) {
  // Against the full instrument with its nineteen entries, this one loses the override table, the
  // 10 dB attenuator, the MFC gains, the high-band phase and the three generator and VNA tables,
  // which leaves twelve.
  hw.hardwareInfo.PcbRevision = 8;
  hw.hardwareInfo.MfcPresent = false;
  hw.hardwareInfo.TgPresent = false;
  hw.hardwareInfo.MaxCenterFreq = 4e9;
  auto c = Build();
  const std::vector<std::string> want = {kLo1Power, kLo1Vco, kIFVGA, kIFAtten, kRefOsc, kRF1dB,
                                         kRF20dB,   kIFCR,   kRFCR,  kLFGain,  kGainNorm, kPRBS};
  const std::vector<VersionEntry> v = Versions(*c);
  EXPECT_EQ(Names(v), want);
  for (const VersionEntry& e : v) EXPECT_EQ(e.version, "MISSING") << e.name;
  // The error text does not follow the order of the version listing: here the reference oscillator
  // and RF attenuators come before the two IF tables. The expected lines are therefore spelled out
  // again, not built from the listing.
  std::string lines;
  for (const char* n : {kLo1Power, kLo1Vco, kRefOsc, kRF1dB, kRF20dB, kIFVGA, kIFAtten, kIFCR, kRFCR, kLFGain,
                        kGainNorm, kPRBS})
    lines += std::string(n) + "\n";
  EXPECT_EQ(ErrorText(*c), lines);
}

TEST_F(CalibrationConstantsBexelTest, EmptyFlashListsEveryExpectedTableAsMissing) {
  // Revision 11 together with the module, generator and 18 GHz limit from SetUp gives the longest
  // list. The override table counts as enabled with version 0, so nineteen entries are listed but
  // only eighteen lines stand in the error text.
  hw.hardwareInfo.PcbRevision = 11;
  auto c = Build();
  const std::vector<std::string> want = {kLo1Power, kOverride, kLo1Vco,  kIFVGA, kIFAtten,  kRefOsc,    kRF1dB,
                                         kRF20dB,   kRF10dB,   kMfc,     kIFCR,  kRFCR,     kLFGain,    kGainNorm,
                                         kPRBS,     kHighPhase, kTGFlat, kTgVco, kVNA};
  const std::vector<VersionEntry> v = Versions(*c);
  ASSERT_EQ(Names(v), want);
  for (const VersionEntry& e : v) EXPECT_EQ(e.version, e.name == kOverride ? "0" : "MISSING") << e.name;
  std::string lines;
  for (const char* n : {kLo1Power, kLo1Vco, kRefOsc, kRF1dB, kRF20dB, kRF10dB, kMfc, kIFVGA, kIFAtten, kIFCR, kRFCR,
                        kLFGain, kGainNorm, kPRBS, kHighPhase, kTGFlat, kTgVco, kVNA})
    lines += std::string(n) + "\n";
  EXPECT_EQ(ErrorText(*c), lines);
}

TEST_F(CalibrationConstantsBexelTest, ChecksumFailureShowsTheVersionReadAndTheExpectedOne) {
  WriteGainNormFile(2.5f, 4.25f);
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(manager.GetFlashFile(0, "qz_rfspGainNormCC.bin", &file));
  // An exclusive-or with a non-zero value is certain to change the byte, whatever it held. The
  // length stays the same, so the file is not rejected for its size.
  file.back() ^= 0x5a;  // a payload byte: the checksum no longer matches
  manager.PutFlashFile(0, "qz_rfspGainNormCC.bin", file);
  auto c = Build();
  // The limit is asked of the table, so a raised format version does not break this test. The
  // version before the bracket is 0, although the file was written with valid contents.
  const std::int32_t expected = c->GetRFPathGainNormCalibConstant().GetExpectedVersion();
  // Without this flag the loop would also pass if the damaged table were left out of the listing.
  bool seen = false;
  for (const VersionEntry& e : Versions(*c)) {
    if (e.name == kGainNorm) {
      seen = true;
      EXPECT_EQ(e.version, "0 (INVALID, EXPECTED <= " + std::to_string(expected) + ")");
    } else if (e.name != kOverride) {
      EXPECT_EQ(e.version, "MISSING") << e.name;
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_NE(ErrorText(*c).find(std::string(kGainNorm) + "\n"), std::string::npos);
  // Headrooms not restored from a rejected file.
  EXPECT_EQ(c->GetPathHeadroom(false), 4.0);
}

TEST_F(CalibrationConstantsBexelTest, EnabledTableShowsItsVersionRead) {
  WriteGainNormFile(2.5f, 4.25f);
  auto c = Build();
  // For an accepted file the entry is the bare number, without the bracketed note that a rejected
  // file gets.
  const std::string want = std::to_string(c->GetRFPathGainNormCalibConstant().GetVersionRead());
  for (const VersionEntry& e : Versions(*c))
    if (e.name == kGainNorm) { EXPECT_EQ(e.version, want); }
  EXPECT_EQ(ErrorText(*c).find(kGainNorm), std::string::npos);
}

TEST_F(CalibrationConstantsBexelTest, VersionListingRefusesNullArguments) {
  auto c = Build();
  char name[200], version[100];
  // Each array has a single slot, while this instrument lists more than one table. The refusal
  // therefore has to come before any entry is written, also when only the count is null.
  char* names[1] = {name};
  char* versions[1] = {version};
  std::int32_t count = 0;
  EXPECT_EQ(c->GetCalibConstantFilesVersion(nullptr, versions, &count), 302);
  EXPECT_EQ(c->GetCalibConstantFilesVersion(names, nullptr, &count), 302);
  EXPECT_EQ(c->GetCalibConstantFilesVersion(names, versions, nullptr), 302);
}

TEST_F(CalibrationConstantsBexelTest, ErrorTextNeverRunsPastItsBuffer) {
  auto c = Build();
  const std::string full = ErrorText(*c);
  ASSERT_FALSE(full.empty());
  constexpr std::size_t kGuard = 64;
  // Each size from a single byte, which holds just the terminator, up to the exact fit is tried,
  // so each possible cut inside a line and at its end is covered.
  for (std::size_t size = 1; size <= full.size() + 1; ++size) {
    // The guard bytes lie behind the size passed to the call but inside the vector, so an overrun
    // is seen as a changed byte and does not damage other memory.
    std::vector<char> buf(size + kGuard, '#');
    ASSERT_EQ(c->GetCalibConstantFilesErrorString(buf.data(), static_cast<std::int32_t>(size)), 0);
    for (std::size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "size " << size << " byte " << i;
    // The search is limited to the size passed, so a missing terminator gives length == size and
    // fails the next check instead of reading on into the guard.
    const std::size_t length = strnlen(buf.data(), size);
    ASSERT_LT(length, size) << "unterminated at size " << size;
    const std::string text(buf.data(), length);
    // What fits is whole lines of the full text.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << size;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at) + 1;
      // The newline put before both strings forces a match at the start of a line, so the tail of
      // a longer line does not count as a whole one. Lines are looked up one by one, which leaves
      // open whether a short line may follow one that did not fit.
      EXPECT_NE(("\n" + full).find("\n" + text.substr(at, end - at)), std::string::npos) << size;
      at = end;
    }
  }
  // Text plus one byte for the terminator is enough: nothing may be dropped at the exact size.
  std::vector<char> exact(full.size() + 1);
  ASSERT_EQ(c->GetCalibConstantFilesErrorString(exact.data(), static_cast<std::int32_t>(exact.size())), 0);
  EXPECT_EQ(std::string(exact.data()), full);
}

// ---- path-gain normalisation

// The log lines appear in this order (other lines may come between).
void ExpectLinesInOrder(const std::string& log, const std::vector<std::string>& lines) {
  // Each search starts behind the previous match, so a line standing too early in the log is not
  // found, and a line listed twice must occur twice. A failing ASSERT leaves this helper only; the
  // calling test goes on.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
    at = found + line.size();
  }
}

// Callers with one number pass 0 for b: printf-style functions ignore surplus arguments. Using the
// log's own format gives the same rounding as the line being searched for.
std::string Fmt(const char* format, double a, double b) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

class PathGainNormTest : public CalibrationConstantsBexelTest {
 protected:
  void SetUp() override {
    CalibrationConstantsBexelTest::SetUp();
    // Bands from 5 upwards take the module path when the module is fitted. The cases use band 6
    // above this limit and band 2 below it.
    hw.firstHighBand = 5;
    WriteGainNormFile(2.5f, 4.25f);  // AlignCW: 0.5 dB at 10 MHz, 0.75 dB at 112 MHz
    constants = Build();
    // The configuration is attached after the load, so its entries act on the normalisation
    // requests alone. The log is emptied last, to start each test without the lines of the file
    // writing and the load.
    hw.SetConfigFile(&config);
    GLOGGER().resetLog();
  }
  void Set(bool lf, std::int32_t band, double cf, double tuned, bool preamp, double att, bool in20, bool in10) {
    hw.freqSettings.LFPath = lf;
    hw.freqSettings.FilterBand = band;
    hw.freqSettings.CenterFreq = cf;
    hw.freqSettings.TunedCenterFreq = tuned;
    hw.gainSettings.PreampEnable = preamp;
    hw.gainSettings.RF1dBAttenSetting = att;
    hw.gainSettings.RF20dBAttenSetting = in20;
    hw.gainSettings.MFC10dBAttenSetting = in10;
    // The IF settings are the same in all cases and must agree with the 3.0 and 2.0 in IFTerms,
    // which computes their share of the expected sum.
    hw.gainSettings.IFVGASetting = 3.0;
    hw.gainSettings.IFAttenSetting = 2.0;
  }
  // The IF-VGA and IF-attenuator terms and their log line.
  double IFTerms(std::string* line) {
    // The two terms are asked of the container's own tables, so the tests check how they are added
    // up and not the table contents. These lookups may add to the log, so the caller resets it
    // before going on.
    const double v = constants->GetRFPathIFVGAConstant()->GetGainCorrection_dB(3.0);
    const double t = constants->GetRFPathIFAttenConstant()->GetAttenCorrection_dB(2.0);
    char buf[200];
    std::snprintf(buf, sizeof buf, "IFVGA(3.0)=%1.3f dB   IFATTN(2.0)=%1.3f dB", v, t);
    *line = buf;
    return v + t;
  }

  FixedConfigFile config;
  // Being a member of the derived fixture, the container is destroyed before the manager and
  // hardware model it was built over, which belong to the base fixture.
  std::unique_ptr<CalibrationConstantsBexel> constants;
};

TEST_F(PathGainNormTest, CasesGiveTheNormalisationAndTheirLogLines) {
  std::string ifLine;
  const double ifTerms = IFTerms(&ifLine);
  GLOGGER().resetLog();
  // The wanted value is the negated sum of the gain terms less the normalisation: 0.5 dB on the LF
  // path, 0.75 dB on the RF path. The first case gives -(-5 - 20 - 10 - 0.5) = 35.5 dB.
  struct Case {
    const char* what;
    bool mfc, lf;
    std::int32_t band;
    double cf, tuned;
    bool preamp;
    double att;
    bool in20, in10;
    double want;
    std::vector<std::string> lines;
  };
  // The tuned frequency is rounded to whole megahertz: 10.3 becomes 10 and 2400.6 becomes 2401. In
  // the module band the attenuations are added to 3 + 20 + 10 = 33. The 20 dB term is 0 in the RF
  // case with the preamplifier on, but -19.9 with it off.
  const Case cases[] = {
      {"LF path with the pad and the 10 dB attenuator", true, true, 0, 10e6, 10.3e6, false, 5, true, true,
       -(-5.0 - 20.0 - 10.0 - 0.5),
       {"PathGainNorm(LF=1) = 0.500 dB", "CF: 10.000000 MHz,  Tuned CF: 10.300000 MHz,  Rounded CF: 10.000000 MHz",
        "LF1dB(preamp=0, att=5, cf=10.000 MHz)=-5.000 dB", "LF20dB(preamp=0, using 20=1, cf=10.000 MHz)=-20.000 dB",
        "LF10dB(preamp=0, using 10=1, cf=10.000 MHz)=-10.000 dB", "totalPathGain = 35.500 dB"}},
      {"RF path without the module", false, false, 6, 2.4e9, 2400.6e6, true, 7, true, true,
       -(-7.0 + 0.0 + ifTerms - 0.75),
       {"PathGainNorm(LF=0) = 0.750 dB", "CF: 2400.000000 MHz,  Tuned CF: 2400.600000 MHz,  Rounded CF: 2401.000000 MHz",
        "RF1dB(preamp=1, att=7, cf=2401.000 MHz)=-7.000 dB", "RF20dB(preamp=1, using 20=1, cf=2401.000 MHz)=0.000 dB",
        ifLine, Fmt("totalPathGain = %1.3f dB", -(-7.0 + ifTerms - 0.75), 0)}},
      {"module band", true, false, 6, 9e9, 9000.7e6, true, 3, true, true, -(-10.0 + ifTerms - 0.75),
       {"PathGainNorm(LF=0) = 0.750 dB",
        "10dB baseline: -10.000 dB   MFC CF:9001.000 MHz: preamp:1, rfAtten:33 --> mfcRelativeGain=0.000 dB", ifLine,
        Fmt("totalPathGain = %1.3f dB", -(-10.0 + ifTerms - 0.75), 0)}},
      {"module fitted, band below 7.5 GHz, no RF attenuation", true, false, 2, 3e9, 3e9, false, 0, true, true,
       -(-10.0 + 0.0 - 19.9 + ifTerms - 0.75),
       {"RF10dB(preamp=0, using 10=1, cf=3000.000 MHz)=-10.000 dB", "RF1dB(preamp=0, att=0, cf=3000.000 MHz)=0.000 dB",
        "RF20dB(preamp=0, using 20=1, cf=3000.000 MHz)=-19.900 dB", ifLine}},
      {"module fitted, band below 7.5 GHz, RF attenuation", true, false, 2, 3e9, 3e9, false, 4, false, false,
       -(0.0 - 4.0 + ifTerms - 0.75),
       {"RF10dB(preamp=0, using 10=0, cf=3000.000 MHz)=0.000 dB", "RF1dB(preamp=0, att=4, cf=3000.000 MHz)=-4.000 dB",
        "RF20dB(preamp=0, using 20=0, cf=3000.000 MHz)=0.000 dB", ifLine}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The module flag is changed on the finished container, which must look at the hardware at
    // each call to take the right branch.
    hw.hardwareInfo.MfcPresent = k.mfc;
    Set(k.lf, k.band, k.cf, k.tuned, k.preamp, k.att, k.in20, k.in10);
    GLOGGER().resetLog();
    EXPECT_NEAR(constants->GetPathGainNorm(), k.want, 1e-9);
    const std::string log = Log();
    // Besides the sum, the lines show which terms were used and in what order, so two errors that
    // cancel in the total are still found.
    ExpectLinesInOrder(log, k.lines);
    // The terms of the paths not taken must be absent: no LF term on the RF path, no 1 dB
    // attenuator term in the module band, and no 10 dB term without the module.
    if (!k.lf) { EXPECT_EQ(log.find("LF1dB"), std::string::npos); }
    if (k.mfc && !k.lf && k.band >= 5) { EXPECT_EQ(log.find("RF1dB"), std::string::npos); }
    if (!k.mfc) { EXPECT_EQ(log.find("RF10dB"), std::string::npos); }
  }
}

TEST_F(PathGainNormTest, BypassOptionAndCalibrationModeAnswerZeroWithoutALog) {
  Set(false, 2, 3e9, 3e9, false, 4, true, true);
  // A replacement value of 12.5 is configured on purpose: the answer must still be 0, so the
  // bypass and the calibration mode take precedence over the entry.
  config.settings.TotalPathGainSet = true;
  config.settings.TotalPathGain = 12.5;
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_CW_ADJUST);
  GLOGGER().resetLog();
  // An emptied log need not give an empty dump, so its text is kept as the reference. Equality
  // afterwards means that nothing was written.
  const std::string fresh = Log();
  EXPECT_EQ(constants->GetPathGainNorm(), 0.0);
  EXPECT_EQ(Log(), fresh);
  // The option is switched off again so that the second zero can come from the calibration mode
  // alone.
  GLOGGER().setCurrentOptionMask(0);
  manager.calibrationMode = true;
  EXPECT_EQ(constants->GetPathGainNorm(), 0.0);
  EXPECT_EQ(Log(), fresh);
}

TEST_F(PathGainNormTest, TotalPathGainEntryReplacesTheResultAfterItsLog) {
  hw.hardwareInfo.MfcPresent = false;
  Set(false, 2, 3e9, 3e9, false, 4, false, false);
  // Taken while the entry is still unset. The same number must later appear in the log although
  // 12.5 is returned, so the log keeps showing what was computed.
  const double computed = constants->GetPathGainNorm();
  config.settings.TotalPathGainSet = true;
  config.settings.TotalPathGain = 12.5;
  GLOGGER().resetLog();
  EXPECT_EQ(constants->GetPathGainNorm(), 12.5);
  EXPECT_NE(Log().find(Fmt("totalPathGain = %1.3f dB", computed, 0)), std::string::npos);
}

TEST_F(PathGainNormTest, ApplyGainNormEntryOffDropsTheNormalisationTerm) {
  hw.hardwareInfo.MfcPresent = false;
  Set(false, 2, 3e9, 3e9, false, 4, false, false);
  const double with = constants->GetPathGainNorm();
  config.settings.ApplyGainNormSet = true;
  config.settings.ApplyGainNorm = true;
  // An entry set to true gives the same result as no entry, so applying the term is the default.
  EXPECT_EQ(constants->GetPathGainNorm(), with);
  config.settings.ApplyGainNorm = false;
  GLOGGER().resetLog();
  // The normalisation adds 0.75 dB to the result: with 4 dB of attenuation the sum is 4.75 less
  // the IF terms, and 4 less the IF terms once it is dropped. The tolerance covers rounding in the
  // two different sums.
  EXPECT_NEAR(constants->GetPathGainNorm(), with - 0.75, 1e-9);
  EXPECT_NE(Log().find("PathGainNorm(LF=0) = 0.750 dB"), std::string::npos);  // logged before it is dropped
}

TEST_F(PathGainNormTest, TgFlatnessRequestGoesToTheFlatnessTable) {
  // The two sets of results start at different values, -1 and -2. If either call left an output
  // alone, the comparison would fail instead of matching by chance.
  int power = -1, att = -1, dac = -1;
  constants->GetTgFlatnessGain(1e9, -10.0, &power, &att, &dac);
  std::int32_t p2 = -2, a2 = -2, d2 = -2;
  constants->GetTGFlatnessCalibConstant().Gain_dB(1e9, -10.0, &p2, &a2, &d2);
  EXPECT_EQ(power, p2);
  EXPECT_EQ(att, a2);
  EXPECT_EQ(dac, d2);
}

// Every table written with its own calibration operations, then a container
// over that flash: nothing is listed as unusable.
TEST_F(CalibrationConstantsBexelTest, FlashWithEveryTableGivesAnEmptyErrorText) {
  using namespace VYXBexel_API;
  // The common base lets one helper store all the table types. An ASSERT inside a lambda ends only
  // the lambda, so after a failed write the test continues and the file name in the message tells
  // which table it was.
  auto store = [&](CalibConstantBase& t) { ASSERT_EQ(t.WriteToDevice(), 0) << t.GetFileName(); };
  const double f3[3] = {1e9, 2e9, 4e9};
  const double temps[4] = {30.0, 30.5, 31.0, 31.5};
  {
    // The two IF tables are stored as constructed: their initial contents already make a file that
    // the load accepts. The same holds for the other tables below that are stored without any data
    // being set.
    RFPathIFVGACalibConstant t(manager, hw);
    store(t);
    RFPathIFAttenCalibConstant a(manager, hw);
    store(a);
    RefOscCalibConstant r(manager, hw);
    ASSERT_EQ(static_cast<DSPL::iRefOscCalibConstant&>(r).SetDAC(1234), 0);
    store(r);
  }
  {
    RFPathRF1dBAttenCalibConstant t(manager, hw);
    const float rows[4][3] = {{-2, -3, -5}, {-9, -10.5f, -13}, {-10, -11.5f, -14}, {-33, -35, -39}};
    for (bool p : {false, true}) {
      ASSERT_EQ(t.InitCalibData(p, 3, f3), 0);
      for (std::uint32_t r = 0; r < 4; ++r) {
        float g[3];
        // The preamplifier rows are the same curves raised by 20 dB, so -2 becomes 18 and the
        // spacing between the rows is kept.
        for (int k = 0; k < 3; ++k) g[k] = rows[r][k] + (p ? 20.0f : 0.0f);
        ASSERT_EQ(t.SetCalibData(r, 3, g, temps), 0);
      }
    }
    store(t);
  }
  {
    RFPathRF20dBAttenCalibConstant t(manager, hw);
    const float gains[2][2][3] = {{{-1, -2, -4}, {-21, -22, -23}}, {{19, 18, 16}, {-1, -2, -3}}};
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(t.InitCalibData(p == 1, 3, f3), 0);
      for (std::uint32_t r = 0; r < 2; ++r) ASSERT_EQ(t.SetCalibData(r, 3, gains[p][r], temps), 0);
    }
    store(t);
  }
  Write10dBFile(35.0);
  {
    IFChanRespCalibConstant t(manager, hw);
    DSPL::iIFChanRespCalibConstant& i = t;
    const float r[5] = {-1.5f, -0.25f, 0.0f, -0.75f, -3.0f};
    ASSERT_EQ(i.InitCalibData(2, 5), 0);
    // Five bins of 10 MHz from 1.98 GHz reach 2.02 GHz, which puts the 0 dB bin on the 2 GHz
    // centre. The second response starts 10 MHz below its centre and runs to 3.03 GHz.
    ASSERT_EQ(i.SetCalibData(0, 2.0e9, 1.98e9, 10e6, 5, r), 0);
    ASSERT_EQ(i.SetCalibData(1, 3.0e9, 2.99e9, 10e6, 5, r), 0);
    store(t);
  }
  {
    RFChanRespCalibConstant t(manager, hw);
    DSPL::iRFChanRespCalibConstant& i = t;
    const double offsets[5] = {-20e6, -10e6, 0.0, 10e6, 20e6};
    const double freqs[3] = {23e6, 33e6, 43e6};
    const float row[5] = {0.5f, 0.25f, 0.0f, -0.25f, -0.5f};
    for (bool preamp : {false, true}) {
      // SetCalibData has no preamplifier argument, so the rows go to the state named in the last
      // InitCalibData. It must be called again before the rows of the other state.
      ASSERT_EQ(i.InitCalibData(preamp, 5, offsets, 3, freqs), 0);
      for (std::int32_t r = 0; r < 3; ++r) ASSERT_EQ(i.SetCalibData(r, 5, row), 0);
    }
    store(t);
  }
  {
    LFPathGainCalibConstant t(manager, hw);
    const double freqs[3] = {1e6, 10e6, 20e6};
    // The three types have different numbers of rows, 4, 2 and 2, and each must be filled for both
    // preamplifier states before the file is written.
    const int rows[3] = {4, 2, 2};
    for (int type = 0; type < 3; ++type)
      for (bool p : {false, true}) {
        ASSERT_EQ(t.InitCalibData(type, p, rows[type], 3, freqs), 0);
        for (int r = 0; r < rows[type]; ++r) {
          // The values fall with type, row and frequency. Type 1, row 1 gives -6 - 1.5 = -7.5,
          // then -7.625 and -7.75.
          const float g[3] = {-3.0f * (type + 1) - 1.5f * r, -3.0f * (type + 1) - 1.5f * r - 0.125f,
                              -3.0f * (type + 1) - 1.5f * r - 0.25f};
          ASSERT_EQ(t.SetCalibData(type, r, 3, g, temps), 0);
        }
      }
    store(t);
  }
  WriteGainNormFile(2.5f, 4.25f);
  {
    PRBSNormCalibConstant t(manager, hw);
    store(t);
    HighPhaseCalibConstant h(manager, hw);
    store(h);
  }
  {
    TGFlatnessCalibConstant t(manager, hw);
    DSPL::iTGFlatnessCalibConstant& i = t;
    const double freqs[4] = {1e9, 2e9, 3e9, 4e9};
    const std::int32_t cols[6][4] = {{10, 20, 30, 40},         {1000, 1100, 1200, 1300}, {600, 700, 800, 900},
                                     {3000, 3100, 3200, 3300}, {3400, 3500, 3600, 3700}, {5000, 5100, 5200, 5300}};
    ASSERT_EQ(t.InitCalibData(4, freqs), 0);
    ASSERT_EQ(t.SetCalibData(4, freqs, cols[0], cols[1], cols[2], -5.0f), 0);
    // The first three rows of cols went in with SetCalibData; rows 3 to 5 are the power tables of
    // types 0 to 2, hence the offset of 3.
    for (int type = 0; type < 3; ++type) ASSERT_EQ(i.SetPowerTable(type, 4, cols[3 + type]), 0);
    store(t);
  }
  {
    Lo1VcoCalibConstant a(manager, hw);
    store(a);
    TgVcoCalibConstant b(manager, hw);
    store(b);
    VNAOnePortCalibConstant v(manager, hw);
    store(v);
    // Both LO1 power tables are needed because the fixture's revision 9 with the module expects
    // both; leaving one out would put its name in the error text.
    Lo1OutputPowerCalibConstant p(manager, hw);
    store(p);
    Lo1MFCOutputPowerCalibConstant m(manager, hw);
    store(m);
  }
  // The gain tables are plain text files put straight into the flash, not written by a table
  // object. They must be there before Build, like all the others.
  PutMfcGainFiles();
  auto c = Build();
  EXPECT_EQ(ErrorText(*c), "");
  // The listing is checked too, since it names all expected tables: each must show a version that
  // is neither missing nor rejected.
  for (const VersionEntry& e : Versions(*c)) {
    EXPECT_NE(e.version, "MISSING") << e.name;
    EXPECT_EQ(e.version.find("INVALID"), std::string::npos) << e.name;
  }
  EXPECT_TRUE(c->GetMFCGainConfig().IsAllLoaded());
}

}  // namespace
}  // namespace VYX_API::test
