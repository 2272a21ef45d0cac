// The auxiliary-data monitor on a scripted controller: the record walk and
// the seven decoders, their queues and capacities, the keys without a
// decoder, malformed replies decoded without reading past the message, the
// poll errors in the log, and the poll thread's start and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/AuxDataDecoders.h"
#include "api/hardware/AuxMonitor.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeUSBController.h"

namespace VYX_API::test {
namespace {

// An auxiliary reply as the instrument sends it: five header words, the
// record count, the presence mask, then {key, length, payload} records.
class AuxReply {
 public:
  // The presence bit is bit `key` of word 6, and the length is taken from the payload, so the
  // record is consistent. Record(4, StampWords(s)) sets bit 0x10 and appends 4, 5 and the five
  // stamp words. An empty payload still sets the bit and appends the key and a length of 0.
  AuxReply& Record(std::uint16_t key, const AuxWords& payload) {
    m_words[6] = static_cast<std::uint16_t>(m_words[6] | (1u << key));
    return Raw({key, static_cast<std::uint16_t>(payload.size())}).Raw(payload);
  }
  // Words appended as they are (no presence bit, no length of their own).
  AuxReply& Raw(const AuxWords& words) {
    m_words.insert(m_words.end(), words.begin(), words.end());
    return *this;
  }
  // Replaces the whole mask, so bits set by earlier Record calls are lost unless the new mask
  // repeats them. A Record call made afterwards adds its bit again.
  AuxReply& Mask(std::uint16_t mask) {
    m_words[6] = mask;
    return *this;
  }
  // Exactly as long as the reply: a read past its end leaves the allocation.
  AuxWords Build() const {
    AuxWords out(m_words);
    out.shrink_to_fit();
    return out;
  }

 private:
  // Indexes 0 to 4 are the header, 5 is the record count and 6 the mask. Record leaves the count
  // at 0, so the items the tests expect have to be found through the mask and the records
  // themselves.
  AuxWords m_words = {7, 0, 25, 0, 0, 0, 0};
};

// The leading 1 is what the tests read back as `valid`. The stamp follows in four words, lowest
// first: 0x0123456789ABCDEF becomes {1, 0xCDEF, 0x89AB, 0x4567, 0x0123}.
AuxWords StampWords(std::uint64_t stamp) {
  return {1, static_cast<std::uint16_t>(stamp), static_cast<std::uint16_t>(stamp >> 16),
          static_cast<std::uint16_t>(stamp >> 32), static_cast<std::uint16_t>(stamp >> 48)};
}

// Seven words is the shortest battery record that is decoded. All seven values differ, so a field
// filled from the wrong word shows up in the comparison.
const AuxWords kBattery = {0x0003, 87, 0x1020, 2982, 12100, 500, 4200};

// Answers every poll with the reply of the moment (or a status, or an
// error); thread-safe, so the poll thread may run against it.
class ScriptedController : public FakeUSBController {
 public:
  // Every call is counted and its arguments kept before it can throw, so Polls also counts failed
  // polls. The reply is handed over even with an error status, and a throw takes precedence over
  // the status.
  ReturnStatus ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument, AuxWords& words) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_polls;
    m_masks.push_back(itemMask);
    m_arguments.push_back(argument);
    if (m_throw) throw std::runtime_error("transfer aborted");
    words = m_reply;
    return m_status;
  }
  void SetReply(const AuxWords& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = reply;
  }
  void SetStatus(ReturnStatus status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
  }
  void SetThrow(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_throw = on;
  }
  int Polls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_polls;
  }
  // Returns a copy made under the lock, so a test can walk it while the poll thread goes on
  // appending.
  AuxWords Masks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_masks;
  }
  AuxWords Arguments() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arguments;
  }

 private:
  // Mutable because the const readers lock it too.
  mutable std::mutex m_mutex;
  AuxWords m_reply;
  ReturnStatus m_status = noError;
  bool m_throw = false;
  int m_polls = 0;
  AuxWords m_masks;
  AuxWords m_arguments;
};

// A text that fills the array (512 words, 1024 characters) has no terminating zero, so the length
// search is bounded by the array size.
std::string TextOf(const GNSSMessageAuxData& item) {
  const AUX_DATA_GNSSMessage& m = item.Payload();
  return std::string(m.text, strnlen(m.text, sizeof m.text));
}

