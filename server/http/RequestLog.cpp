#include "server/http/RequestLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>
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
std::string loggedPath(std::string_view path) {
    if (path.empty())
        return "-";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path.substr(0, kMostPathBytes)) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (path.size() > kMostPathBytes)
        out += "...";
    return out;
}

// Only a method's token characters reach the line; the transport reads no other.
std::string loggedMethod(std::string_view method) {
    std::string out;
    for (char c : method.substr(0, 32))
        out += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ? c : '_';
    return out.empty() ? "-" : out;
}

std::string isoTime(std::chrono::system_clock::time_point at) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return buffer;
}

} // namespace

std::string requestLogLine(const Observed& o, std::chrono::system_clock::time_point at) {
    const double ms = std::chrono::duration<double, std::milli>(o.took).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.3f", ms);
    const std::string address = o.clientAddress.empty() ? "-" : loggedPath(o.clientAddress);
    return isoTime(at) + " " + address + " " + loggedMethod(o.method) + " " + loggedPath(o.path) +
           " " + std::to_string(o.status) + " " + took + " " + std::to_string(o.replyBytes) + "\n";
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

void RequestLog::add(std::string line) {
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        if (m_lines.size() >= m_capacity) {
            ++m_dropped;
            return;
        }
        // The writer looks every kLookEvery, or at once when lines pile up: a wake-up per line
        // would cost a loop a system call per request.
        m_lines.push_back(std::move(line));
        wake = m_lines.size() == std::min(kWakeAt, m_capacity);
        ++m_added;
    }
    if (wake)
        m_wake.notify_one();
}

void RequestLog::drain() {
    std::unique_lock lock(m_mutex);
    m_draining = true;
    m_wake.notify_one();
    m_written.wait(lock, [this] { return m_done == m_added; });
    m_draining = false;
}

std::uint64_t RequestLog::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void RequestLog::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, kLookEvery, [this] {
            return m_stopping || m_lines.size() >= std::min(kWakeAt, m_capacity) ||
                   (m_draining && !m_lines.empty());
        });
        if (m_lines.empty() && m_stopping)
            return;
        if (m_lines.empty())
            continue;
        std::deque<std::string> batch;
        batch.swap(m_lines);
        lock.unlock();
        for (const std::string& line : batch)
            m_write(line);
        if (m_flush)
            m_flush();
        lock.lock();
        m_done += batch.size();
        m_written.notify_all();
    }
}

} // namespace sabora::server
