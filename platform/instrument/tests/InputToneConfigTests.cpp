// The description's tones in physical units: "tone=" hertz ":" level "dBm", next to the
// ADC-count form, and what it refuses.
#include <gtest/gtest.h>

#include "platform/instrument/EmulatorConfig.h"

namespace VYX_API {
namespace {

// Both tests drive EmulatorConfig::Parse with description strings: the first checks that accepted
// tones land in the right list with exact values, the second that one bad tone refuses the whole
// description.
TEST(InputToneConfig, DbmTonesBesideTheCountTones) {
  std::vector<InstrumentSpec> s;
  std::string error;
  // Mixed case and stray spaces are accepted, and 30 and -200 dBm are the inclusive ends of the
  // range.
  ASSERT_TRUE(EmulatorConfig::Parse(
      "bexel:B0000001,model=VYXB03A,tone=1001000000:-20dBm, TONE = 4999000000 : -7.25 DBM ,tone=1501000000:8000,"
      "tone=20000000:30dbm,tone=1000:-200dBm,tone=2000:-0dBm",
      s, error))
      << error;
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].inputTones.size(), 5u);
  EXPECT_EQ(s[0].inputTones[0].frequencyHz, 1001000000.0);
  EXPECT_EQ(s[0].inputTones[0].levelDbm, -20.0);
  EXPECT_EQ(s[0].inputTones[1].frequencyHz, 4999000000.0);
  EXPECT_EQ(s[0].inputTones[1].levelDbm, -7.25);
  // Index 2 is the fourth tone written, since the count tone before it went to rfTones.
  EXPECT_EQ(s[0].inputTones[2].levelDbm, 30.0);
  EXPECT_EQ(s[0].inputTones[3].levelDbm, -200.0);
  // A parsed -0.0 passes too, as it compares equal to 0.0.
  EXPECT_EQ(s[0].inputTones[4].levelDbm, 0.0);
  ASSERT_EQ(s[0].rfTones.size(), 1u) << "the count form keeps its own list";
  EXPECT_EQ(s[0].rfTones[0].amplitude, 8000.0);
}

TEST(InputToneConfig, RefusesLevelsOutsideTheRangeOrForm) {
  // The last entry mixes 8 count tones with 9 dBm tones, so neither list alone passes 16, but the
  // sum of 17 does.
  const char* refused[] = {
      "bexel,tone=1000:30.5dBm",   "bexel,tone=1000:-200.5dBm", "bexel,tone=1000:--3dBm", "bexel,tone=1000:-dBm",
      "bexel,tone=1000:dBm",       "bexel,tone=1000:-20dB",     "bexel,tone=1000:-20",    "bexel,tone=1000:+3dBm",
      "bexel,tone=-1000:-20dBm",   "bexel,tone=:-20dBm",        "bexel,tone=1000:-2 0dBm",
      // Sixteen tones at most, whatever their form.
      "bexel,tone=1:1,tone=2:1,tone=3:1,tone=4:1,tone=5:1,tone=6:1,tone=7:1,tone=8:1,tone=9:-1dBm,tone=10:-1dBm,"
      "tone=11:-1dBm,tone=12:-1dBm,tone=13:-1dBm,tone=14:-1dBm,tone=15:-1dBm,tone=16:-1dBm,tone=17:-1dBm",
  };
  for (const char* description : refused) {
    SCOPED_TRACE(description);
    std::vector<InstrumentSpec> s;
    std::string error;
    EXPECT_FALSE(EmulatorConfig::Parse(description, s, error));
    EXPECT_TRUE(s.empty());
    // The message must mention the tone, so a refusal for an unrelated reason fails here.
    EXPECT_NE(error.find("tone"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace VYX_API
