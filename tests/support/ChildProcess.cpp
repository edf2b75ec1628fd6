/*
 * Starts a child with posix_spawn, talks to it over pipes, and collects its output and exit
 * status. The constructor wires the three streams and starts the program; lines or whole streams
 * are then read through a buffer per stream, so text read past one line waits for the next call.
 * m_pid is positive only while the child is unreaped, and wait() resets it, which keeps later
 * signals from reaching a foreign process. To run a command to its end, close its input, drain its
 * output, then wait, in that order.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace sabora::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn is done. The
// closing null marks the end of the array for posix_spawn, so an empty input gives just that null.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// posix_spawn's file actions, destroyed when the object goes.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Sets up one standard stream of the child. For a pipe, the test's end is returned and the
// child's end is kept in `childEnd` until the child has started.
Fd connect(const Stream& stream, int target, FileActions& actions, Fd& childEnd) {
    switch (stream.kind) {
    case Stream::Kind::Inherited:
        return {};
    case Stream::Kind::File: {
        const int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
        // Only recorded here: the file is opened in the child while it is being started. Mode 0600
        // keeps a newly created file to its owner.
        posix_spawn_file_actions_addopen(actions.get(), target, stream.path.c_str(), flags, 0600);
        return {};
    }
    case Stream::Kind::Pipe:
        break;
    }
    int ends[2];
    // Without close-on-exec the child would also inherit the test's ends. Holding the write end of
    // its own input, it would never see that input end.
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // ends[0] is the read end and ends[1] the write end, so the test keeps the write end for
    // standard input and the read end for the other two.
    const bool toChild = target == STDIN_FILENO;
    Fd ours(toChild ? ends[1] : ends[0]);
    childEnd = Fd(toChild ? ends[0] : ends[1]);
    // dup2 clears close-on-exec on the copy, so only the child's end reaches the child.
    posix_spawn_file_actions_adddup2(actions.get(), childEnd.get(), target);
    return ours;
}

// Never below 0, because poll takes a negative timeout as "wait for ever": a deadline passed 5 ms
// ago gives 0, a mere check.
int remainingMs(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    // On self-assignment reset() would close the very descriptor that is to be kept.
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

// Gives the descriptor up without closing it; the caller now has to.
int Fd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ChildProcess::ChildProcess(const Launch& launch) {
    FileActions actions;
    // These must live past posix_spawn, since the recorded dup2 actions name their descriptors by
    // number. If the constructor throws, they and the pipe members already set are closed by their
    // own destructors.
    Fd childIn, childOut, childErr;
    m_in = connect(launch.input(), STDIN_FILENO, actions, childIn);
    m_out.fd = connect(launch.output(), STDOUT_FILENO, actions, childOut);
    m_err.fd = connect(launch.errors(), STDERR_FILENO, actions, childErr);

    // A copy, because posix_spawn takes pointers to non-const characters and the Launch is const.
    std::vector<std::string> args = launch.argv();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), launch.environment().begin(), launch.environment().end());
    auto argp = pointers(args);
    auto envp = pointers(env);
    // The empty check comes first, as argp[0] would be null. posix_spawn does not search PATH, so
    // the first argument has to be a path.
    if (args.empty() ||
        posix_spawn(&m_pid, argp[0], actions.get(), nullptr, argp.data(), envp.data()) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + (args.empty() ? "nothing" : args[0]));
    }
    // The child's ends close here, so the test sees the end of its streams when it ends.
}

ChildProcess::~ChildProcess() {
    // Once wait() has run, m_pid is -1 and only the pipes remain to be closed. Otherwise the kill
    // must precede the wait, or a child that never ends would block the destructor.
    closeInput();
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
}

void ChildProcess::write(std::string_view text) {
    std::size_t done = 0;
    while (m_in.open() && done < text.size()) {
        // A pipe may take only part of the text, so the loop goes on from what was accepted. With
        // no open input the loop is never entered.
        const ssize_t n = ::write(m_in.get(), text.data() + done, text.size() - done);
        if (n <= 0)
            throw std::runtime_error("the child stopped reading");
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::closeInput() {
    m_in.reset();
}

bool ChildProcess::Reader::readSome() {
    char chunk[65536];
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    // 0 is the stream's end and a negative value an error; both end the reading.
    if (n <= 0)
        return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool ChildProcess::Reader::readLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        // The buffer is searched before the pipe is touched. If one read brought
        // "first\nsecond\nthi", two calls return without polling, and "thi" stays for the next
        // read or for readRest.
        if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        if (!fd.open())
            return false;
        pollfd p{fd.get(), POLLIN, 0};
        // The remaining time is worked out anew on each round, so a child that sends a line in
        // small pieces cannot stretch the wait beyond the timeout.
        const int wait = timeout < std::chrono::milliseconds::zero() ? -1 : remainingMs(until);
        if (poll(&p, 1, wait) <= 0 || !readSome())
            return false;
    }
}

bool ChildProcess::readOutputLine(std::string& line, std::chrono::milliseconds timeout) {
    return m_out.readLine(line, timeout);
}

bool ChildProcess::readErrorLine(std::string& line, std::chrono::milliseconds timeout) {
    return m_err.readLine(line, timeout);
}

std::pair<std::string, std::string> ChildProcess::readRest() {
    Reader* readers[] = {&m_out, &m_err};
    for (;;) {
        // Rebuilt on each round because a stream that ended has been closed and must drop out;
        // when none is left, the loop ends.
        std::vector<pollfd> polls;
        for (Reader* r : readers)
            if (r->fd.open())
                polls.push_back({r->fd.get(), POLLIN, 0});
        if (polls.empty())
            break;
        if (poll(polls.data(), polls.size(), -1) < 0)
            break;
        // Any event leads to a read, a hang-up included, since only a read tells leftover data
        // from the end. A closed reader holds -1 and so matches no polled descriptor.
        for (const pollfd& p : polls)
            if (p.revents != 0)
                for (Reader* r : readers)
                    if (r->fd.get() == p.fd && !r->readSome())
                        r->fd.reset();
    }
    std::pair<std::string, std::string> rest{std::move(m_out.buffer), std::move(m_err.buffer)};
    // A moved-from string has no guaranteed content, so both are cleared for later reads.
    m_out.buffer.clear();
    m_err.buffer.clear();
    return rest;
}

void ChildProcess::kill(int signal) {
    // The guard matters: kill with -1 would signal every process the test is allowed to signal.
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int ChildProcess::wait() {
    // A second call, or one without a child, gives -1 and does not block.
    if (m_pid <= 0)
        return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    // An exit with 3 gives 3; an end by SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Finished runToEnd(const std::vector<std::string>& argv, std::string_view input,
                  const std::vector<std::string>& environment) {
    ChildProcess child(Launch(argv)
                           .environment(environment)
                           .input(Stream::pipe())
                           .output(Stream::pipe())
                           .errors(Stream::pipe()));
    child.write(input);
    // A command such as cat ends only when its input does, so readRest would otherwise wait for
    // ever. Waiting comes after reading, because a child blocked on a full pipe cannot exit.
    child.closeInput();
    Finished f;
    std::tie(f.output, f.errors) = child.readRest();
    f.status = child.wait();
    return f;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/sabora-test-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("no temporary folder");
    m_path = name;
}

TempDir::~TempDir() {
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace sabora::test
