// The VNA engine's measurements against the recording stand-ins: the choice
// of calibration (the client's, the factory's, none), the corrected sweeps
// from results made with known error terms, the delivery in chunks, invalid
// and read-ahead points, the distance-to-fault response, the stopped
// controller, the factory calibration's path and the debug plots.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/swept/DTFProcessor.h"
#include "api/swept/VNAMeas.h"
#include "api/tests/Eventually.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "meascore/VNACoaxCalKitCorrection.h"
#include "sigcore/tests/RecordingMatlabServer.h"

namespace VYX_API::test {
namespace {

using CplxM = std::complex<double>;

// The bridge's error terms at f (Hz) and what it reports for a reflection rc.
CplxM MeasTestE00(double f) { return {0.04 - 0.01 * f / 1e9, 0.03}; }
// At 1 GHz this is -0.08 + 0.04i; the real part is constant and the imaginary part grows with
// frequency, so the correction has to work with terms that differ from point to point.
CplxM MeasTestE11(double f) { return {-0.08, 0.04 * f / 1e9}; }
// Magnitude 0.85 with the phase of a 0.3 ns delay: at 1 GHz that is 0.3 of a turn, or -108
// degrees.
CplxM MeasTestE01E10(double f) { return 0.85 * std::polar(1.0, -2.0 * M_PI * f * 0.3e-9); }
// The one-port error model in the forward direction: directivity plus the tracked reflection,
// divided by the source match loop. For rc = 0 it leaves e00, so the load reads 0.03 + 0.03i at 1
// GHz. The correction under test has to invert exactly this formula.
CplxM MeasTestRaw(double f, CplxM rc) { return MeasTestE00(f) + MeasTestE01E10(f) * rc / (1.0 - MeasTestE11(f) * rc); }
// The device under test: a mismatch at some distance down a cable.
CplxM MeasTestDut(double f) { return 0.3 * std::polar(1.0, -2.0 * M_PI * f * 2.0e-9); }
// Ideal reflections of open, short and load. The index is the row of the measured matrices, so the
// order must agree with body.standards = {0, 1, 2} and with the open, short, load names in the
// plot test.
const CplxM kMeasTestActual[3] = {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.0}};

// Five points in equal steps of 0.5 GHz. Several tests rely on the count of five, on the span of 1
// to 3 GHz and on the four equal intervals when they work out distances.
const std::vector<double> kMeasTestList = {1.0e9, 1.5e9, 2.0e9, 2.5e9, 3.0e9};

// One call of the frequency callback, with its arrays copied. The points of a sweep are spread
// over several of these.
struct MeasChunk {
  std::uint16_t status;
  float percent;
  std::vector<double> freqs, re, im;
};
// One call of the distance callback. The tests expect zeros in the third array after a clean sweep
// and NaN after a sweep with an invalid point.
struct MeasDistance {
  std::vector<double> distances, magnitudes, third;
};

// What the callbacks saw (plain functions reach the test through it).
struct MeasCallbackLog {
  // Guards the three vectors: the measurement's worker appends to them through the callbacks while
  // the test thread polls for completed sweeps.
  std::mutex lock;
  std::vector<MeasChunk> chunks;
  std::vector<MeasDistance> distances;
  std::vector<bool> completes;
  // Tests that run more than once call this between a stop and the next run, so that index 0 and
  // the sizes refer to the new run.
  void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    chunks.clear();
    distances.clear();
    completes.clear();
  }
  // Takes the lock because RunSweeps polls it while the worker may be appending.
  std::size_t Completes() {
    std::lock_guard<std::mutex> guard(lock);
    return completes.size();
  }
};
// Shared by all tests in the process, so the fixture's constructor clears it before a test starts.
MeasCallbackLog g_measLog;

void MeasTestFrequencyCallback(std::int32_t zero, std::uint16_t status, float percent, std::int32_t count,
                               double* freqs, double* re, double* im) {
  EXPECT_EQ(zero, 0);
  std::lock_guard<std::mutex> guard(g_measLog.lock);
  // The pointer pairs select the vector's iterator constructor, which copies count values; the log
  // therefore doesn't depend on how long the engine's buffers live after the callback returns.
  g_measLog.chunks.push_back({status, percent, {freqs, freqs + count}, {re, re + count}, {im, im + count}});
}

void MeasTestDistanceCallback(std::int32_t zero, std::int32_t count, double* d, double* m, double* third) {
  EXPECT_EQ(zero, 0);
  std::lock_guard<std::mutex> guard(g_measLog.lock);
  g_measLog.distances.push_back({{d, d + count}, {m, m + count}, {third, third + count}});
}

void MeasTestCompleteCallback(bool calTempOk) {
  std::lock_guard<std::mutex> guard(g_measLog.lock);
  g_measLog.completes.push_back(calTempOk);
}

DSPL::VecReal64 MeasTestVec(const std::vector<double>& v) {
  DSPL::VecReal64 out;
  out.Resize(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
  return out;
}

// Zero delays and losses leave the standards ideal, which matches kMeasTestActual. The impedances
// have to be set: FactoryPath shows an openOffsetZ0Ohm of 0 or -50 being refused with
// errorParameter.
VNACalKitData MeasTestIdealKit() {
  VNACalKitData kit{};
  kit.CalKitInfo.shortOffsetZ0Ohm = 50.0;
  kit.CalKitInfo.openOffsetZ0Ohm = 50.0;
  return kit;
}

// The raw open, short and load rows over freqs.
void MeasTestStandardRows(const std::vector<double>& freqs, DSPL::MatReal64& re, DSPL::MatReal64& im) {
  const int n = static_cast<int>(freqs.size());
  re.Resize(3, n);
  im.Resize(3, n);
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < n; ++k) {
      // Row is the standard and column the frequency. Passing the known reflection through the
      // error model gives what the bridge would have reported while calibrating, so solving these
      // rows must lead back to the same error terms.
      const CplxM raw = MeasTestRaw(freqs[static_cast<std::size_t>(k)], kMeasTestActual[row]);
      re[row][k] = raw.real();
      im[row][k] = raw.imag();
    }
  }
}

