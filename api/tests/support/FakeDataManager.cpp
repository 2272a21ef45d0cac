/*
 * Stands in for the device manager: setters store their argument in a member, getters answer from
 * members, and many calls note their name for CallCount. Setters that go through RecordSetting
 * also leave a "name(argument)" entry and can be made to fail by name. Flash files live in memory
 * and are written to a cache folder only when a path to one is requested. VNA results pass through
 * a queue that tests fill and GetVNAResult drains, waiting if told to. One mutex, m_callsLock,
 * guards the call records and that queue; the plain setting members are accessed without it.
 */
#include "api/tests/support/FakeDataManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "api/manager/FrameDescriptorSequencer.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/swept/VNARequest.h"

namespace VYX_API::test {

namespace {

// Gives the argument text of a boolean setting, so switching the preamp on is recorded as
// "SetPreampEnable(1)".
std::string FakeSettingFlag(bool on) { return on ? "1" : "0"; }

std::string FakeSettingNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

namespace {

// An unset or empty VYX_PROGRAMDATA falls back to the system's temporary folder. The error_code
// overload keeps that lookup from throwing; if it fails, the base is empty and the result is a
// relative path.
std::filesystem::path DefaultCacheRoot() {
  const char* root = std::getenv("VYX_PROGRAMDATA");
  std::error_code ec;
  std::filesystem::path base = (root && *root) ? std::filesystem::path(root) : std::filesystem::temp_directory_path(ec);
  return base / "fake-flash-cache";
}

// Flash file names are plain names: no folder parts, no "." or "..".
bool IsPlainName(const std::string& name) {
  // The name is later appended to a cache folder, so a separator or a dot name could lead out of
  // that folder. Both kinds of slash are refused on every platform.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Each character is cut down to a char, so only plain ASCII paths are sure to come through
// unchanged. The text must be non-null and terminated.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

// The folder is named after the process id and a running number, for example 4711-1 and then
// 4711-2, so parallel test processes and several managers in one process do not share files. The
// counter is a plain int, so managers must be constructed by one thread at a time.
FakeDataManager::FakeDataManager() : m_ownsCacheDir(true) {
  static int counter = 0;
  m_cacheDir = DefaultCacheRoot() / (std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(m_cacheDir);
}

FakeDataManager::FakeDataManager(std::filesystem::path cacheDir) : m_cacheDir(std::move(cacheDir)) {
  // An existing folder is accepted, so files left there by an earlier manager may already be
  // present.
  std::filesystem::create_directories(m_cacheDir);
}

FakeDataManager::~FakeDataManager() {
  if (m_ownsCacheDir) {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor; the result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(m_cacheDir, ec);
  }
}

// Counts exact name matches, so overloads that record the same name, such as the two forms of
// GetSerialNumber, are counted together.
std::size_t FakeDataManager::CallCount(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

// Places a file directly, with no mount or name check and no entry in flashAdds. A file of the
// same name is replaced.
void FakeDataManager::PutFlashFile(std::int32_t fileSystem, const std::string& name, std::vector<std::uint8_t> bytes) {
  m_files[{fileSystem, name}] = std::move(bytes);
}

// bytes may be null when only the file's presence matters; it is left untouched when the file is
// absent.
bool FakeDataManager::GetFlashFile(std::int32_t fileSystem, const std::string& name,
                                   std::vector<std::uint8_t>* bytes) const {
  const auto it = m_files.find({fileSystem, name});
  if (it == m_files.end()) return false;
  if (bytes) *bytes = it->second;
  return true;
}

std::vector<std::string> FakeDataManager::FlashFileNames(std::int32_t fileSystem) const {
  std::vector<std::string> names;
  // All file systems share one container keyed by file system and name, so the others have to be
  // filtered out here.
  for (const auto& [key, bytes] : m_files) {
    if (key.first == fileSystem) names.push_back(key.second);
  }
  return names;
}

// The qualified name selects the namespace-level function; unqualified, it would find this member
// again.
const char* FakeDataManager::GetErrorString(ReturnStatus code) { return VYX_API::GetErrorString(code); }

ReturnStatus FakeDataManager::GetDeviceFamily(std::int32_t* family) {
  if (family == nullptr) return errorParameter;
  *family = deviceFamily;
  return noError;
}

ReturnStatus FakeDataManager::GetWarmupStatus(bool* done) {
  Record("GetWarmupStatus");
  // With answerAlignment off, the call is still recorded but done is not written. The interval and
  // drift queries below follow the same rule, and all three accept a null output.
  if (!answerAlignment) return errorNotSupported;
  if (done) *done = warmupDone;
  return noError;
}

ReturnStatus FakeDataManager::GetAlignmentIntervalElapsed(bool* elapsed) {
  Record("GetAlignmentIntervalElapsed");
  if (!answerAlignment) return errorNotSupported;
  if (elapsed) *elapsed = alignmentIntervalElapsed;
  return noError;
}

ReturnStatus FakeDataManager::GetTemperatureDriftExceeded(bool* exceeded) {
  Record("GetTemperatureDriftExceeded");
  if (!answerAlignment) return errorNotSupported;
  if (exceeded) *exceeded = temperatureDriftExceeded;
  return noError;
}

ReturnStatus FakeDataManager::SetAlignmentNeeded(std::int32_t state) {
  Record("SetAlignmentNeeded");
  // Stored before the support check, so a test can see the requested state even when the answer is
  // errorNotSupported.
  alignmentNeeded = state;
  return answerAlignment ? noError : errorNotSupported;
}

ReturnStatus FakeDataManager::SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) {
  Record("SetCenterFreq");
  {
    // The scope ends the lock before centerFreq is set; the lock protects only the call list that
    // CenterFreqCalls copies.
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_centerFreqCalls.push_back(CenterFreqCall{cf, donotSwapIQ, digitalIF});
  }
  // The new frequency is kept even when centerFreqStatus scripts a failure.
  centerFreq = cf;
  return centerFreqStatus;
}

std::vector<FakeDataManager::CenterFreqCall> FakeDataManager::CenterFreqCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_centerFreqCalls;
}

// Returns a copy made under the lock, one prepareOnly flag per Run call in call order.
std::vector<bool> FakeDataManager::RunCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_runCalls;
}

std::vector<FakeDataManager::VNADataCall> FakeDataManager::VNADataCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_vnaDataCalls;
}

ReturnStatus FakeDataManager::GetCenterFreq(double* cf) {
  if (cf == nullptr) return errorParameter;
  *cf = centerFreq;
  return noError;
}

// Recorded once, by the full overload, and listed in CenterFreqCalls with false and -1.0 for the
// other two arguments.
ReturnStatus FakeDataManager::SetCenterFreq(double cf) { return SetCenterFreq(cf, false, -1.0); }

// Changes centerFreq without adding to CenterFreqCalls and ignores centerFreqStatus, so a test can
// tell this path from SetCenterFreq.
ReturnStatus FakeDataManager::SetCenterFreqInternal(double cf) {
  Record("SetCenterFreqInternal");
  centerFreq = cf;
  return noError;
}

ReturnStatus FakeDataManager::GetReferenceLevel(double* dBm) {
  if (dBm == nullptr) return errorParameter;
  *dBm = referenceLevel;
  return noError;
}

ReturnStatus FakeDataManager::SetReferenceLevel(double dBm) {
  Record("SetReferenceLevel");
  // The level changes before RecordSetting looks up a scripted failure, so a failing answer does
  // not undo it. The preamp, attenuator and auto-attenuation setters behave the same way.
  referenceLevel = dBm;
  return RecordSetting("SetReferenceLevel", FakeSettingNumber(dBm));
}

ReturnStatus FakeDataManager::SetFrequencyReferenceSource(std::int32_t source) {
  Record("SetFrequencyReferenceSource");
  // Logs every requested source, refused ones included. A source of 4, for example, appears here
  // and gets errorParameter, while referenceSource keeps its value.
  referenceSourceSets.push_back(source);
  if (source < 0 || source > 3) return errorParameter;
  if (referenceSourceSetStatus != noError) return referenceSourceSetStatus;
  referenceSource = source;
  return noError;
}

ReturnStatus FakeDataManager::GetFrequencyReferenceSource(std::int32_t* source) {
  // Checked before recording, so a call with a null output does not count in CallCount.
  if (source == nullptr) return errorParameter;
  Record("GetFrequencyReferenceSource");
  // A failed read still writes 999, which lies outside the 0 to 3 accepted by
  // SetFrequencyReferenceSource, so a caller that uses the value despite the status shows up.
  if (referenceSourceReadStatus != noError) {
    *source = 999;
    return referenceSourceReadStatus;
  }
  *source = referenceSource;
  return noError;
}

ReturnStatus FakeDataManager::GetADCSampleRate(double* hz) {
  if (hz == nullptr) return errorParameter;
  *hz = 112e6;
  return noError;
}

ReturnStatus FakeDataManager::SetPreampEnable(bool enable) {
  Record("SetPreampEnable");
  preampEnable = enable;
  return RecordSetting("SetPreampEnable", FakeSettingFlag(enable));
}

// Unlike SetPreampEnable, this does not pass through RecordSetting, so it has no SettingCalls
// entry and no failure by name.
ReturnStatus FakeDataManager::SetInputEnable(bool enable) {
  Record("SetInputEnable");
  inputEnable = enable;
  return noError;
}

// The checks run in a fixed order: bad arguments give 3420, an unmounted file system 3402 and an
// unreadable host file 3413. Nothing is stored on failure. commit has no effect beyond being noted
// in flashAdds.
ReturnStatus FakeDataManager::AddFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name,
                                           bool commit) {
  Record("AddFlashFile");
  if (!ValidFileSystem(fileSystem) || hostPath == nullptr || name == nullptr || !IsPlainName(name)) return 3420;
  if (!mounted[fileSystem]) return 3402;
  std::ifstream in(Narrow(hostPath), std::ios::binary);
  if (!in) return 3413;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  m_files[{fileSystem, name}] = std::move(bytes);
  flashAdds.push_back({fileSystem, name, commit});
  return noError;
}

ReturnStatus FakeDataManager::MountFlash(std::int32_t fileSystem, bool format) {
  Record("MountFlash");
  // Has to come before the write to mounted, which uses fileSystem as its index.
  if (!ValidFileSystem(fileSystem)) return 3420;
  if (format) {
    // erase returns the iterator after the removed file, so the loop header must not advance by
    // itself. Only files of the given file system go, whether or not it was mounted before.
    for (auto it = m_files.begin(); it != m_files.end();) {
      it = it->first.first == fileSystem ? m_files.erase(it) : std::next(it);
    }
  }
  mounted[fileSystem] = true;
  return noError;
}

// Writes the file's bytes to a folder per file system under the cache folder and returns that host
// path as wide characters. The file must have been added or placed beforehand, and the file system
// mounted.
ReturnStatus FakeDataManager::RetrievePathToFlashFile(std::int32_t fileSystem, wchar_t* path,
                                                      std::int32_t pathSize, const char* name) {
  Record("RetrievePathToFlashFile");
  // Logged ahead of all checks, so failed requests are listed too; a null name is logged as an
  // empty string.
  flashRequests.emplace_back(name ? name : "");
  if (!ValidFileSystem(fileSystem)) return 3420;
  if (!mounted[fileSystem]) return 3402;
  if (name == nullptr || path == nullptr || !IsPlainName(name)) return 3420;
  const auto it = m_files.find({fileSystem, name});
  if (it == m_files.end()) return 3406;
  const std::filesystem::path folder = m_cacheDir / std::to_string(fileSystem);
  // The path is built before anything is written because its length decides whether the buffer
  // fits. With pathSize 260, a path of 257 characters passes (259 is less than 260) and one of 258
  // is refused.
  const std::string hostPath = (folder / name).string();
  // The path plus two characters must be shorter than the buffer.
  if (pathSize <= 0 || hostPath.size() + 2 >= static_cast<std::size_t>(pathSize)) return 3211;
  // Reached only once every check has passed, so a refused request leaves the disk alone.
  std::filesystem::create_directories(folder);
  // Each request rewrites the host copy from memory, so a file replaced through PutFlashFile is
  // seen at the next request and edits to the host copy are lost.
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(it->second.data()), static_cast<std::streamsize>(it->second.size()));
  if (!out) return 3408;
  std::size_t i = 0;
  // Going through unsigned char keeps bytes above 127 from being sign-extended into other wide
  // values.
  for (; i < hostPath.size(); ++i) path[i] = static_cast<wchar_t>(static_cast<unsigned char>(hostPath[i]));
  path[i] = L'\0';
  return noError;
}

