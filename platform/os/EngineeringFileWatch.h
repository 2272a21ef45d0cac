#pragma once
// One engineering file watched for changes: the override and configuration
// files that engineers edit while the software runs are parsed again only
// when they changed.  Each Refresh reads the whole file and compares its
// modification time and content with the copy kept from the last change
// (byte for byte, so an edit inside the clock's resolution still counts);
// the owner parses Content() when Refresh answers Changed.
//
// The file is opened through the engineering folder (no link followed, no
// wait on a file that is not a regular file) and closed again before
// Refresh returns.  No lock: one owner, one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyx::os {

class EngineeringFileWatch {
public:
    enum class State {
        Missing,     // the file does not exist; the kept copy was dropped
        Unreadable,  // it exists but cannot be opened or read, or is too long; the kept copy stays
        Unchanged,   // same modification time and same content as the kept copy
        Changed,     // first read, or time or content differ; the copy now holds the new content
    };

    // Longest file taken by default; a longer one is Unreadable (EFBIG).
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{16} << 20;

    // windowsPath: a c:\temp\... path, mapped to the engineering folder.
    explicit EngineeringFileWatch(std::string windowsPath, std::size_t maxBytes = kDefaultMaxBytes);

    State Refresh();

    // The content and modification time (nanoseconds since 1970) of the last
    // change seen; empty and 0 before it and after a Missing answer.
    const std::string& Content() const { return m_content; }
    std::int64_t ModificationTimeNs() const { return m_modificationTimeNs; }
    // The error number behind the last Missing or Unreadable answer, else 0.
    int LastError() const { return m_lastError; }
    // Drops the kept copy: the next Refresh of an existing file answers Changed.
    void Forget();

    const std::string& WindowsPath() const { return m_windowsPath; }

private:
    std::string m_windowsPath;
    std::size_t m_maxBytes;
    std::string m_content;
    std::int64_t m_modificationTimeNs = 0;
    bool m_haveCopy = false;
    int m_lastError = 0;
};

}  // namespace vyx::os
