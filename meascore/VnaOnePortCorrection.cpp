/*
 * Derives three error terms from raw open, short and load responses, carries them over to the
 * frequencies of a sweep and removes them from measured data. Each Init checks its arguments,
 * stores the calibration and ends in ComputeErrorTerms; SetMeasurementFrequencies then
 * interpolates the terms band by band, and ApplyCorrection uses either set. A new calibration
 * leaves the measurement terms as they were and marks them stale, so SetMeasurementFrequencies has
 * to follow Init before those terms are used again. An m_numCalPoints of 0 stands for no
 * calibration.
 */
#include "meascore/VnaOnePortCorrection.h"

#include <cmath>
#include <memory>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/Interpolation.h"
#include "sigcore/math/InterpolationFactory.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

// Read at each interpolation, so a change does not touch terms already computed until
// SetMeasurementFrequencies gets a new list or follows a new calibration.
bool VnaOnePortCorrection::VNA_USE_PCHIP = false;

namespace {

// n elements of value.
void FillConstant(VecCplx64& v, Cplx64 value, int n) {
    v.Resize(n);
    v.Set(value, 0);
}

[[noreturn]] void Invalid(const char* what, long line) {
    throw DSPLException(DSPL_ERR_INVALID_PARAMETER, what, __FILE__, line);
}

}  // namespace

VnaOnePortCorrection::VnaOnePortCorrection()
    : m_numCalPoints(0), m_idealStandards(true), m_measTermsStale(true) {}

VnaOnePortCorrection::VnaOnePortCorrection(const VecReal64& calFreqHz, const VecCplx64& rawOpen,
                                           const VecCplx64& rawShort, const VecCplx64& rawLoad,
                                           const MatReal64& segments)
    : VnaOnePortCorrection() {
    Init(calFreqHz, rawOpen, rawShort, rawLoad, segments);
}

VnaOnePortCorrection::VnaOnePortCorrection(const VecReal64& calFreqHz, const MatReal64& rawRe,
                                           const MatReal64& rawIm, const MatReal64& segments)
    : VnaOnePortCorrection() {
    Init(calFreqHz, rawRe, rawIm, segments);
}

void VnaOnePortCorrection::CheckCalibration(const VecReal64& calFreqHz, const MatReal64& segments) {
    // The interpolators need finite, strictly ascending abscissae.
    for (int i = 0; i < calFreqHz.GetSize(); ++i) {
        // Written as a negated greater-than, the test refuses equal neighbours too: 1e6, 2e6, 2e6
        // fails at i = 2. An empty list passes and leaves the object without calibration.
        if (!std::isfinite(calFreqHz[i]) || (i > 0 && !(calFreqHz[i] > calFreqHz[i - 1])))
            Invalid("calibration frequencies not ascending", __LINE__);
    }
    if (segments.GetRows() > 0 && segments.GetCols() < 2) Invalid("segment table needs two columns", __LINE__);
}

void VnaOnePortCorrection::CheckRawRows(int n, const MatReal64& rawRe, const MatReal64& rawIm) {
    if (n > 0 && (rawRe.GetRows() < 3 || rawIm.GetRows() < 3 || rawRe.GetCols() < n || rawIm.GetCols() < n))
        Invalid("raw response rows shorter than the calibration frequencies", __LINE__);
}

// Has to run after all checks, so that refused input changes nothing, and before ImportRawRows and
// InitCalKitParameters, which take their length from m_numCalPoints.
void VnaOnePortCorrection::StoreCalibration(const VecReal64& calFreqHz, const MatReal64& segments) {
    m_numCalPoints = calFreqHz.GetSize();
    m_calFreq = calFreqHz;
    m_segments = segments;
    m_measTermsStale = true;
}

void VnaOnePortCorrection::Init(const VecReal64& calFreqHz, const VecCplx64& rawOpen, const VecCplx64& rawShort,
                                const VecCplx64& rawLoad, const MatReal64& segments) {
    const int n = calFreqHz.GetSize();
    CheckCalibration(calFreqHz, segments);
    if (rawOpen.GetSize() < n || rawShort.GetSize() < n || rawLoad.GetSize() < n)
        Invalid("raw responses shorter than the calibration frequencies", __LINE__);
    StoreCalibration(calFreqHz, segments);
    MathUtils::Copy(m_rawOpen, n, rawOpen, 0);
    MathUtils::Copy(m_rawShort, n, rawShort, 0);
    MathUtils::Copy(m_rawLoad, n, rawLoad, 0);
    // Must come before ComputeErrorTerms, which picks its formulas by m_idealStandards; otherwise
    // the standards of an earlier Init would be applied to this calibration.
    ClearCalKitParameters();
    ComputeErrorTerms();
}

