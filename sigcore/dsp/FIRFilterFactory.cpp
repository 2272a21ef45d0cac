/*
 * Turns a type tag into a new filter object of the matching class, handed back through the common
 * base pointer. The switch only runs a default constructor and designs nothing. For the P25
 * H-DQPSK filter, for example, the taps come only with the later SetParameters call.
 */
#include "sigcore/dsp/FIRFilterFactory.h"

#include "sigcore/dsp/BandPassFilter.h"
#include "sigcore/dsp/C4FMReverseShapingFilter.h"
#include "sigcore/dsp/GaussRectFilter.h"
#include "sigcore/dsp/GaussianFilter.h"
#include "sigcore/dsp/HDQPSKP25MeasurementFilter.h"
#include "sigcore/dsp/HighPassFilter.h"
#include "sigcore/dsp/IS95ReferenceFilter.h"
#include "sigcore/dsp/IS95TXEQMeasurementFilter.h"
#include "sigcore/dsp/IS95TXMeasurementFilter.h"
#include "sigcore/dsp/IntegralGaussianFilter.h"
#include "sigcore/dsp/IntegralRectFilter.h"
#include "sigcore/dsp/IntegralUserDefinedFilter.h"
#include "sigcore/dsp/LowPassFilter.h"
#include "sigcore/dsp/RaisedCosineFilter.h"
#include "sigcore/dsp/RectangularFilter.h"
#include "sigcore/dsp/RootRaisedCosineFilter.h"
#include "sigcore/dsp/UserDefinedFilter.h"

namespace DSPL {

// The switch has no default branch, so a compiler that checks enum switches can warn when a new
// tag has no case here. A new filter needs its tag, its include and its case.
FIRBaseFilter* FIRFilterFactory::MakeFilter(FIRFilterTypeTag type) {
    switch (type) {
        case FirRootRaisedCosine: return new RootRaisedCosineFilter();
        case FirRaisedCosine: return new RaisedCosineFilter();
        case FirGaussian: return new GaussianFilter();
        case FirGaussRect: return new GaussRectFilter();
        case FirRectangular: return new RectangularFilter();
        case FirIS95TXMeasurement: return new IS95TXMeasurementFilter();
        case FirIS95TXEQMeasurement: return new IS95TXEQMeasurementFilter();
        case FirIS95Reference: return new IS95ReferenceFilter();
        case FirC4FMReverseShaping: return new C4FMReverseShapingFilter();
        case FirHDQPSKP25Measurement: return new HDQPSKP25MeasurementFilter();
        case FirLowPass: return new LowPassFilter();
        case FirHighPass: return new HighPassFilter();
        case FirBandPass: return new BandPassFilter();
        case FirIntegralGaussian: return new IntegralGaussianFilter();
        case FirIntegralRect: return new IntegralRectFilter();
        case FirUserDefined: return new UserDefinedFilter();
        case FirIntegralUserDefined: return new IntegralUserDefinedFilter();
    }
    // Reached by a value without a case, for example 5 or 22 cast to the tag type, so a caller
    // with a tag from outside has to test for null before using the filter.
    return nullptr;
}

}  // namespace DSPL
