#pragma once
// The spectral window shapes by number, shared by the signal-processing
// libraries and the interface library (settings, traces, filter shapes).
// WindowFactory::MakeWindow turns a value into a window object; the values
// 9 to 14 and None name shapes it does not build (it returns null).

namespace DSPL {

enum WindowType : int {
    Rectangle = 0,
    BlackmanHarris = 1,
    FlatTop = 2,
    Hann = 3,
    Gauss = 4,
    CISPR = 5,
    Mil6dB = 6,
    Kaiser = 7,
    Hamming = 8,
    Blackman = 9,
    Barlett = 10,
    Triangular = 11,
    Tukey = 12,
    Chebyshev = 13,
    UserDefined = 14,
    CISPR3dB = 15,
    None = 16,
};

}  // namespace DSPL
