#pragma once
// The series part of the device manager: the external frequency reference and
// LO1 programming outside a full tune. The manager forwards these nine slots
// to the device library's object (DataManagerBexel, DataManagerOrlin).

#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class DataManagerProduct {
 public:
  static constexpr int kSlotCount = 9;

  DataManagerProduct() = default;
  DataManagerProduct(const DataManagerProduct&) = delete;
  DataManagerProduct& operator=(const DataManagerProduct&) = delete;

  /* 0 */ virtual ~DataManagerProduct();
  /* 1 */ virtual void GetProductData();
  // *out = true (reset on error allowed), 0; a null pointer is left alone.
  /* 2 */ virtual ReturnStatus AllowResetOnError(bool* out);
  /* 3 */ virtual double GetLO1Freq();  // Hz
  /* 4 */ virtual void SetLO1Freq(double lo1, double cf, bool flag);
  /* 5 */ virtual void SetLO1FreqOnly(double lo1);
  /* 6 */ virtual ReturnStatus SetExternalRefEnable(bool enable);
  /* 7 */ virtual ReturnStatus GetExternalRefEnable(bool* out);
  /* 8 */ virtual std::int64_t GetLastElapsedExtRefLockTimeMilliseconds();
};

}  // namespace VYX_API
