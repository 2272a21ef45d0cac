// Error translation of the binding layer: the release and debug messages of
// native and runtime errors, the translated exception's type and fields
// (allocation failures as out-of-memory), the error-log entry of the
// unspecified error, and translation inside an operation.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Error.h"

namespace Quvenne::RF::VYX {
using DSPLWrapper::DSPLExceptionCatcher;

namespace {

// Raises the handle and hands back the exception it holds, as type E.
template <class E>
std::optional<E> Raised(const std::exception_ptr& p) {
    // Rethrowing is how the object behind an exception_ptr is reached. The handler for const E&
    // also takes types derived from E, so a test may ask for a base class. p must not be null,
    // since std::rethrow_exception requires a live exception.
    try {
        std::rethrow_exception(p);
    } catch (const E& e) {
        // Returned as a copy, so the result stays valid after the handle and its exception object
        // are gone.
        return e;
    } catch (...) {
    }
    // Reached only after another type was swallowed above, so an empty optional means "not an E",
    // which the tests use to rule a type out.
    return std::nullopt;
}

// Collects the entries written to the application's error log.
class LogCapture {
public:
    // The handler captures this, so the object has to stay where it is for as long as the handler
    // is installed.
    LogCapture() {
        m_previous = Shared::Error::SetLogHandler([this](const Shared::Error& e) { entries.push_back(e); });
    }
    // Putting the old handler back here also covers a test that leaves early through a failed
    // ASSERT; otherwise later log entries would go to a destroyed object.
    ~LogCapture() { Shared::Error::SetLogHandler(m_previous); }
    std::vector<Shared::Error> entries;

private:
    Shared::Error::LogHandler m_previous;
};

}  // namespace

TEST(DSPLExceptionCatcher, MessagesOfNativeErrors) {
    struct Case {
        DSPL::DSPLException e;
        const char* release;
        const char* debug;
    };
    // The debug text keeps only the last part of the path, cut at either kind of slash, and null
    // text or file pointers print as nothing.
    const Case cases[] = {
        {{13001, "x", "sigcore/infra/VectorStorage.cpp", 42}, "13001 - x", "x DSPLErrorCode:13001\nLine:42 File:VectorStorage.cpp"},
        {{10002, "invalid input parameter", "C:\\src\\dsp\\Fir.cpp", 7}, "10002 - invalid input parameter",
         "invalid input parameter DSPLErrorCode:10002\nLine:7 File:Fir.cpp"},
        {{12001, nullptr, nullptr, 0}, "12001 - ", " DSPLErrorCode:12001\nLine:0 File:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DSPLExceptionCatcher::CreateReleaseMessage(c.e), c.release);
        EXPECT_EQ(DSPLExceptionCatcher::CreateMessage(c.e), c.release);
        EXPECT_EQ(DSPLExceptionCatcher::CreateDebugMessage(c.e), c.debug);
    }
}

TEST(DSPLExceptionCatcher, TheUnspecifiedErrorHidesItsTextAndLogsIt) {
    LogCapture log;
    const DSPL::DSPLException e(999, "internal detail", "dsp/Thing.cpp", 12);
    EXPECT_EQ(DSPLExceptionCatcher::CreateReleaseMessage(e), "Unspecified Error");
    // An ASSERT, because the next lines index entries[0].
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].Text(), "Analysis Failure: Unspecified Error\ninternal detail DSPLErrorCode:999\nLine:12 File:Thing.cpp");
    EXPECT_EQ(static_cast<int>(log.entries[0].GetSeverity()), 7);
    EXPECT_TRUE(log.entries[0].Flag());
    // The neighbouring code 998 takes the ordinary "code - text" form and must leave the log at
    // one entry.
    EXPECT_EQ(DSPLExceptionCatcher::CreateReleaseMessage(DSPL::DSPLException(998, "m", "f", 1)), "998 - m");
    EXPECT_EQ(log.entries.size(), 1u) << "only code 999 is logged";
}

