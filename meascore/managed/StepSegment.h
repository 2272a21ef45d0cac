#pragma once
// One tuning step of a stepped-spectrum plan as the binding layer hands it
// out: the acquisition to make (centre, span, samples) and the part of the
// trace it fills (its points from index offset on, centred at
// segmentCenterF over segmentSpan).
namespace Quvenne::RF::Talsen::MeasCore {

struct StepSegment {
    double center = 0.0;  // Hz, the tuning step
    double span = 0.0;    // Hz
    int samples = 0;      // IQ samples to acquire
    int points = 0;       // trace points of the step (decimated)
    int offset = 0;       // index of the step's first trace point
    double segmentCenterF = 0.0;  // Hz
    double segmentSpan = 0.0;     // Hz, (points - 1) x trace bin
};

}  // namespace Quvenne::RF::Talsen::MeasCore