// A client calibration over freqs at a level, made at 30 degrees.
VNACalibration MeasTestUserCal(const std::vector<double>& freqs, std::int32_t level = 0) {
  VNACalibration cal;
  // The level has to equal the one in the request for this calibration to be chosen;
  // CalibrationChoiceFallsBack passes 1 against a request at 0 to make it fail.
  cal.srcPowerLevelId = level;
  cal.calType = 1;
  cal.numStandards = 3;
  cal.body.freqs = MeasTestVec(freqs);
  MeasTestStandardRows(freqs, cal.body.measRe, cal.body.measIm);
  cal.body.standards = {0, 1, 2};
  cal.body.calKit = MeasTestIdealKit();
  // The same settings as in ScriptFactory. In the log line checked by FactoryPath, -20 appears as
  // RxRefLevel and -10 as both SrcPwrLevel and RFAtten.
  cal.body.hwConfig = {40e6, 112000, -20.0, -10.0, true, -10.0, false};
  cal.body.temperature = 30.0;
  cal.body.temperatureValid = true;
  return cal;
}

// Connects a VNAMeas to the fake manager, RF control, hardware and calibration store. A test fills
// in the calibration, calls InitMeas with a Request, lets RunSweeps start and stop the worker, and
// then reads g_measLog, which the callbacks have filled.
class VNAMeasMeasurementTest : public ::testing::Test {
 protected:
  VNAMeasMeasurementTest() {
    StartLog(LOG_ERROR | LOG_VNA);
    g_measLog.Reset();
    manager.hw = &hw;
    manager.rfControl = &rf;
    // Equal to the temperature of MeasTestUserCal, so a calibrated measurement counts as within
    // its temperature limit unless a test changes this.
    manager.deviceTemperature = 30.0;
    hw.tgFreqResolution = 1e3;
    hw.vnaFreqListEchoes = true;
    // The upper end is outside the usable range: RefusedRequests asks for exactly 7e9 and expects
    // errorParameter.
    hw.vnaBandRange = {{0.0, 7e9}};
    meas.SetMeasurementFrequencyCallback(MeasTestFrequencyCallback);
    meas.SetMeasurementDistanceCallback(MeasTestDistanceCallback);
    meas.SetMeasurementCompleteCallback(MeasTestCompleteCallback);
    // Sweeps after the scripted results find the controller stopped; the
    // worker then waits until the test stops it.
    meas.SetIdleSweepPause(std::chrono::hours(1));
    // InitMeas needs this link; RefusedRequests shows an unlinked object answering
    // errorNotSupported.
    meas.LinkManager(&manager);
    // One sweep of the device's raw reflection per start, at the tracking
    // generator's frequency 7 Hz above the wanted one.
    manager.vnaResponder = [](double f) {
      // The reflection is computed at the wanted frequency f, while the result reports f + 7 Hz.
      // The offset lets the tests tell a delivered generator frequency from a requested one.
      const CplxM raw = MeasTestRaw(f, MeasTestDut(f));
      return FakeDataManager::VNAResultScript{noError, 0, f, f + 7.0, {raw.real(), raw.imag()}};
    };
  }
  ~VNAMeasMeasurementTest() override {
    // The worker uses the fakes, the connector and the callbacks, so it has to be finished before
    // any member is destroyed, also when a failed assertion ended the test early.
    meas.JoinMeasurementThread();
    // The option mask belongs to the global logger, so options such as OPT_VNA_MATLAB would
    // otherwise carry over into the next test.
    GLOGGER().setCurrentOptionMask(0);
  }

  // The returned request points into requestFreqs instead of owning its list. A second call
  // replaces that list, so a request must go through InitMeas before the next one is made.
  VNASweepRequest Request(std::vector<double> freqs, std::int32_t level = 0) {
    requestFreqs = std::move(freqs);
    return VNASweepRequest{level, 1000.0, static_cast<std::int32_t>(requestFreqs.size()), requestFreqs.data(), 0};
  }

  // The factory calibration of level 0 over freqs, made at temperature.
  void ScriptFactory(const std::vector<double>& freqs, double temperature = 29.0) {
    auto& level = calibration.vnaFactory[0];
    level.measured = true;
    level.freqs = MeasTestVec(freqs);
    MeasTestStandardRows(freqs, level.re, level.im);
    level.temperature.Resize(3, static_cast<int>(freqs.size()));
    level.temperature.SetZero();
    // The temperature sits in the first cell alone and the other cells are zero. Tests that expect
    // 29.0 therefore also show that the matrix isn't averaged: over 3 x 5 cells that would give
    // about 1.9.
    level.temperature[0][0] = temperature;
    level.hwConfig = {40e6, 112000, -20.0, -10.0, true, -10.0, false};
    // Writing the kit here as well means that a repeated ScriptFactory undoes a kit changed
    // earlier in the same test.
    calibration.vnaFactoryKit = MeasTestIdealKit().CalKitInfo;
  }

