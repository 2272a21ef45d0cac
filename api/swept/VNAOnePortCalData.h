#pragma once
// The VNA engine's side of a one-port calibration: the calibration body, the
// cal-kit model built from its kit with the actual reflection coefficients
// of the open and short standards at its frequencies, and a measured flag
// per standard.  The VNA engine holds two: the calibration being measured
// (StartCalibration, then SetStandardData per standard) and the one applied
// to measurements (a body copied in, then ComputeCalKitStandards).  The
// device manager's post-connect set-up links the hardware model (hw).  One
// thread at a time.
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "api/swept/VNACalBody.h"
#include "devices/common/DeviceExport.h"
#include "meascore/VNACoaxCalKitCorrection.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {

class cHW;

class DEVICE_EXPORT VNAOnePortCalData {
 public:
  VNAOnePortCalData();
  virtual ~VNAOnePortCalData();

  // A new calibration over src: 3004 without a hardware model.  Otherwise
  // the frequencies become the requested ones with the hardware's band-edge
  // points inserted (cHW::GetVNAFreqList); the standards, the temperature
  // (marked valid), the hardware configuration and the cal kit are copied
  // from src; both matrices become standards x frequencies of zeros, no
  // standard is measured, and the kit models are computed.  Every step runs;
  // the result is the frequency list's status, else the kit models' (302
  // for a kit the model refuses).
  ReturnStatus StartCalibration(const VNACalBody& src);

  // Stores the measurement of one standard: re[k], im[k] for k < count as
  // row `row` of the matrices, the standard's index, the temperature (valid,
  // and as lastTemperature) and its measured flag.  302, with nothing
  // changed, for a row outside 0..2 or beyond the calibration's standards, a
  // count other than the number of frequencies, or a null array.
  ReturnStatus SetStandardData(int row, int count, const double* re, const double* im, double temperature);

  // The kit model from kit, and the open and short models at freqs (Hz).  A
  // kit or a frequency the model refuses (an offset impedance or a
  // frequency that is not positive and finite) gives 302, both models empty
  // and the kit model not set.
  ReturnStatus ComputeCalKitStandards(const VNACalKitData& kit, const DSPL::VecReal64& freqs);

  cHW* hw = nullptr;
  DSPL::VecCplx64 openModel;   // actual reflection of the open per frequency
  DSPL::VecCplx64 shortModel;  // the same for the short
  VNACalBody body;
  DSPL::VNACoaxCalKitCorrection kitModel;
  std::vector<bool> measured;  // per standard row
  double lastTemperature = 0.0;  // degrees C, of the last standard stored
};

}  // namespace VYX_API