// Each test gets its own controller and monitor, so the queues start empty. Poll is called
// directly on the test's thread, which makes its results available without waiting; only the last
// fixture test starts the poll thread.
class AuxMonitorTest : public ::testing::Test {
 protected:
  // The reply stays in place after the poll, so further calls of Poll see it again.
  void PollWith(const AuxWords& reply) {
    usb.SetReply(reply);
    monitor.Poll();
  }
  // The keys whose queues hold an item.
  std::vector<int> Filled() {
    // Count takes nothing from the queues, so a test can still fetch the items afterwards. Keys
    // come out in ascending order, as the expected lists are written.
    std::vector<int> keys;
    for (int key = 0; key <= 6; ++key) {
      if (monitor.Decoder(key)->Count() > 0) keys.push_back(key);
    }
    return keys;
  }

  // Declared before the monitor, which holds its address: members are destroyed in reverse order,
  // so the controller outlives the monitor.
  ScriptedController usb;
  AuxMonitor monitor{&usb};
};

TEST_F(AuxMonitorTest, PollAsksForTheFiveRecordsAndStartsStopped) {
  EXPECT_FALSE(monitor.IsRunning());
  // 0x1F is bits 0 to 4. Keys 5 and 6 are not requested, because their queues are fed from the
  // records of keys 0 and 4.
  EXPECT_EQ(monitor.RequestMask(), 0x1F);
  PollWith(AuxReply().Record(1, kBattery).Build());
  EXPECT_EQ(usb.Masks(), AuxWords{0x1F});
  EXPECT_EQ(usb.Arguments(), AuxWords{0});
  // Indexed by key: the two text queues, 0 and 5, hold a hundred items and the others one.
  const std::size_t capacities[] = {100, 1, 1, 1, 1, 100, 1};
  for (int key = 0; key <= 6; ++key) EXPECT_EQ(monitor.Decoder(key)->Capacity(), capacities[key]) << key;
  EXPECT_EQ(monitor.Decoder(7), nullptr);
}

TEST_F(AuxMonitorTest, TextAndTimeStampFeedBothQueuesWithEqualItems) {
  const std::string text = "$GPGGA,120003.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4B\r\n$";
  // Odd (the next sentence's "$" begun): the last word's low byte is 0.
  ASSERT_EQ(text.size() % 2, 1u);
  // The four 16-bit parts all differ, so words joined in the wrong order would give another
  // number.
  const std::uint64_t stamp = 0x0123456789ABCDEFull;
  PollWith(AuxReply().Record(0, PackTwoPerWord(text)).Record(4, StampWords(stamp)).Build());
  EXPECT_EQ(Filled(), (std::vector<int>{0, 4, 5, 6}));
  // Taking the text from queue 0 must leave the one in queue 5, since two readers each get their
  // own item.
  for (int key : {0, 5}) {
    auto item = TakeItem<GNSSMessageAuxData>(monitor, key);
    ASSERT_NE(item, nullptr) << key;
    EXPECT_EQ(TextOf(*item), text) << key;
  }
  for (int key : {4, 6}) {
    auto item = TakeItem<GNSSTimeStampAuxData>(monitor, key);
    ASSERT_NE(item, nullptr) << key;
    EXPECT_TRUE(item->Payload().valid);
    EXPECT_EQ(item->Payload().timestamp, static_cast<std::int64_t>(stamp)) << key;
  }
}

TEST_F(AuxMonitorTest, ItemsKeepTheirPayloadWords) {
  AuxWords adc;
  // 23 different readings, 1000 to 1814, as many as the block holds.
  for (std::uint16_t i = 0; i < 23; ++i) adc.push_back(static_cast<std::uint16_t>(1000 + 37 * i));
  PollWith(AuxReply()
               .Record(1, kBattery)
               .Record(2, {0x2380, 0x2A00, 0x1F40, 0x2600})
               .Record(3, adc)
               .Build());
  auto battery = TakeItem<BatteryAuxData>(monitor, 1);
  ASSERT_NE(battery, nullptr);
  const AUX_DATA_BatteryStatus& b = battery->Payload();
  EXPECT_EQ(AuxWords({b.powerSource, b.chargePercent, b.batteryStatus, b.batteryTemperature, b.batteryWords[0],
                   b.batteryWords[1], b.batteryWords[2]}),
            kBattery);
  auto temperature = TakeItem<TemperatureAuxData>(monitor, 2);
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(AuxWords(temperature->Payload().words, temperature->Payload().words + 4),
            AuxWords({0x2380, 0x2A00, 0x1F40, 0x2600}));
  auto block = TakeItem<ADCAuxData>(monitor, 3);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Payload().count, 23);
  EXPECT_EQ(AuxWords(block->Payload().readings, block->Payload().readings + 23), adc);
}

