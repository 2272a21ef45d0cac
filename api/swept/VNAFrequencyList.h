#pragma once
// Preparation of a client's VNA frequency list before any calibration or
// measurement uses it: the list is clipped to the instrument's VNA range,
// checked against it, and laid onto the tracking generator's frequency grid.
// The C interface runs LimitFrequencyList before a measurement is set up;
// the VNA engine runs ValidateFrequencyRange and AlignFrequencyList when it
// sets up a calibration or a measurement.  All three rewrite (or read) the
// client's array and point count in place.
//
// The range comes from the device manager's GetVNAMinMaxFreq, the grid from
// the manager's hardware object (GetTgFreqResolution, RoundToTgFreqResolution).
// A list of a negative count, or of points without an array, is refused with
// 302 and left alone.  Callers must not run two of these on one record at once.
#include "api/manager/ReturnStatus.h"
#include "api/swept/VNASweepRequest.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DataManagerBase;

// Drops the points below the VNA minimum (moving the rest to the front) and
// those above the maximum.  A request of two or more points that keeps fewer
// than two becomes two points: [f, max] around a lone point f below the
// maximum, [min, f] for one at it, [min, max] when none is left.  An error of
// GetVNAMinMaxFreq is returned with the list unchanged.
DEVICE_EXPORT ReturnStatus LimitFrequencyList(DataManagerBase& manager, VNASweepRequest& req);

// 0 for an empty list or one within the VNA range; 302 when the first point
// lies below the minimum or the last above the maximum (a frequency that is
// not a number counts as outside).  An error of GetVNAMinMaxFreq is returned.
DEVICE_EXPORT ReturnStatus ValidateFrequencyRange(DataManagerBase& manager, const VNASweepRequest& req);

// Keeps the first and last requested frequencies and the count, moved onto
// the tracking generator's grid, and regenerates the points between them as
// an evenly spaced list rounded to the grid (points that round onto their
// neighbour, or to within one step of the stop, are dropped, so the count
// can shrink).  Equal start and stop are first pulled one step apart towards
// the larger margin of the VNA range.  The requested and final lists are
// logged under LOG_VNA.  A list of fewer than two points is left alone.
// With no hardware object (101), a grid step that is not a positive number
// (9901: no tracking generator) or an error of GetVNAMinMaxFreq the list is
// left alone and the status returned.
DEVICE_EXPORT ReturnStatus AlignFrequencyList(DataManagerBase& manager, VNASweepRequest& req);

}  // namespace VYX_API
