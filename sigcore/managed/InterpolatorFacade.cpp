/*
 * Runs a native interpolation engine on managed arrays. Each array call copies x, y and xOut into
 * work vectors of its precision, runs the engine into a fourth one and copies that to yOut; a
 * single point goes the same way as an array of one. The object owns the engine and both sets of
 * vectors until Dispose, and Native guards their use. Since calls share the vectors, calls on one
 * object must not overlap.
 */
#include "sigcore/managed/InterpolatorFacade.h"

#include <string>
#include <utility>

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

namespace {

// These overloads give float and double one name, so that Run can serve both precisions.
void CopyIn(const Shared::FloatArray* a, DSPL::VecReal32& v) { Helper::CopyFloat(a, v); }
void CopyIn(const Shared::DoubleArray* a, DSPL::VecReal64& v) { Helper::CopyDouble(a, v); }
void CopyOut(const DSPL::VecReal32& v, Shared::FloatArray* a) { Helper::CopyFloat(v, a); }
void CopyOut(const DSPL::VecReal64& v, Shared::DoubleArray* a) { Helper::CopyDouble(v, a); }

// x, y and xOut into the work vectors, then the native form.
template <class A, class V>
int Run(DSPL::Interpolation& engine, const A* x, const A* y, const A* xOut, V& xv, V& yv, V& xOutv, V& yOutv) {
    CopyIn(x, xv);
    CopyIn(y, yv);
    CopyIn(xOut, xOutv);
    // The result vector comes first in the native call. The lengths of x and y are not compared
    // here, so judging them is left to the engine.
    return engine.Interpolate(yOutv, xv, yv, xOutv);
}

// One query point: a one-element query array through the array form.
template <class T>
int AtPoint(InterpolatorFacade& self, const Shared::VYXArray<T>* x, const Shared::VYXArray<T>* y, T xOut, T& yOut) {
    Shared::VYXArray<T> query;
    query.SetCount(1);
    query[0] = xOut;
    Shared::VYXArray<T> result;
    // Going through the public array form gives a single point the same checks and error
    // translation. If it throws, yOut keeps its old value.
    const int code = self.Interpolate(x, y, &query, &result);
    yOut = result[0];
    return code;
}

}  // namespace

// The work vectors are created once and reused by later calls. A null engine is accepted here, but
// Native then refuses each call as if the object were disposed.
InterpolatorFacade::InterpolatorFacade(std::unique_ptr<DSPL::Interpolation> engine)
    : m_pDspl(std::move(engine)),
      m_vecReal32XIn(std::make_unique<DSPL::VecReal32>()),
      m_vecReal32YIn(std::make_unique<DSPL::VecReal32>()),
      m_vecReal32XOut(std::make_unique<DSPL::VecReal32>()),
      m_vecReal32YOut(std::make_unique<DSPL::VecReal32>()),
      m_vecReal64XIn(std::make_unique<DSPL::VecReal64>()),
      m_vecReal64YIn(std::make_unique<DSPL::VecReal64>()),
      m_vecReal64XOut(std::make_unique<DSPL::VecReal64>()),
      m_vecReal64YOut(std::make_unique<DSPL::VecReal64>()) {}

InterpolatorFacade::~InterpolatorFacade() { Dispose(); }

// Call this before touching a work vector, because Dispose leaves those pointers null. The callers
// do so outside Translated, which would otherwise turn the ObjectDisposedException into a
// DSPLExceptionCatcher.
DSPL::Interpolation& InterpolatorFacade::Native(const char* call) const {
    if (m_disposed || !m_pDspl) throw System::ObjectDisposedException(std::string(call) + ": the object is disposed.");
    return *m_pDspl;
}

int InterpolatorFacade::RunNative(const char* call, const Shared::FloatArray* x, const Shared::FloatArray* y,
                                  const Shared::FloatArray* xOut) {
    DSPL::Interpolation& engine = Native(call);
    return DSPLExceptionCatcher::Translated(
        [&] { return Run(engine, x, y, xOut, *m_vecReal32XIn, *m_vecReal32YIn, *m_vecReal32XOut, *m_vecReal32YOut); });
}

int InterpolatorFacade::RunNative(const char* call, const Shared::DoubleArray* x, const Shared::DoubleArray* y,
                                  const Shared::DoubleArray* xOut) {
    DSPL::Interpolation& engine = Native(call);
    return DSPLExceptionCatcher::Translated(
        [&] { return Run(engine, x, y, xOut, *m_vecReal64XIn, *m_vecReal64YIn, *m_vecReal64XOut, *m_vecReal64YOut); });
}

int InterpolatorFacade::Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y,
                                    const Shared::FloatArray* xOut, Shared::FloatArray* yOut) {
    const int code = RunNative("Interpolate", x, y, xOut);
    // yOut is first touched here, so a failed native run leaves it unchanged, and a null yOut is
    // reported only after the run. The results also stay in the work vector until the next call.
    DSPLExceptionCatcher::Translated([&] { CopyOut(*m_vecReal32YOut, yOut); });
    return code;
}

int InterpolatorFacade::Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y,
                                    const Shared::DoubleArray* xOut, Shared::DoubleArray* yOut) {
    const int code = RunNative("Interpolate", x, y, xOut);
    DSPLExceptionCatcher::Translated([&] { CopyOut(*m_vecReal64YOut, yOut); });
    return code;
}

int InterpolatorFacade::Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y, float xOut, float& yOut) {
    return AtPoint(*this, x, y, xOut, yOut);
}

int InterpolatorFacade::Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y, double xOut,
                                    double& yOut) {
    return AtPoint(*this, x, y, xOut, yOut);
}

void InterpolatorFacade::Dispose() {
    // Makes a repeated call harmless, which the destructor needs when the owner has already called
    // Dispose.
    if (m_disposed) return;
    m_pDspl.reset();
    m_vecReal32XIn.reset();
    m_vecReal32YIn.reset();
    m_vecReal32XOut.reset();
    m_vecReal32YOut.reset();
    m_vecReal64XIn.reset();
    m_vecReal64YIn.reset();
    m_vecReal64XOut.reset();
    m_vecReal64YOut.reset();
    m_disposed = true;
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
