// The playback correction record embedded in the calibration engine: built
// empty by the engine's constructor, handed out by slot 14, kept with what the
// device manager writes into it, and freed with the engine.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "devices/common/CalibrationBase.h"
#include "devices/common/PlaybackCorrectionTable.h"
#include "devices/common/tests/CalibrationEngineFixture.h"

namespace VYX_API::test {
namespace {

std::ptrdiff_t Offset(const PlaybackCorrectionTable& r, const void* member) {
  return reinterpret_cast<const char*>(member) - reinterpret_cast<const char*>(&r);
}

TEST(PlaybackCorrectionTable, RecordHoldsThreeTablesThenTheFlagAndFourValues) {
  const PlaybackCorrectionTable r;
  const std::ptrdiff_t vec = static_cast<std::ptrdiff_t>(sizeof(DSPL::VecReal32));
  EXPECT_EQ(Offset(r, &r.frequencyTable), 0);
  EXPECT_EQ(Offset(r, &r.amplitudeTable), vec);
  EXPECT_EQ(Offset(r, &r.phaseTable), 2 * vec);
  EXPECT_EQ(Offset(r, &r.rfCorrection), 3 * vec);
  // The values on the next 8-byte boundary after the flag, in both builds.
  const std::ptrdiff_t values = (3 * vec + 1 + 7) / 8 * 8;
  EXPECT_EQ(Offset(r, &r.frequencyHz), values);
  EXPECT_EQ(Offset(r, &r.ifOffsetHz), values + 8);
  EXPECT_EQ(Offset(r, &r.halfSampleRateHz), values + 16);
  EXPECT_EQ(Offset(r, &r.bandwidthHz), values + 24);
  EXPECT_EQ(sizeof r, static_cast<std::size_t>(values + 32));
}

TEST(PlaybackCorrectionTable, EngineBuildsItEmptyAndEmbedded) {
  Fixture f;
  ProbeCalibration cal(f.manager, f.rf, f.hw, f.usb, f.iq);
  PlaybackCorrectionTable* r = cal.GetPlaybackCorrectionTable();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cal.GetPlaybackCorrectionTable(), r);
  // The record is the last member of the base part: after the table pointer and the five references.
  EXPECT_EQ(reinterpret_cast<const char*>(r) - reinterpret_cast<const char*>(&cal),
            static_cast<std::ptrdiff_t>(6 * sizeof(void*)));
  EXPECT_EQ(sizeof(CalibrationBase), 6 * sizeof(void*) + sizeof(PlaybackCorrectionTable));
  EXPECT_EQ(r->frequencyTable.GetSize(), 0);
  EXPECT_EQ(r->amplitudeTable.GetSize(), 0);
  EXPECT_EQ(r->phaseTable.GetSize(), 0);
  EXPECT_FALSE(r->rfCorrection);
  EXPECT_EQ(r->frequencyHz, 0.0);
  EXPECT_EQ(r->ifOffsetHz, 0.0);
  EXPECT_EQ(r->halfSampleRateHz, 0.0);
  EXPECT_EQ(r->bandwidthHz, 0.0);

  ProbeCalibration other(f.manager, f.rf, f.hw, f.usb, f.iq);
  EXPECT_NE(other.GetPlaybackCorrectionTable(), r);
}

TEST(PlaybackCorrectionTable, WhatTheManagerWritesStaysUntilTheEngineGoes) {
  Fixture f;
  auto cal = std::make_unique<ProbeCalibration>(f.manager, f.rf, f.hw, f.usb, f.iq);
  PlaybackCorrectionTable* r = cal->GetPlaybackCorrectionTable();
  const int points = 5;
  r->frequencyTable.Resize(points);
  r->amplitudeTable.Resize(points);
  r->phaseTable.Resize(points);
  for (int i = 0; i < points; ++i) {
    r->frequencyTable[i] = -20e6f + 10e6f * static_cast<float>(i);
    r->amplitudeTable[i] = 0.25f * static_cast<float>(i);
    r->phaseTable[i] = -0.5f * static_cast<float>(i);
  }
  r->rfCorrection = true;
  r->ifOffsetHz = 0.0;
  r->frequencyHz = 2.4e9;
  r->halfSampleRateHz = 56e6;
  r->bandwidthHz = 40e6;

  const PlaybackCorrectionTable* again = cal->GetPlaybackCorrectionTable();
  ASSERT_EQ(again->frequencyTable.GetSize(), points);
  EXPECT_EQ(again->frequencyTable[4], 20e6f);
  EXPECT_EQ(again->amplitudeTable[3], 0.75f);
  EXPECT_EQ(again->phaseTable[2], -1.0f);
  EXPECT_TRUE(again->rfCorrection);
  EXPECT_EQ(again->frequencyHz, 2.4e9);
  EXPECT_EQ(again->halfSampleRateHz, 56e6);
  EXPECT_EQ(again->bandwidthHz, 40e6);
  // Deleting through the interface frees the tables (the sanitizer build checks that nothing leaks).
  std::unique_ptr<CalibrationBase> base(cal.release());
  base.reset();
}

}  // namespace
}  // namespace VYX_API::test
