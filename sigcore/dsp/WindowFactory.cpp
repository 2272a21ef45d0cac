/*
 * Maps a window type to a newly allocated object and optionally sets it up. The three-argument
 * form builds on the one-argument form, so the switch is the single place where a type is tied to
 * a class.
 */
#include "sigcore/dsp/WindowFactory.h"

#include "sigcore/dsp/BlackmanHarrisWindow.h"
#include "sigcore/dsp/CISPR3dBWindow.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/dsp/FlatTopWindow.h"
#include "sigcore/dsp/GaussWindow.h"
#include "sigcore/dsp/HammingWindow.h"
#include "sigcore/dsp/HannWindow.h"
#include "sigcore/dsp/KaiserWindow.h"

namespace DSPL {

Window* WindowFactory::MakeWindow(WindowType type) {
    switch (type) {
        case Rectangle: return new Window();
        case BlackmanHarris: return new BlackmanHarrisWindow();
        case FlatTop: return new FlatTopWindow();
        case Hann: return new HannWindow();
        case Gauss: return new GaussWindow();
        // Shares the 6 dB class with the next label by falling through.
        case CISPR:
        case Mil6dB: return new CISPR6dBWindow();
        case Kaiser: return new KaiserWindow(KaiserWindowStandard);
        case Hamming: return new HammingWindow();
        case CISPR3dB: return new CISPR3dBWindow();
        default: return nullptr;
    }
}

Window* WindowFactory::MakeWindow(WindowType type, int n, float x) {
    Window* window = MakeWindow(type);
    // The virtual call reaches the shape's own set-up; an unsupported type skips it and the null
    // goes back to the caller, who must check for it.
    if (window != nullptr) window->SetParameters(n, x);
    return window;
}

void WindowFactory::ReleaseWindow(Window* window) { delete window; }

}  // namespace DSPL
