/*
 * Keeps a measured level for 32 settings and turns it into dB corrections relative to a reference
 * setting. Values come from an alignment (ApplyNormalization, the measurement, SetCalibData) or
 * from a stored payload (ParsePayload); both paths end in ComputeRelative, which derives the
 * corrections and enables the table. The look-ups go through FindSettingIndex and depend on
 * strictly rising settings. m_record holds the settings to measure at, m_settings those the
 * current values belong to; the two can differ after a payload has been read.
 */
#include "devices/bexel/calconst/RFPathIFStepCalibConstant.h"

#include <cmath>
#include <cstring>
#include <new>

#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/PayloadBytes.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;

template <class Interface>
RFPathIFStepCalibConstant<Interface>::RFPathIFStepCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw,
                                                                const Identity& identity)
    : CalibTable<InterfaceGetEnable<Interface>>(manager, hw, kVersion, identity.description, identity.fileName,
                                                identity.debugPath),
      m_reference(identity.reference),
      m_levelSign(identity.levelSign),
      m_record{40e6, 32000, 1, 0.0, identity.recordIFVGA, identity.recordIFAtten, {}, {}},
      m_settings(kSettingCount),
      m_values(kSettingCount),
      m_corrections(kSettingCount) {
    m_values.SetZero();
    m_corrections.SetZero();
    for (int i = 0; i < kSettingCount; ++i) {
        m_record.Settings[i] = static_cast<double>(identity.firstSetting) + i;
        m_settings[i] = identity.firstSetting + static_cast<float>(i);
    }
}

