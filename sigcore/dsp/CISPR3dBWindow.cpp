/*
 * Pins a Kaiser window to the CISPR mode, beta and 3 dB bandwidth constant, applying them again at
 * every SetParameters(n).
 */
#include "sigcore/dsp/CISPR3dBWindow.h"

namespace DSPL {

CISPR3dBWindow::CISPR3dBWindow() : KaiserWindow(KaiserWindowCISPR) { SetRBWScaling(STANDARD_RBW_SCALING); }

// Delegation sets mode and constant before the coefficients are designed.
CISPR3dBWindow::CISPR3dBWindow(int n) : CISPR3dBWindow() { CISPR3dBWindow::SetParameters(n); }

CISPR3dBWindow::~CISPR3dBWindow() = default;

void CISPR3dBWindow::SetParameters(int n) {
    SetMode(KaiserWindowCISPR);
    SetRBWScaling(STANDARD_RBW_SCALING);
    KaiserWindow::SetParameters(n, CISPR_BETA);
}

Window* CISPR3dBWindow::Clone() const { return new CISPR3dBWindow(*this); }

}  // namespace DSPL