void VnaOnePortCorrection::Init(const VecReal64& calFreqHz, const MatReal64& rawRe, const MatReal64& rawIm,
                                const MatReal64& segments) {
    const int n = calFreqHz.GetSize();
    CheckCalibration(calFreqHz, segments);
    CheckRawRows(n, rawRe, rawIm);
    StoreCalibration(calFreqHz, segments);
    ImportRawRows(rawRe, rawIm);
    ClearCalKitParameters();
    ComputeErrorTerms();
}

void VnaOnePortCorrection::Init(const VecReal64& calFreqHz, const MatReal64& rawRe, const MatReal64& rawIm,
                                const MatReal64& segments, const VecCplx64& actualOpen,
                                const VecCplx64& actualShort) {
    const int n = calFreqHz.GetSize();
    CheckCalibration(calFreqHz, segments);
    CheckRawRows(n, rawRe, rawIm);
    if (actualOpen.GetSize() < n || actualShort.GetSize() < n)
        Invalid("actual reflections shorter than the calibration frequencies", __LINE__);
    StoreCalibration(calFreqHz, segments);
    ImportRawRows(rawRe, rawIm);
    InitCalKitParameters(actualOpen, actualShort);
    ComputeErrorTerms();
}

void VnaOnePortCorrection::ImportRawRows(const MatReal64& rawRe, const MatReal64& rawIm) {
    const int n = m_numCalPoints;
    if (n == 0) {
        // An empty table may have no rows at all.
        for (VecCplx64* v : {&m_rawOpen, &m_rawShort, &m_rawLoad}) v->Resize(0);
        return;
    }
    m_rawOpen.Import(rawRe[0], rawIm[0], n);
    m_rawShort.Import(rawRe[1], rawIm[1], n);
    m_rawLoad.Import(rawRe[2], rawIm[2], n);
}

void VnaOnePortCorrection::InitCalKitParameters(const VecCplx64& actualOpen, const VecCplx64& actualShort) {
    MathUtils::Copy(m_actualOpen, m_numCalPoints, actualOpen, 0);
    MathUtils::Copy(m_actualShort, m_numCalPoints, actualShort, 0);
    m_idealStandards = false;
}

void VnaOnePortCorrection::ClearCalKitParameters() {
    m_actualOpen.Resize(0);
    m_actualShort.Resize(0);
    m_idealStandards = true;
}

// With the measurement terms empty, every index lies outside them, so the single-point
// ApplyCorrection hands its input back, while the vector form refuses non-empty input.
void VnaOnePortCorrection::Reset() {
    m_numCalPoints = 0;
    for (VecReal64* v : {&m_calFreq, &m_measFreq}) v->Resize(0);
    for (VecCplx64* v : {&m_rawOpen, &m_rawShort, &m_rawLoad, &m_calEd, &m_calEs, &m_calEr, &m_measEd, &m_measEs,
                         &m_measEr, &m_actualOpen, &m_actualShort})
        v->Resize(0);
    m_segments.Del();
    m_idealStandards = true;
    m_measTermsStale = true;
}

