#pragma once
// Taylor window: nbar - 1 nearly equal sidelobes at the given level (dB,
// negative), then sidelobes falling off; normalised to unit sum.  The
// shape parameter is the level.  A level above 0 dB, or an nbar too small
// for the level (nbar < 2 A^2 + 0.5 with A = acosh(10^(-level/20)) / pi;
// -30 dB needs nbar >= 4), is refused with DSPLException 10002; the window
// then keeps the new n, level and nbar and holds n coefficients of 1.0.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Window.h"

namespace DSPL {

class SIGCORE_EXPORT TaylorWindow : public Window {
public:
    static constexpr float DEFAULT_LEVEL_DB = -30.0f;
    static constexpr int DEFAULT_NBAR = 4;

    // Level -30 dB, nbar 4, bandwidth constant 0.
    explicit TaylorWindow(int n);
    // nbar 4, bandwidth constant 0.89.
    TaylorWindow(int n, float levelDb);
    // Bandwidth constant 0.89.
    TaylorWindow(int n, float levelDb, int nbar);
    TaylorWindow(const TaylorWindow& other) = default;
    TaylorWindow& operator=(const TaylorWindow& other) = default;
    ~TaylorWindow() override;

    // Bandwidth constant 0, level -30 dB, nbar 4.
    void SetParameters(int n) override;
    // nbar 4.
    void SetParameters(int n, float levelDb) override;
    void SetParameters(int n, float levelDb, int nbar);
    Window* Clone() const override;

protected:
    // The cosine coefficient F_m (m = 1 .. nbar - 1) of the shape, in single
    // precision; sigma2 is the stretch factor sigma^2 and a the A above.
    static float ComputeFm(int nbar, float sigma2, float a, int m);

private:
    int m_nbar = DEFAULT_NBAR;
};

}  // namespace DSPL
