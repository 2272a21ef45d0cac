/*
 * Runs first-order recursive sections side by side over the points of a spectrum. Init has to come
 * first, since it fixes the coefficients and the length that Step accepts. For each point Step
 * chooses charging or discharging, passes the result through two meter sections with the same
 * coefficients, and holds the peak. What carries over between acquisitions lies in m_state.
 */
#include "meascore/QuasiPeak.h"

#include <cmath>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

QuasiPeak::Section QuasiPeak::ChargeCoef(double acqTimeS, double tauS) {
    // With acqTimeS equal to tauS, a is about 0.368 and b0 about 0.632. As b0 = 1 - a, a constant
    // input settles at its own value.
    const double a = std::exp(-acqTimeS / tauS);
    Section s;
    s.b0 = static_cast<float>(1.0 - a);
    s.b1 = 0.0f;
    s.a0 = 1.0f;
    s.a1 = static_cast<float>(-a);
    return s;
}

QuasiPeak::Section QuasiPeak::DischargeCoef(double acqTimeS, double tauS) {
    const float d = static_cast<float>(std::exp(-acqTimeS / tauS));
    Section s;
    // Once the held input repeats, the b0 and b1 terms cancel and each output is d times the last.
    // With d = 0.5 and a held 8, the outputs are 4, 2, 1.
    s.b0 = d;
    s.b1 = -d;
    s.a0 = 1.0f;
    s.a1 = -d;
    return s;
}

void QuasiPeak::Init(double acqTimeS, const QuasiPeakTimeConstants& tc, int points) {
    m_charge = ChargeCoef(acqTimeS, tc.charge);
    m_discharge = DischargeCoef(acqTimeS, tc.discharge);
    m_meter = ChargeCoef(acqTimeS, tc.meter);
    for (VecReal32& v : m_state.v) {
        v.Resize(points);
        v.SetZero();
    }
}

void QuasiPeak::Step(VecReal32& out, const VecReal32& in) {
    const int n = in.GetSize();
    if (n != GetSize())
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "spectrum length differs from the detector's", __FILE__,
                            __LINE__);
    out.Resize(n);
    VecReal32* s = m_state.v;
    float* chargeIn = s[ChargeIn].GetPtr();
    float* chargeOut = s[ChargeOut].GetPtr();
    float* dischargeIn = s[DischargeIn].GetPtr();
    float* dischargeOut = s[DischargeOut].GetPtr();
    float* meter1In = s[Meter1In].GetPtr();
    float* meter1Out = s[Meter1Out].GetPtr();
    float* meter2In = s[Meter2In].GetPtr();
    float* meter2Out = s[Meter2Out].GetPtr();
    float* capacitor = s[Capacitor].GetPtr();
    float* held = s[Held].GetPtr();
    float* detectorOut = s[DetectorOut].GetPtr();
    float* firstMeterOut = s[FirstMeterOut].GetPtr();
    float* peakHold = s[PeakHold].GetPtr();
    float* lastMeterOut = s[LastMeterOut].GetPtr();
    const float* x = in.GetPtr();
    float* o = out.GetPtr();
    for (int i = 0; i < n; ++i) {
        float y;
        // An input equal to the capacitor value counts as discharging.
        if (x[i] > capacitor[i]) {
            // Charging towards the input.
            y = DoIIR(m_charge, x[i], chargeIn[i], chargeOut[i]);
            chargeIn[i] = x[i];
            chargeOut[i] = y;
            capacitor[i] = held[i] = y;
            // Cleared so that the next decay starts at d times the held value, with nothing left
            // from an earlier decay.
            dischargeIn[i] = dischargeOut[i] = 0.0f;
        } else {
            // Decaying from the held value.
            y = DoIIR(m_discharge, held[i], dischargeIn[i], dischargeOut[i]);
            dischargeOut[i] = y;
            dischargeIn[i] = held[i];
            chargeIn[i] = 0.0f;
            // A later charge continues from the decayed voltage, not from the last charged one.
            chargeOut[i] = y;
            capacitor[i] = y;
        }
        detectorOut[i] = y;
        const float m1 = DoIIR(m_meter, y, meter1In[i], meter1Out[i]);
        meter1In[i] = y;
        meter1Out[i] = firstMeterOut[i] = m1;
        float m2 = DoIIR(m_meter, m1, meter2In[i], meter2Out[i]);
        meter2In[i] = m1;
        meter2Out[i] = lastMeterOut[i] = m2;
        if (m2 > peakHold[i])
            peakHold[i] = m2;
        else
            m2 = peakHold[i];
        o[i] = m2;
    }
}

void QuasiPeak::SaveState(State& to) const {
    for (int k = 0; k < STATE_VECTORS; ++k) to.v[k] = m_state.v[k];
}

void QuasiPeak::RestoreState(const State& from) {
    // GetSize reads the first vector, so the restored state also sets the length Step accepts.
    for (int k = 0; k < STATE_VECTORS; ++k) m_state.v[k] = from.v[k];
}

}  // namespace DSPL
