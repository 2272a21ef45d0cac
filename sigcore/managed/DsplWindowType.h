#pragma once
// The window shapes of the binding layer's spectrum, numbered as the native
// WindowType (15, the native CISPR -3 dB shape, has no name here).
namespace Quvenne::RF::VYX::DSPLWrapper {

enum class DsplWindowType : int {
    WindowRectangle = 0,
    WindowBlackmanHarris = 1,
    WindowFlatTop = 2,
    WindowHann = 3,
    WindowGauss = 4,
    WindowCISPR6dB = 5,
    WindowMil6dB = 6,
    WindowKaiser = 7,
    WindowHamming = 8,
    WindowBlackman = 9,
    WindowBarlett = 10,
    WindowTriangular = 11,
    WindowTukey = 12,
    WindowChebyshev = 13,
    WindowUserDefined = 14,
    WindowNone = 16,
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
