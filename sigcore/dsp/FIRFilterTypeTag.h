#pragma once
// The kinds of shaped FIR filter that FIRFilterFactory::MakeFilter makes;
// each filter reports its own kind through FIRBaseFilter::GetType.  The
// values are part of the library's interface: the gaps (0, 5, 7 to 11, 22)
// name no filter.
namespace DSPL {
enum FIRFilterTypeTag : int {
    FirRootRaisedCosine = 1,
    FirRaisedCosine = 2,
    FirGaussian = 3,
    FirGaussRect = 4,
    FirRectangular = 6,
    FirIS95TXMeasurement = 12,
    FirIS95TXEQMeasurement = 13,
    FirIS95Reference = 14,
    FirC4FMReverseShaping = 15,
    FirHDQPSKP25Measurement = 16,
    FirLowPass = 17,
    FirHighPass = 18,
    FirBandPass = 19,
    FirIntegralGaussian = 20,
    FirIntegralRect = 21,
    FirUserDefined = 23,
    FirIntegralUserDefined = 24,
};
}  // namespace DSPL
