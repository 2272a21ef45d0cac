#pragma once
// Five-term flat-top window, 0.21557895 - 0.41663158 cos t + 0.277263158 cos 2t
// - 0.083578947 cos 3t + 0.006947368 cos 4t with t = 2 pi i / n: a nearly
// flat main lobe, so a tone between two bins reads its amplitude within a
// small fraction of a dB (amplitude estimates of tones).
// Normalised to unit sum; bandwidth constant 3.72 bins.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/CosineSumWindow.h"

namespace DSPL {

class SIGCORE_EXPORT FlatTopWindow : public CosineSumWindow {
public:
    static constexpr float RBW_SCALING = 3.72f;

    // No coefficients until SetParameters.
    FlatTopWindow();
    // The n-point window.
    explicit FlatTopWindow(int n);
    FlatTopWindow(const FlatTopWindow& other) = default;
    FlatTopWindow& operator=(const FlatTopWindow& other) = default;
    ~FlatTopWindow() override;

    Window* Clone() const override;
};

}  // namespace DSPL
