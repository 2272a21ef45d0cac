// The emulated bus on real time with several threads, as the host uses it: a reader blocked
// on an endpoint is woken by the event it waits for (a reply, an abort, a removal).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/SystemClock.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {
namespace {

// Opens one Bexel instrument on the system clock. The members depend on each other in the order
// declared: the backend is built from the bus and the device from the backend, and destruction
// runs the other way, so reordering them would break both.
struct RealTimeBench {
  RealTimeBench()
      : bus(std::make_shared<EmulatedBus>(
            std::vector<InstrumentSpec>{InstrumentSpec::ForKind(InstrumentKind::Bexel)},
            std::make_shared<SystemClock>())),
        backend(bus),
        device(backend.CreateDevice()) {
    // An ASSERT cannot be used here, as it returns from the function, which a constructor does not
    // allow.
    EXPECT_TRUE(device->Open(0));
  }
  std::shared_ptr<EmulatedBus> bus;
  EmulatorBackend backend;
  std::unique_ptr<UsbKitDevice> device;
};

TEST(Concurrency, BlockedReadIsWokenByTheReply) {
  RealTimeBench bench;
  UsbKitEndpoint* in = bench.device->CommandInEndpoint();
  // The long limit leaves the reply, not a timeout, to end the read.
  in->SetTimeOut(20000);
  std::atomic<bool> got{false};
  std::thread reader([&] {
    std::uint8_t buffer[1024];
    std::int32_t length = sizeof buffer;
    // The length goes in as the buffer's room and comes back as the bytes received; an Echo reply
    // is six words, 12 bytes.
    got = in->XferData(buffer, length) && length == 12;
  });
  // Gives the reader time to block first, so that the reply has to wake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Low byte first: sequence 1, byte count 8, command 22 (Echo), terminator 0xFFFF.
  std::uint8_t echo[8] = {1, 0, 8, 0, 22, 0, 0xFF, 0xFF};
  std::int32_t length = 8;
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(echo, length));
  reader.join();
  EXPECT_TRUE(got);
}

TEST(Concurrency, AbortAndRemovalEndWaitsOnOtherThreads) {
  RealTimeBench bench;
  UsbKitEndpoint* data = bench.device->DataInEndpoint();
  std::vector<std::uint8_t> a(262144), b(262144);
  UsbKitOverlapped ova, ovb;
  UsbKitTransfer* ta = data->BeginDataXfer(a.data(), 262144, &ova);
  UsbKitTransfer* tb = data->BeginDataXfer(b.data(), 262144, &ovb);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);

  std::atomic<bool> woke{false};
  // A true result says that the transfer has ended, not that it succeeded; FinishDataXfer gives
  // the outcome, here false after the abort.
  std::thread waiter([&] { woke = data->WaitForXfer(&ova, 20000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  data->Abort();
  waiter.join();
  EXPECT_TRUE(woke);
  std::int32_t got = 0;
  EXPECT_FALSE(data->FinishDataXfer(a.data(), got, &ova, ta));
  EXPECT_EQ(data->NtStatus(), UsbKitNtStatus::CANCELLED);
  // Nobody waited for the second transfer, yet the abort ended it too, and it still has to be
  // finished.
  EXPECT_FALSE(data->FinishDataXfer(b.data(), got, &ovb, tb));

  // Atomic because the removal is started on another thread, which may be the one that runs the
  // callback.
  std::atomic<UsbKitHandle> notice{0};
  bench.device->SetRemovalCallback([&](UsbKitHandle h) { notice = h; });
  // The first overlapped structure can be used again because its earlier transfer has been
  // finished.
  UsbKitTransfer* tc = data->BeginDataXfer(a.data(), 262144, &ova);
  ASSERT_NE(tc, nullptr);
  std::thread remover([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bench.bus->Instrument(0).Remove();
  });
  EXPECT_TRUE(data->WaitForXfer(&ova, 20000));
  remover.join();
  EXPECT_FALSE(data->FinishDataXfer(a.data(), got, &ova, tc));
  EXPECT_EQ(data->UsbdStatus(), UsbKitUsbdStatus::DEVICE_GONE);
  EXPECT_EQ(notice.load(), bench.device->DeviceHandle());
}

}  // namespace
}  // namespace VYX_API

