#include "api/swept/VNADTFSetup.h"

#include <algorithm>
#include <cmath>

#include "devices/common/cHW.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

namespace {

// Planning values in 10 Hz units are held to +-2^40: the products with a
// point count (below 2^13) stay exact in a double and far from overflow.
constexpr std::int64_t kDtfUnitLimit = std::int64_t{1} << 40;

// v truncated towards zero into planning units (NaN gives 0).
std::int64_t DtfUnits(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(kDtfUnitLimit)) return kDtfUnitLimit;
  if (v <= -static_cast<double>(kDtfUnitLimit)) return -kDtfUnitLimit;
  return static_cast<std::int64_t>(v);
}

// The rounding of a real step x to the grid e used by both planners: the
// nearest multiple, at least one grid step.
std::int64_t DtfNearestStep(double x, double e) {
  const std::int64_t m = std::max<std::int64_t>(1, DtfUnits((x / e * 10.0 + 5.0) / 10.0));
  return DtfUnits(static_cast<double>(m) * e);
}

// The three plan shapes: the largest point count, the step count the
// distance planner fits into the span limit, and the smallest point count
// of each planner (the span planner's 1,001-point plan may go down to 202).
struct DtfPlanShape {
  std::int64_t maxPoints;
  std::int64_t fitSteps;
  std::int64_t minPointsByDistance;
  std::int64_t minPointsBySpan;
};
constexpr DtfPlanShape kDtfPlanShapes[VNADTFSetup::kOptionCount] = {
    {201, 10, 11, 11}, {1001, 500, 501, 202}, {5001, 1500, 1501, 1501}};

DTFPlanOption DtfMakeOption(double a, std::int64_t points, std::int64_t stepUnits, std::int64_t spanUnits) {
  DTFPlanOption o;
  o.valid = true;
  o.points = static_cast<std::int32_t>(points);
  o.freqStepHz = 10.0 * static_cast<double>(stepUnits);
  o.spanHz = 10.0 * static_cast<double>(spanUnits);
  o.maxDistanceM = a / o.freqStepHz;
  o.resolutionM = o.maxDistanceM / static_cast<double>(points - 1);
  return o;
}

int DtfCountValid(const DTFPlanOption (&options)[VNADTFSetup::kOptionCount]) {
  int count = 0;
  while (count < VNADTFSetup::kOptionCount && options[count].valid) ++count;
  return count;
}

// The tracking generator's step as the planner uses it: 0 when the hardware
// answers no usable step.
double DtfTgStep(cHW& hw) {
  const double step = hw.GetTgFreqResolution();
  return DSPL::MathUtils::IsPositiveFinite(step) ? step : 0.0;
}

}  // namespace

VNADTFSetup& VNADTFSetup::Process() {
  static VNADTFSetup state;
  return state;
}

ReturnStatus VNADTFSetup::SetMinMaxDistValues(double minM, double maxM) {
  if (!std::isfinite(minM) || !std::isfinite(maxM)) return errorParameter;
  maxDistanceLimit = maxM;
  reportedMinDistance = minM;
  reportedMaxDistance = maxM;
  return noError;
}

ReturnStatus VNADTFSetup::SetMinMaxBandwidthValues(double minHz, double maxHz) {
  if (!std::isfinite(minHz) || !std::isfinite(maxHz)) return errorParameter;
  bandUpper = maxHz;
  bandLower = minHz;
  minSpan = 1e6;
  maxSpan = maxHz - minHz;
  return noError;
}

std::int64_t VNADTFSetup::GridUnits() const { return DtfUnits(freqStep / 10.0); }

bool VNADTFSetup::DTFChooseStep(double a, double D, std::int64_t& s, double& reached) const {
  const std::int64_t u = GridUnits();
  double e = freqStep / 10.0;
  if (e == 0.0) e = 1.0;
  const double x = a / D / 10.0;
  s = DtfNearestStep(x, e);
  if (static_cast<double>(s) > std::trunc(x) && s > u) s -= u;
  // A grid finer than the 10 Hz unit rounds to no step at all.
  if (s <= 0) return false;
  reached = a / (static_cast<double>(s) * 10.0);
  if (D > reached) {
    if (s <= u) return false;
    s -= u;
    reached = a / (static_cast<double>(s) * 10.0);
  }
  return true;
}

