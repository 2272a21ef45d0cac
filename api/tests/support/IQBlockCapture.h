#pragma once
// One IQ block taken through the C interface as a client takes it: record
// length, acquisition, the wait for it, the read and the stop.
#include <gtest/gtest.h>

#include <vector>

#include "api/exports/VYX_API.h"

namespace VYX_API::test {

inline std::vector<::Cplx32> AcquireIQBlock(int record) {
  EXPECT_EQ(IQBLK_SetIQRecordLength(record), 0);
  EXPECT_EQ(IQBLK_AcquireIQData(), 0);
  bool ready = false;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), 0);
  EXPECT_TRUE(ready);
  std::vector<::Cplx32> block(record);
  int length = -1;
  EXPECT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, record), 0);
  EXPECT_EQ(length, record);
  EXPECT_EQ(DEVICE_Stop(), 0);
  return block;
}

}  // namespace VYX_API::test
