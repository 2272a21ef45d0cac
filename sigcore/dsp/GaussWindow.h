#pragma once
// Gaussian window exp(-2 alpha^2 ((i - (n-1)/2) / n)^2), symmetric about
// (n-1)/2, normalised to unit sum; bandwidth constant 1.86 bins.  alpha is
// the shape parameter (3.5 unless SetParameters(n, alpha) gives another);
// a larger alpha narrows the window in time and widens its main lobe.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Window.h"

namespace DSPL {

class SIGCORE_EXPORT GaussWindow : public Window {
public:
    static constexpr float RBW_SCALING = 1.86f;
    static constexpr float DEFAULT_ALPHA = 3.5f;

    // alpha 3.5, no coefficients until SetParameters.
    GaussWindow();
    // The n-point window with alpha 3.5.
    explicit GaussWindow(int n);
    GaussWindow(const GaussWindow& other) = default;
    GaussWindow& operator=(const GaussWindow& other) = default;
    ~GaussWindow() override;

    // alpha back to 3.5, then the window of n points.
    void SetParameters(int n) override;
    // The window of n points with the given alpha.
    void SetParameters(int n, float alpha) override;
    Window* Clone() const override;
};

}  // namespace DSPL
