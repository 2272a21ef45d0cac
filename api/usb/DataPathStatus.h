#pragma once
// The reasons for which the producer marks the instrument disconnected (its data path is
// lost), as ReturnStatus codes.
#include "api/manager/ReturnStatus.h"

namespace VYX_API {

namespace DataPathStatus {
inline constexpr ReturnStatus DEVICE_REMOVED = 3101;        // removal notice
inline constexpr ReturnStatus NO_DATA = 3103;               // ten failed waits
inline constexpr ReturnStatus TRANSFER_NOT_STARTED = 3104;  // a read could not be queued again
inline constexpr ReturnStatus TRANSFER_INCOMPLETE = 3106;   // a read completed short or failed
inline constexpr ReturnStatus PLAYBACK_END = 1210;          // end of a played-back file
}  // namespace DataPathStatus

}  // namespace VYX_API
