#pragma once
// Kaiser window I0(beta sqrt(1 - (2i/(n-1) - 1)^2)) / I0(beta), normalised to
// unit sum.  The shape parameter is beta.
//
// The mode picks beta and the bandwidth constant together: the CISPR mode
// (1) beta 14.6 and 2.0859 bins, the standard mode (0, and any other value)
// beta 16.71 and 2.2292 bins.  SetParameters(n, beta) sets beta alone and
// keeps the constant; SetParameters(n) returns to the standard mode.  The
// measurement library builds its resolution-bandwidth windows from these.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Window.h"

namespace DSPL {

enum KaiserWindowModeTag : int {
    KaiserWindowStandard = 0,  // beta 16.71, constant 2.2292
    KaiserWindowCISPR = 1,     // beta 14.6, constant 2.0859
};

class SIGCORE_EXPORT KaiserWindow : public Window {
public:
    static constexpr float STANDARD_BETA = 16.71f;
    static constexpr float STANDARD_RBW_SCALING = 2.2292f;
    static constexpr float CISPR_BETA = 14.6f;
    static constexpr float CISPR_RBW_SCALING = 2.0859f;

    // The mode and its constant; no coefficients, beta not set.
    explicit KaiserWindow(KaiserWindowModeTag mode = KaiserWindowStandard);
    // Standard mode: beta 16.71, constant 2.2292.
    explicit KaiserWindow(int n);
    // The mode's beta and constant.
    KaiserWindow(int n, KaiserWindowModeTag mode);
    // beta alone; the constant stays the base's 0.89 and the mode standard.
    KaiserWindow(int n, float beta);
    KaiserWindow(const KaiserWindow& other) = default;
    KaiserWindow& operator=(const KaiserWindow& other) = default;
    ~KaiserWindow() override;

    // Standard mode, constant 2.2292, beta 16.71.
    void SetParameters(int n) override;
    // beta as given; mode and constant unchanged.
    void SetParameters(int n, float beta) override;
    // The mode, its constant and its beta.
    void SetParameters(int n, KaiserWindowModeTag mode);
    Window* Clone() const override;

protected:
    void SetMode(KaiserWindowModeTag mode) { m_mode = mode; }
    static float ModeBeta(KaiserWindowModeTag mode);
    static float ModeRBWScaling(KaiserWindowModeTag mode);

private:
    KaiserWindowModeTag m_mode = KaiserWindowStandard;
};

}  // namespace DSPL
