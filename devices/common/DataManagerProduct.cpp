/*
 * Gives each series slot a neutral default, so a derived device manager overrides just the
 * operations its hardware has.
 */
#include "devices/common/DataManagerProduct.h"

namespace VYX_API {

DataManagerProduct::~DataManagerProduct() = default;

void DataManagerProduct::GetProductData() {}

// The status is noError even for a null pointer, so it does not tell whether a value was stored.
ReturnStatus DataManagerProduct::AllowResetOnError(bool* out) {
  if (out) *out = true;
  return noError;
}

double DataManagerProduct::GetLO1Freq() { return 0.0; }

void DataManagerProduct::SetLO1Freq(double lo1, double cf, bool flag) {}

void DataManagerProduct::SetLO1FreqOnly(double lo1) {}

ReturnStatus DataManagerProduct::SetExternalRefEnable(bool enable) { return noError; }

ReturnStatus DataManagerProduct::GetExternalRefEnable(bool* out) { return noError; }

std::int64_t DataManagerProduct::GetLastElapsedExtRefLockTimeMilliseconds() { return 0; }

}  // namespace VYX_API
