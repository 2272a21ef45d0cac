// The engineering commands of the VNA one-port engine over the recording
// stand-ins: the frequency lists of a range and of a list file, the stored
// settings, the table to a file and back, the save test, the DUT measurement
// with and without correction, the path amplitude estimates, the debug files'
// text and the MATLAB plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/tests/support/FileText.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/bexel/tests/VnaOnePortBench.h"
#include "hostutil/LogMasks.h"
#include "meascore/VNACoaxCalKitCorrection.h"
#include "platform/os/tests/ScratchFolder.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/tests/RecordingMatlabServer.h"

namespace VYXBexel_API::test {
namespace {

using CmdKit = cCalibrationBexel::VnaCalKit;
using CmdCplx = std::complex<double>;

// The bridge's error terms the stored standards are made with: a standard of
// reflection G reads Ed + Er G / (1 - Es G).
const CmdCplx kCmdEd(0.05, 0.02);
const CmdCplx kCmdEr(0.9, -0.1);
const CmdCplx kCmdEs(0.08, 0.03);
// A load (g = 0) reads exactly kCmdEd, 0.05 + 0.02i. An ideal open (g = 1) reads about 1.031 -
// 0.057i, so a raw reading cannot be mistaken for a corrected one within the tolerances used
// below.
CmdCplx CmdRaw(CmdCplx g) { return kCmdEd + kCmdEr * g / (1.0 - kCmdEs * g); }

// Fixture for the engineering commands. It leaves the hardware model echoing the requested
// frequency list, so the user list and the calibration list are equal unless a test turns the echo
// off.
class VnaCommandsTest : public VnaOnePortBench {
 protected:
  void SetUp() override {
    VnaOnePortBench::SetUp();
    hw.vnaFreqListEchoes = true;
    hw.vnaBandRange = {{0.0, 10e9}};
    Build();
    Settled();
  }
  // Omitted arguments are sent as 0, which the commands read as a real choice: command 3000 with
  // three zeros asks for no path at all and still returns 0.
  ReturnStatus Cmd(int command, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0) {
    return engine->CAL_VNA_OnePort_Calibrate(command, a, b, c, d);
  }
  // The engine is given paths under c:\temp\_pelterra. The same files appear here under the
  // scratch root, so tests write by the first name and read by this one.
  std::filesystem::path File(const std::string& name) const { return root / "_pelterra" / name; }
  std::string Text(const std::string& name) const { return VYX_API::test::FileText(File(name)); }
  static std::vector<double> Vec(const DSPL::VecReal64& v) {
    return std::vector<double>(v.DataPtr(), v.DataPtr() + v.GetSize());
  }
  // Reads the list held by the constant table, not the engine's static state, so a test can check
  // that the two were replaced together. The cast is unchecked and relies on the constant being of
  // this type.
  std::vector<double> TableFreqs() const {
    DSPL::VecReal64 f;
    static_cast<VNAOnePortCalibConstant*>(engine->GetConstants().GetVNAOnePortConstant())->GetFreqVector(f);
    return Vec(f);
  }
  // true asks for the length of the calibration list, false for that of the user list. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value; after a failed call the
  // test goes on with whatever limit holds.
  std::int32_t Limit(bool calibrationPoints) {
    std::int32_t limit = 0;
    EXPECT_EQ(engine->CAL_VNA_OnePort_GetLimit(calibrationPoints, &limit), 0);
    return limit;
  }
  // The standards of level on the table's list as the bridge reads them
  // (ideal open, short and load, or the kit's given ones), written to the
  // flash so that the table is valid.
  void StoreStandards(std::int32_t level, CmdCplx open = 1.0, CmdCplx shortG = -1.0) {
    // A table must exist first, from command 0 or InitCalData, since its list fixes how many
    // points are sent. An ASSERT that fails in here leaves this helper but not the calling test.
    const std::vector<double> freqs = TableFreqs();
    const std::int32_t n = static_cast<std::int32_t>(freqs.size());
    // The order is that of the standard index: 0 open, 1 short, 2 load. The load is taken as a
    // perfect match, so it reads as the directivity term alone.
    const CmdCplx actual[3] = {open, shortG, 0.0};
    for (std::int32_t s = 0; s < 3; ++s) {
      const CmdCplx raw = CmdRaw(actual[s]);
      // Every frequency gets the same reading, so interpolating the error terms to another list
      // cannot change them.
      std::vector<double> re(freqs.size(), raw.real()), im(freqs.size(), raw.imag()), temps(freqs.size(), 35.0);
      ASSERT_EQ(engine->CAL_VNA_OnePort_SetStandardData(level, s, n, re.data(), im.data(), temps.data()), 0);
    }
    ASSERT_EQ(engine->CAL_VNA_OnePort_WriteToDevice(), 0);
  }
  // The DUT the stand-in's records carry.
  void UseDUT(CmdCplx g) { iq.reflectionGain = CmdRaw(g); }
  // The (frequency, real, imaginary) of each line of a reflection CSV after its header.
  struct CsvPoint {
    double hz, re, im;
  };
  // The search starts at the first line break, which skips the header. A line without three
  // leading numbers is dropped silently, so callers check the size before they index; the columns
  // after the third are ignored.
  std::vector<CsvPoint> Points(const std::string& name) const {
    std::vector<CsvPoint> out;
    std::string text = Text(name);
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
      const char* line = text.c_str() + at + 1;
      CsvPoint p{};
      if (std::sscanf(line, "%lf,%lf,%lf", &p.hz, &p.re, &p.im) == 3) out.push_back(p);
      at = text.find('\n', at + 1);
    }
    return out;
  }
};

// ---- frequency lists

TEST_F(VnaCommandsTest, ARangeGivesTheUserListAndTheCalibrationListWithItsBandEdges) {
  struct Case {
    const char* name;
    double start, stop, step, vnaMaxHz;
    std::vector<double> user;
  };
  // From 1 MHz in steps of 1 MHz to 10.5 MHz, the tenth point is still below the stop, so an
  // eleventh at 11 MHz is added to cover it. A stop that is hit exactly, as 3 GHz is below, adds
  // none.
  const std::vector<double> elevenPoints = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6, 7e6, 8e6, 9e6, 10e6, 11e6};
  std::vector<double> clamped = elevenPoints;
  // With a VNA maximum of 10.2 MHz the overshooting 11 MHz point becomes 10.2 MHz; the count stays
  // at eleven.
  clamped.back() = 10.2e6;
  const Case cases[] = {
      {"past the stop by one step", 1e6, 10.5e6, 1e6, 6.2e9, elevenPoints},
      {"the VNA maximum replaces the last point", 1e6, 10.5e6, 1e6, 10.2e6, clamped},
      {"an exact stop", 1e9, 3e9, 1e9, 6.2e9, {1e9, 2e9, 3e9}},
      {"a negative step: a fixed frequency", 2e9, 9e9, -5, 6.2e9, {2e9, 2e9, 2e9, 2e9, 2e9}},
  };
  // In the last case the step of -5 is a count: five points at the 2 GHz start, with the 9 GHz
  // stop unused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.vnaMaxHz = c.vnaMaxHz;
    // The hardware model inserts a band edge after the first point.
    hw.vnaFreqListEchoes = false;
    hw.vnaFreqList = c.user;
    // The extra point makes the calibration list one longer than the user list, so a mix-up of the
    // two shows in both the contents and the limits.
    hw.vnaFreqList.insert(hw.vnaFreqList.begin() + 1, c.user.front() + 1.0);
    ASSERT_EQ(Cmd(0, c.start, c.stop, c.step), 0);
    // The hardware model must be asked with the finished user list, after the overshoot and the
    // clamp to the maximum have been applied.
    EXPECT_EQ(hw.vnaFreqListRequest, c.user);
    EXPECT_EQ(cCalibrationBexel::VnaState().userFreqs, c.user);
    EXPECT_EQ(cCalibrationBexel::VnaState().calFreqs, hw.vnaFreqList);
    EXPECT_EQ(TableFreqs(), hw.vnaFreqList);
    EXPECT_EQ(Limit(true), static_cast<std::int32_t>(c.user.size()) + 1);
    EXPECT_EQ(Limit(false), static_cast<std::int32_t>(c.user.size()));
  }
}

