// The REFTIME_ functions of the C interface: the manager's reference point
// between the instrument's time stamps and calendar time, and the
// conversions through it.  Each checks the connection first.
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/RefTime.h"
#include "api/manager/cDataManager.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

// The call goes to the manager itself, like the setter and the time stamp rate, while the
// conversions below go to its RefTime object.
ReturnStatus REFTIME_GetReferenceTimeSource(int* source) {
  return ConnectedStatus("REFTIME_GetReferenceTimeSource",
                         [&](cDataManager& m) { return m.GetReferenceTimeSource(source); });
}

// The three values form one point: the calendar time, split into whole seconds and nanoseconds,
// that belongs to the given time stamp. Points entered through this call are tagged SOURCE_USER.
ReturnStatus REFTIME_SetReferenceTime(int64_t seconds, uint64_t nanoseconds, uint64_t timestamp) {
  return ConnectedStatus("REFTIME_SetReferenceTime", [&](cDataManager& m) {
    return m.SetReferenceTime(seconds, nanoseconds, timestamp, VYX_API::RefTime::SOURCE_USER);
  });
}

ReturnStatus REFTIME_GetReferenceTime(int64_t* seconds, uint64_t* nanoseconds, uint64_t* timestamp) {
  return ConnectedStatus("REFTIME_GetReferenceTime", [&](cDataManager& m) {
    return m.ReferenceTime().GetReferenceTime(seconds, nanoseconds, timestamp);
  });
}

ReturnStatus REFTIME_GetTimestampRate(uint64_t* rate) {
  return ConnectedStatus("REFTIME_GetTimestampRate", [&](cDataManager& m) { return m.GetTimestampRate(rate); });
}

// The counter is read once and both outputs come from that reading, so the time stamp and the
// calendar time name the same instant. Two separate client calls would not give that.
ReturnStatus REFTIME_GetCurrentTime(int64_t* seconds, uint64_t* nanoseconds, uint64_t* timestamp) {
  return ConnectedStatus("REFTIME_GetCurrentTime", [&](cDataManager& m) {
    const std::uint64_t now = m.GetCurrentTimestamp();
    // The time stamp is optional. It is written before the conversion, so the client has it even
    // when the conversion returns an error.
    if (timestamp != nullptr) *timestamp = now;
    return m.ReferenceTime().GetTimeFromTimestamp(now, seconds, nanoseconds);
  });
}

ReturnStatus REFTIME_GetTimeFromTimestamp(uint64_t timestamp, int64_t* seconds, uint64_t* nanoseconds) {
  return ConnectedStatus("REFTIME_GetTimeFromTimestamp", [&](cDataManager& m) {
    return m.ReferenceTime().GetTimeFromTimestamp(timestamp, seconds, nanoseconds);
  });
}

// The inverse of REFTIME_GetTimeFromTimestamp. Both use the manager's current reference point, so
// a pair of conversions belongs together only while that point stays the same.
ReturnStatus REFTIME_GetTimestampFromTime(int64_t seconds, uint64_t nanoseconds, uint64_t* timestamp) {
  return ConnectedStatus("REFTIME_GetTimestampFromTime", [&](cDataManager& m) {
    return m.ReferenceTime().GetTimestampFromTime(seconds, nanoseconds, timestamp);
  });
}

ReturnStatus REFTIME_GetIntervalSinceRefTimeSet(double* seconds) {
  return ConnectedStatus("REFTIME_GetIntervalSinceRefTimeSet",
                         [&](cDataManager& m) { return m.ReferenceTime().GetIntervalSinceRefTimeSet(seconds); });
}
