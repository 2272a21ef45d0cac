/*
 * Logs each self-test call and then answers it from public fields the test has set. Recording
 * comes first, so a call refused for a null pointer still appears in calls. Test limits are the
 * one thing that is really kept: the setter and getter share the storage behind Limits. The
 * journal receives just the POST runs and the deletion.
 */
#include "api/tests/support/FakeDiagnostics.h"

#include <cstring>
#include <string>

#include "api/exports/ExportText.h"

namespace VYX_API::test {

// The caller's room for the text of EST_QueryStatus, its terminating zero included.
constexpr std::size_t kFakeQueryTextBytes = 300;

// Prints a call as it might be written, such as EST_SetTestLimit(3, 1, 2.5). The separator starts
// empty and becomes a comma after the first argument.
std::ostream& operator<<(std::ostream& out, const FakeDiagnostics::Call& call) {
  out << call.name << "(";
  const char* separator = "";
  for (double n : call.numbers) {
    out << separator << n;
    separator = ", ";
  }
  for (const void* p : call.pointers) {
    out << separator << p;
    separator = ", ";
  }
  // An empty folder is left out, so null and empty folder arguments differ in print only by their
  // pointer.
  if (!call.folder.empty()) out << separator << '"' << call.folder << '"';
  return out << ")";
}

FakeDiagnostics::FakeDiagnostics(DataManagerBase& manager, RFControlBase& rfControl, FakeJournal* journal)
    : DiagnosticsBase(manager, rfControl), m_journal(journal) {}

FakeDiagnostics::~FakeDiagnostics() {
  if (m_journal) m_journal->Add("delete diagnostics");
}

void FakeDiagnostics::Record(const char* name, std::vector<double> numbers, std::vector<const void*> pointers,
                             const char* folder) {
  // A null folder is stored as empty text, since a std::string must not be built from a null
  // pointer.
  calls.push_back(Call{name, std::move(numbers), std::move(pointers), folder != nullptr ? folder : ""});
}

ReturnStatus FakeDiagnostics::EST_RunTest(int testId, int* result) {
  Record("EST_RunTest", {double(testId)}, {result});
  // Null wins over the chosen status. Otherwise the result is written even when status is an
  // error.
  if (result == nullptr) return errorParameter;
  *result = testResult;
  return status;
}

ReturnStatus FakeDiagnostics::EST_QueryStatus(int testId, int* statusOut, char* text) {
  Record("EST_QueryStatus", {double(testId)}, {statusOut, text});
  // Both pointers are checked before either is written, so a refused call changes no output.
  if (statusOut == nullptr || text == nullptr) return errorParameter;
  *statusOut = queryStatus;
  // The interface passes no buffer size, so the copy is bounded by the constant.
  CopyText(text, kFakeQueryTextBytes, queryText);
  return status;
}

ReturnStatus FakeDiagnostics::EST_StartNewTestSet(const char* folder) {
  Record("EST_StartNewTestSet", {}, {folder}, folder);
  return status;
}

ReturnStatus FakeDiagnostics::EST_RunPOST(int level) {
  Record("EST_RunPOST", {double(level)});
  // Kept besides calls so that a test can compare the levels as plain integers.
  postLevels.push_back(level);
  if (m_journal) m_journal->Add("diagnostics EST_RunPOST(" + std::to_string(level) + ")");
  return status;
}

bool FakeDiagnostics::EST_GetPOSTSuccess() {
  Record("EST_GetPOSTSuccess", {});
  return postSuccess;
}

double FakeDiagnostics::EST_readADCPower(int samples, bool* overrange) {
  Record("EST_readADCPower", {double(samples)}, {overrange});
  // Optional output: the power is returned whether or not it is given.
  if (overrange != nullptr) *overrange = false;
  return adcPowerDb;
}

// Leaves the stored limits untouched, so values set earlier can still be read back.
void FakeDiagnostics::EST_SetAllDefaultLimits() { Record("EST_SetAllDefaultLimits", {}); }

void FakeDiagnostics::EST_SetTestLimit(int testId, int index, double value) {
  Record("EST_SetTestLimit", {double(testId), double(index), value});
  // An index outside 0 to kLimitsPerTest - 1 is recorded but stores nothing.
  if (index >= 0 && index < kLimitsPerTest) Limits(testId)[index] = value;
}

void FakeDiagnostics::EST_GetTestLimit(int testId, int index, double* value) {
  Record("EST_GetTestLimit", {double(testId), double(index)}, {value});
  // With a bad index the caller's value stays as it was, so it should be initialised beforehand.
  if (value != nullptr && index >= 0 && index < kLimitsPerTest) *value = Limits(testId)[index];
}

void FakeDiagnostics::EST_SaveTestLimits(const char* folder) { Record("EST_SaveTestLimits", {}, {folder}, folder); }

ReturnStatus FakeDiagnostics::EST_LoadTestLimits(const char* folder) {
  // Reads no file; the limits in memory stay the same.
  Record("EST_LoadTestLimits", {}, {folder}, folder);
  return status;
}

const char* FakeDiagnostics::EST_GetTestName(int testId) {
  Record("EST_GetTestName", {double(testId)});
  // The same name serves every test identifier. The pointer is valid until testName changes or
  // this object is destroyed.
  return testName.c_str();
}

}  // namespace VYX_API::test
