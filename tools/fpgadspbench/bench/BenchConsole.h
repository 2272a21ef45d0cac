#pragma once
// The bench program's console: single keys, and the typed values of its
// prompts (hexadecimal, decimal, floating point, one-word file names).  A
// value that is not a number of the asked kind, or a file name longer than
// 127 characters, is refused with a line and asked for again; the end of
// input ends every read (false), after which the program shuts down.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vyx::fpgabench {

inline constexpr std::size_t kMaxFileNameChars = 127;

class BenchConsole {
public:
    BenchConsole(std::FILE* in, std::FILE* out) : m_in(in), m_out(out) {}

    std::FILE* Out() const { return m_out; }
    void Print(const char* text) const { std::fputs(text, m_out); }
    // True once the input has ended.
    bool Ended() const { return m_ended; }

    // One key: on a terminal without Enter and echo; from a script the next
    // character that is not white space (a script's line ends are no keys).
    // EOF at the end of input.
    int ReadKey();

    // Print the prompt and read the value, asking again after a refusal.
    bool AskHex(const char* prompt, std::uint32_t& value);
    bool AskDecimal(const char* prompt, std::uint64_t& value);
    bool AskDouble(const char* prompt, double& value);
    bool AskFileName(const char* prompt, std::string& name);

private:
    bool ReadWord(std::string& word);
    template <typename T>
    bool Ask(const char* prompt, T& value, bool (*parse)(const std::string&, T&), const char* refusal);

    std::FILE* m_in;
    std::FILE* m_out;
    bool m_ended = false;
};

}  // namespace vyx::fpgabench
