/*
 * Binds two cosine coefficients and a bandwidth constant to the CosineSumWindow base, which
 * receives them from both constructors.
 */
#include "sigcore/dsp/HammingWindow.h"

namespace DSPL {

namespace {

// At t = 0 the terms sum to 0.08, at t = pi to 1, before normalisation.
constexpr double HAMMING_TERMS[] = {0.54, -0.46};
constexpr int HAMMING_TERM_COUNT = static_cast<int>(sizeof(HAMMING_TERMS) / sizeof(HAMMING_TERMS[0]));

}  // namespace

HammingWindow::HammingWindow() : CosineSumWindow(HAMMING_TERMS, HAMMING_TERM_COUNT, RBW_SCALING) {}

HammingWindow::HammingWindow(int n) : CosineSumWindow(HAMMING_TERMS, HAMMING_TERM_COUNT, RBW_SCALING, n) {}

HammingWindow::~HammingWindow() = default;

Window* HammingWindow::Clone() const { return new HammingWindow(*this); }

}  // namespace DSPL