TEST_F(VnaCommandsTest, RangesThatCountNoPointsOrNoEndAreRefusedWithTheListsKept) {
  // A good list goes in first, so that a refusal which had already cleared or partly replaced
  // something would show.
  ASSERT_EQ(Cmd(0, 1e9, 3e9, 1e9), 0);
  const std::vector<double> kept = {1e9, 2e9, 3e9};
  struct Case {
    const char* name;
    double start, stop, step;
  };
  // Near 1e9 neighbouring doubles lie about 1.2e-7 apart, so adding 1e-9 leaves the frequency
  // where it is and a loop on it would not end. A step of 1 Hz up to 1 GHz would need about a
  // billion points, and a NaN stop makes each comparison with it false.
  const Case cases[] = {
      {"a step of 0", 1e9, 2e9, 0.0},
      {"a step too small to move the frequency", 1e9, 2e9, 1e-9},
      {"more points than a list holds", 0.0, 1e9, 1.0},
      {"a step of -0.5: no point", 1e9, 1e9, -0.5},
      {"a fixed list too long", 1e9, 1e9, -1e12},
      {"a stop that is not a number", 1e9, std::nan(""), 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cmd(0, c.start, c.stop, c.step), 302);
    EXPECT_EQ(cCalibrationBexel::VnaState().userFreqs, kept);
    EXPECT_EQ(TableFreqs(), kept);
    EXPECT_EQ(Limit(true), 3);
  }
  // A hardware model that answers no calibration list, or fails, changes nothing either.
  hw.vnaFreqListEchoes = false;
  EXPECT_EQ(Cmd(0, 5e9, 6e9, 1e9), 302);
  // The hardware model's own failure code is passed on unchanged, while an answer without points
  // is turned into 302 by the engine.
  hw.vnaFreqListStatus = 3004;
  EXPECT_EQ(Cmd(0, 5e9, 6e9, 1e9), 3004);
  EXPECT_EQ(cCalibrationBexel::VnaState().userFreqs, kept);
  EXPECT_EQ(TableFreqs(), kept);
}

