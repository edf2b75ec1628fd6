#pragma once
// Child processes of the tests: the real server, its admin commands, the app's headless driver
// spoken to line by line, tools such as openssl. Each standard stream of the child is the
// test's own, a pipe to the test, or a file. A child is another process, so a read of its pipe
// may wait on real time, at most as long as the test says: that is I/O with a timeout, never a
// sleep.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sabora::test {

// Where one standard stream of a child goes.
struct Stream {
    enum class Kind { Inherited, Pipe, File };
    Kind kind = Kind::Inherited;
    std::string path; // of a File: created or emptied (output and errors), or read (input)

    static Stream pipe() { return {Kind::Pipe, {}}; }
    static Stream file(std::string path) { return {Kind::File, std::move(path)}; }
};

// What to start, and where its streams go; each stream is the test's own unless set.
//   ChildProcess server(Launch({binary, "serve"}).errors(Stream::pipe()));
class Launch {
public:
    explicit Launch(std::vector<std::string> argv) : m_argv(std::move(argv)) {}

    // NAME=value entries added to the test's own environment.
    Launch& environment(std::vector<std::string> entries) {
        m_environment = std::move(entries);
        return *this;
    }
    Launch& input(Stream stream) { return set(m_input, std::move(stream)); }
    Launch& output(Stream stream) { return set(m_output, std::move(stream)); }
    Launch& errors(Stream stream) { return set(m_errors, std::move(stream)); }

    const std::vector<std::string>& argv() const { return m_argv; } // [0]: the program's path
    const std::vector<std::string>& environment() const { return m_environment; }
    const Stream& input() const { return m_input; }
    const Stream& output() const { return m_output; }
    const Stream& errors() const { return m_errors; }

private:
    Launch& set(Stream& stream, Stream value) {
        stream = std::move(value);
        return *this;
    }

    std::vector<std::string> m_argv;
    std::vector<std::string> m_environment;
    Stream m_input;
    Stream m_output;
    Stream m_errors;
};

// A read that waits as long as it takes: the child's end closes the pipe in the end, and ctest
// cuts off a test that hangs.
inline constexpr std::chrono::milliseconds kNoTimeout{-1};

// A pipe's end, closed when the object goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool open() const { return m_fd >= 0; }
    int release();
    void reset();

private:
    int m_fd = -1;
};

// A child with the streams its Launch names; killed (SIGKILL) and reaped when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // To its standard input (a pipe); throws once the child stopped reading.
    void write(std::string_view text);
    void closeInput();
    // The next line of its standard output or errors (a pipe), without the line break; false
    // at the stream's end, or when no whole line came within `timeout` of real time.
    bool readOutputLine(std::string& line, std::chrono::milliseconds timeout = kNoTimeout);
    bool readErrorLine(std::string& line, std::chrono::milliseconds timeout = kNoTimeout);
    // Everything left on standard output and on errors (each a pipe or not given), read side by
    // side to their ends, so a child that fills one while the test reads the other goes on.
    std::pair<std::string, std::string> readRest();

    void kill(int signal);
    // Waits for the child's end: its exit status, or 128 + the signal that ended it.
    int wait();

private:
    struct Reader {
        Fd fd;
        std::string buffer;
        bool readLine(std::string& line, std::chrono::milliseconds timeout);
        // One read of what is there; false at the end.
        bool readSome();
    };

    pid_t m_pid = -1;
    Fd m_in;
    Reader m_out;
    Reader m_err;
};

struct Finished {
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs a command to its end with `input` on its standard input; its status, output and errors.
Finished runToEnd(const std::vector<std::string>& argv, std::string_view input = {},
                  const std::vector<std::string>& environment = {});

// A file's whole text; empty when it cannot be read.
std::string readFile(const std::string& path);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace sabora::test
