#include "sigcore/dsp/HannWindow.h"

namespace DSPL {

namespace {

constexpr double TERMS[] = {0.5, -0.5};
constexpr int TERM_COUNT = static_cast<int>(sizeof(TERMS) / sizeof(TERMS[0]));

}  // namespace

HannWindow::HannWindow() : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING) {}

HannWindow::HannWindow(int n) : CosineSumWindow(TERMS, TERM_COUNT, RBW_SCALING, n) {}

HannWindow::~HannWindow() = default;

Window* HannWindow::Clone() const { return new HannWindow(*this); }

}  // namespace DSPL
