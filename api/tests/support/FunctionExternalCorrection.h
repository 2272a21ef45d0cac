#pragma once
// Test and benchmark helper: the user's external corrections as one
// function of frequency (dB), for the channel corrections that ask for them.
#include <functional>
#include <utility>

#include "api/consumers/ExternalCorrectionBase.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {

class FunctionExternalCorrection final : public ExternalCorrectionBase {
 public:
  explicit FunctionExternalCorrection(std::function<double(double)> gainDb) : m_gainDb(std::move(gainDb)) {}
  ReturnStatus SetTables(const ExternalCorrectionTable*, const ExternalCorrectionTable*,
                         const ExternalCorrectionTable*) override {
    return 0;
  }
  ReturnStatus GetCorrectionAt(double* out, double frequencyHz) override {
    *out = m_gainDb(frequencyHz);
    return 0;
  }
  ReturnStatus GetCorrection(DSPL::VecReal64& out, const DSPL::VecReal64& frequenciesHz) override {
    out.Resize(frequenciesHz.GetSize());
    for (int i = 0; i < frequenciesHz.GetSize(); ++i) out[i] = m_gainDb(frequenciesHz[i]);
    return 0;
  }

 private:
  std::function<double(double)> m_gainDb;
};

}  // namespace VYX_API::test
