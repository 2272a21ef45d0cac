// The CONFIG_ functions of the C interface (centre frequency, reference
// level, attenuation, preamplifier, input, narrow filter, reference input and
// output, external gain and correction tables, the frequency reference and
// its GNSS discipline) with their older unprefixed names.  Each checks the
// connection first unless it says otherwise, then makes one call into the
// device manager (the settings the client owns go through the measurement
// manager) and returns its status unchanged.
#include <cmath>

#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportGuard.h"
#include "api/consumers/ExternalCorrectionTable.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/GNSSHandler.h"
#include "api/manager/MeasurementManager.h"
#include "api/manager/cDataManager.h"
#include "devices/common/cHW.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::GNSSHandler;
using VYX_API::WriteResult;

namespace {

// The hardware model's reading through out: 302 for a null out, 9901 without a hardware model.
template <class Read>
ReturnStatus FromHardware(cDataManager& m, double* out, Read read) {
  // Tested before the hardware lookup, so a null out is 302 even without a hardware model, and
  // read may write through out without a test of its own.
  if (out == nullptr) return VYX_API::errorParameter;
  VYX_API::cHW* hw = m.GetHW();
  if (hw == nullptr) return VYX_API::errorNotSupported;
  return read(*hw, out);
}

// Preset and CONFIG_Preset share this body. The other pairs of old and new names work the same
// way, so a change to a body reaches both names.
ReturnStatus PresetBody() { return ConnectedStatus("CONFIG_Preset", [](cDataManager& m) { return m.Preset(); }); }

// The tuning holds a centre frequency outside the instrument's range at its
// ends; an infinite one is held there before it is stored.
double HeldCenterFreq(cDataManager& m, double cf) {
  // Plus infinity becomes MaxCenterFreq and minus infinity MinCenterFreq. A finite value passes
  // unchanged even when it is out of range, since the tuning deals with that later. A NaN would
  // pass too, so callers refuse it first.
  return VYX_API::HeldIfInfinite(cf, m.Limits().MinCenterFreq, m.Limits().MaxCenterFreq);
}

ReturnStatus SetCenterFreqBody(double cf) {
  return ConnectedStatus("CONFIG_SetCenterFreq", [&](cDataManager& m) {
    // This must come before HeldCenterFreq: a NaN is not an infinity, so it would go through there
    // unchanged and be stored.
    if (std::isnan(cf)) return VYX_API::errorParameter;
    // The centre frequency is one of the client's own settings, so it goes to the measurement
    // manager and not straight to the device manager. GetCenterFreqBody reads it back by the
    // matching rule.
    return m.Measurement().SetCenterFreq(HeldCenterFreq(m, cf));
  });
}

ReturnStatus GetCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetCenterFreq", [&](cDataManager& m) {
    VYX_API::MeasurementManager& measurement = m.Measurement();
    // While the measurement manager holds the client's settings, its copy answers, because the
    // device manager's value need not be the client's at that time. Asking the device manager
    // regardless could return a frequency the client did not set.
    if (measurement.ClientSettingsHeld()) return WriteResult(cf, measurement.ClientCenterFreq());
    return m.GetCenterFreq(cf);
  });
}

// This is the same limit at which HeldCenterFreq holds plus infinity, so a client that sets
// infinity is held to the value it can read here.
ReturnStatus GetMaxCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetMaxCenterFreq",
                         [&](cDataManager& m) { return WriteResult(cf, m.Limits().MaxCenterFreq); });
}

// The lower counterpart: minus infinity is held at this value.
ReturnStatus GetMinCenterFreqBody(double* cf) {
  return ConnectedStatus("CONFIG_GetMinCenterFreq",
                         [&](cDataManager& m) { return WriteResult(cf, m.Limits().MinCenterFreq); });
}

ReturnStatus SetReferenceLevelBody(double dBm) {
  return ConnectedStatus("CONFIG_SetReferenceLevel", [&](cDataManager& m) {
    // Stored as given (the gain plan holds its own settings): only a number is.
    if (!std::isfinite(dBm)) return VYX_API::errorParameter;
    return m.SetReferenceLevel(dBm);
  });
}

ReturnStatus GetReferenceLevelBody(double* dBm) {
  // The pointer goes on untested, so the answer to a null one is the manager's. The attenuator,
  // preamplifier, input and filter getters below do the same.
  return ConnectedStatus("CONFIG_GetReferenceLevel", [&](cDataManager& m) { return m.GetReferenceLevel(dBm); });
}

