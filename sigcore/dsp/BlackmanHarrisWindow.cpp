/*
 * Hands a table of cosine terms and a bandwidth constant to the base class constructors.
 */
#include "sigcore/dsp/BlackmanHarrisWindow.h"

namespace DSPL {

namespace {

// Signs belong to the terms: before normalising they sum to 0.00006 at t = 0 and to 1 at t = pi.
constexpr double TERMS[] = {0.35875, -0.48829, 0.14128, -0.01168};
constexpr int TERM_COUNT = static_cast<int>(sizeof(TERMS) / sizeof(TERMS[0]));

}  // namespace

BlackmanHarrisWindow::BlackmanHarrisWindow() : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING) {}

BlackmanHarrisWindow::BlackmanHarrisWindow(int n) : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING, n) {}

BlackmanHarrisWindow::~BlackmanHarrisWindow() = default;

Window* BlackmanHarrisWindow::Clone() const { return new BlackmanHarrisWindow(*this); }

}  // namespace DSPL
