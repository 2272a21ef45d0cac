#pragma once
// Settings values: what the system kept as registry values.  A value `name`
// under a key such as "Software\Quvenne\VYX" is a line "name=value" of the
// file "settings.conf" in the key's folder below the ProgramData root (the
// leading "Software" dropped: <root>/Quvenne/VYX/settings.conf).  An
// environment variable of the same name overrides the file.
//
// The file: one "name=value" per line, names compared without regard to
// case (as registry names are), blanks around name and value ignored, lines
// starting with '#' or ';' and lines without '=' skipped; the first line of
// a name counts.  The file is opened without following links and read only
// up to kMaxFileBytes.  Nothing is created by reading.
#include <cstdint>
#include <string>
#include <string_view>

namespace vyx::os {

inline constexpr const char* kSettingsFileName = "settings.conf";
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// The path of the settings file of a key, relative to the ProgramData root
// ("Software\Quvenne\VYX" -> "Quvenne/VYX/settings.conf"); EINVAL for a key
// that names no folder below the root.
int settingsFilePath(std::string_view key, std::string& relative);

// The value's text: 0 and value, ENOENT when neither the environment nor the
// file holds it, or the error number of reading the file.
int readSetting(std::string_view key, std::string_view name, std::string& value);

// A 32-bit integer value (a registry DWORD): decimal, or hexadecimal after
// "0x"; negative decimals down to -2147483648 give their two's complement.
// EINVAL when the text is no such number (value unchanged), else as above.
int readSettingUInt32(std::string_view key, std::string_view name, std::uint32_t& value);

}  // namespace vyx::os
