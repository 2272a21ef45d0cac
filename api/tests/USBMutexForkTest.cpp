// Two processes, each with its own controller and emulated bus, send
// register writes at the same time: "QVN_USB_CAPTURE", which every command
// holds, lets only one command of either process run at a time.  The
// emulated firmware of both processes marks, in memory shared between them,
// when it is inside a command; an overlap would be counted.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

struct SharedCounters {
  std::atomic<int> ready{0};
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> commands{0};
  std::atomic<int> failures{0};
};

constexpr int kCommandsPerProcess = 150;
constexpr std::uint16_t kMarkedRegister = 0x0300;

void SendMarkedWrites(SharedCounters* shared) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  bench.Firmware().Registers().OnWrite(kMarkedRegister, [shared](std::uint16_t, std::uint16_t) {
    if (shared->inside.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    shared->inside.fetch_sub(1);
    shared->commands.fetch_add(1);
  });
  shared->ready.fetch_add(1);
  while (shared->ready.load() < 2) std::this_thread::yield();
  for (int i = 0; i < kCommandsPerProcess; ++i) {
    RegisterEntry item{kMarkedRegister, static_cast<std::uint32_t>(i)};
    if (!usb->WriteRegisters(&item, 1)) shared->failures.fetch_add(1);
  }
}

TEST(USBMutexFork, CommandsOfTwoProcessesNeverOverlap) {
  void* memory = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) SharedCounters();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SendMarkedWrites(shared);
    _exit(0);  // no test-framework tear-down in the child
  }
  SendMarkedWrites(shared);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(shared->failures.load(), 0);
  EXPECT_EQ(shared->commands.load(), 2 * kCommandsPerProcess);
  EXPECT_EQ(shared->overlaps.load(), 0);
  munmap(memory, sizeof(SharedCounters));
}

}  // namespace
}  // namespace VYX_API::test