TEST_F(AuxMonitorTest, RepeatedTimeStampIsQueuedOnce) {
  const AuxWords reply = AuxReply().Record(4, StampWords(112000000)).Build();
  PollWith(reply);
  // Both queues are emptied first. They hold one item each, so an item left over from the first
  // poll would look like the repeated stamp being queued again.
  ASSERT_TRUE(monitor.GetAuxData(4));
  ASSERT_TRUE(monitor.GetAuxData(6));
  PollWith(reply);
  EXPECT_FALSE(monitor.GetAuxData(4)) << "the same 1PPS stamp in the next poll";
  EXPECT_FALSE(monitor.GetAuxData(6));
  PollWith(AuxReply().Record(4, StampWords(224000000)).Build());
  auto item = TakeItem<GNSSTimeStampAuxData>(monitor, 4);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Payload().timestamp, 224000000);
  // The decoder for key 6 keeps its own last stamp, which is what a repeat is compared with even
  // after the item has been taken.
  EXPECT_EQ(static_cast<GNSSTimeStampDecoder*>(monitor.Decoder(6))->LastTimeStamp(), 224000000);
}

TEST_F(AuxMonitorTest, BatteryRecordShorterThanSevenWordsIsIgnored) {
  // Drops the last word, leaving six.
  PollWith(AuxReply().Record(1, AuxWords(kBattery.begin(), kBattery.begin() + 6)).Build());
  EXPECT_FALSE(monitor.GetAuxData(1));
  AuxWords longer = kBattery;
  // The eighth word must not end up in `reserved`, which is checked to be 0 below.
  longer.push_back(0x7777);
  PollWith(AuxReply().Record(1, longer).Build());
  auto battery = TakeItem<BatteryAuxData>(monitor, 1);
  ASSERT_NE(battery, nullptr) << "a longer record gives its first seven words";
  EXPECT_EQ(battery->Payload().batteryWords[2], 4200);
  EXPECT_EQ(battery->Payload().reserved, 0);
}

TEST_F(AuxMonitorTest, SecondTakeWithinOnePollFindsNothing) {
  PollWith(AuxReply().Record(1, kBattery).Build());
  PollWith(AuxReply().Record(1, kBattery).Build());
  EXPECT_TRUE(monitor.GetAuxData(1)) << "a queue of one holds the newest battery item";
  EXPECT_FALSE(monitor.GetAuxData(1));
}

TEST_F(AuxMonitorTest, KeysWithoutADecoderRaiseTheRangeError) {
  // 7 is the first key past the last decoder and -1 checks the lower bound. Decoder returns null
  // for key 7, while Clear and GetAuxData throw.
  for (int key : {7, -1, 100}) {
    SCOPED_TRACE(key);
    try {
      monitor.Clear(key);
      ADD_FAILURE() << "Clear did not raise";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Auxilliary data not found in system monitor");
    }
    try {
      monitor.GetAuxData(key);
      ADD_FAILURE() << "GetAuxData did not raise";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Auxilliary data not found in system monitor");
    }
  }
}

TEST_F(AuxMonitorTest, UnreadTextsKeepTheNewestHundredOldestFirst) {
  for (int i = 0; i < 150; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "$GPTXT,%03d*00\r\n", i);
    PollWith(AuxReply().Record(0, PackTwoPerWord(line)).Build());
  }
  EXPECT_EQ(monitor.Decoder(0)->Count(), 100u);
  // 150 texts went into a queue of 100, so numbers 0 to 49 were pushed out and 50 is the oldest
  // left.
  for (int i = 50; i < 150; ++i) {
    auto item = TakeItem<GNSSMessageAuxData>(monitor, 0);
    ASSERT_NE(item, nullptr) << i;
    char line[32];
    std::snprintf(line, sizeof line, "$GPTXT,%03d*00\r\n", i);
    EXPECT_EQ(TextOf(*item), line);
  }
  EXPECT_FALSE(monitor.GetAuxData(0));
  EXPECT_EQ(monitor.Decoder(5)->Count(), 100u) << "the handler's queue is bounded alike";
}

TEST_F(AuxMonitorTest, ClearEmptiesOneQueueClearAllEvery) {
  const AuxWords reply = AuxReply().Record(0, PackTwoPerWord("$A*00")).Record(1, kBattery).Build();
  PollWith(reply);
  // The text record filled queues 0 and 5. Clearing 5 must not touch the copy in 0.
  monitor.Clear(5);
  EXPECT_EQ(Filled(), (std::vector<int>{0, 1}));
  monitor.ClearAll();
  EXPECT_TRUE(Filled().empty());
}

