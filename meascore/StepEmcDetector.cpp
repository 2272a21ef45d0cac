#include "meascore/StepEmcDetector.h"

namespace DSPL {

namespace {
StepEmcDetector::Factory g_factory = nullptr;
}  // namespace

void StepEmcDetector::SetFactory(Factory factory) { g_factory = factory; }

StepEmcDetector::Factory StepEmcDetector::GetFactory() { return g_factory; }

std::unique_ptr<StepEmcDetector> StepEmcDetector::Make(double centerFreqHz, WindowType filterShape) {
    return g_factory != nullptr ? g_factory(centerFreqHz, filterShape) : nullptr;
}

StepEmcDetector::~StepEmcDetector() = default;

}  // namespace DSPL
