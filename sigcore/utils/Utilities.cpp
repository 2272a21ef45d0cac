/*
 * Resolves paths against the running program's location and formats local time as fixed-width
 * text. Both path functions go through AbsolutePath and differ only in who owns the result: a
 * malloc block, or a buffer from the caller or the library. The time functions all end in
 * FormatLocalTime, which bounds the text by the buffer size. A result in a library-wide buffer
 * lasts only until the next call that uses the same buffer.
 */
#include "sigcore/utils/Utilities.h"

#include "platform/os/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace DSPL {

namespace {

char s_pathBuffer[Utilities::PATH_BUFFER_CHARS];
char s_timeBuffer[Utilities::TIME_BUFFER_CHARS];

// The running program's file ("/proc/self/exe"); empty when unknown.
std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        // readlink neither terminates the text nor reports a cut, so a completely filled buffer
        // may hold a partial path and the read is repeated with double the size.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Drops the last component of an absolute folder path; "/" stays "/".
void CutComponent(std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    // A slash at index 0 is kept, so "/opt" becomes "/", while "/opt/app" becomes "/opt".
    folder.resize(slash == std::string::npos || slash == 0 ? 1 : slash);
    if (folder.empty() || folder[0] != '/') folder = "/";
}

// For a program "/opt/app/bin/tool", "data/x" gives "/opt/app/data/x" and "../data/x" gives
// "/opt/data/x". Only leading "../" parts are resolved; later ones stay in the text.
std::string AbsolutePath(const char* path) {
    std::string rest(path);
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (!rest.empty() && rest[0] == '/') return rest;

    std::string folder = ExecutablePath();
    if (folder.empty()) folder = "/";
    CutComponent(folder);  // the program's file
    CutComponent(folder);  // the program's folder
    while (rest.rfind("../", 0) == 0) {
        CutComponent(folder);
        rest.erase(0, 3);
    }
    // Only the root already ends in a slash; any other folder needs the separator.
    if (folder.back() != '/') folder += '/';
    return folder + rest;
}

// The asctime form of the local time of a second since 1970, bounded by the
// buffer's size.
void FormatLocalTime(std::int64_t seconds, char* out, std::size_t size) {
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    // The weekday and month index the name tables below, so values outside them are rejected along
    // with a failed conversion.
    if (vyx::os::localTime(seconds, local) != 0 || local.tm_wday < 0 ||
        local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11) {
        out[0] = '\0';
        return;
    }
    // Formatted in full first (room for any int fields), then cut to size.
    char text[96];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", DAYS[local.tm_wday], MONTHS[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
    // size must be at least 1, or the subtraction would wrap around.
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

char* Utilities::GetAbsolutePath(const char* path) {
    if (path == nullptr) return nullptr;
    const std::string full = AbsolutePath(path);
    char* copy = static_cast<char*>(std::malloc(full.size() + 1));
    if (copy != nullptr) std::memcpy(copy, full.c_str(), full.size() + 1);
    return copy;
}

char* Utilities::GetAbsolutePathExt(const char* path, char* out) {
    char* buffer = out != nullptr ? out : s_pathBuffer;
    // Emptied before path is read, so path must not point into this buffer.
    buffer[0] = '\0';
    if (path == nullptr) return buffer;
    const std::string full = AbsolutePath(path);
    // A path cut short would name another file: nothing rather than that.
    if (full.size() < static_cast<std::size_t>(PATH_BUFFER_CHARS)) std::memcpy(buffer, full.c_str(), full.size() + 1);
    return buffer;
}

void Utilities::TimeStamp(FILE* file) {
    if (file == nullptr) return;
    char text[TIME_BUFFER_CHARS];
    FormatLocalTime(static_cast<std::int64_t>(std::time(nullptr)), text, sizeof text);
    std::fprintf(file, "%s\n", text);
}

char* Utilities::TimeStamp(char* out) {
    return TimeStampAt(static_cast<std::int64_t>(std::time(nullptr)), out);
}

char* Utilities::TimeStampAt(std::int64_t seconds, char* out) {
    char* buffer = out != nullptr ? out : s_timeBuffer;
    FormatLocalTime(seconds, buffer, TIME_BUFFER_CHARS);
    return buffer;
}

void Utilities::PrintToOutputDebugWindow(const char* /*format*/, ...) {}

}  // namespace DSPL
