// The CONFIG_ functions of the C interface (centre frequency, reference
// level, attenuation, preamplifier, input, narrow filter, reference input and
// output, external gain and correction tables) with their older unprefixed names.  Each checks the
// connection first unless it says otherwise, then makes one call into the
// device manager (the settings the client owns go through the measurement
// manager) and returns its status unchanged.
#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportGuard.h"
#include "api/consumers/ExternalCorrectionTable.h"
#include "api/exports/VYX_API.h"
#include "api/manager/MeasurementManager.h"
#include "api/manager/cDataManager.h"
#include "devices/common/cHW.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::WriteResult;

namespace {

// The hardware model's reading through out: 302 for a null out, 9901 without a hardware model.
template <class Read>
ReturnStatus FromHardware(cDataManager& m, double* out, Read read) {
  if (out == nullptr) return VYX_API::errorParameter;
  VYX_API::cHW* hw = m.GetHW();
  if (hw == nullptr) return VYX_API::errorNotSupported;
  return read(*hw, out);
}

ReturnStatus PresetBody() { return ConnectedStatus("CONFIG_Preset", [](cDataManager& m) { return m.Preset(); }); }

ReturnStatus SetCenterFreqBody(double cf) {
  return ConnectedStatus("CONFIG_SetCenterFreq", [&](cDataManager& m) { return m.Measurement().SetCenterFreq(cf); });
}

ReturnStatus GetCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetCenterFreq", [&](cDataManager& m) {
    VYX_API::MeasurementManager& measurement = m.Measurement();
    if (measurement.ClientSettingsHeld()) return WriteResult(cf, measurement.ClientCenterFreq());
    return m.GetCenterFreq(cf);
  });
}

ReturnStatus GetMaxCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetMaxCenterFreq",
                         [&](cDataManager& m) { return WriteResult(cf, m.Limits().MaxCenterFreq); });
}

ReturnStatus GetMinCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetMinCenterFreq",
                         [&](cDataManager& m) { return WriteResult(cf, m.Limits().MinCenterFreq); });
}

ReturnStatus SetReferenceLevelBody(double dBm) {
  return ConnectedStatus("CONFIG_SetReferenceLevel", [&](cDataManager& m) { return m.SetReferenceLevel(dBm); });
}

ReturnStatus GetReferenceLevelBody(double* dBm) {
  return ConnectedStatus("CONFIG_GetReferenceLevel", [&](cDataManager& m) { return m.GetReferenceLevel(dBm); });
}

ReturnStatus SetRFAttenuatorBody(double dB) {
  return ConnectedStatus("CONFIG_SetRFAttenuator", [&](cDataManager& m) { return m.SetRFAttenuator(dB); });
}

ReturnStatus GetRFAttenuatorBody(double* dB) {
  return ConnectedStatus("CONFIG_GetRFAttenuator", [&](cDataManager& m) { return m.GetRFAttenuator(dB); });
}

ReturnStatus GetRFAttenuatorStepSizeBody(double* dB) {
  return ConnectedStatus("CONFIG_GetRFAttenuatorStepSize", [&](cDataManager& m) {
    if (dB == nullptr) return VYX_API::errorParameter;
    float step = 0.0f;
    const ReturnStatus status = m.GetAttenuatorStepSize(&step);
    if (status == VYX_API::noError) *dB = step;
    return status;
  });
}

ReturnStatus SetAutoAttenuationBody(bool on) {
  return ConnectedStatus("CONFIG_SetAutoAttenuationEnable",
                         [&](cDataManager& m) { return m.SetAutoAttenuationMode(on); });
}

ReturnStatus GetAutoAttenuationBody(bool* on) {
  return ConnectedStatus("CONFIG_GetAutoAttenuationEnable",
                         [&](cDataManager& m) { return m.GetAutoAttenuationMode(on); });
}

ReturnStatus SetPreampBody(bool on) {
  return ConnectedStatus("CONFIG_SetRFPreampEnable", [&](cDataManager& m) { return m.SetPreampEnable(on); });
}

ReturnStatus GetPreampBody(bool* on) {
  return ConnectedStatus("CONFIG_GetRFPreampEnable", [&](cDataManager& m) { return m.GetPreampEnable(on); });
}

ReturnStatus SetInputBody(bool on) {
  return ConnectedStatus("CONFIG_SetRFInputEnable", [&](cDataManager& m) { return m.SetInputEnable(on); });
}

