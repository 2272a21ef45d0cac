/*
 * Builds and releases the engine's owned objects, moves stored table data into the correction
 * objects, and forwards the reference-oscillator, IF-response and RF-response calls to their
 * tables. The container has to exist first, because the loaders read its tables; the correction
 * arrays have to exist before the loaders write into them. A loader reads one table, widens its
 * single-precision values where the correction wants double, and hands the result on. The
 * calibration calls here work on the tables and not on the corrections, so storing new data in a
 * table does not by itself change a correction.
 */
#include "devices/bexel/calibration/cCalibrationBexel.h"

#include <algorithm>

#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/common/cHW.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

cCalibrationBexel::cCalibrationBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::cHW& hw, VYX_API::cUSBControlBase& usbControl,
                                     VYX_API::IQConsumerInterface& iqConsumer)
    : CalibrationBase(manager, rfControl, hw, usbControl, iqConsumer) {
  bool handedToHW = false;
  try {
    m_constants = new CalibrationConstantsBexel(manager, hw);
    // Raised before the call, so that a throw from inside SetCalibrationConstants, which may
    // already have kept the pointer, still leads to its withdrawal below.
    handedToHW = true;
    m_hw->SetCalibrationConstants(m_constants);
    m_channelCorrections = new ChannelCorrection[kChannelCorrectionCount];
    m_playbackChannelCorrection = new ChannelCorrection();
    m_ifNormCorrections = new IFNormCorrection[kIFNormCorrectionCount];
    m_hdrNormCorrections = new HDRNormCorrection[kHDRNormCorrectionCount];
    // Comes last because the loaders index the correction arrays and the first IF normalisation
    // holder.
    LoadStoredResponses();
  } catch (...) {
    // The hardware model outlives this object: it must not keep a container
    // that is about to go.
    if (handedToHW) {
      // A second exception is swallowed so that the release still runs and the caller receives the
      // original one.
      try {
        m_hw->SetCalibrationConstants(nullptr);
      } catch (...) {
      }
    }
    // The destructor does not run for an object whose constructor threw, so the release has to
    // happen here. Pointers not reached yet are still null from their member initialisers.
    ReleaseOwned();
    throw;
  }
}

// Must not touch m_hw: in normal use the hardware model is deleted before this object. Only the
// constructor's failure path, where the model is still alive, withdraws the container from it.
cCalibrationBexel::~cCalibrationBexel() { ReleaseOwned(); }

// Each pointer is nulled after its delete, so a second call finds nothing to delete. The arrays
// need delete[], the single objects plain delete. m_currentChannelCorrection only points at one of
// the owned corrections and is therefore cleared, not deleted.
void cCalibrationBexel::ReleaseOwned() {
  delete m_constants;
  m_constants = nullptr;
  delete[] m_channelCorrections;
  m_channelCorrections = nullptr;
  delete m_playbackChannelCorrection;
  m_playbackChannelCorrection = nullptr;
  delete[] m_ifNormCorrections;
  m_ifNormCorrections = nullptr;
  delete[] m_hdrNormCorrections;
  m_hdrNormCorrections = nullptr;
  m_currentChannelCorrection = nullptr;
}

void cCalibrationBexel::LoadStoredResponses() {
  // The loaders keep their statuses: a table that cannot be used leaves its
  // corrections at their defaults, never the engine unbuilt.
  if (m_constants->GetIFChanRespCalibConstant().GetEnable()) {
    LoadIFChannelResponse(kCorrectionRFLowIF);
    LoadIFChannelResponse(kCorrectionRFHighIF);
  }
  // No enable check here, unlike the tables around it: the loader makes that check itself and
  // gives the correction empty vectors when the LF table is disabled.
  LoadIFChannelResponse(kCorrectionLFPreampOn);
  LoadIFChannelResponse(kCorrectionLFPreampOff);
  if (m_constants->GetPRBSNormCalibConstant().GetEnable()) LoadPrbsNormReference();
  if (m_constants->GetRFChanRespConstant()->GetEnable()) {
    LoadRFChannelResponse(kCorrectionRFLowIF);
    LoadRFChannelResponse(kCorrectionRFHighIF);
  }
  if (m_constants->GetHighPhaseCalibConstant().GetEnable()) LoadHighBandPhase();
}

