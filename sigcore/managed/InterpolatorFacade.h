#pragma once
// What the binding layer's interpolators (Spline, CubicHermiteInterpolation)
// share: the owned native interpolator and its eight work vectors, the
// array forms that copy the tables and queries in, call the native virtual
// Interpolate with (yOut, x, y, xOut) and copy the result back, and the
// release rule.
//
// Every operation that reaches native code translates its errors: a native
// DSPLException or a runtime exception raised inside it leaves as
// DSPLExceptionCatcher::NewException of it.  The return value of the
// Interpolate forms is the native result code.  Dispose releases the native
// objects once (a second call does nothing), the destructor disposes too,
// and any later call raises ObjectDisposedException.  Not copyable; one
// thread at a time per object.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/managed/VYXArray.h"
#include "sigcore/math/Interpolation.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT InterpolatorFacade {
public:
    InterpolatorFacade(const InterpolatorFacade&) = delete;
    InterpolatorFacade& operator=(const InterpolatorFacade&) = delete;

    // (x: table abscissae, y: table values, xOut: query points, yOut: result).
    int Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y, const Shared::FloatArray* xOut,
                    Shared::FloatArray* yOut);
    int Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y, const Shared::DoubleArray* xOut,
                    Shared::DoubleArray* yOut);
    // One query point through the array form.
    int Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y, float xOut, float& yOut);
    int Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y, double xOut, double& yOut);

    void Dispose();

protected:
    explicit InterpolatorFacade(std::unique_ptr<DSPL::Interpolation> engine);
    ~InterpolatorFacade();

    // The native engine; ObjectDisposedException after Dispose.
    DSPL::Interpolation& Native(const char* call) const;
    // Copies x, y and xOut in and runs the native form; the result stays in
    // m_vecReal32YOut (m_vecReal64YOut).
    int RunNative(const char* call, const Shared::FloatArray* x, const Shared::FloatArray* y,
                  const Shared::FloatArray* xOut);
    int RunNative(const char* call, const Shared::DoubleArray* x, const Shared::DoubleArray* y,
                  const Shared::DoubleArray* xOut);

    bool m_disposed = false;
    std::unique_ptr<DSPL::Interpolation> m_pDspl;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32XIn;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32YIn;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32XOut;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32YOut;
    std::unique_ptr<DSPL::VecReal64> m_vecReal64XIn;
    std::unique_ptr<DSPL::VecReal64> m_vecReal64YIn;
    std::unique_ptr<DSPL::VecReal64> m_vecReal64XOut;
    std::unique_ptr<DSPL::VecReal64> m_vecReal64YOut;
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