namespace VYX_API {
namespace {

TEST(Concurrency, ProducerThreadStreamsWhileCommandsFlow) {
  RealTimeBench bench;
  std::uint8_t run[8] = {1, 0, 8, 0, 1, 0, 0xFF, 0xFF};
  std::int32_t length = 8;
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(run, length));
  std::uint8_t reply[1024];
  length = sizeof reply;
  // The Run reply is taken off the channel here, so that the reads in the loop below get the
  // replies to their own writes.
  ASSERT_TRUE(bench.device->CommandInEndpoint()->XferData(reply, length));

  UsbKitEndpoint* data = bench.device->DataInEndpoint();
  constexpr int QUEUED = 4;
  constexpr std::int32_t GROUP = 262144;
  std::vector<std::vector<std::uint8_t>> buffers(QUEUED, std::vector<std::uint8_t>(GROUP));
  UsbKitOverlapped ov[QUEUED];
  UsbKitTransfer* t[QUEUED];
  // Several transfers are queued ahead so that the stream has a buffer waiting while another is
  // being handled. Each keeps its own buffer and overlapped structure until it is finished.
  for (int i = 0; i < QUEUED; ++i) t[i] = data->BeginDataXfer(buffers[i].data(), GROUP, &ov[i]);
  std::atomic<int> groups{0};
  std::atomic<bool> ordered{true};
  std::thread producer([&] {
    std::uint32_t expect = 0;
    for (int n = 0; n < 24; ++n) {
      // Transfers are finished in the order they were queued: 0, 1, 2, 3, then 0 again.
      const int i = n % QUEUED;
      if (!data->WaitForXfer(&ov[i], 4000)) break;
      std::int32_t got = 0;
      if (!data->FinishDataXfer(buffers[i].data(), got, &ov[i], t[i]) || got != GROUP) break;
      // The id of the group's first frame, low byte first. Ids advance by 16 per group, 262,144 /
      // 16 = 16,384 bytes each, so the groups must start with 0, 16, 32 and so on.
      const std::uint8_t* footer = buffers[i].data() + 16364;
      const std::uint32_t id = footer[0] | (footer[1] << 8) | (footer[2] << 16) | (std::uint32_t{footer[3]} << 24);
      if (id != expect) ordered = false;
      expect = id + 16;
      ++groups;
      // Queued again at once to keep four outstanding, which is why four are still pending after
      // the last group.
      t[i] = data->BeginDataXfer(buffers[i].data(), GROUP, &ov[i]);
    }
  });
  for (std::uint16_t s = 10; s < 40; ++s) {  // register writes on the command channel meanwhile
    std::uint8_t wr[14] = {static_cast<std::uint8_t>(s), 0, 14, 0, 5, 0, 1, 0, 0x43, 0, static_cast<std::uint8_t>(s), 0, 0xFF, 0xFF};
    length = 14;
    EXPECT_TRUE(bench.device->CommandOutEndpoint()->XferData(wr, length));
    length = sizeof reply;
    EXPECT_TRUE(bench.device->CommandInEndpoint()->XferData(reply, length));
  }
  // The join must come before the main thread touches t and the buffers, which the producer
  // changes without a lock.
  producer.join();
  EXPECT_EQ(groups.load(), 24);
  EXPECT_TRUE(ordered.load());
  // Ends the transfers still queued, so that they can be finished before their buffers go out of
  // scope.
  data->Abort();
  for (int i = 0; i < QUEUED; ++i) {
    std::int32_t got = 0;
    if (t[i] != nullptr) data->FinishDataXfer(buffers[i].data(), got, &ov[i], t[i]);
  }
}

}  // namespace
}  // namespace VYX_API
