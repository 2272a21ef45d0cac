#pragma once
// The recording RF control of the Bexel/Cazmir tests with one journal of
// everything in order: named accessor calls ("SetLO2LockEn 1"), register
// writes ("W 0x4032 0x20"), field writes ("F 0x30[4] 1"), control lines
// ("L 1059 1"), pauses ("P 50000"), scratch-pad words ("S 230 1"), the
// scratch-pad queue ("Q ...") and the transaction brackets ("{", "}").
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/hardware/FieldDescriptor.h"
#include "api/tests/support/FakeRFControl.h"

namespace VYXBexel_API::test {

using VYX_API::test::FakeRFControl;

inline std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", v);
  return buffer;
}

// Appends the entries of `more` to the journal `to`.
inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class JournalRFControl : public FakeRFControl {
 public:
  int queriedFX3Version = 12;
  unsigned fpgaMajor = 3;
  unsigned fpgaMinor = 120;
  // Whether the instrument reads its register fields back (slot 316).
  bool spiReadback = false;

  int QueryFX3Version() override { return queriedFX3Version; }
  bool IsSPIReadbackEnabled() override { return spiReadback; }
  unsigned GetFWMajorRev() override { return fpgaMajor; }
  unsigned GetFWMinorRev() override { return fpgaMinor; }
  void SetMFC10dBEnable(bool enable, bool force) override {
    Add("SetMFC10dBEnable " + std::to_string(enable ? 1 : 0) + "," + std::to_string(force ? 1 : 0));
  }
  void openTransaction() override {
    Add("{");
    FakeRFControl::openTransaction();
  }
  void closeTransaction() override {
    FakeRFControl::closeTransaction();
    Add("}");
  }
  void writeRegister(unsigned address, unsigned value) override {
    Add("W " + Hex(address) + " " + Hex(value));
    FakeRFControl::writeRegister(address, value);
  }
  void writeRegisterField(unsigned reg, const VYX_API::FieldDescriptor* field, unsigned value) override {
    Add("F " + Hex(reg) + "[" + std::to_string(field->lsb) + (field->width > 1 ? ":" + std::to_string(field->width) : "") +
        "] " + std::to_string(value));
    FakeRFControl::writeRegisterField(reg, field, value);
  }
  VYX_API::ReturnStatus SetControlLine(unsigned line, unsigned state) override {
    Add("L " + std::to_string(line) + " " + std::to_string(state));
    return FakeRFControl::SetControlLine(line, state);
  }
  void PauseMicroseconds(unsigned microseconds) override {
    Add("P " + std::to_string(microseconds));
    FakeRFControl::PauseMicroseconds(microseconds);
  }
  void WriteScratchPadU16(unsigned id, unsigned value) override {
    Add("S " + std::to_string(id) + " " + std::to_string(value));
    FakeRFControl::WriteScratchPadU16(id, value);
  }

  // The scratch-pad queue: "Q clear", "Q 4 1000000000" (a queued double), "Q commit".
  void ClearScratchPadQueue() override {
    Add("Q clear");
    FakeRFControl::ClearScratchPadQueue();
  }
  void WriteScratchPadDoubleQueue(unsigned id, double value) override {
    char text[64];
    std::snprintf(text, sizeof text, "Q %u %.0f", id, value);
    Add(text);
    FakeRFControl::WriteScratchPadDoubleQueue(id, value);
  }
  void CommitScratchPadQueue() override {
    Add("Q commit");
    FakeRFControl::CommitScratchPadQueue();
  }

  // The journal with the named accessor calls merged in where they happened.
  std::vector<std::string> Journal() {
    Flush();
    return m_journal;
  }
  void ClearJournal() {
    Flush();
    m_journal.clear();
    accessorCalls.clear();
    m_seenAccessors = 0;
  }

 private:
  void Flush() {
    for (; m_seenAccessors < accessorCalls.size(); ++m_seenAccessors) {
      const auto& call = accessorCalls[m_seenAccessors];
      char value[32];
      std::snprintf(value, sizeof value, "%g", call.value);
      m_journal.push_back(call.name + " " + value);
    }
  }
  void Add(const std::string& entry) {
    Flush();
    m_journal.push_back(entry);
  }
  std::vector<std::string> m_journal;
  std::size_t m_seenAccessors = 0;
};

}  // namespace VYXBexel_API::test