template <class Interface>
RFPathIFStepCalibConstant<Interface>::~RFPathIFStepCalibConstant() = default;

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::SetCalibData(std::int32_t n, const float* values) {
    if (n != kSettingCount || !values) return VYX_API::errorParameter;
    this->BuildHeader();
    for (int i = 0; i < kSettingCount; ++i) {
        m_values[i] = values[i];
        // A payload read earlier may have brought other settings, so the record's are copied back;
        // the new values belong to those.
        m_settings[i] = static_cast<float>(m_record.Settings[i]);
    }
    ComputeRelative();
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::GetCalibData(std::int32_t* n, float** values) {
    if (!n || !values) return VYX_API::errorParameter;
    float* out = new float[kSettingCount];
    std::memcpy(out, m_values.GetPtr(), sizeof(float) * kSettingCount);
    *values = out;
    *n = kSettingCount;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::GetTableInfo(std::int32_t, bool* mfc10dB, bool* pad20dB,
                                                                bool* preamp, bool* meAmp) {
    if (!mfc10dB || !pad20dB || !preamp || !meAmp) return VYX_API::errorParameter;
    *mfc10dB = *pad20dB = *preamp = *meAmp = false;
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::ApplyNormalization() {
    this->SetEnable(false);
    this->RecordStartTemp();
    float x = 0.0f;
    if (CalibConstantBase::GetNormAt(kNormFrequency, &x) != VYX_API::noError) x = 0.0f;  // the registry is full
    // With a normalisation value of -5 the attenuator table (+1) expects -5 dB at setting 0 and 26
    // dB at 31; the VGA table (-1) expects 6 dB at -11 and -25 dB at 20.
    for (int i = 0; i < kSettingCount; ++i) m_record.Levels[i] = x + m_levelSign * m_record.Settings[i];
    return VYX_API::noError;
}

template <class Interface>
typename RFPathIFStepCalibConstant<Interface>::HWSettings* RFPathIFStepCalibConstant<Interface>::GetHWSettings(
    HWSettings* out) const {
    if (out) *out = m_record;
    return out;
}

template <class Interface>
int RFPathIFStepCalibConstant<Interface>::FindSettingIndex(double x) const {
    // The scan starts at 1, so an x below the first setting still gives index 0. With settings
    // 0..31, 17.4 stops at i = 18 and answers 17.
    int i = 1;
    while (i < kSettingCount && x >= m_settings[i]) ++i;
    return i - 1;
}

template <class Interface>
void RFPathIFStepCalibConstant<Interface>::ComputeRelative() {
    // The reference is found by its dB value, not by a fixed index: 12 dB in a table from -11 dB
    // is index 23, 17 dB in one from 0 dB is index 17.
    const float atReference = m_values[FindSettingIndex(m_reference)];
    for (int i = 0; i < kSettingCount; ++i) m_corrections[i] = m_values[FindSettingIndex(m_settings[i])] - atReference;
    this->SetEnable(true);
}

template <class Interface>
double RFPathIFStepCalibConstant<Interface>::InterpolatedCorrection(double x) {
    if (!this->IsValid()) return m_reference - x;
    const int a = FindSettingIndex(x);
    // The last setting has no segment above it, so the pair 30/31 serves from there on. At 17.5
    // the pair is 17/18, and corrections of 0 and -1 give -0.5.
    const int lo = a == kSettingCount - 1 ? a - 1 : a, hi = lo + 1;
    return this->InterpolateLinear(m_settings[lo], m_settings[hi], m_corrections[lo], m_corrections[hi],
                                   static_cast<float>(x));
}

template <class Interface>
double RFPathIFStepCalibConstant<Interface>::SteppedCorrection(double x) {
    if (!this->IsValid()) return m_reference - x;
    // The same difference ComputeRelative stores for that setting: levels of -20 at 17 dB and
    // -23.1 at 20 dB make 20.9 answer -3.1.
    return m_values[FindSettingIndex(x)] - m_values[FindSettingIndex(m_reference)];
}

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    std::uint8_t* buffer = new std::uint8_t[kPayloadSize];
    constexpr std::int32_t settingsAt = kHeaderSize, valuesAt = kHeaderSize + 4 * kSettingCount;
    PutI32(buffer + 0, this->m_expectedVersion);
    PutI32(buffer + 4, kSettingCount);
    PutI32(buffer + 8, settingsAt);
    PutI32(buffer + 12, valuesAt);
    for (int i = 0; i < kSettingCount; ++i) {
        PutF32(buffer + settingsAt + 4 * i, m_settings[i]);
        PutF32(buffer + valuesAt + 4 * i, m_values[i]);
    }
    *payload = buffer;
    *size = kPayloadSize;
    // The corrections need no rebuild here, as SetCalibData and ParsePayload derive them whenever
    // they change the values.
    this->SetEnable(true);
    return VYX_API::noError;
}

template <class Interface>
ReturnStatus RFPathIFStepCalibConstant<Interface>::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Disabled first, so a refused payload leaves the look-ups on reference - x although the old
    // settings and values are still stored.
    this->SetEnable(false);
    if (!payload || size < 4) return kMismatchedSize;
    this->m_versionRead = GetI32(payload);
    if (this->m_versionRead != kVersion) return kInvalidFormat;
    // Checked after the version, so a short payload of another version is reported as a wrong
    // format, not a wrong size.
    if (size < kHeaderSize) return kMismatchedSize;
    const std::int32_t n = GetI32(payload + 4), settingsAt = GetI32(payload + 8), valuesAt = GetI32(payload + 12);
    if (n != kSettingCount) return kInvalidFormat;
    if (!BlockInside(settingsAt, 1, n, sizeof(float), size) || !BlockInside(valuesAt, 1, n, sizeof(float), size))
        return kMismatchedSize;
    // The look-ups find a setting's segment by the settings' order and divide by
    // a segment's width: settings that do not rise strictly (two equal ones
    // among them) or are not numbers make the file unusable.
    float settings[kSettingCount];
    // Settings go to a local array first, so a bad one found halfway leaves m_settings and
    // m_values as they were.
    for (int i = 0; i < kSettingCount; ++i) {
        settings[i] = GetF32(payload + settingsAt + 4 * i);
        if (!std::isfinite(settings[i]) || (i > 0 && !(settings[i] > settings[i - 1]))) return kInvalidFormat;
    }
    for (int i = 0; i < kSettingCount; ++i) {
        m_settings[i] = settings[i];
        m_values[i] = GetF32(payload + valuesAt + 4 * i);
    }
    ComputeRelative();
    return VYX_API::noError;
}

// The member bodies live in this .cpp, so the two instantiations the derived classes link against
// are made here.
template class RFPathIFStepCalibConstant<DSPL::iRFPathIFAttenCalibConstant>;
template class RFPathIFStepCalibConstant<DSPL::iRFPathIFVGACalibConstant>;

}  // namespace VYXBexel_API