double FakeDataManager::GetDeviceTemperature() {
  Record("GetDeviceTemperature");
  return deviceTemperature;
}

ReturnStatus FakeDataManager::GetAPIVersion(char* out) {
  Record("GetAPIVersion");
  if (out == nullptr) return errorParameter;
  // The caller's buffer must hold 100 bytes; a longer version text is cut to 99 characters and the
  // terminator.
  std::snprintf(out, 100, "%s", apiVersion.c_str());
  return noError;
}

ReturnStatus FakeDataManager::GetFirmwareVersion(std::uint8_t* major, std::uint8_t* minor) {
  Record("GetFirmwareVersion");
  if (major == nullptr || minor == nullptr) return errorParameter;
  *major = firmwareMajor;
  *minor = firmwareMinor;
  // identityStatus is returned after the outputs are written, so a scripted failure still delivers
  // the version. The other identity getters do likewise.
  return identityStatus;
}

ReturnStatus FakeDataManager::GetFPGAVersion(std::uint8_t* major, std::uint8_t* minor) {
  Record("GetFPGAVersion");
  if (major == nullptr || minor == nullptr) return errorParameter;
  *major = fpgaMajor;
  *minor = fpgaMinor;
  return identityStatus;
}

ReturnStatus FakeDataManager::GetHWVersion(std::uint8_t* version) {
  Record("GetHWVersion");
  if (version == nullptr) return errorParameter;
  *version = hwVersion;
  return identityStatus;
}