TEST_F(VnaCommandsTest, AListFileIsReadWholeBeforeAnythingIsReplaced) {
  // a = 2.6 reads list 3; lines may end in CR LF and carry more after the number.
  vyx::test::WriteText(File("qz_vnaFreqList3.csv").string(), "1e9\r\n 1.5e9,first comment\n+2000000000.5");
  // Cleared so that the count of GetVNAFreqList below covers this command alone.
  hw.calls.clear();
  ASSERT_EQ(Cmd(1, 2.6), 0);
  // The file also shows that a leading blank, a plus sign, a fraction and a last line without a
  // line break are accepted.
  const std::vector<double> list = {1e9, 1.5e9, 2000000000.5};
  EXPECT_EQ(TableFreqs(), list);
  // A list file serves as both lists, which is why the two limits below are equal.
  EXPECT_EQ(cCalibrationBexel::VnaState().userFreqs, list);
  EXPECT_EQ(Limit(true), 3);
  EXPECT_EQ(Limit(false), 3);
  EXPECT_EQ(std::count(hw.calls.begin(), hw.calls.end(), "GetVNAFreqList"), 0) << "no band-edge points for a list file";

  std::string tooMany;
  // The loop runs to the maximum inclusive, which makes one line more than a list may hold.
  for (int i = 0; i <= cCalibrationBexel::kVnaMaxListPoints; ++i) tooMany += "1e9\n";
  struct Case {
    const char* name;
    // Tells only whether a file is written; what goes into it comes from text.
    const char* content;  // null: no file
    std::string text;
    ReturnStatus status;
  };
  const Case cases[] = {
      {"no file", nullptr, "", 3003},
      {"a line without a number", "", "1e9\nfrequency\n3e9\n", 302},
      {"a blank line", "", "1e9\n\n3e9\n", 302},
      {"an empty file", "", "", 302},
      {"a number that is not finite", "", "1e9\ninf\n", 302},
      {"more lines than a list holds", "", tooMany, 302},
  };
  // A missing file gives 3003 and unusable content 302. In both cases the three points of list 3
  // must stay in the table and in the state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File("qz_vnaFreqList4.csv"));
    if (c.content != nullptr) vyx::test::WriteText(File("qz_vnaFreqList4.csv").string(), c.text);
    EXPECT_EQ(Cmd(1, 4.0), c.status);
    EXPECT_EQ(TableFreqs(), list);
    EXPECT_EQ(cCalibrationBexel::VnaState().calFreqs, list);
    EXPECT_EQ(Limit(false), 3);
  }
}

// The blanks push 7e9 past the line buffer. A reader that took the remainder as a new line would
// return three points, 1e9, 7e9 and 2e9, in place of two.
TEST_F(VnaCommandsTest, ALongLineIsReadWithinItsBufferAndItsRestSkipped) {
  // The rest of the long line holds a number that would be a line of its own
  // if the reader split the line at its buffer.
  const std::string longLine =
      "1e9," + std::string(cCalibrationBexel::kVnaListLineChars, ' ') + "7e9," + std::string(5000, 'x');
  vyx::test::WriteText(File("qz_vnaFreqList5.csv").string(), longLine + "\n2e9\n");
  ASSERT_EQ(Cmd(1, 5.0), 0);
  EXPECT_EQ(TableFreqs(), (std::vector<double>{1e9, 2e9}));
}

// ---- stored settings

TEST_F(VnaCommandsTest, SettingsCommandsStoreTheirValues) {
  // The arguments are the PA flag, the AutoRF flag and the RF attenuation, in that order.
  ASSERT_EQ(Cmd(10, 1.0, 0.0, 12.5), 0);
  VYX_API::VNAHwConfig config{};
  ASSERT_EQ(engine->CAL_VNA_OnePort_GetCalInfo(&config, 0), 0);
  EXPECT_TRUE(config.PA);
  EXPECT_FALSE(config.AutoRF);
  EXPECT_EQ(config.RFAtten, 12.5);
  // This command would clear PA, but its attenuation is not a number. PA still being set
  // afterwards shows that the arguments are checked before any is stored.
  EXPECT_EQ(Cmd(10, 0.0, 1.0, std::nan("")), 302);
  ASSERT_EQ(engine->CAL_VNA_OnePort_GetCalInfo(&config, 0), 0);
  EXPECT_TRUE(config.PA) << "a refused command changes nothing";

  // The first argument is the source level and the second the receiver reference level, both in
  // dBm.
  ASSERT_EQ(Cmd(20, -15.0, -25.0), 0);
  ASSERT_EQ(engine->CAL_VNA_OnePort_GetCalInfo(&config, 0), 0);
  EXPECT_EQ(config.SrcPwrLevelIndBm, -15.0);
  EXPECT_EQ(config.RxRefLevel, -25.0);
  EXPECT_EQ(hw.tgOutputLevel, -15.0) << "level 0 set up with them";

  // The fractions are cut off, not rounded: 300.9 is stored as 300, 5000.7 as 5000 and 2.2 as 2.
  ASSERT_EQ(Cmd(30, 300.9, 5000.7, 2.2), 0);
  const cCalibrationBexel::VnaOnePortState& state = cCalibrationBexel::VnaState();
  EXPECT_EQ(state.settleDelayUs, 300);
  EXPECT_EQ(state.standardSamples, 5000);
  EXPECT_EQ(state.windowMode, 2);
  struct Refused {
    double settleUs, samples, windowMode;
  };
  // Each row has one bad value among acceptable ones, so every refusal has a single cause: the
  // settling time in the first two, the sample count in the next two and the window mode in the
  // last.
  const Refused refused[] = {{-1.0, 5000.0, 0.0}, {70000.0, 5000.0, 0.0}, {0.0, 0.0, 0.0},
                             {0.0, std::nan(""), 0.0}, {0.0, 5000.0, 1e12}};
  for (const Refused& r : refused) {
    EXPECT_EQ(Cmd(30, r.settleUs, r.samples, r.windowMode), 302) << r.settleUs << " " << r.samples << " " << r.windowMode;
  }
  EXPECT_EQ(state.settleDelayUs, 300);
  EXPECT_EQ(state.standardSamples, 5000);
}

