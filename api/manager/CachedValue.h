#pragma once
// CachedValueBase with its value; a new one holds the lowest value of its type
// ("unknown") with the changed flag set.

#include <cstdint>
#include <limits>

#include "api/manager/CachedValueBase.h"

namespace VYX_API {

template <class T>
class CachedValue : public CachedValueBase {
 public:
  T value = std::numeric_limits<T>::lowest();
};

}  // namespace VYX_API