ReturnStatus FakeDataManager::GetSerialNumber(std::string& out) {
  Record("GetSerialNumber");
  out = serialNumber;
  return identityStatus;
}

ReturnStatus FakeDataManager::GetSerialNumber(std::u16string& out) {
  Record("GetSerialNumber");
  // Widens char by char, which is right for ASCII serial numbers; no UTF-8 decoding takes place.
  out = std::u16string(serialNumber.begin(), serialNumber.end());
  return identityStatus;
}

// length is the size of each of the four buffers, not their sum. A length below 1 is refused
// because the copy needs room for a terminator, and length - 1 would turn into a huge unsigned
// number.
ReturnStatus FakeDataManager::GetFlashProductInfoData(char* nomenclature, char* product, char* serial,
                                                      char* option, std::int32_t length) {
  Record("GetFlashProductInfoData");
  if (nomenclature == nullptr || product == nullptr || serial == nullptr || option == nullptr || length < 1)
    return errorParameter;
  // Copies at most length - 1 characters and terminates the text: with length 4, "ABCDEF" arrives
  // as "ABC".
  const auto put = [length](char* out, const std::string& text) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    text.copy(out, n);
    out[n] = '\0';
  };
  // this-> is needed because the parameter of the same name hides the member.
  put(nomenclature, this->nomenclature);
  put(product, serialNumber);
  // A test that sets no board serial gets the device serial in its place.
  put(serial, boardSerial.empty() ? serialNumber : boardSerial);
  put(option, std::string());
  return identityStatus;
}

