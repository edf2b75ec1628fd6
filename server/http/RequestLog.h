#pragma once
// The request log: a line per request, written by a thread of its own so that a slow disk
// never holds up an event loop. A line holds the time (UTC), the client address, the method,
// the path, the status, the duration in milliseconds and the reply's size:
//   2026-12-25T01:44:30.123Z 127.0.0.1 POST /Login.php 200 3.214 17
// Never a query, a body, a cookie or any other header.
#include "server/http/Observed.h"
#include "server/http/ThreadShards.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace sabora::server {

// The line (with its newline) for one request at a wall-clock time.
std::string requestLogLine(const Observed& o, std::chrono::system_clock::time_point at);
void appendRequestLogLine(std::string& out, const Observed& o,
                          std::chrono::system_clock::time_point at);

// "10M", "512K", "1G" or plain bytes; throws std::invalid_argument otherwise.
std::size_t parseByteSize(std::string_view text);

// A file that moves to FILE.1 (FILE.1 to FILE.2, ..., dropping FILE.keep) before a line would
// take it past maxBytes. keep 0: the file is emptied instead.
class RotatingFile {
public:
    // Throws std::runtime_error when the file cannot be opened.
    RotatingFile(std::string path, std::size_t maxBytes, int keep);
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    void write(std::string_view text);
    void flush();

private:
    void rotate();
    void open();
    std::string m_path;
    std::size_t m_maxBytes;
    int m_keep;
    std::FILE* m_file = nullptr;
    std::size_t m_size = 0;
};

// Lines wait in the shard of the thread that adds them, so loops never share a lock for the
// log; the writer takes every shard's lines in turn. Lines of one loop keep their order; lines
// of two loops may interleave a little out of time order.
class RequestLog {
public:
    using Sink = std::function<void(std::string_view text)>;
    // sink: where the lines go, one call a line (written on the log's thread, then flushed).
    // capacity: the lines that may wait for each adding thread; past it a line is dropped and
    // counted.
    RequestLog(Sink write, std::function<void()> flush, std::size_t capacity = 8192);
    // Writes what waits, then ends the thread.
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void add(std::string_view line);
    // The request's line, formatted where it waits.
    void add(const Observed& o, std::chrono::system_clock::time_point at);
    // Returns once every line added so far is written (for tests and for the end).
    void drain();
    std::uint64_t dropped() const;

private:
    struct Waiting {
        std::string text;
        std::size_t lines = 0;
        std::uint64_t added = 0;
        std::uint64_t dropped = 0;
    };
    template <class Append> void addWith(Append&& append);
    void ask();
    std::pair<std::string, std::uint64_t> takeWaiting();
    void writeLines(std::string_view batch);
    void run();

    Sink m_write;
    std::function<void()> m_flush;
    std::size_t m_capacity;
    mutable ThreadShards<Waiting> m_shards;
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::uint64_t m_asked = 0; // bumped to have the writer look at once
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace sabora::server