// Replies that break the format, decoded without reading past their end (the
// built messages end exactly where their allocation does, for the address
// sanitizer), with the queues that receive an item.
TEST_F(AuxMonitorTest, MalformedRepliesStayInsideTheMessage) {
  // Parentheses matter here: braces would make a vector of the single word 40.
  AuxWords adc40(40);
  for (std::uint16_t i = 0; i < 40; ++i) adc40[i] = static_cast<std::uint16_t>(500 + i);
  const AuxWords text600(600, 0x4142);  // "AB" x 600
  // `filled` lists, in ascending order, the keys whose queues must hold an item after one poll of
  // `message`.
  struct Case {
    const char* name;
    AuxWords message;
    std::vector<int> filled;
  };
  // A record is decoded only if its presence bit is set and its whole length is there. In "record
  // before a broken one" key 2 is complete, then key 1 claims nine words with two left, so only
  // queue 2 fills. A length of 0xFFFF also hides the good battery record behind it. A complete
  // record that is too long is cut instead: 600 text words give 512, while 513 claimed with 512
  // present give nothing.
  const Case cases[] = {
      {"empty", {}, {}},
      {"six words", {7, 0, 25, 0, 0, 5}, {}},
      {"mask, no records", AuxReply().Mask(0x1F).Build(), {}},
      {"presence bit without its record", AuxReply().Mask(0x02).Raw({2, 4, 1, 2, 3, 4}).Build(), {}},
      {"record without its presence bit", AuxReply().Raw({1, 7}).Raw(kBattery).Build(), {}},
      {"key word only", AuxReply().Mask(0x02).Raw({1}).Build(), {}},
      {"battery length past the end", AuxReply().Mask(0x02).Raw({1, 7, 1, 2, 3}).Build(), {}},
      {"huge length stops the walk", AuxReply().Mask(0x06).Raw({2, 0xFFFF, 9}).Raw({1, 7}).Raw(kBattery).Build(),
       {}},
      {"record before a broken one", AuxReply().Record(2, {1, 2, 3, 4}).Mask(0x06).Raw({1, 9, 1, 2}).Build(), {2}},
      {"zero-length records are walked past",
       AuxReply().Record(3, {}).Record(0, {}).Record(4, {}).Record(1, kBattery).Build(), {1}},
      {"ADC record of 19 words", AuxReply().Record(3, AuxWords(19, 7)).Build(), {}},
      {"ADC record of 20 words", AuxReply().Record(3, AuxWords(20, 7)).Build(), {3}},
      {"ADC record of 40 words", AuxReply().Record(3, adc40).Build(), {3}},
      {"time stamp of 4 words", AuxReply().Record(4, {1, 2, 3, 4}).Build(), {}},
      {"temperature of 3 words", AuxReply().Record(2, {1, 2, 3}).Build(), {}},
      {"text of 600 words", AuxReply().Record(0, text600).Build(), {0, 5}},
      {"text record past the end", AuxReply().Mask(0x01).Raw({0, 513}).Raw(AuxWords(512, 0x4142)).Build(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new monitor for each case, so that items and the last time stamp of the case before cannot
    // affect the result.
    AuxMonitor fresh(&usb);
    usb.SetReply(c.message);
    fresh.Poll();
    std::vector<int> filled;
    for (int key = 0; key <= 6; ++key) {
      if (fresh.Decoder(key)->Count() > 0) filled.push_back(key);
    }
    EXPECT_EQ(filled, c.filled);
    // The extra checks find their case by its name, so renaming a case in the table without
    // changing it here would silently skip them.
    if (std::string(c.name) == "ADC record of 40 words") {
      auto block = TakeItem<ADCAuxData>(fresh, 3);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block->Payload().count, 23) << "cut to the readings the block holds";
      EXPECT_EQ(AuxWords(block->Payload().readings, block->Payload().readings + 23),
                AuxWords(adc40.begin(), adc40.begin() + 23));
    }
    if (std::string(c.name) == "ADC record of 20 words") {
      auto block = TakeItem<ADCAuxData>(fresh, 3);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block->Payload().count, 20);
      EXPECT_EQ(block->Payload().readings[19], 7);
      // Readings past the count stay 0.
      EXPECT_EQ(block->Payload().readings[20], 0);
    }
    if (std::string(c.name) == "text of 600 words") {
      auto item = TakeItem<GNSSMessageAuxData>(fresh, 0);
      ASSERT_NE(item, nullptr);
      std::string expected;
      // 512 words of two characters make 1024, compared with the full array below so that its last
      // byte is checked as well.
      for (int i = 0; i < 512; ++i) expected += "AB";
      EXPECT_EQ(std::string(item->Payload().text, sizeof item->Payload().text), expected)
          << "the first 512 words fill the whole text";
    }
  }
}