  // Runs until `sweeps` complete callbacks came, then stops.
  void RunSweeps(std::size_t sweeps) {
    ASSERT_EQ(meas.RunMeasurement(), noError);
    // At least, not exactly: the worker may finish another sweep between this poll and the stop.
    // Tests that need an exact count rely on the long idle pause set in the constructor.
    ASSERT_TRUE(Eventually([&] { return g_measLog.Completes() >= sweeps; }));
    // After the stop the tests read the log, mostly without its lock. A failed assertion in this
    // helper returns from the helper and not from the calling test.
    ASSERT_EQ(meas.StopMeasurement(), noError);
  }

  // Every delivered point of the first sweep, in order.
  std::vector<CplxM> FirstSweepValues(std::vector<double>* freqs = nullptr) {
    // Joins the chunks of the whole log. That equals the first sweep because the sweeps after it
    // find the controller stopped and deliver no chunks. Call it after the stop, since it reads
    // without the lock.
    std::vector<CplxM> out;
    for (const MeasChunk& c : g_measLog.chunks) {
      for (std::size_t k = 0; k < c.re.size(); ++k) {
        out.emplace_back(c.re[k], c.im[k]);
        if (freqs != nullptr) freqs->push_back(c.freqs[k]);
      }
    }
    return out;
  }

  void ExpectDeviceRecovered() {
    std::vector<double> freqs;
    const std::vector<CplxM> values = FirstSweepValues(&freqs);
    // Guards the indexing below, and fails if the log holds the points of more than one sweep.
    ASSERT_EQ(values.size(), kMeasTestList.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
      // On this list the 2 ns delay makes 2, 3, 4, 5 and 6 whole turns, so the expected value is
      // 0.3 with an imaginary part near zero. The raw value at 1 GHz is about -0.04 - 0.21i, far
      // outside the tolerance, so an uncorrected sweep can't pass.
      const CplxM dut = MeasTestDut(kMeasTestList[k]);
      EXPECT_NEAR(values[k].real(), dut.real(), 1e-3) << k;
      EXPECT_NEAR(values[k].imag(), dut.imag(), 1e-3) << k;
      EXPECT_EQ(freqs[k], kMeasTestList[k] + 7.0) << "the generator's frequency of the result";
    }
  }

  // Members are built in this order and destroyed in reverse. The bench comes first because the
  // references below bind into it, and matlab precedes meas because meas is constructed from it.
  CalibratedManager bench;
  FakeDataManager& manager = bench.manager;
  FakeRFControl& rf = bench.rf;
  FakeHW& hw = bench.hw;
  FakeCalibration& calibration = bench.calibration;
  SigCoreTest::RecordingConnector matlab;
  VNAMeas meas{matlab};
  std::vector<double> requestFreqs;
  // 0.66, 10.0 and 1 are the inputs that the DTF log line reports as Vp, CLPer100MeterAt1GHz and
  // winType. InitMeas writes its findings into the same object, so they stay until the next
  // successful call.
  VNAMeasurementInfo info{0, 0.66, 10.0, 1, -1, true, true, 0.0, 0.0, 0.0, -1.0, -1.0};
};

TEST_F(VNAMeasMeasurementTest, UserCalibrationRecoversTheDevice) {
  VNACalibration user = MeasTestUserCal(kMeasTestList);
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, &user), noError);
  EXPECT_EQ(info.CalStatus, VNAMeas::kCalUser);
  EXPECT_FALSE(info.Interp);
  EXPECT_FALSE(info.IsCalOutOfTemp);
  EXPECT_EQ(info.Temperature, 30.0);
  EXPECT_EQ(info.FStart, 1.0e9);
  EXPECT_EQ(info.FStop, 3.0e9);
  EXPECT_EQ(info.MinDistance, 0.0);
  // A second processor with the same inputs supplies the expected maximum distance here and the
  // expected response further down. Both are compared exactly, so the engine has to feed its own
  // processor equivalent data.
  DTFProcessor oracle;
  oracle.Setup(0.66, 10.0, 1, MeasTestVec(kMeasTestList));
  EXPECT_EQ(info.MaxDistance, oracle.GetMaxDistance());
  EXPECT_TRUE(LogHas("VNAMeas::InitMeas:: MSMT: ReqCal: Type(User)"));
  EXPECT_TRUE(LogHas("VNAMeas::InitMeas:: MSMT: SrcPowerLevelId(0),MSMT Fstart(1000.000000 MHz), MSMT "
                     "Fstop(3000.000000 MHz)"));
  EXPECT_TRUE(LogHas("VNAMeas::InitMeas:: MSMT DTF (true): Vp = 0.66, CLPer100MeterAt1GHz = 10.00, winType(1)"));
  EXPECT_TRUE(LogHas("VNAMeas::InitMeas:: MSMT: CalStatus: Type(User), Interp:(false), IsCalOutOfTemp(false)"));

  RunSweeps(1);
  const std::vector<FakeDataManager::VNAStartCall> starts = manager.VNAStartCalls();
  ASSERT_EQ(starts.size(), 1u);
  // The start call carries the requested frequencies; the 7 Hz offset appears in the results
  // alone.
  EXPECT_EQ(starts[0].frequencies, kMeasTestList);
  EXPECT_EQ(starts[0].a, 112000);
  ExpectDeviceRecovered();
  ASSERT_GE(g_measLog.distances.size(), 1u);
  ASSERT_GE(g_measLog.completes.size(), 1u);
  EXPECT_TRUE(g_measLog.completes[0]);

  // The clean sweep's distance response is the transform of the corrected values.
  std::vector<CplxM> values = FirstSweepValues();
  DSPL::VecCplx64 rc;
  rc.Resize(static_cast<int>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) rc[static_cast<int>(k)] = {values[k].real(), values[k].imag()};
  DSPL::VecReal64 d, m;
  // The oracle takes the requested list although the results came 7 Hz higher. A common shift
  // leaves the 0.5 GHz steps, and with them the distance scale, as they are.
  ASSERT_EQ(oracle.Compute(MeasTestVec(kMeasTestList), rc, d, m), noError);
  const MeasDistance& dist = g_measLog.distances[0];
  ASSERT_EQ(dist.distances.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(dist.distances[static_cast<std::size_t>(k)], d[k]);
    EXPECT_EQ(dist.magnitudes[static_cast<std::size_t>(k)], m[k]);
    EXPECT_EQ(dist.third[static_cast<std::size_t>(k)], 0.0);
  }
}