TEST(DSPLExceptionCatcher, ANativeErrorBecomesACatcherWithItsOrigin) {
    // NewException returns a handle instead of throwing, so Raised is needed to look inside. The
    // message is the release form, while FileName keeps the full path that the debug text would
    // shorten.
    const auto translated = Raised<DSPLExceptionCatcher>(
        DSPLExceptionCatcher::NewException(DSPL::DSPLException(12005, "CubicHermiteInterpolation error", "/a/b/c.cpp", 88)));
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->Message(), "12005 - CubicHermiteInterpolation error");
    EXPECT_EQ(translated->FileName, "/a/b/c.cpp");
    EXPECT_EQ(translated->LineNumber, 88);
    EXPECT_EQ(translated->ErrorCode, 12005);
    // Matches through the base class: code that catches ApplicationException also receives
    // translated native errors.
    EXPECT_TRUE(Raised<System::ApplicationException>(
        DSPLExceptionCatcher::NewException(DSPL::DSPLException(1, "m", "f", 1))));
}

TEST(DSPLExceptionCatcher, AnAllocationFailureBecomesOutOfMemory) {
    const std::exception_ptr p = DSPLExceptionCatcher::NewException(DSPL::DSPLException(11001, "memory allocation error", "f", 1));
    // Rethrowing does not use up the handle, so the same p can be asked about two types in turn.
    EXPECT_FALSE(Raised<DSPLExceptionCatcher>(p));
    const auto oom = Raised<System::OutOfMemoryException>(p);
    ASSERT_TRUE(oom);
    EXPECT_EQ(oom->Message(), "Insufficient memory to continue the execution of the program.");
}

TEST(DSPLExceptionCatcher, RuntimeExceptions) {
    // A runtime exception has no native code or line, so its debug text appends the stack trace
    // instead.
    const System::Exception plain("boom", "at Caller()");
    EXPECT_EQ(DSPLExceptionCatcher::CreateReleaseMessage(plain), "boom");
    EXPECT_EQ(DSPLExceptionCatcher::CreateDebugMessage(plain), "boom StackTrace:at Caller()");
    // With no native origin to report, the translated fields stay at 0 and the empty string.
    const auto translated = Raised<DSPLExceptionCatcher>(DSPLExceptionCatcher::NewException(System::ArgumentNullException("null x")));
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->Message(), "null x");
    EXPECT_EQ(translated->ErrorCode, 0);
    EXPECT_EQ(translated->LineNumber, 0);
    EXPECT_EQ(translated->FileName, "");
    // The unusual text "low" tells the passed-through exception from a newly made one, which would
    // carry the standard message.
    const auto same = Raised<System::OutOfMemoryException>(DSPLExceptionCatcher::NewException(System::OutOfMemoryException("low")));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Message(), "low") << "an out-of-memory exception passes unchanged";
}

TEST(DSPLExceptionCatcher, TranslatedRunsTheOperationAndTranslatesWhatItRaises) {
    EXPECT_EQ(DSPLExceptionCatcher::Translated([] { return 5; }), 5);
    // The lambda only throws, so without the explicit int its return type would be deduced as
    // void; this way the value-returning form is tested.
    EXPECT_THROW(DSPLExceptionCatcher::Translated([]() -> int { DSPL_THROW(DSPL::DSPL_ERR_DIVIDE_BY_ZERO); }),
                 DSPLExceptionCatcher);
    EXPECT_THROW(DSPLExceptionCatcher::Translated([] { throw System::IndexOutOfRangeException("i"); }), DSPLExceptionCatcher);
    EXPECT_THROW(DSPLExceptionCatcher::Translated([] { DSPL_THROW(DSPL::DSPL_ERR_MEMORY_ALLOCATION); }),
                 System::OutOfMemoryException);
}

}  // namespace Quvenne::RF::VYX
