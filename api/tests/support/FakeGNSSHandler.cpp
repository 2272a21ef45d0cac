/*
 * Drives the real handler through scripted seconds on the caller's thread. PlaySecond queues one
 * edge and one fix on the host, then runs cycles while the host clock steps; the counters carry
 * over from call to call.
 */
#include "api/tests/support/FakeGNSSHandler.h"

#include <cstdio>
#include <string>

#include "api/tests/GnssTestWords.h"

namespace VYX_API::test {

namespace {

constexpr int kCyclesPerSecond = 16;

}  // namespace

GNSSHandlerClock FakeGNSSHandler::SteppedClock() {
  GNSSHandlerClock clock;
  clock.hostSeconds = [this] { return hostSeconds; };
  // Noon UTC, so that the fixes' times of day (12:mm:ss) date to the same day.
  clock.utcSeconds = [] { return UtcSeconds(2024, 6, 15, 12, 0, 30); };
  // Returns at once and does not advance hostSeconds.
  clock.sleepMs = [](std::uint32_t) {};
  return clock;
}

FakeGNSSHandler::FakeGNSSHandler() : GNSSHandler(host, SteppedClock()) {
  SetControlFileAllowed(false);
  ticks = 1000 * TimestampRate();
}

void FakeGNSSHandler::Start(bool) { GNSSHandler::Start(false); }

void FakeGNSSHandler::PlaySecond() {
  ticks += TimestampRate();
  ++second;
  // The seconds since the reference time was set restart at each setting.
  const std::size_t settings = host.RefTimeSettings().size();
  // Without a new setting the first second moves 1000 to 1001; a new setting gives 0, and the next
  // second 1.
  sinceSet = settings != settingsSeen ? 0.0 : sinceSet + 1.0;
  settingsSeen = settings;
  host.SetSecondsSinceSet(sinceSet);
  host.PushTimestamp(ticks);
  char time[16];
  // Second 75 gives "120115.00"; the minutes wrap after an hour.
  std::snprintf(time, sizeof time, "12%02d%02d.00", (second / 60) % 60, second % 60);
  host.PushText(Gga(time));
  for (int i = 0; i < kCyclesPerSecond; ++i) {
    // Sixteen steps of 1/16 add exactly one second, without rounding drift.
    hostSeconds += 1.0 / kCyclesPerSecond;
    RunCycle();
  }
}

bool FakeGNSSHandler::PlayUntil(const std::function<bool()>& done, int limit) {
  for (int s = 0; s < limit; ++s) {
    PlaySecond();
    // Checked after each second, so a limit of 0 returns false without calling done.
    if (done()) return true;
  }
  return false;
}

bool FakeGNSSHandler::SetFreqRefCorrectionMode(std::int32_t type) {
  requests.push_back(type);
  const bool taken = GNSSHandler::SetFreqRefCorrectionMode(type);
  // A refused request is recorded but runs no cycle.
  if (taken) RunCycle();
  return taken;
}

void FakeGNSSHandler::SetEnableTimeRefAlign(bool on) {
  alignSwitches.push_back(on);
  GNSSHandler::SetEnableTimeRefAlign(on);
}

}  // namespace VYX_API::test
