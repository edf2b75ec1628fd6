/*
 * Cuts, stores and prints debug lines. write() first shortens the line with bounded(), then makes
 * a second, escaped copy with oneLine() for the console and the optional file, while the queue
 * receives the shortened line unescaped. takeLines() empties that queue, so a line is handed out
 * once.
 */
#include "hosts/common/LogSink.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace sabora {
namespace {

std::string oneLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The first kLineBytes of the line, ended on a whole UTF-8 character, and the note.
std::string bounded(std::string_view line) {
    if (line.size() <= LogSink::kLineBytes)
        return std::string(line);
    std::size_t keep = LogSink::kLineBytes;
    // line[keep] is the first byte to be dropped; while it is a continuation byte, the cut would
    // split a character. A three-byte character starting at 4095 has its second byte at 4096, so
    // keep falls to 4095 and the whole character goes.
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(line.substr(0, keep)) + " [" + std::to_string(line.size() - keep) +
           " more bytes cut]";
}

} // namespace

LogSink::LogSink(std::optional<std::filesystem::path> file) : LogSink(std::cerr, std::move(file)) {}

LogSink::LogSink(std::ostream& console, std::optional<std::filesystem::path> file)
    : m_console(console) {
    if (!file)
        return;
    m_file.emplace(*file, std::ios::out | std::ios::app | std::ios::binary);
    if (!*m_file)
        throw std::runtime_error("cannot open the log file " + file->string() + ": " +
                                 std::strerror(errno));
}

void LogSink::write(std::string_view whole) {
    const std::string line = bounded(whole);
    const std::string written = oneLine(line);
    m_console << written << '\n' << std::flush;
    // Flushed line by line, so the file holds everything written before a crash.
    if (m_file)
        *m_file << written << '\n' << std::flush;
    m_lines.push_back(line);
    // One line is added per call, so dropping one is enough to hold the limit.
    if (m_lines.size() > kKeptLines)
        m_lines.pop_front();
}

std::vector<std::string> LogSink::takeLines() {
    std::vector<std::string> lines(std::make_move_iterator(m_lines.begin()),
                                   std::make_move_iterator(m_lines.end()));
    m_lines.clear();
    return lines;
}

} // namespace sabora
