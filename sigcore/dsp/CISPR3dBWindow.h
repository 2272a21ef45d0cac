#pragma once
// Kaiser window of the CISPR mode (beta 14.6) for resolution bandwidths
// defined at -3 dB: the coefficients of KaiserWindow(n, KaiserWindowCISPR)
// with the bandwidth constant 2.2292 bins.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/KaiserWindow.h"

namespace DSPL {

class SIGCORE_EXPORT CISPR3dBWindow : public KaiserWindow {
public:
    // CISPR mode, constant 2.2292; no coefficients.
    CISPR3dBWindow();
    // CISPR mode, constant 2.2292, beta 14.6.
    explicit CISPR3dBWindow(int n);
    CISPR3dBWindow(const CISPR3dBWindow& other) = default;
    CISPR3dBWindow& operator=(const CISPR3dBWindow& other) = default;
    ~CISPR3dBWindow() override;

    using KaiserWindow::SetParameters;
    // CISPR mode, constant 2.2292, beta 14.6.
    void SetParameters(int n) override;
    Window* Clone() const override;
};

}  // namespace DSPL