// With no client calibration, InitMeas loads the factory data itself. It was made at 29 degrees,
// one degree from the device, and must lead to the same corrected values as the client's.
TEST_F(VNAMeasMeasurementTest, FactoryCalibrationRecoversTheDevice) {
  ScriptFactory(kMeasTestList);
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
  EXPECT_EQ(info.CalStatus, VNAMeas::kCalFactory);
  EXPECT_FALSE(info.Interp) << "only a user calibration is interpolated";
  EXPECT_EQ(meas.GetMeasCal().body.temperature, 29.0);
  RunSweeps(1);
  ExpectDeviceRecovered();
}

// A client calibration is used if its level matches and its list covers the requested span;
// otherwise the factory's is used if it was measured, and failing that none. OPT_VNA_UNCAL_MSMT
// sets both aside.
TEST_F(VNAMeasMeasurementTest, CalibrationChoiceFallsBack) {
  struct Case {
    const char* what;
    std::int32_t userLevel;  // -1: no user calibration
    std::vector<double> userFreqs;
    bool factory;
    std::uint64_t options;
    std::int32_t calStatus;
  };
  // Starts at 1.5 GHz while the request starts at 1.0 GHz, so the low end of the span has no
  // calibration data.
  const std::vector<double> narrow = {1.5e9, 2.0e9, 2.5e9, 3.0e9};
  const Case cases[] = {
      {"user calibration applies", 0, kMeasTestList, true, 0, VNAMeas::kCalUser},
      {"user at another level, factory", 1, kMeasTestList, true, 0, VNAMeas::kCalFactory},
      {"user at another level, no factory", 1, kMeasTestList, false, 0, VNAMeas::kCalNone},
      {"user not covering the span, factory", 0, narrow, true, 0, VNAMeas::kCalFactory},
      {"user not covering the span, no factory", 0, narrow, false, 0, VNAMeas::kCalNone},
      {"no user, factory", -1, {}, true, 0, VNAMeas::kCalFactory},
      {"no user, no factory", -1, {}, false, 0, VNAMeas::kCalNone},
      {"uncalibrated option", 0, kMeasTestList, true, OPT_VNA_UNCAL_MSMT, VNAMeas::kCalNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ScriptFactory fills this slot but nothing in the loop empties it, so without the reset a
    // factory calibration from one case would still be there in the "no factory" cases.
    calibration.vnaFactory[0] = FakeCalibration::VnaFactoryLevel();
    if (c.factory) ScriptFactory(kMeasTestList);
    GLOGGER().setCurrentOptionMask(c.options);
    // A case without client data still builds a usable object; userLevel -1 later makes InitMeas
    // receive nullptr in its place.
    VNACalibration user = MeasTestUserCal(c.userFreqs.empty() ? kMeasTestList : c.userFreqs, c.userLevel);
    // A user calibration with one point more than the request leaves Interp
    // set by an earlier InitMeas; the factory and none report false.
    VNACalibration interpolated = MeasTestUserCal({1.0e9, 1.4e9, 1.8e9, 2.2e9, 2.6e9, 3.0e9});
    VNASweepRequest first = Request(kMeasTestList);
    // The preparing InitMeas must choose the client calibration to set Interp. With the
    // uncalibrated option still on it would choose none, and the assertion on Interp would fail.
    GLOGGER().setCurrentOptionMask(0);
    ASSERT_EQ(meas.InitMeas(info, first, &interpolated), noError);
    ASSERT_TRUE(info.Interp);
    GLOGGER().setCurrentOptionMask(c.options);
    VNASweepRequest req = Request(kMeasTestList);
    ASSERT_EQ(meas.InitMeas(info, req, c.userLevel >= 0 ? &user : nullptr), noError);
    EXPECT_EQ(info.CalStatus, c.calStatus);
    if (c.calStatus != VNAMeas::kCalUser) {
      EXPECT_FALSE(info.Interp);
    }
  }
}

TEST_F(VNAMeasMeasurementTest, InterpolatedOnlyWhenTheListsDiffer) {
  VNACalibration user = MeasTestUserCal(kMeasTestList);
  VNASweepRequest same = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, same, &user), noError);
  EXPECT_EQ(info.CalStatus, VNAMeas::kCalUser);
  EXPECT_FALSE(info.Interp) << "the calibration's own request";
  // Six points over the same 1 to 3 GHz. The five-point calibration still covers the span, so it
  // stays in use, but its points no longer match the request.
  VNASweepRequest more = Request({1.0e9, 1.4e9, 1.8e9, 2.2e9, 2.6e9, 3.0e9});
  ASSERT_EQ(meas.InitMeas(info, more, &user), noError);
  EXPECT_EQ(info.CalStatus, VNAMeas::kCalUser);
  EXPECT_TRUE(info.Interp) << "one point more";
}

