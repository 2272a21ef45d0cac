// The faults a test can inject into the command channel and the bus.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {
namespace {

// Arms faults on the emulated instrument, then sends ordinary commands and checks what the host
// side sees: reply words, endpoint status and elapsed time. Each test opens its own bench, so an
// armed fault cannot leak into another test. bench.sequence is saved before a Send because it is
// the number the next reply has to echo in w[0]; w[2] echoes the command. Time-outs run on the
// bench's clock, so waits can be checked to the microsecond.
TEST(FaultInjection, StaleReplyIsReadBeforeTheEchoReply) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Instrument().QueueStaleReply(4, 0x0042);
  const std::uint16_t seq = bench.sequence;
  const Reply stale = bench.Send(22);
  ASSERT_TRUE(stale.received);
  EXPECT_EQ(stale.w[0], 0x0042);
  EXPECT_EQ(stale.w[2], 4);
  // Fetches one more reply without sending a request. Send took the stale reply, so the answer to
  // command 22 is still waiting behind it.
  const Reply echo = bench.Read(Reply{});
  EXPECT_EQ(echo.w[0], seq);
  EXPECT_EQ(echo.w[2], 22);
}

TEST(FaultInjection, CorruptedRepliesCarryAnotherSequenceOrCommand) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Instrument().CorruptNextReplies(EmulatedInstrument::Corruption::WrongSequence, 1);
  std::uint16_t seq = bench.sequence;
  Reply r = bench.Send(3);
  EXPECT_NE(r.w[0], seq);
  EXPECT_EQ(r.w[2], 3);
  bench.Instrument().CorruptNextReplies(EmulatedInstrument::Corruption::WrongCommand, 1);
  seq = bench.sequence;
  r = bench.Send(3);
  EXPECT_EQ(r.w[0], seq);
  EXPECT_NE(r.w[2], 3);
  seq = bench.sequence;
  r = bench.Send(3);
  EXPECT_EQ(r.w[0], seq) << "one-shot";
  EXPECT_EQ(r.w[2], 3);
}

TEST(FaultInjection, OutboundFailureLosesTheRequest) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Instrument().FailNextOutTransfers(1, UsbKitNtStatus::DEVICE_DATA_ERROR, UsbKitUsbdStatus::XACT_ERROR);
  // Sets the 250 ms that the elapsed-time check below expects as 250,000 us.
  bench.device->CommandInEndpoint()->SetTimeOut(250);
  const std::uint64_t before = bench.clock->NowUs();
  const Reply r = bench.WriteRegs({{0x43, 9}});
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(bench.device->CommandOutEndpoint()->NtStatus(), UsbKitNtStatus::DEVICE_DATA_ERROR);
  EXPECT_EQ(bench.device->CommandOutEndpoint()->UsbdStatus(), UsbKitUsbdStatus::XACT_ERROR);
  EXPECT_FALSE(r.received) << "no reply to a lost request";
  EXPECT_EQ(bench.clock->NowUs() - before, 250000u) << "the read waited its time-out";
  EXPECT_EQ(bench.device->CommandInEndpoint()->NtStatus(), UsbKitNtStatus::IO_TIMEOUT);
  EXPECT_EQ(bench.ReadReg(0x43), 0) << "the write was not carried out";
}

TEST(FaultInjection, InboundFailureLosesTheReply) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Instrument().FailNextInTransfers(1);
  const Reply r = bench.Send(22);
  EXPECT_TRUE(r.sent);
  EXPECT_FALSE(r.received);
  EXPECT_EQ(bench.device->CommandInEndpoint()->NtStatus(), UsbKitNtStatus::DEVICE_DATA_ERROR);
  // Sampled after the failed exchange. Were the lost reply still queued, the next Send would read
  // it first and see the older number.
  const std::uint16_t seq = bench.sequence;
  EXPECT_EQ(bench.Send(22).w[0], seq) << "the lost reply does not come later";
}

TEST(FaultInjection, ChosenStatusPerCommand) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // Command 5 answers status 25 and aux 7 for the next two requests, which the loop uses up.
  bench.Instrument().ForceStatus(5, 25, 7, 2);
  for (int i = 0; i < 2; ++i) {
    const Reply r = bench.WriteRegs({{0x43, 5}});
    EXPECT_EQ(r.Status(), 25);
    EXPECT_EQ(r.Aux(), 7);
  }
  EXPECT_EQ(bench.ReadReg(0x43), 0) << "a forced reply carries nothing out";
  EXPECT_EQ(bench.WriteRegs({{0x43, 5}}).Status(), 0) << "count used up";
  // Without a count the forced status stays until ClearForcedStatus.
  bench.Instrument().ForceStatus(22, 0xFFFF);
  EXPECT_EQ(bench.Send(22).Status(), 0xFFFF);
  EXPECT_EQ(bench.Send(22).Status(), 0xFFFF) << "until cleared";
  EXPECT_EQ(bench.Send(3).Status(), 0) << "other commands untouched";
  bench.Instrument().ClearForcedStatus();
  EXPECT_EQ(bench.Send(22).Status(), 0);
  // After a number of requests carried out as usual.
  bench.Instrument().ForceStatus(5, 25, 0, 1, 2);
  EXPECT_EQ(bench.WriteRegs({{0x43, 6}}).Status(), 0);
  EXPECT_EQ(bench.WriteRegs({{0x43, 7}}).Status(), 0);
  EXPECT_EQ(bench.WriteRegs({{0x43, 8}}).Status(), 25);
  // Of the writes 6, 7 and 8 the first two were let through and the third was refused, so 7
  // remains.
  EXPECT_EQ(bench.ReadReg(0x43), 7);
  EXPECT_EQ(bench.WriteRegs({{0x43, 9}}).Status(), 0);
}

