/*
 * Turns a native or runtime error into an exception handle, which Translated rethrows to its
 * caller. NewException picks the exception type and takes the text from CreateMessage, which
 * passes on to the release message; here the debug message serves the log entry of the unspecified
 * code.
 */
#include "sigcore/managed/DSPLExceptionCatcher.h"

#include <utility>

#include "sigcore/managed/Error.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

namespace {

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
std::string TextOf(const char* s) { return s ? s : ""; }

// The file name without its folders (either separator).
std::string BaseName(const char* path) {
    const std::string p = TextOf(path);
    const std::size_t slash = p.find_last_of("/\\");
    // "src/dsp\Fft.cpp" gives "Fft.cpp"; a path without a separator is returned whole.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

DSPLExceptionCatcher::DSPLExceptionCatcher(std::string message) : ApplicationException(std::move(message)) {}

DSPLExceptionCatcher::~DSPLExceptionCatcher() = default;

std::exception_ptr DSPLExceptionCatcher::NewException(const DSPL::DSPLException& e) {
    // This case returns before any message is built, and the native code, file and line are not
    // carried over.
    if (e.GetErrorCode() == DSPL::DSPL_ERR_MEMORY_ALLOCATION) return std::make_exception_ptr(System::OutOfMemoryException());
    DSPLExceptionCatcher translated(CreateMessage(e));
    translated.FileName = TextOf(e.GetFileName());
    translated.LineNumber = static_cast<int>(e.GetLineNumber());
    translated.ErrorCode = e.GetErrorCode();
    return std::make_exception_ptr(std::move(translated));
}

std::exception_ptr DSPLExceptionCatcher::NewException(const System::Exception& e) {
    // e arrives as a base reference, so the dynamic type has to be tested to let this one through
    // unwrapped.
    if (const auto* oom = dynamic_cast<const System::OutOfMemoryException*>(&e)) return std::make_exception_ptr(*oom);
    // There is no native origin here, so FileName stays empty and LineNumber and ErrorCode stay 0.
    return std::make_exception_ptr(DSPLExceptionCatcher(CreateMessage(e)));
}

std::string DSPLExceptionCatcher::CreateMessage(const DSPL::DSPLException& e) { return CreateReleaseMessage(e); }

std::string DSPLExceptionCatcher::CreateMessage(const System::Exception& e) { return CreateReleaseMessage(e); }

std::string DSPLExceptionCatcher::CreateReleaseMessage(const DSPL::DSPLException& e) {
    // Building this message also writes a log entry, so ask for it once per error. The caller's
    // text hides the details, but NewException still stores 999 in ErrorCode.
    if (e.GetErrorCode() == kUnspecifiedErrorCode) {
        const std::string unspecified = "Unspecified Error";
        Shared::Error("Analysis Failure: " + unspecified + "\n" + CreateDebugMessage(e),
                      static_cast<Shared::Severity>(kAnalysisFailureSeverity), true)
            .Log();
        return unspecified;
    }
    return std::to_string(e.GetErrorCode()) + " - " + TextOf(e.GetMessage());
}

std::string DSPLExceptionCatcher::CreateReleaseMessage(const System::Exception& e) { return e.Message(); }

std::string DSPLExceptionCatcher::CreateDebugMessage(const DSPL::DSPLException& e) {
    return TextOf(e.GetMessage()) + " DSPLErrorCode:" + std::to_string(e.GetErrorCode()) + "\nLine:" +
           std::to_string(e.GetLineNumber()) + " File:" + BaseName(e.GetFileName());
}

std::string DSPLExceptionCatcher::CreateDebugMessage(const System::Exception& e) {
    return e.Message() + " StackTrace:" + e.StackTrace();
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