// The limit is 5 degrees either way and includes its end: against a calibration made at 30
// degrees, 35.0 passes while 35.1 and 24.9 don't. Without a calibration even 50 degrees is
// accepted, as there is nothing to compare with. InitMeas and the complete callback must agree.
TEST_F(VNAMeasMeasurementTest, TemperatureLimitAroundTheCalibration) {
  struct Case {
    bool calibrated;
    double temperature;
    bool calTempOk;
  };
  const Case cases[] = {{true, 35.0, true}, {true, 24.9, false}, {true, 35.1, false}, {false, 50.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "calibrated " << c.calibrated << ", " << c.temperature << " degrees");
    g_measLog.Reset();
    VNACalibration user = MeasTestUserCal(kMeasTestList);  // made at 30 degrees
    manager.deviceTemperature = c.temperature;
    VNASweepRequest req = Request(kMeasTestList);
    ASSERT_EQ(meas.InitMeas(info, req, c.calibrated ? &user : nullptr), noError);
    EXPECT_EQ(info.CalStatus, c.calibrated ? VNAMeas::kCalUser : VNAMeas::kCalNone);
    EXPECT_EQ(info.IsCalOutOfTemp, !c.calTempOk);
    RunSweeps(1);
    EXPECT_EQ(g_measLog.completes[0], c.calTempOk);
  }
}

// A refused InitMeas must leave the object unable to run, whether it was fresh or had accepted a
// request before. The checks build on each other, so their order matters.
TEST_F(VNAMeasMeasurementTest, RefusedRequests) {
  EXPECT_EQ(meas.RunMeasurement(), errorFailed) << "before InitMeas";
  VNASweepRequest empty = Request({});
  EXPECT_EQ(meas.InitMeas(info, empty, nullptr), errorParameter);
  VNASweepRequest outside = Request({1e9, 7e9});
  EXPECT_EQ(meas.InitMeas(info, outside, nullptr), errorParameter);
  // A count of 3 with no array behind it has to be caught before the list is read.
  VNASweepRequest noArray{0, 1000.0, 3, nullptr, 0};
  EXPECT_EQ(meas.InitMeas(info, noArray, nullptr), errorParameter);
  EXPECT_EQ(meas.RunMeasurement(), errorFailed) << "still not initialised";

  VNASweepRequest good = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, good, nullptr), noError);
  // A failed InitMeas after a good one must not leave a measurement to run
  // over half-changed lists.
  VNASweepRequest bad = Request({1e9, 2e9});
  bad.IFBandwidth = 0.0;
  EXPECT_EQ(meas.InitMeas(info, bad, nullptr), errorParameter);
  EXPECT_EQ(meas.RunMeasurement(), errorFailed);

  VNAMeas unlinked{matlab};
  VNASweepRequest again = Request(kMeasTestList);
  EXPECT_EQ(unlinked.InitMeas(info, again, nullptr), errorNotSupported);
  EXPECT_EQ(unlinked.RunMeasurement(), errorFailed);
}

// The first 95 of 100 points may be grouped and the last five go out one by one. With an empty
// queue the groups hold 5 points, giving 19 + 5 = 24 callbacks. With results waiting, the sending
// is held back and the 95 points go out at once.
TEST_F(VNAMeasMeasurementTest, ResultsGoOutInChunksWhileTheQueueIsEmpty) {
  std::vector<double> list;
  for (int i = 0; i < 100; ++i) list.push_back(1.0e9 + i * 10e6);
  struct Case {
    std::int32_t queue;
    std::vector<std::pair<int, int>> chunks;  // first point, count
  };
  std::vector<std::pair<int, int>> emptyQueue;
  for (int first = 0; first < 95; first += 5) emptyQueue.emplace_back(first, 5);
  // The same rule makes a five-point sweep go out in single points, which is why other tests can
  // use chunks[k] for point k.
  for (int i = 95; i < 100; ++i) emptyQueue.emplace_back(i, 1);
  std::vector<std::pair<int, int>> busyQueue = {{0, 95}};
  for (int i = 95; i < 100; ++i) busyQueue.emplace_back(i, 1);
  const Case cases[] = {{0, emptyQueue}, {3, busyQueue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "queue " << c.queue);
    StartLog(LOG_VNA);
    g_measLog.Reset();
    manager.vnaQueueSizeAnswer = c.queue;
    VNASweepRequest req = Request(list);
    ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
    RunSweeps(1);
    std::vector<std::pair<int, int>> chunks;
    int first = 0;
    for (const MeasChunk& chunk : g_measLog.chunks) {
      chunks.emplace_back(first, static_cast<int>(chunk.re.size()));
      EXPECT_EQ(chunk.freqs.front(), list[static_cast<std::size_t>(first)] + 7.0);
      first += static_cast<int>(chunk.re.size());
      // With 100 points in the list, the percentage equals the number of points delivered so far:
      // 5 after the first group of five, 100 after the last point.
      EXPECT_FLOAT_EQ(chunk.percent, static_cast<float>(first));
    }
    EXPECT_EQ(chunks, c.chunks);
    if (c.queue != 0) {
      EXPECT_TRUE(LogHas("VNAMeas::SendMeasurementResult() : Sending 95 results instead of the minimum amount of 5"));
    }
  }
}

