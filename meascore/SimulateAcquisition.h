#pragma once
// The exported plain functions of the simulated acquisitions, for an outside
// host (a test or demonstration program) that loads the measurement library
// in place of an instrument.  They drive one process-wide
// SimulatedAcquisition steered by the control file "c:\temp\VyxSimSigCtl.txt"
// of the engineering folder, or by the three strings of
// SimulateRFAcquisition_SetParamStrings.  No function reports an error; the
// state is unguarded, so the functions must not run concurrently.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/Cplx.h"

extern "C" {

// numSamples complex samples (real part first) at sampleRate (Hz) of a band
// span (Hz) wide centred at centerFreq (Hz).
MEASCORE_EXPORT void SimulateRFAcquisition(int numSamples, double sampleRate, double centerFreq, double span,
                                           DSPL::Cplx32* output);
// The same at centre 0 and span 2 * sampleRate in scope mode; real parts.
MEASCORE_EXPORT void SimulateScopeAcquisition(int numSamples, double sampleRate, float* output);
// Real samples of the simulated signal placed at ifFrequency (Hz).
MEASCORE_EXPORT void SimulateIFAcquisition(int numSamples, double sampleRate, double ifFrequency, float* output);
// The three control lines for the next call (null: an empty line); the
// control file is not consulted after that.
MEASCORE_EXPORT void SimulateRFAcquisition_SetParamStrings(const char* line1, const char* line2, const char* line3);
// 1 when the last simulation call took new settings, else 0.
MEASCORE_EXPORT unsigned char GetCntlFile();

}  // extern "C"