ReturnStatus FakeDataManager::GetNomenclature(std::string& out) {
  Record("GetNomenclature");
  out = nomenclature;
  return identityStatus;
}

ReturnStatus FakeDataManager::GetNomenclature(std::u16string& out) {
  Record("GetNomenclature");
  out = std::u16string(nomenclature.begin(), nomenclature.end());
  return identityStatus;
}

// The answer does not depend on refresh; the flag is only logged, so a test can check through
// GainScalingRefreshes which calls asked for one.
double FakeDataManager::GetSampleGainScalingFactor(bool refresh) {
  Record("GetSampleGainScalingFactor");
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_gainScalingRefreshes.push_back(refresh);
  }
  return sampleGainScaling;
}

std::vector<bool> FakeDataManager::GainScalingRefreshes() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_gainScalingRefreshes;
}

ReturnStatus FakeDataManager::GetIQBandwidth(double* hz) {
  Record("GetIQBandwidth");
  if (hz == nullptr) return errorParameter;
  *hz = iqBandwidth;
  return noError;
}

ReturnStatus FakeDataManager::SetMFCSerialNumber(std::string serial) {
  Record("SetMFCSerialNumber");
  mfcSerialNumber = serial;
  return noError;
}

ReturnStatus FakeDataManager::SetIQBandwidth(double hz) {
  Record("SetIQBandwidth");
  // Kept even when iqBandwidthStatus scripts a failure, as with the centre frequency.
  iqBandwidth = hz;
  return iqBandwidthStatus;
}

ReturnStatus FakeDataManager::SetTriggerMode(std::int32_t mode) {
  Record("SetTriggerMode");
  triggerMode = mode;
  return noError;
}

ReturnStatus FakeDataManager::SetTriggerPositionPercent(double percent) {
  Record("SetTriggerPositionPercent");
  triggerPositionPercent = percent;
  return noError;
}

ReturnStatus FakeDataManager::SetIQRecordLength(std::int32_t samples) {
  Record("SetIQRecordLength");
  iqRecordLength = samples;
  return noError;
}

ReturnStatus FakeDataManager::Run(bool prepareOnly) {
  Record("Run");
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_runCalls.push_back(prepareOnly);
  }
  // A prepare-only run leaves running false, even if it was true before. runStatus has no
  // influence on it.
  running = !prepareOnly;
  return runStatus;
}

ReturnStatus FakeDataManager::PrepareForRun() {
  Record("PrepareForRun");
  return noError;
}

ReturnStatus FakeDataManager::StartFrameTransfer() {
  Record("StartFrameTransfer");
  return noError;
}

ReturnStatus FakeDataManager::Stop() {
  Record("Stop");
  running = false;
  return noError;
}

ReturnStatus FakeDataManager::GetIQHeader(IQHeader* header) {
  Record("GetIQHeader");
  if (header != nullptr) *header = iqHeader;
  return noError;
}

// Only records the call; info keeps whatever the caller put there.
ReturnStatus FakeDataManager::GetIQAcqInfo(IQBlkAcqInfo* info) {
  Record("GetIQAcqInfo");
  return noError;
}

ReturnStatus FakeDataManager::GetIQData(DSPL::VecCplx32& out, std::int32_t length) {
  Record("GetIQData");
  // The test's callback fills out. Without one, out stays as it was and the answer is still
  // noError.
  if (iqData) iqData(out, length);
  return noError;
}

// Returns at once whatever the timeout, which is kept in waitTimeoutMs. ready and the status are
// scripted independently, so "not ready" can come with noError.
ReturnStatus FakeDataManager::WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) {
  Record("WaitForIQDataReady");
  waitTimeoutMs = timeoutMs;
  if (ready) *ready = dataReady;
  return waitStatus;
}

ReturnStatus FakeDataManager::FinishedIQData() {
  Record("FinishedIQData");
  return noError;
}

ReturnStatus FakeDataManager::GetIFSamples(float* out, std::int32_t startIndex, std::int32_t length) {
  Record("GetIFSamples");
  return noError;
}

ReturnStatus FakeDataManager::WaitForVNADataReady(std::int32_t timeoutMs, bool* ready) {
  Record("WaitForVNADataReady");
  return noError;
}

ReturnStatus FakeDataManager::GetInputEnable(bool* enabled) {
  Record("GetInputEnable");
  if (enabled == nullptr) return errorParameter;
  *enabled = inputEnable;
  return noError;
}

ReturnStatus FakeDataManager::GetPreampEnable(bool* enabled) {
  Record("GetPreampEnable");
  if (enabled == nullptr) return errorParameter;
  *enabled = preampEnable;
  return noError;
}

ReturnStatus FakeDataManager::GetAttenuatorStepSize(float* dB) {
  Record("GetAttenuatorStepSize");
  if (dB == nullptr) return errorParameter;
  *dB = 1.0f;
  return noError;
}

ReturnStatus FakeDataManager::GetRFAttenuator(double* dB) {
  Record("GetRFAttenuator");
  if (dB == nullptr) return errorParameter;
  *dB = rfAttenuator;
  return noError;
}