ReturnStatus GetInputBody(bool* on) {
  return ConnectedStatus("CONFIG_GetRFInputEnable", [&](cDataManager& m) { return m.GetInputEnable(on); });
}

ReturnStatus SetNarrowFilterBody(bool on) {
  return ConnectedStatus("CONFIG_SetNarrowFilterEnable", [&](cDataManager& m) { return m.SetNarrowFilterSelect(on); });
}

ReturnStatus GetNarrowFilterBody(bool* on) {
  return ConnectedStatus("GetNarrowFilterSelect", [&](cDataManager& m) { return m.GetNarrowFilterSelect(on); });
}

ReturnStatus GetExternalRefFrequencyBody(double* hz) {
  return ConnectedStatus("CONFIG_GetExternalRefFrequency",
                         [&](cDataManager& m) { return m.GetExternalRefFrequency(hz); });
}

// The client's descriptor as the manager's table (the arrays stay the client's); null stays null.
const VYX_API::ExternalCorrectionTable* AsTable(const ExternalCorrectionTableDescriptor* in,
                                                VYX_API::ExternalCorrectionTable& out) {
  if (in == nullptr) return nullptr;
  out = VYX_API::ExternalCorrectionTable{in->enabled, in->numPoints, in->frequencies, in->gains};
  return &out;
}

ReturnStatus NothingToDo() { return VYX_API::GuardedStatus("POST_QueryStatus", [] { return VYX_API::noError; }); }

}  // namespace

