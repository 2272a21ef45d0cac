// The emulated bus through the kit seam: identities, links, boot loaders, reboot on the
// manual clock, removal notices, endpoint time-outs and overlapped transfers.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include "platform/instrument/EmulatedDevice.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {
namespace {

// Entries are opened by index in the order the description lists them, and an option such as usb2
// applies only to its own entry: C6 alone loses SuperSpeed. The loop goes from one device to the
// next without a Close. The failed open of index 5, one past the last, must leave nothing open,
// not even the device held from the last pass, and the vendor id then reads 0.
TEST(EmulatedBus, EnumeratesEveryAcceptedIdentityAndTheBootLoader) {
  InstrumentTestBench bench("orlin:O9;bexel:B8;fx3:F7;bootloader;cazmir:C6,usb2");
  struct Expect {
    std::uint16_t vid, pid;
    const wchar_t* serial;
    bool superSpeed;
    // Whether the command and data endpoints exist. The boot loader has only its control endpoint,
    // so code that opens a device must check the other pointers for null before using them.
    bool commands;
  } expect[] = {
      {0x5C3D, 0x6B0E, L"O9", true, true},  {0x5C3D, 0x6B0F, L"B8", true, true},
      {0x04B4, 0x00F1, L"F7", true, true},  {0x04B4, 0x00F3, L"", true, false},
      {0x5C3D, 0x6B0F, L"C6", false, true},
  };
  ASSERT_EQ(bench.device->DeviceCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(bench.Open(i));
    EXPECT_TRUE(bench.device->IsOpen());
    EXPECT_NE(bench.device->DeviceHandle(), 0u);
    EXPECT_EQ(bench.device->VendorId(), expect[i].vid);
    EXPECT_EQ(bench.device->ProductId(), expect[i].pid);
    EXPECT_EQ(bench.device->SerialNumber(), expect[i].serial);
    EXPECT_FALSE(bench.device->Product().empty());
    EXPECT_EQ(bench.device->IsSuperSpeed(), expect[i].superSpeed);
    EXPECT_NE(bench.device->ControlEndpoint(), nullptr);
    EXPECT_EQ(bench.device->CommandOutEndpoint() != nullptr, expect[i].commands);
    EXPECT_EQ(bench.device->CommandInEndpoint() != nullptr, expect[i].commands);
    EXPECT_EQ(bench.device->DataInEndpoint() != nullptr, expect[i].commands);
  }
  EXPECT_FALSE(bench.Open(5));
  EXPECT_FALSE(bench.device->IsOpen());
  EXPECT_EQ(bench.device->VendorId(), 0);
}

// A closed device reports handle 0, and opening the same instrument again must give a new value,
// so a handle kept from an earlier open cannot be mistaken for the current one.
TEST(EmulatedBus, HandlesDifferPerOpen) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  const UsbKitHandle first = bench.device->DeviceHandle();
  bench.device->Close();
  EXPECT_EQ(bench.device->DeviceHandle(), 0u);
  EXPECT_FALSE(bench.device->IsOpen());
  ASSERT_TRUE(bench.Open());
  EXPECT_NE(bench.device->DeviceHandle(), first);
}

TEST(EmulatedBus, RebootRequestTakesTheDeviceOffTheBusForItsRebootTime) {
  InstrumentTestBench bench("bexel:B1,reboot=2500;orlin:O2");
  ASSERT_TRUE(bench.Open());
  std::vector<UsbKitHandle> notices;
  bench.device->SetRemovalCallback([&](UsbKitHandle h) { notices.push_back(h); });
  bench.Send(11, {1});
  // Written straight into the register file, so the 0 read back after the reboot shows that the
  // registers were reset and not merely left untouched.
  bench.Firmware().Registers().Poke(0x43, 0x55);
  bench.Send(11, {1});
  // Kept before the reboot request, because the removal notice is compared with the handle that
  // was open when the device left.
  const UsbKitHandle handle = bench.device->DeviceHandle();

  std::int32_t none = 0;
  // An unsupported vendor request stalls and has no other effect: the device is still there to
  // accept request 0x80 two lines later.
  EXPECT_FALSE(bench.device->ControlEndpoint()->VendorRequest(UsbKitDirection::HostToDevice, 0x81, 0, 0, nullptr, none));
  EXPECT_EQ(bench.device->ControlEndpoint()->UsbdStatus(), UsbKitUsbdStatus::STALL_PID);
  ASSERT_TRUE(bench.device->ControlEndpoint()->VendorRequest(UsbKitDirection::HostToDevice, 0x80, 0, 0, nullptr, none));
  // The clock has not moved since the request, so the notice must have been delivered before
  // VendorRequest returned.
  EXPECT_EQ(notices, std::vector<UsbKitHandle>{handle});
  EXPECT_EQ(bench.device->DeviceCount(), 1) << "only the Orlin is left";
  EXPECT_FALSE(bench.Send(22).sent);
  EXPECT_EQ(bench.device->CommandOutEndpoint()->NtStatus(), UsbKitNtStatus::DEVICE_NOT_CONNECTED);
  bench.device->Close();

  // The two steps pin the boundary of reboot=2500: after 2499 ms the device is still away, and at
  // 2499 + 1 = 2500 ms it is back.
  bench.clock->AdvanceMs(2499);
  EXPECT_EQ(bench.device->DeviceCount(), 1);
  bench.clock->AdvanceMs(1);
  ASSERT_EQ(bench.device->DeviceCount(), 2);
  // The returning instrument takes its described place again, index 0 ahead of the Orlin, rather
  // than joining at the end.
  ASSERT_TRUE(bench.Open(0));
  EXPECT_EQ(bench.device->SerialNumber(), L"B1");
  EXPECT_FALSE(bench.Firmware().FlashMode()) << "power-on state";
  EXPECT_EQ(bench.ReadReg(0x43), 0);
  bench.Send(11, {1});
  EXPECT_EQ(bench.Send(17, {0}).Status(), 0) << "block 0 survives a reboot";
}

