#pragma once
// Kaiser window of the CISPR mode (beta 14.6) for resolution bandwidths
// defined at -6 dB, as EMC receivers specify them.  Its bandwidth constant
// depends on the CISPR band of the measured frequency (Set6dBBWParam):
// 2.9405 bins in band B (9 kHz < f <= 150 kHz), 2.8405 in bands C and D
// (150 kHz < f <= 30 MHz), 2.9605 elsewhere.  The default constructor
// starts at 2.9405; the constructor taking n keeps the Kaiser CISPR-mode
// constant 2.0859.  SetParameters(n) keeps the constant as it is.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/KaiserWindow.h"

namespace DSPL {

class SIGCORE_EXPORT CISPR6dBWindow : public KaiserWindow {
public:
    static constexpr float BAND_B_RBW_SCALING = 2.9405f;
    static constexpr float BAND_CD_RBW_SCALING = 2.8405f;
    static constexpr float OTHER_RBW_SCALING = 2.9605f;

    // Constant 2.9405; no coefficients.
    CISPR6dBWindow();
    // Beta 14.6, constant 2.0859.
    explicit CISPR6dBWindow(int n);
    CISPR6dBWindow(const CISPR6dBWindow& other) = default;
    CISPR6dBWindow& operator=(const CISPR6dBWindow& other) = default;
    ~CISPR6dBWindow() override;

    using KaiserWindow::SetParameters;
    // CISPR mode, beta 14.6; the constant is not touched.
    void SetParameters(int n) override;
    // frequencyHz: the measured frequency, which picks the constant.
    void Set6dBBWParam(double frequencyHz) override;
    Window* Clone() const override;
};

}  // namespace DSPL
