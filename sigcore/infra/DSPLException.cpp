/*
 * Formats an exception for the error stream and maps error codes to fixed texts. DSPL_THROW calls
 * FixedMessage while it builds the exception, and the result is a literal that nobody has to free.
 */
#include "sigcore/infra/DSPLException.h"

#include <iostream>

namespace DSPL {

void DSPLException::displayErrorMessage() const {
    // Inserting a null char pointer into a stream is undefined, so a null text is written as an
    // empty one.
    std::cerr << std::endl
              << "EXCEPTION: " << (m_message ? m_message : "") << ", DSPLErrorCode: " << m_errorCode << std::endl
              << "File: " << (m_fileName ? m_fileName : "") << ",  Line: " << m_lineNumber << std::endl;
}

const char* DSPLException::FixedMessage(int code) {
    switch (code) {
    case DSPL_ERR_MATLAB_ACCESS: return "MATLAB access error";
    case DSPL_ERR_UNEXPECTED: return "unexpected software error";
    case DSPL_ERR_INVALID_PARAMETER: return "invalid input parameter";
    case DSPL_ERR_MEMORY_ALLOCATION: return "memory allocation error";
    case DSPL_ERR_DIVIDE_BY_ZERO: return "divide-by-zero error";
    case DSPL_ERR_SINGULAR_MATRIX: return "singular matrix";
    case DSPL_ERR_CUBIC_HERMITE: return "CubicHermiteInterpolation error";
    case DSPL_ERR_FILE_OPEN: return "error opening file";
    case DSPL_ERR_FILE_READ: return "error reading file";
    case DSPL_ERR_FILE_WRITE: return "error writing file";
    case DSPL_ERR_FILE_VERSION: return "file version error";
    case DSPL_ERR_FILE_TYPE: return "file type error";
    // DSPL_ERR_SIZE_MISMATCH and unlisted codes end here, so an exception raised with one carries
    // a null message.
    default: return nullptr;
    }
}

}  // namespace DSPL