// ------------------------------------------------------------ slots of the engine's structure

VYX_API::CalibrationBaseConstants* cCalibrationBexel::GetCalibrationConstants() { return m_constants; }

ReturnStatus cCalibrationBexel::UpdateAllChannelCorrections() {
  // Reaches the five corrections of the array. The playback correction is a separate object and is
  // left alone, here and in the gain setter below.
  for (std::int32_t i = 0; i < m_channelCorrectionCount; ++i) m_channelCorrections[i].Invalidate();
  return noError;
}

ReturnStatus cCalibrationBexel::SetAllChannelCorrectionsExternalGain(double gainDb) {
  for (std::int32_t i = 0; i < m_channelCorrectionCount; ++i) m_channelCorrections[i].SetExternalGainDb(gainDb);
  return noError;
}

VYX_API::ChannelCorrectionBase* cCalibrationBexel::GetChannelCorrection() { return m_currentChannelCorrection; }

bool cCalibrationBexel::GetUseSingleCorrection() { return m_useSingleCorrection; }

void cCalibrationBexel::SetUseSingleCorrection(bool on) { m_useSingleCorrection = on; }

ReturnStatus cCalibrationBexel::SetTestStationVersion(const char* text) {
  CalibConstantBase::SetTestStationVersion(text);
  return noError;
}

// ------------------------------------------------------------ reference-oscillator family

ReturnStatus cCalibrationBexel::CalRefOsc_SetDAC(std::int32_t code) { return m_constants->GetRefOscConstant()->SetDAC(code); }

ReturnStatus cCalibrationBexel::CalRefOsc_GetDAC(std::int32_t* code) {
  return m_constants->GetRefOscConstant()->GetDAC(code);
}

ReturnStatus cCalibrationBexel::CalRefOsc_WriteToDevice() {
  return m_constants->GetRefOscConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRefOsc_ReadFromDevice() {
  return m_constants->GetRefOscConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ IF channel-response family

ReturnStatus cCalibrationBexel::CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins) {
  // The mode is switched on before the table's start and is not taken back here when that start
  // fails; CalIFChanResp_WriteToDevice switches it off.
  m_manager->SetCalibrationMode(true);
  return m_constants->GetIFChanRespConstant()->InitCalibData(count, bins);
}

ReturnStatus cCalibrationBexel::CalIFChanResp_SetupHw(std::int32_t index) {
  IFChanRespCalibConstant::PointRecord point{};
  // Without a record for the point there is nothing to set the instrument to.
  if (const ReturnStatus status = m_constants->GetIFChanRespCalibConstant().GetPointSettings(&point, index))
    return status;
  // The four false values are mfc10dB, atten20dB, preamp and meAmp in that order, and the last one
  // is forceLF. The record's IF attenuation is only a request: on the RF path at or below 25 MHz
  // the set-up uses 31 dB instead.
  return SetupHwForCalibration(point.Span, point.SampleCount, false, false, false, false, point.RFAttenuation,
                               point.IFVGAGain, point.IFAttenuation, false);
}

ReturnStatus cCalibrationBexel::CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin,
                                                           double step, std::int32_t bins, const float* response) {
  return m_constants->GetIFChanRespConstant()->SetCalibData(index, centre, firstBin, step, bins, response);
}

ReturnStatus cCalibrationBexel::CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin,
                                                           double* step, std::int32_t* bins, float** response,
                                                           double* tuningOffset, bool* lo1HighSide) {
  return m_constants->GetIFChanRespConstant()->GetCalibData(index, centre, firstBin, step, bins, response,
                                                            tuningOffset, lo1HighSide);
}

