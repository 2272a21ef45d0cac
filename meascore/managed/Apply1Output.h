#pragma once
// One cached step spectrum of SteppedSpectrumMCpp: the slot's index, the
// detector it was computed with and whether that detector is valid for it.
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/infra/VecReal32.h"

namespace Quvenne::RF::Talsen::MeasCore {

struct Apply1Output {
    int Index = 0;
    DetectorType Detector = DetectorType::Max;
    bool DetectorValid = false;
    DSPL::VecReal32 Vector;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