TEST_F(VNAMeasMeasurementTest, InvalidPointIsNaNAndSoIsTheDistanceResponse) {
  // Keeps the fixture's responder so that the new one can alter its answer for one point. The new
  // lambda refers to this local, so the measurement has to be stopped before the test returns, as
  // RunSweeps does.
  auto responder = manager.vnaResponder;
  manager.vnaResponder = [&](double f) {
    FakeDataManager::VNAResultScript r = responder(f);
    if (f == 2.0e9) r.flags = 0x01;  // ADC overrange
    return r;
  };
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
  RunSweeps(1);
  std::vector<double> freqs;
  const std::vector<CplxM> values = FirstSweepValues(&freqs);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_TRUE(std::isnan(values[2].real()) && std::isnan(values[2].imag()));
  EXPECT_EQ(freqs[2], 2.0e9) << "the requested frequency for an invalid point";
  EXPECT_FALSE(std::isnan(values[3].real()));
  EXPECT_EQ(g_measLog.chunks[2].status, 0x01);
  const MeasDistance& dist = g_measLog.distances[0];
  ASSERT_EQ(dist.distances.size(), 5u);
  // Vp times the speed of light, halved for the way there and back, over the frequency step. The 7
  // Hz cancels and leaves 0.5 GHz, so the range is about 0.198 m and the points lie about 0.049 m
  // apart.
  const double maxDist = 0.66 * 299792458.0 * 0.5 / ((3.0e9 + 7.0 - (1.0e9 + 7.0)) / 4.0);
  for (std::size_t k = 0; k < 5; ++k) {
    // The distance axis remains usable after an invalid point; the values along it become NaN
    // because the transform needs the whole sweep.
    EXPECT_NEAR(dist.distances[k], maxDist * static_cast<double>(k) / 4.0, 1e-9);
    EXPECT_TRUE(std::isnan(dist.magnitudes[k]));
    EXPECT_TRUE(std::isnan(dist.third[k]));
  }
  EXPECT_TRUE(LogHas("VNAMeas::MeasurementThread(): VNAStatus bit field 1 for requested frequency 2000.000000 MHz"));
}

// The query for 1.5 GHz returns the 2.0 GHz result. The engine has to mark 1.5 GHz invalid and
// keep that result for the next point, or the rest of the sweep would shift by one place.
TEST_F(VNAMeasMeasurementTest, ReadAheadResultIsKeptForItsOwnPoint) {
  // Without a responder the fake answers from the pushed results, and then as a stopped
  // controller.
  manager.vnaResponder = nullptr;
  for (double f : {1.0e9, 2.0e9, 2.5e9, 3.0e9}) {  // 1.5 GHz never comes
    const CplxM raw = MeasTestRaw(f, MeasTestDut(f));
    manager.PushVNAResult({noError, 0, f, f, {raw.real(), raw.imag()}});
  }
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
  RunSweeps(2);  // the second finds the controller stopped and waits
  std::vector<double> freqs;
  const std::vector<CplxM> values = FirstSweepValues(&freqs);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(freqs, kMeasTestList);
  EXPECT_TRUE(std::isnan(values[1].real())) << "the point without a result";
  EXPECT_EQ(g_measLog.chunks[1].status, 0x20);
  for (std::size_t k : {0u, 2u, 3u, 4u}) {
    const CplxM raw = MeasTestRaw(kMeasTestList[k], MeasTestDut(kMeasTestList[k]));
    EXPECT_EQ(values[k], raw) << "uncalibrated: the raw value in its own slot, " << k;
    EXPECT_EQ(g_measLog.chunks[k].status, 0) << k;
  }
  // 1.0 GHz takes one query, 1.5 GHz takes the one that reads ahead, 2.0 GHz uses the kept result
  // without asking, and 2.5 and 3.0 GHz take one each, which makes four.
  EXPECT_EQ(manager.VNAResultCalls(), 4 + 1) << "four results and the stopped controller's answer";
  EXPECT_TRUE(LogHas("Result requested Frequency of 2000.000000 MHz is greater than requested frequency of "
                     "1500.000000 MHz"));
}

// With nobody to receive the points, the sweep still ends with one distance and one complete
// callback, but no result is taken from the manager.
TEST_F(VNAMeasMeasurementTest, NoFrequencyCallbackConsumesNoResults) {
  meas.SetMeasurementFrequencyCallback(nullptr);
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
  RunSweeps(1);
  EXPECT_EQ(manager.VNAResultCalls(), 0);
  EXPECT_EQ(g_measLog.completes.size(), 1u) << "the worker waited instead of sweeping again at once";
  EXPECT_EQ(g_measLog.distances.size(), 1u);
}

