/*
 * Looks a setting up in the environment first and, when it is not there, in a text file of
 * name=value lines below the ProgramData root, whose folder settingsFilePath derives from the key.
 * readSettingUInt32 parses the text that readSetting finds. value is written only on success, so a
 * caller can preset a default.
 */
#include "platform/os/Settings.h"

#include "platform/os/ProgramData.h"
#include "platform/os/SafeFs.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyx::os {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The file's first kMaxSettingsFileBytes bytes.
int ReadFile(const std::string& relative, std::string& text) {
    // Opening through openProgramDataFile would create a missing root, so its absence is settled
    // here first.
    const std::string root = programDataRoot();
    struct stat st {};
    if (root.empty() || ::lstat(root.c_str(), &st) != 0) return ENOENT;  // reading creates nothing
    int fd = -1;
    if (const int rc = openProgramDataFile(relative, O_RDONLY | O_CLOEXEC, false, fd)) return rc;
    const int rc = readUpTo(fd, kMaxSettingsFileBytes, text);
    ::close(fd);
    return rc;
}

}  // namespace

int settingsFilePath(std::string_view key, std::string& relative) {
    std::string folder;
    if (const int rc = normaliseRelativePath(key, folder)) return rc;
    const std::size_t slash = folder.find('/');
    // A leading "software" component is dropped in any letter case: "SOFTWARE\A\B" gives "A/B/"
    // plus the file name, while "software" alone names no folder and is refused.
    if (SameName(folder.substr(0, slash), "software")) {
        if (slash == std::string::npos) return EINVAL;
        folder.erase(0, slash + 1);
    }
    relative = folder + "/" + kSettingsFileName;
    return 0;
}

int readSetting(std::string_view key, std::string_view name, std::string& value) {
    const std::string wanted(Trimmed(name));
    // (A NUL would make the environment look-up read a shorter name.)
    if (wanted.empty() || wanted.find('=') != std::string::npos || wanted.find('\0') != std::string::npos)
        return EINVAL;
    // The environment wins over the file, and a match returns before the key is checked. This
    // look-up is case-sensitive, unlike the comparison of names in the file.
    if (const char* env = std::getenv(wanted.c_str())) {
        value = env;
        return 0;
    }
    std::string relative;
    if (const int rc = settingsFilePath(key, relative)) return rc;
    std::string text;
    if (const int rc = ReadFile(relative, text)) return rc;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // The first matching line wins, and only its first '=' divides name from value, so "a =
        // b=c" yields "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !SameName(Trimmed(line.substr(0, eq)), wanted)) continue;
        value = std::string(Trimmed(line.substr(eq + 1)));
        return 0;
    }
    return ENOENT;
}

int readSettingUInt32(std::string_view key, std::string_view name, std::uint32_t& value) {
    std::string text;
    if (const int rc = readSetting(key, name, text)) return rc;
    const char* s = text.c_str();
    const bool hex = text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const bool negative = !hex && s[0] == '-';
    const char* digits = hex ? s + 2 : negative ? s + 1 : s;
    // strtoull would itself skip spaces and accept a sign; asking for a digit first refuses "--5"
    // and "- 5".
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return EINVAL;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end == digits || *end != '\0') return EINVAL;
    // Negative values reach down to -2147483648 and are stored as their two's complement: "-1"
    // gives 0xFFFFFFFF, "-2147483648" gives 0x80000000.
    if (negative ? v > 2147483648ULL : v > 0xFFFFFFFFULL) return EINVAL;
    value = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v)) : static_cast<std::uint32_t>(v);
    return 0;
}

}  // namespace vyx::os
