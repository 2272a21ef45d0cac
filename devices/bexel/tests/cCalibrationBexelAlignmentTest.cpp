// The alignment run of the Bexel/Cazmir engine with its six steps stood in for through
// the engine's own slots: the early return under the two LO options, every step run
// whatever the others returned with its trace and error lines, the reference source
// switched to internal and put back (999 counting as not internal, a failed restore
// 3906), the cache written only after a clean run (and a failed write returned), the
// manager tuned and levelled again as it was, and the IF filter path, the MFC switches
// and the forced-path options of the shared option mask back as before - also when a
// step throws.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/tests/NormalizationBench.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/bexel/tests/VirtualSlotOverride.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::test {
namespace {

constexpr double kRunCentreHz = 2.4e9;
constexpr double kRunRefLevelDbm = -15.0;
// Unlike the other codes in the case table (302, 3801, 3012, 3003), so a returned 3010 can only
// come from a step.
constexpr ReturnStatus kRunStepFailure = 3010;
// The three leading blanks matter: the opening and closing lines of a run are matched without
// them, so a search for this prefix finds the lines in between. The early-return case relies on
// that when it expects an opening line but no prefixed one.
constexpr const char* kRunPrefix = "   cCalibrationBexel::RunAlignment() ";

// Listed in the order the run must take. The position is the template index of RunStepStandIn, and
// the text serves both as the key a test names a step by and as the step's trace line in the log.
const char* const kRunSteps[] = {"MeasureADCHeadroom",         "CalRFSPIFVgaNorm_Normalize",
                                 "CalRFSPIFAttenNorm_Normalize", "CalRFSPGainNormBexel_Normalize",
                                 "CalPRBSNormBexel_Normalize",   "NormHDR_PRBSBexel_Run"};

// What the stood-in steps answer and what they found.
struct RunScript {
  FakeDataManager* manager = nullptr;
  JournalRFControl* rf = nullptr;
  FakeHW* hw = nullptr;
  std::string failingStep;
  ReturnStatus failure = 0;
  std::string throwingStep;
  // Filled on entry to a step, so a step that throws is listed too.
  std::vector<std::string> ran;
  // The instrument as each step found it.
  struct Found {
    std::uint64_t options;
    bool narrowFilter, ifSwitch2Mfc, lo1OutMfc;
    std::int32_t referenceSource;
  };
  // One entry per step, parallel to ran.
  std::vector<Found> found;

