/*
 * Starts a command with posix_spawn, its standard input and output on pipes and its standard error
 * in a file, and talks to it through those pipes. Output is read line by line or to its end
 * through one shared buffer, so the two ways can follow each other without losing text. run()
 * covers the whole life of a command that ends by itself, with its error file in a temporary
 * folder.
 */
#include "tests/e2e/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sabora::e2e {
namespace {

// The null-ended array that posix_spawn takes. It points into `texts`, which must stay alive and
// unchanged while the array is used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& errorFile,
             const std::vector<std::string>& environment) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; a child holding the write end
    // of its own input would never see that input end. The dup2 copies lack the flag and stay
    // open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = argv;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    auto argp = pointers(args);
    auto envp = pointers(env);
    const int rc = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent lets go of the child's ends, or reading the output would never reach its end.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (rc != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + argv.at(0));
    }
}

Child::~Child() {
    closeInput();
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_out >= 0)
        close(m_out);
}

void Child::write(const std::string& text) {
    std::size_t done = 0;
    while (m_in >= 0 && done < text.size()) {
        const ssize_t n = ::write(m_in, text.data() + done, text.size() - done);
        if (n <= 0)
            throw std::runtime_error("the child stopped reading");
        done += static_cast<std::size_t>(n);
    }
}

void Child::closeInput() {
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
}

// Bytes past the newline stay in m_buffer: when "a\nb" arrives, this gives "a" and keeps "b" for
// the next read.
bool Child::readLine(std::string& line, int seconds) {
    for (;;) {
        if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Child::readRest() {
    std::string rest = std::move(m_buffer);
    m_buffer.clear();
    char chunk[65536];
    for (ssize_t n; (n = read(m_out, chunk, sizeof chunk)) > 0;)
        rest.append(chunk, static_cast<std::size_t>(n));
    return rest;
}

// wait() sets m_pid to -1, so the number of a reaped child, which the system may reuse, is not
// signalled.
void Child::stop(int signal) {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

// The exit code, or 128 plus the signal that ended the child: 137 after SIGKILL, which is 9. With
// no child left to wait for, -1.
int Child::wait() {
    if (m_pid <= 0)
        return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Run run(const std::vector<std::string>& argv, const std::string& input,
        const std::vector<std::string>& environment) {
    TempDir dir;
    const std::string err = dir.path() + "/err";
    Child child(argv, err, environment);
    child.write(input);
    child.closeInput();
    Run r;
    // Reading to the end comes before waiting: a child blocked on a full pipe would never exit.
    r.out = child.readRest();
    r.status = child.wait();
    r.err = readFile(err);
    return r;
}

TempDir::TempDir() {
    char name[] = "/tmp/sabora-e2e-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("no temporary folder");
    m_path = name;
}

TempDir::~TempDir() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace sabora::e2e