ReturnStatus FakeDataManager::SetRFAttenuator(double dB) {
  Record("SetRFAttenuator");
  rfAttenuator = dB;
  return RecordSetting("SetRFAttenuator", FakeSettingNumber(dB));
}

ReturnStatus FakeDataManager::GetAutoAttenuationMode(bool* on) {
  Record("GetAutoAttenuationMode");
  if (on == nullptr) return errorParameter;
  *on = autoAttenuation;
  return noError;
}

ReturnStatus FakeDataManager::SetAutoAttenuationMode(bool on) {
  Record("SetAutoAttenuationMode");
  autoAttenuation = on;
  return RecordSetting("SetAutoAttenuationMode", FakeSettingFlag(on));
}

ReturnStatus FakeDataManager::GetSignalPathOptimizationMode(std::int32_t* mode) {
  Record("GetSignalPathOptimizationMode");
  if (mode == nullptr) return errorParameter;
  *mode = signalPathOptimization;
  return noError;
}

ReturnStatus FakeDataManager::SetSignalPathOptimizationMode(std::int32_t mode) {
  Record("SetSignalPathOptimizationMode");
  signalPathOptimization = mode;
  return noError;
}

// Reports no over-temperature in every case; there is no member to script it.
ReturnStatus FakeDataManager::GetOverTemperatureStatus(bool* over) {
  Record("GetOverTemperatureStatus");
  if (over == nullptr) return errorParameter;
  *over = false;
  return noError;
}

ReturnStatus FakeDataManager::GetTgBridgeEnable(bool* on) {
  Record("GetTgBridgeEnable");
  return noError;
}

ReturnStatus FakeDataManager::SetTgBridgeEnable(bool on) {
  Record("SetTgBridgeEnable");
  return noError;
}

ReturnStatus FakeDataManager::SetTgBridgeSelect(std::int32_t path) {
  Record("SetTgBridgeSelect");
  // The path is not stored. A test sees it through SettingCalls, for example as
  // "SetTgBridgeSelect(2)".
  return RecordSetting("SetTgBridgeSelect", std::to_string(path));
}

ReturnStatus FakeDataManager::GetTgBridgeSelect(std::int32_t* path) {
  Record("GetTgBridgeSelect");
  return noError;
}

ReturnStatus FakeDataManager::SetTgAttenuator(double dB) {
  Record("SetTgAttenuator");
  return RecordSetting("SetTgAttenuator", FakeSettingNumber(dB));
}

ReturnStatus FakeDataManager::GetTgAttenuator(double* dB) {
  Record("GetTgAttenuator");
  return noError;
}

ReturnStatus FakeDataManager::GetTgEnable(bool* on) {
  Record("GetTgEnable");
  if (on == nullptr) return errorParameter;
  *on = tgEnable;
  // This getter also goes through RecordSetting, so "GetTgEnable()" shows where the read falls
  // among the writes. A failure scripted for it is returned after on has been written.
  return RecordSetting("GetTgEnable", "");
}

ReturnStatus FakeDataManager::SetTgEnable(bool on) {
  Record("SetTgEnable");
  tgEnable = on;
  return RecordSetting("SetTgEnable", FakeSettingFlag(on));
}

ReturnStatus FakeDataManager::GetTgOutputLevel(double* dBm) {
  Record("GetTgOutputLevel");
  return noError;
}

ReturnStatus FakeDataManager::SetTgOutputLevel(double dBm) {
  Record("SetTgOutputLevel");
  return RecordSetting("SetTgOutputLevel", FakeSettingNumber(dBm));
}

// Bypasses RecordSetting, so it appears in neither SettingCalls nor the journal, unlike
// SetTgOutputLevel.
ReturnStatus FakeDataManager::SetTgOutputLevelInternal(double dBm) {
  Record("SetTgOutputLevelInternal");
  return noError;
}

ReturnStatus FakeDataManager::GetTgFreq(double* hz) {
  Record("GetTgFreq");
  return noError;
}

ReturnStatus FakeDataManager::SetTgFreq(double hz) {
  Record("SetTgFreq");
  return noError;
}

ReturnStatus FakeDataManager::SetTgSweepParams(double start, double stop, std::int32_t points, std::int32_t dwellMs) {
  Record("SetTgSweepParams");
  tgSweepStart = start;
  tgSweepStop = stop;
  tgSweepPoints = points;
  tgSweepMode = dwellMs;
  return noError;
}

ReturnStatus FakeDataManager::TgSweepRun() {
  Record("TgSweepRun");
  return noError;
}

ReturnStatus FakeDataManager::TgSweepStop() {
  Record("TgSweepStop");
  return noError;
}

ReturnStatus FakeDataManager::SweptIQSetConfig(bool enable, SweptIQClientConfig* config) {
  Record("SweptIQSetConfig");
  return noError;
}

