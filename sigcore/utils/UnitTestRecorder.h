#pragma once
// Pass/fail records of self-checks.  Every record added is kept in memory
// and written at once, with a start line before the first one, to standard
// output and to the text log "DSPLUnitTestRelease.log" in the current
// folder; DisplaySummary closes a run with the counts, the failed records
// and a finish line.  A log that cannot be opened ends the process (exit
// code 1): the self-check programs that use this recorder must not go on
// without their log.
#include "sigcore/SigCoreExport.h"

#include <cstdio>
#include <vector>

namespace DSPL {

// One self-check result; the texts are NUL-terminated, at most 200 characters.
struct SIGCORE_EXPORT UnitTestRecord {
    char testName[201];
    char testInfo[201];
    bool passed;
};

class SIGCORE_EXPORT UnitTestRecorder {
public:
    UnitTestRecorder();
    UnitTestRecorder(const UnitTestRecorder&) = default;
    UnitTestRecorder& operator=(const UnitTestRecorder&) = default;
    virtual ~UnitTestRecorder();

    // true: the first record of a run appends to an existing log instead of
    // starting a new one.
    void SetLogFileAppendOption(bool append) { m_appendOption = append; }
    int GetNumberOfRecords() const { return m_numberOfRecords; }

    // Stores the record (texts cut to 200 characters; null counts as empty),
    // writes it under the index of the records added before it; returns true.
    bool AddTestRecord(const char* testName, const char* testInfo, bool passed);
    // Writes one record line (and the start line before the first record of a run).
    void DisplayRecord(int index, UnitTestRecord record);
    // Local time as "%H:%M:%S %p" and date as "%B %d %Y %z", each at most
    // size characters with its NUL; both empty when the local time is unknown
    // or a text does not fit.
    void GetTimeStamp(char* time, char* date, int size);
    // Summary, failure list when there were failures, finish line.
    void DisplaySummary();
    // Summary only.
    void DisplayBriefSummary();
    // The failed records again, under a heading.
    void DumpFailure();
    // Every record again, then DisplaySummary.
    void Dump();

private:
    // Opens the log ("w" or "a"); ends the process when it cannot.
    std::FILE* OpenLog(const char* mode) const;
    // The summary lines of DisplaySummary and DisplayBriefSummary, written to
    // standard output and the open log.
    void WriteSummary(std::FILE* log) const;

    std::vector<UnitTestRecord> m_records;
    int m_numberOfRecords = 0;
    int m_numberOfFailures = 0;
    bool m_appendOption = false;
    char m_logFileName[80];
};

}  // namespace DSPL
