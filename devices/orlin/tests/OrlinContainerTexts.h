#pragma once
// The two status texts of the Orlin calibration-constants container as the
// tests read them: the error text from a buffer of a chosen size, and the
// seven version texts (each name checked against the listed titles, which
// stand here in their order).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"

namespace VYXOrlin_API::test {

inline const char* const kOrlinListedTitles[] = {
    "Reference Oscillator calibration constants",
    "RF signal path RF attenuator calibration constants",
    "RF signal path IF-VGA calibration constants",
    "RF signal path gain calibration constants",
    "IF channel response calibration constants",
    "LF signal path gain calibration constants",
    "IF channel response normalization calibration constants",
};

// The seven titles, one per line: the error text of a container without tables.
inline std::string AllOrlinTitles() {
  std::string all;
  for (const char* t : kOrlinListedTitles) all += std::string(t) + "\n";
  return all;
}

inline std::string OrlinErrorText(CalibrationConstantsOrlin& constants, std::int32_t size = 4096) {
  std::vector<char> text(static_cast<std::size_t>(size), 'x');
  EXPECT_EQ(constants.GetCalibConstantFilesErrorString(text.data(), size), 0);
  return std::string(text.data());
}

inline std::vector<std::string> OrlinVersionTexts(CalibrationConstantsOrlin& constants) {
  char nameFields[7][CalibrationConstantsOrlin::kVersionNameSize] = {};
  char versionFields[7][CalibrationConstantsOrlin::kVersionTextSize] = {};
  char* names[7];
  char* versions[7];
  for (int i = 0; i < 7; ++i) {
    names[i] = nameFields[i];
    versions[i] = versionFields[i];
  }
  std::int32_t count = 0;
  EXPECT_EQ(constants.GetCalibConstantFilesVersion(names, versions, &count), 0);
  EXPECT_EQ(count, 7);
  std::vector<std::string> out;
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(names[i], kOrlinListedTitles[i]);
    out.emplace_back(versions[i]);
  }
  return out;
}

}  // namespace VYXOrlin_API::test