  // Records first, then disturbs the instrument, then throws or answers. Each step thus shows what
  // the run prepared for it, and the run has something to put back even when the step ends in an
  // exception.
  ReturnStatus Step(const char* name) {
    ran.emplace_back(name);
    // The order follows the fields of Found, which is filled as an aggregate. The option mask is
    // read from the shared logger, so a forced path still set at this moment would show up.
    found.push_back({VYX_API::GLOGGER().getCurrentOptionMask(), hw->narrowFilter, rf->GetMFCIFSW2SelectMFC(),
                     rf->GetLO1OutMFCPathSelect(), manager->referenceSource});
    // As the steps do: they tune and level the instrument for their measurements.
    manager->SetCenterFreq(112e6, false, -1.0);
    manager->SetReferenceLevel(10.0);
    // Thrown after the retuning above, so the instrument is already out of its initial state when
    // the exception leaves the run.
    if (throwingStep == name) throw std::runtime_error("a step that throws");
    return failingStep == name ? failure : 0;
  }
};
// The replacement in a slot is a plain function pointer that receives nothing but the engine, so
// the script has to be reached through a global. It is valid from SetUp to TearDown.
RunScript* g_runScript = nullptr;

template <int Index>
ReturnStatus RunStepStandIn(VYX_API::CalibrationBase*) {
  return g_runScript->Step(kRunSteps[Index]);
}

class AlignmentRunTest : public NormalizationBench {
 protected:
  // The manager is tuned before the engine is built, and Fill needs the built engine. The records
  // are cleared last, so that what the tests count and compare comes from the run alone.
  void SetUp() override {
    NormalizationBench::SetUp();
    manager.centerFreq = kRunCentreHz;
    manager.referenceLevel = kRunRefLevelDbm;
    script.manager = &manager;
    script.rf = &rf;
    script.hw = &hw;
    g_runScript = &script;
    Build();
    Fill();
    // The state the run must leave as it finds it.
    hw.narrowFilter = true;
    // The filter and both switches are set to true because the steps must find them false: a run
    // that leaves them alone fails in the steps, and one that does not restore them fails in
    // ExpectPutBack.
    rf.SetMFCIFSW2SelectMFC(true);
    rf.SetLO1OutMFCPathSelect(true);
    manager.calls.clear();
    rf.ClearJournal();
    VYX_API::GLOGGER().resetLog();
  }
  void TearDown() override {
    // The script is a member of this fixture, so the global must not outlive it.
    g_runScript = nullptr;
    NormalizationBench::TearDown();
  }
  // What the steps leave behind for the cache: the IF stage tables and the HDR holder.
  void Fill() {
    // The 32 values climb by 0.5 from -10.0 to 5.5, since -10.0 + 0.5 * 31 = 5.5. An assertion
    // that fails here leaves Fill only, but a fatal failure during SetUp also keeps the test body
    // from running.
    std::vector<float> values(32);
    for (int i = 0; i < 32; ++i) values[static_cast<std::size_t>(i)] = -10.0f + 0.5f * static_cast<float>(i);
    ASSERT_EQ(engine->GetConstants().GetRFPathIFVGAConstant()->SetCalibData(32, values.data()), 0);
    ASSERT_EQ(engine->GetConstants().GetRFPathIFAttenConstant()->SetCalibData(32, values.data()), 0);
    DSPL::VecReal64 freqs(2), levels(2), phases(2);
    freqs[0] = 21.5e6, freqs[1] = 24.5e6;
    levels[0] = 0.5, levels[1] = -0.25;
    phases[0] = 0.1, phases[1] = -0.1;
    ASSERT_EQ(engine->GetHDRNormCorrection().SetHdrNormData(freqs, levels, phases), 0);
  }
  // The six steps stood in for while it runs.
  ReturnStatus Run() {
    // The overrides patch the table pointer of the object seen as its base class, and the run is
    // started through that same reference.
    VYX_API::CalibrationBase& slots = *engine;
    // The overrides stack: each one copies the table it finds, including the entries replaced
    // before it, and remembers that table as the one to return to. They must therefore end in
    // reverse order, s5 first and s0 last, which local variables do on return and during an
    // exception alike. Ending s0 early would put the real table back under the others.
    const VirtualSlotOverride s0(slots, &VYX_API::CalibrationBase::MeasureADCHeadroom, &RunStepStandIn<0>);
    const VirtualSlotOverride s1(slots, &VYX_API::CalibrationBase::CalRFSPIFVgaNorm_Normalize, &RunStepStandIn<1>);
    const VirtualSlotOverride s2(slots, &VYX_API::CalibrationBase::CalRFSPIFAttenNorm_Normalize, &RunStepStandIn<2>);
    const VirtualSlotOverride s3(slots, &VYX_API::CalibrationBase::CalRFSPGainNormBexel_Normalize, &RunStepStandIn<3>);
    const VirtualSlotOverride s4(slots, &VYX_API::CalibrationBase::CalPRBSNormBexel_Normalize, &RunStepStandIn<4>);
    const VirtualSlotOverride s5(slots, &VYX_API::CalibrationBase::NormHDR_PRBSBexel_Run, &RunStepStandIn<5>);
    return slots.RunAlignment();
  }
  std::filesystem::path CacheFile() const { return engine->GetNormalizationCache().GetPath(); }
  // A line of the run: its prefix, the status text and the code.
  std::string ErrorLine(const std::string& what, ReturnStatus status) {
    // For the first step this gives the prefix, "MeasureADCHeadroom returned error", the manager's
    // text for 3010 and "(3010)". The text is taken from the manager, so the test holds no copy of
    // it.
    return kRunPrefix + what + " " + manager.GetErrorString(status) + " (" + std::to_string(status) + ")";
  }
  // Covers the three states SetUp set to true; it is used after an ordinary run and after one that
  // threw.
  void ExpectPutBack() {
    EXPECT_TRUE(hw.narrowFilter) << "the narrow IF filter selected again";
    EXPECT_TRUE(rf.GetMFCIFSW2SelectMFC());
    EXPECT_TRUE(rf.GetLO1OutMFCPathSelect());
  }

