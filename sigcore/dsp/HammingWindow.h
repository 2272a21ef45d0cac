#pragma once
// Hamming window, 0.54 - 0.46 cos t with t = 2 pi i / n.
// Normalised to unit sum; bandwidth constant 1.3 bins.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CosineSumWindow.h"

namespace DSPL {

class SIGCORE_EXPORT HammingWindow : public CosineSumWindow {
public:
    static constexpr float RBW_SCALING = 1.3f;

    // No coefficients until SetParameters.
    HammingWindow();
    // The n-point window.
    explicit HammingWindow(int n);
    HammingWindow(const HammingWindow& other) = default;
    HammingWindow& operator=(const HammingWindow& other) = default;
    ~HammingWindow() override;

    Window* Clone() const override;
};

}  // namespace DSPL
