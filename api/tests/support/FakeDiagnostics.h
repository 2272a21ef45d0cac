#pragma once
// Stand-in self tests of a device family for tests of the device manager and
// the EST_ functions: records every call with its arguments (and the self-test
// levels it is asked to run, and those into an optional journal) and answers
// what the test chose; by default every test passes. Not thread-safe.
#include <ostream>
#include <string>
#include <vector>

#include "api/tests/support/FakeJournal.h"
#include "devices/common/DiagnosticsBase.h"

namespace VYX_API::test {

class FakeDiagnostics : public DiagnosticsBase {
 public:
  // One call: the operation's name, its numeric arguments in order (test
  // identifiers, indices, levels, values), its pointer arguments as given and
  // the text of its folder argument.
  struct Call {
    std::string name;
    std::vector<double> numbers;
    std::vector<const void*> pointers;
    std::string folder;
    bool operator==(const Call&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Call& call);
  };

  FakeDiagnostics(DataManagerBase& manager, RFControlBase& rfControl, FakeJournal* journal = nullptr);
  ~FakeDiagnostics() override;

  std::vector<int> postLevels;  // EST_RunPOST levels, in order
  std::vector<Call> calls;      // every call but the destructor, in order

  // The answers.  status: of every operation with a status (after a null
  // result pointer, which gives 302).
  ReturnStatus status = noError;
  bool postSuccess = true;
  std::string testName = "fake test";
  int testResult = 0;                // written by EST_RunTest
  int queryStatus = 0;               // written by EST_QueryStatus
  std::string queryText = "passed";  // its text (at most 299 characters)
  double adcPowerDb = 0.0;

  ReturnStatus EST_RunTest(int testId, int* result) override;
  ReturnStatus EST_QueryStatus(int testId, int* status, char* text) override;
  ReturnStatus EST_StartNewTestSet(const char* folder) override;
  ReturnStatus EST_RunPOST(int level) override;
  bool EST_GetPOSTSuccess() override;
  double EST_readADCPower(int samples, bool* overrange) override;
  void EST_SetAllDefaultLimits() override;
  void EST_SetTestLimit(int testId, int index, double value) override;
  void EST_GetTestLimit(int testId, int index, double* value) override;
  void EST_SaveTestLimits(const char* folder) override;
  ReturnStatus EST_LoadTestLimits(const char* folder) override;
  const char* EST_GetTestName(int testId) override;

 private:
  void Record(const char* name, std::vector<double> numbers, std::vector<const void*> pointers = {},
              const char* folder = nullptr);

  FakeJournal* m_journal;
};

}  // namespace VYX_API::test
