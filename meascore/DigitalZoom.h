#pragma once
// Digital zoom: a high-resolution spectrum of a narrow band inside a
// recorded IQ block.  The band's centre is shifted to 0 Hz, the rate is
// lowered with the half-band cascade of the digital source, one transform
// length of the result is windowed, and a chirp-z transform evaluates at
// least 1,001 points across the band.  One Apply turns one block into one
// spectrum; nothing carries over between calls.  Its caller is the managed
// binding layer.
//
// The transform length follows the RBW at the reduced rate: N = r / RBW
// times the window's bandwidth constant; the required input length is the
// input that gives exactly N samples after the cascade.  Frequencies, spans
// and rates in Hz.  Refused with DSPLException 10002 "invalid input
// parameter": a plan with a window type the factory does not make, a span
// or RBW that is not positive and finite, or lengths beyond what a block
// holds (the previous plan then stays); an Apply without a plan inside the
// band or with fewer samples than the required input length.  The object
// owns its window and transform; a copy gets copies of its own.  One thread
// per object.
#include <memory>

#include "meascore/HalfBandCascade.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

class MEASCORE_EXPORT DigitalZoom {
public:
    static constexpr int halfBandFilterTaps = HalfBandCascade::kStageTaps;
    static constexpr const float (&halfBandFilterCoefs)[8] = HalfBandCascade::kStageCoefs;
    static constexpr int halfBandLastFilterTaps = HalfBandCascade::kLastTaps;
    static constexpr const float (&halfBandLastFilterCoefs)[14] = HalfBandCascade::kLastCoefs;
    // The fewest points of a spectrum.
    static constexpr int kMinPoints = 1001;

    // Source unset (-1).
    DigitalZoom();
    DigitalZoom(double origCenterFreq, double origSpan, double origSampFreq);
    DigitalZoom(const DigitalZoom& other);
    DigitalZoom& operator=(const DigitalZoom& other);
    virtual ~DigitalZoom();

    // The recorded block's centre frequency, span and sample rate.  New
    // values clear the plan and the unit (back to dB).
    void SetSource(double origCenterFreq, double origSpan, double origSampFreq);

    // Plans the spectrum of the band reqCenterFreq +- reqSpan / 2 at RBW
    // reqRBW with the window wType (parameter: the Gauss alpha or Kaiser
    // beta, as float).  Returns the required input length, or -1 when the
    // band does not lie inside the source band (1e-6 Hz tolerance).  Only a
    // new centre keeps the transform and returns the same length.
    int SetParameters(double reqCenterFreq, double reqSpan, double reqRBW, WindowType wType, double windowParameter);

    // PowerUnitIndB (0): the spectrum in dB; any other unit: linear power.
    void SetUnit(PowerUnit unit) { powerUnit = unit; }

    // The spectrum of one block: M points across the band (resized by the
    // callee) and their spacing in Hz.  Reads the first required-input-length
    // samples of iqData.
    void Apply(VecReal32& spec, double& spacing, const VecCplx32& iqData);

private:
    void ClearPlan();
    // The cascade of the plan on the working block into `out`.
    void Decimate(VecCplx32& out);

    double sourceSpan = -1.0;
    double sourceSampleRate = -1.0;
    double sourceCenterFreq = -1.0;
    double requestedCenterFreq = 0.0;
    double requestedSpan = 0.0;
    double requestedRBW = 0.0;
    WindowType windowType = Rectangle;
    double windowParameter = 0.0;
    PowerUnit powerUnit = PowerUnitIndB;
    int requiredInputLength = 0;
    std::unique_ptr<ChirpZ> transform;
    std::unique_ptr<Window> window;
    bool inBand = false;
    int stageCount = 0;
    double outputSampleRate = 0.0;
    int spectrumPoints = 0;   // M
    int transformLength = 0;  // N
    HalfBandCascade cascade;  // working blocks and stage kernels
    VecCplx32 decimated;
    VecCplx32 windowed;
    VecCplx32 bins;
    VecReal32 powers;
    bool finalHalfBand = false;
};

}  // namespace DSPL
