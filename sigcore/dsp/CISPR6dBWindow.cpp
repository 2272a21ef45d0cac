/*
 * Kaiser window with CISPR-mode coefficients whose bandwidth constant is picked separately, from
 * the measured frequency.
 */
#include "sigcore/dsp/CISPR6dBWindow.h"

namespace DSPL {

CISPR6dBWindow::CISPR6dBWindow() : KaiserWindow(KaiserWindowCISPR) { SetRBWScaling(BAND_B_RBW_SCALING); }

CISPR6dBWindow::CISPR6dBWindow(int n) : KaiserWindow(n, KaiserWindowCISPR) {}

CISPR6dBWindow::~CISPR6dBWindow() = default;

void CISPR6dBWindow::SetParameters(int n) {
    SetMode(KaiserWindowCISPR);
    KaiserWindow::SetParameters(n, CISPR_BETA);
}

void CISPR6dBWindow::Set6dBBWParam(double frequencyHz) {
    // Upper edges belong to their band: 150 kHz gives 2.9405, 30 MHz gives 2.8405; 9 kHz itself,
    // NaN and anything above 30 MHz give 2.9605.
    if (frequencyHz > 9000.0 && frequencyHz <= 150000.0) {
        SetRBWScaling(BAND_B_RBW_SCALING);
    } else if (frequencyHz > 150000.0 && frequencyHz <= 30000000.0) {
        SetRBWScaling(BAND_CD_RBW_SCALING);
    } else {
        SetRBWScaling(OTHER_RBW_SCALING);
    }
}

Window* CISPR6dBWindow::Clone() const { return new CISPR6dBWindow(*this); }

}  // namespace DSPL
