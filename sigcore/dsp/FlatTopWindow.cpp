#include "sigcore/dsp/FlatTopWindow.h"

namespace DSPL {

namespace {

constexpr double TERMS[] = {0.21557895, -0.41663158, 0.277263158, -0.083578947, 0.006947368};
constexpr int TERM_COUNT = static_cast<int>(sizeof(TERMS) / sizeof(TERMS[0]));

}  // namespace

FlatTopWindow::FlatTopWindow() : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING) {}

FlatTopWindow::FlatTopWindow(int n) : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING, n) {}

FlatTopWindow::~FlatTopWindow() = default;

Window* FlatTopWindow::Clone() const { return new FlatTopWindow(*this); }

}  // namespace DSPL