// Plays one swept-IQ preparation: picks the scripted answer for the centre frequency, notes the
// inputs, applies the answer and notes the outcome. A call with a null argument is counted by name
// but gets no entry in SweptIQPreparationCalls.
ReturnStatus FakeDataManager::ApplyWithNewFrameDescriptor(double* iqBandwidth, double* centerFreq, std::uint16_t* changeMask, ReturnStatus* status, bool* changed, IQMeasurementConfig* config, std::int32_t* recordLength, std::int32_t* requiredLength, std::int32_t* preTriggerLength) {
  Record("ApplyWithNewFrameDescriptor");
  if (iqBandwidth == nullptr || centerFreq == nullptr || changeMask == nullptr || status == nullptr ||
      changed == nullptr || config == nullptr || recordLength == nullptr || requiredLength == nullptr ||
      preTriggerLength == nullptr) {
    return errorParameter;
  }
  // The lookup needs the exact frequency: with an answer scripted for 1e9, a request for 1e9 + 0.5
  // gets sweptIQDefault.
  const auto scripted = sweptIQPreparations.find(*centerFreq);
  const SweptIQPreparation& answer = scripted != sweptIQPreparations.end() ? scripted->second : sweptIQDefault;
  // The inputs are copied first because the step below overwrites changed and may overwrite
  // config.
  SweptIQPreparationCall call;
  call.iqBandwidth = *iqBandwidth;
  call.centerFreq = *centerFreq;
  call.changeMask = *changeMask;
  call.changedPreset = *changed;
  call.recordLength = *recordLength;
  call.givenFrequency = config->frequency;
  // Held as a callable so that it can run either directly or through the sequencer.
  const auto step = [&]() -> ReturnStatus {
    const IQMeasurementConfig* made = answer.config.get();
    // Compares four fields only. The first preparation typically differs and copies the scripted
    // configuration; repeating it with that result finds all four equal and reports no change. An
    // answer without a configuration counts as changed but leaves config alone.
    const bool same = made != nullptr && config->frequency == made->frequency &&
                      config->iqBandwidth == made->iqBandwidth && config->recordLength == made->recordLength &&
                      config->alignmentTick == made->alignmentTick;
    *changed = !same;
    if (*changed && made != nullptr) *config = *made;
    *requiredLength = answer.requiredLength;
    *preTriggerLength = answer.preTriggerLength;
    // Written only on failure, so an error already held by the caller is not cleared.
    if (answer.status != noError) *status = answer.status;
    return answer.result;
  };
  // Without a sequencer the step runs directly, and the descriptor noted below is 0.
  const ReturnStatus result = sequencer != nullptr ? sequencer->Apply(hw, step) : step();
  call.changed = *changed;
  call.descriptor = sequencer != nullptr ? sequencer->Counter() : 0;
  std::size_t number = 0;
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    // Taken under the same lock as the push, so number is the index of this call in
    // SweptIQPreparationCalls.
    number = m_sweptIQCalls.size();
    m_sweptIQCalls.push_back(call);
  }
  // Runs after the entry is stored and the lock released, so the callback may itself call
  // SweptIQPreparationCalls and find its entry at number.
  if (afterSweptIQPreparation) afterSweptIQPreparation(number);
  return result;
}

std::vector<FakeDataManager::SweptIQPreparationCall> FakeDataManager::SweptIQPreparationCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_sweptIQCalls;
}

ReturnStatus FakeDataManager::SweptIQStartAcquisitions(SweptIQAcquisitionList& acquisitions, std::int32_t index) {
  Record("SweptIQStartAcquisitions");
  return noError;
}

ReturnStatus FakeDataManager::GetSweptIQQueueSize(std::int32_t* size) {
  Record("GetSweptIQQueueSize");
  return noError;
}

ReturnStatus FakeDataManager::SweptIQStop() {
  Record("SweptIQStop");
  return noError;
}

ReturnStatus FakeDataManager::SweptIQGetResult(std::int32_t timeoutMs) {
  Record("SweptIQGetResult");
  return noError;
}

ReturnStatus FakeDataManager::SetSweptIQMode(std::int32_t mode) {
  Record("SetSweptIQMode");
  return noError;
}

ReturnStatus FakeDataManager::GetSweptIQMode(std::int32_t* mode) {
  Record("GetSweptIQMode");
  return noError;
}

ReturnStatus FakeDataManager::SetEnableVnaMode(bool on) {
  Record("SetEnableVnaMode");
  return RecordSetting("SetEnableVnaMode", FakeSettingFlag(on));
}

ReturnStatus FakeDataManager::GetEnableVnaMode(bool* on) {
  Record("GetEnableVnaMode");
  return noError;
}

ReturnStatus FakeDataManager::TuneVNAPoint(double hz, std::int32_t value) {
  Record("TuneVNAPoint");
  return noError;
}

ReturnStatus FakeDataManager::AcquireVNAData(VNAAcquisitionList& acquisitions, std::uint16_t firstPauseUs, std::int32_t pauseUs, std::int32_t acquisitionId) {
  Record("AcquireVNAData");
  VNADataCall call;
  for (const auto& acquisition : acquisitions.acquisitions) {
    // Copies the acquisitions themselves, so the record does not change if the caller later alters
    // its list. Null entries are skipped, which can make the record shorter than the list.
    if (acquisition) call.acquisitions.push_back(*acquisition);
  }
  call.firstPauseUs = firstPauseUs;
  call.pauseUs = pauseUs;
  call.frames = acquisitionId;
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_vnaDataCalls.push_back(std::move(call));
  }
  // Receives the caller's live list, not the copy, and runs without the lock so that it may use
  // the accessors.
  if (onAcquireVNAData) onAcquireVNAData(acquisitions, acquisitionId);
  return vnaDataStatus;
}

