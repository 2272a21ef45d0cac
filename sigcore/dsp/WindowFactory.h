#pragma once
// Makes window objects by WindowType for the spectrum engine, the device
// libraries, the interface library and the measurement library.
//
//   Rectangle        Window (rectangular)
//   BlackmanHarris   BlackmanHarrisWindow
//   FlatTop          FlatTopWindow
//   Hann             HannWindow
//   Gauss            GaussWindow (alpha 3.5 until SetParameters(n, alpha))
//   CISPR, Mil6dB    CISPR6dBWindow
//   Kaiser           KaiserWindow, standard mode (beta from SetParameters(n, beta))
//   Hamming          HammingWindow
//   CISPR3dB         CISPR3dBWindow
//   anything else    null (Blackman, Barlett, Triangular, Tukey, Chebyshev,
//                    UserDefined, None and values outside the enumeration)
//
// The caller owns the window and frees it with ReleaseWindow or delete.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowType.h"

namespace DSPL {

class SIGCORE_EXPORT WindowFactory {
public:
    // A new window without coefficients, or null.
    static Window* MakeWindow(WindowType type);
    // MakeWindow(type), then its SetParameters(n, x) (the Gauss alpha, the
    // Kaiser beta; ignored by the cosine-sum shapes).
    static Window* MakeWindow(WindowType type, int n, float x);
    // Deletes the window through its virtual destructor; null is allowed.
    static void ReleaseWindow(Window* window);
};

}  // namespace DSPL