extern "C" {

ReturnStatus CONFIG_Preset(void) { return PresetBody(); }
ReturnStatus Preset(void) { return PresetBody(); }

ReturnStatus CONFIG_SetCenterFreq(double cf) { return SetCenterFreqBody(cf); }
ReturnStatus SetCenterFreq(double cf) { return SetCenterFreqBody(cf); }
ReturnStatus SetCenterFreqInternal(double cf) {
  return ConnectedStatus("SetCenterFreqInternal",
                         [&](cDataManager& m) { return m.Measurement().SetCenterFreqInternal(cf); });
}
ReturnStatus CONFIG_GetCenterFreq(double* cf) { return GetCenterFreqBody(cf); }
ReturnStatus GetCenterFreq(double* cf) { return GetCenterFreqBody(cf); }
ReturnStatus CONFIG_GetMaxCenterFreq(double* cf) { return GetMaxCenterFreqBody(cf); }
ReturnStatus GetMaxCenterFreq(double* cf) { return GetMaxCenterFreqBody(cf); }
ReturnStatus CONFIG_GetMinCenterFreq(double* cf) { return GetMinCenterFreqBody(cf); }
ReturnStatus GetMinCenterFreq(double* cf) { return GetMinCenterFreqBody(cf); }

ReturnStatus GetTunedCenterFreq(double* cf) {
  return ConnectedStatus("GetTunedCenterFreq", [&](cDataManager& m) {
    return FromHardware(m, cf, [](VYX_API::cHW& hw, double* out) { return hw.GetTunedCenterFreq(out); });
  });
}

ReturnStatus GetCenterFrequencyAtSampledIF(double* f) {
  return ConnectedStatus("GetCenterFrequencyAtSampledIF", [&](cDataManager& m) {
    return FromHardware(m, f, [](VYX_API::cHW& hw, double* out) { return WriteResult(out, hw.GetDigitalIFFreq()); });
  });
}

ReturnStatus CONFIG_SetReferenceLevel(double dBm) { return SetReferenceLevelBody(dBm); }
ReturnStatus SetReferenceLevel(double dBm) { return SetReferenceLevelBody(dBm); }
ReturnStatus CONFIG_GetReferenceLevel(double* dBm) { return GetReferenceLevelBody(dBm); }
ReturnStatus GetReferenceLevel(double* dBm) { return GetReferenceLevelBody(dBm); }

ReturnStatus CONFIG_SetRFAttenuator(double dB) { return SetRFAttenuatorBody(dB); }
ReturnStatus SetRFAttenuator(double dB) { return SetRFAttenuatorBody(dB); }
ReturnStatus CONFIG_GetRFAttenuator(double* dB) { return GetRFAttenuatorBody(dB); }
ReturnStatus GetRFAttenuator(double* dB) { return GetRFAttenuatorBody(dB); }
ReturnStatus CONFIG_GetRFAttenuatorStepSize(double* dB) { return GetRFAttenuatorStepSizeBody(dB); }
ReturnStatus GetRFAttenuatorStepSize(double* dB) { return GetRFAttenuatorStepSizeBody(dB); }
ReturnStatus CONFIG_SetAutoAttenuationEnable(bool on) { return SetAutoAttenuationBody(on); }
ReturnStatus SetAutoAttenuationMode(bool on) { return SetAutoAttenuationBody(on); }
ReturnStatus CONFIG_GetAutoAttenuationEnable(bool* on) { return GetAutoAttenuationBody(on); }
ReturnStatus GetAutoAttenuationMode(bool* on) { return GetAutoAttenuationBody(on); }

ReturnStatus CONFIG_SetRFPreampEnable(bool on) { return SetPreampBody(on); }
ReturnStatus SetPreampEnable(bool on) { return SetPreampBody(on); }
ReturnStatus CONFIG_GetRFPreampEnable(bool* on) { return GetPreampBody(on); }
ReturnStatus GetPreampEnable(bool* on) { return GetPreampBody(on); }
ReturnStatus CONFIG_SetRFInputEnable(bool on) { return SetInputBody(on); }
ReturnStatus SetInputEnable(bool on) { return SetInputBody(on); }
ReturnStatus CONFIG_GetRFInputEnable(bool* on) { return GetInputBody(on); }
ReturnStatus GetInputEnable(bool* on) { return GetInputBody(on); }
ReturnStatus CONFIG_SetNarrowFilterEnable(bool on) { return SetNarrowFilterBody(on); }
ReturnStatus SetNarrowFilterSelect(bool on) { return SetNarrowFilterBody(on); }
ReturnStatus GetNarrowFilterSelect(bool* on) { return GetNarrowFilterBody(on); }
ReturnStatus CONFIG_GetNarrowFilterEnable(bool* on) { return GetNarrowFilterSelect(on); }

ReturnStatus SetSignalPathOptimizationMode(int mode) {
  return ConnectedStatus("SetSignalPathOptimizationMode",
                         [&](cDataManager& m) { return m.SetSignalPathOptimizationMode(mode); });
}
ReturnStatus GetSignalPathOptimizationMode(int* mode) {
  return ConnectedStatus("GetSignalPathOptimizationMode", [&](cDataManager& m) {
    if (mode == nullptr) return VYX_API::errorParameter;
    std::int32_t value = 0;
    const ReturnStatus status = m.GetSignalPathOptimizationMode(&value);
    if (status == VYX_API::noError) *mode = value;
    return status;
  });
}

ReturnStatus CONFIG_GetExternalRefFrequency(double* hz) { return GetExternalRefFrequencyBody(hz); }
ReturnStatus GetExternalRefFrequency(double* hz) { return GetExternalRefFrequencyBody(hz); }

ReturnStatus SetInternalReferenceOut(bool on) {
  return ConnectedStatus("SetInternalReferenceOut", [&](cDataManager& m) { return m.SetInternalReferenceOut(on); });
}
ReturnStatus GetInternalReferenceOut(bool* on) {
  return ConnectedStatus("GetInternalReferenceOut", [&](cDataManager& m) { return m.GetInternalReferenceOut(on); });
}

ReturnStatus SetExternalGainIndB(double dB) {
  return ConnectedStatus("SetExternalGainIndB", [&](cDataManager& m) { return m.SetExternalGainIndB(dB); });
}

ReturnStatus SetExternalCorrectionTables(const ExternalCorrectionTableDescriptor* table1,
                                        const ExternalCorrectionTableDescriptor* table2,
                                        const ExternalCorrectionTableDescriptor* table3) {
  return ConnectedStatus("SetExternalCorrectionTables", [&](cDataManager& m) {
    VYX_API::ExternalCorrectionTable t1{}, t2{}, t3{};
    return m.SetExternalCorrectionTables(AsTable(table1, t1), AsTable(table2, t2), AsTable(table3, t3));
  });
}

// No connection check: these answer 0 with or without an instrument.
ReturnStatus POST_QueryStatus(void) { return NothingToDo(); }
ReturnStatus SetExternalCorrections(void) { return NothingToDo(); }

}  // extern "C"
