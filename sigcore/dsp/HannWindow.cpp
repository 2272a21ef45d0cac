/*
 * Binds two cosine coefficients and a bandwidth constant to the CosineSumWindow base; Clone copies
 * the whole object.
 */
#include "sigcore/dsp/HannWindow.h"

namespace DSPL {

namespace {

// At t = 0 the terms cancel to 0; at t = pi they sum to 1.
constexpr double HANN_TERMS[] = {0.5, -0.5};
constexpr int HANN_TERM_COUNT = static_cast<int>(sizeof(HANN_TERMS) / sizeof(HANN_TERMS[0]));

}  // namespace

HannWindow::HannWindow() : CosineSumWindow(HANN_TERMS, HANN_TERM_COUNT, RBW_SCALING) {}

HannWindow::HannWindow(int n) : CosineSumWindow(HANN_TERMS, HANN_TERM_COUNT, RBW_SCALING, n) {}

HannWindow::~HannWindow() = default;

Window* HannWindow::Clone() const { return new HannWindow(*this); }

}  // namespace DSPL
