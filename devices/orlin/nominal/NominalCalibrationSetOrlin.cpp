#include "devices/orlin/nominal/NominalCalibrationSetOrlin.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "api/hardware/LFGain_AD8370.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iTempSense.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXOrlin_API::nominal {

using VYX_API::ReturnStatus;
using VYX_API::noError;

namespace {

// ---- the stated values of the set (the emulator's front-end model)

// Block 1: the reference-oscillator DAC code (the hardware model's default)
// and, on boards above revision 6, the calibration temperature: the emulated
// DS1722's default reading (degrees Celsius).
constexpr std::int32_t kNominalRefOscCode = 512;
constexpr double kNominalBoardTemperatureC = 35.0;
// Block 2: the LF path's calibration frequencies (Hz, up to the 22 MHz
// crossover) and the identifiers of its two gain-range rows (low, high).
// The channel correction models the path around DC from the first three
// points (a dense region of +-15 kHz) and keeps the points from the fourth
// on: the first three lie inside that region and the rest follow on a
// regular grid, as a calibration station's table does.  With points far
// apart next to the dense region (the first three at 9 kHz, 100 kHz and
// 1 MHz, say, then 5 MHz) the correction's splines swing between them and
// the LF path's levels go wrong by a dB and more.
const std::vector<double> kNominalLFFreqs = [] {
  std::vector<double> f = {1e3, 5e3, 10e3, 28e3};
  for (int k = 1; k <= 220; ++k) f.push_back(k * 100e3);
  return f;
}();
constexpr std::int32_t kNominalLFRangeIds[2] = {0, 1};
// Block 4: the RF attenuator's calibration frequencies (Hz).
const std::vector<double> kNominalRFAttenFreqs = {22e6, 1e9, 3e9, 6e9, 8.1e9};
// Blocks 6 and 8: every response holds 501 values, centred on the row's
// centre, all 0 dB: a flat IF channel; block 6's 80 kHz apart (a 40 MHz
// span), block 8's on its measurement's grid (100 kHz, the bin spacing of
// its 1,121-point transform at the ADC's 112 MS/s).
constexpr std::int32_t kNominalIFRespValues = 501;
constexpr double kNominalIFRespStepHz = 80e3;
constexpr double kNominalAdcSampleRateHz = 112e6;
// Block 6: row 0 measured at 1 GHz (the first IF high on every band
// table), row 1 at the centre of the plan's first band on the low first IF.
constexpr double kNominalIFHighCentreHz = 1e9;
// Block 7: the level recorded at each band centre is what the model puts at
// the ADC for a tone of this level (dBm) at the input, under the
// measurement's set-up (RF attenuator 0 dB, IF VGA 20 dB).
constexpr double kNominalNormInputDbm = -40.0;

// ---- the instrument the tables are made for: the recording stand-ins of
// the device manager and RF control, the Orlin hardware model of the board
// revision on them, its LF gain chip with the real chip arithmetic, a
// reference-oscillator DAC and a temperature sensor at the board's
// temperature.

class NominalOrlinDAC : public VYX_API::iDAC {
 public:
  void SetValue(unsigned code) override { m_code = code; }
  void SetValue(unsigned code, unsigned) override { m_code = code; }
  unsigned GetValue() override { return m_code; }

