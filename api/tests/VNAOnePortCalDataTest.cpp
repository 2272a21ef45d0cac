// The engine's one-port calibration data against the recording hardware
// fake: the start of a calibration (the hardware's frequency list, the
// shapes, the cleared flags, the kit models, a failing list and a refused
// kit), the standard data it stores and refuses, and the kit models alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "api/swept/VNAOnePortCalData.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"

namespace VYX_API::test {
namespace {

// A kit with an offset line and a reactive terminator on both standards.
VNACalKitData OnePortTestKit() {
  // Value-initialised, so whatever is not assigned below is zero and two kits built here are equal
  // in every member.
  VNACalKitData kit{};
  kit.CalKitInfo = {31.5, 50.0, 1.1e9, 2.1, -0.5, 0.25, -0.01, 29.0, 49.5, 1.3e9, 49.4, -310.0, 23.2, -0.16};
  // Marks outside CalKitInfo: the start test compares the whole kit with memcmp, so a start that
  // copied only CalKitInfo would fail there.
  kit.OpaqueValue[0] = 0x11;
  kit.OpaqueBlock[1000] = 0x22;
  return kit;
}

DSPL::VecReal64 OnePortFreqs(const std::vector<double>& hz) {
  DSPL::VecReal64 v;
  v.Resize(static_cast<int>(hz.size()));
  for (std::size_t i = 0; i < hz.size(); ++i) v[static_cast<int>(i)] = hz[i];
  return v;
}

std::vector<double> OnePortValues(const DSPL::VecReal64& v) {
  std::vector<double> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

bool SameModel(const DSPL::VecCplx64& a, const DSPL::VecCplx64& b) {
  // Checked first so that one index is valid for both vectors. Two empty models count as the same,
  // so a caller that needs values has to establish the size elsewhere.
  if (a.GetSize() != b.GetSize()) return false;
  for (int i = 0; i < a.GetSize(); ++i) {
    // Exact comparison without a tolerance: both sides come from the same kit model with the same
    // inputs. A NaN on either side makes the models differ.
    if (a[i].re != b[i].re || a[i].im != b[i].im) return false;
  }
  return true;
}

bool AllZeroMatrix(const DSPL::MatReal64& m) {
  // Walks the matrix as one run of elements. An empty matrix also passes, which is why the start
  // test checks rows and columns before calling this.
  for (int i = 0; i < m.GetSize(); ++i) {
    if (*m.GetPtr(i) != 0.0) return false;
  }
  return true;
}

class VNAOnePortCalDataTest : public ::testing::Test {
 protected:
  // Sets up three separate states: the request in src, the hardware's answer in hw, and leftovers
  // in cal. cal.hw is not assigned, so a test that needs the hardware connects it itself.
  VNAOnePortCalDataTest() {
    StartLog(LOG_ERROR);
    // Three requested frequencies against the five the hardware returns, so a matrix sized from
    // the wrong list has 3 columns instead of 5.
    src.freqs = OnePortFreqs({1e9, 3e9, 5e9});
    src.standards = {0, 1, 2};
    src.temperature = 28.5;
    // False on purpose: the start test expects true afterwards, which a plain copy of this flag
    // could not give.
    src.temperatureValid = false;
    src.hwConfig = {40e6, 11200, -20.0, -10.0, true, -10.0, false};
    src.calKit = OnePortTestKit();
    // The hardware inserts its band edges at 2 GHz and 4 GHz.
    hw.vnaFreqList = {1e9, 2e9, 3e9, 4e9, 5e9};
    // What an earlier calibration left.
    cal.measured = {true, true};
    // The old 2 by 2 shape and its non-zero entries fit neither the 3 by 5 result nor a cleared
    // matrix, so leftovers show up in both checks.
    cal.body.measRe.Resize(2, 2);
    cal.body.measRe[0][0] = 0.5;
    cal.body.measIm.Resize(2, 2);
    cal.body.measIm[1][1] = 0.5;
  }

  // The open and short models of the test kit at hz, straight from the kit model.
  static void KitModels(const std::vector<double>& hz, DSPL::VecCplx64& open, DSPL::VecCplx64& shortModel) {
    // A separate model object gives the expected values. Comparing with it proves which kit and
    // which frequencies the calibration used, not that the model's formulas are right.
    const DSPL::VNACoaxCalKitCorrection kit(OnePortTestKit().CalKitInfo);
    kit.ComputeOpenReflectionCoefficient(open, OnePortFreqs(hz));
    kit.ComputeShortReflectionCoefficient(shortModel, OnePortFreqs(hz));
  }

  // The order matters: hw is constructed with a reference to manager, and cal may point to hw.
  // Members are destroyed in reverse, so cal goes first and manager last.
  FakeDataManager manager;
  FakeHW hw{manager, nullptr};
  VNACalBody src;
  VNAOnePortCalData cal;
};

TEST_F(VNAOnePortCalDataTest, StartWithoutHardwareFailsAndChangesNothing) {
  // cal.hw is still unconnected. The two rows and two true flags checked below are the
  // constructor's leftovers, so the failure has to come before anything is reshaped.
  EXPECT_EQ(cal.StartCalibration(src), errorFailed);
  EXPECT_EQ(cal.body.freqs.GetSize(), 0);
  EXPECT_EQ(cal.body.measRe.GetRows(), 2);
  EXPECT_EQ(cal.measured, (std::vector<bool>{true, true}));
  EXPECT_EQ(cal.openModel.GetSize(), 0);
}

TEST_F(VNAOnePortCalDataTest, StartTakesTheHardwareListAndShapesTheCalibration) {
  cal.hw = &hw;
  ASSERT_EQ(cal.StartCalibration(src), noError);
  EXPECT_EQ(hw.vnaFreqListRequest, (std::vector<double>{1e9, 3e9, 5e9}));
  EXPECT_EQ(OnePortValues(cal.body.freqs), hw.vnaFreqList);
  EXPECT_EQ(cal.body.standards, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(cal.body.temperature, 28.5);
  EXPECT_TRUE(cal.body.temperatureValid);
  // One row per standard and one column per hardware frequency: 3 by 5 here, although only three
  // frequencies were requested.
  for (const DSPL::MatReal64* m : {&cal.body.measRe, &cal.body.measIm}) {
    EXPECT_EQ(m->GetRows(), 3);
    EXPECT_EQ(m->GetCols(), 5);
    EXPECT_TRUE(AllZeroMatrix(*m)) << "nothing of the earlier calibration";
  }
  EXPECT_EQ(cal.measured, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(std::memcmp(&cal.body.hwConfig, &src.hwConfig, sizeof src.hwConfig), 0);
  EXPECT_EQ(std::memcmp(&cal.body.calKit, &src.calKit, sizeof src.calKit), 0);
  DSPL::VecCplx64 open, shortModel;
  KitModels(hw.vnaFreqList, open, shortModel);
  EXPECT_TRUE(SameModel(cal.openModel, open)) << "the open model at the hardware's list";
  EXPECT_TRUE(SameModel(cal.shortModel, shortModel));
  // Guards the two comparisons above against a kit whose open and short models happen to coincide,
  // where swapped models would go unnoticed.
  EXPECT_FALSE(SameModel(cal.openModel, cal.shortModel));
  EXPECT_TRUE(cal.kitModel.IsKitSet());
}

TEST_F(VNAOnePortCalDataTest, FailingFrequencyListIsReturnedAfterEveryStep) {
  cal.hw = &hw;
  hw.vnaFreqListStatus = 3004;
  // The fake delivers a list along with the failing status. Its two entries must still set the
  // column count and the model size to 2.
  hw.vnaFreqList = {1e9, 5e9};
  EXPECT_EQ(cal.StartCalibration(src), 3004);
  EXPECT_EQ(OnePortValues(cal.body.freqs), hw.vnaFreqList);
  EXPECT_EQ(cal.body.measRe.GetRows(), 3);
  EXPECT_EQ(cal.body.measRe.GetCols(), 2);
  EXPECT_EQ(cal.measured, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(cal.openModel.GetSize(), 2) << "the kit models are computed all the same";
  EXPECT_EQ(cal.body.hwConfig.NumSamples, 11200);
}

TEST_F(VNAOnePortCalDataTest, KitTheModelRefusesGives302WithEmptyModels) {
  cal.hw = &hw;
  // A good start fills both models with 5 points first, so the zero sizes after the second start
  // show that a refusal empties them.
  ASSERT_EQ(cal.StartCalibration(src), noError);
  ASSERT_EQ(cal.openModel.GetSize(), 5);
  src.calKit.CalKitInfo.shortOffsetZ0Ohm = 0.0;
  EXPECT_EQ(cal.StartCalibration(src), errorParameter);
  EXPECT_EQ(cal.openModel.GetSize(), 0);
  EXPECT_EQ(cal.shortModel.GetSize(), 0);
  EXPECT_FALSE(cal.kitModel.IsKitSet());
  EXPECT_EQ(cal.body.measRe.GetCols(), 5) << "the other steps ran";
  EXPECT_TRUE(LogHas("VNAOnePortCalData::ComputeCalKitStandards() Cal kit refused"));

  // The kit in src is still the refused one, so both steps fail in this start and the returned
  // value shows which status wins.
  hw.vnaFreqListStatus = 9901;
  EXPECT_EQ(cal.StartCalibration(src), 9901) << "the list's status comes first";
}

TEST_F(VNAOnePortCalDataTest, KitModelsAloneAndAFrequencyTheModelRefuses) {
  // Runs with no hardware and no earlier start: the kit and the frequencies passed in are all it
  // needs.
  EXPECT_EQ(cal.ComputeCalKitStandards(OnePortTestKit(), OnePortFreqs({2e9, 4e9})), noError);
  DSPL::VecCplx64 open, shortModel;
  KitModels({2e9, 4e9}, open, shortModel);
  EXPECT_TRUE(SameModel(cal.openModel, open));
  EXPECT_TRUE(SameModel(cal.shortModel, shortModel));

  // The 2 GHz entry is valid on its own, yet one refused frequency empties both models instead of
  // leaving a partial result.
  EXPECT_EQ(cal.ComputeCalKitStandards(OnePortTestKit(), OnePortFreqs({2e9, 0.0})), errorParameter);
  EXPECT_EQ(cal.openModel.GetSize(), 0);
  EXPECT_EQ(cal.shortModel.GetSize(), 0);
  EXPECT_FALSE(cal.kitModel.IsKitSet());
}

TEST_F(VNAOnePortCalDataTest, StandardDataIsStoredInItsRow) {
  cal.hw = &hw;
  // With -1 in each place, storing row 1 visibly turns its entry into 1. The usual {0, 1, 2} would
  // look the same before and after.
  src.standards = {-1, -1, -1};
  ASSERT_EQ(cal.StartCalibration(src), noError);
  const double re[] = {0.9, 0.8, 0.7, 0.6, 0.5};
  const double im[] = {-0.1, -0.2, -0.3, -0.4, -0.5};
  ASSERT_EQ(cal.SetStandardData(1, 5, re, im, 31.0), noError);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(cal.body.measRe[1][k], re[k]);
    EXPECT_EQ(cal.body.measIm[1][k], im[k]);
    // The neighbouring rows stay zero, so a value written with a wrong row offset is caught.
    EXPECT_EQ(cal.body.measRe[0][k], 0.0);
    EXPECT_EQ(cal.body.measIm[2][k], 0.0);
  }
  EXPECT_EQ(cal.body.standards, (std::vector<std::int32_t>{-1, 1, -1}));
  EXPECT_EQ(cal.body.temperature, 31.0);
  EXPECT_TRUE(cal.body.temperatureValid);
  EXPECT_EQ(cal.lastTemperature, 31.0);
  EXPECT_EQ(cal.measured, (std::vector<bool>{false, true, false}));
}

TEST_F(VNAOnePortCalDataTest, RefusedStandardDataChangesNothing) {
  cal.hw = &hw;
  src.standards = {0, 1};  // a calibration of the open and the short only
  ASSERT_EQ(cal.StartCalibration(src), noError);
  // Six values, one more than the five frequencies, so the case with a count of 6 is backed by
  // real data.
  const double re[] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  const double im[] = {-0.1, -0.2, -0.3, -0.4, -0.5, -0.6};
  struct Case {
    const char* name;
    int row;
    int count;
    const double* re;
    const double* im;
  };
  const Case cases[] = {
      {"row 3", 3, 5, re, im},
      {"a negative row", -1, 5, re, im},
      {"a row beyond the standards", 2, 5, re, im},
      {"fewer values than frequencies", 0, 4, re, im},
      {"more values than frequencies", 0, 6, re, im},
      {"a negative count", 0, -5, re, im},
      {"no real parts", 0, 5, nullptr, im},
      {"no imaginary parts", 0, 5, re, nullptr},
  };
  // The cases share one calibration without a restart, so a value stored by one of them would also
  // fail the cases after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 40.0 differs from both temperatures expected below, so storing it ahead of the argument
    // checks would show.
    EXPECT_EQ(cal.SetStandardData(c.row, c.count, c.re, c.im, 40.0), errorParameter);
    EXPECT_TRUE(AllZeroMatrix(cal.body.measRe));
    EXPECT_TRUE(AllZeroMatrix(cal.body.measIm));
    EXPECT_EQ(cal.body.temperature, 28.5);
    // Still zero although the start set body.temperature to 28.5: the start leaves lastTemperature
    // alone, and an accepted SetStandardData sets it.
    EXPECT_EQ(cal.lastTemperature, 0.0);
    EXPECT_EQ(cal.measured, (std::vector<bool>{false, false}));
    EXPECT_EQ(cal.body.standards, (std::vector<std::int32_t>{0, 1}));
  }
}

}  // namespace
}  // namespace VYX_API::test