TEST_F(VNAMeasMeasurementTest, StoppedControllerEndsEverySweepAtItsFirstPoint) {
  manager.vnaResponder = nullptr;  // every query answers 3014
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, nullptr), noError);
  RunSweeps(1);
  EXPECT_EQ(manager.VNAResultCalls(), 1) << "one query, then the wait for the controller";
  EXPECT_EQ(g_measLog.completes.size(), 1u);

  g_measLog.Reset();
  // Without the pause the worker starts the next sweep at once, so several fruitless sweeps can be
  // counted against their queries.
  meas.SetIdleSweepPause(std::chrono::milliseconds(0));
  const int before = manager.VNAResultCalls();
  RunSweeps(3);
  std::lock_guard<std::mutex> guard(g_measLog.lock);
  const std::size_t sweeps = g_measLog.completes.size();
  const int queries = manager.VNAResultCalls() - before;
  EXPECT_GE(queries, static_cast<int>(sweeps)) << "one query per sweep";
  EXPECT_LE(queries, static_cast<int>(sweeps) + 1) << "(the last sweep may have asked before the stop)";
  // A sweep that ends at its first point sends no frequency chunks, yet it still reports a
  // distance response of full length filled with NaN.
  EXPECT_TRUE(g_measLog.chunks.empty());
  ASSERT_GE(g_measLog.distances.size(), 3u);
  for (const MeasDistance& d : g_measLog.distances) {
    ASSERT_EQ(d.magnitudes.size(), 5u);
    for (double m : d.magnitudes) EXPECT_TRUE(std::isnan(m));
  }
}

TEST_F(VNAMeasMeasurementTest, FactoryPath) {
  // Never measured: nothing loaded, 0.
  EXPECT_FALSE(meas.FactoryCalibrationExists(0));
  // An unmeasured level is not an error: the call succeeds, doesn't ask for error terms and leaves
  // the calibration empty.
  EXPECT_EQ(meas.SetMeasCalibDataToFactoryCal(0), noError);
  EXPECT_EQ(calibration.vnaErrorTermsCalls, 0);
  EXPECT_EQ(meas.GetMeasCal().body.freqs.GetSize(), 0);

  // The stored kit holds the short's offset impedance and loss the other way round.
  ScriptFactory(kMeasTestList);
  DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo stored{};
  stored.shortOffsetDelayPs = 20.0;
  stored.shortOffsetZ0Ohm = 0.7;
  stored.shortOffsetLoss = 50.0;
  stored.openOffsetDelayPs = 25.0;
  stored.openOffsetZ0Ohm = 49.0;
  stored.openOffsetLoss = 1.5;
  calibration.vnaFactoryKit = stored;
  ASSERT_EQ(meas.SetMeasCalibDataToFactoryCal(0), noError);
  // A reference into meas, so it must be checked before the next load below changes the data
  // behind it.
  const VNAOnePortCalData& cal = meas.GetMeasCal();
  EXPECT_EQ(cal.body.calKit.CalKitInfo.shortOffsetZ0Ohm, 50.0);
  EXPECT_EQ(cal.body.calKit.CalKitInfo.shortOffsetLoss, 0.7);
  EXPECT_EQ(cal.body.calKit.CalKitInfo.openOffsetZ0Ohm, 49.0) << "the open values stay";
  EXPECT_EQ(cal.body.calKit.CalKitInfo.openOffsetLoss, 1.5);
  DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo swapped = stored;
  // Repeats the expected exchange by hand for the short alone. The exact comparison below then
  // shows that the model was built after the exchange and not from the stored values.
  std::swap(swapped.shortOffsetZ0Ohm, swapped.shortOffsetLoss);
  const DSPL::VNACoaxCalKitCorrection model(swapped);
  DSPL::VecCplx64 shortModel;
  model.ComputeShortReflectionCoefficient(shortModel, MeasTestVec(kMeasTestList));
  ASSERT_EQ(cal.shortModel.GetSize(), 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(cal.shortModel[k].re, shortModel[k].re) << "the model is built from the exchanged kit";
    EXPECT_EQ(cal.shortModel[k].im, shortModel[k].im);
  }
  EXPECT_EQ(cal.body.temperature, 29.0);
  EXPECT_TRUE(cal.body.temperatureValid);
  EXPECT_TRUE(LogHas("VNAMeas::SetMeasCalibDataToFactoryCal() SrcPwrLevel(-10.00), RxRefLevel(-20.00), AutoRF(true), "
                     "RFAtten(-10.00), PA(false)"));

  // An empty temperature matrix.
  calibration.vnaFactory[0].temperature = DSPL::MatReal64();
  EXPECT_EQ(meas.SetMeasCalibDataToFactoryCal(0), errorParameter);
  VNASweepRequest req = Request(kMeasTestList);
  EXPECT_EQ(meas.InitMeas(info, req, nullptr), errorParameter);
  // Puts a complete temperature matrix back, so that the failures tested next come from their own
  // cause.
  ScriptFactory(kMeasTestList);

  EXPECT_TRUE(meas.FactoryCalibrationExists(0));
  EXPECT_FALSE(meas.FactoryCalibrationExists(1));
  calibration.vnaMeasuredStatus = 3301;
  EXPECT_FALSE(meas.FactoryCalibrationExists(0)) << "a failing query is no calibration";
  calibration.vnaMeasuredStatus = noError;

  // Each slot's error unchanged.
  ReturnStatus* statuses[] = {&calibration.vnaMeasuredStatus, &calibration.vnaErrorTermsStatus,
                              &calibration.vnaKitStatus, &calibration.vnaCalInfoStatus};
  // One query fails at a time and is restored before the next, so the code returned belongs to
  // that query alone.
  for (ReturnStatus* status : statuses) {
    *status = 3301;
    EXPECT_EQ(meas.SetMeasCalibDataToFactoryCal(0), 3301);
    *status = noError;
  }

  // A kit the model refuses is a refused measurement, not an exception.
  calibration.vnaFactoryKit.openOffsetZ0Ohm = 0.0;
  req = Request(kMeasTestList);
  EXPECT_EQ(meas.InitMeas(info, req, nullptr), errorParameter);
  VNACalibration user = MeasTestUserCal(kMeasTestList);
  user.body.calKit.CalKitInfo.openOffsetZ0Ohm = -50.0;
  req = Request(kMeasTestList);
  EXPECT_EQ(meas.InitMeas(info, req, &user), errorParameter);
  // So is a user calibration without all three standards.
  user = MeasTestUserCal(kMeasTestList);
  // Two rows in place of three: one-port correction has three unknown error terms at a frequency
  // and needs three standards to solve them.
  user.body.measRe.Resize(2, 5);
  user.body.measIm.Resize(2, 5);
  req = Request(kMeasTestList);
  EXPECT_EQ(meas.InitMeas(info, req, &user), errorParameter);
  EXPECT_EQ(meas.RunMeasurement(), errorFailed);
}

