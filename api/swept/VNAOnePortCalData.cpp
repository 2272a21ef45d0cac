/*
 * Keeps a calibration's frequency list, measured rows and kit models on one common index, so that
 * column k of a matrix and element k of a model belong to the same frequency. StartCalibration
 * fixes the list and sizes everything else from it. SetStandardData then fills one row at a time
 * against those sizes, and ComputeCalKitStandards can also be called by itself for a body that was
 * copied in.
 */
#include "api/swept/VNAOnePortCalData.h"

#include <cstddef>

#include "api/usb/UsbLog.h"
#include "devices/common/cHW.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

VNAOnePortCalData::VNAOnePortCalData() = default;

VNAOnePortCalData::~VNAOnePortCalData() = default;

ReturnStatus VNAOnePortCalData::StartCalibration(const VNACalBody& src) {
  if (hw == nullptr) return errorFailed;
  // A copy: the request may be this object's own body, and the hardware
  // model takes the requested list through a pointer it may write.
  VNACalBody request = src;
  DSPL::VecReal64 freqs;
  const ReturnStatus listStatus = hw->GetVNAFreqList(request.freqs.GetSize(), request.freqs.GetPtr(0), freqs);
  body.freqs = freqs;
  body.standards = request.standards;
  body.temperature = request.temperature;
  body.temperatureValid = true;
  const int rows = static_cast<int>(body.standards.size());
  const int cols = body.freqs.GetSize();
  // Three standards over 201 frequencies give two 3 x 201 matrices. Zeroing them leaves no values
  // from an earlier calibration in rows not yet measured.
  for (DSPL::MatReal64* m : {&body.measRe, &body.measIm}) {
    m->Resize(rows, cols);
    m->SetZero();
  }
  measured.assign(body.standards.size(), false);
  body.hwConfig = request.hwConfig;
  body.calKit = request.calKit;
  const ReturnStatus kitStatus = ComputeCalKitStandards(body.calKit, body.freqs);
  return listStatus != noError ? listStatus : kitStatus;
}

ReturnStatus VNAOnePortCalData::SetStandardData(int row, int count, const double* re, const double* im,
                                                double temperature) {
  // The row must exist in every per-standard array of this calibration,
  // whatever sizes a copied-in body brought.
  const bool rowFits = row >= 0 && row < 3 && row < body.measRe.GetRows() && row < body.measIm.GetRows() &&
                       static_cast<std::size_t>(row) < body.standards.size() &&
                       static_cast<std::size_t>(row) < measured.size();
  if (!rowFits || re == nullptr || im == nullptr) return errorParameter;
  // The count is that of the fitted list, not of the request: 201 requested points with 2 inserted
  // need 203 values here.
  if (count != body.freqs.GetSize() || count != body.measRe.GetCols() || count != body.measIm.GetCols())
    return errorParameter;
  for (int k = 0; k < count; ++k) {
    body.measRe[row][k] = re[k];
    body.measIm[row][k] = im[k];
  }
  // The row's label becomes its own index, replacing what the request brought. Storing a row again
  // overwrites the earlier measurement.
  body.standards[static_cast<std::size_t>(row)] = row;
  body.temperature = temperature;
  body.temperatureValid = true;
  lastTemperature = temperature;
  measured[static_cast<std::size_t>(row)] = true;
  return noError;
}

ReturnStatus VNAOnePortCalData::ComputeCalKitStandards(const VNACalKitData& kit, const DSPL::VecReal64& freqs) {
  kitModel.Init(kit.CalKitInfo);
  try {
    kitModel.ComputeOpenReflectionCoefficient(openModel, freqs);
    kitModel.ComputeShortReflectionCoefficient(shortModel, freqs);
  } catch (const DSPL::DSPLException& e) {
    VYX_USB_LOG(LOG_ERROR, "VNAOnePortCalData::ComputeCalKitStandards() Cal kit refused: %s (%d)", e.GetMessage(),
                e.GetErrorCode());
    // The open model may already be filled when the short throws, so both are emptied and no
    // half-built pair remains.
    openModel.Del();
    shortModel.Del();
    kitModel.Reset();
    return errorParameter;
  }
  return noError;
}

}  // namespace VYX_API
