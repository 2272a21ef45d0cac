// The GNSS handler on a scripted manager (FakeGNSSHandlerHost), its cycle
// stepped by the test on fake host and calendar clocks: sentence assembly and
// checksums, the lock and its time-out, the 1PPS history, the time alignment,
// both families' inputs, the debug control file and output, and the external
// text ring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/GNSSHandler.h"
#include "api/hardware/GNSSHandlerTextRing.h"
#include "api/manager/RefTime.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/support/FakeGNSSHandlerHost.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API {
namespace {

using VYX_API::test::FakeGNSSHandlerHost;
using VYX_API::test::Gga;
using VYX_API::test::kTicksPerSecond;
using VYX_API::test::Nmea;
using VYX_API::test::UtcSeconds;
using Event = GNSSHandler::EventInfo;

// Builds on `Nmea`, which adds the '$', the checksum and the line end. The default date, 15 June
// 2024, is also the date of the fixture's calendar clock, so a test that must show where a date
// came from passes another one.
std::string Rmc(const std::string& time, char status = 'A', const std::string& date = "150624") {
  return Nmea("GPRMC," + time + "," + status + ",4807.038,N,01131.000,E,0.0,0.0," + date + ",,,A");
}

// Day and month are padded to two digits and the year is written with four. The numbers are not
// checked, and `snprintf` cuts the body at 63 characters, which an ordinary date of about 32
// characters does not reach.
std::string Zda(const std::string& time, int day, int month, int year) {
  char body[64];
  std::snprintf(body, sizeof body, "GPZDA,%s,%02d,%02d,%04d,00,00", time.c_str(), day, month, year);
  return Nmea(body);
}

// Stands in for both the manager and the thread: the test owns the clocks and calls `RunCycle`
// itself, so time moves only when a test moves it. `Make` must come before `Cycle`, which uses the
// handler without checking it.
class GNSSHandlerTest : public ::testing::Test {
 protected:
  // The permission is static and so shared by all handlers of the process. With it off, a control
  // file lying on the machine cannot change the debug settings of these tests.
  void SetUp() override { GNSSHandler::SetControlFileAllowed(false); }

  // The functions capture the fixture and read its members at each call, so a handler must not
  // outlive it. Sleeping adds to a counter and returns at once, which keeps the stepped tests free
  // of real waiting.
  GNSSHandlerClock Clock() {
    GNSSHandlerClock clock;
    clock.hostSeconds = [this] { return hostNow.load(); };
    clock.utcSeconds = [this] { return utcNow.load(); };
    clock.sleepMs = [this](std::uint32_t ms) { sleptMs += ms; };
    return clock;
  }
  // A handler of the family, started without a thread.
  GNSSHandler& Make(std::int32_t family = 1) {
    // The family is set before the handler is built, so that the constructor and `Start` both see
    // it.
    host.family = family;
    // On a second call the new handler is built before the old one is destroyed, so two of them
    // share the host for a moment.
    handler = std::make_unique<GNSSHandler>(host, Clock());
    handler->Start(false);
    return *handler;
  }
  // One cycle a step after the last, with a 1PPS stamp (0: none) and text as
  // the family delivers them.  The step (62.5 ms, near the thread's 50 ms)
  // is exact in binary, so that whole seconds add up exactly.
  static constexpr double kStep = 0.0625;
  // Advances the clock first, so what arrives in this cycle carries the new time; 16 calls make
  // one second. It returns the period in milliseconds that the handler asks for. A stamp of 0
  // means no edge, which is why the tests' edges begin at one second of ticks.
  std::uint32_t Cycle(const std::string& text = "", std::int64_t stamp = 0) {
    hostNow += kStep;
    // Family 0 gets its edge from the data stream's latch and its text from the client, through
    // the handler. The other branch goes through the host's queues, as the monitor would fill
    // them.
    if (host.family == 0) {
      if (stamp != 0) host.PushLatch(static_cast<std::uint64_t>(stamp));
      if (!text.empty()) handler->AppendExternalNavText(text.c_str());
    } else {
      if (stamp != 0) host.PushTimestamp(stamp);
      if (!text.empty()) host.PushText(text);
    }
    return handler->RunCycle();
  }
  // The events of the history, newest first, as their kinds.
  std::vector<int> EventKinds() {
    // The history is indexed from 1, the newest entry, up to and including `EventCount`.
    std::vector<int> kinds;
    for (int k = 1; k <= handler->EventCount(); ++k) kinds.push_back(handler->Event(k).kind);
    return kinds;
  }

