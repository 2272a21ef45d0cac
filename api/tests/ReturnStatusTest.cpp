// The status table behind DEVICE_GetErrorString: every code with its exact
// text, and the answer for codes outside the table (with its line in the
// shared log).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"

namespace {

using VYX_API::GetErrorString;
using VYX_API::ReturnStatus;

// Pairs a status code with the text expected for it. The pointer refers to a string literal, so
// rows own nothing and can be copied freely.
struct Expected {
  ReturnStatus code;
  const char* text;
};

// The rows run in ascending code order with gaps between the families. Texts are compared
// character by character, spelling and final full stops included, so a wording change in the
// library has to be repeated here. A new code needs a row here, a higher count in
// TableHoldsAllCodes, and must not appear in the list of unknown codes further down.
const Expected kExpected[] = {
    {-1, "Not Implemented"},
    {0, "No Error"},
    {101, "Not Connected"},
    {102, "Incompatible Firmware"},
    {103, "Boot loader not running"},
    {104, "Please connect only one boot loader"},
    {105, "Failed to reboot instrument"},
    {106, "GNSS Not Installed"},
    {107, "GNSS Not Enabled"},
    {201, "Device internal HW configuration failure"},
    {202, "USB port power insufficient for device"},
    {203, "Device internal control bus test failure"},
    {204, "Device internal data bus test failure"},
    {205, "Device failed to connect as USB 3.0"},
    {206, "Device failed a POST diagnostic test"},
    {207, "Device missing required voltage"},
    {208, "USB Link failure"},
    {301, "Memory buffer allocation failed"},
    {302, "Parameter Error"},
    {303, "Data Not Ready"},
    {1101, "Trace length parameter error"},
    {1102, "Measurement not enabled"},
    {1103, "Span setting is less than RBW setting"},
    {1104, "Frequency out of range error"},
    {1201, "Failure to open ADC streaming data file"},
    {1202, "Cannot change ADC file streaming parameters while streaming is active"},
    {1203, "Nonexistant path or insufficient privileges to open file in specified path"},
    {1204, "ADC streaming to disk thread failure"},
    {1205, "Streamed file has incorrect or missing header information"},
    {1206, "Streamed file has had an error while opening"},
    {1207, "Streaming operation is not supported"},
    {1208, "Invalid fast forward streaming time"},
    {1209, "Invalid Playback parameter value(s)"},
    {1210, "Playback reached End Of File"},
    {1211, "IF Streaming acquisition buffer read timed-out"},
    {1212, "IF Streaming is not enabled"},
    {1301, "Data type not supported for file output"},
    {1302, "IQ Stream output file open failed"},
    {1303, "IQ Stream Bandwidth Out Of Range"},
    {1304, "IQ Streaming is not enabled"},
    {3001, "Timeout Error"},
    {3002, "Transfer Error"},
    {3003, "Opening File"},
    {3004, "Failed"},
    {3005, "CRC Error"},
    {3006, "Changing to Flash Mode"},
    {3007, "Changing to Run Mode"},
    {3008, "Error occurred in DSPL"},
    {3009, "Local oscillator did not achieve lock"},
    {3010, "External Reference Not Enabled"},
    {3011, "Failed to retrieve log messages"},
    {3012, "Failed to access hardware"},
    {3013, "Failed to read file"},
    {3014, "Swept consumer not active"},
    {3101, "Device disconnected - device removed"},
    {3102, "Device disconnected - device node changed and removed"},
    {3103, "Device disconnected - timeout waiting for acquisition data"},
    {3104, "Device disconnected - device I/O begin transfer error"},
    {3105, "Operation not allowed when not connected to hardware"},
    {3106, "Device disconnected - device I/O finish transfer error"},
    {3201, "Failure while configuring FPGA"},
    {3202, "errorCalCWNormFailure"},
    {3203, "errorSystemAppDataDirectory"},
    {3204, "errorFileCreateMRU"},
    {3205, "errorDeleteUnsuitableCachePath"},
    {3206, "errorUnableToSetFilePermissions"},
    {3207, "errorCreateCachePath"},
    {3208, "errorCreateCachePathBoost"},
    {3209, "errorCreateCachePathStd"},
    {3210, "errorCreateCachePathGen"},
    {3211, "errorBufferLengthTooSmall"},
    {3212, "errorRemoveCachePath"},
    {3213, "errorGetCachingDirectoryBoost"},
    {3214, "errorGetCachingDirectoryStd"},
    {3215, "errorGetCachingDirectoryGen"},
    {3216, "errorInconsistentFileSystem"},
    {3301, "Cal Config Header Write"},
    {3302, "Cal Config Data Write"},
    {3303, "Cal Config Header Read"},
    {3304, "Cal Config Data Read"},
    {3305, "Cal Config Erase"},
    {3306, "Cal Config File Size"},
    {3307, "Invalid Calib Constant File Format"},
    {3308, "Mismatched Calib Constant Size"},
    {3309, "Cal Configuration Invalid"},
    {3401, "errorFlashFileSystemUnexpectedSize"},
    {3402, "errorFlashFileSystemNotMounted"},
    {3403, "errorFlashFileSystemOutOfRange"},
    {3404, "errorFlashFileSystemIndexNotFound"},
    {3405, "errorFlashFileSystemReadErrorCRC"},
    {3406, "errorFlashFileSystemReadFileMissing"},
    {3407, "errorFlashFileSystemCreateCacheIndex"},
    {3408, "errorFlashFileSystemCreateCachedDataFile"},
    {3409, "errorFlashFileSystemUnsupportedFileSize"},
    {3410, "errorFlashFileSystemInsufficentSpace"},
    {3411, "errorFlashFileSystemInconsistentState"},
    {3412, "errorFlashFileSystemTooManyFiles"},
    {3413, "errorFlashFileSystemImportFileNotFound"},
    {3414, "errorFlashFileSystemImportFileReadError"},
    {3415, "errorFlashFileSystemImportFileError"},
    {3416, "errorFlashFileSystemFileNotFoundError"},
    {3417, "errorFlashFileSystemReadBufferTooSmall"},
    {3418, "errorFlashWriteFailure"},
    {3419, "errorFlashReadFailure"},
    {3420, "errorFlashFileSystemBadArgument"},
    {3421, "errorFlashFileSystemCreateFile"},
    {3422, "errorArchiveDirectoryNotFound"},
    {3423, "errorArchiveDirectoryNotWriteable"},
    {3424, "errorArchiveWriteFile"},
    {3425, "errorArchiveGenerateFilename"},
    {3426, "errorArchiveBoost"},
    {3427, "errorArchiveStd"},
    {3428, "errorArchiveGeneric"},
    {3501, "Monitoring not available on this device"},
    {3502, "Requested aux data from embdedded device not available or not being actively monitored at this time"},
    {3601, "Unable to communicate with battery"},
    {3602, "Unable to communicate with battery charger"},
    {3603, "errorBatteryNotPresent"},
    {3701, "Specified path is a file, not a directory"},
    {3702, "Path is not a valid directory"},
    {3703, "Path doesn't exist"},
    {3704, "Cannot open log file"},
    {3705, "Cannot open limit file"},
    {3801, "Cannot retrieve error information"},
    {3901, "112 MHz alignment signal level too low"},
    {3902, "10 MHz alignment signal level too low"},
    {3903, "Invalid Calibration"},
    {3904, "Normalization Cache Invalid"},
    {3905, "Invalid Alignment Cache"},
    {3906, "Unable to lock to external frequency reference after alignment"},
    {4000, "errorTriggerSystem"},
    {4100, "errorVNAUnsupportedConfiguration"},
    {4200, "MFC HW Not Present"},
    {4201, "Error writing MFC calibration file"},
    {4202, "Error reading MFC calibration file"},
    {4203, "MFC file format error encountered"},
    {4204, "MFC Flash corrupt data"},
    {9000, "errorADCOverrange"},
    {9001, "errorOscUnlock"},
    {9901, "Command is not supported by this instrument."},
    {9999, "Placeholder Error"},
};

// Walks the table with non-fatal checks, so one run reports each row that differs instead of
// stopping at the first.
TEST(ReturnStatus, EveryCodeHasItsText) {
  for (const auto& e : kExpected) {
    // EXPECT_STREQ compares the characters, not the addresses. The code is streamed into the
    // message because a failing text alone would not say which row it came from.
    EXPECT_STREQ(GetErrorString(e.code), e.text) << "code " << e.code;
  }
}

// Counts the rows of the table in this test, not those of the library, so a row lost or added
// while editing shows up. The count has to change together with the table.
TEST(ReturnStatus, TableHoldsAllCodes) {
  EXPECT_EQ(std::size(kExpected), 141u);
}

// EXPECT_EQ on two char pointers compares addresses. A lookup that built its text in a new buffer
// for each call would pass the text test but not this one; repeated calls have to hand out the
// same storage for a known code.
TEST(ReturnStatus, SameCodeGivesSamePointer) {
  for (const auto& e : kExpected) {
    EXPECT_EQ(GetErrorString(e.code), GetErrorString(e.code));
  }
}

// The probes sit mostly at the edges of the runs, where a wrong range limit would show: 108
// follows 107, 3107 follows 3106, and 100 and 200 lie just below 101 and 201. 9900, 9902 and 9998
// surround the isolated rows 9901 and 9999. The two INT32 limits check that the lookup copes with
// the extremes of the type.
TEST(ReturnStatus, CodesOutsideTheTableAnswerTheUnknownText) {
  const ReturnStatus unknown[] = {-2, 1,    100,  108,  200,  209,  304,  1000, 1105, 1213,
                                  1305, 3015, 3107, 3217, 3310, 3429, 3503, 3604, 3706, 3802,
                                  3907, 4001, 4101, 4205, 9002, 9900, 9902, 9998, 10000,
                                  INT32_MIN, INT32_MAX};
  // When a probed number becomes a real code, it has to leave this list, because the lookup would
  // then give that code's own text.
  for (ReturnStatus c : unknown) {
    EXPECT_STREQ(GetErrorString(c), "no error message implemented!") << "code " << c;
  }
}

// The table uses plain numbers, so this test ties the named constants to them. For example,
// errorDataNotReady must equal 303, since no other row has the text "Data Not Ready"; a renumbered
// constant would give a different text here.
TEST(ReturnStatus, CrossFamilyCodesAndLastMembers) {
  EXPECT_STREQ(GetErrorString(VYX_API::noError), "No Error");
  EXPECT_STREQ(GetErrorString(VYX_API::errorNotImplemented), "Not Implemented");
  EXPECT_STREQ(GetErrorString(VYX_API::errorNotConnected), "Not Connected");
  EXPECT_STREQ(GetErrorString(VYX_API::errorParameter), "Parameter Error");
  EXPECT_STREQ(GetErrorString(VYX_API::errorDataNotReady), "Data Not Ready");
  EXPECT_STREQ(GetErrorString(VYX_API::errorFailed), "Failed");
  EXPECT_STREQ(GetErrorString(VYX_API::errorNotSupported),
               "Command is not supported by this instrument.");
  // A plain integer is accepted where a ReturnStatus is expected, so codes can be looked up
  // without naming their constant.
  EXPECT_STREQ(GetErrorString(3603), "errorBatteryNotPresent");
  EXPECT_STREQ(GetErrorString(4203), "MFC file format error encountered");
}

// The process log, oldest line first.
std::string ProcessLog() {
  // The vector starts zero-filled and the string is built up to the first NUL, so a dump that
  // writes nothing gives an empty string rather than stray characters.
  std::vector<char> buf(VYX_API::LogBlock::kBlockSize);
  VYX_API::GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
  return std::string(buf.data());
}

// Works in two phases: with the error mask set, an unknown code must add exactly one line; with
// the trace mask alone, the same kind of lookup must add none. The returned text is the same in
// both, so logging has no influence on the answer.
TEST(ReturnStatus, UnknownCodeLogsOneErrorLineWhenErrorsAreLogged) {
  VYX_API::GlobalLogger& log = VYX_API::GLOGGER();
  // GLOGGER hands out the logger shared by the process, so both masks are kept here and put back
  // at the end; otherwise later tests would run with this test's settings.
  const std::uint64_t saved = log.getCurrentLogMask();
  const std::uint64_t savedOptions = log.getCurrentOptionMask();
  log.setCurrentOptionMask(0);  // no interval field
  log.setCurrentLogMask(VYX_API::LOG_ERROR);
  // Empties the log after the masks are set and right before the lookups, because the line counts
  // below must cover these two calls and nothing earlier.
  log.resetLog();
  EXPECT_STREQ(GetErrorString(3107), "no error message implemented!");
  EXPECT_STREQ(GetErrorString(303), "Data Not Ready");  // a known code logs nothing
  const std::string text = ProcessLog();
  // The expected line takes the version from the logger's own constant, so a new version number
  // does not break the test. It starts at the closing brace of the line's prefix and ends with the
  // newline, which pins down the complete message.
  const std::string line =
      std::string("}*** ERRROR ReturnStatus 3107 (no text message), API: ") + VYX_API::GlobalLogger::kVersionText + "\n";
  // Searching instead of comparing the whole log leaves the part before the brace open. The dump
  // is streamed so that a mismatch shows what was really logged.
  EXPECT_NE(text.find(line), std::string::npos) << text;
  std::uint32_t lines = 0, errorLines = 0, version = 0;
  char last[300];
  // Fatal on failure, since the counters checked next mean something only when the call has filled
  // them in. The size passed is the full capacity of the buffer for the last line.
  ASSERT_TRUE(log.getLogStats(&lines, &errorLines, last, sizeof last, &version));
  // Two lookups were made but one line is expected: 3107 is unknown and logs, while 303 is in the
  // table and stays silent.
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(errorLines, 1u);

  // LOG_TRACE replaces the error bit instead of being added to it, so error messages are now
  // filtered out. The log is cleared again to drop the line of the first phase.
  log.setCurrentLogMask(VYX_API::LOG_TRACE);
  log.resetLog();
  EXPECT_STREQ(GetErrorString(-5), "no error message implemented!");
  // The search uses a fragment holding the code, so it would find the message whatever prefix or
  // version surrounds it.
  EXPECT_EQ(ProcessLog().find("ReturnStatus -5"), std::string::npos);
  log.setCurrentLogMask(saved);
  log.setCurrentOptionMask(savedOptions);
}

}  // namespace
