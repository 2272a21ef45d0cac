#pragma once
// The binding layer's error class and its translation of errors into the
// exceptions a managed caller sees.  A native DSPLException becomes a
// DSPLExceptionCatcher carrying the native code, source file and line (an
// allocation failure, code 11001, becomes an OutOfMemoryException instead);
// a runtime exception becomes a DSPLExceptionCatcher with its message (an
// OutOfMemoryException stays as it is).
//
// The messages: the release message is "<code> - <native message>" (code
// 999: "Unspecified Error", and the debug message goes to the application's
// error log), the debug message adds the code, the line and the source
// file's name.  The translated exception is returned as an exception handle
// for the caller to raise (std::rethrow_exception).
#include <exception>
#include <string>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT DSPLExceptionCatcher : public System::ApplicationException {
public:
    // The native code whose release message hides the native one.
    static constexpr int kUnspecifiedErrorCode = 999;
    // Severity of the error-log entry of that code.
    static constexpr int kAnalysisFailureSeverity = 7;

    DSPLExceptionCatcher() = default;
    explicit DSPLExceptionCatcher(std::string message);
    ~DSPLExceptionCatcher() override;

    static std::exception_ptr NewException(const DSPL::DSPLException& e);
    static std::exception_ptr NewException(const System::Exception& e);

    static std::string CreateMessage(const DSPL::DSPLException& e);
    static std::string CreateMessage(const System::Exception& e);
    static std::string CreateReleaseMessage(const DSPL::DSPLException& e);
    static std::string CreateReleaseMessage(const System::Exception& e);
    static std::string CreateDebugMessage(const DSPL::DSPLException& e);
    static std::string CreateDebugMessage(const System::Exception& e);

    // Runs op; a native DSPLException or a runtime exception raised inside it
    // leaves as the translated exception.
    template <class Op>
    static auto Translated(Op&& op) -> decltype(op()) {
        try {
            return op();
        } catch (const DSPL::DSPLException& e) {
            std::rethrow_exception(NewException(e));
        } catch (const System::Exception& e) {
            std::rethrow_exception(NewException(e));
        }
    }

    std::string FileName;  // source file of the native error, as the native error gives it
    int LineNumber = 0;
    int ErrorCode = 0;
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
