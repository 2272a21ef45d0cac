#pragma once
// In place of a message box: the caption and text go to standard error as
// one line, and to a callback when the application installed one.  Never
// blocks and never waits for a user.
namespace vyx::os {

// caption, text: NUL-terminated; context: what was given to setMessageCallback.
using MessageCallback = void (*)(const char* caption, const char* text, void* context);

// Installs (or, with nullptr, removes) the callback.
void setMessageCallback(MessageCallback callback, void* context);

void showMessage(const char* caption, const char* text);

}  // namespace vyx::os