TEST(EmulatedBus, RemovalNoticeReachesOnlyTheHolderOfTheDevice) {
  InstrumentTestBench bench("bexel:B1;orlin:O2");
  // A second device from the same backend sees the same bus, so the removal of one instrument can
  // be watched from two holders at once.
  auto other = bench.backend->CreateDevice();
  ASSERT_TRUE(bench.Open(0));
  ASSERT_TRUE(other->Open(1));
  std::vector<UsbKitHandle> mine;
  std::vector<UsbKitHandle> theirs;
  bench.device->SetRemovalCallback([&](UsbKitHandle h) { mine.push_back(h); });
  other->SetRemovalCallback([&](UsbKitHandle h) { theirs.push_back(h); });

  UsbKitOverlapped ov;
  std::vector<std::uint8_t> buffer(262144);
  // The read is left in flight across the removal. No frames are flowing, so only the removal can
  // complete it.
  UsbKitTransfer* t = bench.device->DataInEndpoint()->BeginDataXfer(buffer.data(), 262144, &ov);
  ASSERT_NE(t, nullptr);

  const UsbKitHandle handle = bench.device->DeviceHandle();
  bench.Instrument(0).Remove();
  EXPECT_EQ(mine, std::vector<UsbKitHandle>{handle});
  EXPECT_TRUE(theirs.empty());
  EXPECT_TRUE(bench.device->IsOpen()) << "the handle stays until the host closes it";
  EXPECT_EQ(bench.device->DeviceCount(), 1);

  // The wait succeeds because the removal completed the read; that the read failed only shows in
  // FinishDataXfer. A caller must therefore finish the transfer to learn its result, which also
  // unbinds the overlapped record. The count starts at -1 so that the 0 is known to have been
  // written.
  EXPECT_TRUE(bench.device->DataInEndpoint()->WaitForXfer(&ov, 4000));
  std::int32_t got = -1;
  EXPECT_FALSE(bench.device->DataInEndpoint()->FinishDataXfer(buffer.data(), got, &ov, t));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(bench.device->DataInEndpoint()->UsbdStatus(), UsbKitUsbdStatus::DEVICE_GONE);
  EXPECT_EQ(ov.Bound(), nullptr);

  bench.Instrument(0).Attach();
  EXPECT_EQ(bench.device->DeviceCount(), 2);
  EXPECT_FALSE(bench.Send(22).sent) << "the old handle does not reach the new arrival";
  ASSERT_TRUE(bench.Open(0));
  EXPECT_TRUE(bench.Send(22).received);
}

// With no command sent there is no reply to read, so the synchronous read runs to its full
// time-out. The wait passes on the manual clock: 250000 ms must show as exactly 250,000,000 us.
// The failed read also sets the length to 0 and reports the time-out in all three of its status
// values.
TEST(EmulatedBus, EndpointTimeOutGovernsSynchronousReads) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  UsbKitEndpoint* in = bench.device->CommandInEndpoint();
  EXPECT_EQ(in->TimeOut(), 10000u);
  in->SetTimeOut(250000);
  EXPECT_EQ(in->TimeOut(), 250000u);
  const std::uint64_t before = bench.clock->NowUs();
  std::vector<std::uint8_t> buffer(1024);
  std::int32_t length = 1024;
  EXPECT_FALSE(in->XferData(buffer.data(), length));
  EXPECT_EQ(length, 0);
  EXPECT_EQ(bench.clock->NowUs() - before, 250000000u);
  EXPECT_EQ(in->NtStatus(), UsbKitNtStatus::IO_TIMEOUT);
  EXPECT_EQ(in->UsbdStatus(), UsbKitUsbdStatus::TIMEOUT);
  EXPECT_EQ(in->LastError(), UsbKitError::SEM_TIMEOUT);
}