TEST_F(VnaCommandsTest, OtherCommandsAre302) {
  // Calls made while the fixture was set up must not count: a refused command has to leave the
  // instrument untouched.
  manager.calls.clear();
  // Many of these lie next to valid commands, such as 102 after 101 and 1002 after 1001, so a
  // dispatch by range or by hundreds would be caught.
  for (int command : {-1, 2, 11, 99, 102, 199, 400, 401, 999, 1002, 2001, 3001}) {
    EXPECT_EQ(Cmd(command, 1.0, 1.0, 1.0, 1.0), 302) << command;
  }
  EXPECT_TRUE(manager.calls.empty());
}

// ---- standards, the table and its files

TEST_F(VnaCommandsTest, TheStandardsAreMeasuredOnTheCalibrationListAndSaved) {
  // Commands 100, 200 and 300 measure the open, short and load; adding 1 to each saves that
  // standard to its file.
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  manager.deviceTemperature = 41.256;
  const CmdCplx raw[3] = {CmdRaw(1.0), CmdRaw(-1.0), CmdRaw(0.0)};
  for (int s = 0; s < 3; ++s) {
    // Each standard gets its own reading, so one stored in another's place would show in the
    // files.
    iq.reflectionGain = raw[s];
    ASSERT_EQ(Cmd(100 * (s + 1)), 0) << s;
  }
  const char* names[3] = {"qz_rcOPEN.csv", "qz_rcSHORT.csv", "qz_rcLOAD.csv"};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(names[s]);
    ASSERT_EQ(Cmd(100 * (s + 1) + 1), 0);
    const std::vector<CsvPoint> points = Points(names[s]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].hz, 2e9);
    // The tolerance is for a value recovered from captured samples; the frequency above is copied
    // and so compared exactly.
    EXPECT_NEAR(points[1].re, raw[s].real(), 2e-4);
    EXPECT_NEAR(points[1].im, raw[s].imag(), 2e-4);
    // The temperature is written with two decimals, so 41.256 appears as 41.26.
    EXPECT_NE(Text(names[s]).find(",41.26,\n"), std::string::npos);
  }
}

// The return loss is 20 log10 of the magnitude. For 0.5 - 0.25i the squared magnitude is 0.3125,
// which gives -5.05 dB, and a reflection of exactly zero is written as -inf.
TEST_F(VnaCommandsTest, TheReflectionCsvText) {
  const double f[3] = {1e9, 1.5e9, 2.25e9};
  const double re[3] = {0.5, -0.125, 0.0};
  const double im[3] = {-0.25, 0.1, 0.0};
  const double t[3] = {41.256, 40.0, -3.5};
  ASSERT_EQ(cCalibrationBexel::WriteReflectionCSV("c:\\temp\\_pelterra\\golden.csv", 3, f, re, im, t), 0);
  EXPECT_EQ(Text("golden.csv"),
            "%Freq, RC Real, RC Imag, Return Loss, Temp\n"
            "1000000000,0.5,-0.25,-5.051499783199061,41.26,\n"
            "1500000000,-0.125,0.1,-15.91336125936189,40.00,\n"
            "2250000000,0,0,-inf,-3.50,\n");
  // The vector form writes the same; vectors of unequal length write nothing.
  DSPL::VecReal64 vf, vr, vi, vt;
  vf.Import(f, 3);
  vr.Import(re, 3);
  vi.Import(im, 3);
  vt.Import(t, 3);
  ASSERT_EQ(cCalibrationBexel::WriteReflectionCSV("c:\\temp\\_pelterra\\vectors.csv", vf, vr, vi, vt), 0);
  EXPECT_EQ(Text("vectors.csv"), Text("golden.csv"));
  // Only the temperatures are shortened, to two values against three. The lengths are compared
  // before the file is opened, so no file is left behind.
  vt.Import(t, 2);
  EXPECT_EQ(cCalibrationBexel::WriteReflectionCSV("c:\\temp\\_pelterra\\unequal.csv", vf, vr, vi, vt), 302);
  EXPECT_FALSE(std::filesystem::exists(File("unequal.csv")));
  EXPECT_EQ(cCalibrationBexel::WriteReflectionCSV("c:\\temp\\_pelterra\\null.csv", 3, f, nullptr, im, t), 302);
}

