/*
 * Builds the name of a shared object from the prefix, the Windows name without its namespace, and
 * the user id. The wide-character version narrows its text and hands it to the other one, so both
 * obey the same checks. On failure out keeps its old value.
 */
#include "platform/os/IpcName.h"

#include "platform/os/ProcessInfo.h"

#include <cerrno>
#include <cstdlib>

namespace vyx::os {

namespace {

// Longest name we hand to shm_open (a file name under /dev/shm).
constexpr std::size_t kMaxName = 240;

bool safeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

bool safeText(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s)
        if (!safeChar(c)) return false;
    return true;
}

}  // namespace

int ipcObjectName(std::string_view windowsName, std::string& out) {
    // At most one namespace is dropped; a second one leaves its backslash, which safeText refuses.
    for (std::string_view ns : {std::string_view("Local\\"), std::string_view("Global\\")}) {
        if (windowsName.substr(0, ns.size()) == ns) {
            windowsName.remove_prefix(ns.size());
            break;
        }
    }
    if (!safeText(windowsName)) return EINVAL;

    std::string name;
    const char* prefix = std::getenv(kIpcPrefixVariable);
    if (prefix && *prefix) {
        const std::string_view p(prefix);
        // The slash must lead and be the only one: "/t" with "LOG" and user 1000 gives
        // "/t.LOG.1000".
        if (p[0] != '/' || !safeText(p.substr(1))) return EINVAL;
        name.assign(p);
        name += '.';
    } else {
        name = "/";
    }
    name.append(windowsName);
    name += '.';
    name += std::to_string(static_cast<unsigned long>(userId()));
    if (name.size() > kMaxName) return EINVAL;
    out = std::move(name);
    return 0;
}

int ipcObjectName(const wchar_t* windowsName, std::string& out) {
    if (!windowsName) return EINVAL;
    std::string narrow;
    for (const wchar_t* p = windowsName; *p; ++p) {
        if (*p < 0 || *p > 0x7F) return EINVAL;
        narrow += static_cast<char>(*p);
    }
    return ipcObjectName(std::string_view(narrow), out);
}

}  // namespace vyx::os
