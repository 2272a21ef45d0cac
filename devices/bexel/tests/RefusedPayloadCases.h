#pragma once
// A table of payloads a loader must refuse, each with the status it must
// answer (3307 or 3308), for the loaders whose refusals differ by cause.
#include <gtest/gtest.h>

#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {

struct RefusedWith {
  const char* what;
  Bytes payload;
  ReturnStatus status;
};

// Each payload, parsed from a buffer of exactly its size, refused with its
// status and the table left disabled (it is enabled before each one).
inline void ExpectRefusedWith(VYXBexel_API::CalibConstantBase& table, const std::vector<RefusedWith>& cases) {
  for (const RefusedWith& k : cases) {
    table.SetEnable(true);
    EXPECT_EQ(ParseExact(table, k.payload), k.status) << k.what;
    EXPECT_FALSE(table.GetEnable()) << k.what;
  }
}

}  // namespace VYX_API::test
