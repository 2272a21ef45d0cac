#pragma once
// A synthesizer driver stand-in that records its frequency-offset switch (the
// LO1 PLL's VNA setting) as "SetFreqOffsetDisable(0/1)" into an optional
// journal and keeps every value given.  Every other slot keeps the base's
// body.  Not thread-safe.
#include <vector>

#include "api/hardware/iLO.h"
#include "api/tests/support/FakeJournal.h"

namespace VYX_API::test {

class RecordingLO : public iLO {
 public:
  explicit RecordingLO(FakeJournal* journal = nullptr) : m_journal(journal) {}

  bool SetFreqOffsetDisable(bool disable) override {
    offsetDisables.push_back(disable);
    if (m_journal != nullptr) m_journal->Add(disable ? "SetFreqOffsetDisable(1)" : "SetFreqOffsetDisable(0)");
    const bool previous = m_offsetDisabled;
    m_offsetDisabled = disable;
    return previous;
  }
  bool GetFreqOffsetDisable() override { return m_offsetDisabled; }

  std::vector<bool> offsetDisables;

 private:
  FakeJournal* m_journal;
  bool m_offsetDisabled = false;
};

}  // namespace VYX_API::test
