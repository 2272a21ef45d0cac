#include "sigcore/dsp/HammingWindow.h"

namespace DSPL {

namespace {

constexpr double TERMS[] = {0.54, -0.46};
constexpr int TERM_COUNT = static_cast<int>(sizeof(TERMS) / sizeof(TERMS[0]));

}  // namespace

HammingWindow::HammingWindow() : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING) {}

HammingWindow::HammingWindow(int n) : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING, n) {}

HammingWindow::~HammingWindow() = default;

Window* HammingWindow::Clone() const { return new HammingWindow(*this); }

}  // namespace DSPL