  // Declared before the engine is built: the cache goes below it.
  VYX_API::test::ScopedProgramDataRoot root{"alignment-run"};
  // g_runScript points here while a test runs.
  RunScript script;
};

// ---- the cases

struct RunLine {
  std::string what;       // after the prefix
  // The sign selects how the expected line is built: below zero the prefix and text, otherwise the
  // text with the status string and code appended.
  ReturnStatus status;    // -1: a trace line without status
};

// An aggregate filled by position in the table below, so a field added or moved here shifts the
// meaning of every row.
struct AlignmentRunCase {
  const char* name;
  std::uint64_t options;
  // 0 stands for internal; any other value makes the run switch over first, provided the source
  // could be read.
  std::int32_t referenceSource;
  // The set status applies to both the switch to internal and the restore, so a refusal shows up
  // twice in one run.
  ReturnStatus referenceReadStatus, referenceSetStatus;
  const char* failingStep;  // "" none
  bool blockCache;          // a folder where the cache file goes
  ReturnStatus result;
  // When false, the test checks that nothing was touched and stops there; the fields that follow
  // are then not used, apart from cached.
  bool measured;            // the steps ran
  bool cached;
  // The values asked of the manager, in order: an external source 1 gives 0 for the switch and 1
  // for the restore.
  std::vector<std::int32_t> referenceSets;
  std::vector<RunLine> lines;
  std::vector<std::string> absent;  // fragments no line holds
};

// Without it GoogleTest would print a failing case as raw bytes; it is found by its name and by
// the namespace of its argument.
void PrintTo(const AlignmentRunCase& c, std::ostream* os) { *os << c.name; }

// Both are compared with the log letter by letter, so they must keep the spelling that the run
// writes.
const std::string kSwitching = "Switching to internal refererence";
const std::string kRestoring = "Restoring frequency reference after alignment";

class AlignmentRunCaseTest : public AlignmentRunTest, public ::testing::WithParamInterface<AlignmentRunCase> {};

// One body serves all cases: script the instrument, run, then check result, options and cache.
// Cases with an early return end there with the proof that nothing happened; the others go on to
// the steps, the restored state and the log.
TEST_P(AlignmentRunCaseTest, TheRunFollowsItsSteps) {
  const AlignmentRunCase& c = GetParam();
  manager.referenceSource = c.referenceSource;
  manager.referenceSourceReadStatus = c.referenceReadStatus;
  manager.referenceSourceSetStatus = c.referenceSetStatus;
  script.failingStep = c.failingStep;
  script.failure = kRunStepFailure;
  // A folder under the cache file's own name makes the write fail while the steps stay clean.
  if (c.blockCache) std::filesystem::create_directories(CacheFile());
  const OptionScope options(c.options);

  EXPECT_EQ(Run(), c.result);
  const std::string log = Log();
  EXPECT_NE(log.find("cCalibrationBexel::RunAlignment()"), std::string::npos);
  EXPECT_EQ(VYX_API::GLOGGER().getCurrentOptionMask(), c.options) << "the options as they were";
  // Tests for a regular file and not for existence, because the blocking case leaves a folder at
  // this path.
  EXPECT_EQ(std::filesystem::is_regular_file(CacheFile()), c.cached);

  if (!c.measured) {
    EXPECT_TRUE(script.ran.empty());
    EXPECT_TRUE(manager.calls.empty()) << manager.calls.front();
    EXPECT_TRUE(rf.Journal().empty());
    EXPECT_TRUE(manager.referenceSourceSets.empty());
    EXPECT_EQ(log.find(kRunPrefix), std::string::npos) << "no step logged";
    EXPECT_EQ(log.find("finished"), std::string::npos);
    return;
  }

  // Holds for a failing step as well: the five others still run, and in the same order.
  EXPECT_EQ(script.ran, std::vector<std::string>(std::begin(kRunSteps), std::end(kRunSteps)));
  for (const RunScript::Found& f : script.found) {
    EXPECT_EQ(f.options & (VYX_API::OPT_FORCE_LO1_MFC_EN | VYX_API::OPT_FORCE_MFC_IF_SW2), 0u)
        << "the forced paths off during the run";
    EXPECT_FALSE(f.narrowFilter) << "the wide IF path";
    EXPECT_FALSE(f.ifSwitch2Mfc);
    EXPECT_FALSE(f.lo1OutMfc);
    // After a failed read no switch is tried, and after a refused one the source stays as it was,
    // so internal can be expected only when both calls succeed.
    if (c.referenceReadStatus == 0 && c.referenceSetStatus == 0) {
      EXPECT_EQ(f.referenceSource, 0) << "internal";
    }
  }
  EXPECT_EQ(manager.referenceSourceSets, c.referenceSets);
  ExpectPutBack();
  // Tuned and levelled again from scratch as the run found it.
  EXPECT_EQ(manager.CallCount("ResetCachedValues"), 1u);
  EXPECT_EQ(manager.centerFreq, kRunCentreHz);
  EXPECT_EQ(manager.referenceLevel, kRunRefLevelDbm);

  for (const char* step : kRunSteps) {
    // The line end is part of the search: the error line starts with the same step name, and
    // without the line end it would pass for the trace line.
    EXPECT_NE(log.find(kRunPrefix + std::string(step) + "\n"), std::string::npos) << step;
    const std::string error = ErrorLine(std::string(step) + " returned error", kRunStepFailure);
    // Compares two truths, so it fails both when the failing step has no error line and when
    // another step has one.
    EXPECT_EQ(log.find(error) != std::string::npos, c.failingStep == std::string(step)) << error;
  }
  for (const RunLine& l : c.lines) {
    const std::string line = l.status < 0 ? kRunPrefix + l.what : ErrorLine(l.what, l.status);
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  for (const std::string& a : c.absent) EXPECT_EQ(log.find(a), std::string::npos) << a << "\n" << log;
  char temperature[96];
  std::snprintf(temperature, sizeof temperature, "%sSystem temperature: %1.1f degC", kRunPrefix, sensor.degC);
  EXPECT_NE(log.find(temperature), std::string::npos);
  // Carries the overall result, so a run whose reference cannot be restored must report that
  // status here and not 0.
  const std::string finished = "cCalibrationBexel::RunAlignment() finished, status: " +
                               std::string(manager.GetErrorString(c.result)) + " (" + std::to_string(c.result) + ")";
  EXPECT_NE(log.find(finished), std::string::npos) << finished;
}

constexpr std::uint64_t kBothForced = VYX_API::OPT_FORCE_LO1_MFC_EN | VYX_API::OPT_FORCE_MFC_IF_SW2;

// The rows about the reference show which status wins. With 999 the restore logs 302 and the run
// returns its own not-restored status, since nothing failed before. With a failed read the earlier
// 3801 is kept although 999 is then asked for, and with a refused switch 3012 is kept although the
// restore fails too. The name of a row becomes part of the test's name, so it must be unique and
// hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Runs, AlignmentRunCaseTest,
    ::testing::Values(
        AlignmentRunCase{"ExternalLO1", VYX_API::OPT_USE_EXTERNAL_LO1, 1, 0, 0, "", false, 0, false, false, {}, {}, {}},
        AlignmentRunCase{"InternalLO1Disabled", VYX_API::OPT_DISABLE_INTERNAL_LO1, 1, 0, 0, "", false, 0, false, false,
                         {}, {}, {}},
        AlignmentRunCase{"InternalReference", 0, 0, 0, 0, "", false, 0, true, true, {}, {}, {kSwitching, kRestoring}},
        AlignmentRunCase{"AFailingVgaNormalisation",
                         0,
                         0,
                         0,
                         0,
                         "CalRFSPIFVgaNorm_Normalize",
                         false,
                         kRunStepFailure,
                         true,
                         false,
                         {},
                         {},
                         {"persisting"}},
        AlignmentRunCase{"TheLO1ForcedPathCleared", VYX_API::OPT_FORCE_LO1_MFC_EN, 0, 0, 0, "", false, 0, true, true,
                         {}, {}, {}},
        AlignmentRunCase{"BothForcedPathsCleared", kBothForced, 0, 0, 0, "", false, 0, true, true, {}, {}, {}},
        AlignmentRunCase{"AnExternalReference",
                         0,
                         1,
                         0,
                         0,
                         "",
                         false,
                         0,
                         true,
                         true,
                         {0, 1},
                         {{kSwitching, -1}, {kRestoring + " (1)", -1}},
                         {"Error setting", "Error restoring", "persisting"}},
        AlignmentRunCase{"AnUndeterminedReference",
                         0,
                         999,
                         0,
                         0,
                         "",
                         false,
                         cCalibrationBexel::kStatusReferenceNotRestored,
                         true,
                         false,
                         {0, 999},
                         {{kSwitching, -1}, {kRestoring + " (999)", -1}, {"Error restoring external reference", 302}},
                         {"persisting"}},
        AlignmentRunCase{"AReferenceThatCannotBeRead",
                         0,
                         1,
                         3801,
                         0,
                         "",
                         false,
                         3801,
                         true,
                         false,
                         {999},
                         {{"Error retrieving freq ref status", 3801}, {kRestoring + " (999)", -1}},
                         {kSwitching}},
        AlignmentRunCase{"AnInternalReferenceRefused",
                         0,
                         2,
                         0,
                         3012,
                         "",
                         false,
                         3012,
                         true,
                         false,
                         {0, 2},
                         {{kSwitching, -1}, {"Error setting internal reference", 3012}, {kRestoring + " (2)", -1},
                          {"Error restoring external reference", 3012}},
                         {}},
        AlignmentRunCase{"AFailingCacheWrite",
                         0,
                         0,
                         0,
                         0,
                         "",
                         true,
                         3003,
                         true,
                         false,
                         {},
                         {{"- Error persisting alignment data,", 3003}},
                         {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- beyond the table

TEST_F(AlignmentRunTest, TheCacheOfACleanRunCarriesTheEndTemperatureAndOnlyItsOwnerMayReadIt) {
  // 36.5 has an exact binary form, so the value read back from the file can be compared for
  // equality.
  sensor.degC = 36.5;
  ASSERT_EQ(Run(), 0);
  std::ifstream in(CacheFile(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 384u);
  double degC = 0.0;
  std::memcpy(&degC, bytes.data() + NormalizationCache::kTemperatureOffset, sizeof degC);
  EXPECT_EQ(degC, 36.5);
  // Built from a pointer without a length, so the text ends at the first zero byte after the
  // offset.
  EXPECT_EQ(std::string(bytes.data() + NormalizationCache::kSerialOffset), manager.serialNumber);
  struct stat st {};
  ASSERT_EQ(::stat(CacheFile().c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves read and write for the owner and nothing for
  // group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Only the error lines go out when only errors are logged.
TEST_F(AlignmentRunTest, TraceLinesStayOutOfAnErrorOnlyLog) {
  VYX_API::GLOGGER().setCurrentLogMask(VYX_API::LOG_ERROR);
  // A failing step is needed here, as a clean run would write no error line to look for.
  script.failingStep = "CalPRBSNormBexel_Normalize";
  script.failure = kRunStepFailure;
  ASSERT_EQ(Run(), kRunStepFailure);
  const std::string log = Log();
  EXPECT_NE(log.find(ErrorLine("CalPRBSNormBexel_Normalize returned error", kRunStepFailure)), std::string::npos);
  EXPECT_EQ(log.find(kRunPrefix + std::string("MeasureADCHeadroom\n")), std::string::npos);
  EXPECT_EQ(log.find("finished"), std::string::npos);
}

// The forced-path options live in the option mask every process of the log block shares:
// a step that throws must not leave them cleared there.
TEST_F(AlignmentRunTest, AStepThatThrowsStillPutsTheInstrumentAndTheOptionsBack) {
  const OptionScope options(kBothForced);
  script.throwingStep = "CalRFSPGainNormBexel_Normalize";
  EXPECT_THROW(Run(), std::runtime_error);
  // The throwing step is the fourth of the six: it and the three before it have run, the last two
  // have not.
  EXPECT_EQ(script.ran, std::vector<std::string>(std::begin(kRunSteps), std::begin(kRunSteps) + 4));
  // Shows that the options really were cleared when the exception was thrown; otherwise the next
  // check would pass without any restoring.
  EXPECT_EQ(script.found.back().options & kBothForced, 0u);
  EXPECT_EQ(VYX_API::GLOGGER().getCurrentOptionMask(), kBothForced);
  ExpectPutBack();
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

}  // namespace
}  // namespace VYXBexel_API::test
