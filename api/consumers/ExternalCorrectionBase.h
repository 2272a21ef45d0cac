#pragma once
// The interface through which the device libraries' channel corrections ask
// for the external gain (in dB) that the client's correction tables add at
// a set of frequencies.  The device manager keeps the one implementation
// (ExternalCorrection) and hands it to the channel correction before a run.
// Slot order (comments) is shared with the device libraries.
#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"

namespace VYX_API {

struct ExternalCorrectionTable;

class ExternalCorrectionBase {
 public:
  ExternalCorrectionBase() = default;
  ExternalCorrectionBase(const ExternalCorrectionBase&) = delete;
  ExternalCorrectionBase& operator=(const ExternalCorrectionBase&) = delete;

  /* 0 */ virtual ~ExternalCorrectionBase() = default;
  // Replaces the three tables (each may be disabled).
  /* 1 */ virtual ReturnStatus SetTables(const ExternalCorrectionTable* table1, const ExternalCorrectionTable* table2,
                                         const ExternalCorrectionTable* table3) = 0;
  // *out: the total external gain in dB at frequencyHz.
  /* 2 */ virtual ReturnStatus GetCorrectionAt(double* out, double frequencyHz) = 0;
  // out: the total external gain in dB at every frequency of frequenciesHz.
  /* 3 */ virtual ReturnStatus GetCorrection(DSPL::VecReal64& out, const DSPL::VecReal64& frequenciesHz) = 0;
};

}  // namespace VYX_API