 private:
  unsigned m_code = 0;
};

class NominalOrlinSensor : public VYX_API::iTempSense {
 public:
  double ReadTemperature() override { return kNominalBoardTemperatureC; }
};

struct NominalOrlinBench {
  explicit NominalOrlinBench(std::uint8_t pcbRevision) {
    rf.pcbRevision = pcbRevision;
    rf.lfGain = &lfGain;
    rf.refOscDAC = &dac;
    rf.tempSensor = &sensor;
    hw = std::make_unique<cHWOrlin>(manager, rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    hw->Initialize();
  }
  cHWOrlin* Hardware() { return hw.get(); }

  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  VYX_API::LFGain_AD8370 lfGain{nullptr};
  NominalOrlinDAC dac;
  NominalOrlinSensor sensor;
  std::unique_ptr<cHWOrlin> hw;
};

// The RF rows of the band table in use.
std::vector<VYX_API::BandRecord> NominalRFBands(cHWOrlin& hw) {
  std::int32_t count = 0;
  VYX_API::BandRecord* table = nullptr;
  hw.GetBandTable(&count, &table);
  std::vector<VYX_API::BandRecord> rows;
  for (std::int32_t i = 0; table != nullptr && i < count; ++i) {
    if (!table[i].LFPath) rows.push_back(table[i]);
  }
  return rows;
}

ReturnStatus Serialized(CalibConstantBase& table, std::vector<std::uint8_t>& out) {
  std::uint8_t* bytes = nullptr;
  std::int32_t length = 0;
  const ReturnStatus rc = table.Serialize(&bytes, &length);
  if (rc == noError && bytes != nullptr) out.assign(bytes, bytes + length);
  delete[] bytes;
  return rc;
}

// Block 1: the default code, found at the board's temperature (kept in the
// 16-byte form above revision 6).
ReturnStatus NominalRefOsc(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  RefOscCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  if (const ReturnStatus rc = table.SetDAC(kNominalRefOscCode)) return rc;
  return Serialized(table, out);
}

// Block 2: each LF VGA setting's measured gain the chip's realised gain for
// it (so the relative gains are the chip's less its realised 0 dB gain), and
// both gain ranges' responses flat at the level constants' LF path gain plus
// that realised 0 dB gain: the sum the table answers is LF path gain + the
// chip's realised gain, the model's LF path.
ReturnStatus NominalLFPathGain(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  LFPathGainCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  const auto m = static_cast<std::int32_t>(kNominalLFFreqs.size());
  if (const ReturnStatus rc = table.InitCalibData(LFPathGainCalibConstant::kVGASettings, 2, kNominalLFRangeIds, m,
                                                  kNominalLFFreqs.data())) {
    return rc;
  }
  std::vector<float> vga(LFPathGainCalibConstant::kVGASettings);
  for (std::int32_t i = 0; i < LFPathGainCalibConstant::kVGASettings; ++i) {
    vga[static_cast<std::size_t>(i)] =
        static_cast<float>(b.lfGain.ComputeGain(LFPathGainCalibConstant::SettingForIndex(i)));
  }
  if (const ReturnStatus rc = table.SetVGACalibData(LFPathGainCalibConstant::kVGASettings, vga.data())) return rc;
  VYX_API::LevelConstants c{};
  b.Hardware()->GetLevelConstants(&c);
  const float flat = static_cast<float>(c.Values[cHWOrlin::kLFPathGain] + b.lfGain.ComputeGain(0.0));
  const std::vector<float> response(kNominalLFFreqs.size(), flat);
  for (std::int32_t id : kNominalLFRangeIds) {
    if (const ReturnStatus rc = table.SetPathCalibData(id, m, response.data())) return rc;
  }
  return Serialized(table, out);
}

// Block 3: the IF VGA exactly its settings (-11 to +20 dB; 0 at 0 dB).
ReturnStatus NominalIFVGA(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  RFPathIFVGACalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  IFVGACalSetup setup;
  if (const ReturnStatus rc = table.GetCalSetup(&setup)) return rc;
  std::vector<float> gains(IFVGACalSetup::kCount);
  for (int i = 0; i < IFVGACalSetup::kCount; ++i) gains[static_cast<std::size_t>(i)] = static_cast<float>(setup.SettingValue[i]);
  if (const ReturnStatus rc = table.InitCalibData(IFVGACalSetup::kCount)) return rc;
  if (const ReturnStatus rc = table.SetCalibData(IFVGACalSetup::kCount, gains.data())) return rc;
  return Serialized(table, out);
}

// Block 4: the RF attenuator exactly -1 dB per dB at every frequency.
ReturnStatus NominalRFAtten(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  RFPathRFAttenCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  RFAttenCalSetup setup;
  if (const ReturnStatus rc = table.GetCalSetup(&setup)) return rc;
  const auto m = static_cast<std::int32_t>(kNominalRFAttenFreqs.size());
  if (const ReturnStatus rc = table.InitCalibData(m, kNominalRFAttenFreqs.data())) return rc;
  for (std::int32_t row = 0; row < RFPathRFAttenCalibConstant::kSettings; ++row) {
    const std::vector<float> gains(kNominalRFAttenFreqs.size(), static_cast<float>(-setup.AttenSetting[row]));
    if (const ReturnStatus rc = table.SetCalibData(row, m, gains.data())) return rc;
  }
  return Serialized(table, out);
}

// Block 5: two points in every RF band of the plan in use (a quarter and
// three quarters into it, after a first point at the first band's start,
// which the look-ups use only in a table of one point), each combination's
// gain there what the table answers without data: the level constants'
// default of the combination, with the IF1-low step on the bands of the low
// first IF.  Every band is flat.
ReturnStatus NominalRFPathGain(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  RFPathGainCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  std::vector<double> freqs;
  for (const VYX_API::BandRecord& band : NominalRFBands(*b.Hardware())) {
    const double width = band.StopFreq - band.StartFreq;
    if (freqs.empty()) freqs.push_back(band.StartFreq);
    freqs.push_back(band.StartFreq + width / 4);
    freqs.push_back(band.StartFreq + 3 * width / 4);
  }
  const auto n = static_cast<std::int32_t>(freqs.size());
  std::vector<std::vector<float>> gains(RFPathGainCalibConstant::kGainVectors, std::vector<float>(freqs.size()));
  for (std::int32_t c = 0; c < RFPathGainCalibConstant::kGainVectors; ++c) {
    for (std::size_t j = 0; j < freqs.size(); ++j) gains[c][j] = static_cast<float>(table.GetGain_dB(c, freqs[j]));
  }
  if (const ReturnStatus rc = table.SetFreqs(n, freqs.data())) return rc;
  for (std::int32_t c = 0; c < RFPathGainCalibConstant::kGainVectors; ++c) {
    if (const ReturnStatus rc = table.SetCalibData(c, n, gains[c].data())) return rc;
  }
  return Serialized(table, out);
}

// The centre of the plan's first band on the low first IF (Hz).
double NominalIFLowCentre(cHWOrlin& hw) {
  for (const VYX_API::BandRecord& band : NominalRFBands(hw)) {
    if (band.Reserved == 0) return (band.StartFreq + band.StopFreq) / 2;
  }
  return kNominalIFHighCentreHz;
}

// Block 6: both IF paths flat.
ReturnStatus NominalIFChanResp(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  IFChanRespCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  if (const ReturnStatus rc = table.InitCalibData(2, kNominalIFRespValues)) return rc;
  const std::vector<float> flat(kNominalIFRespValues, 0.0f);
  const double centres[2] = {kNominalIFHighCentreHz, NominalIFLowCentre(*b.Hardware())};
  for (std::int32_t row = 0; row < 2; ++row) {
    const double start = centres[row] - kNominalIFRespStepHz * (kNominalIFRespValues - 1) / 2;
    if (const ReturnStatus rc =
            table.SetCalibData(row, centres[row], start, kNominalIFRespStepHz, kNominalIFRespValues, flat.data())) {
      return rc;
    }
  }
  return Serialized(table, out);
}

// Block 7: the band centres of the band table in use, each combination of
// the set-up recording kNominalNormInputDbm plus the model's gain there
// (the RF path gain table's default, RF attenuator 0 dB, IF VGA 20 dB).
ReturnStatus NominalGainNorm(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  RFPathGainNormCalibConstant table(b.Hardware(), nullptr);
  table.Reset();
  RFPathGainCalibConstant defaults(b.Hardware(), nullptr);
  defaults.Reset();
  GainNormCalSetup setup;
  if (const ReturnStatus rc = table.GetCalSetup(&setup)) return rc;
  constexpr int kRows = 3;
  DSPL::MatReal32 levels(kRows, setup.BandCount);
  for (int r = 0; r < kRows; ++r) {
    for (std::int32_t j = 0; j < setup.BandCount; ++j) {
      const double gain = defaults.GetGain_dB(setup.Combinations[r], setup.BandCenters[j]) - setup.RFAttenSetting +
                          setup.IFVGASetting;
      levels[r][j] = static_cast<float>(kNominalNormInputDbm + gain);
    }
  }
  if (const ReturnStatus rc = table.SetNormData(levels)) return rc;
  return Serialized(table, out);
}

// Block 8: the two normalisation references flat, at the set-up's centres,
// with the LO1 side the plan gives there, on the grid the alignment's
// measurement has (its transform's bin spacing at the ADC rate, the kept
// bins about the centre): the alignment takes the drift point by point, and
// the correction places it on this grid.
ReturnStatus NominalIFChanRespNorm(NominalOrlinBench& b, std::vector<std::uint8_t>& out) {
  IFChanRespNormCalibConstant table(b.Hardware(), nullptr);
  table.InitCalibData(IFChanRespNormCalibConstant::kRows, kNominalIFRespValues);
  IFChanRespNormCalSetup setup;
  if (const ReturnStatus rc = table.GetCalSetup(&setup)) return rc;
  DSPL::VecReal32 flat(kNominalIFRespValues);
  for (std::int32_t k = 0; k < kNominalIFRespValues; ++k) flat[k] = 0.0f;
  const double step = kNominalAdcSampleRateHz / (setup.SpectrumLength - 1);
  for (std::int32_t row = 0; row < IFChanRespNormCalibConstant::kRows; ++row) {
    const double centre = setup.NormCenterFreqs[row];
    const double start = centre - (setup.LastBin - setup.FirstBin) / 2 * step;
    VYX_API::FreqSettings settings{};
    if (const ReturnStatus rc = b.Hardware()->GetCenterFreqSettings(centre, &settings)) return rc;
    if (const ReturnStatus rc = table.SetCalibData(row, flat, centre, start, step, 0.0, settings.LO1HighSide)) {
      return rc;
    }
  }
  return Serialized(table, out);
}

}  // namespace

const char* FolderName(BoardClass boardClass) {
  switch (boardClass) {
    case BoardClass::Revisions1To2: return "orlin-pcb1-2";
    case BoardClass::Revisions3To6: return "orlin-pcb3-6";
    default: return "orlin-pcb7-up";
  }
}

std::uint8_t PcbRevisionOf(BoardClass boardClass) {
  switch (boardClass) {
    case BoardClass::Revisions1To2: return 1;
    case BoardClass::Revisions3To6: return 3;
    default: return 7;
  }
}

std::string BlockFileName(std::int32_t block) { return "block" + std::to_string(block) + ".bin"; }

ReturnStatus MakePayloads(BoardClass boardClass, std::vector<std::vector<std::uint8_t>>& payloads) {
  NominalOrlinBench bench(PcbRevisionOf(boardClass));
  using Writer = ReturnStatus (*)(NominalOrlinBench&, std::vector<std::uint8_t>&);
  const Writer writers[kLastBlock] = {NominalRefOsc,     NominalLFPathGain, NominalIFVGA,    NominalRFAtten,
                                      NominalRFPathGain, NominalIFChanResp, NominalGainNorm, NominalIFChanRespNorm};
  payloads.assign(kLastBlock, {});
  for (std::int32_t i = 0; i < kLastBlock; ++i) {
    if (const ReturnStatus rc = writers[i](bench, payloads[static_cast<std::size_t>(i)])) return rc;
  }
  return noError;
}

ReturnStatus WriteClass(BoardClass boardClass, const std::string& folder) {
  std::vector<std::vector<std::uint8_t>> payloads;
  if (const ReturnStatus rc = MakePayloads(boardClass, payloads)) return rc;
  for (std::int32_t block = kFirstBlock; block <= kLastBlock; ++block) {
    const std::vector<std::uint8_t>& bytes = payloads[static_cast<std::size_t>(block - 1)];
    std::ofstream file(folder + "/" + BlockFileName(block), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return CalibConstantBase::kOpeningFile;
  }
  return noError;
}

}  // namespace VYXOrlin_API::nominal
