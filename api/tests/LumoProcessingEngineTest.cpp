// The Lumo consumer's view of the real engine: a record applied together
// with the settings of the record after it, in one call, answers what the
// separate readings answer right after the record; an unbound view answers
// zeros; a record the engine refuses comes back as its exception with no
// settings read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>

#include "api/consumers/LUMOConsumer.h"
#include "api/consumers/LumoProcessingEngine.h"
#include "meascore/LumoProcessing.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using DSPL::LumoProcessing;
using VYX_API::LUMOConsumer;
using VYX_API::LumoProcessingEngine;

// The display's usual set-up (40 MHz span, RBW 300 kHz, 801 columns); its record length.
int Configure(LumoProcessing& lumo) {
  // The record length read at the end is derived by the engine from these parameters, so
  // SetParameters and Configure have to run before GetSettings. Of the four values it answers,
  // just n is kept.
  lumo.InitTimeStampTicksPerSecond(LUMOConsumer::kSampleRate);
  lumo.SetParameters(LUMOConsumer::kSampleRate, 40e6, 0.3e6, 28e6, 801, 1, LumoProcessing::dBm, 20.0, -120.0, false,
                     10.0, false);
  lumo.Configure(true, true);
  int n = 0, fftPerFrame = 0;
  float decay = 0;
  double rbw = 0;
  lumo.GetSettings(n, fftPerFrame, decay, rbw);
  return n;
}

// A cosine of amplitude 0.2 at 31.3 MHz for 112e6 samples a second: about 0.28 cycles per sample,
// below the half cycle where it would alias. Sample 0 is 0.2.
DSPL::VecReal32 Tone(int n) {
  DSPL::VecReal32 record(n);
  for (int i = 0; i < n; ++i) record[i] = static_cast<float>(0.2 * std::cos(2.0 * M_PI * 31.3e6 / 112e6 * i));
  return record;
}

std::int64_t FftCount(const LumoProcessing& lumo) {
  std::int64_t frames = 0, ffts = 0;
  lumo.GetFrameInfo(frames, ffts);
  return ffts;
}

TEST(LumoProcessingEngine, ApplyThenGetSettingsAppliesTheRecordAndAnswersTheSettingsAfterIt) {
  LumoProcessing lumo;
  const int n = Configure(lumo);
  ASSERT_GT(n, 0);
  std::mutex lock;
  LumoProcessingEngine engine;
  engine.Bind(&lumo, &lock);

  // Both passes feed the same engine, so the FFT count is checked against the count before the
  // call and not against a fixed number.
  for (const bool withInterval : {true, false}) {
    SCOPED_TRACE(withInterval);
    const std::int64_t before = FftCount(lumo);
    DSPL::VecReal32 record = Tone(n);
    // The outputs start at -1, a value no check below accepts, so an output the call left alone
    // fails the test. With withInterval false the interval must still be written, as 0.
    int numTdPts = -1;
    double span = -1.0, interval = -1.0;
    engine.ApplyThenGetSettings(record, 1000.0, false, 0.0, 0u, withInterval, numTdPts, span, interval);
    EXPECT_EQ(FftCount(lumo), before + 1) << "the record went into the engine";

    int expectedPts = 0;
    double expectedSpan = 0.0;
    engine.GetSettings(expectedPts, expectedSpan);
    EXPECT_EQ(numTdPts, expectedPts);
    EXPECT_EQ(numTdPts, n);
    EXPECT_DOUBLE_EQ(span, expectedSpan);
    EXPECT_DOUBLE_EQ(span, n / LUMOConsumer::kSampleRate);
    if (withInterval) {
      EXPECT_DOUBLE_EQ(interval, engine.GetDynamicFFtInterval()) << "the interval as the record left it";
      EXPECT_GT(interval, 0.0);
    } else {
      EXPECT_EQ(interval, 0.0);
    }
  }
  EXPECT_TRUE(lock.try_lock()) << "the engine lock is let go";
  // A std::mutex must not be destroyed while it is held, so the successful try_lock is undone
  // before the test ends.
  lock.unlock();
}

TEST(LumoProcessingEngine, ApplyThenGetSettingsUnboundAnswersZeros) {
  LumoProcessingEngine engine;
  DSPL::VecReal32 record = Tone(64);
  int numTdPts = -1;
  double span = -1.0, interval = -1.0;
  // The interval is asked for here, yet with no engine bound it has to come back as 0 like the
  // other two.
  engine.ApplyThenGetSettings(record, 0.0, false, 0.0, 0u, true, numTdPts, span, interval);
  EXPECT_EQ(numTdPts, 0);
  EXPECT_EQ(span, 0.0);
  EXPECT_EQ(interval, 0.0);
}

TEST(LumoProcessingEngine, ARefusedRecordThrowsWithNoSettingsReadAndTheLockLetGo) {
  LumoProcessing lumo;
  const int n = Configure(lumo);
  std::mutex lock;
  LumoProcessingEngine engine;
  engine.Bind(&lumo, &lock);
  DSPL::VecReal32 shortRecord = Tone(n / 2);
  int numTdPts = -1;
  double span = -1.0, interval = -1.0;
  EXPECT_THROW(engine.ApplyThenGetSettings(shortRecord, 0.0, false, 0.0, 0u, true, numTdPts, span, interval),
               DSPL::DSPLException);
  // The outputs went in as -1, so the 0 shows that they are cleared on the way in and stay cleared
  // when the exception leaves the call.
  EXPECT_EQ(numTdPts, 0) << "a caller that ignored the exception would wait, not cut a record";
  EXPECT_EQ(FftCount(lumo), 0);
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

}  // namespace