// Solves the one-port model for the three standards. The load reflects 0, so Ed is its raw
// response; a and b are then Er G / (1 - Es G) for the open and the short, two equations for Es
// and Er. With ideal standards and O = 1.225, S = -0.65, L = 0.1: a = 1.125, b = -0.75, d =
// -1.875, so Es = -0.375 / -1.875 = 0.2 and Er = 2 * -0.84375 / -1.875 = 0.9.
void VnaOnePortCorrection::ComputeErrorTerms() {
    try {
        const VecCplx64& o = m_rawOpen;
        const VecCplx64& s = m_rawShort;
        const VecCplx64& l = m_rawLoad;
        m_calEd = l;
        // The vector operations work in place, hence the copies: the raw responses stay intact,
        // and a and b are needed again for Er after Es is formed.
        VecCplx64 a = o;  // O - L
        a.Sub(l);
        VecCplx64 b = s;  // S - L
        b.Sub(l);
        VecCplx64 d = s;  // S - O
        d.Sub(o);
        if (m_idealStandards) {
            // Es = -(b + a) / d, Er = 2 b a / d.
            m_calEs = b;
            m_calEs.Add(a);
            m_calEs.Mul(-1.0);
            m_calEs.Div(d);
            m_calEr = b;
            m_calEr.Mul(a);
            m_calEr.Mul(2.0);
            m_calEr.Div(d);
        } else {
            // With d' = (S - O) Go Gs: Es = (b Go - a Gs) / d',
            // Er = b a (Gs - Go) / d'.
            const VecCplx64& go = m_actualOpen;
            const VecCplx64& gs = m_actualShort;
            d.Mul(go);
            d.Mul(gs);
            m_calEs = b;
            m_calEs.Mul(go);
            VecCplx64 aGs = a;
            aGs.Mul(gs);
            m_calEs.Sub(aGs);
            m_calEs.Div(d);
            m_calEr = b;
            m_calEr.Mul(a);
            VecCplx64 gsMinusGo = gs;
            gsMinusGo.Sub(go);
            m_calEr.Mul(gsMinusGo);
            m_calEr.Div(d);
        }
    } catch (...) {
        // Terms with non-finite elements must not pass for a calibration.
        m_numCalPoints = 0;
        for (VecCplx64* v : {&m_calEd, &m_calEs, &m_calEr}) v->Resize(0);
        throw;
    }
}

void VnaOnePortCorrection::SetMeasurementFrequencies(const VecReal64& measFreqHz) {
    if (measFreqHz == m_measFreq && !m_measTermsStale) return;
    VecCplx64 ed, es, er;
    if (m_numCalPoints > 0) {
        // PiecewiseInterpolateCalCoefficients reads m_measFreq, so the new list must be in place
        // before the call; keep puts the old one back if it throws. The member terms need no such
        // copy, because the new ones are built in ed, es and er and stored only afterwards.
        VecReal64 keep = m_measFreq;
        m_measFreq = measFreqHz;
        try {
            PiecewiseInterpolateCalCoefficients(ed, es, er);
        } catch (...) {
            m_measFreq = keep;
            throw;
        }
    } else {
        m_measFreq = measFreqHz;
    }
    // Without a calibration there are no terms for the new list.
    m_measEd = ed;
    m_measEs = es;
    m_measEr = er;
    // Without a calibration the flag stays set, so the early return above is taken only for terms
    // made from the current calibration.
    m_measTermsStale = m_numCalPoints == 0;
}

// With bounds 1 and 2 GHz, start 0 and values 0.5, 1, 1.5, 2 and 2.5 GHz, the first two are
// skipped, 1.5 and 2 are copied, 2.5 ends the scan and start becomes 2. The method relies on
// ascending values: CheckCalibration ensures that for the calibration list, while the measurement
// list has to arrive in that order.
void VnaOnePortCorrection::SliceVectorByValue(double lower, double upper, const VecReal64& values, int& start,
                                              VecReal64& slice) {
    int first = -1;
    int count = 0;
    for (int i = start; i < values.GetSize() && !(values[i] > upper); ++i) {
        if (values[i] > lower) {
            if (first < 0) first = i;
            ++count;
        }
    }
    if (count == 0) {
        slice.Resize(0);
        return;
    }
    // The values are ascending, so the copied ones are contiguous.
    MathUtils::Copy(slice, count, values, first);
    start = first;
}

void VnaOnePortCorrection::InterpolateCalCoefficients(VecCplx64& out, const VecReal64& outFreq,
                                                      const VecCplx64& inTerms, const VecReal64& inFreq) {
    InterpolationFactory factory;
    const std::unique_ptr<Interpolation> interp(
        factory.MakeInterpolation(VNA_USE_PCHIP ? InterpCubicHermite : InterpSpline));
    if (!interp)
        throw DSPLException(DSPL_ERR_UNEXPECTED, "no interpolator for the calibration terms", __FILE__, __LINE__);
    VecReal64 re, im, outRe, outIm;
    inTerms.GetReal(re);
    inTerms.GetImag(im);
    int status = interp->Interpolate(outRe, inFreq, re, outFreq);
    // The imaginary part runs only if the real part succeeded, so status holds the first failure,
    // and out is written only when both are done.
    if (status == 0) status = interp->Interpolate(outIm, inFreq, im, outFreq);
    if (status != 0) throw DSPLException(status, "calibration term interpolation failed", __FILE__, __LINE__);
    out.Import(outRe, outIm);
}