int VNADTFSetup::PlanByDistance(double a, double D, DTFPlanOption (&options)[kOptionCount]) const {
  const std::int64_t spanUnits = DtfUnits(maxSpan / 10.0);
  const std::int64_t u = GridUnits();
  for (int o = 0; o < kOptionCount; ++o) {
    const DtfPlanShape& shape = kDtfPlanShapes[o];
    options[o] = DTFPlanOption{};
    std::int64_t s = 0;
    double reached = 0.0;
    if (!DTFChooseStep(a, D, s, reached)) continue;
    std::int64_t n = 0;
    if ((shape.maxPoints - 1) * s <= spanUnits) {
      n = shape.maxPoints;
    } else if (shape.fitSteps * s <= spanUnits) {
      n = spanUnits / s + 1;
    } else {
      // Coarser than the span allows: the step goes down the grid, from one
      // step below, to the first that fits the smallest point count (taken
      // at once rather than one grid step at a time), and the plan takes
      // the most points that then fit.
      if (u == 0 || spanUnits < 0) continue;
      s -= u;
      const std::int64_t fitMost = spanUnits / (shape.minPointsByDistance - 1);
      if (s > fitMost) s -= (s - fitMost + u - 1) / u * u;
      if (s < u) continue;
      n = std::min(shape.maxPoints, spanUnits / s + 1);
    }
    options[o] = DtfMakeOption(a, n, s, (n - 1) * s);
  }
  return DtfCountValid(options);
}

int VNADTFSetup::PlanBySpan(double a, double spanLimit, DTFPlanOption (&options)[kOptionCount]) const {
  const double sp = spanLimit < minSpan ? minSpan : std::min(maxSpan, spanLimit);
  const std::int64_t S = DtfUnits(sp / 10.0);
  const std::int64_t u = GridUnits();
  const double e = u != 0 ? static_cast<double>(u) : 1.0;
  for (int o = 0; o < kOptionCount; ++o) {
    const DtfPlanShape& shape = kDtfPlanShapes[o];
    const std::int64_t minPoints = shape.minPointsBySpan;
    options[o] = DTFPlanOption{};
    if (u == 0 || S < (minPoints - 1) * u) continue;
    std::int64_t n = 0, s = 0;
    bool found = false;
    // With S at least (minPoints - 1) u the first S takes a pair at the
    // latest with the smallest point count; the loop over S goes on only
    // as the steps of the plan are written.
    for (std::int64_t sPrime = S; !found && sPrime >= (minPoints - 1) * u; sPrime -= u) {
      for (std::int64_t points = shape.maxPoints; points >= minPoints; --points) {
        const double x = static_cast<double>(sPrime) / static_cast<double>(points - 1);
        std::int64_t step = DtfNearestStep(x, e);
        if (static_cast<double>(step) > std::trunc(x)) {
          if (step <= u) continue;
          step -= u;
        }
        n = points;
        s = step;
        found = true;
        break;
      }
    }
    if (!found) continue;
    std::int64_t span = (n - 1) * s;
    if (span != S) {
      // The step grows by grid steps while at least minPoints points fit
      // the span; the last step that fits is kept (taken at once).
      const std::int64_t fitMost = S / (minPoints - 1);
      if (s + u <= fitMost) {
        s += (fitMost - s) / u * u;
        n = S / s + 1;
        span = (n - 1) * s;
      }
    }
    options[o] = DtfMakeOption(a, n, s, span);
  }
  return DtfCountValid(options);
}

void VNADTFSetup::ReportPlan(const DTFPlanOption (&options)[kOptionCount], int count, double centerFreq, int option,
                             const PlanOutputs& out) {
  if (count >= 1) {
    const int k = std::clamp(option, 0, count - 1);
    const DTFPlanOption& plan = options[k];
    *out.option = k;
    *out.fixed = kFixedOutput;
    *out.resolution = plan.resolutionM;
    *out.maxDistance = plan.maxDistanceM;
    *out.start = centerFreq - plan.spanHz / 2.0;
    *out.stop = centerFreq + plan.spanHz / 2.0;
    if (out.numPoints != nullptr) *out.numPoints = plan.points;
    if (out.numOptions != nullptr) *out.numOptions = count;
    DTFUpdateCenterLimits(plan.spanHz);
  } else {
    *out.option = 2;
    *out.fixed = 0.0;
    *out.resolution = 0.0;
    *out.maxDistance = 0.0;
    *out.start = minCenter;
    *out.stop = maxCenter;
    if (out.numPoints != nullptr) *out.numPoints = 0;
    if (out.numOptions != nullptr) *out.numOptions = 0;
    DTFUpdateCenterLimits(2.6e9);
  }
}

