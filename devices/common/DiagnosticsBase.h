#pragma once
// The self-test interface of a device family behind the EST_ exports
// (cDiagnosticsBexel, cDiagnosticsOrlin): 13 slots (comments) shared with the
// interface library. The base holds the device manager, the RF control and the
// table of test limits; every operation is the series'.

#include <array>
#include <cstdint>
#include <map>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class DataManagerBase;
class RFControlBase;

class DiagnosticsBase {
 public:
  static constexpr int kSlotCount = 13;
  static constexpr int kLimitsPerTest = 5;
  using TestLimits = std::array<double, kLimitsPerTest>;

  DiagnosticsBase(DataManagerBase& manager, RFControlBase& rfControl);
  DiagnosticsBase(const DiagnosticsBase&) = delete;
  DiagnosticsBase& operator=(const DiagnosticsBase&) = delete;

  /*  0 */ virtual ~DiagnosticsBase();
  /*  1 */ virtual ReturnStatus EST_RunTest(int testId, int* result) = 0;
  // text: room for 299 characters and the terminating zero.
  /*  2 */ virtual ReturnStatus EST_QueryStatus(int testId, int* status, char* text) = 0;
  /*  3 */ virtual ReturnStatus EST_StartNewTestSet(const char* folder) = 0;
  /*  4 */ virtual ReturnStatus EST_RunPOST(int level) = 0;
  /*  5 */ virtual bool EST_GetPOSTSuccess() = 0;
  /*  6 */ virtual double EST_readADCPower(int samples, bool* overrange) = 0;  // dB
  /*  7 */ virtual void EST_SetAllDefaultLimits() = 0;
  /*  8 */ virtual void EST_SetTestLimit(int testId, int index, double value) = 0;
  /*  9 */ virtual void EST_GetTestLimit(int testId, int index, double* value) = 0;
  /* 10 */ virtual void EST_SaveTestLimits(const char* folder) = 0;
  /* 11 */ virtual ReturnStatus EST_LoadTestLimits(const char* folder) = 0;
  /* 12 */ virtual const char* EST_GetTestName(int testId) = 0;

 protected:
  // The limits of a test, five zeros when the identifier is first touched.
  TestLimits& Limits(int testId) { return m_limits[testId]; }
  const std::map<std::int32_t, TestLimits>& AllLimits() const { return m_limits; }

  DataManagerBase* m_manager;
  RFControlBase* m_rfControl;
  std::map<std::int32_t, TestLimits> m_limits;
};

}  // namespace VYX_API