TEST(EmulatedBus, ReplyLargerThanTheReadIsAnOverflow) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(11, {1});
  // The command is sent by hand instead of through bench.Send, so that the test can choose the
  // size of the read: 64 bytes, too few for this reply.
  const auto w = bench.Packet(7, {0});
  std::vector<std::uint8_t> bytes = ToBytes(w);
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(bytes.data(), length));
  std::vector<std::uint8_t> small(64);
  length = 64;
  EXPECT_FALSE(bench.device->CommandInEndpoint()->XferData(small.data(), length));
  EXPECT_EQ(bench.device->CommandInEndpoint()->NtStatus(), UsbKitNtStatus::BUFFER_OVERFLOW);
}

// The instrument is never told to run, so the three reads can end only by the abort. A wait that
// times out does not take its read off the queue: the first read, whose wait ran out after 4000
// ms, is still finished as cancelled along with the other two.
TEST(EmulatedBus, DataReadsStayQueuedUntilAbortedOrTimedOut) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  UsbKitEndpoint* data = bench.device->DataInEndpoint();
  std::vector<std::vector<std::uint8_t>> buffers(3, std::vector<std::uint8_t>(262144));
  UsbKitOverlapped ov[3];
  UsbKitTransfer* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = data->BeginDataXfer(buffers[i].data(), 262144, &ov[i]);
    ASSERT_NE(t[i], nullptr);
    EXPECT_EQ(ov[i].Bound(), t[i]);
  }
  // A record stays bound to its transfer until that is finished. The refused second use must not
  // disturb the queue, which still holds three reads.
  EXPECT_EQ(data->BeginDataXfer(buffers[0].data(), 262144, &ov[0]), nullptr) << "record in use";
  {
    // PendingLocked is called with the bus lock held; the enclosing block releases the lock before
    // the endpoint is used again.
    auto lock = bench.bus->Lock();
    EXPECT_EQ(static_cast<EmulatedEndpoint*>(data)->PendingLocked(), 3u);
  }
  const std::uint64_t before = bench.clock->NowUs();
  EXPECT_FALSE(data->WaitForXfer(&ov[0], 4000)) << "no frames yet";
  EXPECT_EQ(bench.clock->NowUs() - before, 4000000u);

  data->Abort();
  EXPECT_EQ(data->LastError(), UsbKitError::IO_PENDING);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(data->WaitForXfer(&ov[i], 4000));
    std::int32_t got = -1;
    EXPECT_FALSE(data->FinishDataXfer(buffers[i].data(), got, &ov[i], t[i]));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(data->NtStatus(), UsbKitNtStatus::CANCELLED);
    EXPECT_EQ(ov[i].Bound(), nullptr);
  }
  // Finishing a read still in flight cancels it.
  UsbKitOverlapped again;
  UsbKitTransfer* pending = data->BeginDataXfer(buffers[0].data(), 262144, &again);
  std::int32_t got = -1;
  EXPECT_FALSE(data->FinishDataXfer(buffers[0].data(), got, &again, pending));
  EXPECT_EQ(data->UsbdStatus(), UsbKitUsbdStatus::CANCELED);
}

// The read is posted before its command. A wait that runs out after 10 ms leaves it queued, and
// the reply to the later command then fills it.
TEST(EmulatedBus, OverlappedCommandReadCompletesWhenTheReplyComes) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  UsbKitEndpoint* in = bench.device->CommandInEndpoint();
  std::vector<std::uint8_t> buffer(1024);
  UsbKitOverlapped ov;
  UsbKitTransfer* t = in->BeginDataXfer(buffer.data(), 1024, &ov);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(in->WaitForXfer(&ov, 10));
  // Taken before Packet builds the command, since the reply must carry this same number.
  const std::uint16_t seq = bench.sequence;
  const auto w = bench.Packet(22, {});
  std::vector<std::uint8_t> bytes = ToBytes(w);
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  ASSERT_TRUE(bench.device->CommandOutEndpoint()->XferData(bytes.data(), length));
  EXPECT_TRUE(in->WaitForXfer(&ov, 10));
  std::int32_t got = 0;
  ASSERT_TRUE(in->FinishDataXfer(buffer.data(), got, &ov, t));
  // Twelve bytes are six 16-bit words. The first holds the sequence, low byte first: 0x0102 would
  // arrive as 02 01, and 0x02 | (0x01 << 8) gives 0x0102 again.
  EXPECT_EQ(got, 12);
  EXPECT_EQ(buffer[0] | (buffer[1] << 8), seq);
}

}  // namespace
}  // namespace VYX_API
