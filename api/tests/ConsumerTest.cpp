// The consumer base: status word, descriptor check, block size, ready flag and
// its waiting.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "api/manager/Consumer.h"

namespace VYX_API {
namespace {

// The tests drive the consumer base through a small subclass that counts the calls of its virtual
// methods. Each test creates a ConsumerSharedState first and hands its address to the consumer,
// which resets parts of it on construction and later compares frame descriptors with it. The ready
// flag works as a one-time signal: a successful wait takes it, and SetReady has to raise it again.
class CountingConsumer : public Consumer {
 public:
  using Consumer::Consumer;
  void CopyFrame(const std::uint8_t*) override { ++frames; }
  void ResetBuffers(bool force) override {
    ++resets;
    lastForce = force;
    blockFramesAtReset = GetBlockFrames();
  }
  bool IsRunning() override { return true; }
  void Pause(bool paused) { m_paused = paused; }
  int frames = 0;
  int resets = 0;
  bool lastForce = false;
  std::int32_t blockFramesAtReset = -1;
};

// The descriptor is stored low byte first, so 0x1234 becomes 0x34 followed by 0x12. The rest of
// the frame is zero.
std::array<std::uint8_t, Consumer::kFrameBytes> FrameWithDescriptor(std::uint16_t descriptor) {
  std::array<std::uint8_t, Consumer::kFrameBytes> frame{};
  frame[Consumer::kFrameDescriptorOffset] = static_cast<std::uint8_t>(descriptor & 0xFF);
  frame[Consumer::kFrameDescriptorOffset + 1] = static_cast<std::uint8_t>(descriptor >> 8);
  return frame;
}

TEST(Consumer, NewConsumerIsReadyUnpausedAndChecksDescriptors) {
  ConsumerSharedState shared;
  // Values other than zero are set beforehand so that the clearing done by the constructor can be
  // seen.
  shared.pacingMode = 3;
  shared.producerStopped = 1;
  CountingConsumer c(&shared);
  EXPECT_TRUE(c.IsReady());
  EXPECT_FALSE(c.IsPaused());
  EXPECT_EQ(c.GetStatusCode(), 0);
  EXPECT_EQ(c.GetBlockFrames(), 0);
  EXPECT_EQ(shared.pacingMode.load(), 0);
  EXPECT_EQ(shared.producerStopped.load(), 0);
  const auto stale = FrameWithDescriptor(0xFFFF);
  EXPECT_FALSE(c.ValidateFrameHeader(stale.data()));  // stored descriptor 0 never matches 0xFFFF
}

TEST(Consumer, DescriptorCheckComparesWithTheSharedDescriptor) {
  ConsumerSharedState shared;
  CountingConsumer c(&shared);
  shared.currentFrameDescriptor = 0x1234;
  EXPECT_TRUE(c.ValidateFrameHeader(FrameWithDescriptor(0x1234).data()));
  // 0x3412 is the expected descriptor with its bytes swapped, so a check reading them in the wrong
  // order would accept it.
  EXPECT_FALSE(c.ValidateFrameHeader(FrameWithDescriptor(0x3412).data()));
  EXPECT_FALSE(c.ValidateFrameHeader(FrameWithDescriptor(0xFFFF).data()));
  c.SetDescriptorCheck(false);
  EXPECT_TRUE(c.ValidateFrameHeader(FrameWithDescriptor(0xFFFF).data()));
}

TEST(Consumer, ChangedBlockFramesResetFirstUnchangedDoNothing) {
  ConsumerSharedState shared;
  CountingConsumer c(&shared);
  c.SetBlockFrames(15);
  EXPECT_EQ(c.resets, 1);
  EXPECT_TRUE(c.lastForce);
  EXPECT_EQ(c.blockFramesAtReset, 0);  // reset before the new count is stored
  EXPECT_EQ(c.GetBlockFrames(), 15);
  c.SetBlockFrames(15);
  EXPECT_EQ(c.resets, 1);
}

TEST(Consumer, StatusCodeAndPause) {
  ConsumerSharedState shared;
  CountingConsumer c(&shared);
  c.SetStatusCode(3101);
  EXPECT_EQ(c.GetStatusCode(), 3101);
  c.SetStatusCode(0);
  EXPECT_EQ(c.GetStatusCode(), 0);
  c.Pause(true);
  EXPECT_TRUE(c.IsPaused());
}

TEST(Consumer, WaitForReadyConsumesTheFlag) {
  ConsumerSharedState shared;
  CountingConsumer c(&shared);
  EXPECT_TRUE(c.WaitForReady(0));   // the current state, without waiting
  EXPECT_FALSE(c.WaitForReady(0));  // consumed
  EXPECT_FALSE(c.IsReady());
  c.SetReady();
  EXPECT_TRUE(c.IsReady());
  c.ClearReady();
  // With the flag down, a negative time also ends in false.
  EXPECT_FALSE(c.WaitForReady(-5));
}

TEST(Consumer, WaitForReadyTimesOutAndWakesOnSetReady) {
  ConsumerSharedState shared;
  CountingConsumer c(&shared);
  c.ClearReady();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.WaitForReady(20));
  // Only the lower limit is tested, since a busy machine may wake the thread much later.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c.SetReady();
  });
  // The ten seconds are only an upper limit: the wait ends once the other thread has raised the
  // flag.
  EXPECT_TRUE(c.WaitForReady(10000));
  setter.join();
  EXPECT_FALSE(c.IsReady());
}

}  // namespace
}  // namespace VYX_API
