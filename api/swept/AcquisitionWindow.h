#pragma once
// The window a swept processor weights its records with, kept between
// acquisitions: it is made again only when the record length or the window
// selector changes.  Selectors: 0 none, 1 Blackman-Harris, 2 Hamming,
// 3 Hann.  One thread at a time (the controller's process thread).
#include <cstdint>
#include <memory>

#include "api/manager/ReturnStatus.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/dsp/WindowType.h"

namespace VYX_API {

template <typename Vector>
class AcquisitionWindow {
 public:
  // The selector the coefficients were made for (0: none, no coefficients).
  std::int32_t type = 0;
  Vector coefficients;

  // Brings the coefficients to length points of selector newType: nothing
  // changes when they already are; selector 0 frees them; 302 for a
  // selector outside 0 to 3 (nothing changes), else 0.
  ReturnStatus Update(int length, std::int32_t newType) {
    if (length == coefficients.GetSize() && newType == type) return noError;
    if (newType == 0) {
      Release();
      return noError;
    }
    DSPL::WindowType shape = DSPL::Rectangle;
    switch (newType) {
      case 1:
        shape = DSPL::BlackmanHarris;
        break;
      case 2:
        shape = DSPL::Hamming;
        break;
      case 3:
        shape = DSPL::Hann;
        break;
      default:
        return errorParameter;
    }
    std::unique_ptr<DSPL::Window> window(DSPL::WindowFactory::MakeWindow(shape));
    if (!window) return errorParameter;
    window->SetParameters(length);
    coefficients.Resize(length);
    window->GetCoefficients(coefficients);
    type = newType;
    return noError;
  }

  // No coefficients, type 0.
  void Release() {
    coefficients.Release();
    type = 0;
  }
};

}  // namespace VYX_API
