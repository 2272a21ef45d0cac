/*
 * Reads single keys and typed values from a stdio stream. Each public Ask method hands a parser
 * and a refusal text to the shared Ask loop, which prints the prompt, takes a word from ReadWord
 * and repeats until the parser accepts it or the input ends. ReadKey and ReadWord share m_ended:
 * once either reports the end of input, both return at once without reading again.
 */
#include "tools/fpgadspbench/bench/BenchConsole.h"

#include "tools/fpgadspbench/bench/TerminalKeys.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace vyx::fpgabench {

namespace {

bool consoleIsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// As the C library reads "%x": an optional 0x, then hexadecimal digits, all
// of the word, at most 32 bits.
bool consoleParseHex(const std::string& word, std::uint32_t& value) {
    // strtoull accepts a sign and negates in unsigned arithmetic, so "-18446744073709551615" would
    // pass as 1 without this test.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(word.c_str(), &end, 16);
    if (errno != 0 || *end != '\0' || v > std::numeric_limits<std::uint32_t>::max()) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool consoleParseDecimal(const std::string& word, std::uint64_t& value) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

bool consoleParseDouble(const std::string& word, double& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // An overflow such as 1e999 is refused through ERANGE. The words inf and nan are accepted,
    // because strtod reads them in full.
    if (errno == ERANGE || *end != '\0' || end == word.c_str()) return false;
    value = v;
    return true;
}

bool consoleParseFileName(const std::string& word, std::string& name) {
    if (word.size() > kMaxFileNameChars) return false;
    name = word;
    return true;
}

}  // namespace

int BenchConsole::ReadKey() {
    // A prompt without a line end may still sit in the output buffer, so it is flushed before the
    // wait for input.
    std::fflush(m_out);
    if (m_ended) return EOF;
    const int fd = ::fileno(m_in);
    const bool terminal = fd >= 0 && ::isatty(fd);
    int key;
    do {
        key = TerminalKeys::ReadKey(m_in);
    } while (!terminal && key != EOF && consoleIsBlank(key));
    if (key == EOF) m_ended = true;
    return key;
}

bool BenchConsole::ReadWord(std::string& word) {
    std::fflush(m_out);
    word.clear();
    if (m_ended) return false;
    int c;
    do {
        c = std::getc(m_in);
    } while (c != EOF && consoleIsBlank(c));
    while (c != EOF && !consoleIsBlank(c)) {
        word.push_back(static_cast<char>(c));
        c = std::getc(m_in);
    }
    // Only an empty word marks the end: a last word cut off by the end of input is still returned,
    // and the next read reports the end.
    if (word.empty()) {
        m_ended = true;
        return false;
    }
    return true;
}

template <typename T>
bool BenchConsole::Ask(const char* prompt, T& value, bool (*parse)(const std::string&, T&), const char* refusal) {
    for (;;) {
        std::fputs(prompt, m_out);
        std::string word;
        if (!ReadWord(word)) return false;
        // The parsers assign only after their checks, so a refused word leaves value as it was.
        if (parse(word, value)) return true;
        std::fputs(refusal, m_out);
    }
}

bool BenchConsole::AskHex(const char* prompt, std::uint32_t& value) {
    return Ask(prompt, value, consoleParseHex, "\nNot a hexadecimal number of 32 bits.\n");
}

bool BenchConsole::AskDecimal(const char* prompt, std::uint64_t& value) {
    return Ask(prompt, value, consoleParseDecimal, "\nNot a decimal number of 64 bits.\n");
}

bool BenchConsole::AskDouble(const char* prompt, double& value) {
    return Ask(prompt, value, consoleParseDouble, "\nNot a number.\n");
}

bool BenchConsole::AskFileName(const char* prompt, std::string& name) {
    return Ask(prompt, name, consoleParseFileName, "\nFile name longer than 127 characters.\n");
}

}  // namespace vyx::fpgabench
