/*
 * Reshapes the frequency array of a sweep request in place, so that a sweep can be made from it.
 * Each entry point first rejects an unusable count or array and takes the usable range from the
 * manager: clipping cuts off what lies outside it, the range check only reads the two ends, and
 * alignment overwrites the array with an evenly spaced list on the hardware's grid. Nothing is
 * allocated, so a result never has more points than the request came with. Ascending order is
 * assumed: clipping stops at the first point that fits and cuts at the first one above the
 * maximum.
 */
#include "api/swept/VNAFrequencyList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/manager/DataManagerBase.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cHW.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

namespace {

// The count and array of a client's record are usable.
bool VnaListIsSound(const VNASweepRequest& req) {
  return req.NumPoints >= 0 && (req.NumPoints == 0 || req.Freqs != nullptr);
}

// Reads the first and the last element, so it needs at least one point; AlignFrequencyList has
// returned before this for fewer than two.
void LogVnaFrequencyList(const char* title, const VNASweepRequest& req) {
  const double* f = req.Freqs;
  const int n = req.NumPoints;
  VYX_USB_LOG(LOG_VNA, "%s", title);
  VYX_USB_LOG(LOG_VNA, "   FreqStartHz  = %1.6f MHz", f[0] / 1e6);
  VYX_USB_LOG(LOG_VNA, "   FreqStopHz   = %1.6f MHz", f[n - 1] / 1e6);
  VYX_USB_LOG(LOG_VNA, "   Num.ofPoints = %d", n);
}

}  // namespace

ReturnStatus LimitFrequencyList(DataManagerBase& manager, VNASweepRequest& req) {
  if (!VnaListIsSound(req)) return errorParameter;
  double minHz = 0.0, maxHz = 0.0;
  if (const ReturnStatus status = manager.GetVNAMinMaxFreq(&minHz, &maxHz); status != noError) return status;
  const int asked = req.NumPoints;
  double* f = req.Freqs;
  int count = asked;
  int first = 0;
  while (first < count && !(f[first] >= minHz)) ++first;
  if (first > 0) {
    count -= first;
    // Source and destination overlap, which memmove allows and memcpy does not.
    std::memmove(f, f + first, static_cast<std::size_t>(count) * sizeof(double));
  }
  int end = 0;
  while (end < count && !(f[end] > maxHz)) ++end;
  count = end;
  // The array has room for two points because at least two were asked for. With a range of 10 to
  // 100, the list 100, 150 keeps only 100, which is the maximum, and becomes 10, 100.
  if (asked >= 2 && count < 2) {
    if (count == 1) {
      const double lone = f[0];
      if (maxHz > lone) {
        f[1] = maxHz;
      } else {
        f[0] = minHz;
        f[1] = lone;
      }
    } else {
      f[0] = minHz;
      f[1] = maxHz;
    }
    count = 2;
  }
  req.NumPoints = count;
  return noError;
}

ReturnStatus ValidateFrequencyRange(DataManagerBase& manager, const VNASweepRequest& req) {
  if (!VnaListIsSound(req)) return errorParameter;
  double minHz = 0.0, maxHz = 0.0;
  if (const ReturnStatus status = manager.GetVNAMinMaxFreq(&minHz, &maxHz); status != noError) return status;
  if (req.NumPoints == 0) return noError;
  // The comparisons are negated so that a NaN at either end fails too.
  if (!(req.Freqs[0] >= minHz) || !(req.Freqs[req.NumPoints - 1] <= maxHz)) return errorParameter;
  return noError;
}

ReturnStatus AlignFrequencyList(DataManagerBase& manager, VNASweepRequest& req) {
  if (!VnaListIsSound(req)) return errorParameter;
  const int n = req.NumPoints;
  if (n < 2) return noError;
  LogVnaFrequencyList("Requested values for frequency list:", req);
  cHW* hw = manager.GetHW();
  if (hw == nullptr) return errorNotConnected;
  const double step = hw->GetTgFreqResolution();
  // Without a grid step (an instrument without a tracking generator) there
  // is no grid to lay the list on.
  if (!DSPL::MathUtils::IsPositiveFinite(step)) return errorNotSupported;
  double minHz = 0.0, maxHz = 0.0;
  if (const ReturnStatus status = manager.GetVNAMinMaxFreq(&minHz, &maxHz); status != noError) return status;

  double* f = req.Freqs;
  double start = f[0];
  double stop = f[n - 1];
  // Equal ends would give a spacing of zero. With a range of 10 to 100 and both ends at 90, the
  // margin below (80) exceeds the one above (10), so the start moves down.
  if (start == stop) {
    if ((start - minHz) > (maxHz - stop)) {
      start -= step;
    } else {
      stop += step;
    }
  }
  const double alignedStart = std::max(minHz, std::trunc(start / step) * step);
  double alignedStop = std::trunc(stop / step) * step;
  // The stop is rounded up where the start is rounded down, so the requested span stays covered:
  // on a grid of 10, a stop of 95 becomes 100 and 90 stays 90.
  if (alignedStop != stop) alignedStop += step;
  alignedStop = std::min(maxHz, alignedStop);

  // At most n points are stored: the start, n - 2 grid points, the stop.
  int count = 0;
  f[count++] = alignedStart;
  const double spacing = (alignedStop - alignedStart) / (n - 1);
  for (int k = 1; k <= n - 2; ++k) {
    const double v = hw->RoundToTgFreqResolution(alignedStart + k * spacing);
    // The stop is appended after the loop, so a point this close would nearly repeat it.
    if (std::fabs(v - alignedStop) < step) break;
    if (v != f[count - 1]) f[count++] = v;
  }
  f[count++] = alignedStop;
  req.NumPoints = count;
  LogVnaFrequencyList("Final values for frequency list:", req);
  return noError;
}

}  // namespace VYX_API
