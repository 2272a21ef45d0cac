#pragma once
// Test helper: the values a calibration table holds, read through its
// GetCalibData(int32* n, float** values), the new[]-allocated copy released.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace VYX_API::test {

template <class Table>
std::vector<float> CalibDataValues(Table& table) {
  std::int32_t n = 0;
  float* values = nullptr;
  EXPECT_EQ(table.GetCalibData(&n, &values), 0);
  std::vector<float> out(values, values + (values != nullptr && n > 0 ? n : 0));
  delete[] values;
  return out;
}

}  // namespace VYX_API::test
