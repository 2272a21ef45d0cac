/*
 * Fills a Kaiser window's coefficients. The constructors and setters that take a length end in the
 * overload taking beta, which generates the raw shape and hands it to StoreShape; the mode
 * overload records the mode and its bandwidth constant before that. The calls name the class
 * explicitly, so they do not dispatch to an override in a derived class.
 */
#include "sigcore/dsp/KaiserWindow.h"

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

float KaiserWindow::ModeBeta(KaiserWindowModeTag mode) { return mode == KaiserWindowCISPR ? CISPR_BETA : STANDARD_BETA; }

float KaiserWindow::ModeRBWScaling(KaiserWindowModeTag mode) {
    return mode == KaiserWindowCISPR ? CISPR_RBW_SCALING : STANDARD_RBW_SCALING;
}

KaiserWindow::KaiserWindow(KaiserWindowModeTag mode) : m_mode(mode) { SetRBWScaling(ModeRBWScaling(mode)); }

KaiserWindow::KaiserWindow(int n) { KaiserWindow::SetParameters(n); }

KaiserWindow::KaiserWindow(int n, KaiserWindowModeTag mode) { KaiserWindow::SetParameters(n, mode); }

KaiserWindow::KaiserWindow(int n, float beta) { KaiserWindow::SetParameters(n, beta); }

KaiserWindow::~KaiserWindow() = default;

void KaiserWindow::SetParameters(int n) { KaiserWindow::SetParameters(n, KaiserWindowStandard); }

void KaiserWindow::SetParameters(int n, KaiserWindowModeTag mode) {
    m_mode = mode;
    SetRBWScaling(ModeRBWScaling(mode));
    KaiserWindow::SetParameters(n, ModeBeta(mode));
}

void KaiserWindow::SetParameters(int n, float beta) {
    SetShapeParameter(beta);
    // A negative n counts as 0 and gives an empty shape.
    VecReal32 shape(n > 0 ? n : 0);
    TargetLib::GenKaiserWin_32f(shape.DataPtr(), shape.GetSize(), beta);
    StoreShape(shape);
}

Window* KaiserWindow::Clone() const { return new KaiserWindow(*this); }

}  // namespace DSPL