TEST_F(VnaCommandsTest, TheCalKitText) {
  CmdKit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  kit.shortL2 = -1.5;
  // The text has six decimals, so a value of 4e-7 is written as 0.000000 and cannot be recovered
  // from the file.
  kit.openC3 = 0.0000004;
  ASSERT_EQ(cCalibrationBexel::WriteCalKitText("c:\\temp\\_pelterra\\kit.txt", kit), 0);
  EXPECT_EQ(Text("kit.txt"),
            "Calibration kit short parameters:\n"
            "---------------------------------\n"
            "shortOffsetDelay 42.063000\n"
            "shortOffsetZ0 50.000000\n"
            "shortOffsetLoss 0.700000\n"
            "shortL0 0.000000\n"
            "shortL1 0.000000\n"
            "shortL2 -1.500000\n"
            "shortL3 0.000000\n"
            "\n"
            "Calibration kit open parameters:\n"
            "--------------------------------\n"
            "openOffsetDelay 37.026000\n"
            "openOffsetZ0 50.000000\n"
            "openOffsetLoss 0.700000\n"
            "openC0 99.140000\n"
            "openC1 353.600000\n"
            "openC2 62.230000\n"
            "openC3 0.000000\n");
}

TEST_F(VnaCommandsTest, AFileThatCannotBeCreatedIs3003AndLeavesTheTableAsItWas) {
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  // Folders where the files would go.
  std::filesystem::create_directories(File("qz_rcSHORT.csv"));
  // A folder of the same name makes creating the file fail: the first blocks command 201, this one
  // command 1001.
  std::filesystem::create_directories(File("Tempqz_vnaOnePortCC.bin"));
  EXPECT_EQ(Cmd(201), 3003);
  EXPECT_EQ(Cmd(1001), 3003);
  // Written, the table would have become valid.
  bool enabled = true;
  // The flag starts as true, so a call that left it unwritten would fail the check too.
  static_cast<VNAOnePortCalibConstant*>(engine->GetConstants().GetVNAOnePortConstant())->GetEnable(&enabled);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(TableFreqs(), (std::vector<double>{1e9, 2e9}));
  EXPECT_EQ(cCalibrationBexel::WriteCalKitText("c:\\temp\\_pelterra\\qz_rcSHORT.csv", CmdKit{}), 3003);
}

TEST_F(VnaCommandsTest, TheSaveTestWritesReadsBackAndWritesWhatCameBack) {
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  StoreStandards(0);
  // What the table holds in memory now differs from the flash: the save
  // test writes it first, so the files show the memory's standards.
  double changed[2] = {0.25, 0.5};
  // Standard 2 is the load. One array serves as real part, imaginary part and temperature; its
  // second value, 0.5, is looked for in the file below.
  ASSERT_EQ(engine->CAL_VNA_OnePort_SetStandardData(0, 2, 2, changed, changed, changed), 0);
  ASSERT_EQ(Cmd(1100), 0);
  EXPECT_EQ(Text("qz_vnaCalKitInfoSaveTest.txt").rfind("Calibration kit short parameters:\n", 0), 0u);
  EXPECT_NE(Text("qz_vnaCalKitInfoSaveTest.txt").find("openC1 353.600000\n"), std::string::npos);
  const std::vector<CsvPoint> load = Points("qz_vnaLOADSaveTest.csv");
  ASSERT_EQ(load.size(), 2u);
  EXPECT_EQ(load[1].re, 0.5);
  const std::vector<CsvPoint> shortPoints = Points("qz_vnaSHORTSaveTest.csv");
  ASSERT_EQ(shortPoints.size(), 2u);
  // The short was not changed, so it must come back as stored, allowing for the rounding of its
  // decimal text.
  EXPECT_DOUBLE_EQ(shortPoints[0].re, CmdRaw(-1.0).real());
  EXPECT_EQ(Points("qz_vnaOPENSaveTest.csv").size(), 2u);

  // The first failure (the flash write) is returned and nothing is written.
  std::filesystem::remove_all(root / "_pelterra");
  // With the flash unmounted the first step fails, and its 3402 must be the result of the whole
  // command.
  manager.mounted[0] = false;
  EXPECT_EQ(Cmd(1100), 3402);
  EXPECT_FALSE(std::filesystem::exists(File("qz_vnaCalKitInfoSaveTest.txt")));
  EXPECT_FALSE(std::filesystem::exists(File("qz_vnaOPENSaveTest.csv")));
}

// ---- the DUT