  // Declared before the handler, and therefore destroyed after it: the handler keeps using the
  // host until its own end.
  FakeGNSSHandlerHost host;
  // The fake clocks, safe to read on a handler's thread while the test moves them.
  std::atomic<double> hostNow{100.0};
  // Half a minute ahead of the 12:00:00 used in most sentences, so a reference time taken from the
  // host's clock would differ from one taken from the sentence, while the date is the same.
  std::atomic<std::int64_t> utcNow{UtcSeconds(2024, 6, 15, 12, 0, 30)};
  std::atomic<std::uint32_t> sleptMs{0};
  std::unique_ptr<GNSSHandler> handler;
};

// ---- the 1PPS interval ----

struct IntervalCase {
  const char* name;
  std::int64_t a;
  std::int64_t b;
  std::int64_t rate;
  // The kind given to the older entry; a row with another kind than 1PPS checks that such an entry
  // is refused.
  int kindA;
  // -1 marks an interval that cannot be measured.
  std::int32_t seconds;
  // Signed: positive when more ticks than the nominal rate were counted, negative when fewer.
  std::int32_t remainder;  // the error is remainder / (seconds x rate)
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// the bytes of the struct.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class PpsIntervalTable : public ::testing::TestWithParam<IntervalCase> {};

// Hands `MeasurePps` the older entry first and the newer one second; swapping them would make the
// good rows run backwards and turn invalid.
TEST_P(PpsIntervalTable, SecondsRemainderAndError) {
  const IntervalCase& c = GetParam();
  Event a{};
  a.kind = c.kindA;
  a.pps.timestamp = c.a;
  Event b{};
  b.kind = GNSSHandler::EVENT_PPS;
  b.pps.timestamp = c.b;
  const GNSSHandler::PpsInterval m = GNSSHandler::MeasurePps(a, b, c.rate);
  EXPECT_EQ(m.seconds, c.seconds);
  EXPECT_EQ(m.remainder, c.remainder);
  // Validity is told by the seconds, because a remainder of -1 is also a possible good result, one
  // tick short. For an invalid interval all three results are -1.
  if (c.seconds < 0) {
    EXPECT_FALSE(m.Valid());
    EXPECT_EQ(m.error, -1.0);
  } else {
    EXPECT_TRUE(m.Valid());
    // The error is a fraction of the whole interval: 112 ticks too many over 5 s at 112,000,000
    // ticks a second give 112 / 560,000,000 = 2e-7.
    EXPECT_DOUBLE_EQ(m.error, static_cast<double>(c.remainder) / (static_cast<double>(c.seconds) * c.rate));
  }
}

// The difference is rounded to the nearest whole second, a half upwards: 2.5 s gives 3 s and minus
// half a rate, one tick less gives 2 s. With the odd rate 112000001 the half is cut to 56000000,
// so that remainder already rounds up to 3; adding the half before dividing would give 2. Under
// half a second rounds to 0 s, which cannot divide the error and is invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PpsIntervalTable,
    ::testing::Values(
        IntervalCase{"FiveWholeSeconds", kTicksPerSecond, 6 * kTicksPerSecond, kTicksPerSecond, 1, 5, 0},
        IntervalCase{"FastByTwoTenthsPpm", kTicksPerSecond, 6 * kTicksPerSecond + 112, kTicksPerSecond, 1, 5, 112},
        IntervalCase{"Slow", kTicksPerSecond, 6 * kTicksPerSecond - 56, kTicksPerSecond, 1, 5, -56},
        IntervalCase{"JustBelowHalfStaysInTheSecond", kTicksPerSecond, 3 * kTicksPerSecond + kTicksPerSecond / 2 - 1,
                     kTicksPerSecond, 1, 2, kTicksPerSecond / 2 - 1},
        IntervalCase{"HalfRoundsUpToTheNextSecond", kTicksPerSecond, 3 * kTicksPerSecond + kTicksPerSecond / 2,
                     kTicksPerSecond, 1, 3, -kTicksPerSecond / 2},
        IntervalCase{"OddRateHalvesWithIntegerDivision", 1, 1 + 2 * 112000001 + 56000000, 112000001, 1, 3,
                     56000000 - 112000001},
        IntervalCase{"HalfASecondIsOneSecondShort", kTicksPerSecond, kTicksPerSecond + kTicksPerSecond / 2,
                     kTicksPerSecond, 1, 1, -kTicksPerSecond / 2},
        IntervalCase{"CloserThanHalfASecondIsInvalid", kTicksPerSecond, kTicksPerSecond + kTicksPerSecond / 2 - 1,
                     kTicksPerSecond, 1, -1, -1},
        IntervalCase{"TheSameEdgeIsInvalid", 5 * kTicksPerSecond, 5 * kTicksPerSecond, kTicksPerSecond, 1, -1, -1},
        IntervalCase{"BackwardsIsInvalid", 5 * kTicksPerSecond, 2 * kTicksPerSecond, kTicksPerSecond, 1, -1, -1},
        IntervalCase{"OlderEntryNotAPpsIsInvalid", kTicksPerSecond, 6 * kTicksPerSecond, kTicksPerSecond,
                     GNSSHandler::EVENT_GGA, -1, -1},
        IntervalCase{"ZeroOlderStampIsInvalid", 0, 6 * kTicksPerSecond, kTicksPerSecond, 1, -1, -1},
        IntervalCase{"ZeroNewerStampIsInvalid", kTicksPerSecond, 0, kTicksPerSecond, 1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sentences and lock ----

struct ChecksumCase {
  const char* name;
  std::string text;
  bool locks;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture to a parameter, so that the table's tests can use `Make` and `Cycle`.
class GNSSHandlerChecksum : public GNSSHandlerTest, public ::testing::WithParamInterface<ChecksumCase> {};

// Each row feeds one complete sentence to a fresh handler. The lock and the event count must
// agree: a sentence that is refused leaves neither behind.
TEST_P(GNSSHandlerChecksum, OnlyAnUpperCaseMatchingChecksumIsParsed) {
  const ChecksumCase& c = GetParam();
  Make();
  // The body's checksum is 0x5B: its letter decides between the two cases.
  ASSERT_EQ(Rmc("120000.00"), "$GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,150624,,,A*5B\r\n");
  Cycle(c.text);
  EXPECT_EQ(handler->IsLocked(), c.locks);
  EXPECT_EQ(handler->EventCount(), c.locks ? 1 : 0);
}

// The three RMC rows share one body and differ in the checksum alone, so nothing else can explain
// a refusal. The GSV row has a correct checksum and is passed over for its type.
INSTANTIATE_TEST_SUITE_P(
    Cases, GNSSHandlerChecksum,
    ::testing::Values(
        ChecksumCase{"UpperCase", Rmc("120000.00"), true},
        ChecksumCase{"LowerCase", Nmea("GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,150624,,,A", true), false},
        ChecksumCase{"Wrong", "$GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,150624,,,A*5C\r\n", false},
        ChecksumCase{"OtherSentencesAreIgnored", Nmea("GPGSV,3,1,11,03,03,111,00"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GNSSHandlerTest, RmcWithStatusVClearsTheLockAndTheEventsAndStatusALocksAgain) {
  Make();
  // Both sentences arrive in one cycle and are taken in the order of the text, so the RMC is the
  // newer event.
  Cycle(Gga("115959.00") + Rmc("120000.00"));
  ASSERT_TRUE(handler->IsLocked());
  EXPECT_EQ(EventKinds(), (std::vector<int>{GNSSHandler::EVENT_RMC, GNSSHandler::EVENT_GGA}));
  const Event rmc = handler->Event(1);
  // Date and time are held as decimal digits packed into integers, ddmmyy and hhmmss: 150624 is 15
  // June 2024 and 120000 is noon, not a count of seconds.
  EXPECT_EQ(rmc.nav.date, 150624);
  EXPECT_EQ(rmc.nav.timeOfDay, 120000);
  EXPECT_DOUBLE_EQ(rmc.hostTime, hostNow);

  // Status V has a correct checksum and is parsed; it is the receiver's own word that the fix is
  // not valid, and it drops the earlier events as well as the lock.
  Cycle(Rmc("120001.00", 'V'));
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(handler->EventCount(), 0);

  Cycle(Rmc("120002.00", 'A'));
  EXPECT_TRUE(handler->IsLocked());
  EXPECT_EQ(EventKinds(), std::vector<int>{GNSSHandler::EVENT_RMC});
}

// A GGA can lock and unlock by its fix field, but a ZDA says nothing about a fix and so cannot
// lock by itself.
TEST_F(GNSSHandlerTest, InvalidGgaAndZdaWhileUnlockedEmptyTheEvents) {
  Make();
  Cycle(Gga("120000.00"));
  ASSERT_TRUE(handler->IsLocked());
  Cycle(Gga("120001.00", '0'));  // no fix
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(handler->EventCount(), 0);
  Cycle(Zda("120002.00", 15, 6, 2024));
  EXPECT_FALSE(handler->IsLocked()) << "a ZDA counts only while locked";
  // The order matters: the GGA locks first, and the ZDA behind it in the same cycle then counts.
  Cycle(Gga("120003.00") + Zda("120003.00", 15, 6, 2024));
  EXPECT_EQ(EventKinds(), (std::vector<int>{GNSSHandler::EVENT_ZDA, GNSSHandler::EVENT_GGA}));
  // The ZDA's separate fields are packed like an RMC date: 15 x 10000 + 6 x 100 + 24 = 150624.
  EXPECT_EQ(handler->Event(1).nav.date, 150624);
}

TEST_F(GNSSHandlerTest, AZdaWithoutACalendarDateIsInvalid) {
  // Fields wider than dd, mm and yyyy (one of them too large to pack into
  // ddmmyy) or outside the calendar: each unlocks as an unreadable ZDA does.
  for (const char* fields : {"99999999,06,2024", "15,123,2024", "0,06,2024", "32,06,2024", "15,13,2024",
                             "15,00,2024", "-5,06,2024"}) {
    SCOPED_TRACE(fields);
    // A fresh handler for each row, locked by a good GGA first, so that the bad ZDA has a lock and
    // an event to remove.
    Make();
    Cycle(Gga("120000.00"));
    ASSERT_TRUE(handler->IsLocked());
    // The checksum is correct, so the refusal comes from the fields. A day of 99999999 would pack
    // to 999,999,990,000, far beyond 32 bits, so the range has to be checked before the packing.
    Cycle(Nmea(std::string("GPZDA,120001.00,") + fields + ",00,00"));
    EXPECT_FALSE(handler->IsLocked());
    EXPECT_EQ(handler->EventCount(), 0);
  }
  // The counterpart: the last day and the last month of a year pass, which shows that the limits
  // of 31 and 12 are included.
  Make();
  Cycle(Gga("120000.00"));
  Cycle(Zda("120001.00", 31, 12, 2024));
  ASSERT_TRUE(handler->IsLocked());
  EXPECT_EQ(handler->Event(1).kind, GNSSHandler::EVENT_ZDA);
  EXPECT_EQ(handler->Event(1).nav.date, 311224);
}

TEST_F(GNSSHandlerTest, FiveSecondsWithoutAValidSentenceUnlockWhileEdgesGoOnAndEdgesAreIgnoredUnlocked) {
  Make();
  Cycle(Gga("120000.00"));
  ASSERT_TRUE(handler->IsLocked());
  // The time-out counts from the host time of this GGA; the edges that follow must not renew it.
  const double lastValid = hostNow;
  // A 1PPS edge every second (16 cycles), no sentence: locked until 5.0 s have passed.
  int cycles = 0;
  int edges = 0;
  // Looks at the time the next cycle will have. 5.0 s are 80 steps of 0.0625 s, so the loop runs
  // 79 cycles, with edges at cycles 16, 32, 48 and 64, and the cycle after the loop falls on
  // exactly 5.0 s.
  while (hostNow + kStep - lastValid < GNSSHandler::kLockTimeoutSeconds) {
    const bool edge = ++cycles % 16 == 0;
    Cycle("", edge ? static_cast<std::int64_t>(++edges) * kTicksPerSecond : 0);
    ASSERT_TRUE(handler->IsLocked()) << hostNow - lastValid;
  }
  EXPECT_EQ(edges, 4);
  // The time-out takes the lock but leaves the 1PPS history as it is: the count is still 4 after
  // the unlocking below.
  EXPECT_EQ(handler->PpsCount(), 4);
  Cycle();
  EXPECT_FALSE(handler->IsLocked()) << "unlocked at 5.0 s";
  Cycle("", 6 * kTicksPerSecond);
  Cycle("", 7 * kTicksPerSecond);
  EXPECT_EQ(handler->PpsCount(), 4) << "edges are ignored while unlocked";
}

TEST_F(GNSSHandlerTest, ADollarInsideASentenceLosesItAndTheSentenceItBegins) {
  Make();
  const std::string cut = "$GPRMC,120000.00,A,4807";
  // The '$' of the GGA ends the cut sentence and is used up by that, so the GGA has no start of
  // its own and is lost too. The RMC's '$' is met while no sentence is open and begins a new one.
  Cycle(cut + Gga("120000.00") + Rmc("120000.00"));
  EXPECT_EQ(EventKinds(), std::vector<int>{GNSSHandler::EVENT_RMC});
}

TEST_F(GNSSHandlerTest, SentencesAreAssembledAcrossCyclesAndOverlongOnesDropped) {
  Make();
  const std::string gga = Gga("120000.00");
  // Cut in the middle of a field: the handler must keep the unfinished sentence until the next
  // cycle.
  Cycle(gga.substr(0, 20));
  EXPECT_FALSE(handler->IsLocked());
  Cycle(gga.substr(20));
  EXPECT_TRUE(handler->IsLocked()) << "the '$' and the checksum in different cycles";
  EXPECT_DOUBLE_EQ(handler->Event(1).hostTime, hostNow - kStep) << "the time of the '$'";

  // 250 characters without a checksum abandon the sentence; the text up to
  // the next '$' goes with it.
  Cycle("$GPRMC," + std::string(300, '1') + Rmc("120001.00"));
  EXPECT_EQ(handler->Event(1).kind, GNSSHandler::EVENT_RMC);
  // A GGA padded in its last field to 249 characters (checksum included) is
  // taken; one character more is not.
  const std::string base = "GPGGA,120002.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  // The body is padded to 245 characters; '$', '*' and two checksum digits make 249, and the line
  // end, which the limit does not count, makes the 251 asserted below.
  const std::string longest = Nmea(base + std::string(245 - base.size(), '0'));
  ASSERT_EQ(longest.size(), 249u + 2);
  Cycle(longest);
  EXPECT_EQ(handler->Event(1).kind, GNSSHandler::EVENT_GGA);
  EXPECT_EQ(handler->EventCount(), 3);
  // One more digit, and a checksum that matches: the length alone keeps this sentence out.
  Cycle(Nmea(base + std::string(246 - base.size(), '0')));
  EXPECT_EQ(handler->EventCount(), 3) << "250 characters do not fit";
}

TEST_F(GNSSHandlerTest, FractionAndTimeOfDayOfASentence) {
  Make();
  // 120000.99 + 0.01 has the integer part 120001, and the fraction is what remains against it,
  // -0.01. A time a hair below a whole second is thus taken as that second, with a small negative
  // fraction.
  Cycle(Gga("120000.99"));
  EXPECT_EQ(handler->Event(1).nav.timeOfDay, 120001) << "the integer part of time + 0.01";
  EXPECT_NEAR(handler->Event(1).nav.fraction, -0.01, 1e-9);
  // Here the added 0.01 does not reach the next second: 120002.26 still gives 120002, and the
  // fraction is 0.25.
  Cycle(Gga("120002.25"));
  EXPECT_EQ(handler->Event(1).nav.timeOfDay, 120002);
  EXPECT_NEAR(handler->Event(1).nav.fraction, 0.25, 1e-9);
}

// ---- the 1PPS history ----

TEST_F(GNSSHandlerTest, AnEdgeInconsistentWithTheNewestEmptiesTheHistory) {
  Make();
  Cycle(Gga("120000.00"));
  // The stamps are a second apart although the cycles are only 62.5 ms apart on the host's clock;
  // consistency is judged between the stamps.
  for (int s = 1; s <= 4; ++s) Cycle("", s * kTicksPerSecond);
  EXPECT_EQ(handler->PpsCount(), 4);
  // 2,239 ticks too many in one second are 1.9991e-5 at 112,000,000 ticks a second.
  Cycle("", 5 * kTicksPerSecond + 2239);  // just below 2e-5 against the newest: kept
  EXPECT_EQ(handler->PpsCount(), 5);
  // Measured against the edge before, which was itself 2,239 late, this one is 2,241 over:
  // 2.0009e-5. The two deviations add up to the 4,480 expected below.
  Cycle("", 6 * kTicksPerSecond + 2239 + 2241);  // just above
  // The older edges go and the new one stays as the start of a new history, so the count is 1 and
  // not 0.
  ASSERT_EQ(handler->PpsCount(), 1);
  EXPECT_EQ(handler->Pps(1).pps.timestamp, 6 * kTicksPerSecond + 4480);
  EXPECT_EQ(EventKinds().front(), GNSSHandler::EVENT_PPS) << "every edge also enters the event history";
}

TEST_F(GNSSHandlerTest, TheHistoryKeepsThirtySecondsOfEdges) {
  Make();
  for (int s = 1; s <= 40; ++s) {
    // A valid GGA in each cycle keeps the handler locked; without a lock the edges would not be
    // recorded.
    Cycle(Gga("1200" + std::to_string(10 + s % 50) + ".00"), s * kTicksPerSecond);
  }
  // 31 and not 30, because both ends count: the edges of seconds 10 to 40 span exactly 30 s.
  ASSERT_EQ(handler->PpsCount(), 31);
  EXPECT_EQ(handler->Pps(1).pps.timestamp, 40 * kTicksPerSecond);
  EXPECT_EQ(handler->Pps(31).pps.timestamp, 10 * kTicksPerSecond) << "the oldest 30 s before the newest";

  // Edges missing for longer than that leave only the new one.
  for (int s = 41; s <= 75; ++s) Cycle(Gga("120000.00"));
  // 36 s after the last recorded edge, so none of the old ones lies within 30 s of this one.
  Cycle(Gga("120000.00"), 76 * kTicksPerSecond);
  ASSERT_EQ(handler->PpsCount(), 1);
  EXPECT_EQ(handler->Pps(1).pps.timestamp, 76 * kTicksPerSecond);
}

// ---- time alignment ----

struct AlignCase {
  const char* name;
  std::string text;      // in the cycle before the edge
  std::int64_t hostUtc;  // the host's calendar clock
  bool sets;
  std::int64_t seconds;  // expected reference time
  std::uint64_t nanoseconds;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

// Pairs the fixture with the table of sentences, host dates and expected settings.
class GNSSHandlerAlignment : public GNSSHandlerTest, public ::testing::WithParamInterface<AlignCase> {};

// The sentence comes in one cycle and the edge in the next. The edge belongs to the second after
// the sentence's, so the expected time is the sentence's plus one: 12:00:00 gives 12:00:01.
TEST_P(GNSSHandlerAlignment, TheEdgeAfterADatedSentenceSetsTheReferenceTime) {
  const AlignCase& c = GetParam();
  // The calendar clock is set before the first sentence, as it supplies the date when no sentence
  // does.
  utcNow = c.hostUtc;
  Make();
  Cycle(c.text);
  ASSERT_TRUE(handler->IsLocked());
  // The stamp is arbitrary here; it has to reach the host unchanged as the timestamp that goes
  // with the reference time.
  Cycle("", 7 * kTicksPerSecond);
  const std::vector<FakeGNSSHandlerHost::RefTimeSetting> set = host.RefTimeSettings();
  if (!c.sets) {
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(handler->IsTimeRefAligned());
    return;
  }
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].seconds, c.seconds);
  EXPECT_EQ(set[0].nanoseconds, c.nanoseconds);
  EXPECT_EQ(set[0].timestamp, static_cast<std::uint64_t>(7 * kTicksPerSecond));
  EXPECT_EQ(set[0].source, RefTime::SOURCE_GNSS);
  EXPECT_TRUE(handler->IsTimeRefAligned());
}

// Dates of 16 or 17 June can come only from a sentence, as the host there says 15 June. At
// 23:59:59 a host already on 16 June would make the edge 17 June, a day too late, so nothing is
// set. For 120000.995 the time of day is 120001 and the fraction -0.005; plus one second that is
// 12:00:01.995, hence one second borrowed and 995,000,000 ns.
INSTANTIATE_TEST_SUITE_P(
    Cases, GNSSHandlerAlignment,
    ::testing::Values(
        AlignCase{"RmcGivesDateAndTime", Rmc("120000.00"), UtcSeconds(2024, 6, 15, 12, 0, 30), true,
                  UtcSeconds(2024, 6, 15, 12, 0, 1), 0},
        AlignCase{"GgaDatedByAnRmcOfTheSameSecond", Rmc("120000.00", 'A', "160624") + Gga("120000.00"),
                  UtcSeconds(2024, 6, 15, 12, 0, 30), true, UtcSeconds(2024, 6, 16, 12, 0, 1), 0},
        AlignCase{"GgaDatedByAnRmcOfTheSecondBefore", Rmc("120000.00", 'A', "160624") + Gga("120001.00"),
                  UtcSeconds(2024, 6, 15, 12, 0, 30), true, UtcSeconds(2024, 6, 16, 12, 0, 2), 0},
        AlignCase{"GgaDatedByAZdaAfterIt", Gga("120000.00") + Zda("120000.00", 17, 6, 2024),
                  UtcSeconds(2024, 6, 15, 12, 0, 30), true, UtcSeconds(2024, 6, 17, 12, 0, 1), 0},
        AlignCase{"GgaWithAnOlderRmcTakesTheHostDate", Rmc("120000.00", 'A', "160624") + Gga("120002.00"),
                  UtcSeconds(2024, 6, 15, 12, 0, 30), true, UtcSeconds(2024, 6, 15, 12, 0, 3), 0},
        AlignCase{"GgaBeforeMidnightWithTheHostAfterSetsNothing", Gga("235959.00"), UtcSeconds(2024, 6, 16, 0, 0, 10),
                  false, 0, 0},
        AlignCase{"GgaBeforeMidnightWithTheHostBeforeTakesTheHostDate", Gga("235959.00"),
                  UtcSeconds(2024, 6, 15, 23, 59, 58), true, UtcSeconds(2024, 6, 16, 0, 0, 0), 0},
        AlignCase{"TheFractionGivesTheNanoseconds", Gga("120000.50"), UtcSeconds(2024, 6, 15, 12, 0, 30), true,
                  UtcSeconds(2024, 6, 15, 12, 0, 1), 500000000},
        AlignCase{"ATimeJustBelowTheSecondBorrowsFromTheSeconds", Gga("120000.995"), UtcSeconds(2024, 6, 15, 12, 0, 30),
                  true, UtcSeconds(2024, 6, 15, 12, 0, 1), 995000000},
        AlignCase{"AZdaOfAnotherSecondLeavesTheHostDate", Gga("120000.00") + Zda("120005.00", 17, 6, 2024),
                  UtcSeconds(2024, 6, 15, 12, 0, 30), true, UtcSeconds(2024, 6, 15, 12, 0, 1), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GNSSHandlerTest, AlignmentOnceAnEdgeAndAfterAGnssSettingOnlyFiveSecondsLater) {
  Make();
  Cycle(Gga("120000.00"));
  Cycle("", 1 * kTicksPerSecond);
  ASSERT_EQ(host.RefTimeSettings().size(), 1u);
  // Long past the five seconds, so the wait cannot be what holds the next cycle back; the edge has
  // already been used.
  host.SetSecondsSinceSet(10.0);
  Cycle();
  EXPECT_EQ(host.RefTimeSettings().size(), 1u) << "the same edge once";
  // Each round offers a new edge with a fitting sentence, so the time since the last GNSS setting,
  // 0 to 4 s, is the one reason left not to set it again.
  for (int s = 2; s <= 6; ++s) {
    host.SetSecondsSinceSet(s - 2);  // 0 .. 4 s since the GNSS setting
    Cycle(Gga("1200" + std::to_string(s + 9) + ".00"));
    Cycle("", s * kTicksPerSecond);
  }
  EXPECT_EQ(host.RefTimeSettings().size(), 1u);
  Cycle(Gga("120016.00"));
  // Exactly five seconds is enough; the limit is included.
  host.SetSecondsSinceSet(5.0);
  Cycle("", 7 * kTicksPerSecond);
  const auto set = host.RefTimeSettings();
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[1].seconds, UtcSeconds(2024, 6, 15, 12, 0, 17));
  EXPECT_EQ(set[1].timestamp, static_cast<std::uint64_t>(7 * kTicksPerSecond));

  // Another source (the client set the time) is followed at the next edge.
  host.SetReferenceTimeSource(RefTime::SOURCE_USER, 0.0);
  // The time since the last setting is 0 s here, yet the next edge sets the time: the wait applies
  // after a setting from GNSS and not after the user's.
  Cycle(Gga("120017.00"));
  Cycle("", 8 * kTicksPerSecond);
  EXPECT_EQ(host.RefTimeSettings().size(), 3u);
}

// ---- activity, reset and the families ----

TEST_F(GNSSHandlerTest, ADisabledReceiverMakesTheCycleIdleAndResetting) {
  Make();
  EXPECT_EQ(Cycle(Gga("120000.00")), GNSSHandler::kActivePeriodMs);
  ASSERT_TRUE(handler->IsLocked());
  // Taken as a base, since the handler may already have cleared the queue before this point.
  const int clears = host.TextClears();
  host.SetGnssEnabled(false);
  // Queued after the receiver is off: the idle cycle has to discard this text, or it would be read
  // as fresh once the receiver comes back.
  host.PushText(Gga("120001.00"));
  EXPECT_EQ(handler->RunCycle(), GNSSHandler::kIdlePeriodMs);
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(handler->EventCount(), 0);
  EXPECT_EQ(host.TextClears(), clears + 1);
  EXPECT_EQ(host.QueuedTexts(), 0u) << "the handler's text queue is emptied";
}

TEST_F(GNSSHandlerTest, WithoutAMonitorNothingIsRead) {
  host.SetMonitor(false);
  Make();
  // Offers both an edge and a valid sentence; the text must still be in the queue afterwards,
  // neither read nor cleared.
  Cycle(Gga("120000.00"), kTicksPerSecond);
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(host.QueuedTexts(), 1u);
}

TEST_F(GNSSHandlerTest, OnlyOrlinAndBexelFamiliesRun) {
  host.family = 3;
  // Built directly and not with `Make`, which would replace the fixture's handler. `Start` returns
  // without running for this family, and the caller learns of it through `IsRunning`.
  GNSSHandler other(host, Clock());
  other.Start(false);
  EXPECT_FALSE(other.IsRunning());
  EXPECT_FALSE(other.GetEnableTimeRefAlign());
  Make(1);
  // Running is a state of its own: it is true here although `Start(false)` has created no thread.
  EXPECT_TRUE(handler->IsRunning());
  EXPECT_TRUE(handler->GetEnableTimeRefAlign()) << "on by default for the Bexel/Cazmir family";
  handler->Stop();
  EXPECT_FALSE(handler->IsRunning());
}

TEST_F(GNSSHandlerTest, OrlinTakesTheExternalTextAndTheDataStreamLatch) {
  Make(0);
  EXPECT_FALSE(handler->GetEnableTimeRefAlign());
  // This sentence is valid but is not parsed, because alignment is off by default for this family.
  EXPECT_EQ(Cycle(Gga("120000.00")), GNSSHandler::kIdlePeriodMs) << "idle until alignment is enabled";
  EXPECT_FALSE(handler->IsLocked());

  // Called twice on purpose: a repeated value must not reach the host a second time.
  handler->SetEnableTimeRefAlign(true);
  handler->SetEnableTimeRefAlign(true);
  EXPECT_EQ(host.PpsEnables(), std::vector<bool>{true}) << "the 1PPS input switched once, on the change";
  Cycle(Gga("120000.00"));
  ASSERT_TRUE(handler->IsLocked());
  Cycle("", 3 * kTicksPerSecond);
  const auto set = host.RefTimeSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].seconds, UtcSeconds(2024, 6, 15, 12, 0, 1));
  EXPECT_EQ(set[0].timestamp, static_cast<std::uint64_t>(3 * kTicksPerSecond));

  // At most 1,023 characters a cycle.
  const std::string gga = Gga("120001.00");
  // 1,018 filler characters and the first five of the GGA fill one cycle's 1,023, so the sentence
  // is completed, and its event added, in the second cycle.
  handler->AppendExternalNavText((std::string(1023 - 5, 'x') + gga).c_str());
  const int events = handler->EventCount();
  Cycle();
  EXPECT_EQ(handler->EventCount(), events);
  Cycle();
  EXPECT_EQ(handler->EventCount(), events + 1);

  handler->SetEnableTimeRefAlign(false);
  EXPECT_EQ(host.PpsEnables(), (std::vector<bool>{true, false}));
  handler->Stop();
  // Text and setting are both given between `Stop` and the next `Start`, to show that neither
  // takes effect later.
  handler->AppendExternalNavText(Gga("120002.00").c_str());
  handler->SetEnableTimeRefAlign(true);
  EXPECT_EQ(host.PpsEnables(), (std::vector<bool>{true, false})) << "nothing while stopped";
  handler->Start(false);
  // The idle period shows that alignment is still off: the request made while stopped was not
  // remembered.
  EXPECT_EQ(Cycle(), GNSSHandler::kIdlePeriodMs);
  EXPECT_EQ(handler->EventCount(), 0) << "text given while stopped is not kept";
}

TEST_F(GNSSHandlerTest, ResetAtStartClearsTheStateButKeepsTheSettings) {
  Make();
  Cycle(Gga("120000.00"));
  Cycle("", kTicksPerSecond);
  ASSERT_TRUE(handler->IsTimeRefAligned());
  // Stopping already clears the lock and the alignment, so a client that asks a stopped handler
  // does not get a stale answer. The histories are looked at after the restart.
  handler->Stop();
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_FALSE(handler->IsTimeRefAligned());
  handler->Start(false);
  EXPECT_EQ(handler->EventCount(), 0);
  EXPECT_EQ(handler->PpsCount(), 0);
  EXPECT_TRUE(handler->GetEnableTimeRefAlign());
}

// ---- debug control file and output ----

class GNSSHandlerDebug : public GNSSHandlerTest {
 protected:
  // Replaces the base class's `SetUp`, which forbids the control file, and allows it instead.
  void SetUp() override {
    // A folder of this process's own: other tests' handlers must not see its control file.
    const char* root = std::getenv(vyx::os::kEngineeringDirVariable);
    // An empty string stands for a variable that was not set; `TearDown` then removes the variable
    // instead of setting it.
    saved = root != nullptr ? root : "";
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() / ("gnss-debug-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Replaces the permissions the umask left with full access for the owner and none for others.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::setenv(vyx::os::kEngineeringDirVariable, folder.c_str(), 1);
    GNSSHandler::SetControlFileAllowed(true);
  }
  void TearDown() override {
    // The handler goes first, while its folder and the variable that names it still exist.
    handler.reset();
    if (saved.empty()) {
      ::unsetenv(vyx::os::kEngineeringDirVariable);
    } else {
      ::setenv(vyx::os::kEngineeringDirVariable, saved.c_str(), 1);
    }
    std::filesystem::remove_all(folder);
    // Handlers in these tests may have withdrawn the permission, which would otherwise carry over
    // to later tests of the process.
    GNSSHandler::SetControlFileAllowed(true);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a handler starts. An earlier control file is overwritten.
  void WriteControl(const std::string& text) { std::ofstream(folder / "gnssctl.txt") << text; }
  // Reads the whole trace at once; a file that is not there gives an empty string.
  std::string Output() {
    std::ifstream in(folder / "trace.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string Trace() const { return (folder / "trace.txt").string(); }

  std::string saved;
  std::filesystem::path folder;
};

struct ControlCase {
  const char* name;
  std::string firstLine;   // the flags
  std::string secondLine;  // the output ("TRACE": the trace file's path)
  std::int32_t flags;      // expected
  const char* name2;       // expected name: "TRACE", "KEEP" (the client's) or "" (standard output)
  // Whether the static permission survives the reading; flags that cannot be read withdraw it.
  bool stillAllowed;
};

TEST_F(GNSSHandlerDebug, ControlFileForms) {
  // The flags follow the C prefixes: 0x1F is 31 and 017 is 1 x 8 + 7 = 15. Where 7 is expected,
  // the line could not be used and the client's own flags stay, together with its file name.
  const ControlCase cases[] = {
      {"decimal", "40", "TRACE", 40, "TRACE", true},
      {"hexadecimal", "0x1F", "TRACE", 0x1F, "TRACE", true},
      {"octal", "017", "TRACE", 15, "TRACE", true},
      {"starForStandardOutput", "0", "*", 0, "", true},
      {"noWordKeepsTheName", "0x10", "   ", 0x10, "KEEP", true},
      {"notANumber", "abc", "TRACE", 7, "KEEP", false},
      {"negative", "-1", "TRACE", 7, "KEEP", false},
  };
  const std::string keep = (folder / "keep.txt").string();
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Renewed for each row, as a row that fails to parse turns it off for the whole process.
    GNSSHandler::SetControlFileAllowed(true);
    WriteControl(c.firstLine + "\n" + (c.secondLine == "TRACE" ? Trace() : c.secondLine) + "\n");
    host.family = 1;
    // `Make` is not used because it would start the handler before the client's settings are
    // given; `Start` has to find them in place to override or keep them.
    handler = std::make_unique<GNSSHandler>(host, Clock());
    handler->SetEnableDebugOutput(7, keep.c_str());
    handler->Start(false);
    EXPECT_EQ(handler->DebugFlags(), c.flags);
    // The conversion to `std::string` makes this a comparison of the characters; two `const char*`
    // would be compared by address.
    const std::string expected = c.name2 == std::string("TRACE") ? Trace() : c.name2 == std::string("KEEP") ? keep : "";
    EXPECT_EQ(handler->DebugFileName(), expected);
    EXPECT_EQ(GNSSHandler::ControlFileAllowed(), c.stillAllowed);
    handler.reset();
  }
}

TEST_F(GNSSHandlerDebug, AMissingControlFileIsNotLookedForAgain) {
  // `SetUp` allowed the file and the folder holds none, so this first `Start` looks in vain and
  // withdraws the permission.
  Make();
  EXPECT_FALSE(GNSSHandler::ControlFileAllowed());
  EXPECT_EQ(handler->DebugFlags(), 0);
  handler->Stop();
  WriteControl("8\n" + Trace() + "\n");
  handler->Start(false);
  EXPECT_EQ(handler->DebugFlags(), 0) << "the file that appeared later is not read";
}

TEST_F(GNSSHandlerDebug, TheTraceGoesToTheClientsFileAndAnOverlongNameIsCut) {
  WriteControl("");  // unreadable as flags: the client's settings stay
  Make();
  handler->SetEnableDebugOutput(GNSSHandler::DEBUG_SENTENCES | GNSSHandler::DEBUG_PPS | GNSSHandler::DEBUG_REFTIME,
                                Trace().c_str());
  // One sentence that passes and one whose checksum has a lower-case letter, so that both outcomes
  // appear in the trace.
  Cycle(Gga("120000.00") + Nmea("GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,150624,,,A", true));
  Cycle("", kTicksPerSecond);
  // These 15 cycles and the next one make 16 steps, exactly 1 s on the host's clock, to match the
  // one second between the two stamps.
  for (int i = 0; i < 15; ++i) Cycle();
  Cycle(Gga("120001.00"), 2 * kTicksPerSecond);  // one second after the first edge
  // The trace is read after the handler has stopped and has nothing more to write.
  handler->Stop();
  struct stat st {};
  ASSERT_EQ(::stat(Trace().c_str(), &st), 0);
  // Readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string out = Output();
  // `rfind` from position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(out.rfind("GNSS HANDLER START: ", 0), 0u) << out;
  EXPECT_NE(out.find("GNSS => LOCK (GGA)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"$GPGGA,120000.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*67\" -> CS Rx:0x67 "
                     "Calc:0x67  PASS\n"),
            std::string::npos)
      << out;
  // Reading the 'b' of 5b as if it were upper case gives 98 - 65 + 10 = 43, and 5 x 16 + 43 = 123
  // = 0x7B. That differs from 0x5B, so the sentence fails.
  EXPECT_NE(out.find("-> CS Rx:0x7B Calc:0x5B  ***FAIL***\n"), std::string::npos) << out;
  EXPECT_NE(out.find("] PPS: First\n"), std::string::npos) << out;
  // The two edges are exactly one rate apart: one second, remainder 0, error 0.
  EXPECT_NE(out.find("] PPS:  Prev: ( 1.000)  Err:  0.000e-9  Sec/Rem:  1/  0  0.000  |  Olds: ( 1.000)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("] SetRefTime: GGA "), std::string::npos) << out;

  const std::string longName = (folder / std::string(300, 'n')).string();
  // The name is cut without an error, and this holds for a stopped handler too.
  handler->SetEnableDebugOutput(1, longName.c_str());
  EXPECT_EQ(handler->DebugFileName(), longName.substr(0, GNSSHandler::kDebugFileNameChars));
}

// ---- the external text ring ----

TEST(GNSSHandlerTextRing, KeepsTheNewestCharactersAndHandsThemOutInOrder) {
  // The size given is one more than the number of characters the ring can hold.
  GNSSHandlerTextRing ring(11);
  EXPECT_EQ(ring.Capacity(), 10u);
  std::string out;
  ring.Append("abcdef", 6);
  EXPECT_EQ(ring.Take(out, 4), 4u);
  EXPECT_EQ(out, "abcd");
  // Two characters, "ef", are still waiting, and the block alone is longer than the ring. The last
  // ten of all 14 survive, so "ef" goes along with "01".
  ring.Append("0123456789XY", 12);
  out.clear();
  EXPECT_EQ(ring.Take(out, 100), 10u);
  EXPECT_EQ(out, "23456789XY") << "a full ring loses its oldest";
  ring.Append("pq", 2);
  ring.Clear();
  out.clear();
  EXPECT_EQ(ring.Take(out, 100), 0u);
  ring.Append("rs", 2);
  // A block exactly as long as the capacity pushes out the waiting "rs" and is itself kept whole.
  ring.Append("tuvwxyz012", 10);
  EXPECT_EQ(ring.Take(out, 100), 10u);
  EXPECT_EQ(out, "tuvwxyz012");
}

// A writer far faster than the reader: every take is a run of consecutive
// characters of the stream and the runs follow each other (run under the
// thread sanitizer too).
TEST(GNSSHandlerTextRing, AReaderRacingAnOverwritingWriterSeesOnlyWholeRuns) {
  GNSSHandlerTextRing ring(64);
  // Many times the 63 characters the ring can hold, so the writer overtakes the reader again and
  // again.
  constexpr std::uint64_t kTotal = 400000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // 37 does not divide the ring's size, so the blocks start at ever different places and wrap
    // around its end.
    char block[37];
    std::uint64_t position = 0;
    while (position < kTotal) {
      // Each character is its place in the stream modulo 251, so its successor is known. A hole
      // inside a take shows up unless its length is a multiple of 251.
      for (std::size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<char>((position + i) % 251);
      ring.Append(block, sizeof block);
      position += sizeof block;
    }
    done.store(true);
  });
  std::uint64_t takes = 0;
  int last = -1;
  for (;;) {
    // Read before the take, and the order matters: if the writer was already done, an empty take
    // proves that nothing is left. Asked afterwards, the last block could arrive between the take
    // and the question and be missed.
    const bool writerDone = done.load();
    std::string out;
    const std::size_t n = ring.Take(out, 40);
    if (writerDone && n == 0) break;
    for (std::size_t i = 1; i < out.size(); ++i) {
      // Checked within one take only, since characters may be overwritten between two takes. The
      // casts are needed because values above 127 are negative where `char` is signed.
      ASSERT_EQ(static_cast<unsigned char>(out[i]), (static_cast<unsigned char>(out[i - 1]) + 1) % 251)
          << "take " << takes << " at " << i;
    }
    if (!out.empty()) last = static_cast<unsigned char>(out.back());
    ++takes;
  }
  writer.join();
  // The writer stops after whole blocks: 10,810 blocks are 399,970 characters, so one more brings
  // it to 400,007. The last place is 400,006, and 400,006 % 251 = 163.
  EXPECT_EQ(last, static_cast<int>((kTotal / 37 * 37 + (kTotal % 37 ? 37 : 0) - 1) % 251))
      << "the last character written is read last";
}

// The thread: clients append text and read the views while the handler's own
// thread runs its cycles (run under the thread sanitizer too).
TEST_F(GNSSHandlerTest, ThreadTakesClientTextUntilStopped) {
  host.family = 0;
  // Uses the real clock and sleep, unlike the stepped tests. It is a local object, so it is
  // destroyed before the fixture's host.
  GNSSHandler threaded(host, GNSSHandlerClock::System());
  threaded.Start();
  ASSERT_TRUE(threaded.IsRunning());
  // Without this the handler of family 0 stays idle and would never lock.
  threaded.SetEnableTimeRefAlign(true);
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < 2; ++t) {
    // The threads capture the handler and the stop flag by reference, so they must be joined
    // before this function returns.
    clients.emplace_back([&] {
      while (!stop.load()) {
        threaded.AppendExternalNavText(Gga("120000.00").c_str());
        (void)threaded.IsLocked();
        (void)threaded.IsTimeRefAligned();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // A generous limit for slow or instrumented runs; the loop ends as soon as the lock is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!threaded.IsLocked() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // `EXPECT` and not `ASSERT`: returning from here would destroy threads that are still joinable,
  // which ends the process. The lock lasts 5 s after a sentence, so it cannot lapse between the
  // loop and this line.
  EXPECT_TRUE(threaded.IsLocked());
  stop.store(true);
  // The clients end first, so that `Stop` and the checks after it meet no further text.
  for (std::thread& t : clients) t.join();
  threaded.Stop();
  EXPECT_FALSE(threaded.IsRunning());
  EXPECT_FALSE(threaded.IsLocked());
}

}  // namespace
}  // namespace VYX_API
