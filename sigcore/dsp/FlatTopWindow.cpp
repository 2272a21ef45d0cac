/*
 * Supplies the cosine coefficients and bandwidth constant; the base class does the rest.
 */
#include "sigcore/dsp/FlatTopWindow.h"

namespace DSPL {

namespace {

// The signs are part of the values: at t = pi the terms add up to about 1, at t = 0 to about
// -0.0004.
constexpr double FLAT_TOP_TERMS[] = {0.21557895, -0.41663158, 0.277263158, -0.083578947, 0.006947368};
constexpr int FLAT_TOP_TERM_COUNT = static_cast<int>(sizeof(FLAT_TOP_TERMS) / sizeof(FLAT_TOP_TERMS[0]));

}  // namespace

FlatTopWindow::FlatTopWindow() : CosineSumWindow(FLAT_TOP_TERMS, FLAT_TOP_TERM_COUNT, RBW_SCALING) {}

FlatTopWindow::FlatTopWindow(int n) : CosineSumWindow(FLAT_TOP_TERMS, FLAT_TOP_TERM_COUNT, RBW_SCALING, n) {}

FlatTopWindow::~FlatTopWindow() = default;

Window* FlatTopWindow::Clone() const { return new FlatTopWindow(*this); }

}  // namespace DSPL