TEST_F(VnaCommandsTest, ACorrectedDUTReadsAsItsOwnReflection) {
  // With the echo on, both lists hold 1, 2 and 3 GHz, so the four cases below expect the same
  // three points.
  ASSERT_EQ(Cmd(0, 1e9, 3e9, 1e9), 0);
  StoreStandards(0);
  const CmdCplx dut(0.3, 0.2);
  UseDUT(dut);
  struct Case {
    const char* name;
    double a, b, c;
  };
  // From the instrument's table (a = 1) or the table file (a = 0), on the
  // user list (the terms interpolated to it) or the calibration list.
  ASSERT_EQ(Cmd(1001), 0);
  const Case cases[] = {{"instrument, user list", 1, 1, 0}, {"instrument, calibration list", 1, 0, 1},
                        {"table file, user list", 0, 1, 0}, {"table file, calibration list", -1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so that the file read below comes from this case and not from the one before.
    std::filesystem::remove(File("qz_rcDUT.csv"));
    // The table in memory is made another one first: only the load corrects.
    CmdKit kit{};
    cCalibrationBexel::InitDefaultCalKit(&kit);
    const double other[2] = {5e9, 6e9};
    ASSERT_EQ(engine->CAL_VNA_OnePort_InitCalData(3, 2, other, &kit), 0);
    ASSERT_EQ(Cmd(2000, c.a, c.b, c.c, 0.0), 0);
    const std::vector<CsvPoint> raw = Points("qz_unRcDUT.csv");
    const std::vector<CsvPoint> corrected = Points("qz_rcDUT.csv");
    ASSERT_EQ(corrected.size(), 3u);
    ASSERT_EQ(raw.size(), 3u);
    // Correction inverts the bridge formula: with x = raw - Ed, the reflection is x / (Er + Es x).
    // The terms come from three stored standards and a measured reading, hence the wider tolerance
    // on the corrected values.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(corrected[i].hz, 1e9 * static_cast<double>(i + 1));
      EXPECT_NEAR(raw[i].re, iq.reflectionGain.real(), 2e-4);
      EXPECT_NEAR(corrected[i].re, dut.real(), 2e-3);
      EXPECT_NEAR(corrected[i].im, dut.imag(), 2e-3);
    }
    // Neither the two-point table made above nor the load that replaced it may change the user
    // list.
    EXPECT_EQ(Limit(false), 3);
  }
}

TEST_F(VnaCommandsTest, CommandTwoThousandChoosesLevelListAndCorrection) {
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  // Only level 1's standards are measured; read back from the flash, level
  // 0 holds zeros, which correct nothing.
  StoreStandards(1);
  const CmdCplx dut(-0.2, 0.4);
  UseDUT(dut);
  // Set away from the expected -30, so the check below shows that the command itself wrote the
  // level.
  hw.tgOutputLevel = 0.0;
  // a = 2 selects the instrument's table at level 1, a = 1 the same table at level 0. The flag b =
  // 1 asks for the level to be set up first.
  ASSERT_EQ(Cmd(2000, 2, 1, 0, 0), 0);
  EXPECT_EQ(hw.tgOutputLevel, -30.0) << "level 1 set up";
  EXPECT_EQ(manager.referenceLevel, -44.0);
  std::vector<CsvPoint> corrected = Points("qz_rcDUT.csv");
  ASSERT_EQ(corrected.size(), 2u);
  EXPECT_NEAR(corrected[1].re, dut.real(), 2e-3);
  EXPECT_NEAR(corrected[1].im, dut.imag(), 2e-3);
  EXPECT_EQ(Cmd(2000, 1, 1, 0, 0), 302) << "level 0's standards refused by the correction";

  // a >= 3: uncorrected on the user list at level 0, no corrected file.
  std::filesystem::remove(File("qz_rcDUT.csv"));
  hw.tgOutputLevel = 0.0;
  manager.calls.clear();
  // Both flags are set here, yet with a = 5 no set-up may run.
  ASSERT_EQ(Cmd(2000, 5, 1, 1, 0), 0);
  EXPECT_EQ(manager.CallCount("SetEnableVnaMode"), 0u) << "no set-up";
  EXPECT_FALSE(std::filesystem::exists(File("qz_rcDUT.csv")));
  const std::vector<CsvPoint> raw = Points("qz_unRcDUT.csv");
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].hz, 1e9);
  EXPECT_NEAR(raw[0].re, iq.reflectionGain.real(), 2e-4);
}

TEST_F(VnaCommandsTest, WithoutAUserListOrATableNothingIsMeasured) {
  struct Case {
    const char* name;
    double a, b, c;
  };
  // No list has been made in this test, so each way of choosing one ends in 302 before the
  // instrument is called.
  const Case cases[] = {{"set-up flag clear", 1, 0, 1}, {"calibration-list flag clear", 1, 1, 0},
                        {"uncorrected", 5, 0, 0}};
  manager.calls.clear();
  for (const Case& c : cases) EXPECT_EQ(Cmd(2000, c.a, c.b, c.c, 0), 302) << c.name;
  EXPECT_TRUE(manager.calls.empty());

  // A table that did not load (no flash, no file) corrects nothing: 3309,
  // with no point measured, even though the table in memory is valid.
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  StoreStandards(0);
  // The standards reached the flash a moment ago. Unmounting it now makes the load fail while the
  // table in memory stays complete.
  manager.mounted[0] = false;
  manager.calls.clear();
  EXPECT_EQ(Cmd(2000, 1, 0, 0, 0), 3309);
  // Each measured point has to tune the receiver, so a count of zero shows that the failed load
  // stopped the command before the sweep.
  EXPECT_EQ(manager.CallCount("SetCenterFreq"), 0u);
  EXPECT_EQ(Cmd(2000, 0, 0, 0, 0), 3309) << "no table file";
  EXPECT_EQ(manager.CallCount("SetCenterFreq"), 0u);
}