TEST_F(VNAMeasMeasurementTest, RunAfterAStopReentersVnaMode) {
  VNACalibration user = MeasTestUserCal(kMeasTestList);
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, &user), noError);
  RunSweeps(1);
  EXPECT_FALSE(manager.tgEnable) << "the stop left VNA mode";
  // Without this the log would hold ten points after the second run, and ExpectDeviceRecovered
  // would fail on its count of five.
  g_measLog.Reset();
  RunSweeps(1);
  EXPECT_EQ(manager.VNAStartCalls().size(), 2u);
  const std::vector<std::string> settings = manager.SettingCalls();
  std::vector<std::string> enables;
  for (const std::string& call : settings) {
    // Matches at position 0, so calls that merely contain the text elsewhere are left out.
    if (call.rfind("SetTgEnable(", 0) == 0) enables.push_back(call);
  }
  // InitMeas: stop (off), hand-over (on); each run: on; each stop: off.
  EXPECT_EQ(enables, (std::vector<std::string>{"SetTgEnable(0)", "SetTgEnable(1)", "SetTgEnable(1)", "SetTgEnable(0)",
                                               "SetTgEnable(1)", "SetTgEnable(0)"}));
  ExpectDeviceRecovered();
}

TEST_F(VNAMeasMeasurementTest, MatlabPlotsOfTheMeasurement) {
  VNACalibration user = MeasTestUserCal(kMeasTestList);
  // Has to be set before InitMeas, because the calibration's three standards are plotted there and
  // not during the sweeps.
  GLOGGER().setCurrentOptionMask(OPT_PLOT_VNA_RESULTS);
  VNASweepRequest req = Request(kMeasTestList);
  ASSERT_EQ(meas.InitMeas(info, req, &user), noError);
  std::vector<std::string> expected;
  const char* names[3] = {"open", "short", "load"};
  for (int r = 0; r < 3; ++r) {
    expected.push_back("figure(" + std::to_string(r + 1) + ")");
    expected.push_back("rc = rcRe + 1i*rcIm;");
    expected.push_back("subplot(2,1,1); plot(freqHz/1e6, 20*log10(abs(rc))); grid on;");
    expected.push_back(std::string("title('") + names[r] + " CAL, RC Response: Magnitude');");
    expected.push_back("subplot(2,1,2); plot(freqHz/1e6, angle(rc)*180/pi); grid on;");
    expected.push_back(std::string("title('") + names[r] + " CAL, RC Response: Phase');");
  }
  EXPECT_EQ(matlab.server->commands, expected);
  std::vector<double> loadRe;
  for (int k = 0; k < 5; ++k) loadRe.push_back(user.body.measRe[2][k]);
  // The three plots reuse the same variable names, so the server is left with the data of the
  // load, row 2.
  EXPECT_EQ(matlab.server->variables["rcRe"].re, loadRe) << "the last standard's row";

  matlab.server->commands.clear();
  GLOGGER().setCurrentOptionMask(OPT_VNA_MATLAB);
  RunSweeps(2);  // a clean sweep, then one that finds the controller stopped
  const std::vector<std::string> dut = {"figure(4)",
                                        "subplot(2,1,1); plot(freqHz/1e6, 20*log10(abs(rc))); grid on;",
                                        "title('DUT, RC Response: Magnitude');",
                                        "subplot(2,1,2); plot(freqHz/1e6, angle(rc)*180/pi); grid on;",
                                        "title('DUT, RC Response: Phase');"};
  // The clean sweep gives five DUT commands and three for the distance plot. The sweep without
  // results gives the DUT commands again, but on figure 5 a warning title in place of a curve.
  expected = dut;
  expected.push_back("figure(5)");
  expected.push_back("plot(distInMeter, 20*log10(absRcInDD)); grid on;");
  expected.push_back("title('DUT, Distance To Fault');");
  expected.insert(expected.end(), dut.begin(), dut.end());
  expected.push_back("figure(5)");
  expected.push_back("title('DUT, Distance To Fault: WARNING: Current sweep had error(s)');");
  EXPECT_EQ(matlab.server->commands, expected);
  auto& vars = matlab.server->variables;
  EXPECT_EQ(vars["freqHz"].re, kMeasTestList);
  EXPECT_EQ(vars["rc"].re.size(), 5u);
  EXPECT_EQ(vars["distInMeter"].re, g_measLog.distances[0].distances);
  // Still the first sweep's magnitudes: a failed sweep must not write its NaN response to this
  // variable, as NaN would not compare equal here.
  EXPECT_EQ(vars["absRcInDD"].re, g_measLog.distances[0].magnitudes);
}

}  // namespace
}  // namespace VYX_API::test
