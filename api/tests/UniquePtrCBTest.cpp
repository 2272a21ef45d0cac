// The bounded queue of owned results between the swept controller's process
// thread and the client: order, ownership (what it deletes and when), the
// time-outs of Push and Pop (1460, the item left with the caller), waiting
// for room and for data, and the capacity.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "api/swept/UniquePtrCB.h"

namespace VYX_API {
namespace {

// A result that notes its deletion.
struct SweptQueueItem {
  SweptQueueItem(int idValue, std::vector<int>* deletedLog) : id(idValue), deleted(deletedLog) {}
  // The order of ids in the log is the order of deletion. The item only borrows the vector, so a
  // test that passes one declares it before the queue and the slots; a null pointer turns the
  // noting off.
  ~SweptQueueItem() {
    if (deleted != nullptr) deleted->push_back(id);
  }
  int id;
  std::vector<int>* deleted;
};

using SweptQueue = UniquePtrCB<SweptQueueItem>;

std::unique_ptr<SweptQueueItem> SweptItem(int id, std::vector<int>* deleted = nullptr) {
  return std::make_unique<SweptQueueItem>(id, deleted);
}

// Pushes with time-out 0, so a full queue is reported at once. A refused item stays in the local
// pointer and is deleted on return, which puts its id in the log just as a deletion by the queue
// would.
ReturnStatus PushSweptItem(SweptQueue& q, int id, std::vector<int>* deleted = nullptr) {
  auto item = SweptItem(id, deleted);
  return q.Push(item, 0);
}

// One minute: a wake-up that never comes ends as a failed expectation instead of a test that
// hangs.
constexpr std::int32_t kLongWaitMs = 60000;

TEST(SweptUniquePtrCB, TimeOutZeroOnAnEmptyQueueAnswersAtOnce) {
  SweptQueue q;
  EXPECT_EQ(q.GetMaxSize(), 10u);
  std::vector<int> deleted;
  auto slot = SweptItem(1, &deleted);
  EXPECT_EQ(q.Pop(slot, 0), 1460);
  ASSERT_NE(slot, nullptr) << "the slot keeps what it held";
  EXPECT_EQ(slot->id, 1);
  EXPECT_TRUE(deleted.empty());
  EXPECT_FALSE(q.WaitForData(0));
  EXPECT_EQ(q.Pop(slot, -5), 1460) << "a negative time-out does not wait either";
  ASSERT_EQ(PushSweptItem(q, 2), noError);
  EXPECT_TRUE(q.WaitForData(0));
}

TEST(SweptUniquePtrCB, PopTakesTheOldestAndDeletesWhatTheSlotHeld) {
  std::vector<int> deleted;  // outlives the queue, whose items write to it
  SweptQueue q;
  for (int id = 1; id <= 3; ++id) ASSERT_EQ(PushSweptItem(q, id, &deleted), noError);
  auto slot = SweptItem(99, &deleted);
  ASSERT_EQ(q.Pop(slot, 0), noError);
  EXPECT_EQ(slot->id, 1);
  EXPECT_EQ(deleted, std::vector<int>{99});
  EXPECT_EQ(q.Size(), 2u);
  ASSERT_EQ(q.Pop(slot, 0), noError);
  EXPECT_EQ(slot->id, 2);
  // The second Pop replaced item 1 in the slot, so 1 follows 99. Item 2 is still in the slot and 3
  // in the queue; both are noted only after this check, when the locals go.
  EXPECT_EQ(deleted, (std::vector<int>{99, 1}));
}

TEST(SweptUniquePtrCB, PushOnAFullQueueAnswers1460AndLeavesTheItemWithTheCaller) {
  std::vector<int> deleted;
  SweptQueue q(2);
  ASSERT_EQ(PushSweptItem(q, 1, &deleted), noError);
  ASSERT_EQ(PushSweptItem(q, 2, &deleted), noError);
  EXPECT_EQ(q.FreeSpace(), 0u);
  // Nobody pops during the loop, so each time-out, zero or not, has to run out. Every round makes
  // its own item 3, which dies at the end of the round and adds one 3 to the log.
  for (const std::int32_t timeoutMs : {0, 1, 20}) {
    auto item = SweptItem(3, &deleted);
    EXPECT_EQ(q.Push(item, timeoutMs), 1460) << "time-out " << timeoutMs;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 3);
  }
  EXPECT_EQ(deleted, (std::vector<int>{3, 3, 3})) << "only the caller's items went, when the caller dropped them";
  std::unique_ptr<SweptQueueItem> slot;
  ASSERT_EQ(q.Pop(slot, 0), noError);
  EXPECT_EQ(slot->id, 1) << "the queue is unchanged";
  EXPECT_EQ(q.Size(), 1u);
}

TEST(SweptUniquePtrCB, PushWaitingForRoomTakesItOnceAReaderPops) {
  SweptQueue q(1);
  ASSERT_EQ(PushSweptItem(q, 1), noError);
  // The async policy forces a second thread; a deferred call would run only inside get(), after
  // the Pop, and never meet a full queue.
  auto writer = std::async(std::launch::async, [&q] {
    auto item = SweptItem(2);
    const ReturnStatus status = q.Push(item, kLongWaitMs);
    return std::make_pair(status, item == nullptr);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // usually lets the writer wait first
  std::unique_ptr<SweptQueueItem> slot;
  ASSERT_EQ(q.Pop(slot, 0), noError);
  EXPECT_EQ(slot->id, 1);
  // get() returns only once the writer's Push has ended, so the Pop below needs no waiting time.
  const auto [status, taken] = writer.get();
  EXPECT_EQ(status, noError);
  EXPECT_TRUE(taken) << "the queue owns the item";
  ASSERT_EQ(q.Pop(slot, 0), noError);
  EXPECT_EQ(slot->id, 2);
}

TEST(SweptUniquePtrCB, WaitersForDataWakeWhenAWriterPushes) {
  SweptQueue q;
  auto waiter = std::async(std::launch::async, [&q] { return q.WaitForData(kLongWaitMs); });
  // A time-out or an empty slot gives -1, which no pushed id equals. The queue is declared before
  // both futures, whose destructors wait for their threads, so it outlives them even when an
  // assertion returns early.
  auto reader = std::async(std::launch::async, [&q] {
    std::unique_ptr<SweptQueueItem> slot;
    const ReturnStatus status = q.Pop(slot, kLongWaitMs);
    return status == noError && slot != nullptr ? slot->id : -1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // usually lets both wait first
  ASSERT_EQ(PushSweptItem(q, 7), noError);
  // Taking the reader's result first makes sure 7 has left the queue and no reader remains, so the
  // 8 pushed next stays there for the waiter to find.
  EXPECT_EQ(reader.get(), 7);
  // The waiter saw the item, or wakes on the next one if the reader took it first.
  ASSERT_EQ(PushSweptItem(q, 8), noError);
  EXPECT_TRUE(waiter.get());
}

TEST(SweptUniquePtrCB, CapacityBelowTheCountLeavesNoFreeSpace) {
  SweptQueue q;
  for (int id = 1; id <= 5; ++id) ASSERT_EQ(PushSweptItem(q, id), noError);
  EXPECT_EQ(q.FreeSpace(), 5u);
  q.SetMaxSize(3);
  EXPECT_EQ(q.GetMaxSize(), 3u);
  EXPECT_EQ(q.Size(), 5u) << "nothing is dropped";
  // Five items against a capacity of 3 must read as 0, not as a wrapped unsigned difference. With
  // capacity 8 below, the same five leave 3.
  EXPECT_EQ(q.FreeSpace(), 0u);
  EXPECT_EQ(PushSweptItem(q, 6), 1460);
  q.SetMaxSize(8);
  EXPECT_EQ(q.FreeSpace(), 3u);
  EXPECT_EQ(PushSweptItem(q, 6), noError);
}

TEST(SweptUniquePtrCB, ClearAndDestructionDeleteEveryItem) {
  std::vector<int> deleted;
  {
    SweptQueue q;
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(PushSweptItem(q, id, &deleted), noError);
    q.Clear();
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(q.FreeSpace(), 10u);
    // The queue still accepts items after Clear; this one is left inside so that the end of the
    // block tests the destructor.
    ASSERT_EQ(PushSweptItem(q, 4, &deleted), noError);
  }
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace VYX_API