TEST_F(VnaCommandsTest, AShortImpedanceStoredInTheLossPlaceIsPutBackBeforeTheKitModel) {
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  CmdKit kit{};
  cCalibrationBexel::InitDefaultCalKit(&kit);
  // The kit's models at the calibration frequencies are the actual standards.
  DSPL::VecReal64 freqs;
  // The count of 2 must match the list that command 0 made above.
  freqs.Import(TableFreqs().data(), 2);
  DSPL::VecCplx64 open, shortModel;
  const DSPL::VNACoaxCalKitCorrection model(kit);
  model.ComputeOpenReflectionCoefficient(open, freqs);
  model.ComputeShortReflectionCoefficient(shortModel, freqs);
  // Both points' models differ; the stand-in reads one reflection at every
  // frequency, so the comparison is made at the first.
  const CmdCplx actualOpen(open[0].re, open[0].im), actualShort(shortModel[0].re, shortModel[0].im);
  CmdKit swapped = kit;
  // The kit's short has an impedance of 50 and a loss of 0.7; here the two have changed places.
  swapped.shortOffsetZ0Ohm = 0.7;
  swapped.shortOffsetLoss = 50.0;
  // The swapped kit goes into the table before the standards are stored, so it is written to the
  // flash with them and comes back when command 2000 loads the table.
  ASSERT_EQ(engine->CAL_VNA_OnePort_InitCalData(3, 2, freqs.DataPtr(), &swapped), 0);
  StoreStandards(0, actualOpen, actualShort);
  // The DUT is the kit's short: corrected with the kit models it reads as that short.
  UseDUT(actualShort);
  // The fourth argument asks for correction with the kit's models instead of ideal standards. A
  // short modelled with an impedance of 0.7 would not match the stored reading, and the DUT would
  // come out wrong.
  ASSERT_EQ(Cmd(2000, 1, 0, 1, 1), 0);
  const std::vector<CsvPoint> corrected = Points("qz_rcDUT.csv");
  ASSERT_EQ(corrected.size(), 2u);
  EXPECT_NEAR(corrected[0].re, actualShort.real(), 2e-3);
  EXPECT_NEAR(corrected[0].im, actualShort.imag(), 2e-3);
}

// ---- path amplitudes

TEST_F(VnaCommandsTest, PathAmplitudesOfTheChosenPathsWithAnOverrangePointKept) {
  ASSERT_EQ(Cmd(0, 1e9, 3e9, 1e9), 0);
  iq.signal = FakeIQConsumer::Signal::CW;
  iq.cwFrequencyHz = 28e6;
  std::vector<double> powers;
  // Records the power of each capture the engine reads and hands the samples on unchanged. The
  // powers serve as the expected file values.
  iq.readSamples = [&](const DSPL::VecReal32& v) {
    std::vector<float> out(v.DataPtr(), v.DataPtr() + v.GetSize());
    powers.push_back(FakeIQConsumer::PowerDbm(out));
    return out;
  };
  // The capture at 2 GHz overranges the ADC.
  iq.writeSamples = [&](DSPL::VecReal32& out, const std::vector<float>& v) {
    out.Import(v.data(), static_cast<int>(v.size()));
    // The status follows the tuned frequency, so exactly one point of the sweep overranges.
    iq.statusWord = manager.centerFreq == 2e9 ? 0x0001 : 0;
  };
  rf.ClearJournal();
  // The three arguments choose the crossover, reference and reflection paths. The result is 0
  // although 2 GHz overranged, because 3 GHz, measured last, was good.
  ASSERT_EQ(Cmd(3000, 0, 0, 1), 0) << "the last point's status";
  EXPECT_FALSE(std::filesystem::exists(File("qz_estAmpCrossover.csv")));
  EXPECT_FALSE(std::filesystem::exists(File("qz_estAmpReference.csv")));
  // Three points but two powers: the samples of an overranged capture are not read, so powers[1]
  // belongs to 3 GHz.
  ASSERT_EQ(powers.size(), 2u);
  const double norm = engine->GetConstants().GetPathGainNorm();
  char expected[256];
  // The overranged point keeps its line with 999.999 as a marker, so the file still has one line
  // per frequency. The other values are the capture power plus the path gain norm.
  std::snprintf(expected, sizeof expected, "1000000000,%.16g\n2000000000,999.999\n3000000000,%.16g\n",
                powers[0] + norm, powers[1] + norm);
  EXPECT_EQ(Text("qz_estAmpReflection.csv"), expected);
  EXPECT_TRUE(LogHas("Error: VYX_API::errorADCOverrange, Path: reflection, Freq 2000.000 MHz"));
  const std::vector<std::string> journal = rf.Journal();
  ASSERT_GE(journal.size(), 4u);
  // Only the first four entries are compared: the switch settings for the reflection path, which
  // come before the rest of the sweep.
  EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 4),
            (std::vector<std::string>{"SetTGCrossover 0", "SetTGBridgeSelect 2", "SetTGBridgeEnable 1",
                                      "SetInputSwitchSelect 0"}));
  EXPECT_EQ(manager.iqRecordLength, 56000);
  EXPECT_FALSE(manager.running);

  // An overrange at the last point is the result; another failure ends the run.
  iq.writeSamples = [&](DSPL::VecReal32& out, const std::vector<float>& v) {
    out.Import(v.data(), static_cast<int>(v.size()));
    iq.statusWord = manager.centerFreq == 3e9 ? 0x0001 : 0;
  };
  // Both paths overrange at 3 GHz. The 9000 from the first must not keep the second from being
  // measured and written.
  EXPECT_EQ(Cmd(3000, 1, 1, 0), 9000);
  EXPECT_NE(Text("qz_estAmpCrossover.csv").find("3000000000,999.999\n"), std::string::npos);
  EXPECT_NE(Text("qz_estAmpReference.csv").find("3000000000,999.999\n"), std::string::npos);
  // An invalid capture is not kept as a marked point: it ends the command with 303 and no file is
  // written.
  iq.captureValid = false;
  std::filesystem::remove(File("qz_estAmpCrossover.csv"));
  EXPECT_EQ(Cmd(3000, 1, 0, 0), 303);
  EXPECT_FALSE(std::filesystem::exists(File("qz_estAmpCrossover.csv")));
  EXPECT_EQ(Cmd(3000, 0, 0, 0), 0) << "none asked for";
}

