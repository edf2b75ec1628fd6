#include "server/http/RequestLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace sabora::server {
namespace {

// How often the writer takes the lines that came, and how many wake it at once.
constexpr auto kLookEvery = std::chrono::milliseconds(50);
constexpr std::size_t kWakeAt = 256;

} // namespace
namespace {

constexpr std::size_t kMostPathBytes = 256;

// A path as the line shows it: bytes that could break the line or fool a reader of it
// (spaces, controls, quotes, anything past ASCII) as %XX, and cut when it is long.
void appendPath(std::string& out, std::string_view path) {
    if (path.empty()) {
        out += '-';
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string_view shown = path.substr(0, kMostPathBytes);
    // Runs of plain bytes are appended whole: a line is built on every request.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out.append(shown.substr(plain, i - plain));
            const char escaped[] = {'%', kHex[c >> 4], kHex[c & 15]};
            out.append(escaped, sizeof escaped);
            plain = i + 1;
        }
    }
    out.append(shown.substr(plain));
    if (path.size() > kMostPathBytes)
        out += "...";
}

// Only a method's token characters reach the line; the transport reads no other.
void appendMethod(std::string& out, std::string_view method) {
    if (method.empty()) {
        out += '-';
        return;
    }
    const std::size_t from = out.size();
    out.append(method.substr(0, 32));
    for (std::size_t i = from; i < out.size(); ++i) {
        const char c = out[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'))
            out[i] = '_';
    }
}

// value in at least `width` digits, zeros in front.
void appendDigits(std::string& out, std::uint64_t value, int width = 1) {
    char buffer[24];
    char* start = buffer + sizeof buffer;
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || buffer + sizeof buffer - start < width);
    out.append(start, buffer + sizeof buffer);
}

// 2026-12-25T01:44:30.123Z, by calendar arithmetic: the C library's UTC conversion takes a
// process-wide lock, which every loop would meet on every request.
void appendIsoTime(std::string& out, std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(at);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    appendDigits(out, static_cast<std::uint64_t>(static_cast<int>(date.year())), 4);
    out += '-';
    appendDigits(out, static_cast<unsigned>(date.month()), 2);
    out += '-';
    appendDigits(out, static_cast<unsigned>(date.day()), 2);
    out += 'T';
    appendDigits(out, static_cast<std::uint64_t>(time.hours().count()), 2);
    out += ':';
    appendDigits(out, static_cast<std::uint64_t>(time.minutes().count()), 2);
    out += ':';
    appendDigits(out, static_cast<std::uint64_t>(time.seconds().count()), 2);
    out += '.';
    appendDigits(out, static_cast<std::uint64_t>(time.subseconds().count()), 3);
    out += 'Z';
}

// Milliseconds with three decimals, rounded to the nearest microsecond.
void appendMilliseconds(std::string& out, std::chrono::steady_clock::duration took) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    const auto us = static_cast<std::uint64_t>(ns < 0 ? 0 : (ns + 500) / 1000);
    appendDigits(out, us / 1000);
    out += '.';
    appendDigits(out, us % 1000, 3);
}

} // namespace

void appendRequestLogLine(std::string& out, const Observed& o,
                          std::chrono::system_clock::time_point at) {
    appendIsoTime(out, at);
    out += ' ';
    appendPath(out, o.clientAddress);
    out += ' ';
    appendMethod(out, o.method);
    out += ' ';
    appendPath(out, o.path);
    out += ' ';
    appendDigits(out, static_cast<std::uint64_t>(std::max(o.status, 0)));
    out += ' ';
    appendMilliseconds(out, o.took);
    out += ' ';
    appendDigits(out, o.replyBytes);
    out += '\n';
}

std::string requestLogLine(const Observed& o, std::chrono::system_clock::time_point at) {
    std::string out;
    appendRequestLogLine(out, o, at);
    return out;
}

std::size_t parseByteSize(std::string_view text) {
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 15; ++i)
        n = n * 10 + static_cast<std::size_t>(text[i] - '0');
    const std::string_view unit = text.substr(i);
    static constexpr std::pair<std::string_view, std::size_t> kUnits[] = {
        {"", 1},
        {"K", 1024},
        {"k", 1024},
        {"M", 1024 * 1024},
        {"m", 1024 * 1024},
        {"G", 1024 * 1024 * 1024},
        {"g", 1024 * 1024 * 1024}};
    for (const auto& [name, scale] : kUnits)
        if (i > 0 && unit == name && n > 0)
            return n * scale;
    throw std::invalid_argument("not a size (bytes, or with K, M or G): \"" + std::string(text) +
                                "\"");
}

RotatingFile::RotatingFile(std::string path, std::size_t maxBytes, int keep)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_keep(keep) {
    open();
}