void VNADTFSetup::RecordPlan(bool planByDistance, double Vp) {
  byDistance = planByDistance;
  lastVp = Vp;
  // Without a grid step the quotient is unbounded: the limit holds.
  const double reached = freqStep > 0.0 ? std::trunc(Vp * kHalfLightSpeed / freqStep) : maxDistanceLimit;
  reportedMaxDistance = std::min(maxDistanceLimit, reached);
}

ReturnStatus VNADTFSetup::DTFResultsByDistanceReq(cHW& hw, double wantedDistance, double centerFreq, double Vp,
                                                  double check, int option, int* outOption, double* outFixed,
                                                  double* outResolution, double* outMaxDistance, double* outStart,
                                                  double* outStop, int* outNumPoints, int* outNumOptions) {
  const PlanOutputs out{outOption, outFixed, outResolution, outMaxDistance, outStart, outStop, outNumPoints,
                        outNumOptions};
  if (!out.Present() || Vp == 0.0 || check == 0.0) return errorParameter;
  if (!std::isfinite(wantedDistance) || !std::isfinite(centerFreq) || !std::isfinite(Vp)) return errorParameter;
  const double step = DtfTgStep(hw);
  freqStep = step;
  minSpan = std::max(10.0 * step, 1e6);
  DTFPlanOption options[kOptionCount];
  const int count = PlanByDistance(Vp * kHalfLightSpeed, wantedDistance, options);
  ReportPlan(options, count, centerFreq, option, out);
  RecordPlan(true, Vp);
  return noError;
}

ReturnStatus VNADTFSetup::DTFResultsByBandwidthLimit(cHW& hw, double, double centerFreq, double Vp,
                                                     double spanLimit, int option, int* outOption, double* outFixed,
                                                     double* outResolution, double* outMaxDistance,
                                                     double* outStart, double* outStop, int* outNumPoints,
                                                     int* outNumOptions) {
  const PlanOutputs out{outOption, outFixed, outResolution, outMaxDistance, outStart, outStop, outNumPoints,
                        outNumOptions};
  if (!out.Present()) return errorParameter;
  // An infinite span limit is held to the span limits; nothing holds a NaN.
  if (!std::isfinite(centerFreq) || !std::isfinite(Vp) || std::isnan(spanLimit)) return errorParameter;
  const double a = Vp * kHalfLightSpeed;
  const double tg = DtfTgStep(hw);
  // The grid is coarsened (in whole TG steps, rounded) until the maximum
  // distance of a plan is about 1,500 m.
  freqStep = tg > 0.0 ? std::trunc((std::max(a / 1500.0, tg) + tg * 0.5) / tg) * tg : 0.0;
  minSpan = std::max(10.0 * freqStep, 1e6);
  DTFPlanOption options[kOptionCount];
  const int count = PlanBySpan(a, spanLimit, options);
  ReportPlan(options, count, centerFreq, option, out);
  RecordPlan(false, Vp);
  return noError;
}

void VNADTFSetup::DTFUpdateCenterLimits(double spanHz) {
  const double span = spanHz < minSpan ? minSpan : std::min(maxSpan, spanHz);
  const double half = span / 2.0;
  maxCenter = bandUpper - half;
  minCenter = bandLower + half;
  if (minCenter >= maxCenter) maxCenter = minCenter + 1e6;
}

ReturnStatus VNADTFSetup::DTFMinMaxValuesReq(double* minDistance, double* maxDistance, double* minSpanOut,
                                             double* maxSpanOut, double* minCenterOut, double* maxCenterOut) const {
  if (minDistance == nullptr || maxDistance == nullptr || minSpanOut == nullptr || maxSpanOut == nullptr ||
      minCenterOut == nullptr || maxCenterOut == nullptr)
    return errorParameter;
  *minDistance = reportedMinDistance;
  *maxDistance = byDistance ? reportedMaxDistance
                            : std::min(maxDistanceLimit, std::trunc(lastVp * kHalfLightSpeed / 500.0));
  *minSpanOut = minSpan;
  *maxSpanOut = maxSpan;
  *minCenterOut = minCenter;
  *maxCenterOut = maxCenter;
  return noError;
}

}  // namespace VYX_API