// ---- MATLAB

TEST_F(VnaCommandsTest, ThePlotsReachTheMatlabServer) {
  SigCoreTest::RecordingConnector matlab;
  engine->SetMatlabConnector(matlab);
  // The plots are sent only while this option is set; the scope object holds it for the rest of
  // the test.
  OptionScope plots(VYX_API::OPT_VNA_MATLAB);
  SigCoreTest::RecordingMatlabServer& server = *matlab.server;
  ASSERT_EQ(Cmd(0, 1e9, 2e9, 1e9), 0);
  StoreStandards(0);

  ASSERT_EQ(Cmd(201), 0);
  // Saving a standard opens a figure of its own through the handle h, whereas the DUT plot further
  // down uses the fixed figure 4.
  EXPECT_EQ(server.commands,
            (std::vector<std::string>{"h = figure; ",
                                      "figure(h), subplot(211), plot(freqHz/1e6, 20*log10(abs(rc))); hold on; grid on;",
                                      "xlabel('Freq (MHz)'); ylabel('Mag (dB)');",
                                      "title('SHORT, RC Response: Magnitude');",
                                      "figure(h), subplot(212), plot(freqHz/1e6, angle(rc)*180/pi); hold on; grid on;",
                                      "xlabel('Freq (MHz)'); ylabel('Phase (Deg)');",
                                      "title('SHORT, RC Response: Phase');"}));
  EXPECT_EQ(server.variables["freqHz"].re, (std::vector<double>{1e9, 2e9}));
  // The stored standards are plotted as they stand, so the comparison is exact; the DUT below is
  // measured and needs a tolerance.
  EXPECT_EQ(server.variables["rc"].re[1], CmdRaw(-1.0).real());
  EXPECT_EQ(server.variables["rc"].im[1], CmdRaw(-1.0).imag());

  server.commands.clear();
  const CmdCplx dut(0.1, -0.3);
  UseDUT(dut);
  ASSERT_EQ(Cmd(2000, 1, 0, 1, 0), 0);
  EXPECT_EQ(server.commands,
            (std::vector<std::string>{"figure(4)", "subplot(211), plot(freqHz/1e6, 20*log10(abs(rc))); hold on; grid on;",
                                      "xlabel('Freq (MHz)'); ylabel('Mag (dB)');",
                                      "title('DUT, RC Response: Magnitude');",
                                      "subplot(212), plot(freqHz/1e6, angle(rc)*180/pi); hold on; grid on;",
                                      "xlabel('Freq (MHz)'); ylabel('Phase (Deg)');",
                                      "title('DUT, RC Response: Phase');"}));
  ASSERT_EQ(server.variables["rc"].re.size(), 2u);
  EXPECT_NEAR(server.variables["rc"].re[0], dut.real(), 2e-3) << "the corrected reflection";
  EXPECT_NEAR(server.variables["rc"].im[0], dut.imag(), 2e-3);

  server.commands.clear();
  // The amplitude estimate reads the capture through this hook, which here returns the samples
  // unchanged.
  iq.readSamples = [](const DSPL::VecReal32& v) { return std::vector<float>(v.DataPtr(), v.DataPtr() + v.GetSize()); };
  ASSERT_EQ(Cmd(3000, 1, 0, 0), 0);
  EXPECT_EQ(server.commands, (std::vector<std::string>{"figure", "plot(211), plot(freqHz/1e6, adcPwr); hold on; grid on;",
                                                       "xlabel('Freq (MHz)'); ylabel('dBxxx');",
                                                       "title('Crossover, ADC Power');"}));
  EXPECT_EQ(server.variables["adcPwr"].re.size(), 2u);
  // The power is sent as a real vector, without an imaginary part.
  EXPECT_TRUE(server.variables["adcPwr"].im.empty());

  // Without the option nothing is sent.
  server.commands.clear();
  // This inner scope sets the options to 0 while the outer one is still alive. The command must
  // still succeed, since saving the file does not depend on plotting.
  OptionScope none(0);
  ASSERT_EQ(Cmd(201), 0);
  EXPECT_TRUE(server.commands.empty());
}

}  // namespace
}  // namespace VYXBexel_API::test