RotatingFile::~RotatingFile() {
    if (m_file)
        std::fclose(m_file);
}

void RotatingFile::open() {
    m_file = std::fopen(m_path.c_str(), "a");
    if (!m_file)
        throw std::runtime_error("cannot open the request log " + m_path + ": " +
                                 std::strerror(errno));
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_path, ec);
    m_size = ec ? 0 : static_cast<std::size_t>(size);
}

void RotatingFile::rotate() {
    std::fclose(m_file);
    m_file = nullptr;
    std::error_code ec;
    if (m_keep <= 0) {
        std::filesystem::resize_file(m_path, 0, ec);
    } else {
        std::filesystem::remove(m_path + "." + std::to_string(m_keep), ec);
        for (int i = m_keep - 1; i >= 1; --i)
            std::filesystem::rename(m_path + "." + std::to_string(i),
                                    m_path + "." + std::to_string(i + 1), ec);
        std::filesystem::rename(m_path, m_path + ".1", ec);
    }
    try {
        open();
    } catch (const std::runtime_error&) {
        m_file = nullptr; // the lines are lost until the file can be opened again
    }
}

void RotatingFile::write(std::string_view text) {
    if (m_file && m_size > 0 && m_size + text.size() > m_maxBytes)
        rotate();
    if (!m_file) {
        try {
            open();
        } catch (const std::runtime_error&) {
            return;
        }
    }
    m_size += std::fwrite(text.data(), 1, text.size(), m_file);
}

void RotatingFile::flush() {
    if (m_file)
        std::fflush(m_file);
}

RequestLog::RequestLog(Sink write, std::function<void()> flush, std::size_t capacity)
    : m_write(std::move(write)), m_flush(std::move(flush)), m_capacity(capacity),
      m_thread([this] { run(); }) {}

RequestLog::~RequestLog() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

template <class Append> void RequestLog::addWith(Append&& append) {
    bool wake;
    {
        auto& shard = m_shards.mine();
        std::lock_guard lock(shard.mutex);
        Waiting& w = shard.value;
        if (w.lines >= m_capacity) {
            ++w.dropped;
            return;
        }
        append(w.text);
        ++w.lines;
        ++w.added;
        // The writer looks every kLookEvery, or at once when lines pile up: a wake-up per line
        // would cost a loop a system call per request.
        wake = w.lines == std::min(kWakeAt, m_capacity);
    }
    if (wake)
        ask();
}

void RequestLog::add(std::string_view line) {
    addWith([&](std::string& text) { text += line; });
}

void RequestLog::add(const Observed& o, std::chrono::system_clock::time_point at) {
    addWith([&](std::string& text) { appendRequestLogLine(text, o, at); });
}

void RequestLog::ask() {
    {
        std::lock_guard lock(m_mutex);
        ++m_asked;
    }
    m_wake.notify_one();
}

void RequestLog::drain() {
    std::uint64_t added = 0;
    m_shards.each([&](const Waiting& w) { added += w.added; });
    ask();
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [&] { return m_done >= added; });
}

std::uint64_t RequestLog::dropped() const {
    std::uint64_t dropped = 0;
    m_shards.each([&](const Waiting& w) { dropped += w.dropped; });
    return dropped;
}

// Every shard's waiting lines, in one text, and how many lines that is.
std::pair<std::string, std::uint64_t> RequestLog::takeWaiting() {
    std::string batch;
    std::uint64_t lines = 0;
    m_shards.each([&](Waiting& w) {
        if (batch.empty())
            batch.swap(w.text);
        else
            batch += w.text;
        w.text.clear();
        lines += w.lines;
        w.lines = 0;
    });
    return {std::move(batch), lines};
}

void RequestLog::writeLines(std::string_view batch) {
    // Line by line, so a sink that turns files over never splits a line between two.
    while (!batch.empty()) {
        const std::size_t end = batch.find('\n');
        const std::size_t n = end == std::string_view::npos ? batch.size() : end + 1;
        m_write(batch.substr(0, n));
        batch.remove_prefix(n);
    }
}

void RequestLog::run() {
    std::unique_lock lock(m_mutex);
    std::uint64_t seen = 0;
    for (;;) {
        m_wake.wait_for(lock, kLookEvery, [&] { return m_stopping || m_asked != seen; });
        seen = m_asked;
        const bool stopping = m_stopping;
        lock.unlock();
        auto [batch, lines] = takeWaiting();
        if (lines > 0) {
            writeLines(batch);
            if (m_flush)
                m_flush();
        }
        lock.lock();
        m_done += lines;
        m_written.notify_all();
        if (stopping && lines == 0)
            return;
    }
}

} // namespace sabora::server