TEST_F(AuxMonitorTest, PollErrorsAreLoggedOncePerKindUntilAPollSucceeds) {
  StartLog(LOG_ERROR);
  // Counts the occurrences in the whole log so far, so the numbers below add up over the test.
  const auto count = [](const std::string& what) {
    const std::string log = LogText();
    std::size_t n = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  // Three kinds of failure, three polls each: an empty reply with a good status, an exception, and
  // an error status. Nine polls must leave three lines.
  usb.SetReply({});
  for (int i = 0; i < 3; ++i) monitor.Poll();
  usb.SetThrow(true);
  for (int i = 0; i < 3; ++i) monitor.Poll();
  // The exception has to be switched off first, as the controller throws before it would return
  // the status.
  usb.SetThrow(false);
  usb.SetStatus(errorFailed);
  for (int i = 0; i < 3; ++i) monitor.Poll();
  EXPECT_EQ(count("AuxMonitor::Poll - an auxiliary reply of 0 words was dropped"), 1u) << LogText();
  EXPECT_EQ(count("AuxMonitor::Poll - error while polling: transfer aborted"), 1u);
  EXPECT_EQ(count("AuxMonitor::Poll - reading the auxiliary data failed (code: 3004)"), 1u);

  usb.SetStatus(noError);
  PollWith(AuxReply().Record(1, kBattery).Build());
  EXPECT_TRUE(monitor.GetAuxData(1)) << "the poll after the errors decodes again";
  // The good poll has reset the suppression, so two more empty replies add one line and the count
  // goes from 1 to 2.
  usb.SetReply({});
  monitor.Poll();
  monitor.Poll();
  EXPECT_EQ(count("AuxMonitor::Poll - an auxiliary reply of 0 words was dropped"), 2u)
      << "logged again once after a good poll";
}

TEST_F(AuxMonitorTest, NoControllerReadsNothing) {
  AuxMonitor alone(nullptr);
  alone.Poll();
  // Known keys return false when nothing was read; only keys without a decoder throw.
  for (int key = 0; key <= 6; ++key) EXPECT_FALSE(alone.GetAuxData(key));
}

TEST(AuxMonitorFlags, StartAtConnectIsOnUntilCleared) {
  EXPECT_TRUE(AuxMonitor::GetStartAtConnect()) << "set when the library is loaded";
  AuxMonitor::SetStartAtConnect(false);
  EXPECT_FALSE(AuxMonitor::GetStartAtConnect());
  // The flag is static and shared by the whole process, so it is set back to true for the tests
  // that run after this one.
  AuxMonitor::SetStartAtConnect(true);
  EXPECT_TRUE(AuxMonitor::GetStartAtConnect());
}

// The poll thread against readers on another thread (run under the thread
// sanitizer as well): items arrive while it runs, Stop ends it and empties
// every queue, a second Start while running changes nothing, and a restart
// polls again.
TEST_F(AuxMonitorTest, PollThreadRunsUntilStopAndStopEmptiesTheQueues) {
  usb.SetReply(AuxReply().Record(0, PackTwoPerWord("$GPTXT*00\r\n")).Record(1, kBattery).Build());
  // Gives up after 20 seconds. The condition is evaluated once more on return, so it must stay
  // true once it has become true; the counts used below only grow.
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  monitor.Start();
  EXPECT_TRUE(monitor.IsRunning());
  monitor.Start();
  int batteries = 0;
  // Queue 1 holds one item, so two batteries taken prove that the thread refilled it between the
  // takes.
  ASSERT_TRUE(waitFor([&] {
    if (monitor.GetAuxData(1)) ++batteries;
    return batteries >= 2 && usb.Polls() >= 3;
  }));
  // Nobody takes the texts, so at least one must still be waiting; this also gives Stop something
  // to empty.
  EXPECT_GE(monitor.Decoder(0)->Count(), 1u);
  monitor.Stop();
  EXPECT_FALSE(monitor.IsRunning());
  for (int key = 0; key <= 6; ++key) EXPECT_EQ(monitor.Decoder(key)->Count(), 0u) << key;
  // Read after Stop has returned, when the count may no longer grow. It also serves as the
  // baseline for the restart.
  const int polls = usb.Polls();
  monitor.Stop();
  EXPECT_EQ(usb.Polls(), polls) << "the thread has ended";
  for (std::uint16_t mask : usb.Masks()) EXPECT_EQ(mask, 0x1F);

  monitor.Start();
  ASSERT_TRUE(waitFor([&] { return usb.Polls() > polls; })) << "a restart polls again";
  monitor.Stop();
}

}  // namespace
}  // namespace VYX_API::test
