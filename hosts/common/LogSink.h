#pragma once
// The debug log: every line goes to the console and, when a file is given, is appended to it.
// The lines written since the last takeLines() are kept for the driver's `log` command, the
// newest kKeptLines of them, so a long run that never asks keeps no more than that.
#include <deque>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/Services.h"

namespace sabora {

class LogSink final : public DebugLog {
public:
    static constexpr std::size_t kKeptLines = 10000;
    // A longer line (a whole reply of megabytes, say) keeps its first this many bytes and a
    // note of how many more were cut, in the console, the file and the kept lines alike.
    static constexpr std::size_t kLineBytes = 4096;

    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit LogSink(std::optional<std::filesystem::path> file = std::nullopt);
    // Writes to `console` instead of standard error.
    LogSink(std::ostream& console, std::optional<std::filesystem::path> file);

    // One line per call: line breaks inside it are written as "\n" and "\r" in the console and
    // the file, and kept as they are in takeLines().
    void write(std::string_view line) override;
    std::vector<std::string> takeLines();

private:
    std::ostream& m_console;
    std::optional<std::ofstream> m_file;
    std::deque<std::string> m_lines;
};

} // namespace sabora