// Notes the start and, with a vnaResponder, queues the results of all sweeps at once. They are
// added behind any results still queued, and also when vnaStartStatus scripts a failure.
ReturnStatus FakeDataManager::VNAStartAcquisitions(const VNARequest& request, std::int32_t a, std::int32_t b, std::int32_t c) {
  Record("VNAStartAcquisitions");
  std::lock_guard<std::mutex> lock(m_callsLock);
  m_vnaStartCalls.push_back(VNAStartCall{request.frequencies, a, b, c});
  if (vnaResponder) {
    // Three frequencies and two sweeps queue six results, in the order f1, f2, f3, f1, f2, f3. The
    // responder runs with m_callsLock held, so it must not call members that take this lock.
    for (int sweep = 0; sweep < vnaResponderSweeps; ++sweep) {
      for (double f : request.frequencies) m_vnaResults.push_back(vnaResponder(f));
    }
  }
  // Wakes any GetVNAResult that is waiting on an empty queue.
  m_vnaChanged.notify_all();
  return vnaStartStatus;
}

ReturnStatus FakeDataManager::VNAStopAcquisitions() {
  Record("VNAStopAcquisitions");
  std::lock_guard<std::mutex> lock(m_callsLock);
  ++m_vnaStopCalls;
  // A new generation tells waiting readers that a stop happened after they began to wait. Queued
  // results are kept and can still be read.
  ++m_vnaStopGeneration;
  m_vnaChanged.notify_all();
  return noError;
}

// Hands out the oldest queued result. On an empty queue it answers vnaEmptyStatus or, with
// vnaWaitWhenEmpty, blocks until a result arrives or the acquisitions are stopped.
ReturnStatus FakeDataManager::GetVNAResult(std::uint16_t* flags, double* requestedFreq, double* tgFreq, DSPL::Cplx64* reflection) {
  Record("GetVNAResult");
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    number = m_vnaResultCalls++;
  }
  // number starts at 0. The callback runs without the lock, so it can push a result that this same
  // call then returns.
  if (onGetVNAResult) onGetVNAResult(number);
  std::unique_lock<std::mutex> lock(m_callsLock);
  if (m_vnaResults.empty()) {
    if (!vnaWaitWhenEmpty) return vnaEmptyStatus;
    // Read under the lock just before waiting, so only a later stop ends the wait; one made before
    // this point does not.
    const std::uint64_t generation = m_vnaStopGeneration;
    ++m_vnaResultWaiters;
    // Tells WaitForVNAResultWaiter, which waits on the same condition variable, that a reader is
    // now waiting.
    m_vnaChanged.notify_all();
    // The wait releases the lock, so results can be pushed meanwhile. The condition is checked
    // again at each wake-up, which covers spurious wake-ups and a result already taken by another
    // reader.
    m_vnaChanged.wait(lock, [&] { return !m_vnaResults.empty() || m_vnaStopGeneration != generation; });
    --m_vnaResultWaiters;
    // If a result and a stop both came in, the result wins; 3014 is answered only when the queue
    // is still empty.
    if (m_vnaResults.empty()) return 3014;
  }
  // Copied before pop_front, which destroys the queued element.
  const VNAResultScript result = m_vnaResults.front();
  m_vnaResults.pop_front();
  if (flags != nullptr) *flags = result.flags;
  if (requestedFreq != nullptr) *requestedFreq = result.requestedFreq;
  if (tgFreq != nullptr) *tgFreq = result.tgFreq;
  if (reflection != nullptr) *reflection = result.reflection;
  // The outputs are filled whatever the scripted status is, and each of them may be null.
  return result.status;
}

ReturnStatus FakeDataManager::GetVNAQueueSize(std::int32_t* size) {
  Record("GetVNAQueueSize");
  if (size == nullptr) return errorParameter;
  std::lock_guard<std::mutex> lock(m_callsLock);
  *size = vnaQueueSizeAnswer >= 0 ? vnaQueueSizeAnswer : static_cast<std::int32_t>(m_vnaResults.size());
  return noError;
}

void FakeDataManager::PushVNAResult(const VNAResultScript& result) {
  std::lock_guard<std::mutex> lock(m_callsLock);
  m_vnaResults.push_back(result);
  m_vnaChanged.notify_all();
}

// Lets a test push a result or stop only once a reader is really waiting. There is no timeout, so
// it blocks for good unless vnaWaitWhenEmpty is on and another thread calls GetVNAResult.
void FakeDataManager::WaitForVNAResultWaiter() {
  std::unique_lock<std::mutex> lock(m_callsLock);
  m_vnaChanged.wait(lock, [&] { return m_vnaResultWaiters > 0; });
}

std::vector<FakeDataManager::VNAStartCall> FakeDataManager::VNAStartCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_vnaStartCalls;
}

int FakeDataManager::VNAResultCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_vnaResultCalls;
}

int FakeDataManager::VNAStopCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_vnaStopCalls;
}

