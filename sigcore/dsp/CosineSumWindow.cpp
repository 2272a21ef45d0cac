/*
 * Keeps only a pointer to the coefficient table and rebuilds the window from it through
 * StoreCosineSum at each sizing.
 */
#include "sigcore/dsp/CosineSumWindow.h"

namespace DSPL {

CosineSumWindow::CosineSumWindow(const double* a, int terms, float rbwScaling) : m_terms(a), m_termCount(terms) {
    SetRBWScaling(rbwScaling);
}

CosineSumWindow::CosineSumWindow(const double* a, int terms, float rbwScaling, int n)
    : CosineSumWindow(a, terms, rbwScaling) {
    // Qualified call: during construction, virtual dispatch could not reach a derived override.
    CosineSumWindow::SetParameters(n);
}

CosineSumWindow::~CosineSumWindow() = default;

void CosineSumWindow::SetParameters(int n) { StoreCosineSum(n, m_terms, m_termCount); }

void CosineSumWindow::SetParameters(int n, float) {
    SetShapeParameter(0.0f);
    CosineSumWindow::SetParameters(n);
}

}  // namespace DSPL
