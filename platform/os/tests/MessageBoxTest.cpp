/*
 * Shows that one message reaches both the registered callback and standard error, there as
 * "caption: text" on a line.
 */
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Seen {
    int calls = 0;
    std::string caption, text;
};

void record(const char* caption, const char* text, void* context) {
    Seen* s = static_cast<Seen*>(context);
    ++s->calls;
    s->caption = caption;
    s->text = text;
}

TEST(MessageBox, GoesToTheCallbackAndReturnsAtOnce) {
    Seen seen;
    vyx::os::setMessageCallback(record, &seen);
    testing::internal::CaptureStderr();
    vyx::os::showMessage("VYX Logging error", "No space left on device");
    const std::string err = testing::internal::GetCapturedStderr();
    // The callback is removed while seen still exists, as it holds a pointer to it; the second
    // message must leave the count at 1.
    vyx::os::setMessageCallback(nullptr, nullptr);
    vyx::os::showMessage("after", "removal");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.caption, "VYX Logging error");
    EXPECT_EQ(seen.text, "No space left on device");
    EXPECT_EQ(err, "VYX Logging error: No space left on device\n");
}

}  // namespace
