/*
 * Checks that the native exception hands back the values it was built from, reports them on stderr
 * in a fixed layout, finds the fixed text of a code, and is filled in by the throw macro with
 * code, text and place. The exception carries pointers to its strings, so several checks compare
 * addresses rather than text. The header under test is included first, which makes it compile
 * without help from other headers.
 */
#include "sigcore/infra/DSPLException.h"

#include <gtest/gtest.h>

#include <cstring>

using DSPL::DSPLException;

TEST(DSPLException, GettersReturnTheFourStoredValues) {
    // Static storage keeps the characters alive for every copy of the exception; whoever builds
    // one must supply strings that outlive it.
    static const char kFile[] = "infra/SomeReader.cpp";
    const DSPLException e(13001, "error opening file", kFile, 42);
    EXPECT_EQ(e.GetErrorCode(), 13001);
    EXPECT_STREQ(e.GetMessage(), "error opening file");
    EXPECT_EQ(e.GetFileName(), kFile);  // the pointer itself, not a copy
    EXPECT_EQ(e.GetLineNumber(), 42);
    const DSPLException copy = e;
    // On const char* this compares addresses: a copy shares the strings.
    EXPECT_EQ(copy.GetMessage(), e.GetMessage());
    EXPECT_EQ(copy.GetFileName(), e.GetFileName());
}

TEST(DSPLException, DisplayWritesTheThreeLineReportToStderr) {
    const DSPLException e(11001, "memory allocation error", "infra/VecReal32.cpp", 17);
    testing::internal::CaptureStderr();
    e.displayErrorMessage();
    e.displayErrorMessage();
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string once =
        "\nEXCEPTION: memory allocation error, DSPLErrorCode: 11001\nFile: infra/VecReal32.cpp,  Line: 17\n";
    EXPECT_EQ(out, once + once);
}

TEST(DSPLException, FixedMessagesOfTheCodes) {
    const struct {
        int code;
        const char* message;
    } table[] = {
        {3, "MATLAB access error"},          {10001, "unexpected software error"},
        {10002, "invalid input parameter"},  {11001, "memory allocation error"},
        {12001, "divide-by-zero error"},     {12004, "singular matrix"},
        {12005, "CubicHermiteInterpolation error"}, {13001, "error opening file"},
        {13002, "error reading file"},       {13003, "error writing file"},
        {13004, "file version error"},       {13005, "file type error"},
    };
    for (const auto& row : table) EXPECT_STREQ(DSPLException::FixedMessage(row.code), row.message) << row.code;
    // A code without an entry gives null, not an empty string, so callers have to test the result
    // before printing it.
    EXPECT_EQ(DSPLException::FixedMessage(10003), nullptr);
}

TEST(DSPLException, ThrowMacroCarriesCodeMessageAndRaisingLine) {
    long line = 0;
    try {
        // Names the line right below, so the assignment and the throw must stay adjacent.
        line = __LINE__ + 1;
        DSPL_THROW(DSPL::DSPL_ERR_FILE_TYPE);
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 13005);
        EXPECT_STREQ(e.GetMessage(), "file type error");
        EXPECT_EQ(e.GetLineNumber(), line);
        EXPECT_NE(std::strstr(e.GetFileName(), "DSPLExceptionTest.cpp"), nullptr);
        // Leaves the test here, so that FAIL is reached only when nothing was thrown.
        return;
    }
    FAIL() << "nothing thrown";
}
