// The registry of client calibration records: handles made, looked up and
// destroyed; handles never made, null pointers and handles of a cleared
// registry; creation and destruction from several threads; the process's
// registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "api/swept/VNACalibrationRegistry.h"

namespace VYX_API::test {
namespace {

TEST(VNACalibrationRegistry, CreatedRecordsAreRegisteredUntilDestroyed) {
  VNACalibrationRegistry registry;
  VNACalibration* a = registry.Create();
  VNACalibration* b = registry.Create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(registry.Contains(a));
  EXPECT_TRUE(registry.Contains(b));
  EXPECT_EQ(a->srcPowerLevelId, 3) << "a record with the initial values";
  EXPECT_EQ(a->calType, 2);

  VNACalibration* handle = a;
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(registry.Contains(a));
  EXPECT_TRUE(registry.Contains(b));
  EXPECT_FALSE(registry.Contains(nullptr));
}

TEST(VNACalibrationRegistry, HandleNeverCreatedIsOnlyNulled) {
  VNACalibrationRegistry registry;
  VNACalibration* kept = registry.Create();
  VNACalibration stranger;
  VNACalibration* handle = &stranger;
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(registry.Contains(kept));
  EXPECT_EQ(stranger.calType, 2) << "a record the registry does not hold is left alone";

  // A handle that names no record at all is compared, never followed.
  handle = reinterpret_cast<VNACalibration*>(static_cast<std::uintptr_t>(0x10));
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(registry.Contains(kept));

  registry.Destroy(nullptr);
  EXPECT_TRUE(registry.Contains(kept));
}

TEST(VNACalibrationRegistry, AfterClearOldHandlesAreOnlyNulled) {
  VNACalibrationRegistry registry;
  VNACalibration* a = registry.Create();
  VNACalibration* b = registry.Create();
  registry.Clear();
  EXPECT_FALSE(registry.Contains(a));
  EXPECT_FALSE(registry.Contains(b));
  // Each old handle once more (a second delete would show in the sanitizer build).
  VNACalibration* handle = a;
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);
  handle = b;
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);

  VNACalibration* fresh = registry.Create();
  EXPECT_TRUE(registry.Contains(fresh)) << "the registry still makes records";
}

TEST(VNACalibrationRegistry, ThreadsCreateAndDestroyTheirOwnRecords) {
  VNACalibrationRegistry registry;
  VNACalibration* kept = registry.Create();
  constexpr int kThreads = 4;
  constexpr int kRecords = 200;
  std::vector<std::thread> threads;
  // Per thread: every record it made was registered until it destroyed it.
  std::vector<char> allRegistered(kThreads, 1);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&registry, &allRegistered, t] {
      std::vector<VNACalibration*> mine;
      for (int i = 0; i < kRecords; ++i) mine.push_back(registry.Create());
      for (VNACalibration* h : mine) {
        if (!registry.Contains(h)) allRegistered[t] = 0;
      }
      for (VNACalibration*& h : mine) registry.Destroy(&h);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(allRegistered[t]) << "thread " << t;
  EXPECT_TRUE(registry.Contains(kept));
}

TEST(VNACalibrationRegistry, ProcessRegistryIsOneAndWorks) {
  VNACalibrationRegistry& registry = VNACalibrationRegistry::Process();
  EXPECT_EQ(&registry, &VNACalibrationRegistry::Process());
  VNACalibration* handle = registry.Create();
  EXPECT_TRUE(registry.Contains(handle));
  registry.Destroy(&handle);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace VYX_API::test