ReturnStatus cCalibrationBexel::CalIFChanResp_WriteToDevice() {
  // Switched off before the store, so the mode is off whatever status the table returns.
  m_manager->SetCalibrationMode(false);
  return m_constants->GetIFChanRespConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalIFChanResp_ReadFromDevice() {
  return m_constants->GetIFChanRespConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ RF channel-response family

ReturnStatus cCalibrationBexel::CalRFChanResp_GetPointCount(std::int32_t* count) {
  if (count == nullptr) return errorParameter;
  DSPL::VecReal64 freqs;
  m_constants->GetRFChanRespConstant()->GetCalFrequencies(freqs);
  *count = freqs.GetSize();
  return noError;
}

ReturnStatus cCalibrationBexel::CalRFChanResp_GetFreqs(double** freqs) {
  if (freqs == nullptr) return errorParameter;
  DSPL::VecReal64 list;
  m_constants->GetRFChanRespConstant()->GetCalFrequencies(list);
  const int n = list.GetSize();
  double* out = n > 0 ? new double[static_cast<std::size_t>(n)] : nullptr;
  // With no points n is 0 and out is null; the empty range means nothing is written through it.
  std::copy(list.DataPtr(), list.DataPtr() + n, out);
  *freqs = out;
  return noError;
}

ReturnStatus cCalibrationBexel::CalRFChanResp_InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets,
                                                            std::int32_t k, const double* rfFreqs) {
  // The pass for the second preamp state keeps the data of the first:
  // the calibration mode was entered by the procedure, not here.
  return m_constants->GetRFChanRespConstant()->InitCalibData(preamp, m, ifOffsets, k, rfFreqs);
}

ReturnStatus cCalibrationBexel::CalRFChanResp_SetCalibData(std::int32_t rfIndex, std::int32_t count,
                                                           const float* values) {
  return m_constants->GetRFChanRespConstant()->SetCalibData(rfIndex, count, values);
}

ReturnStatus cCalibrationBexel::CalRFChanResp_WriteToDevice() {
  // Ends the mode that the procedure itself entered, since this family's InitCalibData does not
  // switch it on.
  m_manager->SetCalibrationMode(false);
  return m_constants->GetRFChanRespConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFChanResp_ReadFromDevice() {
  return m_constants->GetRFChanRespConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ loaders

ReturnStatus cCalibrationBexel::LoadIFChannelResponse(std::int32_t index) {
  // The accepted indices run from 0 to 3, so 4, the HDR correction, is refused together with
  // negative values.
  if (index < kCorrectionRFLowIF || index > kCorrectionLFPreampOff) return errorParameter;
  ChannelCorrection& correction = m_channelCorrections[index];
  DSPL::VecReal64 freqs, ampl;

  if (index == kCorrectionRFLowIF || index == kCorrectionRFHighIF) {
    // Handed on unchanged when the table is disabled, so the correction then gets 1 GHz with empty
    // vectors.
    double centre = kDefaultIFResponseCentreHz;
    double responseOffset = 0.0;
    DSPL::iIFChanRespCalibConstant& table = *m_constants->GetIFChanRespConstant();
    if (table.GetEnable()) {
      correction.SetCorrectionEnable(true);
      // The low first IF (correction 0) was measured as response 1.
      const std::int32_t response = index == kCorrectionRFLowIF ? 1 : 0;
      double first = 0.0, step = 0.0;
      std::int32_t bins = 0;
      float* values = nullptr;
      bool lo1HighSide = false;
      if (table.GetCalibData(response, &centre, &first, &step, &bins, &values, &responseOffset, &lo1HighSide) ==
              noError &&
          values != nullptr && bins > 0) {
        freqs.Resize(bins);
        ampl.Resize(bins);
        for (std::int32_t i = 0; i < bins; ++i) {
          // The table gives only a first bin and a step. With first = -20e6 and step = 0.5e6, bin
          // 3 becomes -18.5e6. Multiplying instead of adding up the step keeps rounding errors
          // from accumulating over the bins.
          freqs[i] = first + i * step;
          ampl[i] = values[i];
        }
      }
      // The array belongs to this caller and is released also after a bad status or a zero bin
      // count; delete[] of null does nothing.
      delete[] values;
    }
    // Also with the table disabled: empty vectors clear the response.
    correction.SetIFChannelResponse(ChannelCorrection::kModeRF, freqs, ampl, centre, responseOffset);
    return noError;
  }

  // Stays noError when the LF table is disabled: that is not a failure, and the correction simply
  // receives empty vectors.
  ReturnStatus status = noError;
  DSPL::iLFPathGainCalibConstant& table = *m_constants->GetLFPathGainConstant();
  if (table.GetEnable()) {
    correction.SetCorrectionEnable(true);
    // Corrections 0 and 1 get this switch in LoadRFChannelResponse instead, once their RF records
    // are in.
    correction.SetFlatnessCorrectionEnable(true);
    std::int32_t count = 0;
    float* gains = nullptr;
    double* gainFreqs = nullptr;
    double* temps = nullptr;
    // The comparison yields true for correction 2 and false for correction 3, which selects the
    // gains for the preamp state. Of the LF table's elements only the one with 1 dB steps is read.
    status = table.GetCalibDataForMode(LFPathGainCalibConstant::kType1dB, index == kCorrectionLFPreampOn, 0, &count,
                                       &gains, &gainFreqs, &temps);
    if (status == noError && gains != nullptr && gainFreqs != nullptr && count > 0) {
      freqs.Resize(count);
      ampl.Resize(count);
      for (std::int32_t i = 0; i < count; ++i) {
        freqs[i] = gainFreqs[i];
        ampl[i] = gains[i];
      }
    }
    delete[] gains;
    delete[] gainFreqs;
    // The temperatures come along with the gains and are taken only to be released.
    delete[] temps;
  }
  // Centre and offset are 0 here, whereas the RF branch passes on the centre and tuning offset its
  // table supplied.
  correction.SetIFChannelResponse(ChannelCorrection::kModeLF, freqs, ampl, 0.0, 0.0);
  return status;
}

ReturnStatus cCalibrationBexel::LoadRFChannelResponse(std::int32_t index) {
  if (index != kCorrectionRFLowIF && index != kCorrectionRFHighIF) return errorParameter;
  DSPL::iRFChanRespCalibConstant& table = *m_constants->GetRFChanRespConstant();
  // Unlike the IF loader, a disabled table clears nothing: the correction keeps the records it
  // has.
  if (!table.GetEnable()) return noError;
  DSPL::VecReal64 ifOffsets, rfFreqs;
  DSPL::MatReal32 paOff, paOn;
  table.GetResponseTables(ifOffsets, rfFreqs, paOff, paOn);
  // Builds a double matrix with one row per RF frequency and one column per IF offset. The axes
  // decide its size, not the input: for 3 frequencies and 5 offsets, a 2 x 5 input gives a 3 x 5
  // result whose last row is zero.
  auto widen = [&](const DSPL::MatReal32& in) {
    const int rows = rfFreqs.GetSize(), cols = ifOffsets.GetSize();
    DSPL::MatReal64 out(rows, cols);
    out.SetZero();
    // A matrix smaller than its axes (never written so by the table) leaves zeros.
    for (int r = 0; r < std::min(rows, in.GetRows()); ++r)
      for (int c = 0; c < std::min(cols, in.GetCols()); ++c) out[r][c] = in[r][c];
    return out;
  };
  ChannelCorrection& correction = m_channelCorrections[index];
  correction.SetRFResponseRecord(0, ifOffsets, rfFreqs, widen(paOff));
  correction.SetRFResponseRecord(1, ifOffsets, rfFreqs, widen(paOn));
  // Enabled after both records are in place, so the flatness correction is not switched on ahead
  // of its data.
  correction.SetFlatnessCorrectionEnable(true);
  return noError;
}

namespace {

// Row 0 of a PRBS comb table: the line offsets from the centre (first line
// plus a multiple of the spacing), the levels and the phases.
struct CombRow {
  // While this is not noError the vectors are empty, and the loaders must not pass the row on.
  ReturnStatus status = noError;
  DSPL::VecReal64 offsets;
  DSPL::VecReal32 levels, phases;
  double centre = 0.0;
  double reserved = 0.0;
};

// One reader serves both the PRBS normalisation and the high-phase table, whose GetCalibData take
// the same arguments. The three arrays it receives are owned here and released on success and on
// failure alike.
template <class Table>
CombRow ReadCombRow(Table& table) {
  CombRow row;
  std::int32_t lines = 0;
  double* freqs = nullptr;
  float* levels = nullptr;
  float* phases = nullptr;
  double first = 0.0, spacing = 0.0;
  bool lo1HighSide = false;
  row.status = table.GetCalibData(0, &lines, &freqs, &levels, &phases, &row.centre, &first, &spacing, &row.reserved,
                                  &lo1HighSide);
  if (row.status == noError) {
    // A negative line count becomes an empty row instead of a negative size.
    const int n = std::max(0, lines);
    row.offsets.Resize(n);
    row.levels.Import(levels, n);
    row.phases.Import(phases, n);
    for (int i = 0; i < n; ++i) row.offsets[i] = first + i * spacing;
  }
  delete[] freqs;
  delete[] levels;
  delete[] phases;
  return row;
}

}  // namespace

ReturnStatus cCalibrationBexel::LoadPrbsNormReference() {
  IFNormCorrection& norm = m_ifNormCorrections[0];
  PRBSNormCalibConstant& table = m_constants->GetPRBSNormCalibConstant();
  if (!table.IsValid()) {
    // An empty frequency vector tells SetPrbsMeasurement that there is no factory measurement,
    // after which Normalize does nothing.
    norm.SetPrbsMeasurement(DSPL::VecReal64(), DSPL::VecReal32(), DSPL::VecReal32(), 0.0, 0.0);
    return noError;
  }
  const CombRow row = ReadCombRow(table);
  // A failed read leaves the holder's earlier measurement in place, while an invalid table,
  // handled above, withdraws it.
  if (row.status == noError) norm.SetPrbsMeasurement(row.offsets, row.levels, row.phases, row.centre, row.reserved);
  return row.status;
}

void cCalibrationBexel::LoadHighBandPhase() {
  HighPhaseCalibConstant& table = m_constants->GetHighPhaseCalibConstant();
  if (!table.IsValid()) {
    // Empty vectors replace any earlier high-band phase in both RF corrections, whereas a failed
    // read further down leaves it as it was.
    for (std::int32_t i : {kCorrectionRFLowIF, kCorrectionRFHighIF})
      m_channelCorrections[i].SetHighBandPhase(DSPL::VecReal64(), DSPL::VecReal64(), 0.0, 0.0, DSPL::VecReal64());
    return;
  }
  const CombRow row = ReadCombRow(table);
  if (row.status != noError) return;
  // SetHighBandPhase is given double vectors, so the row is widened once and used for both
  // corrections.
  const DSPL::VecReal64 levels(row.levels), phases(row.phases);
  // Mind the argument order: the phases come last, after the centre and the reserved value,
  // whereas SetPrbsMeasurement takes them right after the levels.
  for (std::int32_t i : {kCorrectionRFLowIF, kCorrectionRFHighIF})
    m_channelCorrections[i].SetHighBandPhase(row.offsets, levels, row.centre, row.reserved, phases);
}

}  // namespace VYXBexel_API
