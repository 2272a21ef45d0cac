#pragma once
// Distance-to-fault planning: before a client sets up a VNA measurement it
// may ask which frequency plan (start, stop, point count) reaches a wanted
// maximum distance along the cable, or which distances a given span gives.
// The planner offers up to three plans, of at most 201, 1,001 and 5,001
// points, and keeps a small planning state: the band and the span limits
// the client set, the grid of the last plan, the centre-frequency limits for
// its span and the distances to report.  The C interface's VNA_DTFSetup_
// functions reach the one state of the process (Process()); the state is not
// per instrument.
//
// Steps and spans are planned as whole multiples of 10 Hz; u, the grid step
// in those units, is freqStep / 10 truncated.  The planning runs in 64-bit
// integers; values that would not fit them (a wanted distance of zero asks
// for an infinite step) are held at +-2^40 units, far beyond any plan, so a
// plan never loops without end and never overflows.
//
// Not locked: calls that change the state must not overlap (the C interface
// runs one VNA call at a time).
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class cHW;

// One plan.
struct DTFPlanOption {
  bool valid = false;
  std::int32_t points = 0;       // N
  double freqStepHz = 0.0;
  double spanHz = 0.0;
  double maxDistanceM = 0.0;
  double resolutionM = 0.0;      // maximum distance / (N - 1)
};

class DEVICE_EXPORT VNADTFSetup {
 public:
  // Plans a planning run fills: 201, 1,001 and 5,001 points at most.
  static constexpr int kOptionCount = 3;
  // Half the speed of light in a vacuum, m/s: the round trip halves it.
  static constexpr double kHalfLightSpeed = 149896229.0;
  // Returned by both plan requests; no meaning is known to it.
  static constexpr double kFixedOutput = 2.5;

  // The initial state (see the fields).
  VNADTFSetup() = default;

  // The process's one planning state, in its initial state until changed.
  static VNADTFSetup& Process();

  // maxDistanceLimit = max, reportedMinDistance = min, reportedMaxDistance =
  // max.  302 with nothing changed when either value is not a finite number.
  ReturnStatus SetMinMaxDistValues(double minM, double maxM);
  // bandUpper = max, bandLower = min, minSpan = 1e6, maxSpan = max - min.
  // 302 with nothing changed when either value is not a finite number.
  ReturnStatus SetMinMaxBandwidthValues(double minHz, double maxHz);

  // The plan that reaches wantedDistance (m) around centerFreq (Hz) for the
  // velocity factor Vp, on the hardware object's tracking-generator grid.
  // option picks one of the valid plans (clamped to them); check is only
  // tested for zero.  With a valid plan: its index, 2.5, its resolution and
  // maximum distance, start and stop around the centre, N and the number of
  // valid plans.  With none: option 2, zeros, the centre limits before the
  // request as start and stop.  302 for a missing output among the first
  // six, Vp or check zero, or a value that is not a finite number;
  // outNumPoints and outNumOptions may be null.
  ReturnStatus DTFResultsByDistanceReq(cHW& hw, double wantedDistance, double centerFreq, double Vp, double check,
                                       int option, int* outOption, double* outFixed, double* outResolution,
                                       double* outMaxDistance, double* outStart, double* outStop, int* outNumPoints,
                                       int* outNumOptions);
  // The plan of a span of spanLimit Hz (held to the span limits) around
  // centerFreq; the grid is the tracking generator's, coarsened so that the
  // maximum distance stays near 1,500 m.  The first argument is not used.
  // Outputs as DTFResultsByDistanceReq; 302 for a missing output among the
  // first six, or a Vp, centre or span limit that is not a number.
  ReturnStatus DTFResultsByBandwidthLimit(cHW& hw, double ignored, double centerFreq, double Vp, double spanLimit,
                                          int option, int* outOption, double* outFixed, double* outResolution,
                                          double* outMaxDistance, double* outStart, double* outStop,
                                          int* outNumPoints, int* outNumOptions);
  // The distances, spans and centres to offer the client.  302 for a
  // missing output.
  ReturnStatus DTFMinMaxValuesReq(double* minDistance, double* maxDistance, double* minSpan, double* maxSpan,
                                  double* minCenter, double* maxCenter) const;

  // The centre limits for a span (Hz, held to the span limits): half the
  // span inside the band, the maximum 1 MHz above the minimum when the band
  // leaves no room.
  void DTFUpdateCenterLimits(double spanHz);

  // The step s (10 Hz units) for a = Vp x c / 2 and the wanted maximum
  // distance D (m), and the distance D' = a / (10 s) it reaches; false when
  // no step on the grid reaches D.
  bool DTFChooseStep(double a, double D, std::int64_t& s, double& reached) const;
  // The three plans for a and a wanted distance; the number of valid plans
  // counted from the first (0 when the 201-point plan is invalid).
  int PlanByDistance(double a, double D, DTFPlanOption (&options)[kOptionCount]) const;
  // The three plans for a and a span limit (Hz); counted as PlanByDistance.
  int PlanBySpan(double a, double spanLimit, DTFPlanOption (&options)[kOptionCount]) const;

  double GetFreqStep() const { return freqStep; }
  double GetMinSpan() const { return minSpan; }
  double GetMaxSpan() const { return maxSpan; }
  double GetMinCenter() const { return minCenter; }
  double GetMaxCenter() const { return maxCenter; }

 private:
  // The grid step in 10 Hz units.
  std::int64_t GridUnits() const;
  // The client's outputs of a plan request; the last two may be null.
  struct PlanOutputs {
    int* option;
    double* fixed;
    double* resolution;
    double* maxDistance;
    double* start;
    double* stop;
    int* numPoints;
    int* numOptions;
    bool Present() const {
      return option != nullptr && fixed != nullptr && resolution != nullptr && maxDistance != nullptr &&
             start != nullptr && stop != nullptr;
    }
  };
  // The outputs of a plan request and the centre limits for its span.
  void ReportPlan(const DTFPlanOption (&options)[kOptionCount], int count, double centerFreq, int option,
                  const PlanOutputs& out);
  // Notes the kind and velocity factor of the plan just made, and the
  // maximum distance its grid reaches.
  void RecordPlan(bool planByDistance, double Vp);

  double maxDistanceLimit = 1500.0;  // largest distance reported, m
  double maxSpan = 1e9;              // largest span a plan may use, Hz
  double minSpan = 1e6;              // smallest span, Hz
  double bandUpper = 7.5e9;          // usable band, Hz
  double bandLower = 1e7;
  double freqStep = 1e5;             // grid of the plans, Hz
  double maxCenter = 1e9;            // centre limits for the last span, Hz
  double minCenter = 1e7;
  bool byDistance = true;            // the last plan was made by distance
  double lastVp = 0.0;               // velocity factor of the last plan
  double reportedMinDistance = 3.0;  // distances reported to the client, m
  double reportedMaxDistance = 1500.0;
};

}  // namespace VYX_API
