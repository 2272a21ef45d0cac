#include "meascore/SimulateAcquisition.h"

#include "meascore/SimulatedAcquisition.h"

#include <cstring>
#include <exception>

namespace {

// Never destroyed: a caller's thread may still simulate while the process exits.
DSPL::SimulatedAcquisition& Instance() {
    static DSPL::SimulatedAcquisition* const instance = new DSPL::SimulatedAcquisition();
    return *instance;
}

// Nothing leaves the plain functions: a failure (an allocation the record
// needs) gives a record of zeros.
template <typename T, typename F>
void Guarded(T* output, int numSamples, F&& simulate) {
    try {
        simulate();
    } catch (...) {
        if (output && numSamples > 0 && numSamples <= DSPL::SimulatedAcquisition::kMaxSamples)
            std::memset(static_cast<void*>(output), 0, sizeof(T) * static_cast<std::size_t>(numSamples));
    }
}

}  // namespace

extern "C" {

void SimulateRFAcquisition(int numSamples, double sampleRate, double centerFreq, double span, DSPL::Cplx32* output) {
    Guarded(output, numSamples, [&] { Instance().SimulateRF(numSamples, sampleRate, centerFreq, span, output); });
}

void SimulateScopeAcquisition(int numSamples, double sampleRate, float* output) {
    Guarded(output, numSamples, [&] { Instance().SimulateScope(numSamples, sampleRate, output); });
}

void SimulateIFAcquisition(int numSamples, double sampleRate, double ifFrequency, float* output) {
    Guarded(output, numSamples, [&] { Instance().SimulateIF(numSamples, sampleRate, ifFrequency, output); });
}

void SimulateRFAcquisition_SetParamStrings(const char* line1, const char* line2, const char* line3) {
    try {
        Instance().SetParamStrings(line1, line2, line3);
    } catch (...) {
    }
}

unsigned char GetCntlFile() { return Instance().SettingsChanged() ? 1 : 0; }

}  // extern "C"
