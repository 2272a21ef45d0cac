#pragma once
// Stand-in self tests of a device family for tests of the device manager:
// records the self-test levels it is asked to run (and every call into an
// optional journal); every test passes. Not thread-safe.
#include <vector>

#include "api/tests/support/FakeJournal.h"
#include "devices/common/DiagnosticsBase.h"

namespace VYX_API::test {

class FakeDiagnostics : public DiagnosticsBase {
 public:
  FakeDiagnostics(DataManagerBase& manager, RFControlBase& rfControl, FakeJournal* journal = nullptr);
  ~FakeDiagnostics() override;

  std::vector<int> postLevels;  // EST_RunPOST levels, in order

  ReturnStatus EST_RunTest(int testId, int* result) override;
  ReturnStatus EST_QueryStatus(int testId, int* status, char* text) override;
  ReturnStatus EST_StartNewTestSet(const char* folder) override { return noError; }
  ReturnStatus EST_RunPOST(int level) override;
  bool EST_GetPOSTSuccess() override { return true; }
  double EST_readADCPower(int samples, bool* overrange) override;
  void EST_SetAllDefaultLimits() override {}
  void EST_SetTestLimit(int testId, int index, double value) override;
  void EST_GetTestLimit(int testId, int index, double* value) override;
  void EST_SaveTestLimits(const char* folder) override {}
  ReturnStatus EST_LoadTestLimits(const char* folder) override { return noError; }
  const char* EST_GetTestName(int testId) override { return "fake test"; }

 private:
  FakeJournal* m_journal;
};

}  // namespace VYX_API::test
