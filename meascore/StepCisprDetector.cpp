#include "meascore/StepCisprDetector.h"

namespace DSPL {

namespace {
StepCisprDetector::Factory g_factory = nullptr;
}  // namespace

void StepCisprDetector::SetFactory(Factory factory) { g_factory = factory; }

StepCisprDetector::Factory StepCisprDetector::GetFactory() { return g_factory; }

std::unique_ptr<StepCisprDetector> StepCisprDetector::Make(double centerFreqHz) {
    return g_factory != nullptr ? g_factory(centerFreqHz) : nullptr;
}

StepCisprDetector::~StepCisprDetector() = default;

}  // namespace DSPL
