// The MFC high-band module's factory amplitude data and its LO1 VGA DAC.
// The module is calibrated on its own: its data, a folder of band files and
// config.txt, is packed into an archive in the module's flash when the
// module is made (CalGP_MFC_StoreCSOData), and converted into the five gain
// configuration files of the instrument's main flash once the module is
// fitted (CalGP_MFC_CSOConvertCalData), which the constants container loads
// at the next connect.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "api/hardware/MfcBoardRevision.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/MFCGainTable.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "hostutil/LogMasks.h"
#include "hostutil/StringConversion.h"
#include "hostutil/zipFile.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"
#include "sigcore/utils/Utilities.h"

namespace VYXBexel_API {

namespace {

using VYX_API::errorParameter;
using VYX_API::noError;

// The case of the key does not matter, as MfcConfigValue upper-cases both the key and the line.
constexpr const char* kMfcSerialKey = "MFC serial number";
constexpr const char* kMfcConfigFile = "config.txt";
constexpr const char* kMfcLogFile = "log.txt";
// CalGP_MFC_LoadConfig indexes the letters and the column counts up to this number and commits at
// the last one, while CalGP_MFC_StoreCSOData walks the letters to their end. The number has to
// agree with both lists.
constexpr std::int32_t kMfcConfigCount = 5;
// config.txt and one file per configuration and band: five entries a band.
constexpr int kMfcEntriesPerBand = 5;
constexpr int kMfcMaxBands = 20;
// The largest code that the cast to 16 bits in CalLO1MFCVgaDac_SetDacCode keeps whole.
constexpr unsigned kMfcMaxDacCode = 0xFFFF;

// A filter band of the module (MHz, both ends included).
struct MfcBand {
  int firstMHz;
  int lastMHz;
};
// Each band starts 1 MHz above the end of the one before, so the assembled file has no frequency
// twice. The position in the list is the band number less one, and the list's length is the band
// count that AssembleCSOVNAData insists on.
constexpr MfcBand kMfc32GHzBands[] = {{7501, 10000},  {10001, 13000}, {13001, 16500}, {16501, 20000},
                                      {20001, 23000}, {23001, 26000}, {26001, 29000}, {29001, 31800}};
constexpr MfcBand kMfc18GHzBands[] = {{7501, 9000}, {9001, 10700}, {10701, 12700}, {12701, 15200}, {15201, 18000}};
// The rows of a band: its start, then every 10 MHz from 9 MHz above it.
constexpr int kMfcFirstRowStepMHz = 9;
constexpr int kMfcRowStepMHz = 10;

// The bands of a module's board revision; null (and count 0) for a
// revision without a band plan.
const MfcBand* MfcBandsOf(VYX_API::MfcBoardRevision revision, int& count) {
  switch (revision) {
    case VYX_API::Mfc32BoardRevision_RevB:
    case VYX_API::Mfc32BoardRevision_RevC:
      count = static_cast<int>(std::size(kMfc32GHzBands));
      return kMfc32GHzBands;
    case VYX_API::Mfc18BoardRevision_RevA:
    case VYX_API::Mfc18BoardRevision_RevB:
      count = static_cast<int>(std::size(kMfc18GHzBands));
      return kMfc18GHzBands;
    default:
      count = 0;
      return nullptr;
  }
}

std::string MfcUpper(std::string text) {
  // The cast comes first because toupper is undefined for a negative char, which a byte above 127
  // can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string MfcTrim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone gives an empty string; without this test substr would be called with npos
  // and throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The value of key in a file of "KEY=value" lines: the rest of the first
// line that, trimmed and upper-cased, begins with the upper-cased key and
// "="; empty without one (or without the file).
std::string MfcConfigValue(const std::string& key, const std::string& path) {
  // The value comes back upper-cased with the rest of its line: "mfc serial number=ab12" gives
  // "AB12". Blanks next to the "=" are not removed: one before it prevents the match, and one
  // after it becomes part of the value.
  const std::string prefix = MfcUpper(key) + "=";
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::string text = MfcUpper(MfcTrim(line));
    if (text.compare(0, prefix.size(), prefix) == 0) return text.substr(prefix.size());
  }
  return {};
}

// A serial number names the archive in the folder: only a plain file name
// of letters, digits, '.', '-' and '_' can do that without reaching outside it.
bool MfcSerialIsFileName(const std::string& serial) {
  // "." and ".." consist of permitted characters, so the loop below would accept them; they name
  // folders and are refused here.
  if (serial.empty() || serial == "." || serial == "..") return false;
  for (unsigned char c : serial)
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// folder joined with name by the host's separator.
std::string MfcJoin(const std::string& folder, const std::string& name) {
  // Either kind of slash counts as a separator already present, so none is doubled.
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

// Used both to pack the module's files and to find them after unpacking, so the two sides agree on
// the names. Letter 'A' and band 3 give "Config_A_Band_3.csv".
std::string MfcBandFileName(char letter, int band) {
  return std::string("Config_") + letter + "_Band_" + std::to_string(band) + ".csv";
}

}  // namespace

// Writes a step's message to the shared log and to a log file beside the data. The word ERROR
// anywhere in the message decides its level in the shared log, so failure messages have to contain
// it.
void cCalibrationBexel::MfcStepLog(const std::string& logFile, const std::string& message) {
  const std::uint64_t mask = message.find("ERROR") != std::string::npos ? VYX_API::LOG_ERROR : VYX_API::LOG_INFO_ALL;
  Log(mask, "%s", message.c_str());
  // The file is opened and closed for each message, so the lines up to a failure are already in
  // it. O_APPEND keeps the earlier ones, and O_NOFOLLOW makes the open fail if the name is a
  // symbolic link.
  const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // The clock set by SetDumpClock, when there is one, stamps these lines as it does the dumps.
  const std::int64_t now = m_dumpClock ? m_dumpClock() : static_cast<std::int64_t>(std::time(nullptr));
  char time[DSPL::Utilities::TIME_BUFFER_CHARS];
  DSPL::Utilities::TimeStampAt(now, time);
  const std::string line = std::string(time) + ": " + message + "\n";
  // Best effort, as the shared log has the message already.
  vyx::os::writeAll(fd, line.data(), line.size());
  ::close(fd);
}

// ------------------------------------------------------------ storing the module's data

ReturnStatus cCalibrationBexel::CalGP_MFC_StoreCSOData(const char* folderText) {
  // The order matters: the archive is built and closed in the folder first, and only then is the
  // module's flash formatted, the archive copied and the serial number set. A failure before the
  // formatting leaves the module's flash as it was.
  if (folderText == nullptr) return errorParameter;
  const std::string folder = folderText;
  // The paths below are made by plain concatenation, so the folder has to end in a separator.
  if (folder.size() < 3 || (folder.back() != '/' && folder.back() != '\\')) return errorParameter;
  const std::string logFile = folder + kMfcLogFile;
  std::error_code ec;
  // Each run starts a new log. The error_code form does not throw, and a log that was not there is
  // no failure.
  std::filesystem::remove(logFile, ec);

  const std::string configPath = folder + kMfcConfigFile;
  const std::string serial = MfcConfigValue(kMfcSerialKey, configPath);
  if (serial.empty()) {
    MfcStepLog(logFile, "ERROR - Missing MFC serial number");
    return errorParameter;
  }
  if (!MfcSerialIsFileName(serial)) {
    MfcStepLog(logFile, "ERROR - MFC serial number not usable as a file name: " + serial);
    return errorParameter;
  }
  MfcStepLog(logFile, "Processing MFC module: " + serial);

  const std::string archivePath = folder + serial + ".zip";
  VYX_API::ZipFile archive(archivePath, true);
  MfcStepLog(logFile, "Adding " + configPath);
  // Entries are stored under their bare names, so they unpack directly into the folder where
  // AssembleCSOVNAData looks for them.
  if (!archive.Add(configPath, kMfcConfigFile)) {
    MfcStepLog(logFile, "ERROR - Unable to add: " + configPath);
    return kStatusMfcFileWrite;
  }
  VYX_API::RFControlBase& rf = *m_rfControl;
  int bandCount = rf.IsMFC18GHzModule() ? static_cast<int>(std::size(kMfc18GHzBands))
                                        : static_cast<int>(std::size(kMfc32GHzBands));
  int firstBand = 1;
  // The first boards' data were taken in six bands from band 5 on.
  if (rf.GetMFCBoardRevision() == VYX_API::Mfc32BoardRevision_RevA) {
    // The loop below then asks for bands 5 to 10 of every configuration in place of 1 to
    // bandCount.
    bandCount = 6;
    firstBand = 5;
  }
  bool missing = false;
  for (const char* letter = kMfcGainConfigLetters; *letter != '\0'; ++letter) {
    for (int band = firstBand; band < firstBand + bandCount; ++band) {
      const std::string name = MfcBandFileName(*letter, band);
      const std::string path = folder + name;
      MfcStepLog(logFile, "Adding " + path);
      if (!archive.Add(path, name)) {
        MfcStepLog(logFile, "ERROR Unable to add: " + path);
        // A missing band file does not end the loop, so one run logs all the files that are
        // absent.
        missing = true;
      }
    }
  }
  // The archive has to be complete on disk before AddFlashFile is given its path.
  archive.Close();
  // The module's flash is formatted only for a complete archive.
  if (missing) return kStatusMfcFileWrite;

  MfcStepLog(logFile, "Formatting MFC flash file system");
  // The second argument asks for formatting; the conversion mounts the same flash with false.
  // After this step the module's earlier archive is gone, even if the copy fails.
  if (const ReturnStatus status = m_manager->MountFlash(1, true)) {
    MfcStepLog(logFile, "ERROR - formatting MFC flash file system");
    return status;
  }
  MfcStepLog(logFile, "Copying data to MFC flash file system");
  ReturnStatus status = noError;
  try {
    status = m_manager->AddFlashFile(1, VYX_API::string2wstring(archivePath).c_str(), kMfcArchiveFlashName, true);
  } catch (const std::exception&) {
    status = kStatusMfcFileWrite;  // a folder whose name is no valid text
  }
  if (status != noError) {
    MfcStepLog(logFile, "ERROR - Unable to write " + archivePath + " to flash filesystem");
    return status;
  }
  // Set last, so that the module gets the number only once its archive is in flash.
  if (const ReturnStatus set = m_manager->SetMFCSerialNumber(serial)) {
    MfcStepLog(logFile, "ERROR - Unable to set MFC serial number in flash");
    return set;
  }
  MfcStepLog(logFile, "Complete");
  return noError;
}

// ------------------------------------------------------------ converting it for the instrument

ReturnStatus cCalibrationBexel::CalGP_MFC_CSOConvertCalData() {
  // Finds the archive, unpacks it into a work folder and passes the folder on with a band count
  // derived from the number of files. Most modules carry the archive in their own flash; for
  // Mfc32BoardRevision_RevA it is a file in the engineering folder.
  std::string archivePath;
  if (m_rfControl->GetMFCBoardRevision() != VYX_API::Mfc32BoardRevision_RevA) {
    if (const ReturnStatus status = m_manager->MountFlash(1, false)) {
      Log(VYX_API::LOG_ERROR, "Error mounting MFC flash file system, status = %d", status);
      return status;
    }
    constexpr std::int32_t kPathChars = VYX_API::DataManagerBase::kFlashPathChars;
    wchar_t widePath[kPathChars] = {};
    if (const ReturnStatus status = m_manager->RetrievePathToFlashFile(1, widePath, kPathChars, kMfcArchiveFlashName)) {
      Log(VYX_API::LOG_ERROR, "MFC cal data not located in MFC flash, status = %d", status);
      return status;
    }
    // Forces an end within the buffer, so the conversion to a string cannot run past it whatever
    // length the path had.
    widePath[kPathChars - 1] = L'\0';
    try {
      archivePath = VYX_API::wstring2string(widePath);
    } catch (const std::exception&) {
      // An empty path skips the extraction below and ends as kStatusMfcFileRead, not as an
      // exception to the caller.
      archivePath.clear();
    }
  } else {
    archivePath = vyx::os::engineeringFilePath(kMfcRevision0Archive);
  }
  const std::string folder = vyx::os::engineeringFilePath(kMfcUnpackFolder);
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);

  // The archive extracts only inside the folder: entries that would leave
  // it are refused.
  const int extracted =
      archivePath.empty() || folder.empty() ? -1 : VYX_API::ZipFile(archivePath, false).ExtractAll(folder);
  // -1 stands for an extraction not attempted because a path was empty; it is treated like an
  // archive that gave no files.
  if (extracted <= 0) {
    Log(VYX_API::LOG_ERROR, "Unable to extract MFC calibration files from %s to %s", archivePath.c_str(),
        folder.c_str());
    return kStatusMfcFileRead;
  }
  Log(VYX_API::LOG_INFO_ALL, "%d files extracted to %s", extracted, folder.c_str());
  // Integer division drops config.txt from the count: eight bands give 8 * 5 + 1 = 41 files and 41
  // / 5 = 8, five bands give 26 and 5. Counts from 40 to 44 all yield 8, so a single absent band
  // file can first show when it is loaded.
  if (const ReturnStatus status = CalGP_MFC_LoadConfig(folder.c_str(), extracted / kMfcEntriesPerBand)) {
    Log(VYX_API::LOG_ERROR, "CalGP_MFC_CSOConvertCalData returning %s (%d)", ErrorText(status), status);
    return status;
  }
  return noError;
}

// Assembles the configurations in turn and stops at the first failure; those before it have been
// handed to the main flash by then.
ReturnStatus cCalibrationBexel::CalGP_MFC_LoadConfig(const char* folder, int bands) {
  for (std::int32_t i = 0; i < kMfcConfigCount; ++i) {
    const char letter[2] = {kMfcGainConfigLetters[i], '\0'};
    // Only the last file asks for the commit, so a run that fails earlier never requests one.
    const bool commit = i == kMfcConfigCount - 1;
    if (const ReturnStatus status = AssembleCSOVNAData(folder, letter, bands, kMfcGainConfigColumns[i], commit)) {
      Log(VYX_API::LOG_ERROR, "Failed MFC Config %s, (%d atten settings), %s (%d)", letter, kMfcGainConfigColumns[i],
          ErrorText(status), status);
      return status;
    }
  }
  return noError;
}

ReturnStatus cCalibrationBexel::AssembleCSOVNAData(const char* folderText, const char* config, int bands,
                                                   int attenColumns, bool commit) {
  // The file names are made of the letter and the band numbers alone.
  if (folderText == nullptr || config == nullptr || config[0] == '\0' || config[1] != '\0' ||
      std::string(kMfcGainConfigLetters).find(config[0]) == std::string::npos)
    return errorParameter;
  const std::string folder = folderText;
  const char letter = config[0];
  const VYX_API::MfcBoardRevision revision = m_rfControl->GetMFCBoardRevision();
  int expectedBands = 0;
  const MfcBand* bandPlan = MfcBandsOf(revision, expectedBands);
  if (bandPlan == nullptr) {
    Log(VYX_API::LOG_ERROR, "cCalibrationBexel::AssembleCSOVNAData - unexpected MFC board revision: %d",
        static_cast<int>(revision));
    return kStatusMfcFileRead;
  }
  // The match with the plan also keeps bandPlan[k] within its array in the loop below.
  if (bands >= kMfcMaxBands || bands != expectedBands) {
    Log(VYX_API::LOG_ERROR, "Unexpected number of MFC freq bands: ");
    return kStatusMfcFileRead;
  }

  const std::string name = std::string("jx_MFCGainConfig_") + letter + ".csv";
  const std::string path = MfcJoin(folder, name);
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    Log(VYX_API::LOG_ERROR, "Unable to open %s", path.c_str());
    return kStatusMfcFileWrite;
  }
  {
    std::ifstream configText(MfcJoin(folder, kMfcConfigFile));
    for (std::string line; std::getline(configText, line);) {
      // getline removes only the line feed, so a file with Windows line ends would leave a
      // carriage return inside the "#" line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::fprintf(out, "# %s\n", line.c_str());
    }
  }
  // The tables are kept for a second pass: the comment rows of all bands have to be written before
  // the first data row.
  std::vector<MFCGainTable> tables(static_cast<std::size_t>(bands));
  for (int i = 1; i <= bands; ++i) {
    const std::string bandPath = MfcJoin(folder, MfcBandFileName(letter, i));
    Log(VYX_API::LOG_INFO_ALL, "Reading: %s", bandPath.c_str());
    // Bands are numbered from 1 in the file names but from 0 in the vector and the plan.
    MFCGainTable& table = tables[static_cast<std::size_t>(i - 1)];
    if (!table.LoadCSV(bandPath.c_str(), false)) {
      Log(VYX_API::LOG_ERROR, "Unable to read: %s", bandPath.c_str());
      // Each return between fopen and the final fclose has to close the file itself.
      std::fclose(out);
      return kStatusMfcFileRead;
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "# FilterBand: %d  ", i);
    table.WriteRows(out, prefix);
  }
  std::fprintf(out, "FREQ(GHz),BASELINE");
  for (int j = 0; j < attenColumns; ++j) std::fprintf(out, ", ATTEN_%d", j);
  std::fprintf(out, "\n");
  for (int k = 0; k < bands; ++k) {
    const MfcBand& band = bandPlan[k];
    const MFCGainTable& table = tables[static_cast<std::size_t>(k)];
    // The first step is 9 MHz and later ones 10, which puts the rows on round tens: 7501, 7510,
    // 7520 and so on to 10000, then 10001 and 10010 in the next band. Every band ends on a
    // multiple of ten, so its last frequency gets a row too.
    for (int mhz = band.firstMHz; mhz <= band.lastMHz;
         mhz = mhz == band.firstMHz ? band.firstMHz + kMfcFirstRowStepMHz : mhz + kMfcRowStepMHz) {
      // The plan's MHz are written in GHz, 7501 as 7.501, and the BASELINE column is 0 in every
      // row.
      std::fprintf(out, "%8.3f, 0", mhz / 1000.0);
      // The table is asked in hertz, and its attenuation index is one above the heading: ATTEN_0
      // comes from index 1.
      for (int j = 0; j < attenColumns; ++j) std::fprintf(out, ",%8.3f", table.GetAtten_dB(mhz * 1e6, j + 1));
      std::fprintf(out, "\n");
    }
  }
  // The error flag has to be read before fclose, after which the stream may not be used. fclose is
  // tested as well, since buffered data may reach the disk only then and fail there.
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    Log(VYX_API::LOG_ERROR, "Unable to write %s", path.c_str());
    return kStatusMfcFileWrite;
  }

