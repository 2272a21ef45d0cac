#pragma once
// One ordered record of what several fakes were asked to do, so that a test
// can check the order of calls across objects.  Each entry may carry a
// position in another record (for instance how many USB commands had been
// sent when the call came), taken from an optional probe.  Not thread-safe.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace VYX_API::test {

struct FakeJournal {
  struct Entry {
    std::string event;
    std::size_t mark;  // the probe's value at the call (0 without a probe)
  };

  std::vector<Entry> entries;
  std::function<std::size_t()> probe;
  // Called with every event as it is recorded (a test acting in the middle of a sequence).
  std::function<void(const std::string&)> onEvent;

  void Add(std::string event) {
    if (onEvent) onEvent(event);
    entries.push_back(Entry{std::move(event), probe ? probe() : 0u});
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.event);
    return out;
  }
  // Index of the first entry named event, or entries.size() when there is none.
  std::size_t IndexOf(const std::string& event) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].event == event) return i;
    }
    return entries.size();
  }
  const Entry* Find(const std::string& event) const {
    const std::size_t i = IndexOf(event);
    return i < entries.size() ? &entries[i] : nullptr;
  }
};

}  // namespace VYX_API::test
