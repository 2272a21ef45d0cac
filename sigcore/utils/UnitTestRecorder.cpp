/*
 * Keeps self-check results in memory and mirrors each one to the console and a log file.
 * AddTestRecord stores a record and prints it through DisplayRecord, and the dump methods replay
 * stored records through that same path. The record count doubles as the start-of-run flag,
 * deciding whether the log may be truncated and whether the start line is written. Methods open
 * the log for a short step and close it before calling another method that opens it, which keeps
 * the lines in order.
 */
#include "sigcore/utils/UnitTestRecorder.h"

#include "platform/os/Clock.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace DSPL {

namespace {

constexpr const char* LOG_FILE_NAME = "DSPLUnitTestRelease.log";
constexpr int RECORD_TEXT_CHARS = 200;
constexpr int STAMP_CHARS = 64;

// Copies at most RECORD_TEXT_CHARS characters of text (null: none) and the NUL.
void CopyRecordText(char (&to)[RECORD_TEXT_CHARS + 1], const char* text) {
    std::size_t n = 0;
    if (text != nullptr)
        while (n < RECORD_TEXT_CHARS && text[n] != '\0') ++n;
    // n stops at 200 at the latest, so the NUL lands inside the 201-byte array; a null text leaves
    // n at 0 and never reaches memcpy.
    if (n > 0) std::memcpy(to, text, n);
    to[n] = '\0';
}

// Writes the same formatted text to standard output and to the log.
void WriteBoth(std::FILE* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteBoth(std::FILE* log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first print consumes args, so the second one needs its own copy taken beforehand.
    va_copy(again, args);
    std::vprintf(format, args);
    std::vfprintf(log, format, again);
    va_end(again);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace

UnitTestRecorder::UnitTestRecorder() {
    std::snprintf(m_logFileName, sizeof m_logFileName, "%s", LOG_FILE_NAME);
}

UnitTestRecorder::~UnitTestRecorder() = default;

// Callers use the result unchecked, because a failed open never returns to them.
std::FILE* UnitTestRecorder::OpenLog(const char* mode) const {
    std::FILE* log = std::fopen(m_logFileName, mode);
    if (log == nullptr) {
        std::printf("\n Open Log file %s Error!", m_logFileName);
        std::fflush(stdout);
        std::exit(1);
    }
    return log;
}

bool UnitTestRecorder::AddTestRecord(const char* testName, const char* testInfo, bool passed) {
    UnitTestRecord record{};
    CopyRecordText(record.testName, testName);
    CopyRecordText(record.testInfo, testInfo);
    record.passed = passed;
    m_records.push_back(record);
    // Must run before the count goes up: DisplayRecord takes a count of 0 as the start of a run,
    // and the old count is also this record's index in m_records. The third record added is
    // therefore printed as number 2, both here and in later dumps.
    DisplayRecord(m_numberOfRecords, record);
    if (!passed) ++m_numberOfFailures;
    ++m_numberOfRecords;
    return true;
}

void UnitTestRecorder::DisplayRecord(int index, UnitTestRecord record) {
    const bool firstOfRun = m_numberOfRecords == 0;
    // Only the first record of a run can truncate the log; once the count is above 0, replays from
    // the dump methods append.
    std::FILE* log = OpenLog(!firstOfRun || m_appendOption ? "a" : "w");
    if (firstOfRun) {
        char time[STAMP_CHARS];
        char date[STAMP_CHARS];
        GetTimeStamp(time, date, STAMP_CHARS);
        WriteBoth(log, "DSPL UnitTest started at %s,  %s", time, date);
    }
    // The texts of a record passed in by a caller may lack their NUL.
    record.testName[RECORD_TEXT_CHARS] = '\0';
    record.testInfo[RECORD_TEXT_CHARS] = '\0';
    WriteBoth(log, "\n#%3d. %s:%s :%s", index, record.passed ? "  SUCCESS  " : "**FAILURE**", record.testName,
              record.testInfo);
    std::fclose(log);
}

void UnitTestRecorder::GetTimeStamp(char* time, char* date, int size) {
    if (time == nullptr || date == nullptr || size <= 0) return;
    std::tm local{};
    const auto bytes = static_cast<std::size_t>(size);
    // strftime returns 0 when the text does not fit and leaves the buffer contents unspecified, so
    // a failure of either text empties both.
    if (vyx::os::localTime(static_cast<std::int64_t>(std::time(nullptr)), local) != 0 ||
        std::strftime(time, bytes, "%H:%M:%S %p", &local) == 0 ||
        std::strftime(date, bytes, "%B %d %Y %z", &local) == 0) {
        time[0] = '\0';
        date[0] = '\0';
    }
}

void UnitTestRecorder::WriteSummary(std::FILE* log) const {
    if (m_numberOfFailures > 0) {
        WriteBoth(log, "\n===============================");
        WriteBoth(log, "\n %d out of Tests %d FAILED\n", m_numberOfFailures, m_numberOfRecords);
    } else {
        WriteBoth(log, "\n================================");
        WriteBoth(log, "\n Total Tests %d, ALL PASSED\n", m_numberOfRecords);
    }
}

void UnitTestRecorder::DisplaySummary() {
    std::FILE* log = OpenLog("a");
    WriteSummary(log);
    std::fclose(log);
    // The log is closed by now because DumpFailure opens it again by itself; the finish line then
    // needs a fresh handle.
    if (m_numberOfFailures > 0) DumpFailure();

    log = OpenLog("a");
    char time[STAMP_CHARS];
    char date[STAMP_CHARS];
    GetTimeStamp(time, date, STAMP_CHARS);
    // Standard output gets one more leading blank than the log.
    std::printf(" \n Finished at %s,  %s\n\n", time, date);
    std::fflush(stdout);
    std::fprintf(log, "\n Finished at %s,  %s\n\n", time, date);
    std::fclose(log);
}

void UnitTestRecorder::DisplayBriefSummary() {
    std::FILE* log = OpenLog("a");
    WriteSummary(log);
    std::fclose(log);
}

void UnitTestRecorder::DumpFailure() {
    std::FILE* log = OpenLog("a");
    WriteBoth(log, "\nFailure Test cases----------------------");
    std::fclose(log);
    // DisplayRecord opens the log for each failed record, so the heading's handle is closed first
    // and the trailing blank lines get a new one.
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (!m_records[i].passed) DisplayRecord(static_cast<int>(i), m_records[i]);
    log = OpenLog("a");
    WriteBoth(log, "\n\n");
    std::fclose(log);
}

void UnitTestRecorder::Dump() {
    std::printf("\n\n---------Unit Test Result Dump----------------------");
    std::fflush(stdout);
    for (std::size_t i = 0; i < m_records.size(); ++i) DisplayRecord(static_cast<int>(i), m_records[i]);
    DisplaySummary();
}

}  // namespace DSPL