TEST(FaultInjection, TruncatedRepliesKeepTheirFirstWordsAndSaySo) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Firmware().Registers().Poke(0x30, 0x1234);
  bench.Firmware().Registers().Poke(0x31, 0x5678);
  const std::uint16_t seq = bench.sequence;
  // The cut is given in words. The byte count in w[1] is rewritten to match: 5 words give 10, and
  // 7 words give 14.
  bench.Instrument().TruncateNextReplies(1, 5);
  Reply r = bench.Send(4, {2, 0x30, 0x31});
  ASSERT_TRUE(r.received);
  EXPECT_EQ(r.w, (std::vector<std::uint16_t>{seq, 10, 4, 0, 0})) << "header only, byte count 10";
  // In this reply the values start at w[6], so seven words keep 0x1234 and lose 0x5678.
  bench.Instrument().TruncateNextReplies(1, 7);
  r = bench.Send(4, {2, 0x30, 0x31});
  ASSERT_EQ(r.w.size(), 7u);
  EXPECT_EQ(r.w[1], 14);
  EXPECT_EQ(r.w[6], 0x1234) << "the first value, not the second";
  r = bench.Send(4, {2, 0x30, 0x31});
  ASSERT_GE(r.w.size(), 8u) << "one-shot";
  EXPECT_EQ(r.w[7], 0x5678);
  bench.Instrument().TruncateNextReplies(1, 100);
  r = bench.Send(22);
  EXPECT_EQ(r.w.size(), 6u) << "a reply shorter than the cut is sent whole";
  EXPECT_EQ(r.w[1], 12);
}

TEST(FaultInjection, FirstOpenFails) {
  InstrumentTestBench bench;
  // Arms a single failure, so the second Open, after the Reset, goes through.
  bench.Instrument().FailNextOpens(1);
  EXPECT_FALSE(bench.Open());
  EXPECT_FALSE(bench.device->IsOpen());
  EXPECT_NE(bench.device->LastErrorText().find("injected"), std::string::npos);
  EXPECT_TRUE(bench.device->Reset());
  EXPECT_TRUE(bench.Open());
}

TEST(FaultInjection, DroppedAndLateReplies) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.device->CommandInEndpoint()->SetTimeOut(100);
  bench.Instrument().DropNextReplies(1);
  EXPECT_FALSE(bench.WriteRegs({{0x43, 3}}).received);
  EXPECT_EQ(bench.ReadReg(0x43), 3) << "carried out, only the reply was lost";

  // A delay of 500 ms against a 100 ms time-out: Send gives up after 100 ms, and the 400 ms
  // advanced below bring the clock to the moment the reply is due.
  bench.Instrument().DelayNextReplies(1, 500);
  const std::uint16_t late = bench.sequence;
  EXPECT_FALSE(bench.Send(3).received) << "reply later than the 100 ms time-out";
  bench.clock->AdvanceMs(400);  // the late reply reaches the endpoint
  const std::uint16_t next = bench.sequence;
  // This Send reads the late answer to command 3. Its own answer, numbered next, needs the extra
  // Read below.
  const Reply stale = bench.Send(22);
  EXPECT_EQ(stale.w[0], late) << "the late reply comes first";
  EXPECT_EQ(bench.Read(Reply{}).w[0], next);
}

TEST(FaultInjection, LateReplyWithinTheTimeOutArrivesInTime) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.device->CommandInEndpoint()->SetTimeOut(1000);
  // The 300 ms delay is shorter than the 1000 ms time-out, so the wait must end at the reply,
  // after 300,000 us.
  bench.Instrument().DelayNextReplies(1, 300);
  const std::uint64_t before = bench.clock->NowUs();
  const Reply r = bench.Send(22);
  EXPECT_TRUE(r.received);
  EXPECT_EQ(bench.clock->NowUs() - before, 300000u) << "waited exactly until the reply came";
}

}  // namespace
}  // namespace VYX_API
