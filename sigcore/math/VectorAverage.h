#pragma once
// Moving (boxcar) average of float vectors of one length over the last N
// vectors added, element by element.  While fewer than N have been added it
// averages all of them; afterwards the oldest leaves whenever a new one
// enters.
//
// Only the running sum lives in memory (double precision, one value per
// element), whatever N is.  The N vectors of the window live in a history
// file on disk: a ring of N + 1 records of n single-precision values (no
// header, the platform's byte order), record k of the ring written by the
// k-th Add after a creation or Clear.  Each Add writes one record and reads
// back the one that leaves the window to subtract it; ReCalc rebuilds the
// sum from the file, free of the rounding that the updates accumulate.
//
// The object owns its history file: the first Add creates it (truncating
// any file of that name), destruction closes and deletes it.  Two objects
// must not be given one path.  Not copyable: a copy would own the same open
// file.  One thread at a time (file position, ring offset and sum).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

#include <cstdint>
#include <cstdio>

namespace DSPL {

class SIGCORE_EXPORT VectorAverage {
public:
    // Longest history path, terminating zero included.
    static constexpr int PATH_CHARS = 1000;

    // averagingCount N: window size (the ring holds N + 1 records); path of
    // the history file, shorter than PATH_CHARS characters (a longer one
    // throws 10002 "invalid input parameter").  No file until the first Add.
    VectorAverage(int averagingCount, const char* path);
    // N = 0 and no path: Init must follow before the first Add.
    VectorAverage();
    VectorAverage(const VectorAverage&) = delete;
    VectorAverage& operator=(const VectorAverage&) = delete;
    // Closes and deletes the history file if one is open.
    virtual ~VectorAverage();

    // Starts over with a new window size and path (path rules as for the
    // constructor); a history file already open is closed and deleted first.
    void Init(int averagingCount, const char* path);

    // Adds v to the window.  False, with nothing changed, when the window
    // holds vectors of another length.  The first Add, and an Add of a new
    // length after Clear, (re)create the history file: 13001 "error opening
    // file" when it cannot be opened; 10001 "unexpected software error" for
    // an Add into an empty window after such a failure left no file open.
    bool Add(const VecReal32& v);
    // The current average into out (resized to n; to 1 with zeros before
    // any Add; zeros while the window is empty).  True when the window is
    // full (count = N).
    bool Get(VecReal32& out);
    // Empties the window and zeroes the history file; the file and the
    // vector length stay, so an Add of the same length continues in it.
    void Clear();
    bool IsCountReached() const { return m_count == m_averagingCount; }
    int CurrentCount() const { return m_count; }
    // Rebuilds the running sum from the N records of the history file.
    void ReCalc();

private:
    // Opens the history file anew (an open one is closed and deleted first),
    // fills the ring of length-element records with zeros and zeroes the sum.
    void SetUpRing(int length);
    // Writes N + 1 records of zeros from the start of the file.
    void ZeroRing();
    void CloseAndDeleteFile();
    void SetPath(const char* path);
    // Reads the record at byte offset into m_record; a short read leaves
    // zeros.
    void ReadRecord(std::int64_t offset);

    int m_averagingCount = 0;
    char m_historyPath[PATH_CHARS] = {};
    std::FILE* m_file = nullptr;
    int m_length = 0;               // elements per vector, 0 until the first Add
    std::int64_t m_ringBytes = 0;   // n * (N + 1) * 4
    std::int64_t m_writeOffset = 0;  // byte offset of the record the next Add writes
    VecReal64 m_sum;
    int m_count = 0;
    VecReal32 m_record;   // one record read back from the file
    VecReal64 m_scratch;  // one record in double precision
};

}  // namespace DSPL
