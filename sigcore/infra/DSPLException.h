#pragma once
// The one error type of the signal-processing libraries.
//
// Thrown by value, caught by reference at the library boundaries, where the
// catching code turns it into a status code or a log line.  The message and
// the file name are string literals of static storage duration: the object
// stores the pointers, never copies of the text.
#include "sigcore/SigCoreExport.h"

namespace DSPL {

// Error codes of the signal-processing core and their fixed messages.
enum DSPLErrorCode : int {
    DSPL_ERR_MATLAB_ACCESS = 3,
    DSPL_ERR_UNEXPECTED = 10001,
    DSPL_ERR_INVALID_PARAMETER = 10002,
    DSPL_ERR_SIZE_MISMATCH = 10003,  // returned as a result code, never thrown
    DSPL_ERR_MEMORY_ALLOCATION = 11001,
    DSPL_ERR_DIVIDE_BY_ZERO = 12001,
    DSPL_ERR_SINGULAR_MATRIX = 12004,
    DSPL_ERR_CUBIC_HERMITE = 12005,
    DSPL_ERR_FILE_OPEN = 13001,
    DSPL_ERR_FILE_READ = 13002,
    DSPL_ERR_FILE_WRITE = 13003,
    DSPL_ERR_FILE_VERSION = 13004,
    DSPL_ERR_FILE_TYPE = 13005,
};

class SIGCORE_EXPORT DSPLException {
public:
    DSPLException(int code, const char* message, const char* fileName, long line)
        : m_errorCode(code), m_message(message), m_fileName(fileName), m_lineNumber(line) {}

    int GetErrorCode() const { return m_errorCode; }
    const char* GetMessage() const { return m_message; }
    const char* GetFileName() const { return m_fileName; }
    long GetLineNumber() const { return m_lineNumber; }

    // Writes the three-line report (empty line, message and code, file and
    // line) to the standard error stream, flushing at every line end.
    void displayErrorMessage() const;

    // The fixed message that accompanies one of the codes above (a static
    // literal); null for a code without a message of its own.
    static const char* FixedMessage(int code);

private:
    int m_errorCode;
    const char* m_message;
    const char* m_fileName;
    long m_lineNumber;
};

}  // namespace DSPL

// Raises the error `code` with its fixed message and the raising source line.
#define DSPL_THROW(code) \
    throw ::DSPL::DSPLException((code), ::DSPL::DSPLException::FixedMessage(code), __FILE__, __LINE__)
