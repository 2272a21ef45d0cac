#pragma once
// Hann window, 0.5 - 0.5 cos t with t = 2 pi i / n.
// Normalised to unit sum; bandwidth constant 1.44 bins.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CosineSumWindow.h"

namespace DSPL {

class SIGCORE_EXPORT HannWindow : public CosineSumWindow {
public:
    static constexpr float RBW_SCALING = 1.44f;

    // No coefficients until SetParameters.
    HannWindow();
    // The n-point window.
    explicit HannWindow(int n);
    HannWindow(const HannWindow& other) = default;
    HannWindow& operator=(const HannWindow& other) = default;
    ~HannWindow() override;

    Window* Clone() const override;
};

}  // namespace DSPL
