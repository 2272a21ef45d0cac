/*
 * Writes a message to standard error before passing it to the callback, so the line goes out even
 * when no callback is installed.
 */
#include "platform/os/MessageBox.h"

#include <mutex>
#include <string>
#include <unistd.h>

namespace vyx::os {

namespace {

std::mutex& callbackLock() {
    static std::mutex m;
    return m;
}
MessageCallback g_callback = nullptr;
void* g_context = nullptr;

}  // namespace

void setMessageCallback(MessageCallback callback, void* context) {
    std::lock_guard<std::mutex> lock(callbackLock());
    g_callback = callback;
    g_context = context;
}

void showMessage(const char* caption, const char* text) {
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    // One write, so that the line is not interleaved with other output.
    const std::string line = std::string(c) + ": " + t + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());

    // The pair is copied under the lock and called after its release, so the callback may itself
    // call setMessageCallback. A replaced context can therefore still be in use for a moment.
    MessageCallback cb;
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(callbackLock());
        cb = g_callback;
        ctx = g_context;
    }
    if (cb) cb(c, t, ctx);
}

}  // namespace vyx::os
