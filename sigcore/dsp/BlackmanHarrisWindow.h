#pragma once
// Four-term Blackman-Harris window, 0.35875 - 0.48829 cos t + 0.14128 cos 2t -
// 0.01168 cos 3t with t = 2 pi i / n: sidelobes below -92 dB, the default
// window of the spectrum engine.
// Normalised to unit sum; bandwidth constant 1.9 bins.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CosineSumWindow.h"

namespace DSPL {

class SIGCORE_EXPORT BlackmanHarrisWindow : public CosineSumWindow {
public:
    static constexpr float RBW_SCALING = 1.9f;

    // No coefficients until SetParameters.
    BlackmanHarrisWindow();
    // The n-point window.
    explicit BlackmanHarrisWindow(int n);
    BlackmanHarrisWindow(const BlackmanHarrisWindow& other) = default;
    BlackmanHarrisWindow& operator=(const BlackmanHarrisWindow& other) = default;
    ~BlackmanHarrisWindow() override;

    Window* Clone() const override;
};

}  // namespace DSPL