ReturnStatus SetRFAttenuatorBody(double dB) {
  return ConnectedStatus("CONFIG_SetRFAttenuator", [&](cDataManager& m) {
    // A NaN passes no limit and is refused; the hardware holds the rest, an infinity too, to its range.
    if (std::isnan(dB)) return VYX_API::errorParameter;
    return m.SetRFAttenuator(dB);
  });
}

ReturnStatus GetRFAttenuatorBody(double* dB) {
  return ConnectedStatus("CONFIG_GetRFAttenuator", [&](cDataManager& m) { return m.GetRFAttenuator(dB); });
}

ReturnStatus GetRFAttenuatorStepSizeBody(double* dB) {
  return ConnectedStatus("CONFIG_GetRFAttenuatorStepSize", [&](cDataManager& m) {
    // The manager fills a local and not the client's variable, so it cannot notice a null pointer;
    // the test has to be here.
    if (dB == nullptr) return VYX_API::errorParameter;
    // The manager gives the step as a float and the interface as a double. Widening keeps the
    // float's rounding: a step of 0.1 would read as about 0.1000000015, so clients should compare
    // with a tolerance.
    float step = 0.0f;
    const ReturnStatus status = m.GetAttenuatorStepSize(&step);
    // On failure the client's variable keeps what it held, and the 0 of the local does not pass
    // for a step.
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
  // Null is handed on as null and not as an empty table, so the manager can tell a table that was
  // not given from one that is disabled or has no points.
  if (in == nullptr) return nullptr;
  // The braces fill the members by position, so the order here must follow the declaration of
  // ExternalCorrectionTable. The two arrays are taken over as pointers without a copy.
  out = VYX_API::ExternalCorrectionTable{in->enabled, in->numPoints, in->frequencies, in->gains};
  // The result points into out, so out has to live for as long as the pointer is used.
  return &out;
}

// The body of the two exports that have nothing to do. It leaves out ConnectedStatus on purpose,
// so the answer does not depend on an instrument.
ReturnStatus NothingToDo() { return VYX_API::GuardedStatus("POST_QueryStatus", [] { return VYX_API::noError; }); }

// The connected instrument's nomenclature and serial number as DEVICE_GetInfo
// reports them (each empty when it cannot be read): the identity a
// frequency-reference user setting carries.
struct InstrumentIdentity {
  // Both arrays have the size the DEVICE_ text functions assume for a client's buffer, as those
  // functions take no length. The zero fill makes them valid empty strings from the start.
  char nomenclature[DEVINFO_MAX_STRLEN] = {};
  char serial[DEVINFO_MAX_STRLEN] = {};
};

InstrumentIdentity Identity() {
  InstrumentIdentity id;
  // The exported function is used, with its own connection check. It answers "Not Set" with status
  // 0 when the manager cannot supply a name, and that text stays in the identity; a failing status
  // empties it.
  if (DEVICE_GetNomenclature(id.nomenclature) != VYX_API::noError) id.nomenclature[0] = '\0';
  // A serial number that cannot be read does not stop the caller: the setting functions go on with
  // an empty one.
  if (GetDeviceSerialNumber(id.serial) != VYX_API::noError) id.serial[0] = '\0';
  return id;
}

ReturnStatus SetExternalRefEnableBody(bool on) {
  return ConnectedStatus("CONFIG_SetExternalRefEnable", [&](cDataManager& m) { return m.SetExternalRefEnable(on); });
}

ReturnStatus GetExternalRefEnableBody(bool* on) {
  return ConnectedStatus("CONFIG_GetExternalRefEnable", [&](cDataManager& m) { return m.GetExternalRefEnable(on); });
}

}  // namespace

extern "C" {

ReturnStatus CONFIG_Preset(void) { return PresetBody(); }
ReturnStatus Preset(void) { return PresetBody(); }

ReturnStatus CONFIG_SetCenterFreq(double cf) { return SetCenterFreqBody(cf); }
ReturnStatus SetCenterFreq(double cf) { return SetCenterFreqBody(cf); }
ReturnStatus SetCenterFreqInternal(double cf) {
  return ConnectedStatus("SetCenterFreqInternal", [&](cDataManager& m) {
    // The same rules as for the client's setter: NaN refused, infinity held at the nearer limit.
    // The value then goes to a separate method of the measurement manager, so it does not take the
    // path of a client's setting.
    if (std::isnan(cf)) return VYX_API::errorParameter;
    return m.Measurement().SetCenterFreqInternal(HeldCenterFreq(m, cf));
  });
}
ReturnStatus CONFIG_GetCenterFreq(double* cf) { return GetCenterFreqBody(cf); }
ReturnStatus GetCenterFreq(double* cf) { return GetCenterFreqBody(cf); }
ReturnStatus CONFIG_GetMaxCenterFreq(double* cf) { return GetMaxCenterFreqBody(cf); }
ReturnStatus GetMaxCenterFreq(double* cf) { return GetMaxCenterFreqBody(cf); }
ReturnStatus CONFIG_GetMinCenterFreq(double* cf) { return GetMinCenterFreqBody(cf); }
ReturnStatus GetMinCenterFreq(double* cf) { return GetMinCenterFreqBody(cf); }

ReturnStatus GetTunedCenterFreq(double* cf) {
  return ConnectedStatus("GetTunedCenterFreq", [&](cDataManager& m) {
    // Asks the hardware model for its tuned frequency, whereas GetCenterFreq may answer with the
    // client's held setting. The two can therefore differ.
    return FromHardware(m, cf, [](VYX_API::cHW& hw, double* out) { return hw.GetTunedCenterFreq(out); });
  });
}

ReturnStatus GetCenterFrequencyAtSampledIF(double* f) {
  return ConnectedStatus("GetCenterFrequencyAtSampledIF", [&](cDataManager& m) {
    // GetDigitalIFFreq returns the value itself and not a status, so WriteResult turns it into the
    // form FromHardware expects. FromHardware has already refused a null pointer by then.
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
// Goes through the older export to the same body, so both names give the same answer.
ReturnStatus CONFIG_GetNarrowFilterEnable(bool* on) { return GetNarrowFilterSelect(on); }

ReturnStatus SetSignalPathOptimizationMode(int mode) {
  // The mode is passed on without a range check; which numbers are accepted is decided by the
  // manager, whose status the client gets.
  return ConnectedStatus("SetSignalPathOptimizationMode",
                         [&](cDataManager& m) { return m.SetSignalPathOptimizationMode(mode); });
}
ReturnStatus GetSignalPathOptimizationMode(int* mode) {
  return ConnectedStatus("GetSignalPathOptimizationMode", [&](cDataManager& m) {
    if (mode == nullptr) return VYX_API::errorParameter;
    // The manager writes a std::int32_t and the client has an int, so a local stands between them.
    // It is copied only after success, which leaves the client's variable alone on failure.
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
  return ConnectedStatus("SetExternalGainIndB", [&](cDataManager& m) {
    // Added to every channel correction as given: only a number is.
    if (!std::isfinite(dB)) return VYX_API::errorParameter;
    return m.SetExternalGainIndB(dB);
  });
}

ReturnStatus SetExternalCorrectionTables(const ExternalCorrectionTableDescriptor* table1,
                                        const ExternalCorrectionTableDescriptor* table2,
                                        const ExternalCorrectionTableDescriptor* table3) {
  return ConnectedStatus("SetExternalCorrectionTables", [&](cDataManager& m) {
    // The three tables live on the stack for the length of this call, long enough for the pointers
    // AsTable returns. A table whose descriptor is null stays empty and unused.
    VYX_API::ExternalCorrectionTable t1{}, t2{}, t3{};
    // The three go to the manager in one call, so a null descriptor still says something about its
    // own table: the manager sees null in that position. Each AsTable fills a different local, so
    // the order in which the arguments are evaluated does not matter.
    return m.SetExternalCorrectionTables(AsTable(table1, t1), AsTable(table2, t2), AsTable(table3, t3));
  });
}

ReturnStatus CONFIG_SetFrequencyReferenceSource(int source) {
  // The number is not checked here; the manager decides which sources exist and which the
  // instrument has.
  return ConnectedStatus("CONFIG_SetFrequencyReferenceSource",
                         [&](cDataManager& m) { return m.SetFrequencyReferenceSource(source); });
}
ReturnStatus CONFIG_GetFrequencyReferenceSource(int* source) {
  return ConnectedStatus("CONFIG_GetFrequencyReferenceSource", [&](cDataManager& m) {
    if (source == nullptr) return VYX_API::errorParameter;
    // Unlike the optimization mode getter, this one hands the value over even when the read fails.
    // Starting from kFreqRefUnknown gives the client a defined answer if the manager returns
    // without writing one.
    std::int32_t value = cDataManager::kFreqRefUnknown;
    const ReturnStatus status = m.GetFrequencyReferenceSource(&value);
    *source = value;
    return status;
  });
}
ReturnStatus CONFIG_SetExternalRefEnable(bool on) { return SetExternalRefEnableBody(on); }
ReturnStatus SetExternalRefEnable(bool on) { return SetExternalRefEnableBody(on); }
ReturnStatus CONFIG_GetExternalRefEnable(bool* on) { return GetExternalRefEnableBody(on); }
ReturnStatus GetExternalRefEnable(bool* on) { return GetExternalRefEnableBody(on); }

ReturnStatus CONFIG_DecodeFreqRefUserSettingString(const char* text, FreqRefUserInfo* info) {
  // The manager is unused because the decoding is a static function. The connection is still
  // needed, since the text is decoded against the identity of the connected instrument.
  return ConnectedStatus("CONFIG_DecodeFreqRefUserSettingString", [&](cDataManager&) {
    if (info == nullptr) return VYX_API::errorParameter;
    const InstrumentIdentity id = Identity();
    // Nothing comes back from the decoding, so status 0 says only that it ran. What the text held
    // has to be read from info.
    cDataManager::DecodeFreqRefUserSetting(text, id.nomenclature, id.serial, info);
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_SetFreqRefUserSetting(const char* text) {
  return ConnectedStatus("CONFIG_SetFreqRefUserSetting", [&](cDataManager& m) {
    // The identity is read afresh on each call and not kept, so it belongs to the instrument
    // connected now and not to an earlier one.
    const InstrumentIdentity id = Identity();
    // The text goes on as it came, a null included; the manager judges it together with the
    // identity.
    return m.SetFreqRefUserSetting(text, id.nomenclature, id.serial);
  });
}
ReturnStatus CONFIG_GetFreqRefUserSetting(char* text) {
  return ConnectedStatus("CONFIG_GetFreqRefUserSetting", [&](cDataManager& m) {
    // Refused before Identity, so a call with nowhere to put the text costs no reads of the
    // instrument.
    if (text == nullptr) return VYX_API::errorParameter;
    const InstrumentIdentity id = Identity();
    return m.GetFreqRefUserSetting(text, id.nomenclature, id.serial);
  });
}
ReturnStatus CONFIG_SetValueRefOscDac(uint32_t value) {
  // The full 32-bit value is passed on; a limit on it, if the instrument has one, is applied
  // further down and shows in the status.
  return ConnectedStatus("CONFIG_SetValueRefOscDac", [&](cDataManager& m) { return m.SetValueRefOscDac(value); });
}
ReturnStatus CONFIG_GetValueRefOscDac(uint32_t* value) {
  return ConnectedStatus("CONFIG_GetValueRefOscDac", [&](cDataManager& m) { return m.GetValueRefOscDac(value); });
}
ReturnStatus CONFIG_IncDecValueRefOscDac(bool up) {
  // The client gives a direction and no step size: true for up, false for down.
  return ConnectedStatus("CONFIG_IncDecValueRefOscDac", [&](cDataManager& m) { return m.IncDecValueRefOscDac(up); });
}

// The GNSS discipline and time alignment: each result is preset to its
// default, then 107 without GNSS handling.
ReturnStatus CONFIG_SetModeGnssFreqRefCorrection(int mode) {
  return ConnectedStatus("CONFIG_SetModeGnssFreqRefCorrection", [&](cDataManager& m) {
    // Mode 0 is refused before the handler is looked up, so it gives 302 with or without GNSS
    // handling, while other numbers give 107 without it. Switching the discipline off is thus not
    // possible through this function.
    if (mode == 0) return VYX_API::errorParameter;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    // Only while the GNSS source is selected (its request is one of the running ones).
    if (handler->GetFreqRefCorrectionType() == GNSSHandler::REQUEST_OFF) return VYX_API::errorParameter;
    // This keeps mode - 1 within 1 to 3 for the next line. Mode 1 is refused as well, so it cannot
    // reach the handler as 0.
    if (mode < 2 || mode > 4) return VYX_API::errorParameter;
    // The exported number is one above the handler's request. Mode 3 is handed over as 2, and the
    // getter turns a request of 2 back into 2 + 1 = 3.
    handler->SetFreqRefCorrectionMode(mode - 1);  // 2, 3, 4: run, run with phase tracking, hold
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_GetModeGnssFreqRefCorrection(int* mode) {
  return ConnectedStatus("CONFIG_GetModeGnssFreqRefCorrection", [&](cDataManager& m) {
    // Null has to be refused before the preset on the next line writes through the pointer.
    if (mode == nullptr) return VYX_API::errorParameter;
    *mode = 0;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    const std::int32_t type = handler->GetFreqRefCorrectionType();
    // Tested before the conversion, so a request outside the known ones gives 302 and leaves the
    // preset 0 instead of a mode the setter would not take. Off also reads as 0, so the status
    // tells the two apart.
    if (type < GNSSHandler::REQUEST_OFF || type > GNSSHandler::REQUEST_HOLD) return VYX_API::errorParameter;
    *mode = type == GNSSHandler::REQUEST_OFF ? 0 : type + 1;
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_GetStatusGnssFreqRefCorrection(int* state, int* value) {
  return ConnectedStatus("CONFIG_GetStatusGnssFreqRefCorrection", [&](cDataManager& m) {
    // Both pointers are required, unlike in the offset function below: one null refuses the call
    // and neither value is touched.
    if (state == nullptr || value == nullptr) return VYX_API::errorParameter;
    *state = 0;
    *value = 0;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    // The handler writes std::int32_t values, which are then copied into the client's ints. The
    // zeros repeat the presets, so the answer is defined even if the handler writes nothing.
    std::int32_t s = 0, quality = 0;
    handler->GetFreqRefCorrectionStatus(&s, &quality);
    *state = s;
    *value = quality;
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_GetStatusGnssFreqRefCorrectionOffset(double* frequencyError, double* phaseDrift) {
  return ConnectedStatus("CONFIG_GetStatusGnssFreqRefCorrectionOffset", [&](cDataManager& m) {
    // Either pointer may be null here, for a client that wants one of the two values. The preset
    // comes before the handler is looked up, so with 107 the client reads kNoEstimate and not an
    // old estimate.
    if (frequencyError != nullptr) *frequencyError = GNSSHandler::kNoEstimate;
    if (phaseDrift != nullptr) *phaseDrift = GNSSHandler::kNoEstimate;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    // A null pointer is passed on as it came, so the handler's method has to accept null for
    // either value.
    handler->GetFreqRefCorrectionOffset(frequencyError, phaseDrift);
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_SetEnableGnssTimeRefAlign(bool on) {
  return ConnectedStatus("CONFIG_SetEnableGnssTimeRefAlign", [&](cDataManager& m) {
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    // The switch is kept by the handler, so without one there is nothing to set and the call ends
    // with 107 above.
    handler->SetEnableTimeRefAlign(on);
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_GetEnableGnssTimeRefAlign(bool* enabled) {
  return ConnectedStatus("CONFIG_GetEnableGnssTimeRefAlign", [&](cDataManager& m) {
    // Tested first because false is written through the pointer before the handler is known; with
    // 107 the client then reads "not enabled".
    if (enabled == nullptr) return VYX_API::errorParameter;
    *enabled = false;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    *enabled = handler->GetEnableTimeRefAlign();
    return VYX_API::noError;
  });
}
ReturnStatus CONFIG_GetStatusGnssTimeRefAlign(bool* aligned) {
  return ConnectedStatus("CONFIG_GetStatusGnssTimeRefAlign", [&](cDataManager& m) {
    // As above: after a 107 the client reads "not aligned", so one that ignores the status does
    // not take the time for aligned.
    if (aligned == nullptr) return VYX_API::errorParameter;
    *aligned = false;
    GNSSHandler* handler = m.GetGNSSHandler();
    if (handler == nullptr) return cDataManager::kGnssNotEnabled;
    *aligned = handler->IsTimeRefAligned();
    return VYX_API::noError;
  });
}

// No connection check: these answer 0 with or without an instrument.
ReturnStatus POST_QueryStatus(void) { return NothingToDo(); }
// Takes no tables and changes nothing; correction tables are set with SetExternalCorrectionTables.
ReturnStatus SetExternalCorrections(void) { return NothingToDo(); }

}  // extern "C"
