#pragma once
// The managed runtime's exception classes that the binding layer raises and
// translates, as native C++ classes (this platform hosts no managed
// runtime).  They mirror the runtime's own hierarchy as far as the layer
// relies on it: every one is an Exception with a message and a stack-trace
// text; ApplicationException is the base of the layer's own error class.
// Raised by value; a translated exception travels as a std::exception_ptr,
// the native handle of an exception object.
#include <exception>
#include <string>

#include "sigcore/SigCoreExport.h"

namespace System {

class SIGCORE_EXPORT Exception : public std::exception {
public:
    explicit Exception(std::string message = {}, std::string stackTrace = {});
    ~Exception() override;

    const std::string& Message() const { return m_message; }
    // The call stack at the throw; empty where the raiser recorded none.
    const std::string& StackTrace() const { return m_stackTrace; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    std::string m_stackTrace;
};

class SIGCORE_EXPORT ApplicationException : public Exception {
public:
    using Exception::Exception;
    ~ApplicationException() override;
};

// A null array handed to a call that needs one.
class SIGCORE_EXPORT ArgumentNullException : public Exception {
public:
    using Exception::Exception;
    ~ArgumentNullException() override;
};

// An index, start or count outside a growable array (its indexer and its
// Count refuse them with this one).
class SIGCORE_EXPORT ArgumentOutOfRangeException : public Exception {
public:
    using Exception::Exception;
    ~ArgumentOutOfRangeException() override;
};

// An index outside a fixed-length array.
class SIGCORE_EXPORT IndexOutOfRangeException : public Exception {
public:
    using Exception::Exception;
    ~IndexOutOfRangeException() override;
};

class SIGCORE_EXPORT OutOfMemoryException : public Exception {
public:
    // The runtime's own text.
    OutOfMemoryException();
    using Exception::Exception;
    ~OutOfMemoryException() override;
};

// A call that the object's state does not allow.
class SIGCORE_EXPORT InvalidOperationException : public Exception {
public:
    using Exception::Exception;
    ~InvalidOperationException() override;
};

// A call on an object whose native parts were released by Dispose.
class SIGCORE_EXPORT ObjectDisposedException : public Exception {
public:
    using Exception::Exception;
    ~ObjectDisposedException() override;
};

}  // namespace System