  Log(VYX_API::LOG_INFO_ALL, "Copying %s to flash", name.c_str());
  ReturnStatus status = noError;
  try {
    // Flash 0 is the instrument's main flash, where the module's own is 1. The conversion of the
    // path may throw, which is reported as a failed write.
    status = m_manager->AddFlashFile(0, VYX_API::string2wstring(path).c_str(), name.c_str(), commit);
  } catch (const std::exception&) {
    status = kStatusMfcFileWrite;
  }
  if (status != noError) {
    Log(VYX_API::LOG_ERROR, "Unable to write %s to system flash", path.c_str());
    return status;
  }
  Log(VYX_API::LOG_INFO_ALL, "Wrote: %s", path.c_str());
  return noError;
}

// ------------------------------------------------------------ the module's LO1 VGA DAC table

ReturnStatus cCalibrationBexel::CalLO1MFCVgaDac_SetDacCode(unsigned code) {
  if (code > kMfcMaxDacCode) return errorParameter;
  return m_constants->GetLo1MFCVgaDacSetting()->SetDacCode(static_cast<std::uint16_t>(code));
}

ReturnStatus cCalibrationBexel::CalLO1MFCVgaDac_ReadPowerDetector(double* volts) {
  return m_constants->GetLo1MFCVgaDacSetting()->ReadPowerDetector(volts);
}

ReturnStatus cCalibrationBexel::CalLO1MFCVgaDac_SetPointCount(unsigned n) {
  // A larger count would turn negative in the cast: 3000000000 would become -1294967296.
  if (n > static_cast<unsigned>(INT32_MAX)) return errorParameter;
  return m_constants->GetLo1MFCVgaDacSetting()->SetPointCount(static_cast<std::int32_t>(n));
}

ReturnStatus cCalibrationBexel::CalLO1MFCVgaDac_SetCalibData(unsigned index, double freqMHz, unsigned code) {
  // The bounds keep both casts below from changing a value. isfinite refuses NaN as well as the
  // infinities, so neither reaches the table as a frequency.
  if (index > static_cast<unsigned>(INT32_MAX) || code > kMfcMaxDacCode || !std::isfinite(freqMHz))
    return errorParameter;
  return m_constants->GetLo1MFCVgaDacSetting()->SetCalibData(static_cast<std::int32_t>(index), freqMHz,
                                                              static_cast<std::int32_t>(code));
}

ReturnStatus cCalibrationBexel::CalLO1MFCVgaDac_WriteToDevice() {
  return m_constants->GetLo1MFCVgaDacSetting()->WriteToDevice();
}

}  // namespace VYXBexel_API
