/*
 * Starts the shared level at NONE, before any call to Set.
 */
#include "api/manager/PostLevel.h"

namespace VYX_API {

std::atomic<std::int32_t> PostLevel::s_level{PostLevel::NONE};

}  // namespace VYX_API
