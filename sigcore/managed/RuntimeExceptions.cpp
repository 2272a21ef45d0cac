#include "sigcore/managed/RuntimeExceptions.h"

#include <utility>

namespace System {

Exception::Exception(std::string message, std::string stackTrace)
    : m_message(std::move(message)), m_stackTrace(std::move(stackTrace)) {}

// Out-of-line destructors: the classes' type information lives in the
// library, so a handler in another module matches what the layer throws.
Exception::~Exception() = default;
ApplicationException::~ApplicationException() = default;
ArgumentNullException::~ArgumentNullException() = default;
ArgumentOutOfRangeException::~ArgumentOutOfRangeException() = default;
IndexOutOfRangeException::~IndexOutOfRangeException() = default;

OutOfMemoryException::OutOfMemoryException()
    : Exception("Insufficient memory to continue the execution of the program.") {}
OutOfMemoryException::~OutOfMemoryException() = default;

InvalidOperationException::~InvalidOperationException() = default;
ObjectDisposedException::~ObjectDisposedException() = default;

}  // namespace System
