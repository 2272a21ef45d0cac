#pragma once
// Common base of the cosine-sum windows (Blackman-Harris, flat-top, Hann,
// Hamming): w[i] = sum_t a[t] cos(t * 2 pi i / n), the periodic form (period
// n, symmetric about index n/2, so coefficient 0 is the minimum), stored
// normalised to unit sum.  The shapes have no parameter: the float of
// SetParameters(n, x) is ignored and the parameter reads 0.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Window.h"

namespace DSPL {

class SIGCORE_EXPORT CosineSumWindow : public Window {
public:
    CosineSumWindow(const CosineSumWindow& other) = default;
    CosineSumWindow& operator=(const CosineSumWindow& other) = default;
    ~CosineSumWindow() override;

    void SetParameters(int n) override;
    // Sets the parameter to 0, then SetParameters(n).
    void SetParameters(int n, float x) override;

protected:
    // a: terms cosine coefficients of static storage; rbwScaling: the
    // shape's bandwidth constant in bins.  Without n no coefficients are
    // computed.
    CosineSumWindow(const double* a, int terms, float rbwScaling);
    CosineSumWindow(const double* a, int terms, float rbwScaling, int n);

private:
    const double* m_terms;
    int m_termCount;
};

}  // namespace DSPL
