#include "api/tests/support/FakeDiagnostics.h"

#include <cstring>
#include <string>

namespace VYX_API::test {

FakeDiagnostics::FakeDiagnostics(DataManagerBase& manager, RFControlBase& rfControl, FakeJournal* journal)
    : DiagnosticsBase(manager, rfControl), m_journal(journal) {}

FakeDiagnostics::~FakeDiagnostics() {
  if (m_journal) m_journal->Add("delete diagnostics");
}

ReturnStatus FakeDiagnostics::EST_RunTest(int, int* result) {
  if (result == nullptr) return errorParameter;
  *result = 0;
  return noError;
}

ReturnStatus FakeDiagnostics::EST_QueryStatus(int, int* status, char* text) {
  if (status == nullptr || text == nullptr) return errorParameter;
  *status = 0;
  std::strcpy(text, "passed");
  return noError;
}

ReturnStatus FakeDiagnostics::EST_RunPOST(int level) {
  postLevels.push_back(level);
  if (m_journal) m_journal->Add("diagnostics EST_RunPOST(" + std::to_string(level) + ")");
  return noError;
}

double FakeDiagnostics::EST_readADCPower(int, bool* overrange) {
  if (overrange != nullptr) *overrange = false;
  return 0.0;
}

void FakeDiagnostics::EST_SetTestLimit(int testId, int index, double value) {
  if (index >= 0 && index < kLimitsPerTest) Limits(testId)[index] = value;
}

void FakeDiagnostics::EST_GetTestLimit(int testId, int index, double* value) {
  if (value != nullptr && index >= 0 && index < kLimitsPerTest) *value = Limits(testId)[index];
}

}  // namespace VYX_API::test