void VnaOnePortCorrection::PiecewiseInterpolateCalCoefficients(VecCplx64& ed, VecCplx64& es, VecCplx64& er) const {
    const int m = m_measFreq.GetSize();
    // Points that no calibration covers keep terms that leave them as they are.
    FillConstant(ed, Cplx64{0.0, 0.0}, m);
    FillConstant(es, Cplx64{0.0, 0.0}, m);
    FillConstant(er, Cplx64{1.0, 0.0}, m);
    const VecCplx64* calTerms[3] = {&m_calEd, &m_calEs, &m_calEr};
    VecCplx64* measTerms[3] = {&ed, &es, &er};

    // Writes the calibration terms from calStart (calCount points at calFreq)
    // into the measurement terms from measStart (the points at measFreq).
    auto fill = [&](int calStart, int calCount, const VecReal64& calFreq, int measStart, const VecReal64& measFreq) {
        const int count = measFreq.GetSize();
        VecCplx64 slice, values;
        for (int t = 0; t < 3; ++t) {
            if (calCount == 1) {
                // One calibration point: its terms hold for the whole band.
                values.Set((*calTerms[t])[calStart], count);
            } else {
                MathUtils::Copy(slice, calCount, *calTerms[t], calStart);
                InterpolateCalCoefficients(values, measFreq, slice, calFreq);
            }
            MathUtils::Copy(*measTerms[t], measStart, count, values, 0);
        }
    };

    if (m == 0) return;
    const int rows = m_segments.GetRows();
    if (rows == 0) {
        fill(0, m_numCalPoints, m_calFreq, 0, m_measFreq);
        return;
    }
    int measStart = 0;
    int calStart = 0;
    VecReal64 measSlice, calSlice;
    // Both start indexes only move forward, so the rows must be listed in ascending frequency, and
    // where bands overlap a measurement point belongs to the earlier row.
    for (int r = 0; r < rows; ++r) {
        const double lower = m_segments[r][0];
        const double upper = m_segments[r][1];
        SliceVectorByValue(lower, upper, m_measFreq, measStart, measSlice);
        // Skipping leaves calStart behind; the next scan makes up for it by passing over
        // calibration points at or below its own lower bound.
        if (measSlice.GetSize() == 0) continue;
        SliceVectorByValue(lower, upper, m_calFreq, calStart, calSlice);
        if (calSlice.GetSize() > 0) {
            fill(calStart, calSlice.GetSize(), calSlice, measStart, measSlice);
            calStart += calSlice.GetSize();
        }
        measStart += measSlice.GetSize();
    }
}

void VnaOnePortCorrection::ApplyCorrection(VecCplx64& out, const VecCplx64& in, bool useMeasTerms) const {
    const VecCplx64& ed = useMeasTerms ? m_measEd : m_calEd;
    const VecCplx64& es = useMeasTerms ? m_measEs : m_calEs;
    const VecCplx64& er = useMeasTerms ? m_measEr : m_calEr;
    if (in.GetSize() > ed.GetSize()) Invalid("measured data longer than the error terms", __LINE__);
    // D = M - Ed, then Es D + Er, then the quotient.
    VecCplx64 d = in;
    d.Sub(ed);
    VecCplx64 divisor = d;
    divisor.Mul(es);
    divisor.Add(er);
    d.Div(divisor);
    out = d;
}

void VnaOnePortCorrection::ApplyCorrection(Cplx64& out, int index, const Cplx64& in) const {
    if (index < 0 || index >= m_measEd.GetSize()) {
        out = in;
        return;
    }
    const Cplx64 ed = m_measEd[index], es = m_measEs[index], er = m_measEr[index];
    const double dRe = in.re - ed.re;
    const double dIm = in.im - ed.im;
    const double qRe = es.re * dRe - es.im * dIm + er.re;
    const double qIm = es.re * dIm + es.im * dRe + er.im;
    const double mag2 = qRe * qRe + qIm * qIm;
    if (mag2 == 0.0) DSPL_THROW(DSPL_ERR_DIVIDE_BY_ZERO);
    // Multiplies by the conjugate of the divisor q and divides by its squared magnitude. M = -0.65
    // with the same terms gives d = -0.75, q = 0.75 and -0.5625 / 0.5625 = -1, the ideal short. in
    // has been read completely by now, so out may refer to the same object.
    out = {(dRe * qRe + dIm * qIm) / mag2, (dIm * qRe - dRe * qIm) / mag2};
}

}  // namespace DSPL