std::vector<std::string> FakeDataManager::SettingCalls() const {
  std::lock_guard<std::mutex> lock(m_callsLock);
  return m_settingCalls;
}

// Adds "name(argument)" to the journal, if there is one, and to SettingCalls, then returns the
// status scripted for the bare name. With a failure set for "SetRFAttenuator", the entry
// "SetRFAttenuator(10)" is still made before that failure is returned.
ReturnStatus FakeDataManager::RecordSetting(const char* name, const std::string& argument) {
  std::string entry = std::string(name) + "(" + argument + ")";
  if (journal != nullptr) journal->Add(entry);
  {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_settingCalls.push_back(std::move(entry));
  }
  const auto failure = settingFailures.find(name);
  return failure == settingFailures.end() ? noError : failure->second;
}

ReturnStatus FakeDataManager::GetVNAMinMaxFreq(double* minHz, double* maxHz) {
  Record("GetVNAMinMaxFreq");
  // Comes before the null check, so here a scripted failure takes precedence over errorParameter.
  if (vnaMinMaxStatus != noError) return vnaMinMaxStatus;
  if (minHz == nullptr || maxHz == nullptr) return errorParameter;
  *minHz = vnaMinHz;
  *maxHz = vnaMaxHz;
  return noError;
}

ReturnStatus FakeDataManager::GetVNAFreqResolution(double* hz) {
  Record("GetVNAFreqResolution");
  return noError;
}

ReturnStatus FakeDataManager::SetTgOption(bool on) {
  Record("SetTgOption");
  return noError;
}

ReturnStatus FakeDataManager::GetTgOption(bool* on) {
  Record("GetTgOption");
  return noError;
}

bool FakeDataManager::GetSimMode() {
  Record("GetSimMode");
  return simMode;
}

ReturnStatus FakeDataManager::ResetCachedValues(double cf, double refLevel) {
  Record("ResetCachedValues");
  // Both values change without entries in CenterFreqCalls or SettingCalls, so a reset is not
  // mistaken for a setting made by the client.
  centerFreq = cf;
  referenceLevel = refLevel;
  return noError;
}

void FakeDataManager::SetCalibrationMode(bool on) {
  Record("SetCalibrationMode");
  calibrationMode = on;
  // The returned status is dropped because this method has no result, so a failure scripted for
  // this name has no effect.
  RecordSetting("SetCalibrationMode", FakeSettingFlag(on));
}

bool FakeDataManager::GetCalibrationMode() {
  Record("GetCalibrationMode");
  return calibrationMode;
}

ReturnStatus FakeDataManager::GetFileFormatVersion(std::int32_t* version) {
  Record("GetFileFormatVersion");
  if (version == nullptr) return errorParameter;
  *version = 513;
  return noError;
}

cHW* FakeDataManager::GetHW() {
  Record("GetHW");
  return hw;
}

// The const overload does not record, so which one a caller picks affects CallCount("GetHW"). The
// calibration and VNA measurement getters differ in the same way.
cHW* FakeDataManager::GetHW() const {
  return hw;
}

// The four overloads cover const and non-const, lvalue and rvalue managers. They return the same
// pointer and none is recorded.
RFControlBase* FakeDataManager::GetRFControl() & {
  return rfControl;
}

RFControlBase* FakeDataManager::GetRFControl() const& {
  return rfControl;
}

RFControlBase* FakeDataManager::GetRFControl() && {
  return rfControl;
}

RFControlBase* FakeDataManager::GetRFControl() const&& {
  return rfControl;
}

CalibrationBase* FakeDataManager::GetCalibration() {
  Record("GetCalibration");
  // Returned as the test set it; the destructor does not delete it, so the test keeps it alive
  // while the manager is in use.
  return calibration;
}

CalibrationBase* FakeDataManager::GetCalibration() const {
  return calibration;
}

IQConsumer* FakeDataManager::GetIQConsumer() {
  Record("GetIQConsumer");
  return iqConsumer;
}

SweptConsumer* FakeDataManager::GetSweptConsumer() {
  Record("GetSweptConsumer");
  return sweptConsumer;
}

cUsbDevice* FakeDataManager::GetUsbDevice() {
  Record("GetUsbDevice");
  return usbDevice;
}

cUSBControlBase* FakeDataManager::GetUSBController() {
  Record("GetUSBController");
  return usbController;
}

MeasurementManager* FakeDataManager::GetMeasurementManager() {
  Record("GetMeasurementManager");
  return measurementManager;
}

DiagnosticsBase* FakeDataManager::GetDiagnostics() {
  Record("GetDiagnostics");
  return diagnostics;
}

DataManagerProduct* FakeDataManager::GetDataManagerProduct() {
  Record("GetDataManagerProduct");
  return dataManagerProduct;
}

AbstractRevisionInfo* FakeDataManager::GetVersionInfo() {
  Record("GetVersionInfo");
  return versionInfo;
}

VNAMeas* FakeDataManager::GetVNAMeas() {
  Record("GetVNAMeas");
  return vnaMeas;
}

// Not recorded, unlike the non-const overload above.
VNAMeas* FakeDataManager::GetVNAMeas() const {
  return vnaMeas;
}
}  // namespace VYX_API::test
