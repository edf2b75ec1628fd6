/*
 * Starts a child process with its standard error piped back, hands that stream out a line at a
 * time and reaps the child once. A positive m_pid stands for a child not yet waited for; wait()
 * sets it to -1, so that later calls signal no process that has since taken the number.
 */
#include "Subprocess.h"

#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sabora::test {

Subprocess::Subprocess(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy; while this one stayed open, read() would never reach the end of
    // the stream.
    close(fds[1]);
    m_errFd = fds[0];
    // A constructor that throws gets no destructor call, so the pipe is closed by hand.
    if (rc != 0) {
        close(m_errFd);
        throw std::runtime_error("cannot start " + argv.at(0));
    }
}

Subprocess::~Subprocess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_errFd >= 0)
        close(m_errFd);
}

bool Subprocess::readErrorLine(std::string& line) {
    for (;;) {
        // One chunk may bring several lines or part of one; the rest waits in m_buffer.
        if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        char chunk[512];
        const ssize_t n = read(m_errFd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void Subprocess::kill(int signal) {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int Subprocess::wait() {
    if (m_pid <= 0)
        return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runToEnd(const std::vector<std::string>& argv) {
    Subprocess p(argv);
    std::string ignored;
    // Emptied before the wait, or a child with much to say would block on a full pipe.
    while (p.readErrorLine(ignored)) {
    }
    return p.wait();
}

} // namespace sabora::test
